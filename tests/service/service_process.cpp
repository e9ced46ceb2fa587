/*
 * These are test helpers: temporary folders, reading and writing files, a throw-away Ed25519 key
 * pair, and running the corvex-service binary. Spawn forks the binary with its standard output on
 * a pipe. RunServiceCommand drains that pipe to end of file and then reaps the child.
 * ServiceProcess::Start reads the pipe only up to the "listening on" line, taking the base URL and
 * port from it. Stop, which the destructor also calls, signals the process and reaps it at most
 * once.
 */
#include "service_process.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace service_test {

TempDir::TempDir() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "corvex-online-XXXXXX").string();
    // mkdtemp fills in the XXXXXX of tmpl's own buffer, so path_ receives the real name. On
    // failure the test is marked failed, but construction goes on.
    char* made = ::mkdtemp(tmpl.data());
    if (!made) ADD_FAILURE() << "mkdtemp failed";
    path_ = tmpl;
}

TempDir::~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
}

void WriteFile(const std::string& path, const std::string& data) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << data;
    if (!out) ADD_FAILURE() << "cannot write " << path;
}

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    // A missing or unreadable file yields "" rather than partial text.
    return in ? s.str() : "";
}

std::string DevRsaPrivateKeyPath() { return CORVEX_DEV_RSA_PRIVATE_KEY; }

void MakeEd25519KeyPair(std::string* private_pem, std::string* public_pem) {
    // ASSERT_NE returns from this void function, leaving both outputs untouched.
    EVP_PKEY* key = EVP_PKEY_Q_keygen(nullptr, nullptr, "ED25519");
    ASSERT_NE(key, nullptr);
    BIO* priv = BIO_new(BIO_s_mem());
    BIO* pub = BIO_new(BIO_s_mem());
    PEM_write_bio_PrivateKey(priv, key, nullptr, nullptr, 0, nullptr, nullptr);
    PEM_write_bio_PUBKEY(pub, key);
    char* data = nullptr;
    // Memory BIO data is not NUL-terminated, so the length n returned here is used.
    long n = BIO_get_mem_data(priv, &data);
    private_pem->assign(data, static_cast<size_t>(n));
    n = BIO_get_mem_data(pub, &data);
    public_pem->assign(data, static_cast<size_t>(n));
    BIO_free(priv);
    BIO_free(pub);
    EVP_PKEY_free(key);
}

namespace {

// Starts the service binary with `args`, its standard output on a pipe
// whose read end is stored in *out_fd.
pid_t Spawn(const std::vector<std::string>& args, int* out_fd) {
    std::vector<std::string> full = {CORVEX_SERVICE_BINARY};
    full.insert(full.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& a : full) argv.push_back(a.data());
    argv.push_back(nullptr);
    int fds[2];
    // With O_CLOEXEC both pipe ends close at exec. The dup2 copy on fd 1 does not carry the flag,
    // so only standard output stays open in the service.
    if (::pipe2(fds, O_CLOEXEC) != 0) return -1;
    pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(fds[1], 1);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    ::close(fds[1]);
    *out_fd = fds[0];
    return pid;
}

}  // namespace

int RunServiceCommand(const std::vector<std::string>& args, std::string* output) {
    int fd = -1;
    pid_t pid = Spawn(args, &fd);
    if (pid < 0) return -1;
    output->clear();
    char buf[4096];
    // Reading to end of file happens before waitpid, so a child that fills the pipe is never left
    // blocked.
    for (ssize_t n; (n = ::read(fd, buf, sizeof(buf))) > 0;) output->append(buf, size_t(n));
    ::close(fd);
    int status = 0;
    ::waitpid(pid, &status, 0);
    // A child killed by a signal gives -1.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

ServiceProcess::ServiceProcess(const std::string& dir) : dir_(dir) {}

ServiceProcess::~ServiceProcess() { Stop(SIGTERM); }

int ServiceProcess::Stop(int sig) {
    int status = 0;
    // Resetting pid_ to -1 makes the destructor's later Stop do nothing. The status is 0 when no
    // process is running.
    if (pid_ > 0) {
        ::kill(pid_, sig);
        ::waitpid(pid_, &status, 0);
        pid_ = -1;
    }
    return status;
}

bool ServiceProcess::Start(const std::vector<std::string>& extra_args) {
    std::filesystem::create_directories(files_dir());
    // An existing manifest is kept, so a test may write its own before calling Start.
    if (!std::filesystem::exists(manifest_path())) {
        WriteFile(manifest_path(), R"({"version":100,"baseurl":"http://127.0.0.1/files/"})");
    }
    int fd = -1;
    // Port 0 lets the system pick the port; the real address is read from the service's output.
    std::vector<std::string> args = {"serve",     "--listen",   "127.0.0.1:0",         "--db",
                                     db_path(),   "--manifest", manifest_path(),       "--files",
                                     files_dir(), "--rsa-key",  DevRsaPrivateKeyPath()};
    args.insert(args.end(), extra_args.begin(), extra_args.end());
    pid_ = Spawn(args, &fd);
    if (pid_ < 0) return false;
    // The line "listening on <address>" comes once the socket listens.
    const std::string prefix = "listening on ";
    std::string line;
    // If the service exits before printing the line, read returns 0 and the check below fails the
    // start.
    for (char c; ::read(fd, &c, 1) == 1;) {
        if (c != '\n') {
            line += c;
        } else if (line.starts_with(prefix)) {
            break;
        } else {
            line.clear();
        }
    }
    ::close(fd);
    if (!line.starts_with(prefix)) {
        ADD_FAILURE() << "corvex-service did not start: '" << line << "'";
        return false;
    }
    base_url_ = line.substr(prefix.size());
    port_ = std::atoi(base_url_.substr(base_url_.rfind(':') + 1).c_str());
    return true;
}

}  // namespace service_test
