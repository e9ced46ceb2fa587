/*
 * Uninstalls in two processes. The first stage checks where its program lies and refuses packaged
 * installs. It then copies its own executable into the temp folder, starts that copy with the
 * relaunch marker and the installation directory, and exits. The second stage vets the directory,
 * shows the window until it closes, and then starts a shell script that deletes the copy. Every
 * spawn goes through the given Spawner.
 */
#include "uninstall/stages.h"

#include "kit/dialogs.h"
#include "kit/paint_manager.h"
#include "online/startup.h"
#include "platform/directory.h"
#include "platform/file_system.h"
#include "platform/paths.h"
#include "uninstall/install_layout.h"
#include "uninstall/main_frame.h"

namespace uninstall {

namespace {

constexpr char kErrorTitle[] = "卸载--错误";
constexpr DuiLib::UINT kErrorFlags = DuiLib::MB_OK | DuiLib::MB_SYSTEMMODAL | DuiLib::MB_ICONERROR;

// Deletes the copy ($1), trying again while it is still there, then itself.
// Bounded, so a copy that can never go does not leave a loop running.
constexpr char kSelfDeleteScript[] =
    "#!/bin/sh\n"
    "n=0\n"
    "while [ -e \"$1\" ] && [ $n -lt 300 ]; do\n"
    "  rm -f -- \"$1\" || sleep 0.2\n"
    "  n=$((n + 1))\n"
    "done\n"
    "rm -f -- \"$0\"\n";

}  // namespace

std::vector<std::string> SecondStageCommand(const std::string& copy,
                                            const std::string& install_dir) {
    // The directory gets an extra leading '/' that FindRelaunchTarget strips: "/opt/c" is passed
    // as "//opt/c" and read back as "/opt/c".
    return {copy, std::string("-") + kRelaunchMarker, "/" + install_dir};
}

bool FindRelaunchTarget(const std::vector<std::string>& args, std::string* install_dir) {
    const std::string marker = std::string("-") + kRelaunchMarker;
    // The marker must have a value after it; the first pair that passes all checks wins.
    for (size_t i = 1; i + 1 < args.size(); ++i) {
        if (args[i] != marker || args[i + 1].empty() || args[i + 1][0] != '/') continue;
        std::string dir = args[i + 1].substr(1);
        while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
        if (dir.empty() || !platform::IsRealDirectory(dir)) continue;
        *install_dir = dir;
        return true;
    }
    return false;
}

bool IsPackagedInstall(const std::string& program) {
    std::string dir = platform::DirName(program);
    // The Debian package ships a marker beside its programs; a folder the
    // user cannot write is never a per-user install either.
    return platform::FileSystem::Default()->Exists(dir + "/" + platform::kPackageMarker) ||
           !platform::FileSystem::Default()->IsWritableDirectory(dir);
}

int RunFirstStage(const std::string& program, const std::string& temp_dir, const Spawner& spawn) {
    size_t slash = program.rfind('/');
    // A program with no '/' in its path, or one lying directly in "/", has no usable installation
    // directory.
    if (slash == std::string::npos || slash == 0) {
        DuiLib::MessageBox(nullptr, "“Corvex”卸载程序所在目录结构不对！\n程序将退出", kErrorTitle,
                           kErrorFlags);
        return 0;
    }
    std::string install_dir = program.substr(0, slash);
    if (IsPackagedInstall(program)) {
        DuiLib::MessageBox(nullptr,
                           "“Corvex”由系统的软件包管理器安装，请用软件包管理器卸载：\n"
                           "sudo apt remove corvex",
                           "Corvex  卸载", DuiLib::MB_OK | DuiLib::MB_ICONINFORMATION);
        return 0;
    }
    std::string bytes, copy;
    bool ok = platform::ReadWholeFile(platform::FileSystem::Default(), program, &bytes).ok() &&
              platform::WriteUniqueFile(temp_dir, "Uni", "", 0700, bytes, &copy).ok();
    // A copy whose second stage did not start is removed; once the spawn succeeds, the copy is
    // left for the second stage to delete.
    if (ok && !spawn(SecondStageCommand(copy, install_dir)).ok()) {
        platform::FileSystem::Default()->Remove(copy);
        ok = false;
    }
    if (!ok) {
        DuiLib::MessageBox(nullptr, "创建“Corvex”2号卸载进程失败！\n程序将退出", kErrorTitle,
                           kErrorFlags);
    }
    // Answers 0 whether the relaunch succeeded, failed or was refused.
    return 0;
}

bool StartSelfDeleteScript(const std::string& program, const std::string& temp_dir,
                           const Spawner& spawn) {
    std::string script;
    // The script retries rm up to 300 times, sleeping 0.2 s after each failure, so it gives up
    // after about 60 s of waiting and then deletes itself.
    if (!platform::WriteUniqueFile(temp_dir, "Uni", ".sh", 0700, kSelfDeleteScript, &script).ok()) {
        return false;
    }
    // The copy's path is an argument, never part of the script's text.
    if (!spawn({"/bin/sh", script, program}).ok()) {
        // When the spawn fails, the script is removed but the copy stays.
        platform::FileSystem::Default()->Remove(script);
        return false;
    }
    return true;
}

namespace {

// The second stage up to the end of its window; answers the exit code.
int ShowUninstaller(const std::string& install_dir, std::shared_ptr<DuiLib::CSkin> skin,
                    const std::function<void(CMainFrame&)>& shown) {
    if (!IsAcceptableInstallDirectory(install_dir)) {
        DuiLib::MessageBox(nullptr, "“Corvex”卸载程序所在目录结构不对！\n程序将退出", kErrorTitle,
                           kErrorFlags);
        // Exit codes: 1 for a refused directory, -1 for a missing skin, 0 otherwise, even when the
        // window could not be created.
        return 1;
    }
    if (!skin) {
        DuiLib::MessageBox(nullptr, "“Corvex”卸载程序加载资源失败！\n程序将退出", kErrorTitle,
                           kErrorFlags);
        return -1;
    }
    // The skin is set globally before the frame exists, because OnCreate reads it through GetSkin.
    DuiLib::CPaintManagerUI::SetSkin(skin);
    CMainFrame frame(install_dir);
    if (frame.CreateAndShow()) {
        // `shown` runs once the window is visible and before the message loop starts.
        if (shown) shown(frame);
        DuiLib::CPaintManagerUI::MessageLoop();
    } else {
        DuiLib::MessageBox(nullptr, "创建Corvex卸载主窗口失败！\n程序将退出，请稍后重试.",
                           kErrorTitle, kErrorFlags);
    }
    return 0;
}

}  // namespace

int RunSecondStage(const std::string& install_dir, const std::string& program,
                   const std::string& temp_dir, std::shared_ptr<DuiLib::CSkin> skin,
                   const Spawner& spawn, const std::function<void(CMainFrame&)>& shown) {
    int code = ShowUninstaller(install_dir, std::move(skin), shown);
    // The copy deletes itself however the stage ended, refusals included.
    StartSelfDeleteScript(program, temp_dir, spawn);
    return code;
}

}  // namespace uninstall
