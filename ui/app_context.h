#pragma once

// The application context: the one object every window, job and background
// thread of the Corvex program shares. The program (app/) owns the single
// instance and fills it during start-up; the windows get a reference to it
// when they are made, so tests can give them a context of their own.
//
// Threads: everything here belongs to the UI thread, except `progress`
// (shared with the one running job through its atomics) and `online`, which
// is filled before any thread starts and only read afterwards.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "online/online_context.h"
#include "platform/settings.h"
#include "platform/status.h"
#include "ui/desktop_opener.h"
#include "ui/job_runner.h"
#include "vault/job_progress.h"
#include "vault/password_generator.h"
#include "vault/vault.h"

namespace ui {

class CMainWnd;
class CModifyPwdWnd;
class CGroupEditWnd;
class CGeneratorWnd;

// Message a second start of the program sends to the running one: bring the
// main window to the front.
inline constexpr unsigned WM_ACTIVATE_INSTANCE = 1125;

// The product name: the title of every window and message box.
inline constexpr char kCaption[] = "Corvex";

// [config] locktime: minutes without input after which an open vault locks
// itself; 0 = never.
inline constexpr char kKeyLockTime[] = "locktime";
inline constexpr int kDefaultLockMinutes = 15;

// [config] clipclear: seconds after which a password copied to the clipboard
// is cleared (if the clipboard still holds it); 0 = only at lock and exit.
inline constexpr char kKeyClipClear[] = "clipclear";
inline constexpr int kDefaultClipClearSeconds = 10;

struct AppContext {
    std::string caption = kCaption;

    // The long-lived windows (not owned; they live until the process ends).
    CMainWnd* mainWnd = nullptr;
    CModifyPwdWnd* modifyPwdWnd = nullptr;
    CGroupEditWnd* groupEditWnd = nullptr;
    CGeneratorWnd* generatorWnd = nullptr;

    vault::Vault vault;

    // Paths. programDir ends with '/'.
    std::string programDir;
    std::string settingsPath;
    // The settings file (config/kdxfile is written after every vault that opens).
    std::unique_ptr<platform::SettingsFile> settings;

    // Settings read at start-up.
    int softid = 105;
    int version = 100;
    std::string uuid;
    int lockMinutes = kDefaultLockMinutes;
    int clipClearSeconds = kDefaultClipClearSeconds;
    // [generator]: what the entry editor's generate button makes.
    vault::GeneratorSettings generator;

    // The online services' context (client, identity, updater); sends no
    // report when `online.reports` is false ("reports=0", and tests).
    online::OnlineContext online;

    // The one job record and the one job thread.
    vault::JobProgress progress;
    JobRunner jobs{progress};

    // Opens a finished preview or a web address with the desktop's default
    // application; a start failure is returned. The program sets it to
    // `desktopOpener` (UseDesktopOpener); tests replace it to see what would
    // be opened.
    std::function<platform::Status(const std::string&)> openWithDefaultApp;
    DesktopOpener desktopOpener;
    // The prefix of this run's preview folders (see ui/previews.h).
    std::string previewPrefix;
};

}  // namespace ui
