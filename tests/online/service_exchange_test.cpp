// The request client against services on loopback: the real corvex-service,
// and a test server that answers with chosen faults.
#include <gtest/gtest.h>
#include <httplib.h>
#include <json/json.h>

#include <functional>
#include <thread>

#include "online/base64.h"
#include "online/packet.h"
#include "online/request_client.h"
#include "online/usage_report.h"
#include "service/request_codec.h"
#include "service/service_key.h"
#include "service_process.h"
#include "vault/checksum.h"

namespace {

TEST(UsageReportDetailTest, FilesTimesTenThousandPlusEntriesAtMostIntMax) {
    // Detail is files × 10000 + entries, capped at INT_MAX. For example 3 and 12 give 30012, and
    // 214748 × 10000 + 3647 is exactly 2147483647. With 300000 files the product would pass
    // INT_MAX, so the result is clamped to it.
    EXPECT_EQ(online::UsageReportDetail(3, 12), 30012);
    EXPECT_EQ(online::UsageReportDetail(0, 0), 0);
    EXPECT_EQ(online::UsageReportDetail(214748, 3647), 2147483647);
    EXPECT_EQ(online::UsageReportDetail(300000, 5), 2147483647);
}

TEST(ServiceExchangeTest, ReportArrivesWithItsFields) {
    service_test::TempDir dir;
    // The real service runs in a temporary directory, and its database is read back below through
    // the service's reports command.
    service_test::ServiceProcess service(dir.path());
    ASSERT_TRUE(service.Start());
    online::OnlineContext context;
    context.client.base_url = service.base_url();
    context.uuid = "e3clxzQSwKjJYPVs";
    context.softid = 105;
    context.version = 100;
    ASSERT_EQ(
        online::SendUsageReport(context, online::kReportUsage, online::UsageReportDetail(3, 12)),
        1);
    // The uninstall report runs on its own thread. Joining it makes sure both reports are stored
    // before the list is read.
    std::thread report =
        online::StartUsageReport(context, online::kReportUninstall, online::kUninstallDone);
    report.join();

    std::string out;
    ASSERT_EQ(
        service_test::RunServiceCommand({"reports", "--db", service.db_path(), "--json"}, &out), 0);
    Json::Value list;
    ASSERT_TRUE(Json::Reader().parse(out, list)) << out;
    ASSERT_EQ(list.size(), 2u) << out;
    EXPECT_EQ(list[0]["uuid"].asString(), "e3clxzQSwKjJYPVs");
    EXPECT_EQ(list[0]["softid"].asInt(), 105);
    EXPECT_EQ(list[0]["version"].asInt(), 100);
    // The usage report is stored as type 6 with the detail that was sent. The second row, type 2
    // with detail 165, is the uninstall report sent with kUninstallDone.
    EXPECT_EQ(list[0]["type"].asInt(), 6);
    EXPECT_EQ(list[0]["detail"].asInt(), 30012);
    EXPECT_EQ(list[0]["peer"].asString(), "127.0.0.1");
    // Only the length of the stored time is checked, not its value.
    EXPECT_EQ(list[0]["time"].asString().size(), 19u);
    EXPECT_EQ(list[1]["type"].asInt(), 2);
    EXPECT_EQ(list[1]["detail"].asInt(), 165);
}

TEST(ServiceExchangeTest, VersionQueryRoundTripsSealed) {
    service_test::TempDir dir;
    service_test::ServiceProcess service(dir.path());
    // The CRC text "0aBc" is expected back unchanged, so the service passes manifest fields
    // through without normalising them.
    service_test::WriteFile(service.manifest_path(),
                            R"({"version":123,"baseurl":"http://h/files/","files":[)"
                            R"({"name":"Renewer.exe","url":"Renewer","crc32":"0aBc"}]})");
    ASSERT_TRUE(service.Start());
    online::RequestClient client{service.base_url()};
    std::string payload;
    // Flags 7 seals the request, and a sealed request accepts only a signed answer. A return of 1
    // therefore shows that the service signed its reply.
    ASSERT_EQ(online::SendRequest(client, 7, "/client/queryversion?softid=105&version=100&type=1",
                                  &payload),
              1);
    Json::Value answer;
    ASSERT_TRUE(Json::Reader().parse(payload, answer)) << payload;
    EXPECT_EQ(answer["status"].asString(), "SUCCESS");
    EXPECT_EQ(answer["version"].asInt(), 123);
    EXPECT_EQ(answer["files"][0]["crc32"].asString(), "0aBc");

    // A request the service cannot unpack gets the plain FAILED answer,
    // which the client accepts as it is.
    std::string body;
    // HttpGet returns the raw body without the client's checks. One v_ value is short and one has
    // 4000 characters; the service unpacks neither and sends the same fixed FAILED body for both.
    ASSERT_EQ(online::HttpGet(client, "/client/queryversion?v_=AAAA", &body), 1);
    EXPECT_EQ(body, service::kFailedAnswer);
    ASSERT_EQ(online::HttpGet(client, "/client/reportlog?v_=" + std::string(4000, 'A'), &body), 1);
    EXPECT_EQ(body, service::kFailedAnswer);
}

// A service on loopback whose answer is made by the running test from the
// request's nonce: the pieces of a real answer, put together wrongly.
class FaultyServiceTest : public ::testing::Test {
  protected:
    // The status and body the fake service sends. A 302 also gets a Location header, so it is a
    // real redirect.
    struct Reply {
        int status = 200;
        std::string body;
    };
    using MakeReply = std::function<Reply(const std::string& nonce)>;

