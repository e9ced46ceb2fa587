#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

// Test support: a corvex-service process on a free loopback port, and the
// bits of setting that tests of the client and of the service share.
namespace service_test {

// A fresh private directory under the temporary folder, removed with its
// contents by the destructor.
class TempDir {
  public:
    TempDir();
    ~TempDir();
    const std::string& path() const { return path_; }
    // path() + "/" + name
    std::string File(const std::string& name) const { return path_ + "/" + name; }

  private:
    std::string path_;
};

// Writes `data` to `path` (replacing it); fails the current test on error.
void WriteFile(const std::string& path, const std::string& data);
// The content of `path`, or "" when it cannot be read.
std::string ReadFile(const std::string& path);

// The development RSA private key (PEM) the built-in service key pairs with.
std::string DevRsaPrivateKeyPath();

// A new Ed25519 key pair as PEM texts.
void MakeEd25519KeyPair(std::string* private_pem, std::string* public_pem);

// Runs `corvex-service` with `args` and waits for it; returns its exit
// status and stores its standard output.
int RunServiceCommand(const std::vector<std::string>& args, std::string* output);

// `corvex-service serve` on 127.0.0.1 and a port of its choice, with a
// database, manifest file and files folder inside `dir`. Stopped (SIGTERM)
// and waited for by the destructor.
class ServiceProcess {
  public:
    explicit ServiceProcess(const std::string& dir);
    ~ServiceProcess();

    // Starts the service with `extra_args` after the usual ones; false (with
    // the reason in the test log) when it does not come up.
    bool Start(const std::vector<std::string>& extra_args = {});
    // Sends `sig` and waits for the process; returns its wait status.
    int Stop(int sig);
    // "http://127.0.0.1:<port>" ("https://…" when serving TLS)
    const std::string& base_url() const { return base_url_; }
    int port() const { return port_; }
    pid_t pid() const { return pid_; }
    // The SQLite file, or what set_db() named.
    std::string db_path() const { return db_.empty() ? dir_ + "/reports.db" : db_; }
    void set_db(const std::string& db) { db_ = db; }
    std::string manifest_path() const { return dir_ + "/manifest.json"; }
    std::string files_dir() const { return dir_ + "/files"; }

  private:
    std::string dir_;
    std::string db_;
    std::string base_url_;
    int port_ = 0;
    pid_t pid_ = -1;
};

}  // namespace service_test
