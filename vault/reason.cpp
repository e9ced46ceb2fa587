#include "vault/reason.h"

namespace vault {

using platform::Status;

Status WithPrefix(const std::string& prefix, const Status& status) {
    if (status.ok()) return status;
    return status.WithMessage(prefix + status.message());
}

}  // namespace vault
