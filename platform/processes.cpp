/*
 * Finds the current user's processes that run a given program by walking /proc, and sends signals
 * to processes by id. FindProcessesRunning and IsProcessRunning both compare the /proc/<pid>/exe
 * link with the path and treat a zombie, read from /proc/<pid>/stat, as ended. Ownership is judged
 * by the user owning /proc/<pid>.
 */
#include "platform/processes.h"

#include <dirent.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>

namespace platform {

namespace {

std::string ProcPath(int pid, const char* what) {
    return "/proc/" + std::to_string(pid) + "/" + what;
}

std::string ExecutableOf(int pid) {
    std::string buf(4096, '\0');
    // readlink writes no terminating NUL; a failure or empty result gives "".
    ssize_t n = ::readlink(ProcPath(pid, "exe").c_str(), buf.data(), buf.size() - 1);
    if (n <= 0) return "";
    buf.resize(static_cast<size_t>(n));
    return buf;
}

bool OwnedByMe(int pid) {
    struct stat st {};
    // Compared with the real user id of this process.
    if (::stat(("/proc/" + std::to_string(pid)).c_str(), &st) != 0) return false;
    return st.st_uid == ::getuid();
}

// The state letter of /proc/<pid>/stat ('Z' for a zombie), or 0 when gone.
char StateOf(int pid) {
    std::ifstream in(ProcPath(pid, "stat"));
    std::string line;
    if (!std::getline(in, line)) return 0;
    // "pid (comm) S ...": the name may hold blanks and parentheses.
    size_t close = line.rfind(')');
    if (close == std::string::npos || close + 2 >= line.size()) return 0;
    return line[close + 2];
}

Status Signal(int pid, int sig) {
    if (pid <= 0) return Status::InvalidArgument("no such process");
    if (::kill(pid, sig) != 0)
        return Status::FromErrno("signal process " + std::to_string(pid), errno);
    return Status::Ok();
}

}  // namespace

std::vector<int> FindProcessesRunning(const std::string& real_path) {
    std::vector<int> found;
    if (real_path.empty()) return found;
    DIR* dir = ::opendir("/proc");
    if (!dir) return found;
    const int self = static_cast<int>(::getpid());
    while (struct dirent* e = ::readdir(dir)) {
        char* end = nullptr;
        long pid = std::strtol(e->d_name, &end, 10);
        // Entries that are not purely digits, such as "self", are skipped, and so is this process.
        if (*end != '\0' || pid <= 0 || pid == self) continue;
        int p = static_cast<int>(pid);
        if (!OwnedByMe(p)) continue;
        if (ExecutableOf(p) == real_path && StateOf(p) != 'Z') found.push_back(p);
    }
    ::closedir(dir);
    return found;
}

bool IsProcessRunning(int pid, const std::string& real_path) {
    char state = StateOf(pid);
    return state != 0 && state != 'Z' && ExecutableOf(pid) == real_path;
}

Status AskProcessToEnd(int pid) { return Signal(pid, SIGTERM); }
Status KillProcess(int pid) { return Signal(pid, SIGKILL); }

}  // namespace platform
