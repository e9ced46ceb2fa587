// The real FileSystem: thin wrappers over POSIX calls, with EINTR retried and
// short reads and writes carried to completion.
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/file_system.h"

namespace platform {
namespace {

// Copies from a stat result the fields FileInfo carries. The mode keeps only the permission,
// setuid, setgid and sticky bits (07777) and drops the file-type bits, which is_directory and
// is_regular already hold: a regular file of mode 0100644 gives 0644.
void FillInfo(const struct stat& st, FileInfo* info) {
    info->size = st.st_size;
    info->is_directory = S_ISDIR(st.st_mode);
    info->is_regular = S_ISREG(st.st_mode);
    info->access_time = st.st_atim;
    info->modify_time = st.st_mtim;
    info->device = static_cast<uint64_t>(st.st_dev);
    info->inode = static_cast<uint64_t>(st.st_ino);
    info->mode = static_cast<unsigned>(st.st_mode & 07777);
    info->links = static_cast<uint64_t>(st.st_nlink);
}

// Owns one descriptor for its whole life and closes it in the destructor. path_ serves only for
// error messages and is replaced after LinkAs. opened_ keeps the stat that Open took when it
// checked the descriptor, so InfoAtOpen can describe the file that was actually opened without a
// second fstat.
class PosixFile final : public File {
public:
    // Files from kCreateNew and CreateUnnamed come without a stat, and has_opened_ then stays
    // false.
    PosixFile(int fd, std::string path, const struct stat* opened = nullptr)
        : fd_(fd), path_(std::move(path)) {
        if (opened) {
            FillInfo(*opened, &opened_);
            has_opened_ = true;
        }
    }
    ~PosixFile() override { ::close(fd_); }

    // Loops until n bytes arrive or the file ends, so Ok with *got below n means end of file.
    // Asking 100 bytes with 30 left gives Ok and *got 30. An error after some progress still
    // leaves *got at the bytes already read.
    Status Read(void* buf, size_t n, size_t* got) override {
        *got = 0;
        auto* p = static_cast<char*>(buf);
        while (*got < n) {
            ssize_t r = ::read(fd_, p + *got, n - *got);
            if (r < 0) {
                if (errno == EINTR) continue;
                return Status::FromErrno("read " + path_, errno);
            }
            // Zero from read is end of file; without this break the loop would spin for ever.
            if (r == 0) break;
            *got += static_cast<size_t>(r);
        }
        return Status::Ok();
    }

    // A short write is continued from where it stopped. A zero return would make no progress and
    // loop for ever, so it is reported as an error instead.
    Status Write(const void* buf, size_t n) override {
        const auto* p = static_cast<const char*>(buf);
        size_t done = 0;
        while (done < n) {
            ssize_t w = ::write(fd_, p + done, n - done);
            if (w < 0) {
                if (errno == EINTR) continue;
                return Status::FromErrno("write " + path_, errno);
            }
            if (w == 0) return Status::IOError("write " + path_ + ": no progress");
            done += static_cast<size_t>(w);
        }
        return Status::Ok();
    }

    // Like Read, but each pread starts at offset plus the bytes already read. The descriptor's own
    // position is neither used nor moved, so positional and sequential calls can be mixed on one
    // file.
    Status ReadAt(int64_t offset, void* buf, size_t n, size_t* got) override {
        *got = 0;
        auto* p = static_cast<char*>(buf);
        while (*got < n) {
            ssize_t r = ::pread(fd_, p + *got, n - *got, static_cast<off_t>(offset + *got));
            if (r < 0) {
                if (errno == EINTR) continue;
                return Status::FromErrno("read " + path_, errno);
            }
            if (r == 0) break;
            *got += static_cast<size_t>(r);
        }
        return Status::Ok();
    }

