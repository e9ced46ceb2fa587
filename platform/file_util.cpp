/*
 * Reads a whole file, writes one through a temporary file that is renamed over the target, and
 * splits paths at their last slash. All file access goes through the FileSystem passed in.
 */
#include <unistd.h>

#include "platform/file_system.h"

namespace platform {

Status ReadWholeFile(FileSystem* fs, const std::string& path, std::string* data, size_t limit) {
    std::unique_ptr<File> f;
    Status s = fs->Open(path, OpenMode::kRead, &f);
    if (!s.ok()) return s;
    int64_t size = 0;
    s = f->Size(&size);
    if (!s.ok()) return s;
    // At most `limit` bytes are asked for: a 100-byte file with limit 32 gives 32.
    size_t want = static_cast<size_t>(size) < limit ? static_cast<size_t>(size) : limit;
    data->resize(want);
    size_t got = 0;
    s = f->Read(data->data(), want, &got);
    // There is a single Read call, and the string is cut to the count it reported.
    data->resize(got);
    return s;
}

Status WriteFileAtomically(FileSystem* fs, const std::string& path, const std::string& data,
                           bool private_file) {
    // The process id keeps two processes writing the same path from sharing one temporary name.
    std::string tmp = path + ".tmp" + std::to_string(::getpid());
    std::unique_ptr<File> f;
    fs->Remove(tmp);  // a leftover would keep its own mode
    Status s = fs->Open(tmp, OpenMode::kCreate, &f, private_file);
    if (!s.ok()) return s;
    s = f->Write(data.data(), data.size());
    if (s.ok()) s = f->Sync();
    // The file is closed before the rename.
    f.reset();
    if (s.ok()) s = fs->Rename(tmp, path);
    if (!s.ok()) {
        fs->Remove(tmp);
        return s;
    }
    fs->SyncDirectory(DirName(path));
    return Status::Ok();
}

// "a/b" gives "a", "/a" gives "/", and a path without a slash gives ".".
std::string DirName(const std::string& path) {
    size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

std::string BaseName(const std::string& path) {
    size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace platform
