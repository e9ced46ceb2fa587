#pragma once

// A file system that fails chosen calls, for the fault tests.

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/file_system.h"

namespace jobs_test {

class FaultyFileSystem : public platform::FileSystemWrapper {
  public:
    enum class WriteFault { kFail, kShort, kNoSpace };

    FaultyFileSystem() : FileSystemWrapper(platform::FileSystem::Default()) {}

    // Writes to files whose path ends with `suffix` and that start at or after
    // `min_offset` are counted; the n-th (from 1) fails as `fault`. 0: none.
    std::string write_suffix;
    int64_t write_min_offset = 0;
    int64_t write_max_offset = INT64_MAX;  // writes from this offset on are not counted
    int fail_write = 0;
    bool keep_failing = false;  // and every counted write after the n-th fails too
    WriteFault write_fault = WriteFault::kFail;
    // Reads of files whose path ends with `read_suffix`: the n-th fails.
    std::string read_suffix;
    int fail_read = 0;
    // The n-th rename fails; Allocate always fails when set.
    int fail_rename = 0;
    bool fail_allocate = false;
    // A full disk for files whose path ends with `write_suffix`: every
    // reservation fails and every write puts half its bytes down, then fails
    // with "no space" (the first blocks it needed were there, the rest not).
    bool disk_full = false;
    // Sync of files whose path ends with `sync_suffix` fails.
    std::string sync_suffix;
    // Every sync of a folder fails when set.
    bool fail_sync_directory = false;
    // No folder is writable when set.
    bool folders_read_only = false;
    // Opens of paths that end with `open_suffix`: the n-th fails.
    std::string open_suffix;
    int fail_open = 0;

    std::atomic<int> writes{0}, reads{0}, renames{0}, opens{0};

    platform::Status Open(const std::string& path, platform::OpenMode mode,
                          std::unique_ptr<platform::File>* file, bool private_file) override;
    platform::Status SyncDirectory(const std::string& dir) override {
        if (fail_sync_directory)
            return platform::Status::IOError("sync " + dir + ": injected failure");
        return FileSystemWrapper::SyncDirectory(dir);
    }
    bool IsWritableDirectory(const std::string& dir) override {
        return !folders_read_only && FileSystemWrapper::IsWritableDirectory(dir);
    }
    platform::Status Rename(const std::string& from, const std::string& to) override {
        if (fail_rename > 0 && ++renames == fail_rename)
            return platform::Status::IOError("rename " + from + ": injected failure");
        return FileSystemWrapper::Rename(from, to);
    }
};

namespace internal {

inline bool EndsWith(const std::string& s, const std::string& suffix) {
    return !suffix.empty() && s.size() >= suffix.size() &&
           s.compare(s.size() - suffix.size(), suffix.size(), suffix) == 0;
}

class FaultyFile : public platform::FileWrapper {
  public:
    FaultyFile(std::unique_ptr<platform::File> f, FaultyFileSystem* fs, std::string path)
        : FileWrapper(std::move(f)), fs_(fs), path_(std::move(path)) {}

    platform::Status Write(const void* buf, size_t n) override { return FaultyWrite(-1, buf, n); }
    platform::Status WriteAt(int64_t offset, const void* buf, size_t n) override {
        return FaultyWrite(offset, buf, n);
    }
    platform::Status Read(void* buf, size_t n, size_t* got) override {
        if (ReadFails()) return platform::Status::IOError("read " + path_ + ": injected failure");
        return FileWrapper::Read(buf, n, got);
    }
    platform::Status ReadAt(int64_t offset, void* buf, size_t n, size_t* got) override {
        if (ReadFails()) return platform::Status::IOError("read " + path_ + ": injected failure");
        return FileWrapper::ReadAt(offset, buf, n, got);
    }
    platform::Status Sync() override {
        if (EndsWith(path_, fs_->sync_suffix))
            return platform::Status::IOError("sync " + path_ + ": injected failure");
        return FileWrapper::Sync();
    }
    platform::Status Allocate(int64_t offset, int64_t length) override {
        if (fs_->fail_allocate || (fs_->disk_full && EndsWith(path_, fs_->write_suffix)))
            return platform::Status::NoSpace("no space left on device");
        return FileWrapper::Allocate(offset, length);
    }

  private:
    bool ReadFails() {
        return fs_->fail_read > 0 && EndsWith(path_, fs_->read_suffix) &&
               ++fs_->reads == fs_->fail_read;
    }

    platform::Status FaultyWrite(int64_t offset, const void* buf, size_t n) {
        if (fs_->disk_full && EndsWith(path_, fs_->write_suffix)) {
            if (n / 2 > 0) {
                platform::Status s = offset < 0 ? FileWrapper::Write(buf, n / 2)
                                                : FileWrapper::WriteAt(offset, buf, n / 2);
                if (!s.ok()) return s;
            }
            return platform::Status::NoSpace("write " + path_ + ": no space left on device");
        }
        bool counted = EndsWith(path_, fs_->write_suffix) && offset >= fs_->write_min_offset &&
                       offset < fs_->write_max_offset;
        if (counted && fs_->fail_write > 0 &&
            (++fs_->writes == fs_->fail_write ||
             (fs_->keep_failing && fs_->writes > fs_->fail_write))) {
            using WF = FaultyFileSystem::WriteFault;
            if (fs_->write_fault == WF::kFail)
                return platform::Status::IOError("write " + path_ + ": injected failure");
            if (fs_->write_fault == WF::kNoSpace)
                return platform::Status::NoSpace("write " + path_ + ": no space left on device");
            // A short write: part of the bytes reach the file, then the call fails.
            size_t part = n / 2;
            if (part > 0) {
                platform::Status s = offset < 0 ? FileWrapper::Write(buf, part)
                                                : FileWrapper::WriteAt(offset, buf, part);
                if (!s.ok()) return s;
            }
            return platform::Status::IOError("write " + path_ + ": short write");
        }
        return offset < 0 ? FileWrapper::Write(buf, n) : FileWrapper::WriteAt(offset, buf, n);
    }

    FaultyFileSystem* fs_;
    std::string path_;
};

}  // namespace internal

inline platform::Status FaultyFileSystem::Open(const std::string& path, platform::OpenMode mode,
                                               std::unique_ptr<platform::File>* file,
                                               bool private_file) {
    if (fail_open > 0 && internal::EndsWith(path, open_suffix) && ++opens == fail_open)
        return platform::Status::IOError("open " + path + ": injected failure");
    std::unique_ptr<platform::File> f;
    platform::Status s = FileSystemWrapper::Open(path, mode, &f, private_file);
    if (!s.ok()) return s;
    *file = std::make_unique<internal::FaultyFile>(std::move(f), this, path);
    return s;
}

}  // namespace jobs_test
