// corvex-service over HTTPS on loopback, with a certificate authority made
// for the test: a report arrives through Corvex's own client (trusting the
// test authority only through `ca_file`) and through a verifying libcurl
// client, and a client that finds another host name in the certificate
// refuses the service.
#include <arpa/inet.h>
#include <curl/curl.h>
#include <gtest/gtest.h>
#include <json/json.h>
#include <netinet/in.h>
#include <openssl/ssl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>

#include "online/request_client.h"
#include "online/usage_report.h"
#include "service_process.h"

namespace {

// A test CA and a certificate signed by it for "localhost" and 127.0.0.1.
bool MakeCertificates(const service_test::TempDir& dir) {
    // The openssl command-line tool makes a CA and a server key and certificate. The first failing
    // command fails the test and stops the rest.
    const std::string d = dir.path();
    // -nodes leaves the keys unencrypted, so the service can load them without a passphrase.
    const std::string ec = " -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes";
    // The order matters: CA first, then the server key and request, then the SAN extension file,
    // then signing. -CAcreateserial writes its serial file into the same folder.
    const std::string commands[] = {
        "openssl req -x509" + ec + " -keyout " + d + "/ca.key -out " + d +
            "/ca.pem -days 2 -subj /CN=Corvex-Test-CA",
        "openssl req" + ec + " -keyout " + d + "/server.key -out " + d +
            "/server.csr -subj /CN=localhost",
        "printf 'subjectAltName=DNS:localhost,IP:127.0.0.1\\n' > " + d + "/san.ext",
        "openssl x509 -req -in " + d + "/server.csr -CA " + d + "/ca.pem -CAkey " + d +
            "/ca.key -CAcreateserial -days 2 -extfile " + d + "/san.ext -out " + d + "/server.pem",
    };
    for (const std::string& c : commands) {
        if (std::system((c + " > /dev/null 2>&1").c_str()) != 0) {
            ADD_FAILURE() << "failed: " << c;
            return false;
        }
    }
    return true;
}

// This is curl's write callback. Returning size * count tells curl that every byte was taken.
size_t Append(char* data, size_t size, size_t count, void* out) {
    static_cast<std::string*>(out)->append(data, size * count);
    return size * count;
}

struct Fetched {
    CURLcode code = CURLE_OK;
    long status = 0;
    std::string body;
};

// GET https://<host>:<port><target>, with <host> resolved to 127.0.0.1 and
// the certificate verified (peer and host name) against `ca_file`.
Fetched FetchVerified(const std::string& host, int port, const std::string& target,
                      const std::string& ca_file) {
    Fetched f;
    CURL* curl = curl_easy_init();
    std::string where = host + ":" + std::to_string(port);
    curl_slist* resolve = curl_slist_append(nullptr, (where + ":127.0.0.1").c_str());
    std::string url = "https://" + where + target;
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_RESOLVE, resolve);
    curl_easy_setopt(curl, CURLOPT_CAINFO, ca_file.c_str());
    // Clearing CAPATH beside CAINFO leaves the given file as the only trusted authority.
    curl_easy_setopt(curl, CURLOPT_CAPATH, nullptr);
    // CURLOPT_NOSIGNAL keeps curl from using signals for its timeout.
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, 10000L);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &Append);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &f.body);
    f.code = curl_easy_perform(curl);
    // status stays 0 when no HTTP response arrived.
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &f.status);
    curl_easy_cleanup(curl);
    curl_slist_free_all(resolve);
    return f;
}

TEST(ServiceTlsTest, ReportArrivesOverTlsAndAWrongHostNameIsRefused) {
    service_test::TempDir dir;
    ASSERT_TRUE(MakeCertificates(dir));
    service_test::ServiceProcess service(dir.path());
    ASSERT_TRUE(
        service.Start({"--tls-cert", dir.File("server.pem"), "--tls-key", dir.File("server.key")}));
    // Given TLS options, the service announces an https address.
    ASSERT_TRUE(service.base_url().starts_with("https://127.0.0.1:")) << service.base_url();

    online::RequestClient client{service.base_url()};
    auto report_url = [&client](const std::string& uuid) {
        std::string url;
        EXPECT_EQ(
            online::BuildRequestUrl(
                client, 1, "77",
                "/client/reportlog?uuid=" + uuid + "&softid=105&version=100&type=6&detail=3", &url),
            1);
        return url;
    };

    // libcurl sends a URL built by Corvex's client, so the answer must pass CheckResponse with
    // nonce "77".
    Fetched good =
        FetchVerified("localhost", service.port(), report_url("overtls"), dir.File("ca.pem"));
    ASSERT_EQ(good.code, CURLE_OK) << curl_easy_strerror(good.code);
    EXPECT_EQ(good.status, 200);
    std::string payload;
    EXPECT_EQ(online::CheckResponse(1, "77", good.body, &payload), 1);
    EXPECT_EQ(payload, "{\"status\":\"SUCCESS\"}");

    // Corvex's own report path: the usage report over TLS, verified against
    // the test authority; without it the system's store refuses the service.
    online::OnlineContext context;
    context.client = online::RequestClient("https://localhost:" + std::to_string(service.port()),
                                           10000, dir.File("ca.pem"));
    context.uuid = "clientovertls";
    EXPECT_EQ(online::SendUsageReport(context, 6, 20003), 1);
    context.client.ca_file.clear();
    context.uuid = "systemstore";
    // The "systemstore" report must not be stored; the list at the end holds only two reports.
    EXPECT_EQ(online::SendUsageReport(context, 6, 1), 0);

    // The certificate names localhost and 127.0.0.1, not this host.
    Fetched wrong_host = FetchVerified("wrong.corvex.test", service.port(), report_url("wronghost"),
                                       dir.File("ca.pem"));
    // A host name mismatch gives exactly CURLE_PEER_FAILED_VERIFICATION.
    EXPECT_EQ(wrong_host.code, CURLE_PEER_FAILED_VERIFICATION);
    // A certificate authority the client does not trust.
    service_test::TempDir other;
    // The second authority has the same names but different keys, so the service's certificate
    // does not chain to it.
    ASSERT_TRUE(MakeCertificates(other));
    Fetched untrusted =
        FetchVerified("localhost", service.port(), report_url("untrusted"), other.File("ca.pem"));
    EXPECT_NE(untrusted.code, CURLE_OK);
    // The body stays empty because no request got through.
    EXPECT_EQ(untrusted.body, "");
    // Plain HTTP gets no answer from the TLS port.
    std::string body;
    online::RequestClient plain{"http://127.0.0.1:" + std::to_string(service.port())};
    // A 5-second timeout ends the request the TLS port never answers.
    plain.timeout_ms = 5000;
    EXPECT_EQ(online::HttpGet(plain, report_url("plain"), &body), 0);

    // The service is stopped before its SQLite file is read.
    service.Stop(SIGTERM);
    std::string out;
    ASSERT_EQ(
        service_test::RunServiceCommand({"reports", "--db", service.db_path(), "--json"}, &out), 0);
    Json::Value list;
    ASSERT_TRUE(Json::Reader().parse(out, list)) << out;
    // None of the refused connections left a report: only "overtls" and "clientovertls" were
    // stored, in that order.
    ASSERT_EQ(list.size(), 2u) << out;
    EXPECT_EQ(list[0]["uuid"].asString(), "overtls");
    EXPECT_EQ(list[1]["uuid"].asString(), "clientovertls");
    EXPECT_EQ(list[1]["detail"].asInt(), 20003);
}

