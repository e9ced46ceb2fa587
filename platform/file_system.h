#pragma once

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "platform/status.h"

namespace platform {

// How a file is opened. Every mode opens close-on-exec with 64-bit offsets.
enum class OpenMode {
    kRead,          // existing file, read only
    kReadWrite,     // existing file, read and write; never created or truncated
    kCreate,        // read and write; created (0600 when `private_file`, else 0644) or truncated
    kCreateNew,     // read and write; created, fails when the path exists
};

struct FileInfo {
    int64_t size = 0;
    bool is_directory = false;
    bool is_regular = false;
    struct timespec access_time{};
    struct timespec modify_time{};
    // Which file this is: two paths name the same file when both agree.
    uint64_t device = 0;
    uint64_t inode = 0;
    // Permission bits (0755 …).
    unsigned mode = 0;
    // Names the file has; 0 for an open file whose last name was removed.
    uint64_t links = 0;
};

// An open file. Reads and writes are retried until complete: a Read that
// returns fewer bytes than asked has met the end of the file; a Write either
// writes everything or fails. Not safe for concurrent use from two threads.
class File {
public:
    virtual ~File() = default;

    // Reads up to `n` bytes at the current position into `buf`; *got is the
    // count read (less than n only at end of file).
    virtual Status Read(void* buf, size_t n, size_t* got) = 0;
    // Writes all `n` bytes at the current position.
    virtual Status Write(const void* buf, size_t n) = 0;
    // Reads / writes at an absolute offset; the current position is undefined after.
    virtual Status ReadAt(int64_t offset, void* buf, size_t n, size_t* got) = 0;
    virtual Status WriteAt(int64_t offset, const void* buf, size_t n) = 0;
    // Moves the current position to exactly `offset` (may lie past the end).
    virtual Status Seek(int64_t offset) = 0;
    virtual Status Size(int64_t* size) = 0;
    // What fstat(2) says of the open file: which file it is (device, inode),
    // its size and times. A file that cannot tell answers InvalidArgument.
    virtual Status Info(FileInfo* info) {
        (void)info;
        return Status::InvalidArgument("this file cannot describe itself");
    }
    // What Info said as the file was opened (FileSystem::Open checks it is
    // a regular file), kept so a caller that reads a file once needs no
    // second look; false when the file kept nothing (ask Info).
    virtual bool InfoAtOpen(FileInfo* info) const {
        (void)info;
        return false;
    }
    // Sets the end of the file (cuts or extends with zeros; extending reserves nothing).
    virtual Status Truncate(int64_t length) = 0;
    // Reserves real disk space for [offset, offset+length); fails with NoSpace
    // when the disk cannot hold it.
    virtual Status Allocate(int64_t offset, int64_t length) = 0;
    // Makes everything written so far durable.
    virtual Status Sync() = 0;
    // Makes the data written so far durable, and the metadata reading it
    // needs (the length), but not the times (fdatasync).
    virtual Status DataSync() { return Sync(); }
    // Starts writing [offset, offset+length) to the disk without waiting for
    // it, so a long copy overlaps its disk writes with its work and the final
    // Sync finds little left to do. Durability still needs Sync. A file
    // system without the call does nothing here.
    virtual Status StartWriteback(int64_t offset, int64_t length) {
        (void)offset;
        (void)length;
        return Status::Ok();
    }
    // Tells the system that [offset, offset+length) will not be read again,
    // so its cached pages may go now (a file read once, then deleted).
    virtual Status DropCache(int64_t offset, int64_t length) {
        (void)offset;
        (void)length;
        return Status::Ok();
    }
    // Copies `n` bytes at `from` of `source` to `to` of this file inside the
    // kernel (copy_file_range(2)): the bytes never pass through this process,
    // and a file system that can share blocks shares them. *copied is the
    // count copied, less than `n` only where `source` ends. Where the two
    // files cannot be copied so (other kinds of file, file systems without
    // the call: EXDEV, EOPNOTSUPP, EINVAL, ENOSYS) the result is Ok with
    // *supported false and the rest not copied: the caller copies it through
    // memory. Any other failure is returned.
    virtual Status CopyFrom(File& source, int64_t from, int64_t to, size_t n, size_t* copied,
                            bool* supported) {
        (void)source;
        (void)from;
        (void)to;
        (void)n;
        *copied = 0;
        *supported = false;
        return Status::Ok();
    }
    // Takes an advisory exclusive lock on the whole file without waiting;
    // Busy when another open file description holds it. Released on close.
    virtual Status LockExclusive() = 0;
    // Takes an advisory shared lock without waiting: other shared locks may
    // be held too; Busy while someone holds the exclusive one.
    virtual Status LockShared() { return LockExclusive(); }
    // Sets last access and last modification times.
    virtual Status SetTimes(const struct timespec& access, const struct timespec& modify) = 0;
    // Gives a file made by Folder::CreateUnnamed the name `path` (a new
    // entry, never replacing one: EEXIST in error_number() when the name is
    // taken, whatever it names, a dangling link too). Where the system
    // cannot (no /proc: ENOENT; a file system without such links: EPERM,
    // EOPNOTSUPP) the error says so and nothing changes.
    virtual Status LinkAs(const std::string& path) {
        return Status::FromErrno("link " + path, EOPNOTSUPP);
    }
};

// A folder held open, for making files in it that appear only once they are
// complete, and for making everything written on its file system durable
// with one call. Not safe for concurrent use from two threads.
class Folder {
public:
    virtual ~Folder() = default;
    // Creates a regular file without a name in the folder (O_TMPFILE), bits
    // 0600 (less the umask), open for reading and writing; LinkAs names it.
    // Closed unnamed, it is gone without a trace, so a copy cut short by a
    // kill or a crash never shows. `path` is the name it is meant to get,
    // for messages only. A file system or kernel without unnamed files
    // answers EOPNOTSUPP, EISDIR or EINVAL in error_number().
    virtual Status CreateUnnamed(const std::string& path, std::unique_ptr<File>* file) = 0;
    // syncfs(2): every file written on the folder's file system, and every
    // folder entry made there, reaches the disk. Fails with the write-back
    // errors the file system met since the folder was opened (Linux 5.8 and
    // later), so open the folder before writing. A folder that could be
    // held only by its path (searchable, not readable) is synced with
    // sync(2), which cannot report errors.
    virtual Status SyncFileSystem() = 0;
};

// Every file-system call Corvex makes goes through this interface, so a test
// can wrap the real one (FileSystemWrapper) and fail any call it chooses.
// Thread-safe.
class FileSystem {
public:
    virtual ~FileSystem() = default;

