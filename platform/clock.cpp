/*
 * Converts between time_t and local-time text of the form "YYYY-MM-DD hh:mm:ss", and reads a
 * monotonic millisecond clock for measuring intervals.
 */
#include "platform/clock.h"

#include <cstdio>

namespace platform {

std::string TimeStamp(time_t t) {
    struct tm tm {};
    localtime_r(&t, &tm);
    char buf[64];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d", tm.tm_year + 1900,
                  tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec);
    return buf;
}

bool ParseTimeStamp(const std::string& text, time_t* out) {
    struct tm tm {};
    int n = std::sscanf(text.c_str(), "%d-%d-%d %d:%d:%d", &tm.tm_year, &tm.tm_mon, &tm.tm_mday,
                        &tm.tm_hour, &tm.tm_min, &tm.tm_sec);
    if (n != 6) return false;
    tm.tm_year -= 1900;
    tm.tm_mon -= 1;
    // -1 lets mktime decide whether daylight saving time applies at that local moment.
    tm.tm_isdst = -1;
    // mktime answers -1 both for an error and for 1969-12-31 23:59:59 UTC;
    // only a success fills in the weekday.
    tm.tm_wday = -1;
    time_t t = std::mktime(&tm);
    if (tm.tm_wday < 0) return false;
    *out = t;
    return true;
}

std::string CurrentTimeStamp() { return TimeStamp(time(nullptr)); }

uint64_t TickMs() {
    struct timespec ts {};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    // 5 s and 250,000,000 ns give 5250 ms; the remaining nanoseconds are truncated.
    return static_cast<uint64_t>(ts.tv_sec) * 1000u + static_cast<uint64_t>(ts.tv_nsec) / 1000000u;
}

}  // namespace platform
