#pragma once

#include <cstdint>
#include <functional>

#include "platform/status.h"

namespace vault {

// Starts the disk writes of a long sequential copy as it goes, in windows of
// kWriteBehindWindow bytes: the copy and the disk then overlap, and the final
// sync finds little left to do. Windows much smaller than this make the disk
// write in small pieces, which costs more than it saves.
inline constexpr int64_t kWriteBehindWindow = 16 * 1024 * 1024;

class WriteBehind {
  public:
    // `start` asks the disk to write [offset, offset + length) of the output.
    using Starter = std::function<void(int64_t offset, int64_t length)>;

    WriteBehind(int64_t first_offset, Starter start)
        : window_start_(first_offset), end_(first_offset), start_(std::move(start)) {}

    // `length` more bytes were written right after the previous ones.
    void Wrote(int64_t length) {
        end_ += length;
        if (end_ - window_start_ >= kWriteBehindWindow) {
            start_(window_start_, end_ - window_start_);
            window_start_ = end_;
        }
    }

  private:
    int64_t window_start_;
    int64_t end_;
    Starter start_;
};

}  // namespace vault
