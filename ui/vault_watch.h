#pragma once

// VaultWatch: keeps the main window in line with the vault file on disk when
// another program (a sync tool, another computer's copy) replaces or changes
// it while the vault is open.
//
// - Watching: once a second the window asks the vault whether its path
//   still names the file it read, unchanged (one stat; a sync tool's rename
//   changes the inode). When it does not, and nothing is unsaved (no job,
//   no dialog, no typed entry text), the vault is read again and the
//   libraries show what the disk holds.
// - After a change: a save that met a replaced file has already been made
//   again on the new file by the vault (vault/vault_reload.cpp); the window
//   then rebuilds its views, whose record pointers are gone, and says what
//   could not be done as asked. Another password locks the vault.
//
// UI thread only. Owned by CMainWnd, which forwards its timer and calls
// AfterChange right after each vault operation that changes the vault.

#include <cstdint>
#include <string>

#include "kit/window.h"

namespace ui {

class CMainWnd;
struct AppContext;

class VaultWatch {
  public:
    VaultWatch(CMainWnd& main, AppContext& app);
    // Starts the once-a-second check.
    void Start();
    void Stop();
    // The window's timer: true when `id` was the watch's and was handled.
    bool OnTimer(DuiLib::UINT_PTR id);
    // Right after a vault operation (whatever its result): true when it
    // read the vault again from a replaced file. The views were rebuilt and
    // the person told; every record pointer the caller held is gone, so it
    // returns at once.
    bool AfterChange();
    // The check itself: reloads when the file changed and nothing is unsaved.
    void Poll();

  private:
    // Rebuilds the views after a reload (the unlock page when the new file
    // has another password) and says what the reload changed; `tell` also
    // says a plain reload happened.
    void ShowReloaded(bool tell);
    // Fills the trees and the library shown from the vault's lists.
    void Rebuild();
    bool Idle() const;

    CMainWnd& main_;
    AppContext& app_;
    uint64_t seenReloads_ = 0;
    // The reason last shown for a file that could not be read again, so a
    // file that stays unreadable is reported once, not every second.
    std::string reported_;
    bool started_ = false;
};

}  // namespace ui
