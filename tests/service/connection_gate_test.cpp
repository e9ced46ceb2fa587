// How the service judges a new connection by its first bytes.
#include "service/connection_gate.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using service::ClassifyOpening;
using service::Opening;

// On the plain port, an upper-case method and a space after at most one leading line end is a
// request. A prefix that could still become one asks for more bytes, up to fourteen bytes that
// match no method. The fifteenth byte, a second blank line, a leading space, lower case or a zero
// byte refuses it.
TEST(ClassifyOpeningTest, PlainHttp) {
    const struct {
        std::string bytes;
        Opening verdict;
    } cases[] = {
        {"GET /client/queryversion?v_=AAAA HTTP/1.1\r\n", Opening::kRequest},
        {"HEAD ", Opening::kRequest},
        {"POST /x", Opening::kRequest},  // refused later, with 405
        {"\r\nGET / HTTP/1.1", Opening::kRequest},
        {"\nGET /", Opening::kRequest},
        {"", Opening::kMore},
        {"G", Opening::kMore},
        {"GE", Opening::kMore},
        {"\r", Opening::kMore},
        {"\r\n", Opening::kMore},
        {"\r\nGET", Opening::kMore},
        {"ABCDEFGHIJKLMN", Opening::kMore},
        {"ABCDEFGHIJKLMNO", Opening::kRefused},  // no method is that long
        {"\r\n\r\n", Opening::kRefused},
        {"\r\n\r\nGET / HTTP/1.1", Opening::kRefused},
        {" GET /", Opening::kRefused},
        {"get / HTTP/1.1", Opening::kRefused},
        {std::string("G\0T /", 5), Opening::kRefused},
        {"\x16\x03\x01\x02\x00", Opening::kRefused},  // TLS to the plain port
        {"\x01\x00garbage", Opening::kRefused},
    };
    for (const auto& c : cases) {
        // The second argument false selects the plain port, and the bytes are printed so a failing
        // case can be found.
        EXPECT_EQ(ClassifyOpening(c.bytes, false), c.verdict) << "'" << c.bytes << "'";
    }
}

// With true, a first byte of 0x16 followed by 0x03 is accepted and 0x16 alone waits for more.
// Plain HTTP, or 0x16 followed by 0x01, is refused.
TEST(ClassifyOpeningTest, Tls) {
    EXPECT_EQ(ClassifyOpening("\x16\x03\x01\x02\x00", true), Opening::kRequest);
    EXPECT_EQ(ClassifyOpening("\x16", true), Opening::kMore);
    EXPECT_EQ(ClassifyOpening("", true), Opening::kMore);
    EXPECT_EQ(ClassifyOpening("GET / HTTP/1.1\r\n", true), Opening::kRefused);
    EXPECT_EQ(ClassifyOpening("\x16\x01", true), Opening::kRefused);
}

}  // namespace