    // The positional counterpart of Write, with the same handling of short and zero writes; the
    // file position stays where it was.
    Status WriteAt(int64_t offset, const void* buf, size_t n) override {
        const auto* p = static_cast<const char*>(buf);
        size_t done = 0;
        while (done < n) {
            ssize_t w = ::pwrite(fd_, p + done, n - done, static_cast<off_t>(offset + done));
            if (w < 0) {
                if (errno == EINTR) continue;
                return Status::FromErrno("write " + path_, errno);
            }
            if (w == 0) return Status::IOError("write " + path_ + ": no progress");
            done += static_cast<size_t>(w);
        }
        return Status::Ok();
    }

    Status Seek(int64_t offset) override {
        // A negative offset is refused before lseek. Success is judged by lseek returning exactly
        // the requested offset.
        if (offset < 0) return Status::InvalidArgument("seek " + path_ + ": negative offset");
        if (::lseek(fd_, static_cast<off_t>(offset), SEEK_SET) != static_cast<off_t>(offset))
            return Status::FromErrno("seek " + path_, errno);
        return Status::Ok();
    }

    Status Size(int64_t* size) override {
        struct stat st;
        if (::fstat(fd_, &st) != 0) return Status::FromErrno("stat " + path_, errno);
        *size = st.st_size;
        return Status::Ok();
    }

    Status Info(FileInfo* info) override {
        struct stat st;
        if (::fstat(fd_, &st) != 0) return Status::FromErrno("stat " + path_, errno);
        FillInfo(st, info);
        return Status::Ok();
    }

    // Without a stat from open, *info is left untouched and the answer is false.
    bool InfoAtOpen(FileInfo* info) const override {
        if (has_opened_) *info = opened_;
        return has_opened_;
    }

    // Retried while a signal interrupts it; the length may grow or shrink the file.
    Status Truncate(int64_t length) override {
        while (::ftruncate(fd_, static_cast<off_t>(length)) != 0) {
            if (errno != EINTR) return Status::FromErrno("truncate " + path_, errno);
        }
        return Status::Ok();
    }

    // posix_fallocate returns its error number instead of setting errno, so err is what FromErrno
    // gets.
    Status Allocate(int64_t offset, int64_t length) override {
        int err = ::posix_fallocate(fd_, static_cast<off_t>(offset), static_cast<off_t>(length));
        if (err != 0) return Status::FromErrno("reserve space for " + path_, err);
        return Status::Ok();
    }

    Status Sync() override {
        if (::fsync(fd_) != 0) return Status::FromErrno("sync " + path_, errno);
        return Status::Ok();
    }

    Status DataSync() override {
        if (::fdatasync(fd_) != 0) return Status::FromErrno("sync " + path_, errno);
        return Status::Ok();
    }

    // Only starts writing the range out and does not wait for it. ESPIPE and EINVAL, from a
    // descriptor or file system that does not support the call, are taken as Ok, so callers may
    // treat this as a hint that can do nothing.
    Status StartWriteback(int64_t offset, int64_t length) override {
        if (::sync_file_range(fd_, static_cast<off_t>(offset), static_cast<off_t>(length),
                              SYNC_FILE_RANGE_WRITE) != 0 &&
            errno != ESPIPE && errno != EINVAL)
            return Status::FromErrno("write back " + path_, errno);
        return Status::Ok();
    }

    // Like posix_fallocate, posix_fadvise returns the error number rather than setting errno.
    Status DropCache(int64_t offset, int64_t length) override {
        int err = ::posix_fadvise(fd_, static_cast<off_t>(offset), static_cast<off_t>(length),
                                  POSIX_FADV_DONTNEED);
        if (err != 0) return Status::FromErrno("drop cache of " + path_, err);
        return Status::Ok();
    }

