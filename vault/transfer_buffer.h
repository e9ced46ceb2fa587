#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>

#include "vault/job_progress.h"

namespace vault {

// The buffer a job moves contents through: kTransferSize bytes, encrypted or
// decrypted in place. ok() is false when the memory could not be had.
class TransferBuffer {
  public:
    TransferBuffer() : data_(new (std::nothrow) uint8_t[kTransferSize]) {}
    bool ok() const { return data_ != nullptr; }
    uint8_t* data() { return data_.get(); }
    size_t capacity() const { return static_cast<size_t>(kTransferSize); }

  private:
    std::unique_ptr<uint8_t[]> data_;
};

}  // namespace vault
