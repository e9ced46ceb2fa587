/*
 * These tests hold the service's request decoding and answer encoding to what the client library
 * does. Values built by online::BuildRequestUrl must decode for flags 1, 3 and 7, with the nonce
 * appended to the query text. Hand-made, cut or altered packets must be refused. An answer from
 * EncodeAnswer must pass online::CheckResponse only with the nonce it was made for. The fixture
 * loads the development RSA key that both directions need.
 */
#include "service/request_codec.h"

#include <gtest/gtest.h>

#include "online/base64.h"
#include "online/packet.h"
#include "online/replace_all.h"
#include "online/request_client.h"
#include "service_process.h"

namespace {

using online::ReplaceAll;

class RequestCodecTest : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_TRUE(key_.LoadFile(service_test::DevRsaPrivateKeyPath()).ok()); }

    // The `v_` value of the URL the client builds, as the service's HTTP
    // layer hands it over (URL-decoded).
    static std::string ClientValue(uint32_t flags, const std::string& nonce,
                                   const std::string& path) {
        // Port 1 is never contacted: only BuildRequestUrl runs, and it makes no connection.
        online::RequestClient client{"http://127.0.0.1:1"};
        std::string url;
        EXPECT_EQ(online::BuildRequestUrl(client, flags, nonce, path, &url), 1);
        // The + 4 skips the four characters of "?v_=".
        std::string value = url.substr(url.find("?v_=") + 4);
        // Only the three escapes that Base64 text can need are undone: +, = and /.
        return ReplaceAll(ReplaceAll(ReplaceAll(value, "%2B", "+"), "%3D", "="), "%2F", "/");
    }

    service::ServiceKey key_;
};

TEST_F(RequestCodecTest, UnpacksWhatTheClientSends) {
    for (uint32_t flags : {1u, 3u, 7u}) {
        service::ServiceRequest request;
        ASSERT_TRUE(
            service::DecodeRequest(
                ClientValue(flags, "-42123", "/client/reportlog?uuid=abc&type=6"), key_, &request)
                .ok())
            << flags;
        EXPECT_EQ(request.flags, flags);
        // The nonce is appended after the path's own query, as "&nonce=…".
        EXPECT_EQ(request.text, "uuid=abc&type=6&nonce=-42123");
        EXPECT_EQ(request.Param("uuid"), "abc");
        EXPECT_EQ(request.Param("type"), "6");
        EXPECT_EQ(request.nonce, "-42123");
    }
}

TEST_F(RequestCodecTest, RefusesBadPackets) {
    std::string good = ClientValue(7, "123", "/p?a=1");
    std::string bytes = online::Base64Decode(good);
    // This packet carries flags 2 and a checksum field of 1, which does not match its text.
    std::string wrong_crc = online::LayoutPacket(2, online::LittleEndian32(1), "a=1&nonce=5");
    // The explicit length 12 keeps the zero byte inside the text.
    std::string zero_byte = online::LayoutPacket(0, "", std::string("a=1\0&nonce=5", 12));
    std::string tampered = bytes;
    // One flipped bit inside the sealed block must be enough to refuse the whole packet.
    tampered[10] ^= 1;  // inside the RSA block
    struct Case {
        const char* name;
        std::string value;
    } cases[] = {
        {"empty", ""},
        {"oversized", std::string(service::kMaxRequestValue + 4, 'A')},
        {"not Base64", "@@@@"},
        {"Base64 with a blank", good.substr(0, 8) + " " + good.substr(9)},
        {"3 bytes", online::Base64Encode("\x07\0\0", 3)},
        {"sealed, 131 bytes", online::Base64Encode(bytes.substr(0, 131))},
        {"sealed block tampered", online::Base64Encode(tampered)},
        {"wrong CRC", online::Base64Encode(wrong_crc)},
        {"zero byte in text", online::Base64Encode(zero_byte)},
        {"no nonce", online::Base64Encode(online::LayoutPacket(1, "", "a=1"))},
        {"nonce with a quote", online::Base64Encode(online::LayoutPacket(1, "", "nonce=1\""))},
        {"nonce too long",
         online::Base64Encode(online::LayoutPacket(1, "", "nonce=" + std::string(50, '1')))},
    };
    for (const Case& c : cases) {
        service::ServiceRequest request;
        EXPECT_FALSE(service::DecodeRequest(c.value, key_, &request).ok()) << c.name;
    }
}

TEST_F(RequestCodecTest, AnswersPassTheClientsCheck) {
    std::string answer = service::EncodeAnswer(7, "{\"status\":\"SUCCESS\"}", "77", key_);
    ASSERT_FALSE(answer.empty());
    std::string bytes = online::Base64Decode(answer);
    // For flags 7 and this payload, the answer is 4 bytes, one RSA block and 34 more bytes.
    ASSERT_EQ(bytes.size(), 4 + online::kRsaBlockSize + 34);
    std::string payload;
    EXPECT_EQ(online::CheckResponse(7, "77", answer, &payload), 1);
    EXPECT_EQ(payload, "{\"status\":\"SUCCESS\"}");
    // The same answer checked against a different nonce fails, so an answer only fits the request
    // it was made for.
    EXPECT_EQ(online::CheckResponse(7, "78", answer, &payload), 0);
}

}  // namespace