    // Copies inside the kernel between two PosixFile descriptors at explicit offsets, so neither
    // file position moves. Ok with *supported false tells the caller to copy another way: when the
    // source is another kind of File, or the kernel or file systems refuse the call. *copied still
    // counts what was copied before such a refusal.
    Status CopyFrom(File& source, int64_t from, int64_t to, size_t n, size_t* copied,
                    bool* supported) override {
        *copied = 0;
        *supported = true;
        auto* in = dynamic_cast<PosixFile*>(&source);
        if (!in) {
            *supported = false;
            return Status::Ok();
        }
        while (*copied < n) {
            // The offsets are rebuilt from *copied on every pass, so a retry after EINTR or a
            // short copy resumes exactly where the last step ended.
            loff_t at_in = static_cast<loff_t>(from) + static_cast<loff_t>(*copied);
            loff_t at_out = static_cast<loff_t>(to) + static_cast<loff_t>(*copied);
            ssize_t r = ::copy_file_range(in->fd_, &at_in, fd_, &at_out, n - *copied, 0);
            if (r < 0) {
                if (errno == EINTR) continue;
                if (errno == EXDEV || errno == EOPNOTSUPP || errno == EINVAL || errno == ENOSYS) {
                    *supported = false;
                    return Status::Ok();
                }
                return Status::FromErrno("copy " + in->path_ + " to " + path_, errno);
            }
            if (r == 0) break;  // the end of the source
            *copied += static_cast<size_t>(r);
        }
        return Status::Ok();
    }

    // Both kinds go through the non-blocking flock in Lock.
    Status LockExclusive() override { return Lock(LOCK_EX); }
    Status LockShared() override { return Lock(LOCK_SH); }

    // futimens takes the access time at index 0 and the modification time at index 1.
    Status SetTimes(const struct timespec& access, const struct timespec& modify) override {
        struct timespec times[2] = {access, modify};
        if (::futimens(fd_, times) != 0) return Status::FromErrno("set times of " + path_, errno);
        return Status::Ok();
    }

    // Gives a name to the file behind the descriptor, such as one made unnamed by CreateUnnamed.
    // AT_SYMLINK_FOLLOW makes linkat link the file the /proc entry points to, not the entry
    // itself. An existing name at `path` makes linkat fail.
    Status LinkAs(const std::string& path) override {
        // Through the descriptor's name in /proc: linking the descriptor
        // itself (AT_EMPTY_PATH) needs a privilege on older kernels.
        char self[40];
        std::snprintf(self, sizeof self, "/proc/self/fd/%d", fd_);
        if (::linkat(AT_FDCWD, self, AT_FDCWD, path.c_str(), AT_SYMLINK_FOLLOW) != 0)
            return Status::FromErrno("link " + path, errno);
        // From here on, error messages name the new path.
        path_ = path;
        return Status::Ok();
    }

private:
    // LOCK_NB makes a lock held elsewhere fail at once with Busy instead of waiting. A flock lock
    // belongs to the open descriptor and ends when the destructor closes it.
    Status Lock(int kind) {
        while (::flock(fd_, kind | LOCK_NB) != 0) {
            if (errno == EINTR) continue;
            if (errno == EWOULDBLOCK) return Status::Busy(path_ + " is in use by another program");
            return Status::FromErrno("lock " + path_, errno);
        }
        return Status::Ok();
    }

    int fd_;
    std::string path_;
    FileInfo opened_;
    bool has_opened_ = false;
};

// The refusal for a path that names something other than a regular file.
Status NotRegular(const std::string& path, const struct stat& st) {
    // Tells a folder apart from any other non-regular kind (FIFO, device, socket) for the message.
    if (S_ISDIR(st.st_mode)) return Status::InvalidArgument(path + " is a folder");
    return Status::InvalidArgument(path + " is not a regular file");
}

// Holds a descriptor for a folder opened by OpenFolder, either readable or O_PATH only (by_path_),
// and closes it on destruction.
class PosixFolder final : public Folder {
public:
    PosixFolder(int fd, bool by_path, std::string path)
        : fd_(fd), by_path_(by_path), path_(std::move(path)) {}
    ~PosixFolder() override { ::close(fd_); }

