#include "postgres_server.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

namespace service_test {

namespace fs = std::filesystem;

namespace {

// The newest installed server's programs ("/usr/lib/postgresql/<n>/bin").
std::string ServerBinDir() {
    std::string best;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator("/usr/lib/postgresql", ec)) {
        std::string bin = entry.path().string() + "/bin";
        if (fs::exists(bin + "/initdb") && fs::exists(bin + "/pg_ctl") && bin > best) best = bin;
    }
    return best;
}

// The last lines of a log file, for a skip message.
std::string Tail(const std::string& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    std::string text = s.str();
    return text.size() > 400 ? text.substr(text.size() - 400) : text;
}

}  // namespace

bool PostgresServer::Run(const std::string& command) {
    std::string line = ::geteuid() == 0 ? "runuser -u nobody -- sh -c '" + command + "'" : command;
    return std::system((line + " > '" + dir_ + "/log' 2>&1").c_str()) == 0;
}

bool PostgresServer::Start() {
    bin_ = ServerBinDir();
    if (bin_.empty()) {
        error_ = "no PostgreSQL server installed under /usr/lib/postgresql";
        return false;
    }
    char tmpl[] = "/tmp/corvex-pg-XXXXXX";
    if (!::mkdtemp(tmpl)) {
        error_ = "mkdtemp failed";
        return false;
    }
    dir_ = tmpl;
    if (::geteuid() == 0) {
        // The folder belongs to the server's user; nobody else may enter.
        if (::chown(dir_.c_str(), 65534, 65534) != 0) {
            error_ = "cannot hand " + dir_ + " to nobody";
            return false;
        }
    }
    // A port number for the socket's name only: nothing listens on TCP.
    int port = 20000 + static_cast<int>(::getpid() % 20000);
    if (!Run(bin_ + "/initdb -D " + dir_ + "/data -U corvex -A trust --no-sync")) {
        error_ = "initdb failed: " + Tail(dir_ + "/log");
        return false;
    }
    std::string options = "-c listen_addresses= -c unix_socket_directories=" + dir_ +
                          " -c port=" + std::to_string(port) + " -c fsync=off";
    if (!Run(bin_ + "/pg_ctl -D " + dir_ + "/data -w -t 30 -l " + dir_ + "/server.log -o \"" +
             options + "\" start")) {
        error_ = "the server did not start: " + Tail(dir_ + "/server.log");
        return false;
    }
    started_ = true;
    url_ = "postgresql:///postgres?host=" + dir_ + "&port=" + std::to_string(port) + "&user=corvex";
    return true;
}

void PostgresServer::Signal(int sig) {
    // The server's process (first line of postmaster.pid) and its children.
    std::ifstream pid_file(dir_ + "/data/postmaster.pid");
    pid_t server = 0;
    pid_file >> server;
    if (server <= 0) return;
    std::vector<pid_t> processes = {server};
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator("/proc", ec)) {
        std::ifstream stat(entry.path() / "stat");
        std::string line;
        if (!std::getline(stat, line)) continue;
        // "pid (name) state ppid ...": the name may hold spaces.
        std::istringstream rest(line.substr(line.rfind(')') + 1));
        std::string state;
        pid_t parent = 0;
        rest >> state >> parent;
        if (parent == server) processes.push_back(std::atoi(entry.path().filename().c_str()));
    }
    // The children first, so that none is started by a running parent meanwhile.
    for (auto p = processes.rbegin(); p != processes.rend(); ++p) ::kill(*p, sig);
}

PostgresServer::~PostgresServer() {
    if (started_) Resume();
    if (started_) Run(bin_ + "/pg_ctl -D " + dir_ + "/data -w -t 30 -m immediate stop");
    std::error_code ec;
    if (!dir_.empty()) fs::remove_all(dir_, ec);
}

}  // namespace service_test