    // The real file system. Never null; lives for the whole process.
    static FileSystem* Default();

    // Opens a regular file; anything else (a folder, a FIFO, a device) is
    // refused with InvalidArgument ("… is a folder", "… is not a regular
    // file") without waiting on it.
    virtual Status Open(const std::string& path, OpenMode mode, std::unique_ptr<File>* file,
                        bool private_file = false) = 0;
    virtual Status Stat(const std::string& path, FileInfo* info) = 0;
    virtual bool Exists(const std::string& path) = 0;
    // rename(2): replaces `to` when it exists.
    virtual Status Rename(const std::string& from, const std::string& to) = 0;
    // Renames `from` to `to` only when `to` does not exist; otherwise
    // nothing changes and *existed is true. This default tests and renames
    // through Exists and Rename (so a wrapper's Rename sees the call); the
    // real file system does it in one step.
    virtual Status RenameIfAbsent(const std::string& from, const std::string& to, bool* existed) {
        *existed = Exists(to);
        return *existed ? Status::Ok() : Rename(from, to);
    }
    virtual Status Remove(const std::string& path) = 0;
    // fsync of a directory, after renames in it.
    virtual Status SyncDirectory(const std::string& dir) = 0;
    // Creates one directory with `mode`; ok when it already exists as a directory.
    virtual Status MakeDirectory(const std::string& path, unsigned mode) = 0;
    // Creates a new private (0700) directory under `parent` whose name starts
    // with `prefix`; *path receives it without trailing '/'.
    virtual Status MakeTempDirectory(const std::string& parent, const std::string& prefix,
                                     std::string* path) = 0;
    // Names of the entries of a directory (without "." and "..").
    virtual Status ListDirectory(const std::string& dir, std::vector<std::string>* names) = 0;
    // Free bytes available to this user on the file system holding `path`.
    virtual Status FreeSpace(const std::string& path, int64_t* bytes) = 0;
    // Whether the current user may write in `dir`.
    virtual bool IsWritableDirectory(const std::string& dir) = 0;
    // Holds the folder `dir` open (see Folder). A file system without
    // folders to hold answers EOPNOTSUPP in error_number(); callers then
    // work by path (and sync file by file).
    virtual Status OpenFolder(const std::string& dir, std::unique_ptr<Folder>* folder) {
        (void)folder;
        return Status::FromErrno("open folder " + dir, EOPNOTSUPP);
    }
};

// Forwards every call to another FileSystem; a test derives from it and
// overrides the calls it wants to fail.
class FileSystemWrapper : public FileSystem {
public:
    explicit FileSystemWrapper(FileSystem* target) : target_(target) {}
    FileSystem* target() const { return target_; }

