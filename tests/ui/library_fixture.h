#pragma once

// The real main window on a real vault file in a private temporary folder,
// opened on the library page, with scripted dialogs and a recording opener.
// Outcomes are checked on disk through a second Vault reading a copy of the
// file (the window's Vault keeps the file locked).

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "kit/dialogs.h"
#include "kit/qt/input_driver.h"
#include "ui/app_context.h"
#include "ui/group_edit_wnd.h"
#include "ui/file_library.h"
#include "ui/group_trees.h"
#include "ui/main_wnd.h"
#include "ui/password_library.h"

namespace librarytest {

inline constexpr char kPassword[] = "secret-pass";

class LibraryTest : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;

    // Runs the window's loop until nothing is pending (and a running job has ended).
    void Settle();
    // Press and release on the centre of the control called `name` of the main window.
    void ClickOn(const std::string& name);
    void ClickOn(DuiLib::CControlUI* control);
    // Gives an edit the focus and types into it (replacing what it held).
    void TypeInto(const std::string& name, const std::string& text);
    template <class T>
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
    // The message texts the dialogs showed since the last call.
    std::vector<std::string> TakeMessages();
    // The vault as its file holds it now (a copy, opened with the password).
    std::unique_ptr<vault::Vault> OnDisk();
    // Adds entries and groups directly through the vault, then refreshes the page.
    const vault::GroupRecord* AddGroup(int32_t parent, const std::string& name);
    void Reload();
    std::string WriteFile(const std::string& name, const std::string& bytes);

    std::string dir;
    std::string vaultPath;
    DuiLib::ScriptedDialogs* dialogs = nullptr;
    ui::AppContext* app = nullptr;
    ui::CMainWnd* main = nullptr;
    std::vector<std::string> opened;  // what the opener was asked to open

  private:
    size_t seenRecords_ = 0;
};

// Text of a file.
std::string ReadAll(const std::string& path);
// Decoded texts of a stored field.
std::string Text(const std::string& stored);

}  // namespace librarytest
