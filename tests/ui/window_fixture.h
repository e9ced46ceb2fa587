#pragma once

// The one fixture of the window tests: the program's real windows offscreen
// against real vault files in a private temporary folder (TMPDIR and HOME
// point into it), with the real skin, scripted dialogs, a recording opener,
// input through the kit's input driver, and outcomes read back from disk
// through the vault API.
//
//   windowtest::WindowFixture  nothing open; OpenWindows() starts the windows
//                              as start-up does (apptest::WindowTest names it)
//   librarytest::LibraryTest   the library page open on a new vault at
//                              `vaultPath` with password kPassword
//
// Both spellings its tests grew up with work: main() and main-> for the main
// window, app_ and app, dialogs_ and dialogs, opened_ and opened, dir_ (a
// path) and dir (its text).

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/corvex_startup.h"
#include "kit/dialogs.h"
#include "kit/qt/input_driver.h"
#include "ui/app_context.h"
#include "ui/create_page.h"
#include "ui/file_library.h"
#include "ui/group_edit_wnd.h"
#include "ui/group_trees.h"
#include "ui/main_wnd.h"
#include "ui/modify_pwd_wnd.h"
#include "ui/password_library.h"
#include "ui/process_wnd.h"
#include "ui/unlock_page.h"

namespace windowtest {

inline constexpr char kPassword[] = "secret-pass";

// The context's main window: main() (a reference), main-> and where a
// window handle goes; nullptr once the window is gone.
class MainWindow {
  public:
    explicit MainWindow(const std::unique_ptr<ui::AppContext>& app) : app_(app) {}
    ui::CMainWnd* get() const { return app_ ? app_->mainWnd : nullptr; }
    ui::CMainWnd& operator()() const { return *get(); }
    ui::CMainWnd* operator->() const { return get(); }
    operator ui::CMainWnd*() const { return get(); }

  private:
    const std::unique_ptr<ui::AppContext>& app_;
};

class WindowFixture : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;

    // ---- Files and vaults ----

    // A path in the test's folder.
    std::string P(const std::string& name) const { return (dir_ / name).string(); }
    // Writes a file with `bytes` bytes of a fixed pattern.
    void WriteFile(const std::string& path, size_t bytes, char seed = 'a') const;
    // Writes `bytes` to the file `name` of the test's folder; answers its path.
    std::string WriteFile(const std::string& name, const std::string& bytes) const;
    // A vault made through the vault API (then released): password, optional unlock file.
    void MakeVault(const std::string& path, const std::string& password,
                   const std::string& unlockFile = "") const;

    // A folder in which making a file is refused with "permission denied":
    // one of mode 0555 in the test's folder, or for root (whom modes do not
    // stop) a sysfs folder. Empty when there is none; the test then skips.
    std::string UnwritableFolder() const;

    // Names home/Documents as the user's documents folder (where new vaults go).
    void UseDocumentsFolder() const;
    // Lets go of the vault file the windows hold (one program holds a vault
    // at a time), so the test can open it through the vault API.
    void LetGoOfVault();
    // The vault at `vaultPath` as its file holds it now (a copy, opened with
    // kPassword), while the windows hold the file.
    std::unique_ptr<vault::Vault> OnDisk();

    // ---- Windows ----

    // Creates the windows as start-up does (the vault as the context holds it).
    void OpenWindows();
    // Creates a vault at `vaultPath` (no groups), opens the windows on it
    // and unlocks it: the library page of an empty vault.
    void OpenLibrary();
    // Shows the library page afresh from the vault, then Settle().
    void Reload();
    // Adds a group directly through the vault (Reload() shows it).
    const vault::GroupRecord* AddGroup(int32_t parent, const std::string& name);

    // The main window's control called `name` (nullptr: none), as a T.
    template <class T = DuiLib::CControlUI>
    T* Find(const std::string& name) {
        return static_cast<T*>(main->pm().FindControl(name));
    }
    DuiLib::CTrackListUI* Items() { return Find<DuiLib::CTrackListUI>("listItems"); }
    DuiLib::CTrackListUI* Files() { return Find<DuiLib::CTrackListUI>("listFiles"); }
    // `library` 1: passwords, 2: files.
    DuiLib::CTreeViewUI* Tree(int library) {
        return main->groups().TreeOf(library == 1 ? ui::Library::kPasswords : ui::Library::kFiles);
    }
    // The tree row showing the group named `name` (-1: none).
    int NodeIndex(int library, const std::string& name);
    // The texts of a list column, in row order.
    std::vector<std::string> Column(DuiLib::CTrackListUI* list, const char* cell);
    // Which page shows: "create", "unlock", "library".
    std::string Page();

    // ---- Input, then everything posted is delivered ----

    // A click on a visible control (checked) of the main window or `window`.
    void Click(const std::string& name);
    void Click(DuiLib::HWND window, DuiLib::CControlUI* control);
    // A press and release on a control of the main window (not checked).
    void ClickOn(const std::string& name);
    void ClickOn(DuiLib::CControlUI* control);
    // Clicks the edit `name` and types after the text it holds.
    void TypeInto(const std::string& name, const std::string& text);
    // Empties the edit `name`, gives it the focus and types.
    void ReplaceText(const std::string& name, const std::string& text);
    void Drop(const std::vector<std::string>& paths);
    void Flush();
    // Delivers posted messages until no job runs (at most ~60 s).
    void WaitForJob();
    // The same, at most ~30 s.
    void Settle();

    // ---- What the dialogs showed ----

    // The texts of the message boxes shown so far, and a clear.
    std::vector<std::string> Messages() const;
    const DuiLib::DialogRecord* LastMessage() const;
    void ClearMessages();
    // The message texts shown since the last call.
    std::vector<std::string> TakeMessages();

    DuiLib::ScriptedDialogs* dialogs_ = nullptr;
    DuiLib::ScriptedDialogs*& dialogs = dialogs_;
    std::unique_ptr<ui::AppContext> app_;
    std::unique_ptr<ui::AppContext>& app = app_;
    MainWindow main{app_};
    std::filesystem::path dir_;
    std::string dir;  // dir_ as text
    std::string vaultPath;
    std::vector<std::string> opened_;  // what a preview or an address would open
    std::vector<std::string>& opened = opened_;

  private:
    // Waits (delivering posted messages) while a job runs, at most `ms`.
    void WaitWhileJob(int ms);
    size_t seenRecords_ = 0;
};

}  // namespace windowtest

namespace apptest {
using WindowTest = windowtest::WindowFixture;
}  // namespace apptest

namespace librarytest {

using windowtest::kPassword;

// The fixture, started on the library page of a new vault; TypeInto
// replaces a field's text, as its tests expect.
class LibraryTest : public windowtest::WindowFixture {
  protected:
    void SetUp() override {
        WindowFixture::SetUp();
        OpenLibrary();
    }
    void TypeInto(const std::string& name, const std::string& text) { ReplaceText(name, text); }
};

// Text of a file.
std::string ReadAll(const std::string& path);
// Decoded texts of a stored field.
std::string Text(const std::string& stored);

}  // namespace librarytest
