/*
 * Removes and creates directory entries through POSIX calls that work relative to descriptors of
 * folders already open (openat, fstatat, unlinkat). RemoveTree opens the target's parent and
 * passes the name to RemoveEntry. RemoveEntry recurses with each child folder's descriptor and
 * pins the device of the top entry. RemoveLeftoverFiles opens each candidate first, then checks
 * and locks what it opened before deleting the name. WriteUniqueFile takes a fresh name from
 * mkostemps and unlinks it again on any failure.
 */
#include "platform/directory.h"

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/file_system.h"

namespace platform {

namespace {

// Deep enough for any real tree; keeps a hostile one from using up the
// descriptors.
constexpr int kMaxDepth = 128;

// Removes the entry `name` of the open directory `parent`, never following
// a symbolic link and never entering a folder of another file system than
// `device` (the top's; 0 for the top itself). Keeps going after a failure and
// answers the first one.
Status RemoveEntry(int parent, const char* name, const std::string& shown, int depth,
                   dev_t device) {
    struct stat st {};
    if (::fstatat(parent, name, &st, AT_SYMLINK_NOFOLLOW) != 0) {
        // A name that vanished meanwhile counts as removed, so a concurrent delete is not a
        // failure.
        return errno == ENOENT ? Status::Ok() : Status::FromErrno("delete " + shown, errno);
    }
    // At the top, the entry's own device becomes the reference; every deeper folder must be on it,
    // so a mount point inside the tree stops the walk there.
    if (depth == 0) device = st.st_dev;
    if (S_ISDIR(st.st_mode) && st.st_dev != device) {
        return Status::IOError("delete " + shown + ": another file system is mounted there");
    }
    if (!S_ISDIR(st.st_mode)) {
        if (::unlinkat(parent, name, 0) != 0 && errno != ENOENT) {
            return Status::FromErrno("delete " + shown, errno);
        }
        return Status::Ok();
    }
    if (depth >= kMaxDepth) return Status::IOError("delete " + shown + ": folders nested too deep");
    Status first;
    // O_NOFOLLOW refuses a folder that was replaced by a link after the fstatat check.
    int fd = ::openat(parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return Status::FromErrno("delete folder " + shown, errno);
    DIR* dir = ::fdopendir(fd);
    if (!dir) {
        int err = errno;
        ::close(fd);
        return Status::FromErrno("delete folder " + shown, err);
    }
    while (struct dirent* e = ::readdir(dir)) {
        if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0) continue;
        Status s = RemoveEntry(fd, e->d_name, shown + "/" + e->d_name, depth + 1, device);
        if (!s.ok() && first.ok()) first = s;
    }
    ::closedir(dir);
    // This removal fails with ENOTEMPTY when a child stayed behind; that error is reported only
    // when no child failure was recorded.
    if (::unlinkat(parent, name, AT_REMOVEDIR) != 0 && errno != ENOENT && first.ok()) {
        first = Status::FromErrno("delete folder " + shown, errno);
    }
    return first;
}

}  // namespace

Status RemoveLeftoverFiles(const std::string& dir, bool (*ours)(const std::string& name),
                           unsigned mode, int* removed) {
    if (removed) *removed = 0;
    int dfd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd < 0) return Status::FromErrno("list " + dir, errno);
    DIR* d = ::fdopendir(dfd);
    if (!d) {
        int err = errno;
        ::close(dfd);
        return Status::FromErrno("list " + dir, err);
    }
    const uid_t me = ::geteuid();
    while (struct dirent* e = ::readdir(d)) {
        // "." and ".." reach ours as well; if it accepts them, they are opened but fail the
        // regular-file test.
        if (!ours(e->d_name)) continue;
        // Opened without following a link and without waiting on a FIFO;
        // the checks and the lock are on what was opened, and the name is
        // deleted only while it still names that file.
        int fd = ::openat(dfd, e->d_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        // Entries that cannot be opened (a link, a name gone meanwhile, no permission) are skipped
        // without changing the result, which is Ok once the folder could be listed.
        if (fd < 0) continue;
        struct stat st {}, now {};
        // The && chain stops at the first failed test, so unlinkat runs only after every check
        // passes while the lock is still held; closing fd releases the lock.
        if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == me &&
            (st.st_mode & 07777) == mode && ::flock(fd, LOCK_EX | LOCK_NB) == 0 &&
            ::fstatat(dfd, e->d_name, &now, AT_SYMLINK_NOFOLLOW) == 0 && now.st_dev == st.st_dev &&
            now.st_ino == st.st_ino && ::unlinkat(dfd, e->d_name, 0) == 0 && removed)
            ++*removed;
        ::close(fd);
    }
    ::closedir(d);
    return Status::Ok();
}

Status RemoveEmptyDirectory(const std::string& path) {
    if (::rmdir(path.c_str()) != 0) return Status::FromErrno("delete folder " + path, errno);
    return Status::Ok();
}

Status RemoveTree(const std::string& path) {
    std::string trimmed = path;
    while (trimmed.size() > 1 && trimmed.back() == '/') trimmed.pop_back();
    std::string name = BaseName(trimmed);
    if (name.empty() || name == "." || name == ".." || trimmed == "/") {
        return Status::InvalidArgument("refusing to delete " + path);
    }
    int parent = ::open(DirName(trimmed).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (parent < 0) {
        // A missing parent means the path is already gone, which matches the missing-path rule.
        return errno == ENOENT ? Status::Ok() : Status::FromErrno("delete " + path, errno);
    }
    Status s = RemoveEntry(parent, name.c_str(), trimmed, 0, 0);
    ::close(parent);
    return s;
}

Status RealPath(const std::string& path, std::string* real) {
    char buf[PATH_MAX];
    if (!::realpath(path.c_str(), buf)) return Status::FromErrno("resolve " + path, errno);
    *real = buf;
    return Status::Ok();
}

bool IsRealDirectory(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool IsRealFile(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

Status WriteUniqueFile(const std::string& dir, const std::string& prefix, const std::string& suffix,
                       unsigned mode, const std::string& data, std::string* path) {
    std::string name = dir;
    if (name.empty() || name.back() != '/') name += '/';
    name += prefix + "XXXXXX" + suffix;
    // The suffix length tells mkostemps which trailing characters to keep while it replaces the
    // six X before them.
    int fd = ::mkostemps(name.data(), static_cast<int>(suffix.size()), O_CLOEXEC);
    if (fd < 0) return Status::FromErrno("create a file in " + dir, errno);
    Status s;
    if (::fchmod(fd, static_cast<mode_t>(mode)) != 0) s = Status::FromErrno("chmod " + name, errno);
    size_t done = 0;
    while (s.ok() && done < data.size()) {
        ssize_t n = ::write(fd, data.data() + done, data.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            // A write of zero bytes sets no errno, so it is reported as ENOSPC.
            s = Status::FromErrno("write " + name, n < 0 ? errno : ENOSPC);
            break;
        }
        done += static_cast<size_t>(n);
    }
    // close can report write errors that were deferred, so its failure also fails the call and
    // removes the file.
    if (::close(fd) != 0 && s.ok()) s = Status::FromErrno("write " + name, errno);
    if (!s.ok()) {
        ::unlink(name.c_str());
        return s;
    }
    *path = name;
    return Status::Ok();
}

}  // namespace platform
