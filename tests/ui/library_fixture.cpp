/*
 * Test fixture for the library page. SetUp makes a new vault in a fresh temporary folder, opens
 * the main window and the group editor on it and shows the library page; TearDown stops any job,
 * destroys the window and removes the folder. The helpers act on the window by clicking and typing
 * through the input driver, wait for background jobs with Settle, and read back list columns, the
 * message boxes the dialog stub recorded, and a copy of the vault file from disk.
 */
#include "library_fixture.h"

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

#include "harness.h"
#include "kit/paint_manager.h"
#include "kit/skin.h"
#include "platform/file_system.h"
#include "ui/process_wnd.h"
#include "vault/stored_text.h"

namespace librarytest {

using namespace DuiLib;
namespace in = DuiLib::input;

std::string ReadAll(const std::string& path) {
    // A file that cannot be opened gives an empty string.
    std::ifstream f(path, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

std::string Text(const std::string& stored) {
    std::string text;
    vault::DecodeText(stored, &text);
    return text;
}

void LibraryTest::SetUp() {
    dialogs = &kittest::Setup();
    platform::Status status;
    CPaintManagerUI::SetSkin(CSkin::FromFolder(CORVEX_SOURCE_DIR "/ui/skin", &status));
    char tmpl[] = "/tmp/corvex-library-XXXXXX";
    // mkdtemp fills in the X's in place and creates the folder; if it fails the test stops here.
    ASSERT_TRUE(::mkdtemp(tmpl));
    dir = tmpl;
    vaultPath = dir + "/test.kdx";

    app = new ui::AppContext;
    app->online.reports = false;
    // Instead of starting another program, each target is recorded in opened for the tests to
    // check.
    app->openWithDefaultApp = [this](const std::string& target) {
        opened.push_back(target);
        return platform::Status::Ok();
    };
    app->previewPrefix = "corvex-test-preview-";
    // The vault is created and loaded before the window, so the window opens on its entries.
    ASSERT_TRUE(app->vault.Create(vaultPath, kPassword)) << app->vault.last_error().ToString();
    ASSERT_TRUE(app->vault.Load());

    main = new ui::CMainWnd(*app);
    app->mainWnd = main;
    ASSERT_TRUE(main->Create(nullptr, app->caption, UI_WNDSTYLE_FRAME, WS_EX_ACCEPTFILES));
    ASSERT_TRUE(ui::MakeDialog(*app, app->groupEditWnd));
    main->ShowLibraryPage(true);
    Settle();
}

void LibraryTest::TearDown() {
    // main is checked because a failed assertion in SetUp can return before the window is made;
    // the job is stopped before the window goes away.
    if (main) {
        main->StopJob();
        DestroyWindow(main);
        in::Flush();
        delete main;
    }
    delete app;
    std::string cmd = "rm -rf '" + dir + "'";
    // dir is empty when SetUp stopped before the folder was made, and then nothing is removed.
    if (!dir.empty()) std::system(cmd.c_str());
}

void LibraryTest::Settle() {
    // Events are pumped until no job runs or 30 seconds pass; the last flush handles what the
    // job's end left queued.
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    do {
        in::Flush();
        if (!main->JobRunning()) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    } while (std::chrono::steady_clock::now() < until);
    in::Flush();
}

void LibraryTest::ClickOn(CControlUI* control) {
    ASSERT_TRUE(control);
    // The click goes to the centre of the control's current position, so the control has to be
    // laid out and visible.
    in::Click(main, in::Center(control->GetPos()));
    in::Flush();
}

void LibraryTest::ClickOn(const std::string& name) { ClickOn(main->pm().FindControl(name)); }

void LibraryTest::TypeInto(const std::string& name, const std::string& text) {
    auto* edit = Find<CEditUI>(name);
    ASSERT_TRUE(edit) << name;
    // Old text is cleared first, so the typed text replaces it.
    edit->SetText(std::string());
    edit->SetFocus();
    in::Flush();
    in::Type(main, text);
    in::Flush();
}

int LibraryTest::NodeIndex(int library, const std::string& name) {
    CTreeViewUI* tree = Tree(library);
    for (int i = 0; i < tree->GetCount(); ++i) {
        auto* node = static_cast<CTreeNodeUI*>(tree->GetItemAt(i));
        // Only nodes with a nonzero tag are compared; -1 when none matches.
        if (node->GetTag() && node->GetItemText() == name) return i;
    }
    return -1;
}

std::vector<std::string> LibraryTest::Column(CTrackListUI* list, const char* cell) {
    std::vector<std::string> texts;
    // Rows in view are read from their cells; the others (a model list has
    // controls only for rows in view) from the same column of the model.
    int column = -1;
    // The column index comes from the first entry that has a row control. With controls for rows 0
    // to 9 only, row 0 gives the column and rows from 10 on are read from the model; "?" when
    // neither works.
    for (int i = 0; i < list->GetCount() && column < 0; ++i) {
        auto* row = static_cast<CContainerUI*>(list->GetItemAt(i) ? list->GetItemAt(i)->GetInterface("Container") : nullptr);
        if (row) column = row->GetItemIndex(main->pm().FindSubControlByName(row, cell));
    }
    for (int i = 0; i < list->GetCount(); ++i) {
        if (CControlUI* row = list->GetItemAt(i)) {
            CControlUI* c = main->pm().FindSubControlByName(row, cell);
            texts.push_back(c ? c->GetText() : "?");
        } else {
            texts.push_back(column >= 0 ? list->GetCellText(i, column) : "?");
        }
    }
    return texts;
}

std::vector<std::string> LibraryTest::TakeMessages() {
    std::vector<std::string> texts;
    // seenRecords_ keeps how far the records were read, so each message box is answered by one
    // call only.
    for (; seenRecords_ < dialogs->records.size(); ++seenRecords_) {
        const DialogRecord& r = dialogs->records[seenRecords_];
        if (r.kind == DialogRecord::Kind::kMessageBox) texts.push_back(r.text);
    }
    return texts;
}

std::unique_ptr<vault::Vault> LibraryTest::OnDisk() {
    static int copies = 0;
    // Each check opens its own numbered copy, so the vault file the window uses is never attached
    // twice; the counter runs on across tests.
    std::string copy = dir + "/check-" + std::to_string(++copies) + ".kdx";
    std::ofstream(copy, std::ios::binary) << ReadAll(vaultPath);
    auto v = std::make_unique<vault::Vault>();
    EXPECT_TRUE(v->Attach(copy)) << v->last_error().ToString();
    EXPECT_TRUE(v->VerifyPassword(kPassword));
    EXPECT_TRUE(v->Load()) << v->last_error().ToString();
    return v;
}

const vault::GroupRecord* LibraryTest::AddGroup(int32_t parent, const std::string& name) {
    // The new group takes the vault's next free id.
    return app->vault.AddGroup(app->vault.NextGroupId(), parent, name);
}

void LibraryTest::Reload() {
    // Showing the page again rebuilds it from the vault, and Settle waits for any job this starts.
    main->ShowLibraryPage(true);
    Settle();
}

std::string LibraryTest::WriteFile(const std::string& name, const std::string& bytes) {
    std::string path = dir + "/" + name;
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
}

}  // namespace librarytest
