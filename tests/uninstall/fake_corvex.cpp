// A stand-in for the Corvex program in the uninstaller's tests: it runs until
// asked to end with SIGTERM, then writes "stopped" to the file named by its
// first argument (when given) and exits 0, as Corvex does after finishing its
// current vault write. A SIGKILL leaves no file. Once its handler is set it
// makes "<file>.ready", so a test never signals it too early.
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <string>

namespace {
volatile sig_atomic_t g_stop = 0;
void OnTerm(int) { g_stop = 1; }
}  // namespace

int main(int argc, char** argv) {
    struct sigaction sa {};
    sa.sa_handler = OnTerm;
    sigaction(SIGTERM, &sa, nullptr);
    if (argc > 1) {
        int ready = open((std::string(argv[1]) + ".ready").c_str(),
                         O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        if (ready >= 0) close(ready);
    }
    while (!g_stop) pause();
    if (argc > 1) {
        int fd = open(argv[1], O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        if (fd >= 0) {
            (void)!write(fd, "stopped", 7);
            close(fd);
        }
    }
    return 0;
}
