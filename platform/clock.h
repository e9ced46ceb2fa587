#pragma once

#include <cstdint>
#include <ctime>
#include <string>

namespace platform {

// "%04d-%02d-%02d %02d:%02d:%02d" (19 characters) of `t` in local time.
std::string TimeStamp(time_t t);
// The moment a TimeStamp text names in local time, any year the text can
// hold (before 1970 included); false when the text is not such a stamp.
bool ParseTimeStamp(const std::string& text, time_t* out);
// TimeStamp of the present moment.
std::string CurrentTimeStamp();
// Milliseconds from an arbitrary fixed point; never goes backwards.
uint64_t TickMs();

}  // namespace platform
