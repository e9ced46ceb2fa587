// The window with a vault that a sync tool replaces underneath it (a newer
// copy written beside the vault and renamed over it): what the person saves
// goes into the new file next to what the copy brought, the window shows
// what the disk holds, and a copy with another password locks the vault.

#include <stdio.h>

#include <fstream>
#include <iterator>

#include "kit/controls/list.h"
#include "kit/qt/input_driver.h"
#include "ui/password_library.h"
#include "ui/texts.h"
#include "ui/track_list.h"
#include "ui/vault_watch.h"
#include "vault/stored_text.h"
#include "vault/vault.h"
#include "window_fixture.h"

namespace apptest {
namespace {

using namespace DuiLib;

constexpr char kPassword[] = "secret1";

class VaultWatchTest : public WindowTest {
  protected:
    void SetUp() override {
        WindowTest::SetUp();
        MakeVault(P("v.kdx"), kPassword);
        ASSERT_TRUE(app_->vault.Attach(P("v.kdx")));
        OpenWindows();
        TypeInto("editPasswordLogin", kPassword);
        Click("btnUnlockLogin");
        ASSERT_EQ(Page(), "library");
        main().passwords().Show();
        Flush();
    }

    // Another computer's copy with `title` added (with `password`, or the
    // copy re-made with that password), written beside and renamed over.
    void SyncReplace(const std::string& title, const std::string& password = kPassword) {
        const std::string beside = P(".v.kdx.sync");
        vault::Vault other;
        if (password == kPassword) {
            std::filesystem::copy_file(P("v.kdx"), beside);
            ASSERT_TRUE(other.Attach(beside) && other.VerifyPassword(password) && other.Load());
        } else {
            ASSERT_TRUE(other.Create(beside, password));
            ASSERT_TRUE(other.AddDefaults());
        }
        ASSERT_NE(other.AddEntry(vault::kPasswordRootId, title, "", "", "", ""), nullptr);
        other.Attach("");
        ASSERT_EQ(::rename(beside.c_str(), P("v.kdx").c_str()), 0);
    }

    // The titles the entry list shows.
    std::vector<std::string> ListTitles() {
        auto* list = static_cast<CTrackListUI*>(Find("listItems"));
        std::vector<std::string> titles;
        for (int i = 0; i < list->GetCount(); ++i) {
            CControlUI* c = main().pm().FindSubControlByName(list->GetItemAt(i), "item_title");
            titles.push_back(c ? c->GetText() : "?");
        }
        return titles;
    }

    // The titles in the vault file, read as the next program would.
    std::vector<std::string> TitlesOnDisk() {
        LetGoOfVault();
        vault::Vault v;
        EXPECT_TRUE(v.Attach(P("v.kdx")) && v.VerifyPassword(kPassword) && v.Load());
        std::vector<std::string> titles;
        for (const vault::PasswordEntry& e : v.entries()) {
            std::string t;
            vault::DecodeText(e.title, &t);
            titles.push_back(t);
        }
        return titles;
    }

    static bool Has(const std::vector<std::string>& v, const std::string& s) {
        return std::find(v.begin(), v.end(), s) != v.end();
    }
};

TEST_F(VaultWatchTest, EntrySavedAfterTheVaultWasReplacedKeepsBoth) {
    // The person starts typing; meanwhile the sync tool brings a newer copy.
    TypeInto("editTitle", "typed here");
    SyncReplace("from the laptop");
    main().watch().Poll();  // unsaved text: nothing is reloaded under it
    EXPECT_FALSE(Has(ListTitles(), "from the laptop"));
    Click("btnSaveItem");
    Flush();
    EXPECT_TRUE(Messages().empty()) << Messages().front();
    EXPECT_TRUE(Has(ListTitles(), "from the laptop"));
    EXPECT_TRUE(Has(ListTitles(), "typed here"));
    auto disk = TitlesOnDisk();
    EXPECT_TRUE(Has(disk, "from the laptop"));
    EXPECT_TRUE(Has(disk, "typed here"));
}

TEST_F(VaultWatchTest, EditOfAnEntryChangedThereIsKeptBesideIt) {
    auto* list = static_cast<CTrackListUI*>(Find("listItems"));
    list->SelectItem(0, false, true);
    Flush();
    const std::string original = Find("editTitle")->GetText();
    // The other computer changed the same entry.
    {
        const std::string beside = P(".v.kdx.sync");
        std::filesystem::copy_file(P("v.kdx"), beside);
        vault::Vault other;
        ASSERT_TRUE(other.Attach(beside) && other.VerifyPassword(kPassword) && other.Load());
        ASSERT_TRUE(other.EditEntry(&other.entries().front(), "theirs", "", "", "", ""));
        other.Attach("");
        ASSERT_EQ(::rename(beside.c_str(), P("v.kdx").c_str()), 0);
    }
    TypeInto("editTitle", " (mine)");  // typed after the title shown
    Click("btnSaveItem");
    Flush();
    ASSERT_EQ(Messages().size(), 1u);
    EXPECT_EQ(Messages().front().rfind(ui::texts::kVaultReplacedKeptBoth, 0), 0u)
        << Messages().front();
    auto disk = TitlesOnDisk();
    EXPECT_TRUE(Has(disk, "theirs"));
    EXPECT_TRUE(Has(disk, original + " (mine)")) << ::testing::PrintToString(disk);
    EXPECT_FALSE(Has(disk, original));
}

TEST_F(VaultWatchTest, WatchShowsWhatTheDiskHoldsAndLocksForAnotherPassword) {
    main().watch().Poll();  // unchanged: nothing happens
    SyncReplace("synced");
    main().watch().Poll();
    EXPECT_TRUE(Has(ListTitles(), "synced"));
    EXPECT_TRUE(Messages().empty());
    // The lock moved to the new file: another program is kept out of it.
    {
        vault::Vault other;
        EXPECT_FALSE(other.Attach(P("v.kdx")));
        EXPECT_TRUE(other.last_error().IsBusy());
    }

    SyncReplace("changed password", "another-pw");
    const std::string synced = [&] {
        std::ifstream in(P("v.kdx"), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }();
    main().watch().Poll();
    EXPECT_EQ(Page(), "unlock");
    ASSERT_EQ(Messages().size(), 1u);
    EXPECT_EQ(Messages().front(), ui::texts::kVaultReplacedOtherPassword);
    TypeInto("editPasswordLogin", "another-pw");
    Click("btnUnlockLogin");
    EXPECT_EQ(Page(), "library");
    main().passwords().Show();
    Flush();
    EXPECT_TRUE(Has(ListTitles(), "changed password"));
    std::ifstream in(P("v.kdx"), std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), synced);
}

}  // namespace
}  // namespace apptest