    // O_TMPFILE makes a file with no name in this folder, mode 0600; it only becomes visible once
    // LinkAs names it, and vanishes if it is closed without a name. `path` becomes the file's name
    // for messages.
    Status CreateUnnamed(const std::string& path, std::unique_ptr<File>* file) override {
        int fd;
        do {
            fd = ::openat(fd_, ".", O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
        } while (fd < 0 && errno == EINTR);
        if (fd < 0) return Status::FromErrno("create a file in " + path_, errno);
        *file = std::make_unique<PosixFile>(fd, path);
        return Status::Ok();
    }

    // syncfs needs a real open descriptor. An O_PATH one cannot serve, so sync() flushes every
    // file system instead; it reports no error.
    Status SyncFileSystem() override {
        if (by_path_) {
            ::sync();
            return Status::Ok();
        }
        if (::syncfs(fd_) != 0) return Status::FromErrno("sync the file system of " + path_, errno);
        return Status::Ok();
    }

private:
    int fd_;
    bool by_path_;  // O_PATH: good for *at calls, not for syncfs
    std::string path_;
};

// The only instance is the static one inside Default.
class PosixFileSystem final : public FileSystem {
public:
    Status Open(const std::string& path, OpenMode mode, std::unique_ptr<File>* file,
                bool private_file) override {
        // O_CLOEXEC keeps the descriptor from passing into programs this process executes.
        int flags = O_CLOEXEC;
        switch (mode) {
            case OpenMode::kRead: flags |= O_RDONLY; break;
            case OpenMode::kReadWrite: flags |= O_RDWR; break;
            // kCreate empties a file that already exists; kCreateNew refuses it.
            case OpenMode::kCreate: flags |= O_RDWR | O_CREAT | O_TRUNC; break;
            case OpenMode::kCreateNew: flags |= O_RDWR | O_CREAT | O_EXCL; break;
        }
        // Private files are readable by the owner only. Both modes are further reduced by the
        // umask.
        mode_t perm = private_file ? 0600 : 0644;
        if (mode == OpenMode::kCreateNew) {
            // O_EXCL makes a new regular file or fails, whatever the name
            // held (a link is never followed): nothing to check before or after.
            int fd;
            do {
                fd = ::open(path.c_str(), flags, perm);
            } while (fd < 0 && errno == EINTR);
            if (fd < 0) return Status::FromErrno("open " + path, errno);
            *file = std::make_unique<PosixFile>(fd, path);
            return Status::Ok();
        }
        // Only regular files are opened: a FIFO would block the open or the
        // first read for ever, a device reads without end. The name is
        // checked first, so a device is never opened at all; the open itself
        // does not wait (O_NONBLOCK), and the descriptor is checked again,
        // so a name swapped in between is refused too.
        struct stat st;
        // A failed stat, such as for a missing name, falls through, so open itself reports the
        // error, or creates the file for kCreate.
        if (::stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode))
            return NotRegular(path, st);
        int fd;
        do {
            fd = ::open(path.c_str(), flags | O_NONBLOCK, perm);
        } while (fd < 0 && errno == EINTR);
        if (fd < 0) return Status::FromErrno("open " + path, errno);
        // The descriptor's own type decides: anything but a regular file is closed again and
        // refused.
        if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
            Status s = NotRegular(path, st);
            ::close(fd);
            return s;
        }
        // O_NONBLOCK stays: it changes nothing for a regular file.
        *file = std::make_unique<PosixFile>(fd, path, &st);
        return Status::Ok();
    }

    Status Stat(const std::string& path, FileInfo* info) override {
        struct stat st;
        if (::stat(path.c_str(), &st) != 0) return Status::FromErrno("stat " + path, errno);
        FillInfo(st, info);
        return Status::Ok();
    }

    // Any stat failure, including a denied permission, answers false.
    bool Exists(const std::string& path) override {
        struct stat st;
        return ::stat(path.c_str(), &st) == 0;
    }

    // rename replaces an existing target in one atomic step.
    Status Rename(const std::string& from, const std::string& to) override {
        if (::rename(from.c_str(), to.c_str()) != 0)
            return Status::FromErrno("rename " + from + " to " + to, errno);
        return Status::Ok();
    }

    // RENAME_NOREPLACE makes the test and the rename one atomic step. An existing target is not an
    // error: the answer is Ok with *existed true and nothing moved.
    Status RenameIfAbsent(const std::string& from, const std::string& to, bool* existed) override {
        *existed = false;
        if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
            return Status::Ok();
        if (errno == EEXIST) {
            *existed = true;
            return Status::Ok();
        }
        // A file system without the flag: the plain test and rename.
        if (errno == EINVAL || errno == ENOSYS) return FileSystem::RenameIfAbsent(from, to, existed);
        return Status::FromErrno("rename " + from + " to " + to, errno);
    }

