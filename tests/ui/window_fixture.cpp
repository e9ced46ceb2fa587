/*
 * Provides the WindowFixture helpers the UI tests share. SetUp loads the embedded skin, gives each
 * test its own temporary folder, points TMPDIR, HOME and XDG_CONFIG_HOME into it, and builds a
 * fresh AppContext. TearDown stops the main window's job, destroys and deletes the window, then
 * removes the folder. In between, helpers make vault and plain files there, open the windows, and
 * send input to control centres, flushing pending events after each action. Others wait for the
 * background job and read message-box texts from the dialog records that kittest::Setup returns.
 * librarytest adds whole-file reading and stored-text decoding.
 */
#include "window_fixture.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

#include "harness.h"
#include "kit/paint_manager.h"
#include "kit/qt/input_driver.h"
#include "kit/skin.h"
#include "ui/previews.h"
#include "vault/stored_text.h"
#include "vault/vault.h"

// Zip archive of the skin linked into the test binary, with its length; SetUp hands both to
// CSkin::FromZip.
extern const unsigned char corvex_skin[];
extern const unsigned long corvex_skin_size;

namespace windowtest {

using namespace DuiLib;

void WindowFixture::SetUp() {
    dialogs_ = &kittest::Setup();
    platform::Status status;
    CPaintManagerUI::SetSkin(CSkin::FromZip(corvex_skin, corvex_skin_size, &status));
    // The folder tests run in, taken before TMPDIR points into a test's own folder.
    static const std::filesystem::path base = std::filesystem::temp_directory_path();
    // The process id and test name keep folders apart across parallel runs and tests; remove_all
    // clears leftovers from an earlier run of the same test.
    dir_ = base /
           ("corvex_app_test_" + std::to_string(::getpid()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_ / "tmp");
    std::filesystem::create_directories(dir_ / "home" / "Documents");
    dir = dir_.string();
    setenv("TMPDIR", P("tmp").c_str(), 1);
    setenv("HOME", P("home").c_str(), 1);
    setenv("XDG_CONFIG_HOME", P("home/.config").c_str(), 1);
    app_ = std::make_unique<ui::AppContext>();
    app_->online.reports = false;
    app_->settings = std::make_unique<platform::SettingsFile>(P("Corvex.ini"));
    app_->previewPrefix = ui::PreviewPrefix();
    // Opening a file with the default app is only recorded in opened_ and always reports success,
    // so nothing is launched.
    app_->openWithDefaultApp = [this](const std::string& path) {
        opened_.push_back(path);
        return platform::Status::Ok();
    };
}

void WindowFixture::TearDown() {
    // The job is stopped and previews removed before the window is destroyed. Flush lets the
    // destroy's messages be handled before the object is deleted.
    if (ui::CMainWnd* main = app_->mainWnd) {
        main->StopJob();
        main->previews().RemoveAll();
        DestroyWindow(main);
        Flush();
        delete main;
    }
    app_.reset();
    std::filesystem::remove_all(dir_);
}

// Writes the file in chunks of at most 4096 bytes: 3000 bytes is one write, 5000 is 4096 then 904.
// The pattern seed + i % 23 repeats every 23 bytes, so files of one size written with different
// seeds differ.
void WindowFixture::WriteFile(const std::string& path, size_t bytes, char seed) const {
    std::ofstream out(path, std::ios::binary);
    std::string block(4096, seed);
    for (size_t i = 0; i < block.size(); ++i) block[i] = static_cast<char>(seed + i % 23);
    while (bytes > 0) {
        size_t n = bytes < block.size() ? bytes : block.size();
        out.write(block.data(), static_cast<std::streamsize>(n));
        bytes -= n;
    }
}

// Asserts inside this void helper end it early on failure; the caller's test is already marked
// failed.
void WindowFixture::MakeVault(const std::string& path, const std::string& password,
                           const std::string& unlockFile) const {
    vault::Vault v;
    ASSERT_TRUE(v.Create(path, password, unlockFile)) << v.last_error().message();
    ASSERT_TRUE(v.AddDefaults());
}

// Returns a folder where creating a file fails with EACCES, or an empty string when none could be
// made. Root ignores the 0555 mode, so root uses /sys/kernel instead.
std::string WindowFixture::UnwritableFolder() const {
    std::string folder = P("locked");
    if (::geteuid() == 0) {
        folder = "/sys/kernel";
    } else {
        std::filesystem::create_directories(folder);
        std::filesystem::permissions(folder, std::filesystem::perms(0555));
    }
    const std::string probe = folder + "/.corvex-probe";
    int fd = ::open(probe.c_str(), O_CREAT | O_EXCL | O_WRONLY, 0600);
    // errno is saved right after open, before close or unlink could change it.
    int err = errno;
    // The probe was created, so the folder is writable after all: the probe is removed and no
    // folder is returned.
    if (fd >= 0) {
        ::close(fd);
        ::unlink(probe.c_str());
        return std::string();
    }
    return err == EACCES ? folder : std::string();
}

void WindowFixture::UseDocumentsFolder() const {
    std::filesystem::create_directories(P("home/.config"));
    // Makes the XDG documents folder resolve to $HOME/Documents, which SetUp already created.
    std::ofstream(P("home/.config/user-dirs.dirs"))
        << "# written by xdg-user-dirs-update\nXDG_DOCUMENTS_DIR=\"$HOME/Documents\"\n";
}

void WindowFixture::LetGoOfVault() {
    // Library views are released first, only when the main window exists.
    if (app_->mainWnd) main().ReleaseLibraryViews();
    app_->vault.Attach("");
}

void WindowFixture::OpenWindows() {
    ASSERT_TRUE(app::CreateWindows(*app_, app::StartupState{}));
    Flush();
}

// Creates test.kdx with kPassword, starts on the unlock page, then verifies and loads the vault as
// that page would before showing the library.
void WindowFixture::OpenLibrary() {
    vaultPath = P("test.kdx");
    ASSERT_TRUE(app_->vault.Create(vaultPath, kPassword)) << app_->vault.last_error().ToString();
    // Started on its unlock page, then unlocked as that page does.
    ASSERT_TRUE(app_->vault.Attach(vaultPath)) << app_->vault.last_error().ToString();
    OpenWindows();
    ASSERT_EQ(Page(), "unlock");
    ASSERT_TRUE(app_->vault.VerifyPassword(kPassword));
    ASSERT_TRUE(app_->vault.Load()) << app_->vault.last_error().ToString();
    main->ShowLibraryPage(true);
    Settle();
}

void WindowFixture::Reload() {
    main->ShowLibraryPage(true);
    Settle();
}

const vault::GroupRecord* WindowFixture::AddGroup(int32_t parent, const std::string& name) {
    return app_->vault.AddGroup(app_->vault.NextGroupId(), parent, name);
}

std::string WindowFixture::WriteFile(const std::string& name, const std::string& bytes) const {
    std::string path = P(name);
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
}

// Checks the saved state on a copy of the vault file, so the app's own file is not opened twice.
// The static counter gives each copy a new name within the process, and EXPECT lets a copy be
// returned even when a step fails.
std::unique_ptr<vault::Vault> WindowFixture::OnDisk() {
    static int copies = 0;
    std::string copy = P("check-" + std::to_string(++copies) + ".kdx");
    std::ofstream(copy, std::ios::binary) << librarytest::ReadAll(vaultPath);
    auto v = std::make_unique<vault::Vault>();
    EXPECT_TRUE(v->Attach(copy)) << v->last_error().ToString();
    EXPECT_TRUE(v->VerifyPassword(kPassword));
    EXPECT_TRUE(v->Load()) << v->last_error().ToString();
    return v;
}

int WindowFixture::NodeIndex(int library, const std::string& name) {
    CTreeViewUI* tree = Tree(library);
    for (int i = 0; i < tree->GetCount(); ++i) {
        auto* node = static_cast<CTreeNodeUI*>(tree->GetItemAt(i));
        // Only nodes with a nonzero tag are matched; -1 when no such node has the name.
        if (node->GetTag() && node->GetItemText() == name) return i;
    }
    return -1;
}

std::vector<std::string> WindowFixture::Column(CTrackListUI* list, const char* cell) {
    std::vector<std::string> texts;
    // Rows in view are read from their cells; the others (a model list has
    // controls only for rows in view) from the same column of the model.
    int column = -1;
    // The column index comes from the first row control offering the Container interface; the loop
    // stops once it is found.
    for (int i = 0; i < list->GetCount() && column < 0; ++i) {
        auto* row = static_cast<CContainerUI*>(list->GetItemAt(i) ? list->GetItemAt(i)->GetInterface("Container") : nullptr);
        if (row) column = row->GetItemIndex(main->pm().FindSubControlByName(row, cell));
    }
    for (int i = 0; i < list->GetCount(); ++i) {
        if (CControlUI* row = list->GetItemAt(i)) {
            CControlUI* c = main->pm().FindSubControlByName(row, cell);
            texts.push_back(c ? c->GetText() : "?");
        } else {
            // "?" marks a row with neither a control nor a known column.
            texts.push_back(column >= 0 ? list->GetCellText(i, column) : "?");
        }
    }
    return texts;
}

void WindowFixture::Click(const std::string& name) {
    CControlUI* control = Find(name);
    ASSERT_NE(control, nullptr) << name;
    Click(&main(), control);
}

void WindowFixture::Click(HWND window, CControlUI* control) {
    // Refuses hidden controls, clicks the control's centre, then flushes. ClickOn only requires a
    // non-null control.
    ASSERT_TRUE(control->IsVisible()) << control->GetName();
    input::Click(window, input::Center(control->GetPos()));
    Flush();
}

void WindowFixture::ClickOn(CControlUI* control) {
    ASSERT_TRUE(control);
    input::Click(main, input::Center(control->GetPos()));
    Flush();
}

void WindowFixture::ClickOn(const std::string& name) { ClickOn(Find(name)); }

void WindowFixture::TypeInto(const std::string& name, const std::string& text) {
    // The click focuses the edit so the typed text goes into it.
    Click(name);
    input::Type(&main(), text);
    Flush();
}

void WindowFixture::ReplaceText(const std::string& name, const std::string& text) {
    auto* edit = Find<CEditUI>(name);
    ASSERT_TRUE(edit) << name;
    // Clearing the text before typing makes the result exactly text, whatever the edit held.
    edit->SetText(std::string());
    edit->SetFocus();
    Flush();
    input::Type(main, text);
    Flush();
}

void WindowFixture::Drop(const std::vector<std::string>& paths) {
    input::Drop(&main(), paths, POINT{600, 400});
    Flush();
}

void WindowFixture::Flush() { input::Flush(); }

// Polls every 5 ms, flushing each time, until there is no main window, the job ends or ms pass; a
// final Flush handles what the job left.
void WindowFixture::WaitWhileJob(int ms) {
    auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (main && main->JobRunning() && std::chrono::steady_clock::now() < until) {
        Flush();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    Flush();
}

void WindowFixture::WaitForJob() { WaitWhileJob(60000); }

void WindowFixture::Settle() {
    Flush();
    WaitWhileJob(30000);
}

std::vector<std::string> WindowFixture::Messages() const {
    std::vector<std::string> texts;
    for (const DialogRecord& r : dialogs_->records) {
        if (r.kind == DialogRecord::Kind::kMessageBox) texts.push_back(r.text);
    }
    return texts;
}

const DialogRecord* WindowFixture::LastMessage() const {
    for (auto it = dialogs_->records.rbegin(); it != dialogs_->records.rend(); ++it) {
        if (it->kind == DialogRecord::Kind::kMessageBox) return &*it;
    }
    return nullptr;
}

void WindowFixture::ClearMessages() {
    dialogs_->records.clear();
    // Resetting the count makes TakeMessages start from the first record again.
    seenRecords_ = 0;
}

// Returns only message boxes recorded since the last call; seenRecords_ also moves past records of
// other kinds.
std::vector<std::string> WindowFixture::TakeMessages() {
    std::vector<std::string> texts;
    for (; seenRecords_ < dialogs_->records.size(); ++seenRecords_) {
        const DialogRecord& r = dialogs_->records[seenRecords_];
        if (r.kind == DialogRecord::Kind::kMessageBox) texts.push_back(r.text);
    }
    return texts;
}

// The create body is checked first, then unlock, then library; "none" when no body is visible.
std::string WindowFixture::Page() {
    if (Find("createKDXBody")->IsVisible()) return "create";
    if (Find("loginKDXBody")->IsVisible()) return "unlock";
    if (Find("mainBody")->IsVisible()) return "library";
    return "none";
}

}  // namespace windowtest

namespace librarytest {

std::string ReadAll(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

// Decodes a stored text value into plain text.
std::string Text(const std::string& stored) {
    std::string text;
    vault::DecodeText(stored, &text);
    return text;
}

}  // namespace librarytest
