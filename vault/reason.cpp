#include "vault/reason.h"

namespace vault {

using platform::Status;

Status WithPrefix(const std::string& prefix, const Status& status) {
    std::string msg = prefix + status.message();
    switch (status.code()) {
        case Status::Code::kOk:
            return status;
        case Status::Code::kNotFound:
            return Status::NotFound(msg);
        case Status::Code::kCorruption:
            return Status::Corruption(msg);
        case Status::Code::kIOError:
            return Status::IOError(msg);
        case Status::Code::kInvalidArgument:
            return Status::InvalidArgument(msg);
        case Status::Code::kBusy:
            return Status::Busy(msg);
        case Status::Code::kNoSpace:
            return Status::NoSpace(msg);
        case Status::Code::kCancelled:
            return Status::Cancelled(msg);
    }
    return Status::IOError(msg);
}

}  // namespace vault
