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

namespace {

// What a child needs to execute a program, prepared before fork: after it,
// only async-signal-safe calls are allowed in a threaded program.
struct ExecPlan {
    std::vector<char*> args;
    int null_fd = -1;
    // The child reports a failed exec through this pipe; a successful exec
    // closes it (close-on-exec) and the parent reads end of file.
    int report[2] = {-1, -1};
};

Status PrepareExec(const std::vector<std::string>& argv, ExecPlan* plan) {
    if (argv.empty() || argv[0].empty()) return Status::InvalidArgument("no program to start");
    for (const std::string& a : argv) plan->args.push_back(const_cast<char*>(a.c_str()));
    plan->args.push_back(nullptr);
    plan->null_fd = ::open("/dev/null", O_RDWR | O_CLOEXEC);
    if (plan->null_fd < 0) return Status::FromErrno("open /dev/null", errno);
    if (::pipe2(plan->report, O_CLOEXEC) != 0) {
        int err = errno;
        ::close(plan->null_fd);
        return Status::FromErrno("pipe", err);
    }
    return Status::Ok();
}

void CloseAll(ExecPlan& plan) {
    for (int fd : {plan.null_fd, plan.report[0], plan.report[1]})
        if (fd >= 0) ::close(fd);
}

// In the child: standard streams on /dev/null, then the program.
[[noreturn]] void ExecInChild(ExecPlan& plan) {
    ::dup2(plan.null_fd, 0);
    ::dup2(plan.null_fd, 1);
    ::dup2(plan.null_fd, 2);
    ::execv(plan.args[0], plan.args.data());
    int err = errno;
    (void)!::write(plan.report[1], &err, sizeof(err));
    ::_exit(127);
}

// In the parent after fork: whether the program was executed.
Status ExecOutcome(ExecPlan& plan, const std::string& name) {
    ::close(plan.null_fd);
    ::close(plan.report[1]);
    int exec_error = 0;
    ssize_t n;
    do {
        n = ::read(plan.report[0], &exec_error, sizeof(exec_error));
    } while (n < 0 && errno == EINTR);
    ::close(plan.report[0]);
    if (n == static_cast<ssize_t>(sizeof(exec_error))) return Status::FromErrno("start " + name, exec_error);
    return Status::Ok();
}

pid_t WaitFor(pid_t child, int* status) {
    pid_t got;
    while ((got = ::waitpid(child, status, 0)) < 0 && errno == EINTR) {
    }
    return got;
}

// Forks a child in a session of its own that executes `plan`: directly, or
// when `detach` through a grandchild, so the program is never the caller's
// to reap (the child ends at once with 0, or 1 when that fork failed).
// On a failed fork the plan is closed and the error answered.
Status ForkInOwnSession(ExecPlan& plan, bool detach, pid_t* child) {
    *child = ::fork();
    if (*child < 0) {
        int err = errno;
        CloseAll(plan);
        return Status::FromErrno("fork", err);
    }
    if (*child == 0) {
        ::setsid();
        if (detach) {
            pid_t grandchild = ::fork();
            if (grandchild != 0) ::_exit(grandchild < 0 ? 1 : 0);
        }
        ExecInChild(plan);
    }
    return Status::Ok();
}

}  // namespace

Status SpawnDetached(const std::vector<std::string>& argv) {
    ExecPlan plan;
    Status s = PrepareExec(argv, &plan);
    if (!s.ok()) return s;
    pid_t child = 0;
    s = ForkInOwnSession(plan, /*detach=*/true, &child);
    if (!s.ok()) return s;
    // The parent's copy of the write end is closed before the read, so the
    // read ends once the grandchild has executed (or failed to).
    s = ExecOutcome(plan, argv[0]);
    int status = 0;
    WaitFor(child, &status);
    if (!s.ok()) return s;
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        return Status::IOError("start " + argv[0] + ": could not fork");
    }
    return Status::Ok();
}

Status StartChild(const std::vector<std::string>& argv, int* pid) {
    ExecPlan plan;
    Status s = PrepareExec(argv, &plan);
    if (!s.ok()) return s;
    pid_t child = 0;
    s = ForkInOwnSession(plan, /*detach=*/false, &child);
    if (!s.ok()) return s;
    s = ExecOutcome(plan, argv[0]);
    if (!s.ok()) {
        int status = 0;
        WaitFor(child, &status);
        return s;
    }
    *pid = static_cast<int>(child);
    return Status::Ok();
}

bool ChildEnded(int pid, int* exit_code) {
    int status = 0;
    pid_t got;
    while ((got = ::waitpid(static_cast<pid_t>(pid), &status, WNOHANG)) < 0 && errno == EINTR) {
    }
    if (got == 0) return false;
    if (got < 0) {
        *exit_code = -1;
    } else if (WIFEXITED(status)) {
        *exit_code = WEXITSTATUS(status);
    } else {
        *exit_code = 128 + (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
    }
    return true;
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

Status StartOpener(const std::string& target, int* pid) {
    if (target.empty() || target[0] == '-')
        return Status::InvalidArgument("cannot open \"" + target + "\"");
    std::string opener = FindOnPath("xdg-open");
    if (opener.empty()) return Status::NotFound("xdg-open is not installed");
    return StartChild({opener, target}, pid);
}

int CurrentProcessId() { return static_cast<int>(::getpid()); }

bool ProcessExists(int pid) {
    if (pid <= 0) return false;
    return ::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM;
}

}  // namespace platform
