#pragma once

#include <string>

#include "platform/status.h"

namespace service {

struct ServeOptions {
    std::string host = "127.0.0.1";
    int port = 8080;  // 0: any free port
    std::string db;
    std::string manifest;
    std::string files_dir;
    std::string rsa_key;
};

// Runs the service until SIGINT or SIGTERM: opens the database, reads the
// key, serves /client/reportlog, /client/queryversion and the files of
// `files_dir` under the path of the manifest's "baseurl" ("/files/" when it
// has none). Prints the files' path, then "listening on http://HOST:PORT"
// once it accepts connections. Returns why it could not start, or Ok after a signal.
platform::Status Serve(const ServeOptions& options);

}  // namespace service
