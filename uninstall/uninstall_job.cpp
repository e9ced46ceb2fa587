#include "uninstall/uninstall_job.h"

#include <algorithm>
#include <memory>
#include <thread>
#include <vector>

#include "online/request_client.h"
#include "online/startup.h"
#include "online/usage_report.h"
#include "platform/directory.h"
#include "platform/i18n.h"
#include "platform/process.h"
#include "platform/processes.h"
#include "platform/settings.h"

namespace uninstall {

namespace {

// Shows `text`, one of the texts below, in the window's language.
void Status(UninstallJob* job, const char* text) {
    if (job->display) job->display->SetStatus(platform::Tr(text));
}

// `pattern` in the window's language with its "%s" replaced by `name`.
std::string Named(const char* pattern, const char* name) {
    std::string text = platform::Tr(pattern);
    size_t at = text.find("%s");
    if (at != std::string::npos) text.replace(at, 2, name);
    return text;
}

// Value `value`, text `percent` followed by "%".
void Progress(UninstallJob* job, int value, int percent) {
    if (job->display) job->display->SetProgress(value, std::to_string(percent) + "%");
}

std::string ProgramPath(const UninstallJob& job, int i) {
    return job.install_dir + kProgramFiles[i - 1].name;
}

// The installation's settings; nothing is written. The online context also
// takes the service address and whatever else the online layer reads there.
void ReadSettings(UninstallJob* job) {
    platform::SettingsFile settings(job->install_dir + "/Corvex.ini", job->fs);
    job->softid = settings.GetInt("soft", "id", 105);
    job->version = settings.GetInt("soft", "version", 100);
    job->uuid = settings.GetString("config", "uuid", "uninstall");
    if (job->uuid.size() > 49) job->uuid.resize(49);
    job->online = online::MakeOnlineContext(settings, job->install_dir + "/", job->uuid,
                                            job->softid, job->version);
    job->online.client.timeout_ms = online::kUninstallerTimeoutMs;
    job->online.fs = job->fs;
}

// Copies `from` over `to` with `from`'s permission bits.
bool CopyFile(platform::FileSystem* fs, const std::string& from, const std::string& to) {
    platform::FileInfo info;
    std::unique_ptr<platform::File> in, out;
    if (!fs->Stat(from, &info).ok() || !info.is_regular) return false;
    if (!fs->Open(from, platform::OpenMode::kRead, &in).ok()) return false;
    if (!fs->Open(to, platform::OpenMode::kCreate, &out, /*private_file=*/true).ok()) return false;
    std::vector<char> buf(1 << 20);
    for (;;) {
        size_t got = 0;
        if (!in->Read(buf.data(), buf.size(), &got).ok()) return false;
        if (got == 0) break;
        if (!out->Write(buf.data(), got).ok()) return false;
        if (got < buf.size()) break;
    }
    if (!out->Sync().ok()) return false;
    out.reset();
    return platform::SetFileMode(to, info.mode).ok();
}

// The install manifest when it describes this installation (the directory is
// compared before anything is removed, while it still resolves).
bool ReadOwnManifest(UninstallJob* job, InstallManifest* manifest) {
    return ReadInstallManifest(job->locations.manifest, manifest) &&
           (manifest->install_dir == job->install_dir ||
            SamePath(manifest->install_dir, job->install_dir));
}

// Whether `list` names `path` (as written, or the same existing file).
bool Lists(const std::vector<std::string>& list, const std::string& path) {
    return std::any_of(list.begin(), list.end(),
                       [&](const std::string& p) { return p == path || SamePath(p, path); });
}

// Whether `path` itself is a regular file that holds exactly `content`.
bool Holds(UninstallJob* job, const std::string& path, const std::string& content) {
    std::string bytes;
    return platform::IsRealFile(path) &&
           platform::ReadWholeFile(job->fs, path, &bytes, content.size() + 1).ok() &&
           bytes == content;
}

// Whether the desktop entry at `path` starts this installation's Corvex.
bool StartsOurCorvex(UninstallJob* job, const std::string& path) {
    std::string text;
    if (!platform::IsRealFile(path) || !platform::ReadWholeFile(job->fs, path, &text, 1 << 16).ok())
        return false;
    const std::string exec = "Exec=" + DesktopExecArgument(job->install_dir + "/Corvex");
    for (size_t start = 0; start < text.size();) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        if (line.compare(0, exec.size(), exec) == 0 &&
            (line.size() == exec.size() || line[exec.size()] == ' '))
            return true;
        start = end + 1;
    }
    return false;
}

// Removes a file or link the desktop entries consist of; folders are never
// removed this way.
bool RemoveEntryFile(UninstallJob* job, const std::string& path) {
    if (path.empty() || platform::IsRealDirectory(path)) return false;
    return job->fs->Remove(path).ok();
}

// The stand-ins for shortcuts: the files the installer wrote outside the
// installation directory (menu and desktop entries, icon, MIME type). Each
// goes only from its fixed place and only while it holds what the installer
// wrote for this installation: a file the user edited, or one that belongs
// to another installation, stays. The own manifest can only narrow the set.
// The folders the installer made for them go when they are left empty;
// whatever else the user keeps there (a vault in the menu folder) stays.
void RemoveDesktopEntries(UninstallJob* job) {
    const DesktopLocations& l = job->locations;
    InstallManifest manifest;
    job->manifest_is_own = ReadOwnManifest(job, &manifest);
    for (const InstallerFile& file : InstallerFiles(l, job->install_dir)) {
        if (job->manifest_is_own && !Lists(manifest.files, file.path)) continue;
        if (Holds(job, file.path, file.content)) RemoveEntryFile(job, file.path);
    }
    if (job->manifest_is_own) {
        for (const std::string& path : InstallerCommandLineFiles(l)) {
            if (Lists(manifest.files, path) && platform::IsRealFile(path)) RemoveEntryFile(job, path);
        }
    }
    // The desktop's caches, so the menu and the file type forget Corvex now.
    if (!l.data_home.empty()) {
        if (platform::IsRealDirectory(l.data_home + "/mime")) {
            platform::RunProgram({"update-mime-database", l.data_home + "/mime"});
        }
        if (platform::IsRealDirectory(l.data_home + "/applications")) {
            platform::RunProgram({"update-desktop-database", l.data_home + "/applications"});
        }
    }
    // Only after the refresh: the MIME database is rebuilt only from a
    // packages folder that is still there.
    for (const std::string& folder : InstallerFolders(l)) {
        bool made = folder == l.menu_dir || (job->manifest_is_own && Lists(manifest.made, folder));
        if (made && platform::IsRealDirectory(folder)) RemoveInstallDirectory(job->fs, folder);
    }
}

// The stand-ins for registry entries: the maker's per-user folder (nothing
// of the program's is kept there, so it goes only when empty, and its
// maker's folder likewise), the autostart entry when it starts this
// installation's Corvex, and the install manifest when it describes this
// installation (another installation's manifest is left alone).
void RemoveUserEntries(UninstallJob* job) {
    const DesktopLocations& l = job->locations;
    if (!l.maker_dir.empty() && platform::IsRealDirectory(l.maker_dir) &&
        RemoveInstallDirectory(job->fs, l.maker_dir)) {
        platform::RemoveEmptyDirectory(platform::DirName(l.maker_dir));
    }
    if (!l.autostart_entry.empty() && StartsOurCorvex(job, l.autostart_entry))
        RemoveEntryFile(job, l.autostart_entry);
    if (job->manifest_is_own) {
        RemoveEntryFile(job, l.manifest);
        platform::RemoveEmptyDirectory(platform::DirName(l.manifest));
    }
}

int Report(UninstallJob* job, int detail) {
    return online::SendUsageReport(job->online, online::kReportUninstall, detail);
}

}  // namespace