// Whether a TLS handshake of exactly `version` with 127.0.0.1:port
// succeeds. The client allows every version and cipher, so that only the
// service decides.
bool HandshakeSucceeds(int port, int version) {
    // Security level 0 and every cipher let the client offer old versions, so any refusal comes
    // from the service.
    SSL_CTX* ctx = SSL_CTX_new(TLS_client_method());
    SSL_CTX_set_security_level(ctx, 0);
    SSL_CTX_set_cipher_list(ctx, "ALL:@SECLEVEL=0");
    SSL_CTX_set_min_proto_version(ctx, version);
    // Setting the minimum and maximum to the same value pins one exact version.
    SSL_CTX_set_max_proto_version(ctx, version);
    SSL_CTX_set_verify(ctx, SSL_VERIFY_NONE, nullptr);
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    timeval tv{5, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof(tv));
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(static_cast<uint16_t>(port));
    ::inet_pton(AF_INET, "127.0.0.1", &to.sin_addr);
    bool ok = false;
    if (::connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof(to)) == 0) {
        SSL* ssl = SSL_new(ctx);
        SSL_set_fd(ssl, fd);
        SSL_set_tlsext_host_name(ssl, "localhost");
        // Success also needs the negotiated version to equal the one asked for.
        ok = SSL_connect(ssl) == 1 && SSL_version(ssl) == version;
        SSL_free(ssl);
    }
    ::close(fd);
    SSL_CTX_free(ctx);
    return ok;
}

TEST(ServiceTlsTest, OnlyTls12And13AreAccepted) {
    service_test::TempDir dir;
    ASSERT_TRUE(MakeCertificates(dir));
    service_test::ServiceProcess service(dir.path());
    ASSERT_TRUE(
        service.Start({"--tls-cert", dir.File("server.pem"), "--tls-key", dir.File("server.key")}));
    const struct {
        int version;
        bool accepted;
    } cases[] = {{TLS1_VERSION, false},
                 {TLS1_1_VERSION, false},
                 {TLS1_2_VERSION, true},
                 {TLS1_3_VERSION, true}};
    for (const auto& c : cases) {
        EXPECT_EQ(HandshakeSucceeds(service.port(), c.version), c.accepted)
            << "TLS version 0x" << std::hex << c.version;
    }
}

TEST(ServiceTlsTest, UnreadableOrMismatchedKeysStopTheStart) {
    service_test::TempDir dir;
    ASSERT_TRUE(MakeCertificates(dir));
    std::string out;
    const std::string common[] = {"serve",
                                  "--listen",
                                  "127.0.0.1:0",
                                  "--db",
                                  dir.File("r.db"),
                                  "--manifest",
                                  dir.File("m.json"),
                                  "--rsa-key",
                                  service_test::DevRsaPrivateKeyPath()};
    // No --files is passed; every run below must fail over the TLS options alone.
    service_test::WriteFile(dir.File("m.json"), R"({"version":100})");
    auto run = [&](std::vector<std::string> extra) {
        std::vector<std::string> args(std::begin(common), std::end(common));
        args.insert(args.end(), extra.begin(), extra.end());
        return service_test::RunServiceCommand(args, &out);
    };
    // --tls-cert without --tls-key exits with 2, while unreadable or mismatched files exit with 1.
    EXPECT_EQ(run({"--tls-cert", dir.File("server.pem")}), 2);
    EXPECT_EQ(run({"--tls-cert", dir.File("missing.pem"), "--tls-key", dir.File("server.key")}), 1);
    // ca.key is not the key of server.pem, so the pair does not match.
    EXPECT_EQ(run({"--tls-cert", dir.File("server.pem"), "--tls-key", dir.File("ca.key")}), 1);
}

}  // namespace
