// Runs the uninstall sequence once on the installation named by its one
// argument, without the window, with the per-user places taken from the
// environment: what the second stage's worker does for a user. The tests run
// it as an unprivileged user in a temporary home. Prints "RESULT ERROR".
#include <cstdio>

#include "uninstall/uninstall_job.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: uninstall_as_user DIR\n");
        return 2;
    }
    uninstall::UninstallJob job;
    job.install_dir = argv[1];
    job.locations = uninstall::DesktopLocations::FromEnvironment();
    job.stop_grace = std::chrono::milliseconds(1000);
    job.result = uninstall::kRunning;
    uninstall::RunUninstall(&job);
    std::printf("%d %d\n", job.result, job.error);
    return 0;
}
