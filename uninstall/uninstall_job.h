#pragma once

#include <atomic>
#include <chrono>
#include <string>

#include "online/online_context.h"
#include "platform/file_system.h"
#include "uninstall/install_layout.h"

// The uninstall sequence: stop running copies of the program, back up the
// program files, remove desktop entries, program files, the backup, the
// installation directory when it is empty and the per-user entries, and
// report the outcome. It runs once per RunUninstall on the worker thread;
// the window (CMainFrame) owns the job, reads `result` and `error` once the
// worker has ended, and talks to the worker only through `cancel_requested`.
namespace uninstall {

// Where the worker writes its status line and progress bar. The window's
// adapter forwards to the kit's thread-safe setters; tests record.
class JobDisplay {
  public:
    virtual ~JobDisplay() = default;
    virtual void SetStatus(const std::string& text) = 0;
    virtual void SetProgress(int value, const std::string& text) = 0;
};

enum JobResult : int {
    kIdle = 0,
    kRunning = 1,
    kBackupFailed = 2,
    kDeleteFailed = 3,
    kFinished = 4
};

enum JobError : int {
    kNoDirectory = -1,  // the installation directory is unusable
    kNoBackupDirectory = -2,
    kCancelled = -3,
    // 1 to 5: the program file (kProgramFiles[error - 1]) whose copy or deletion failed
};

struct UninstallJob {
    int result = kIdle;
    int error = 0;
    // Set by the window, polled by the worker before each backup and deletion.
    std::atomic<bool> cancel_requested{false};
    // Set to 1 when a run starts: a close request during a run cancels it.
    int close_cancels = 0;
    // True from the start of RunUninstall until it returns.
    std::atomic<bool> running{false};

    JobDisplay* display = nullptr;
    std::string install_dir;  // without trailing '/'
    std::string backup_dir;   // empty until this run has made one
    // Whether the install manifest describes this installation (found while
    // the directory still exists; its files and the manifest itself go).
    bool manifest_is_own = false;

    // From the installation's settings file at the start of each run.
    int softid = 105;
    int version = 100;
    std::string uuid = "uninstall";
    online::OnlineContext online;

    DesktopLocations locations;
    platform::FileSystem* fs = platform::FileSystem::Default();
    // How long a running copy may take to end after being asked before it
    // is killed, and the pause after stopping copies.
    std::chrono::milliseconds stop_grace{5000};
    std::chrono::milliseconds after_stop{300};
};

// The worker's routine: the whole sequence once. Answers the usage report's
// result (1 sent, 0 not). Leaves `result` at 2, 3 or 4 and `error` set.
int RunUninstall(UninstallJob* job);

// Asks every process of this user that runs one of the installation's
// program files to end, and kills those still running after the grace
// period. Answers 1 when at least one process was stopped.
int StopRunningCopies(UninstallJob* job);

// Copies the existing program files into a new backup folder ("Backup",
// "Backup0", "Backup1" …) of the installation directory. 0 on success, else
// the error number.
int BackupProgramFiles(UninstallJob* job);

// Deletes the backup this run made; with `restore` first copies each backed
// up file whose original is gone back into the installation. A copy that
// cannot be put back stays in the backup folder, which then stays too.
void ClearBackup(UninstallJob* job, bool restore);

// Removes the installation directory when it holds nothing; anything left in
// it (a user's vault) keeps it. Answers whether it is gone.
bool RemoveInstallDirectory(platform::FileSystem* fs, const std::string& dir);

// The text of the message that offers a retry after a failed run.
std::string RetryMessage(int result, int error);

}  // namespace uninstall