    Status Open(const std::string& path, OpenMode mode, std::unique_ptr<File>* file,
                bool private_file = false) override {
        return target_->Open(path, mode, file, private_file);
    }
    Status Stat(const std::string& path, FileInfo* info) override { return target_->Stat(path, info); }
    bool Exists(const std::string& path) override { return target_->Exists(path); }
    Status Rename(const std::string& from, const std::string& to) override {
        return target_->Rename(from, to);
    }
    Status Remove(const std::string& path) override { return target_->Remove(path); }
    Status SyncDirectory(const std::string& dir) override { return target_->SyncDirectory(dir); }
    Status MakeDirectory(const std::string& path, unsigned mode) override {
        return target_->MakeDirectory(path, mode);
    }
    Status MakeTempDirectory(const std::string& parent, const std::string& prefix,
                             std::string* path) override {
        return target_->MakeTempDirectory(parent, prefix, path);
    }
    Status ListDirectory(const std::string& dir, std::vector<std::string>* names) override {
        return target_->ListDirectory(dir, names);
    }
    Status FreeSpace(const std::string& path, int64_t* bytes) override {
        return target_->FreeSpace(path, bytes);
    }
    bool IsWritableDirectory(const std::string& dir) override {
        return target_->IsWritableDirectory(dir);
    }
    Status OpenFolder(const std::string& dir, std::unique_ptr<Folder>* folder) override {
        return target_->OpenFolder(dir, folder);
    }

private:
    FileSystem* target_;
};

// Forwards every call to another Folder; fault-injecting tests wrap the
// folders their FileSystemWrapper opens.
class FolderWrapper : public Folder {
public:
    explicit FolderWrapper(std::unique_ptr<Folder> target) : target_(std::move(target)) {}
    Status CreateUnnamed(const std::string& path, std::unique_ptr<File>* file) override {
        return target_->CreateUnnamed(path, file);
    }
    Status SyncFileSystem() override { return target_->SyncFileSystem(); }

private:
    std::unique_ptr<Folder> target_;
};

// Forwards every call to another File; fault-injecting tests wrap the files
// their FileSystemWrapper opens.
class FileWrapper : public File {
public:
    explicit FileWrapper(std::unique_ptr<File> target) : target_(std::move(target)) {}
    Status Read(void* buf, size_t n, size_t* got) override { return target_->Read(buf, n, got); }
    Status Write(const void* buf, size_t n) override { return target_->Write(buf, n); }
    Status ReadAt(int64_t offset, void* buf, size_t n, size_t* got) override {
        return target_->ReadAt(offset, buf, n, got);
    }
    Status WriteAt(int64_t offset, const void* buf, size_t n) override {
        return target_->WriteAt(offset, buf, n);
    }
    Status Seek(int64_t offset) override { return target_->Seek(offset); }
    Status Size(int64_t* size) override { return target_->Size(size); }
    Status Info(FileInfo* info) override { return target_->Info(info); }
    bool InfoAtOpen(FileInfo* info) const override { return target_->InfoAtOpen(info); }
    Status Truncate(int64_t length) override { return target_->Truncate(length); }
    Status Allocate(int64_t offset, int64_t length) override {
        return target_->Allocate(offset, length);
    }
    Status Sync() override { return target_->Sync(); }
    Status StartWriteback(int64_t offset, int64_t length) override {
        return target_->StartWriteback(offset, length);
    }
    Status DropCache(int64_t offset, int64_t length) override {
        return target_->DropCache(offset, length);
    }
    Status LockExclusive() override { return target_->LockExclusive(); }
    Status LockShared() override { return target_->LockShared(); }
    Status SetTimes(const struct timespec& a, const struct timespec& m) override {
        return target_->SetTimes(a, m);
    }
    Status LinkAs(const std::string& path) override { return target_->LinkAs(path); }

protected:
    File* target() const { return target_.get(); }

private:
    std::unique_ptr<File> target_;
};

// Helpers over a FileSystem.
// Reads a whole file (at most `limit` bytes) into *data.
Status ReadWholeFile(FileSystem* fs, const std::string& path, std::string* data,
                     size_t limit = SIZE_MAX);
// Writes `data` to `path` through a temporary file, fsync and rename, so the
// old content or the new one is there after a crash, never a mix. With
// `private_file` the file is created 0600.
Status WriteFileAtomically(FileSystem* fs, const std::string& path, const std::string& data,
                           bool private_file = false);
// The directory part of a path ("a/b/c" -> "a/b", "c" -> ".", "/c" -> "/").
std::string DirName(const std::string& path);
// The part after the last '/'.
std::string BaseName(const std::string& path);

}  // namespace platform
