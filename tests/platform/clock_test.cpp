/*
 * Checks that ParseTimeStamp reads "YYYY-MM-DD hh:mm:ss" text into a time_t and that TimeStamp
 * writes the same text back, across years 1 to 9999. The zone is forced to UTC so that the table's
 * seconds hold.
 */
#include "platform/clock.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

namespace platform {
namespace {

// Stamps are local time; the table is written for UTC.
class ClockTest : public ::testing::Test {
protected:
    // TZ is saved, along with whether it was set at all, so TearDown can restore it or unset it;
    // tzset makes the C library reread it.
    void SetUp() override {
        const char* tz = std::getenv("TZ");
        had_tz_ = tz != nullptr;
        if (had_tz_) old_tz_ = tz;
        setenv("TZ", "UTC", 1);
        tzset();
    }
    void TearDown() override {
        if (had_tz_) setenv("TZ", old_tz_.c_str(), 1); else unsetenv("TZ");
        tzset();
    }
    bool had_tz_ = false;
    std::string old_tz_;
};

TEST_F(ClockTest, EveryStampTheTextCanHoldIsRead) {
    struct Case {
        const char* text;
        bool ok;
        time_t t;
    };
    const Case cases[] = {
        {"2024-01-02 03:04:05", true, 1704164645},
        {"1970-01-01 00:00:00", true, 0},
        {"1969-12-31 23:59:59", true, -1},  // mktime's error value, and a real second
        {"1900-01-01 00:00:00", true, -2208988800},
        {"0001-01-01 00:00:00", true, -62135596800},
        {"9999-12-31 23:59:59", true, 253402300799},
        {"", false, 0},
        {"2024-01-02", false, 0},
        {"not a stamp", false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // t starts at 12345, not 0, so a parse that reports success without writing t cannot pass
        // the 1970 case.
        time_t t = 12345;
        EXPECT_EQ(ParseTimeStamp(c.text, &t), c.ok);
        // Only accepted stamps are compared, and each must go back through TimeStamp to the
        // identical text.
        if (c.ok) {
            EXPECT_EQ(t, c.t);
            EXPECT_EQ(TimeStamp(t), c.text);
        }
    }
}

}  // namespace
}  // namespace platform
