#pragma once

#include <string>
#include <string_view>
#include <utility>

namespace platform {

// The outcome of an operation that can fail: ok, or a kind and a message a
// person can read. Corruption (the bytes are wrong) is told apart from
// IOError (the system refused), so callers can say exactly what went wrong.
class Status {
public:
    enum class Code { kOk, kNotFound, kCorruption, kIOError, kInvalidArgument, kBusy, kNoSpace, kCancelled };

    Status() = default;
    static Status Ok() { return Status(); }
    static Status NotFound(std::string msg) { return Status(Code::kNotFound, std::move(msg)); }
    static Status Corruption(std::string msg) { return Status(Code::kCorruption, std::move(msg)); }
    static Status IOError(std::string msg) { return Status(Code::kIOError, std::move(msg)); }
    static Status InvalidArgument(std::string msg) {
        return Status(Code::kInvalidArgument, std::move(msg));
    }
    static Status Busy(std::string msg) { return Status(Code::kBusy, std::move(msg)); }
    static Status NoSpace(std::string msg) { return Status(Code::kNoSpace, std::move(msg)); }
    static Status Cancelled(std::string msg) { return Status(Code::kCancelled, std::move(msg)); }

    // Maps an errno value to a Status; `context` names what was being done
    // ("open /a/b"). ENOENT becomes NotFound, ENOSPC/EDQUOT NoSpace,
    // EWOULDBLOCK on a lock Busy, everything else IOError. The value is kept
    // (error_number), so a window can name the cause in its own words.
    static Status FromErrno(std::string_view context, int err);

    bool ok() const { return code_ == Code::kOk; }
    Code code() const { return code_; }
    bool IsNotFound() const { return code_ == Code::kNotFound; }
    bool IsCorruption() const { return code_ == Code::kCorruption; }
    bool IsNoSpace() const { return code_ == Code::kNoSpace; }
    bool IsBusy() const { return code_ == Code::kBusy; }
    bool IsCancelled() const { return code_ == Code::kCancelled; }
    const std::string& message() const { return message_; }
    // The errno value behind a status made by FromErrno; 0 for any other.
    int error_number() const { return errno_; }
    // The same code and errno value with another message.
    Status WithMessage(std::string msg) const {
        Status s(code_, std::move(msg));
        s.errno_ = errno_;
        return s;
    }
    // "OK" or the message.
    std::string ToString() const { return ok() ? "OK" : message_; }

private:
    Status(Code code, std::string msg) : code_(code), message_(std::move(msg)) {}
    Code code_ = Code::kOk;
    std::string message_;
    int errno_ = 0;
};

}  // namespace platform
