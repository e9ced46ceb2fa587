#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>

// The program's place in the desktop session: one running instance per user,
// and an orderly end when the session asks the program to quit. Plain C++;
// the Qt side lives in session.cpp. Call after InstallQtBackend, on the UI
// thread.
namespace DuiLib {

enum class InstanceClaim {
    kFirst,         // this process is the running instance; later starts reach `onMessage`
    kOtherRunning,  // another instance runs; `message` was sent to it
    kUnavailable,   // no claim could be made (the program runs on without one)
};

// Makes this process the one instance of `name` for the current user (a
// per-user local socket and a lock beside it), or, when another instance
// holds it, sends that instance `message` and answers kOtherRunning. A lock
// or socket left by an instance that was killed does not count. While this
// process holds the claim, every message a later start sends is handed to
// `onMessage` on the UI thread.
InstanceClaim ClaimSingleInstance(const std::string& name, unsigned message,
                                  std::function<void(unsigned)> onMessage);

// From now on SIGTERM, SIGINT and SIGHUP store 1 into `*cancelFlag` at once
// (a running job starts stopping); on the UI thread every open message box
// or file dialog is then answered with its cancel and `onSignal` runs.
// False when the signals cannot be watched.
bool OnTerminationSignal(std::atomic<int32_t>* cancelFlag, std::function<void()> onSignal);

// Where the desktop says that the session locks or the machine is about to
// sleep. Tests name private buses; the program leaves every field empty.
struct SessionLockSources {
    std::string systemBus;     // logind's bus address; empty: the system bus
    std::string sessionBus;    // the screen saver's bus address; empty: the session bus
    std::string loginSession;  // logind session id; empty: $XDG_SESSION_ID (unset: any session)
};

// Calls `onLock` on the UI thread when logind locks this session (Lock) or
// prepares the machine for sleep (PrepareForSleep(true)), or a screen saver
// turns on (ActiveChanged(true) of org.freedesktop.ScreenSaver or
// org.gnome.ScreenSaver); only the services' own names are heard. A later
// call replaces the watch. Answers how many buses are watched (0: neither
// could be reached; the program runs on without).
int WatchSessionLock(const SessionLockSources& sources, std::function<void()> onLock);

}  // namespace DuiLib
