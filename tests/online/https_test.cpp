// The request client over HTTPS, against a small TLS server on loopback whose
// certificates come from a test authority that only these clients trust.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <openssl/ssl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <mutex>
#include <thread>
#include <vector>

#include "online/replace_all.h"
#include "online/request_client.h"
#include "online/usage_report.h"
#include "service/request_codec.h"
#include "service/service_key.h"
#include "service_process.h"
#include "test_certificates.h"

namespace {

// Answers every request that completes the TLS handshake with HTTP 200 and a
// fixed body, and keeps the request lines it saw. One connection at a time;
// every wait is bounded.
class TlsAnswerServer {
  public:
    // Setting stop_ ends Run within one 50 ms poll. The thread is joined before the listening
    // socket is closed, so it never polls a closed descriptor. SSL_CTX_free does nothing when
    // Start failed before making a context.
    ~TlsAnswerServer() {
        stop_ = true;
        if (thread_.joinable()) thread_.join();
        if (listen_fd_ >= 0) ::close(listen_fd_);
        SSL_CTX_free(ctx_);
    }

    // The port is left 0, so the kernel picks a free loopback port, which getsockname reads back
    // for url(). Start must return true before url() or requests() mean anything.
    bool Start(const std::string& cert_file, const std::string& key_file, std::string body) {
        // A client that refuses the certificate hangs up mid-handshake; the
        // server's next write must fail, not end the test program.
        std::signal(SIGPIPE, SIG_IGN);
        body_ = std::move(body);
        ctx_ = SSL_CTX_new(TLS_server_method());
        if (!ctx_ || SSL_CTX_use_certificate_chain_file(ctx_, cert_file.c_str()) != 1 ||
            SSL_CTX_use_PrivateKey_file(ctx_, key_file.c_str(), SSL_FILETYPE_PEM) != 1) {
            return false;
        }
        listen_fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof(addr);
        if (listen_fd_ < 0 || ::bind(listen_fd_, reinterpret_cast<sockaddr*>(&addr), len) != 0 ||
            ::listen(listen_fd_, 8) != 0 ||
            ::getsockname(listen_fd_, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
            return false;
        }
        port_ = ntohs(addr.sin_port);
        thread_ = std::thread([this] { Run(); });
        return true;
    }

    std::string url() const { return "https://127.0.0.1:" + std::to_string(port_); }

    std::vector<std::string> requests() {
        std::lock_guard<std::mutex> lock(mutex_);
        return requests_;
    }

  private:
    // Connections are handled one after another, each to its end, before the next accept. The 5 s
    // receive and send timeouts bound every read and write. A client that refuses the certificate
    // fails SSL_accept, so Answer is skipped and nothing is recorded.
    void Run() {
        while (!stop_) {
            pollfd p{listen_fd_, POLLIN, 0};
            if (::poll(&p, 1, 50) != 1) continue;
            int fd = ::accept4(listen_fd_, nullptr, nullptr, SOCK_CLOEXEC);
            if (fd < 0) continue;
            timeval timeout{5, 0};
            ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof(timeout));
            ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof(timeout));
            SSL* ssl = SSL_new(ctx_);
            SSL_set_fd(ssl, fd);
            if (SSL_accept(ssl) == 1) Answer(ssl);
            SSL_free(ssl);
            ::close(fd);
        }
    }

    void Answer(SSL* ssl) {
        std::string request;
        char buf[4096];
        // Reads until the blank line that ends the headers or until 64 KiB; a read error or
        // hang-up returns without an answer or a record.
        while (request.find("\r\n\r\n") == std::string::npos && request.size() < 65536) {
            int n = SSL_read(ssl, buf, sizeof(buf));
            if (n <= 0) return;
            request.append(buf, static_cast<size_t>(n));
        }
        {
            std::lock_guard<std::mutex> lock(mutex_);
            // Only the request line is kept, for example "GET /page HTTP/1.1".
            requests_.push_back(request.substr(0, request.find("\r\n")));
        }
        // Content-Length and Connection: close tell the client where the body ends.
        std::string answer = "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(body_.size()) +
                             "\r\nConnection: close\r\n\r\n" + body_;
        SSL_write(ssl, answer.data(), static_cast<int>(answer.size()));
        SSL_shutdown(ssl);
    }

    SSL_CTX* ctx_ = nullptr;
    int listen_fd_ = -1;
    int port_ = 0;
    std::string body_;
    // Written by the test thread in the destructor and read by Run on the server thread.
    std::atomic<bool> stop_{false};
    std::thread thread_;
    // Guards requests_, which the server thread appends to while requests() copies it.
    std::mutex mutex_;
    std::vector<std::string> requests_;
};

class HttpsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(ca_.ok());
        ASSERT_TRUE(ca_.Issue("127.0.0.1", &cert_, &key_));
    }

    service_test::TempDir dir_;
    // Declared after dir_, so the folder exists before the authority is built in it; members are
    // built in declaration order.
    service_test::TestCertificateAuthority ca_{dir_.path()};
    std::string cert_, key_;
};

TEST_F(HttpsTest, AcceptsOnlyAVerifiedCertificateForTheHost) {
    std::string wrong_host_cert, wrong_host_key, foreign_cert, foreign_key;
    ASSERT_TRUE(ca_.Issue("wrong.example", &wrong_host_cert, &wrong_host_key));
    service_test::TestCertificateAuthority other_ca(dir_.path(), "other-ca");
    ASSERT_TRUE(other_ca.Issue("127.0.0.1", &foreign_cert, &foreign_key));
    struct Case {
        const char* name;
        std::string cert, key, ca_file;
        bool accepted;
    } cases[] = {
        {"certificate for 127.0.0.1 from the trusted authority", cert_, key_, ca_.ca_file(), true},
        {"certificate for another host name", wrong_host_cert, wrong_host_key, ca_.ca_file(),
         false},
        {"certificate from an authority nobody trusts", foreign_cert, foreign_key, ca_.ca_file(),
         false},
        {"the system's store does not hold the test authority", cert_, key_, "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TlsAnswerServer server;
        ASSERT_TRUE(server.Start(c.cert, c.key, "hello"));
        // The third field is the authority file to trust; the last case leaves it empty, and then
        // only the system's store decides.
        online::RequestClient client{server.url(), 10'000, c.ca_file};
        std::string body = "untouched";
        // HttpGet gives 1 on success and 0 on a refused server, and a failed call must leave the
        // body as it was.
        EXPECT_EQ(online::HttpGet(client, "/page", &body), c.accepted ? 1 : 0);
        EXPECT_EQ(body, c.accepted ? "hello" : "untouched");
        // A refused server never sees the request.
        EXPECT_EQ(server.requests(), c.accepted ? std::vector<std::string>{"GET /page HTTP/1.1"}
                                                : std::vector<std::string>{});
    }
}

TEST_F(HttpsTest, ReportAndDownloadTravelOverTls) {
    TlsAnswerServer server;
    ASSERT_TRUE(server.Start(cert_, key_, "{\"status\":\"SUCCESS\"}"));
    online::OnlineContext context;
    context.client = {server.url(), 10'000, ca_.ca_file()};
    context.uuid = "e3clxzQSwKjJYPVs";
    // The answer body {"status":"SUCCESS"} is what the report call is given back, and the call
    // must return 1.
    ASSERT_EQ(online::SendUsageReport(context, online::kReportUsage, 30012), 1);

    // A download address naming "https://" is used as it is, whatever the base.
    online::RequestClient plain_base{"http://127.0.0.1:1", 10'000, ca_.ca_file()};
    std::string body;
    ASSERT_EQ(online::HttpGet(plain_base, server.url() + "/files/Renewer", &body), 1);

    std::vector<std::string> requests = server.requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[1], "GET /files/Renewer HTTP/1.1");
    const std::string prefix = "GET /client/reportlog?v_=";
    ASSERT_TRUE(requests[0].starts_with(prefix)) << requests[0];
    std::string value = requests[0].substr(prefix.size());
    value = value.substr(0, value.find(' '));
    // Undoes the escaping of '+', '=' and '/' in the query value before decoding it with the
    // development private key.
    value = online::ReplaceAll(
        online::ReplaceAll(online::ReplaceAll(value, "%2B", "+"), "%3D", "="), "%2F", "/");
    service::ServiceKey key;
    ASSERT_TRUE(key.LoadFile(service_test::DevRsaPrivateKeyPath()).ok());
    service::ServiceRequest request;
    ASSERT_TRUE(service::DecodeRequest(value, key, &request).ok());
    EXPECT_EQ(request.Param("uuid"), "e3clxzQSwKjJYPVs");
    // kReportUsage travels as type "6", and the detail carries 30012 as text.
    EXPECT_EQ(request.Param("type"), "6");
    EXPECT_EQ(request.Param("detail"), "30012");
}

// An address taken from an answer reaches HTTP and HTTPS only, never a local
// file or another scheme, even when it contains "http://".
TEST(RequestClientTest, SpeaksOnlyHttpAndHttps) {
    service_test::TempDir dir;
    service_test::WriteFile(dir.File("secret"), "local bytes");
    online::RequestClient client{"http://127.0.0.1:1", 10'000, ""};
    std::string received;
    auto sink = [&](std::string_view chunk) {
        received.append(chunk);
        return true;
    };
    EXPECT_EQ(online::HttpGetStream(client, "file://" + dir.File("secret") + "?http://", sink), 0);
    EXPECT_EQ(online::HttpGetStream(client, "dict://127.0.0.1:1/http://", sink), 0);
    EXPECT_EQ(received, "");
}

}  // namespace