int StopRunningCopies(UninstallJob* job) {
    std::vector<std::pair<int, std::string>> asked;
    // Running copies are found by the installation's own program files: a
    // program file that is a link (to the system's `sleep`, say) is not
    // looked for, since resolving it would name some other program, and no
    // process whose program lies outside the installation is ever signalled.
    std::string real_dir;
    if (!platform::RealPath(job->install_dir, &real_dir).ok()) return 0;
    for (int i = 1; i <= kProgramFileCount; ++i) {
        if (!kProgramFiles[i - 1].stopped_if_running) continue;
        std::string own = real_dir + kProgramFiles[i - 1].name;
        if (!platform::IsRealFile(own)) continue;
        for (int pid : platform::FindProcessesRunning(own)) {
            if (platform::AskProcessToEnd(pid).ok()) asked.emplace_back(pid, own);
        }
    }
    if (asked.empty()) return 0;
    // A copy that is writing its vault finishes that write before it ends;
    // only one that is still there after the grace period is killed.
    auto deadline = std::chrono::steady_clock::now() + job->stop_grace;
    for (;;) {
        bool any = std::any_of(asked.begin(), asked.end(), [](const auto& p) {
            return platform::IsProcessRunning(p.first, p.second);
        });
        if (!any || std::chrono::steady_clock::now() >= deadline) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    for (const auto& [pid, real] : asked) {
        if (platform::IsProcessRunning(pid, real)) platform::KillProcess(pid);
    }
    return 1;
}

int BackupProgramFiles(UninstallJob* job) {
    const std::string& dir = job->install_dir;
    if (dir.find('/') == std::string::npos || !IsAcceptableInstallDirectory(dir))
        return kNoDirectory;
    Status(job, "创建程序备份目录……");
    std::string backup = dir + "/Backup";
    for (unsigned n = 0;; ++n) {
        if (job->cancel_requested) return kCancelled;
        if (!job->fs->Exists(backup)) {
            if (!job->fs->MakeDirectory(backup, 0700).ok()) return kNoBackupDirectory;
            break;
        }
        if (n > 100000) return kNoBackupDirectory;
        backup = dir + "/Backup" + std::to_string(n);
    }
    job->backup_dir = backup;
    Progress(job, 2, 2);
    for (int i = 1; i <= kProgramFileCount; ++i) {
        if (job->cancel_requested) return kCancelled;
        if (job->display) job->display->SetStatus(Named("备份程<%s>……", kProgramFiles[i - 1].name));
        std::string path = ProgramPath(*job, i);
        if (job->fs->Exists(path) && !CopyFile(job->fs, path, backup + kProgramFiles[i - 1].name)) {
            return i;
        }
        Progress(job, 2 * i, 2 * i + 2);
    }
    return 0;
}

void ClearBackup(UninstallJob* job, bool restore) {
    if (job->backup_dir.empty()) return;
    bool kept = false;
    for (int i = 1; i <= kProgramFileCount; ++i) {
        std::string copy = job->backup_dir + kProgramFiles[i - 1].name;
        if (!job->fs->Exists(copy)) continue;
        // Only a file this run deleted is put back: one still in place is
        // intact (and may be a running program that cannot be written).
        std::string original = ProgramPath(*job, i);
        if (restore && !job->fs->Exists(original) && !CopyFile(job->fs, copy, original)) {
            kept = true;  // the backup is the only copy left: it stays
            continue;
        }
        job->fs->Remove(copy);
    }
    if (!kept) platform::RemoveTree(job->backup_dir);
    job->backup_dir.clear();
}

bool RemoveInstallDirectory(platform::FileSystem* fs, const std::string& dir) {
    std::vector<std::string> names;
    if (!fs->ListDirectory(dir, &names).ok()) return !fs->Exists(dir);
    if (!names.empty()) return false;
    platform::RemoveEmptyDirectory(dir);
    return !fs->Exists(dir);
}

int RunUninstall(UninstallJob* job) {
    job->backup_dir.clear();
    job->manifest_is_own = false;
    ReadSettings(job);
    if (StopRunningCopies(job)) std::this_thread::sleep_for(job->after_stop);

    int error = BackupProgramFiles(job);
    if (error != 0) {
        ClearBackup(job, false);
        job->error = error;
        job->result = kBackupFailed;
        return Report(job, online::kUninstallBackupFailed);
    }

    Status(job, "删除快捷方式……");
    RemoveDesktopEntries(job);

    for (int i = 1; i <= kProgramFileCount && error == 0; ++i) {
        if (job->cancel_requested) {
            error = kCancelled;
            break;
        }
        if (job->display) job->display->SetStatus(Named("删除文件<%s>……", kProgramFiles[i - 1].name));
        std::string path = ProgramPath(*job, i);
        if (job->fs->Exists(path) && !job->fs->Remove(path).ok()) {
            error = i;
            break;
        }
        Progress(job, 30 + 2 * i, 30 + 2 * i);
    }
    if (error == 0 && job->cancel_requested) error = kCancelled;
    if (error != 0) {
        ClearBackup(job, true);
        job->error = error;
        job->result = kDeleteFailed;
        return Report(job, online::kUninstallDeleteFailed);
    }
    Progress(job, 60, 60);  // from here on the run is no longer cancelled

    Status(job, "删除备份文件……");
    ClearBackup(job, false);
    Progress(job, 80, 80);
    RemoveInstallDirectory(job->fs, job->install_dir);

    Status(job, "清除注册信息……");
    RemoveUserEntries(job);
    Progress(job, 90, 90);

    Status(job, "将程序从防火墙删除……");

    Status(job, "报告删除……");
    Progress(job, 100, 100);
    job->error = 0;
    job->result = kFinished;
    return Report(job, online::kUninstallDone);
}

std::string RetryMessage(int result, int error) {
    std::string first;
    bool named = error >= 1 && error <= kProgramFileCount;
    if (result == kBackupFailed && error < 0) {
        first = platform::Tr("创建文件备份目录失败！");
    } else if (result == kBackupFailed && named) {
        first = Named("备份文件<%s>失败！", kProgramFiles[error - 1].name);
    } else if (result == kDeleteFailed && named) {
        first = Named("删除文件<%s>失败！", kProgramFiles[error - 1].name);
    } else {
        first = platform::Tr("未知错误原因。");
    }
    return first + "\r\n\r\n" + platform::Tr("点击【Retry】---重新尝试卸载“Corvex”。") + "\r\n" +
           platform::Tr("点击【Cancel】---退出本卸载程序。") + "\r\n";
}

}  // namespace uninstall
