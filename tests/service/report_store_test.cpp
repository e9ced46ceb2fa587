// Storing reports: what the service accepts, group commit, the reports
// command, and the PostgreSQL store against a real server.
#include "service/report_store.h"

#include <gtest/gtest.h>
#include <json/json.h>
#include <signal.h>

#include <filesystem>
#include <thread>

#include "online/base64.h"
#include "online/packet.h"
#include "online/request_client.h"
#include "postgres_server.h"
#include "service/handlers.h"
#include "service/report_json.h"
#include "service_process.h"

namespace {

using service_test::TempDir;

// The `v_` value of an unsealed request carrying `query` and a nonce.
std::string Request(const std::string& query) {
    // The nonce is fixed at 42 so that every answer below can be checked with CheckResponse
    // against the nonce "42".
    return online::Base64Encode(online::LayoutPacket(0, "", query + "&nonce=42"));
}

// Each test gets a fresh TempDir and its own reports.db, so report counts start at zero. handlers_
// is declared after key_ and store_ and is built from pointers to them. Members are initialized in
// declaration order, so both exist before handlers_ is constructed and outlive it.
class ReportHandlerTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // handlers_ already holds pointers to key_ and store_, but they only become usable here.
        // An ASSERT failure ends the test before any report is sent.
        ASSERT_TRUE(key_.LoadFile(service_test::DevRsaPrivateKeyPath()).ok());
        ASSERT_TRUE(store_.Open(dir_.File("reports.db")).ok());
    }

    TempDir dir_;
    service::ServiceKey key_;
    service::ReportStore store_;
    service::Handlers handlers_{&key_, &store_, ""};
};

// Each case goes through Report. Its answer is checked, and its expected outcome is counted so the
// stored rows and the refusal counters can be compared afterwards.
TEST_F(ReportHandlerTest, StoresOnlyWhatAClientCanSend) {
    const std::string tail = "&softid=105&version=100";
    struct Case {
        const char* query;
        bool stored;
    } cases[] = {
        {"uuid=e3clxzQSwKjJYPVs&softid=105&version=100&type=6&detail=30012", true},
        {"uuid=uninstall&softid=1&version=2147483647&type=2&detail=165", true},
        {"uuid=a-b_c.d~e&softid=105&version=100&type=6&detail=0", true},
        {"uuid=x&softid=105&version=100&type=6&detail=2147483647", true},
        {"uuid=x&softid=105&version=100&type=2&detail=133", true},
        {"uuid=&softid=105&version=100&type=6&detail=0", false},
        {"softid=105&version=100&type=6&detail=0", false},
        {"uuid=a%00b&softid=105&version=100&type=6&detail=0", false},
        {"uuid=a b&softid=105&version=100&type=6&detail=0", false},
        {"uuid=\xD6\xD0\xFE\x80&softid=105&version=100&type=6&detail=0", false},
        {"uuid=x&softid=105&version=100&type=6&detail=2147483648", false},
        {"uuid=x&softid=105&version=100&type=6&detail=-5", false},
        {"uuid=x&softid=105&version=100&type=6&detail=+5", false},
        {"uuid=x&softid=105&version=100&type=6&detail=05", false},
        {"uuid=x&softid=105&version=100&type=6&detail=", false},
        {"uuid=x&softid=0&version=100&type=6&detail=0", false},
        {"uuid=x&softid=105&version=0&type=6&detail=0", false},
        {"uuid=x&softid=105&version=100&type=3&detail=0", false},
        {"uuid=x&softid=105&version=100&type=2&detail=0", false},
        {"uuid=x&softid=105&version=100&type=6", false},
    };
    // A 65-character uuid, sent apart from the table. It is refused and adds one more
    // invalid_report, which is the +1 below.
    std::string long_uuid = "uuid=" + std::string(65, 'a') + tail + "&type=6&detail=0";
    size_t expected = 0;
    for (const Case& c : cases) {
        // The second argument is recorded as the report's peer; the PostgreSQL test reads it back
        // as "peer".
        std::string body = handlers_.Report(Request(c.query), "127.0.0.1");
        std::string payload;
        // Refused reports still get a well-formed answer: CheckResponse returns 1 in both cases,
        // and only the payload tells stored from refused.
        EXPECT_EQ(online::CheckResponse(1, "42", body, &payload), 1) << c.query;
        EXPECT_EQ(payload, c.stored ? "{\"status\":\"SUCCESS\"}" : service::kFailedAnswer)
            << c.query;
        // The bool adds 0 or 1. With the table above, expected ends at 5.
        expected += c.stored;
    }
    EXPECT_EQ(handlers_.Report(Request(long_uuid), "p"), service::kFailedAnswer);
    // A body that is not a packet at all counts under bad_packet, not invalid_report.
    EXPECT_EQ(handlers_.Report("not a packet", "p"), service::kFailedAnswer);

    std::vector<service::Report> reports;
    ASSERT_TRUE(store_.List(&reports).ok());
    EXPECT_EQ(reports.size(), expected);
    // There are 20 cases, 5 of them stored, so 15 are refused; the long uuid makes 16.
    EXPECT_EQ(handlers_.refusals().invalid_report, std::size(cases) - expected + 1);
    EXPECT_EQ(handlers_.refusals().bad_packet, 1u);
}

