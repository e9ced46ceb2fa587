/*
 * Checks how the request client frames a query and judges an answer. BuildRequestUrl splits the
 * path at its first '?', appends the nonce to the query text, and lays out a packet: a four-byte
 * little-endian flags word, then a plain CRC, a sealed CRC block or nothing, then the text. The
 * packet is base64-encoded, escaped and put in the v_ parameter. The tests undo each of these
 * steps, and also cover the size limits, the form of a nonce, the server key during process exit,
 * and the rules CheckResponse applies to answers.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "online/base64.h"
#include "online/packet.h"
#include "online/replace_all.h"
#include "online/request_client.h"
#include "online/server_key.h"
#include "online/startup.h"
#include "service/service_key.h"
#include "service_process.h"
#include "vault/checksum.h"

namespace {

using online::ReplaceAll;

// No test in this file sends anything, so the builder only needs this base URL.
const online::RequestClient kClient{"http://127.0.0.1:1"};

// The page and the decoded packet of a URL built by the client.
void SplitUrl(const std::string& url, std::string* page, std::string* packet) {
    // An ASSERT inside a void helper returns only from the helper, so the calling test goes on to
    // its next checks after a failure here.
    size_t q = url.find("?v_=");
    ASSERT_NE(q, std::string::npos) << url;
    *page = url.substr(0, q);
    std::string value = url.substr(q + 4);
    // The client must percent-escape '+', '=' and '/', so none of them may appear raw. The three
    // ReplaceAll calls undo that escaping before the value is decoded.
    EXPECT_EQ(value.find_first_of("+=/"), std::string::npos) << value;
    value = ReplaceAll(ReplaceAll(ReplaceAll(value, "%2B", "+"), "%3D", "="), "%2F", "/");
    *packet = online::Base64Decode(value);
}

// Applying ScrambleBytes a second time gives back the plain text, so the same call both scrambles
// and unscrambles.
std::string Unscrambled(std::string text) {
    vault::ScrambleBytes(text.data(), text.size());
    return text;
}

TEST(BuildRequestUrlTest, SplitsThePathAtTheFirstQuestionMark) {
    // Each case gives a path, the page expected before "?v_=", and the text expected in the
    // packet: the query part, '&', then "nonce=". Only the first '?' splits the path, so a later
    // '?' stays in the text, and an empty query still gets its '&'.
    struct Case {
        std::string path, page, text;
    } cases[] = {
        {"/client/x", "/client/x", "nonce=123"},
        {"/a?x=1", "/a", "x=1&nonce=123"},
        {"/a?x=1?y=2", "/a", "x=1?y=2&nonce=123"},
        {"/a?", "/a", "&nonce=123"},
    };
    for (const Case& c : cases) {
        std::string url, page, packet;
        ASSERT_EQ(online::BuildRequestUrl(kClient, 1, "123", c.path, &url), 1) << c.path;
        SplitUrl(url, &page, &packet);
        EXPECT_EQ(page, c.page);
        ASSERT_GE(packet.size(), 4u);
        EXPECT_EQ(packet.substr(0, 4), std::string("\x01\0\0\0", 4));
        EXPECT_EQ(Unscrambled(packet.substr(4)), c.text) << c.path;
    }
}

TEST(BuildRequestUrlTest, SealedPacketCarriesTheEncryptedCrc) {
    service::ServiceKey key;
    ASSERT_TRUE(key.LoadFile(service_test::DevRsaPrivateKeyPath()).ok());
    std::string url, page, packet;
    // Flags 7 seals the request. The packet is the flags word, a 128-byte block, then the
    // scrambled text. For the 19-byte text below that makes 4 + 128 + 19 = 151 bytes.
    ASSERT_EQ(online::BuildRequestUrl(kClient, 7, "55", "/q?softid=105", &url), 1);
    SplitUrl(url, &page, &packet);
    const std::string text = "softid=105&nonce=55";
    ASSERT_EQ(packet.size(), 4 + 128 + text.size());
    EXPECT_EQ(packet.substr(0, 4), std::string("\x07\0\0\0", 4));
    EXPECT_EQ(Unscrambled(packet.substr(132)), text);
    std::string crc;
    // The service's private key opens the block and finds the little-endian CRC-32 of the plain
    // text.
    ASSERT_TRUE(key.Decrypt(packet.substr(4, 128), &crc));
    EXPECT_EQ(crc, online::LittleEndian32(vault::Crc32(text.data(), text.size())));

    // Checksum alone: the plain CRC after the flags.
    ASSERT_EQ(online::BuildRequestUrl(kClient, 2, "55", "/q?softid=105", &url), 1);
    SplitUrl(url, &page, &packet);
    EXPECT_EQ(packet.substr(4, 4), crc);
    EXPECT_EQ(packet.substr(8), text);
}

TEST(BuildRequestUrlTest, EscapedValueNeverHoldsPlusEqualsOrSlash) {
    for (int i = 0; i < 200; ++i) {
        std::string url, page, packet;
        // Paths of 0 to 199 repeated characters, cycling over 90 codes from '!', vary the packet's
        // length and bytes. SplitUrl does the checking.
        std::string path =
            "/p?d=" + std::string(static_cast<size_t>(i), static_cast<char>('!' + i % 90));
        ASSERT_EQ(online::BuildRequestUrl(kClient, 1, std::to_string(i * 7919), path, &url), 1);
        SplitUrl(url, &page, &packet);
    }
}

TEST(BuildRequestUrlTest, RefusesPathsAndUrlsBeyondTheLimits) {
    std::string url;
    // An empty path is refused. A 1024-character path is refused and a 1023-character one is
    // accepted. A base URL of 4507 characters makes the call fail even with a 503-character path.
    EXPECT_EQ(online::BuildRequestUrl(kClient, 1, "1", "", &url), 0);
    EXPECT_EQ(online::BuildRequestUrl(kClient, 1, "1", "/p?" + std::string(1021, 'a'), &url), 0);
    EXPECT_EQ(online::BuildRequestUrl(kClient, 1, "1", "/p?" + std::string(1020, 'a'), &url), 1);
    online::RequestClient long_base{"http://" + std::string(4500, 'h')};
    EXPECT_EQ(online::BuildRequestUrl(long_base, 1, "1", "/p?" + std::string(500, 'a'), &url), 0);
}

// The online-services thread is detached, so it may still seal a request or
// check an answer while the process exits: what it uses must outlive the
// exit handlers and static destructors that run after start-up.
TEST(ServerPublicKeyTest, StaysUsableWhileTheProcessExits) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");  // a fresh process: nothing made yet
    // The handler is registered before InitHttpLibrary. Handlers run in reverse order of
    // registration, so this one runs after any handler that call adds and after later static
    // objects are destroyed. Code 0 means sealing still worked at that point.
    EXPECT_EXIT(
        {
            std::atexit([] {
                // _Exit ends the process at once with the seal's result, so nothing that runs
                // later can change the exit code.
                std::string block;
                std::_Exit(online::RsaSealWithPublicKey(online::ServerPublicKey(), "abcd", &block)
                               ? 0
                               : 1);
            });
            online::InitHttpLibrary();
            std::string block;
            if (!online::RsaSealWithPublicKey(online::ServerPublicKey(), "abcd", &block)) {
                std::_Exit(2);
            }
            std::exit(3);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST(NonceTest, IsTickThenRandomDigits) {
    for (int i = 0; i < 20; ++i) {
        // A nonce is an optional '-' then digits, at most 49 characters. Twenty draws check its
        // shape, not how random it is.
        std::string nonce = online::MakeNonce();
        ASSERT_FALSE(nonce.empty());
        EXPECT_LE(nonce.size(), 49u);
        EXPECT_EQ(nonce.find_first_not_of("0123456789", nonce[0] == '-' ? 1 : 0), std::string::npos)
            << nonce;
    }
}

// Lays out an answer the way the service would: the flags word, the plain CRC when flag 2 is set,
// then the text. It is never signed, so it stands only for flags 0 to 3.
std::string Answer(uint32_t flags, const std::string& text) {
    return online::Base64Encode(online::LayoutPacket(
        flags, flags & 2 ? online::LittleEndian32(vault::Crc32(text.data(), text.size())) : "",
        text));
}

TEST(CheckResponseTest, PayloadIsTheTextBeforeTheNonceObject) {
    // The nonce in the last object must match exactly, so both "124" and the prefix "12" fail. The
    // payload is the text before that object.
    const std::string text = "{\"status\":\"SUCCESS\"}{\"nonce\":\"123\"}";
    std::string payload;
    for (uint32_t flags : {0u, 1u, 2u, 3u}) {
        EXPECT_EQ(online::CheckResponse(1, "123", Answer(flags, text), &payload), 1) << flags;
        EXPECT_EQ(payload, "{\"status\":\"SUCCESS\"}");
        EXPECT_EQ(online::CheckResponse(1, "124", Answer(flags, text), &payload), 0) << flags;
        EXPECT_EQ(online::CheckResponse(1, "12", Answer(flags, text), &payload), 0) << flags;
    }
    // A FAILED status inside the packet excuses a foreign nonce.
    EXPECT_EQ(online::CheckResponse(1, "9", Answer(1, "{\"status\":\"FAILED\"}{\"nonce\":\"1\"}"),
                                    &payload),
              1);
    // An answer with no nonce object is refused, whether it is bare text or an object without a
    // nonce.
    EXPECT_EQ(online::CheckResponse(1, "123", Answer(1, "no object"), &payload), 0);
    EXPECT_EQ(online::CheckResponse(1, "123", Answer(1, "{\"x\":1}"), &payload), 0);
}

}  // namespace
