// Timings of the Corvex windows, run offscreen by bench/app/run:
//
//   app_bench unlock DIR   makes DIR/big.kdx (10,000 entries, 2,000 files)
//                          when missing, then times unlocking it until the
//                          library page is painted, 7 times; prints the median.
//   app_bench add FILE DIR adds FILE to a new vault DIR/add.kdx through the
//                          main window with the progress window showing the
//                          job; prints the seconds from start to the end report.
//   app_bench add-plain FILE DIR  the same add job with no window.

#include <QCoreApplication>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/corvex_startup.h"
#include "kit/dialogs.h"
#include "kit/paint_manager.h"
#include "kit/qt/input_driver.h"
#include "kit/qt/qt_backend.h"
#include "kit/skin.h"
#include "ui/create_page.h"
#include "ui/file_library.h"
#include "ui/group_trees.h"
#include "ui/main_wnd.h"
#include "ui/password_library.h"
#include "ui/unlock_page.h"
#include "vault/add_job.h"

extern const unsigned char corvex_skin[];
extern const unsigned long corvex_skin_size;

namespace {

using Clock = std::chrono::steady_clock;
constexpr char kPassword[] = "bench-pw-1";

double Ms(Clock::time_point a, Clock::time_point b) {
    return std::chrono::duration<double, std::milli>(b - a).count();
}

void Die(const std::string& what) {
    std::fprintf(stderr, "app_bench: %s\n", what.c_str());
    std::exit(1);
}

void MakeBigVault(const std::string& path, const std::string& dir) {
    if (std::filesystem::exists(path)) return;
    vault::Vault v;
    if (!v.Create(path, kPassword) || !v.AddDefaults() || !v.Load())
        Die("cannot make " + path + ": " + v.last_error().message());
    for (int i = 0; i < 10000; ++i) {
        std::string n = std::to_string(i);
        if (!v.AddEntry(vault::kPasswordRootId, "t" + n, "u" + n, "p" + n, "", ""))
            Die("AddEntry: " + v.last_error().message());
    }
    std::string src = dir + "/src";
    std::filesystem::create_directories(src);
    vault::JobProgress progress;
    v.SetJobRunning(true);
    for (int i = 0; i < 2000; ++i) {
        std::string file = src + "/file-" + std::to_string(i) + ".txt";
        std::ofstream(file) << "contents of file " << i << "\n";
        platform::Status s = vault::AddFile(v, vault::kFileRootId, file, progress);
        if (!s.ok()) Die("AddFile: " + s.message());
    }
    v.SetJobRunning(false);
    std::filesystem::remove_all(src);
}

// The windows as the program makes them, on a context of the bench's own.
struct Program {
    ui::AppContext app;
    explicit Program(const std::string& dir) {
        app.online.reports = false;
        app.settings = std::make_unique<platform::SettingsFile>(dir + "/Corvex.ini");
        app.openWithDefaultApp = [](const std::string&) { return platform::Status::Ok(); };
    }
    ~Program() {
        if (ui::CMainWnd* main = app.mainWnd) {
            DuiLib::DestroyWindow(main);
            DuiLib::input::Flush();
            delete main;
        }
    }
};

int Unlock(const std::string& dir) {
    std::string path = dir + "/big.kdx";
    MakeBigVault(path, dir);
    std::vector<double> times;
    for (int run = 0; run < 7; ++run) {
        Program p(dir);
        if (!p.app.vault.Attach(path)) Die("attach: " + p.app.vault.last_error().message());
        if (!app::CreateWindows(p.app, app::StartupState{})) Die("windows");
        DuiLib::input::Flush();
        p.app.mainWnd->pm().FindControl("editPasswordLogin")->SetText(kPassword);
        auto t0 = Clock::now();
        p.app.mainWnd->unlockPage().UnlockWithPassword();
        DuiLib::input::Flush();  // layout and paint of the library page
        auto t1 = Clock::now();
        if (p.app.vault.state() != vault::VaultState::Open) Die("did not unlock");
        times.push_back(Ms(t0, t1));
    }
    std::sort(times.begin(), times.end());
    std::printf("%.1f\n", times[times.size() / 2]);
    return 0;
}

// The same add job without any window: the job's events go nowhere.
int AddPlain(const std::string& file, const std::string& dir) {
    std::string path = dir + "/add.kdx";
    std::filesystem::remove(path);
    ui::AppContext app;
    if (!app.vault.Create(path, kPassword) || !app.vault.AddDefaults() || !app.vault.Load())
        Die("new vault: " + app.vault.last_error().message());
    vault::JobThread slot;
    struct No : vault::Prompt {
        bool AskYesNo(const std::string&) override { return false; }
        bool AskOkCancel(const std::string&) override { return true; }
        void Inform(const std::string&) override {}
    } prompt;
    auto t0 = Clock::now();
    vault::StartAddFilesJob(app.vault, app.progress, nullptr, prompt, slot, vault::kFileRootId,
                            {file});
    slot.Join();
    ::sync();  // timed like the CLI's run, which the script follows with sync
    auto t1 = Clock::now();
    if (app.progress.filesDone.load() != 1) Die("the add did not finish");
    std::printf("%.3f\n", Ms(t0, t1) / 1000.0);
    return 0;
}

int Add(const std::string& file, const std::string& dir) {
    std::string path = dir + "/add.kdx";
    std::filesystem::remove(path);
    Program p(dir);
    if (!p.app.vault.Create(path, kPassword) || !p.app.vault.AddDefaults() || !p.app.vault.Load())
        Die("new vault: " + p.app.vault.last_error().message());
    if (!app::CreateWindows(p.app, app::StartupState{})) Die("windows");
    p.app.mainWnd->ShowLibraryPage(true);
    DuiLib::input::Flush();
    auto* dialogs = static_cast<DuiLib::ScriptedDialogs*>(DuiLib::Dialogs());
    dialogs->answers = {DuiLib::IDNO};
    auto t0 = Clock::now();
    p.app.mainWnd->files().StartAddFiles({file});
    // The UI thread waits for events as the program's loop does; the job's
    // end hides the progress window.
    while (p.app.mainWnd->JobRunning()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    ::sync();
    auto t1 = Clock::now();
    if (p.app.progress.filesDone.load() != 1) Die("the add did not finish");
    std::printf("%.3f\n", Ms(t0, t1) / 1000.0);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    DuiLib::InstallQtBackend(argc, argv);
    static DuiLib::ScriptedDialogs dialogs;
    DuiLib::SetDialogs(&dialogs);
    platform::Status status;
    DuiLib::CPaintManagerUI::SetSkin(DuiLib::CSkin::FromZip(corvex_skin, corvex_skin_size, &status));
    std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "unlock" && argc == 3) return Unlock(argv[2]);
    if (mode == "add" && argc == 4) return Add(argv[2], argv[3]);
    if (mode == "add-plain" && argc == 4) return AddPlain(argv[2], argv[3]);
    std::fprintf(stderr, "usage: app_bench unlock DIR | app_bench add FILE DIR\n");
    return 2;
}
