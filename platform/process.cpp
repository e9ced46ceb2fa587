#include "platform/process.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <signal.h>

#include <cerrno>
#include <cstdlib>
#include <sstream>

namespace platform {

Status SpawnDetached(const std::vector<std::string>& argv) {
    if (argv.empty() || argv[0].empty()) return Status::InvalidArgument("no program to start");
    // Everything the child needs is prepared before fork: after it, only
    // async-signal-safe calls are allowed in a threaded program.
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    int null_fd = ::open("/dev/null", O_RDWR | O_CLOEXEC);
    if (null_fd < 0) return Status::FromErrno("open /dev/null", errno);
    // The grandchild reports a failed exec through this pipe; a successful
    // exec closes it (close-on-exec) and the parent reads end of file.
    int report[2];
    if (::pipe2(report, O_CLOEXEC) != 0) {
        int err = errno;
        ::close(null_fd);
        return Status::FromErrno("pipe", err);
    }
    pid_t child = ::fork();
    if (child < 0) {
        int err = errno;
        ::close(null_fd);
        ::close(report[0]);
        ::close(report[1]);
        return Status::FromErrno("fork", err);
    }
    if (child == 0) {
        ::setsid();
        pid_t grandchild = ::fork();
        if (grandchild != 0) ::_exit(grandchild < 0 ? 1 : 0);
        ::dup2(null_fd, 0);
        ::dup2(null_fd, 1);
        ::dup2(null_fd, 2);
        ::execv(args[0], args.data());
        int err = errno;
        (void)!::write(report[1], &err, sizeof(err));
        ::_exit(127);
    }
    ::close(null_fd);
    ::close(report[1]);
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    int exec_error = 0;
    ssize_t n;
    do {
        n = ::read(report[0], &exec_error, sizeof(exec_error));
    } while (n < 0 && errno == EINTR);
    ::close(report[0]);
    if (n == static_cast<ssize_t>(sizeof(exec_error))) {
        return Status::FromErrno("start " + argv[0], exec_error);
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        return Status::IOError("start " + argv[0] + ": could not fork");
    }
    return Status::Ok();
}

Status RunProgram(const std::vector<std::string>& argv) {
    if (argv.empty() || argv[0].empty()) return Status::InvalidArgument("no program to run");
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    int null_fd = ::open("/dev/null", O_RDWR | O_CLOEXEC);
    if (null_fd < 0) return Status::FromErrno("open /dev/null", errno);
    pid_t child = ::fork();
    if (child < 0) {
        int err = errno;
        ::close(null_fd);
        return Status::FromErrno("fork", err);
    }
    if (child == 0) {
        ::dup2(null_fd, 0);
        ::dup2(null_fd, 1);
        ::dup2(null_fd, 2);
        ::execvp(args[0], args.data());
        ::_exit(127);
    }
    ::close(null_fd);
    int status = 0;
    while (::waitpid(child, &status, 0) < 0) {
        if (errno != EINTR) return Status::FromErrno("wait for " + argv[0], errno);
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        return Status::IOError(argv[0] + " failed");
    }
    return Status::Ok();
}

Status SetFileMode(const std::string& path, unsigned mode) {
    if (::chmod(path.c_str(), static_cast<mode_t>(mode)) != 0) {
        return Status::FromErrno("chmod " + path, errno);
    }
    return Status::Ok();
}

namespace {

// The first executable `name` in the folders of $PATH (or the usual folders
// when PATH is unset); empty when there is none.
std::string FindOnPath(const std::string& name) {
    const char* env = std::getenv("PATH");
    std::string path = (env && *env) ? env : "/usr/local/bin:/usr/bin:/bin";
    std::stringstream folders(path);
    std::string dir;
    while (std::getline(folders, dir, ':')) {
        if (dir.empty() || dir[0] != '/') continue;  // a relative folder would depend on the cwd
        std::string candidate = dir + "/" + name;
        if (::access(candidate.c_str(), X_OK) == 0) return candidate;
    }
    return std::string();
}

}  // namespace

Status OpenWithDefaultApp(const std::string& target) {
    if (target.empty() || target[0] == '-')
        return Status::InvalidArgument("cannot open \"" + target + "\"");
    std::string opener = FindOnPath("xdg-open");
    if (opener.empty()) return Status::NotFound("xdg-open is not installed");
    return SpawnDetached({opener, target});
}

int CurrentProcessId() { return static_cast<int>(::getpid()); }

bool ProcessExists(int pid) {
    if (pid <= 0) return false;
    return ::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM;
}

}  // namespace platform
