#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>

#include "platform/status.h"
#include "vault/transfer_buffer.h"

namespace vault {

// Reads one stretch of bytes for a job, one transfer ahead of the job: while
// the job encrypts and writes one transfer, a helper thread reads the next,
// so reading and writing overlap on two cores. A stretch of one transfer or
// less is read on the job's thread.
//
// The stretch is `total` bytes in transfers of kTransferSize (the last one
// shorter); `read` is called once per transfer, in order, and must fill
// `want` bytes (fewer only at the end of the data). It runs on the helper
// thread, so it may only touch what the job's thread leaves alone meanwhile.
class ReadAhead {
  public:
    using Reader = std::function<platform::Status(uint8_t* buf, size_t want, size_t* got)>;

    ReadAhead(int64_t total, Reader read);
    // Stops reading and waits for the helper thread.
    ~ReadAhead();
    ReadAhead(const ReadAhead&) = delete;
    ReadAhead& operator=(const ReadAhead&) = delete;

    // The next transfer: its buffer (kTransferSize bytes, free for the caller
    // to change in place until Done), the bytes asked and the bytes read, and
    // the read's status. REQUIRES: transfers remain; the previous one is Done.
    platform::Status Next(uint8_t** data, size_t* want, size_t* got);
    // The caller is finished with the transfer Next gave.
    void Done();

  private:
    struct Slot {
        // Allocated only for the slots the stretch uses (none for an empty
        // one, one for a single transfer), as a job opens many small files.
        std::optional<TransferBuffer> buffer;
        bool full = false;
        size_t want = 0, got = 0;
        platform::Status status;
    };

    void ReadAll();
    void ReadInto(Slot& slot, int64_t index);

    const int64_t total_;
    const int64_t count_;  // number of transfers
    Reader read_;
    Slot slots_[2];
    int64_t next_ = 0;  // the transfer Next gives
    bool stop_ = false;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::thread helper_;
};

}  // namespace vault
