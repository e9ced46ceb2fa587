#include "app/corvex_startup.h"

#include <unistd.h>

#include "app/startup_settings.h"
#include "kit/dialogs.h"
#include "kit/paint_manager.h"
#include "kit/qt/qt_backend.h"
#include "kit/qt/session.h"
#include "kit/skin.h"
#include "online/startup.h"
#include "platform/i18n.h"
#include "platform/paths.h"
#include "platform/process.h"
#include "ui/generator_wnd.h"
#include "ui/group_edit_wnd.h"
#include "ui/main_wnd.h"
#include "ui/modify_pwd_wnd.h"
#include "ui/previews.h"
#include "ui/texts.h"

extern const unsigned char corvex_skin[];
extern const unsigned long corvex_skin_size;

namespace app {

using namespace DuiLib;

namespace {

constexpr char kHttpInitFailed[] = "初始化网络失败";
// Longest idle time a setting may ask for: a week.
constexpr int kMaxLockMinutes = 7 * 24 * 60;
// Longest delay before a copied password is cleared: a day.
constexpr int kMaxClipClearSeconds = 24 * 60 * 60;

}  // namespace

StartupState PrepareContext(ui::AppContext& app, const StartupOptions& options) {
    StartupState state;
    app.programDir = options.programDir;
    app.settingsPath = options.settingsPath;
    app.settings = std::make_unique<platform::SettingsFile>(options.settingsPath);
    platform::SettingsFile& settings = *app.settings;

    ProductSettings product = ReadProductSettings(settings);
    app.softid = product.softid;
    app.version = product.version;
    app.uuid = online::EnsureMachineId(&settings);
    app.generator = ui::ReadGeneratorSettings(settings);

    state.vaultPath = ReadConfiguredVaultPath(settings);
    CommandLineVault given = VaultPathFromCommandLine(options.args, options.cwd);
    bool fromCommandLine = false;
    if (given.given) {
        state.vaultPath = given.path;
        fromCommandLine = true;
    } else if (!given.error.empty()) {
        // The configured vault stays; the person is told why theirs did not open.
        state.notice = ui::texts::kCommandLinePathTooLong;
    }

    state.httpReady = online::InitHttpLibrary();
    if (!state.httpReady) return state;
    app.online = online::MakeOnlineContext(settings, options.programDir, app.uuid, app.softid,
                                           app.version);
    if (options.startOnlineServices) online::StartOnlineServices(app.online);

    int minutes = settings.GetInt(kSectionConfig, ui::kKeyLockTime, ui::kDefaultLockMinutes);
    app.lockMinutes = minutes < 0 ? 0 : (minutes > kMaxLockMinutes ? kMaxLockMinutes : minutes);
    int clip = settings.GetInt(kSectionConfig, ui::kKeyClipClear, ui::kDefaultClipClearSeconds);
    app.clipClearSeconds = clip < 0 ? 0 : (clip > kMaxClipClearSeconds ? kMaxClipClearSeconds : clip);

    if (!state.vaultPath.empty() && !app.vault.Attach(state.vaultPath)) {
        // A configured vault that is gone just leads to the create page; one
        // named on the command line, or one another program holds, is said.
        if (app.vault.last_error().code() == platform::Status::Code::kBusy) {
            state.notice = ui::texts::kVaultInUse;
        } else if (fromCommandLine) {
            state.notice = ui::texts::kNotAVault;
        }
    }
    return state;
}

bool CreateWindows(ui::AppContext& app, const StartupState& state) {
    auto* main = new ui::CMainWnd(app);
    app.mainWnd = main;
    if (!main->Create(nullptr, app.caption, UI_WNDSTYLE_FRAME, WS_EX_ACCEPTFILES)) {
        app.mainWnd = nullptr;
        delete main;
        return false;
    }
    main->SetLockAfter(static_cast<int64_t>(app.lockMinutes) * 60 * 1000);
    // The desktop's session lock and a suspend lock the vault as its idle time does.
    if (app.settings && ReadLockOnScreenLock(*app.settings)) {
        WatchSessionLock(SessionLockSources{}, [&app] {
            if (app.mainWnd) app.mainWnd->RequestLock();
        });
    }
    // The dialogs, one line each.
    if (!ui::MakeDialog(app, app.modifyPwdWnd)) return false;
    if (!ui::MakeDialog(app, app.groupEditWnd)) return false;
    if (!ui::MakeDialog(app, app.generatorWnd)) return false;
    if (app.vault.state() == vault::VaultState::Locked) {
        main->ShowUnlockPage();
    } else {
        main->ShowCreatePage();
    }
    if (!state.notice.empty()) MessageBox(main, state.notice, app.caption, MB_OK | MB_ICONERROR);
    return true;
}

int RunCorvex(int argc, char** argv) {
    // The context lives until the process ends; the windows reach it directly.
    static ui::AppContext app;
    const std::string settingsPath = platform::SettingsFilePath(kSettingsFileName);
    // The language is fixed before the first text is shown: a changed
    // setting shows at the next start.
    platform::SetLanguage(ReadWindowLanguage(platform::SettingsFile(settingsPath)));
    InstallQtBackend(argc, argv);
    platform::Status status;
    std::shared_ptr<CSkin> skin = CSkin::FromZip(corvex_skin, corvex_skin_size, &status);
    CPaintManagerUI::SetSkin(skin ? skin : std::make_shared<CSkin>());

    InstanceClaim claim = ClaimSingleInstance(
        std::string("_MarlowInnerMainWnd_") + app.caption, ui::WM_ACTIVATE_INSTANCE,
        [](unsigned message) {
            if (app.mainWnd) PostMessage(app.mainWnd, message, 0, 0);
        });
    if (claim == InstanceClaim::kOtherRunning) return 0;
    // A session logout (SIGTERM) ends the program the way closing the window
    // does: a running job stops at once and leaves the vault consistent. The
    // signal is handled in the message loop, so one that comes during
    // start-up ends the program as soon as its window exists.
    OnTerminationSignal(&app.progress.cancelRequested, [] {
        if (app.mainWnd) PostMessage(app.mainWnd, WM_CLOSE, ui::kCloseWithoutAsking, 0);
    });

    StartupOptions options;
    for (int i = 1; i < argc; ++i) options.args.push_back(argv[i]);
    char cwd[4096];
    options.cwd = ::getcwd(cwd, sizeof cwd) ? cwd : "/";
    options.programDir = platform::ProgramDirectory();
    options.settingsPath = settingsPath;
    ui::UseDesktopOpener(app);
    app.previewPrefix = ui::PreviewPrefix();
    ui::RemoveStalePreviews(platform::TempDirectory());

    StartupState state = PrepareContext(app, options);
    if (!state.httpReady) {
        MessageBox(nullptr, kHttpInitFailed, app.caption, MB_OK | MB_ICONERROR);
        return 0;
    }
    if (!CreateWindows(app, state)) return 0;

    CPaintManagerUI::MessageLoop();
    return 0;
}

}  // namespace app