    Status Remove(const std::string& path) override {
        if (::unlink(path.c_str()) != 0) return Status::FromErrno("delete " + path, errno);
        return Status::Ok();
    }

    // An fsync on the folder's descriptor makes its entries durable, such as a rename or a new
    // file. errno is saved before close, which could change it.
    Status SyncDirectory(const std::string& dir) override {
        int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd < 0) return Status::FromErrno("open folder " + dir, errno);
        int rc = ::fsync(fd);
        int err = errno;
        ::close(fd);
        if (rc != 0) return Status::FromErrno("sync folder " + dir, err);
        return Status::Ok();
    }

    // Creates one level only, so a missing parent fails. An existing folder counts as success; an
    // existing file of that name gives the original EEXIST.
    Status MakeDirectory(const std::string& path, unsigned mode) override {
        if (::mkdir(path.c_str(), static_cast<mode_t>(mode)) == 0) return Status::Ok();
        int err = errno;
        struct stat st;
        if (err == EEXIST && ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
            return Status::Ok();
        return Status::FromErrno("create folder " + path, err);
    }

    // mkdtemp replaces the six X with unique characters and creates the folder with mode 0700.
    // Parent "/tmp" and prefix "job-" give the template "/tmp/job-XXXXXX" and then a path such as
    // "/tmp/job-a1B2c3". An empty parent makes the folder relative to the working folder.
    Status MakeTempDirectory(const std::string& parent, const std::string& prefix,
                             std::string* path) override {
        std::string tmpl = parent;
        if (!tmpl.empty() && tmpl.back() != '/') tmpl += '/';
        tmpl += prefix + "XXXXXX";
        if (::mkdtemp(tmpl.data()) == nullptr)
            return Status::FromErrno("create folder in " + parent, errno);
        *path = tmpl;
        return Status::Ok();
    }

    // Names come in readdir order, unsorted, without "." and "..", and the vector is emptied
    // first.
    Status ListDirectory(const std::string& dir, std::vector<std::string>* names) override {
        names->clear();
        DIR* d = ::opendir(dir.c_str());
        if (!d) return Status::FromErrno("list " + dir, errno);
        while (struct dirent* e = ::readdir(d)) {
            if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0) continue;
            names->emplace_back(e->d_name);
        }
        ::closedir(d);
        return Status::Ok();
    }

    // f_bavail counts the blocks free for unprivileged users, times the fragment size: 1000 blocks
    // of 4096 bytes give 4096000.
    Status FreeSpace(const std::string& path, int64_t* bytes) override {
        struct statvfs sv;
        if (::statvfs(path.c_str(), &sv) != 0) return Status::FromErrno("statvfs " + path, errno);
        *bytes = static_cast<int64_t>(sv.f_bavail) * static_cast<int64_t>(sv.f_frsize);
        return Status::Ok();
    }

    // access checks against the real user id; a folder on a read-only mount also answers false.
    bool IsWritableDirectory(const std::string& dir) override {
        struct stat st;
        return ::stat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode) &&
               ::access(dir.c_str(), W_OK) == 0;
    }

    // Without read permission (EACCES), O_PATH still gives a descriptor that works as the folder
    // for *at calls. It cannot serve syncfs, which by_path records.
    Status OpenFolder(const std::string& dir, std::unique_ptr<Folder>* folder) override {
        bool by_path = false;
        int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd < 0 && errno == EACCES) {
            by_path = true;
            fd = ::open(dir.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
        }
        if (fd < 0) return Status::FromErrno("open folder " + dir, errno);
        *folder = std::make_unique<PosixFolder>(fd, by_path, dir);
        return Status::Ok();
    }
};

}  // namespace

// A function-local static, built once on the first call and shared by every caller until the
// program ends.
FileSystem* FileSystem::Default() {
    static PosixFileSystem fs;
    return &fs;
}

}  // namespace platform
