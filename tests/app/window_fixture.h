#pragma once

// Runs the program's real windows offscreen against real vault files in a
// temporary folder: the real skin, scripted dialogs, input through the kit's
// input driver, and the outcome read back from disk through the vault API.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/corvex_startup.h"
#include "kit/dialogs.h"
#include "ui/app_context.h"
#include "ui/create_page.h"
#include "ui/file_library.h"
#include "ui/group_trees.h"
#include "ui/main_wnd.h"
#include "ui/password_library.h"
#include "ui/unlock_page.h"
#include "ui/modify_pwd_wnd.h"
#include "ui/process_wnd.h"

namespace apptest {

class WindowTest : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;

    // A path in the test's folder.
    std::string P(const std::string& name) const { return (dir_ / name).string(); }
    // Writes a file with `bytes` bytes of a fixed pattern.
    void WriteFile(const std::string& path, size_t bytes, char seed = 'a') const;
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
    // Creates the windows as start-up does (the vault as the context holds it).
    void OpenWindows();
    ui::CMainWnd& main() { return *app_->mainWnd; }
    DuiLib::CControlUI* Find(const std::string& name);

    // Input through the kit's driver, then everything posted is delivered.
    void Click(const std::string& name);
    void Click(DuiLib::HWND window, DuiLib::CControlUI* control);
    void TypeInto(const std::string& name, const std::string& text);
    void Drop(const std::vector<std::string>& paths);
    void Flush();
    // Delivers posted messages until no job runs (at most ~60 s).
    void WaitForJob();

    // The texts of the message boxes shown so far, and a clear.
    std::vector<std::string> Messages() const;
    const DuiLib::DialogRecord* LastMessage() const;
    void ClearMessages();

    // Which page shows: "create", "unlock", "library".
    std::string Page();

    DuiLib::ScriptedDialogs* dialogs_ = nullptr;
    std::unique_ptr<ui::AppContext> app_;
    std::filesystem::path dir_;
    std::vector<std::string> opened_;  // what a preview would open
};

}  // namespace apptest
