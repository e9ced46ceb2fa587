#include "platform/directory.h"

#include <unistd.h>

#include <cerrno>

namespace platform {

Status RemoveEmptyDirectory(const std::string& path) {
    if (::rmdir(path.c_str()) != 0) return Status::FromErrno("delete folder " + path, errno);
    return Status::Ok();
}

}  // namespace platform
