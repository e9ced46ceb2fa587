#include "platform/directory.h"

#include <ftw.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

namespace platform {

Status RemoveEmptyDirectory(const std::string& path) {
    if (::rmdir(path.c_str()) != 0) return Status::FromErrno("delete folder " + path, errno);
    return Status::Ok();
}

namespace {

int RemoveOne(const char* path, const struct stat*, int type, struct FTW*) {
    int rc = (type == FTW_DP) ? ::rmdir(path) : ::unlink(path);
    return (rc != 0 && errno != ENOENT) ? -1 : 0;
}

}  // namespace

Status RemoveTree(const std::string& path) {
    if (::access(path.c_str(), F_OK) != 0 && errno == ENOENT) return Status::Ok();
    if (::nftw(path.c_str(), RemoveOne, 16, FTW_DEPTH | FTW_PHYS | FTW_MOUNT) != 0)
        return Status::FromErrno("delete folder " + path, errno);
    return Status::Ok();
}

}  // namespace platform