    void SetUp() override {
        ASSERT_TRUE(key_.LoadFile(service_test::DevRsaPrivateKeyPath()).ok());
        // Every GET is answered. The nonce comes from the request when it decodes with the test
        // key, otherwise it stays empty, so even an undecodable request gets a reply.
        server_.Get(".*", [this](const httplib::Request& req, httplib::Response& res) {
            service::ServiceRequest request;
            std::string nonce;
            if (service::DecodeRequest(req.get_param_value("v_"), key_, &request).ok()) {
                nonce = request.nonce;
            }
            // make_reply_ is shared with the server thread. The test sets it before each Send, and
            // each Send finishes before the next case replaces it.
            Reply reply = make_reply_(nonce);
            res.status = reply.status;
            if (reply.status == 302) res.set_header("Location", "/elsewhere");
            res.set_content(reply.body, "text/plain");
        });
        // Binding before the thread starts means port_ is known and connections are accepted
        // before any Send, so start-up has no race.
        port_ = server_.bind_to_any_port("127.0.0.1");
        ASSERT_GT(port_, 0);
        thread_ = std::thread([this] { server_.listen_after_bind(); });
    }
    void TearDown() override {
        // stop() makes listen_after_bind return, which lets the join finish.
        server_.stop();
        if (thread_.joinable()) thread_.join();
    }

    // A sealed answer whose signed CRC is that of `signed_text`.
    std::string Sealed(const std::string& text, const std::string& signed_text) const {
        // The signature covers the CRC of signed_text while the packet carries text. Passing two
        // different texts gives a signature that does not match.
        std::string block;
        std::string crc =
            online::LittleEndian32(vault::Crc32(signed_text.data(), signed_text.size()));
        EXPECT_TRUE(key_.Sign(crc, &block));
        return online::Base64Encode(online::LayoutPacket(7, block, text));
    }

    // Every Send asks for the same page; only the flags change, and payload may be null.
    int Send(uint32_t flags, std::string* payload) {
        online::RequestClient client{"http://127.0.0.1:" + std::to_string(port_)};
        return online::SendRequest(client, flags, "/client/queryversion?softid=1", payload);
    }

