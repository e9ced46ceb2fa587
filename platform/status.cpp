#include "platform/status.h"

#include <cerrno>
#include <cstring>

namespace platform {

Status Status::FromErrno(std::string_view context, int err) {
    std::string msg(context);
    msg += ": ";
    msg += std::strerror(err);
    switch (err) {
        case ENOENT:
            return NotFound(std::move(msg));
        case ENOSPC:
        case EDQUOT:
        case EFBIG:
            return NoSpace(std::move(msg));
        case EWOULDBLOCK:
            return Busy(std::move(msg));
        default:
            return IOError(std::move(msg));
    }
}

}  // namespace platform
