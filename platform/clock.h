#pragma once

#include <cstdint>
#include <ctime>
#include <string>

namespace platform {

// "%04d-%02d-%02d %02d:%02d:%02d" (19 characters) of `t` in local time.
std::string TimeStamp(time_t t);
// TimeStamp of the present moment.
std::string CurrentTimeStamp();
// Milliseconds from an arbitrary fixed point; never goes backwards.
uint64_t TickMs();

}  // namespace platform
