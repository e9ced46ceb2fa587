#pragma once

#include <string>

#include "platform/status.h"

namespace service {

struct ServeOptions {
    std::string host = "127.0.0.1";
    int port = 8080;  // 0: any free port
    std::string db;   // SQLite file, or "postgresql://…"
    std::string manifest;
    std::string files_dir;
    std::string rsa_key;
    // PEM files; both set: HTTPS only.
    std::string tls_cert;
    std::string tls_key;
    // Open connections at once, in all and from one address.
    unsigned max_connections = 1024;
    unsigned max_per_address = 128;
    // A connection that sends nothing for this long is closed.
    unsigned idle_timeout_s = 10;
    // A request's head must be in within this long of the connection's
    // start (or the previous answer), and its body within this long after
    // the head, however slowly the bytes come.
    unsigned head_timeout_s = 10;
    unsigned body_timeout_s = 30;
};

// Bytes one connection may hold for its request line and headers; a longer
// request line gets 414, a larger header block 431, and the connection ends.
constexpr size_t kConnectionMemory = 32 * 1024;

// Runs the service until SIGINT or SIGTERM: opens the database, reads the
// key, serves /client/reportlog, /client/queryversion and the files of
// `files_dir` under the path of the manifest's "baseurl" ("/files/" when it
// has none). Prints the files' path, then "listening on http[s]://HOST:PORT"
// once it accepts connections. A report that the database has not committed
// within 5 s is answered {"status":"FAILED"}. On a signal it stops
// accepting, lets the requests in flight finish (for at most about 0.5 s),
// fails the reports the database has not committed by then, and returns Ok
// within about 0.8 s whatever the database does; otherwise returns why it
// could not start.
platform::Status Serve(const ServeOptions& options);

}  // namespace service
