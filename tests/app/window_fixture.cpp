/*
 * Gives each window test its own folder under the system temporary folder, with HOME, TMPDIR and
 * XDG_CONFIG_HOME pointed into it, and an app context with its own settings file, reports off, the
 * real skin and a preview opener that only records paths. The helpers drive the main window
 * through the kit's input driver and call Flush after each action, so posted messages are handled
 * before the test checks anything. Message boxes are read back from the scripted dialogs' records,
 * and Page tells which body is visible. A test sets up its vault before OpenWindows; TearDown
 * takes down whatever main window is left.
 */
#include "window_fixture.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <fstream>
#include <thread>

#include "harness.h"
#include "kit/paint_manager.h"
#include "kit/qt/input_driver.h"
#include "kit/skin.h"
#include "ui/previews.h"
#include "vault/vault.h"

// The skin archive linked into the test binary, handed to the paint manager as a zip in SetUp.
extern const unsigned char corvex_skin[];
extern const unsigned long corvex_skin_size;

namespace apptest {

using namespace DuiLib;

void WindowTest::SetUp() {
    dialogs_ = &kittest::Setup();
    platform::Status status;
    CPaintManagerUI::SetSkin(CSkin::FromZip(corvex_skin, corvex_skin_size, &status));
    // The folder tests run in, taken before TMPDIR points into a test's own folder.
    static const std::filesystem::path base = std::filesystem::temp_directory_path();
    // The process id and the test name keep parallel runs and different tests apart; remove_all
    // then clears anything left from an earlier run with the same name.
    dir_ = base /
           ("corvex_app_test_" + std::to_string(::getpid()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_ / "tmp");
    std::filesystem::create_directories(dir_ / "home" / "Documents");
    setenv("TMPDIR", P("tmp").c_str(), 1);
    setenv("HOME", P("home").c_str(), 1);
    setenv("XDG_CONFIG_HOME", P("home/.config").c_str(), 1);
    app_ = std::make_unique<ui::AppContext>();
    app_->online.reports = false;
    app_->settings = std::make_unique<platform::SettingsFile>(P("Corvex.ini"));
    app_->previewPrefix = ui::PreviewPrefix();
    // Records the path and answers Ok, so the code that asked goes on as if the file had opened;
    // tests read opened_ to see what was asked.
    app_->openWithDefaultApp = [this](const std::string& path) {
        opened_.push_back(path);
        return platform::Status::Ok();
    };
}

// Skipped when a test already closed and deleted the main window and left mainWnd null. The
// running job is stopped and the previews removed before the window is destroyed; Flush delivers
// what the destroy posts before the object is deleted; the context, with its vault, goes before
// the folder is removed.
void WindowTest::TearDown() {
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

// Each byte of the 4096-byte block is seed + i % 23, so the pattern repeats every 23 bytes and
// another seed gives other contents of the same length. The file is written in block-sized pieces:
// 3000 bytes is one write of 3000, 5000 is 4096 then 904, and 0 leaves an empty file.
void WindowTest::WriteFile(const std::string& path, size_t bytes, char seed) const {
    std::ofstream out(path, std::ios::binary);
    std::string block(4096, seed);
    for (size_t i = 0; i < block.size(); ++i) block[i] = static_cast<char>(seed + i % 23);
    while (bytes > 0) {
        size_t n = bytes < block.size() ? bytes : block.size();
        out.write(block.data(), static_cast<std::streamsize>(n));
        bytes -= n;
    }
}

// A failed ASSERT here only returns from this helper. The Vault is a local, so it is gone when the
// helper returns.
void WindowTest::MakeVault(const std::string& path, const std::string& password,
                           const std::string& unlockFile) const {
    vault::Vault v;
    ASSERT_TRUE(v.Create(path, password, unlockFile)) << v.last_error().message();
    ASSERT_TRUE(v.AddDefaults());
}

// Modes do not stop root, so for root a sysfs folder is used instead. Either way the folder is
// probed with an exclusive create: if the file is made, writing is not refused, so the probe is
// removed and an empty string answered. errno is taken at once, before close or unlink can change
// it, and only EACCES counts as refused; any other error also answers empty.
std::string WindowTest::UnwritableFolder() const {
    std::string folder = P("locked");
    if (::geteuid() == 0) {
        folder = "/sys/kernel";
    } else {
        std::filesystem::create_directories(folder);
        std::filesystem::permissions(folder, std::filesystem::perms(0555));
    }
    const std::string probe = folder + "/.corvex-probe";
    int fd = ::open(probe.c_str(), O_CREAT | O_EXCL | O_WRONLY, 0600);
    int err = errno;
    if (fd >= 0) {
        ::close(fd);
        ::unlink(probe.c_str());
        return std::string();
    }
    return err == EACCES ? folder : std::string();
}

// HOME was pointed at the test folder in SetUp, so $HOME/Documents resolves to home/Documents
// there.
void WindowTest::UseDocumentsFolder() const {
    std::filesystem::create_directories(P("home/.config"));
    std::ofstream(P("home/.config/user-dirs.dirs"))
        << "# written by xdg-user-dirs-update\nXDG_DOCUMENTS_DIR=\"$HOME/Documents\"\n";
}

// The library views are released first, and only when a window exists; Attach with an empty path
// then lets go of the file.
void WindowTest::LetGoOfVault() {
    if (app_->mainWnd) main().ReleaseLibraryViews();
    app_->vault.Attach("");
}

void WindowTest::OpenWindows() {
    ASSERT_TRUE(app::CreateWindows(*app_, app::StartupState{}));
    Flush();
}

CControlUI* WindowTest::Find(const std::string& name) { return main().pm().FindControl(name); }

// The ASSERT stops before a null control is used and names the missing control in the failure.
void WindowTest::Click(const std::string& name) {
    CControlUI* control = Find(name);
    ASSERT_NE(control, nullptr) << name;
    Click(&main(), control);
}

// Hidden controls are refused. The click lands at the centre of the control's position in the
// given window.
void WindowTest::Click(HWND window, CControlUI* control) {
    ASSERT_TRUE(control->IsVisible()) << control->GetName();
    input::Click(window, input::Center(control->GetPos()));
    Flush();
}

// The click gives the field focus, so the typed text goes into it.
void WindowTest::TypeInto(const std::string& name, const std::string& text) {
    Click(name);
    input::Type(&main(), text);
    Flush();
}

void WindowTest::Drop(const std::vector<std::string>& paths) {
    // Always dropped at the same point of the main window.
    input::Drop(&main(), paths, POINT{600, 400});
    Flush();
}

void WindowTest::Flush() { input::Flush(); }

// Up to 6000 rounds of 10 ms, about 60 s; the last Flush runs whether the job ended or the limit
// was reached.
void WindowTest::WaitForJob() {
    for (int i = 0; i < 6000 && main().JobRunning(); ++i) {
        Flush();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    Flush();
}

std::vector<std::string> WindowTest::Messages() const {
    std::vector<std::string> texts;
    for (const DialogRecord& r : dialogs_->records) {
        if (r.kind == DialogRecord::Kind::kMessageBox) texts.push_back(r.text);
    }
    return texts;
}

// Scans from the newest record back and skips other kinds of dialog; nullptr when no message box
// was shown.
const DialogRecord* WindowTest::LastMessage() const {
    for (auto it = dialogs_->records.rbegin(); it != dialogs_->records.rend(); ++it) {
        if (it->kind == DialogRecord::Kind::kMessageBox) return &*it;
    }
    return nullptr;
}

// Clears records of every kind, not just message boxes.
void WindowTest::ClearMessages() { dialogs_->records.clear(); }

// Checked in this order and the first visible body wins; "none" when no body is visible.
std::string WindowTest::Page() {
    if (Find("createKDXBody")->IsVisible()) return "create";
    if (Find("loginKDXBody")->IsVisible()) return "unlock";
    if (Find("mainBody")->IsVisible()) return "library";
    return "none";
}

}  // namespace apptest