// 16 threads send 25 reports each. Every acknowledged report must already be visible through a
// connection opened after its answer. This holds the service to committing before it replies, even
// when several reports are committed together.
TEST_F(ReportHandlerTest, ConcurrentReportsAreAllCommittedBeforeTheirAnswer) {
    constexpr int kThreads = 16, kEach = 25;
    std::vector<std::thread> threads;
    std::atomic<int> acknowledged{0};
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < kEach; ++i) {
                std::string q = "uuid=t" + std::to_string(t) +
                                "&softid=105&version=100&type=6&detail=" + std::to_string(i);
                std::string body = handlers_.Report(Request(q), "127.0.0.1");
                // A refused report skips the increment, so acknowledged falls short of 400 and the
                // final EXPECT reports it.
                if (body == service::kFailedAnswer) continue;
                // Answered, so another connection must already see it.
                std::unique_ptr<service::ReportDatabase> db;
                std::vector<service::Report> all;
                // This opens a separate database handle per check, so visibility is judged from
                // the file and not from store_'s own connection.
                ASSERT_TRUE(service::OpenReportDatabase(dir_.File("reports.db"), false, &db).ok());
                ASSERT_TRUE(db->List(&all).ok());
                bool found = false;
                for (const auto& r : all)
                    found |= r.uuid == "t" + std::to_string(t) && r.detail == i;
                EXPECT_TRUE(found) << q;
                ++acknowledged;
            }
        });
    }
    for (auto& th : threads) th.join();
    EXPECT_EQ(acknowledged, kThreads * kEach);
    // Once the store is closed, the next report cannot be stored. It must raise not_stored to
    // exactly 1, since all 400 earlier reports were acknowledged.
    store_.Close();
    EXPECT_EQ(handlers_.Report(Request("uuid=x&softid=1&version=1&type=6&detail=0"), "p"),
              service::kFailedAnswer);
    EXPECT_EQ(handlers_.refusals().not_stored, 1u);
}

TEST(ReportJsonTest, NonUtf8BytesComeBackExactly) {
    // GBK "中" then two stray bytes: none of it is UTF-8.
    EXPECT_EQ(service::JsonString("\xD6\xD0\xFE\x80"), "\"\\udcd6\\udcd0\\udcfe\\udc80\"");
    EXPECT_EQ(service::JsonString(std::string("a\"\\\n\0\x7F", 6)),
              "\"a\\\"\\\\\\u000a\\u0000\\u007f\"");
    // An encoded surrogate and an overlong form are not valid UTF-8 either.
    EXPECT_EQ(service::JsonString("\xED\xB2\x80\xC0\xAF"),
              "\"\\udced\\udcb2\\udc80\\udcc0\\udcaf\"");
    // Valid three- and four-byte sequences pass through unescaped.
    EXPECT_EQ(service::JsonString("\xE4\xB8\xAD\xF0\x9F\x98\x80"),
              "\"\xE4\xB8\xAD\xF0\x9F\x98\x80\"");
    Json::Value list;
    service::Report r;
    r.uuid = "\xFF";
    // A uuid of one 0xFF byte must still give parseable JSON with one element per report. An empty
    // list must parse to zero elements.
    ASSERT_TRUE(Json::Reader().parse(service::ReportsJson({r, r}), list));
    EXPECT_EQ(list.size(), 2u);
    ASSERT_TRUE(Json::Reader().parse(service::ReportsJson({}), list));
    EXPECT_EQ(list.size(), 0u);
}

