/*
 * Turns an errno value into a Status whose message is "context: " plus strerror's text, choosing
 * the code by the switch and keeping err for error_number().
 */
#include "platform/status.h"

#include <cerrno>
#include <cstring>

namespace platform {

Status Status::FromErrno(std::string_view context, int err) {
    std::string msg(context);
    msg += ": ";
    msg += std::strerror(err);
    // Any value not listed, 0 included, stays kIOError.
    Code code = Code::kIOError;
    switch (err) {
        case ENOENT:
            code = Code::kNotFound;
            break;
        case ENOSPC:
        case EDQUOT:
        case EFBIG:
            code = Code::kNoSpace;
            break;
        case EWOULDBLOCK:
            code = Code::kBusy;
            break;
        default:
            break;
    }
    Status s(code, std::move(msg));
    s.errno_ = err;
    return s;
}

}  // namespace platform