    service::ServiceKey key_;
    httplib::Server server_;
    int port_ = 0;
    std::thread thread_;
    MakeReply make_reply_;
};

TEST_F(FaultyServiceTest, ClientAcceptsOnlyAnswersToItsOwnRequest) {
    const std::string json = "{\"status\":\"SUCCESS\"}";
    // Each case gives the request's flags, a reply built from its nonce, and the result
    // SendRequest must return.
    struct Case {
        const char* name;
        uint32_t request_flags;
        MakeReply reply;
        int expected;
    } cases[] = {
        {"good sealed answer", 7,
         [&](const std::string& n) {
             return Reply{200, service::EncodeAnswer(7, json, n, key_)};
         },
         1},
        {"wrong nonce", 7,
         [&](const std::string& n) {
             return Reply{200, service::EncodeAnswer(7, json, n + "1", key_)};
         },
         0},
        {"nonce object not last", 7,
         [&](const std::string& n) {
             // The nonce object must come last. Placed first, the answer is refused even though
             // the signature covers the whole text.
             std::string text = "{\"nonce\":\"" + n + "\"}" + json;
             return Reply{200, Sealed(text, text)};
         },
         0},
        {"wrong CRC", 7,
         [&](const std::string& n) {
             std::string text = json + "{\"nonce\":\"" + n + "\"}";
             // The signature is made over the text plus a space, so the CRC it signs differs from
             // the text's own CRC.
             return Reply{200, Sealed(text, text + " ")};
         },
         0},
        {"unsigned answer to a sealed request", 7,
         [&](const std::string& n) {
             // A sealed request accepts only a sealed answer. Replies flagged 3 or 1 are refused
             // even though they carry the right nonce.
             return Reply{200, service::EncodeAnswer(3, json, n, key_)};
         },
         0},
        {"scrambled-only answer to a sealed request", 7,
         [&](const std::string& n) {
             return Reply{200, service::EncodeAnswer(1, json, n, key_)};
         },
         0},
        {"3 bytes", 7,
         [](const std::string&) {
             return Reply{200, "BwAA"};
         },
         0},
        {"131 bytes, sealed", 7,
         [&](const std::string& n) {
             // The answer is cut to 131 bytes: the four flag bytes and 127 bytes of block, one
             // short of the 128 a sealed packet needs.
             std::string bytes = online::Base64Decode(service::EncodeAnswer(7, json, n, key_));
             return Reply{200, online::Base64Encode(bytes.substr(0, 131))};
         },
         0},
        {"HTTP 204", 7,
         [&](const std::string& n) {
             // Only status 200 is accepted. Both 204 and the redirect are refused even though
             // their bodies are good.
             return Reply{204, service::EncodeAnswer(7, json, n, key_)};
         },
         0},
        {"HTTP 302", 7,
         [&](const std::string& n) {
             return Reply{302, service::EncodeAnswer(7, json, n, key_)};
         },
         0},
        {"plain FAILED", 7,
         [](const std::string&) {
             // The fixed FAILED answer is accepted without a seal, and payload then holds that
             // answer.
             return Reply{200, service::kFailedAnswer};
         },
         1},
        {"scrambled answer to a scrambled request", 1,
         [&](const std::string& n) {
             return Reply{200, service::EncodeAnswer(1, json, n, key_)};
         },
         1},
    };
    for (const Case& c : cases) {
        make_reply_ = c.reply;
        // Preset so that, on success, only what SendRequest wrote can equal the JSON or the FAILED
        // text.
        std::string payload = "untouched";
        EXPECT_EQ(Send(c.request_flags, &payload), c.expected) << c.name;
        if (c.expected == 1) {
            EXPECT_TRUE(payload == json || payload == service::kFailedAnswer) << c.name;
        }
    }
}

TEST_F(FaultyServiceTest, WithoutPayloadAnyHttp200Succeeds) {
    make_reply_ = [](const std::string&) { return Reply{200, "anything at all"}; };
    // With a null payload SendRequest skips the answer checks: any 200 body succeeds and any other
    // status fails.
    EXPECT_EQ(Send(1, nullptr), 1);
    make_reply_ = [](const std::string&) { return Reply{204, ""}; };
    EXPECT_EQ(Send(1, nullptr), 0);
}

}  // namespace