// The reports command must not create a database. It exits with 1 with or without --json, and the
// file stays absent. An existing empty file is refused with 1 as well.
TEST(ReportsCommandTest, MissingDatabaseIsAnErrorAndNoFileIsMade) {
    TempDir dir;
    std::string out;
    const std::string missing = dir.File("missing.db");
    EXPECT_EQ(service_test::RunServiceCommand({"reports", "--db", missing}, &out), 1);
    EXPECT_EQ(service_test::RunServiceCommand({"reports", "--db", missing, "--json"}, &out), 1);
    EXPECT_FALSE(std::filesystem::exists(missing));
    service_test::WriteFile(dir.File("other.db"), "");
    EXPECT_EQ(service_test::RunServiceCommand({"reports", "--db", dir.File("other.db")}, &out), 1);
}

// The test is skipped, not failed, when no server starts. 4 threads send 10 reports each (40); the
// odd report and one over HTTP bring the total to 42, which is checked at the end.
TEST(PostgresStoreTest, ReportsRoundTripThroughARealServer) {
    service_test::PostgresServer pg;
    if (!pg.Start()) GTEST_SKIP() << "no PostgreSQL server could start: " << pg.error();
    std::string out;
    // No table yet: reports refuses rather than making one.
    EXPECT_EQ(service_test::RunServiceCommand({"reports", "--db", pg.url()}, &out), 1);

    service::ServiceKey key;
    ASSERT_TRUE(key.LoadFile(service_test::DevRsaPrivateKeyPath()).ok());
    service::ReportStore store;
    ASSERT_TRUE(store.Open(pg.url()).ok());
    service::Handlers handlers(&key, &store, "");
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < 10; ++i) {
                std::string q = "uuid=pg" + std::to_string(t) +
                                "&softid=105&version=100&type=6&detail=" + std::to_string(i);
                EXPECT_NE(handlers.Report(Request(q), "127.0.0.1"), service::kFailedAnswer);
            }
        });
    }
    for (auto& th : threads) th.join();
    // A quote or a statement in a field is data, never SQL.
    service::Report odd;
    // The uuid is stored as given and must come back unchanged at list[40].
    odd.uuid = "x'); DROP TABLE reports; --";
    odd.peer = "::1";
    ASSERT_TRUE(store.Add(odd).ok());
    store.Close();

    // And through the real service, over HTTP.
    TempDir dir;
    service_test::ServiceProcess service(dir.path());
    // The service gets the same PostgreSQL URL as its --db, so its report lands in the same table
    // as the 41 before it.
    service.set_db(pg.url());
    ASSERT_TRUE(service.Start());
    online::RequestClient client{service.base_url()};
    ASSERT_EQ(
        online::SendRequest(
            client, online::Scramble,
            "/client/reportlog?uuid=e3clxzQSwKjJYPVs&softid=105&version=100&type=2&detail=165",
            nullptr),
        1);
    service.Stop(SIGTERM);

    ASSERT_EQ(service_test::RunServiceCommand({"reports", "--db", pg.url(), "--json"}, &out), 0);
    Json::Value list;
    ASSERT_TRUE(Json::Reader().parse(out, list)) << out;
    // Rows come back in id order: indexes 0 to 39 are the thread reports, 40 is the odd report and
    // 41 is the one sent over HTTP.
    ASSERT_EQ(list.size(), 42u);
    EXPECT_EQ(list[41]["uuid"].asString(), "e3clxzQSwKjJYPVs");
    EXPECT_EQ(list[41]["type"].asInt(), 2);
    EXPECT_EQ(list[41]["detail"].asInt(), 165);
    EXPECT_EQ(list[0]["softid"].asInt(), 105);
    EXPECT_EQ(list[0]["peer"].asString(), "127.0.0.1");
    // The time is checked only for its length of 19 characters, not its content.
    EXPECT_EQ(list[0]["time"].asString().size(), 19u);
    EXPECT_EQ(list[40]["uuid"].asString(), odd.uuid);
    EXPECT_LT(list[0]["id"].asInt64(), list[40]["id"].asInt64());
}

}  // namespace
