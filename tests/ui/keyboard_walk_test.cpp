// The whole way from a new vault to a stored file with the keyboard alone:
// create, unlock, add a password entry, add a file. Every control the focus
// lands on is checked for what a screen reader would say about it.

#include <QAccessible>
#include <QAccessibleInterface>
#include <cstdio>
#include <filesystem>
#include <set>

#include "kit/control.h"
#include "kit/paint_manager.h"
#include "kit/qt/input_driver.h"
#include "kit/qt/qt_accessible.h"
#include "vault/stored_text.h"
#include "vault/vault.h"
#include "window_fixture.h"

namespace apptest {
namespace {

namespace in = DuiLib::input;
using DuiLib::IDNO;
using DuiLib::IDOK;
using DuiLib::VK_RETURN;
using DuiLib::VK_SPACE;
using DuiLib::VK_TAB;

// One step: Tab until `target` has the focus, type `text` into it, then press `key`.
struct Step {
    const char* target;
    const char* text;
    int key;
};

class KeyboardWalkTest : public WindowTest {
  protected:
    void SetUp() override {
        WindowTest::SetUp();
        UseDocumentsFolder();
    }

    DuiLib::CControlUI* Focused() { return main().pm().GetFocus(); }

    // The focused control's accessible name and role, checked and logged.
    void CheckFocusedForReaders() {
        static const std::set<QAccessible::Role> kSensible = {
            QAccessible::PushButton, QAccessible::RadioButton, QAccessible::CheckBox,
            QAccessible::EditableText, QAccessible::List, QAccessible::ListItem,
            QAccessible::Tree, QAccessible::TreeItem, QAccessible::PageTab,
            QAccessible::ComboBox, QAccessible::Table};
        DuiLib::CControlUI* focus = Focused();
        ASSERT_NE(focus, nullptr);
        QAccessibleInterface* a = DuiLib::AccessibleOf(focus);
        ASSERT_NE(a, nullptr) << focus->GetName();
        const QString name = a->text(QAccessible::Name);
        std::printf("  %-24s | %-20s | role 0x%02x\n", focus->GetName().c_str(),
                    name.toStdString().c_str(), static_cast<unsigned>(a->role()));
        EXPECT_FALSE(name.trimmed().isEmpty()) << focus->GetName();
        EXPECT_TRUE(kSensible.count(a->role())) << focus->GetName() << " role " << a->role();
        EXPECT_TRUE(a->state().focused) << focus->GetName();
    }

    // Presses Tab until the named control has the focus (at most one round).
    void TabTo(const std::string& name) {
        for (int i = 0; i < 40; ++i) {
            DuiLib::CControlUI* focus = Focused();
            if (focus && focus->GetName() == name && focus->IsVisible()) return;
            in::Key(&main(), VK_TAB);
            Flush();
            CheckFocusedForReaders();
        }
        FAIL() << "Tab never reaches " << name;
    }

    void Walk(std::initializer_list<Step> steps) {
        for (const Step& s : steps) {
            SCOPED_TRACE(s.target);
            TabTo(s.target);
            if (HasFatalFailure()) return;
            CheckFocusedForReaders();  // also where the page put the focus itself
            if (s.text && *s.text) {
                in::Type(&main(), s.text);
                Flush();
            }
            if (s.key) {
                in::Key(&main(), s.key);
                Flush();
            }
        }
    }

    // Closes the program's windows and starts them again on the vault at `path`.
    void Restart(const std::string& path) {
        LetGoOfVault();
        DestroyWindow(app_->mainWnd);
        Flush();
        delete app_->mainWnd;
        app_->mainWnd = nullptr;
        ASSERT_TRUE(app_->vault.Attach(path));
        OpenWindows();
    }

    std::unique_ptr<vault::Vault> OnDisk(const std::string& path, const std::string& password) {
        auto v = std::make_unique<vault::Vault>();
        EXPECT_TRUE(v->Attach(path)) << v->last_error().message();
        EXPECT_TRUE(v->VerifyPassword(password));
        EXPECT_TRUE(v->Load());
        return v;
    }
};

TEST_F(KeyboardWalkTest, CreateUnlockAddEntryAndFileWithKeysAlone) {
    const std::string path = P("home/Documents/MyCoffer.kdx");
    const std::string password = "keys-only1";
    OpenWindows();
    ASSERT_EQ(Page(), "create");
    std::printf("  control                  | accessible name      | role\n");

    // 1. A new vault at the proposed place.
    Walk({{"editPasswordCreate", password.c_str(), 0},
          {"editPasswordReCreate", password.c_str(), 0},
          {"btnCommitCreate", nullptr, VK_RETURN}});
    ASSERT_EQ(Page(), "library");
    {
        LetGoOfVault();
        auto v = OnDisk(path, password);
        EXPECT_EQ(v->entries().size(), 2u);  // the two sample entries
    }

    // 2. Started again, unlocked by typing the password and Enter.
    Restart(path);
    ASSERT_EQ(Page(), "unlock");
    Walk({{"editPasswordLogin", password.c_str(), VK_RETURN}});
    ASSERT_EQ(Page(), "library");

    // 3. A password entry through the editor.
    Walk({{"optItemLib", nullptr, VK_SPACE},
          {"editTitle", "Keyboard 键盘", 0},
          {"btnSaveItem", nullptr, VK_SPACE}});
    {
        LetGoOfVault();
        auto v = OnDisk(path, password);
        std::set<std::string> titles;
        for (const auto& e : v->entries()) {
            std::string title;
            vault::DecodeText(e.title, &title);
            titles.insert(title);
        }
        EXPECT_EQ(v->entries().size(), 3u);
        EXPECT_TRUE(titles.count("Keyboard 键盘"));
    }

    // 4. A file added through the open dialog.
    Restart(path);
    Walk({{"editPasswordLogin", password.c_str(), VK_RETURN}});
    ASSERT_EQ(Page(), "library");
    const std::string source = P("notes.txt");
    WriteFile(source, 3000);
    dialogs_->opened = {{source}};
    dialogs_->answers = {IDNO, IDOK};
    Walk({{"optFileLib", nullptr, VK_SPACE}, {"btnAddFile", nullptr, VK_RETURN}});
    WaitForJob();
    ASSERT_FALSE(Messages().empty());
    EXPECT_EQ(Messages().back(), "已将 1 个文件安全存入保险箱");
    EXPECT_TRUE(std::filesystem::exists(source));
    LetGoOfVault();
    auto v = OnDisk(path, password);
    std::vector<std::string> stored;
    for (const vault::FileEntry& f : v->files()) {
        std::string name;
        vault::DecodeText(f.name, &name);
        if (f.status == vault::kFileStored) stored.push_back(name);
    }
    EXPECT_EQ(stored, std::vector<std::string>{"notes.txt"});
}

}  // namespace
}  // namespace apptest
