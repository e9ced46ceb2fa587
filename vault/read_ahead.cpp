/*
 * Reads total bytes in transfers of up to kTransferSize through the Reader, with two slots so a
 * helper thread can read ahead while the caller uses the current transfer. The caller calls Next
 * and then Done for each transfer in order. Next waits until its slot is filled, and Done hands
 * the slot back to the helper. Without the helper, Next reads the transfer itself on the caller's
 * thread.
 */
#include "vault/read_ahead.h"

#include <algorithm>

namespace vault {

// count_ rounds up: a total of two and a half transfers gives three, and the last one wants half a
// transfer.
ReadAhead::ReadAhead(int64_t total, Reader read)
    : total_(total),
      count_(total <= 0 ? 0 : (total + kTransferSize - 1) / kTransferSize),
      read_(std::move(read)) {
    if (count_ > 0) slots_[0].buffer.emplace();
    if (count_ > 1) slots_[1].buffer.emplace();
    // The helper starts only when there is more than one transfer and both buffers were allocated.
    if (count_ > 1 && slots_[0].buffer->ok() && slots_[1].buffer->ok())
        helper_ = std::thread([this] { ReadAll(); });
}

ReadAhead::~ReadAhead() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // stop_ is set under the mutex so a helper waiting on a full slot wakes and returns before
        // the join.
        stop_ = true;
    }
    changed_.notify_all();
    if (helper_.joinable()) helper_.join();
}

void ReadAhead::ReadInto(Slot& slot, int64_t index) {
    slot.want = static_cast<size_t>(std::min(kTransferSize, total_ - index * kTransferSize));
    slot.got = 0;
    if (!slot.buffer || !slot.buffer->ok())
        slot.status = platform::Status::NoSpace("not enough memory for the transfer buffer");
    else
        slot.status = read_(slot.buffer->data(), slot.want, &slot.got);
}

void ReadAhead::ReadAll() {
    for (int64_t i = 0; i < count_; ++i) {
        Slot& slot = slots_[i % 2];
        {
            std::unique_lock<std::mutex> lock(mutex_);
            // A slot is refilled only after Done has emptied it, so the helper runs at most two
            // transfers ahead.
            changed_.wait(lock, [&] { return stop_ || !slot.full; });
            if (stop_) return;
        }
        ReadInto(slot, i);
        // A failed or short read ends the helper's reading after this slot is handed over.
        bool last = !slot.status.ok() || slot.got < slot.want;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            slot.full = true;
        }
        changed_.notify_all();
        if (last) return;  // the job stops at this transfer
    }
}

platform::Status ReadAhead::Next(uint8_t** data, size_t* want, size_t* got) {
    Slot& slot = slots_[next_ % 2];
    if (helper_.joinable()) {
        std::unique_lock<std::mutex> lock(mutex_);
        changed_.wait(lock, [&] { return slot.full; });
    } else {
        ReadInto(slot, next_);
    }
    *data = slot.buffer ? slot.buffer->data() : nullptr;
    *want = slot.want;
    *got = slot.got;
    return slot.status;
}

void ReadAhead::Done() {
    Slot& slot = slots_[next_ % 2];
    // next_ advances before the slot is freed, so the following Next uses the other slot.
    ++next_;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        slot.full = false;
    }
    changed_.notify_all();
}

}  // namespace vault
