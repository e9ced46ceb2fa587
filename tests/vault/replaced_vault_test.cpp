// A vault replaced underneath an open Vault, as sync tools do it: a newer
// copy written beside the vault and renamed over it. Nothing may go into the
// old file; the person's change is made again on the new one.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <utility>

#include "../jobs/job_fixture.h"
#include "vault/rekey_job.h"
#include "vault/recovery.h"

namespace jobs_test {
namespace {

using platform::Status;
using vault::kFileRootId;
using vault::kPasswordRootId;
using vault::PasswordEntry;
using vault::Vault;
using vault::VaultState;

std::string Title(const PasswordEntry& e) {
    std::string t;
    EXPECT_TRUE(vault::DecodeText(e.title, &t).ok());
    return t;
}

const PasswordEntry* FindEntry(const Vault& v, const std::string& title) {
    for (const PasswordEntry& e : v.entries())
        if (Title(e) == title) return &e;
    return nullptr;
}

std::vector<std::string> Titles(const Vault& v) {
    std::vector<std::string> out;
    for (const PasswordEntry& e : v.entries()) out.push_back(Title(e));
    return out;
}

// Writes `bytes` over the start of the file at `path`, in place.
void OverwriteInPlace(const std::string& path, const std::string& bytes) {
    std::unique_ptr<platform::File> f;
    ASSERT_TRUE(platform::FileSystem::Default()->Open(path, platform::OpenMode::kReadWrite, &f).ok());
    ASSERT_TRUE(f->WriteAt(0, bytes.data(), bytes.size()).ok());
}

class ReplacedVaultTest : public ::testing::Test {
  protected:
    void SetUp() override { CreateVault(v, path); }

    // Another computer's copy of the vault, changed by `change`, written
    // beside the vault and renamed over it.
    void SyncReplace(const std::function<void(Vault&)>& change,
                     const std::string& password = kPassword) {
        const std::string beside = dir / ".v.kdx.synctmp";
        WriteFile(beside, ReadFile(path));
        {
            Vault other;
            ASSERT_TRUE(OpenVault(other, beside, password)) << other.last_error().ToString();
            change(other);
        }
        ASSERT_EQ(::rename(beside.c_str(), path.c_str()), 0);
    }

    // What the file on disk holds, read as the next program would.
    std::vector<std::string> TitlesOnDisk() {
        Vault reader;
        v.Attach(dir / "none");  // lets go of the vault
        EXPECT_TRUE(OpenVault(reader, path)) << reader.last_error().ToString();
        return Titles(reader);
    }

    TempDir dir;
    std::string path = dir / "v.kdx";
    Vault v;
};

TEST_F(ReplacedVaultTest, SavedEntryGoesIntoTheSyncedCopy) {
    SyncReplace([](Vault& o) { ASSERT_NE(o.AddEntry(1, "from the laptop", "", "", "", ""), nullptr); });
    const PasswordEntry* mine = v.AddEntry(10, "typed here", "me", "pw-123456", "", "");
    ASSERT_NE(mine, nullptr) << v.last_error().ToString();
    EXPECT_EQ(v.reloads(), 1u);
    EXPECT_EQ(v.reload_note(), "");
    EXPECT_FALSE(v.file_replaced());
    std::string user;
    ASSERT_TRUE(v.DecryptField(mine->userName, &user));
    EXPECT_EQ(user, "me");
    EXPECT_NE(FindEntry(v, "from the laptop"), nullptr);

    // Later saves go to the new file as well.
    ASSERT_NE(v.AddGroup(v.NextGroupId(), 1, "later"), nullptr);
    EXPECT_EQ(v.reloads(), 1u);
    auto on_disk = TitlesOnDisk();
    EXPECT_NE(std::find(on_disk.begin(), on_disk.end(), "from the laptop"), on_disk.end());
    EXPECT_NE(std::find(on_disk.begin(), on_disk.end(), "typed here"), on_disk.end());
}

// Edits and deletions of an entry, against what the other computer did to it.
TEST_F(ReplacedVaultTest, EditAndDeleteAreReplayedByTheRule) {
    enum class There { kUnchanged, kChanged, kDeleted };
    enum class Here { kEdit, kDelete };
    struct Case {
        Here here;
        There there;
        std::vector<std::string> titles;  // the library afterwards
        bool noted;
    };
    const Case cases[] = {
        {Here::kEdit, There::kUnchanged, {"网易邮箱", "mine", "other"}, false},
        {Here::kEdit, There::kChanged, {"网易邮箱", "theirs", "other", "mine"}, true},
        {Here::kEdit, There::kDeleted, {"网易邮箱", "other", "mine"}, true},
        {Here::kDelete, There::kUnchanged, {"网易邮箱", "other"}, false},
        {Here::kDelete, There::kChanged, {"网易邮箱", "theirs", "other"}, true},
        {Here::kDelete, There::kDeleted, {"网易邮箱", "other"}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.here) * 10 + static_cast<int>(c.there));
        v.Attach(dir / "none");
        Vault fresh;
        ASSERT_TRUE(fresh.Create(path, kPassword));
        ASSERT_TRUE(fresh.AddDefaults());
        ASSERT_NE(fresh.AddEntry(1, "target", "u", "p", "", ""), nullptr);
        ASSERT_NE(fresh.AddEntry(1, "other", "", "", "", ""), nullptr);
        fresh.Attach(dir / "none");
        // "target" and "other" were made in the same second in the same
        // group, so "other" shows that equal creation times are told apart.
        ASSERT_TRUE(OpenVault(v, path));
        ASSERT_TRUE(v.DeleteEntry(&v.entries().front()));
        SyncReplace([&](Vault& o) {
            const PasswordEntry* t = FindEntry(o, "target");
            if (c.there == There::kChanged) {
                ASSERT_TRUE(o.EditEntry(t, "theirs", "u", "p", "", ""));
            } else if (c.there == There::kDeleted) {
                ASSERT_TRUE(o.DeleteEntry(t));
            }
        });
        const uint64_t reloads = v.reloads();
        const PasswordEntry* target = FindEntry(v, "target");
        bool ok = c.here == Here::kEdit ? v.EditEntry(target, "mine", "u2", "p2", "", "")
                                        : v.DeleteEntry(target);
        ASSERT_TRUE(ok) << v.last_error().ToString();
        EXPECT_EQ(v.reloads(), reloads + 1);
        EXPECT_EQ(!v.reload_note().empty(), c.noted) << v.reload_note();
        EXPECT_EQ(Titles(v), c.titles);
        EXPECT_EQ(TitlesOnDisk(), c.titles);
    }
}

TEST_F(ReplacedVaultTest, GroupsKeepTheirNumbersApart) {
    int32_t there_id = 0;
    const int32_t here_id = v.maxGroupId() + 1;
    SyncReplace([&](Vault& o) {
        const vault::GroupRecord* g = o.AddGroup(o.NextGroupId(), 1, "made there");
        ASSERT_NE(g, nullptr);
        there_id = g->id;
    });
    ASSERT_EQ(there_id, here_id);  // both computers took the next free number
    const vault::GroupRecord* mine = v.AddGroup(v.NextGroupId(), 1, "made here");
    ASSERT_NE(mine, nullptr) << v.last_error().ToString();
    EXPECT_NE(mine->id, there_id);
    EXPECT_NE(v.FindGroup(there_id), nullptr);

    // Renaming a group the other computer renamed too keeps its name.
    const int32_t web = 10;
    SyncReplace([&](Vault& o) { ASSERT_TRUE(o.RenameGroup(o.FindGroup(web), "sites")); });
    ASSERT_TRUE(v.RenameGroup(v.FindGroup(web), "web"));
    EXPECT_EQ(v.reloads(), 2u);
    EXPECT_NE(v.reload_note(), "");
    std::string name;
    ASSERT_TRUE(vault::DecodeText(v.FindGroup(web)->name, &name).ok());
    EXPECT_EQ(name, "sites");

    // A group that gained an entry there is not deleted with it.
    SyncReplace([&](Vault& o) { ASSERT_NE(o.AddEntry(web, "new there", "", "", "", ""), nullptr); });
    ASSERT_TRUE(v.DeleteGroup(v.FindGroup(web)));
    EXPECT_NE(v.FindGroup(web), nullptr);
    EXPECT_NE(FindEntry(v, "new there"), nullptr);
    // Unchanged there, it is.
    SyncReplace([&](Vault& o) { ASSERT_NE(o.AddEntry(1, "elsewhere", "", "", "", ""), nullptr); });
    ASSERT_TRUE(v.DeleteGroup(v.FindGroup(web)));
    EXPECT_EQ(v.FindGroup(web), nullptr);
    EXPECT_NE(FindEntry(v, "elsewhere"), nullptr);
}

// The replacement cannot take the change: the file on disk is left exactly
// as the other program put it.
TEST_F(ReplacedVaultTest, ReplacementThatCannotTakeTheChangeIsNeverWritten) {
    // Another password: the vault is locked on the new file.
    SyncReplace([](Vault& o) { ASSERT_NE(o.AddEntry(1, "x", "", "", "", ""), nullptr); });
    {
        const std::string beside = dir / "other.kdx";
        Vault o;
        ASSERT_TRUE(o.Create(beside, "another-password"));
        ASSERT_TRUE(o.AddDefaults());
        o.Attach(dir / "none");
        ASSERT_EQ(::rename(beside.c_str(), path.c_str()), 0);
    }
    const std::string synced = ReadFile(path);
    EXPECT_EQ(v.AddEntry(1, "lost?", "", "", "", ""), nullptr);
    EXPECT_NE(v.last_error().message().find("another password"), std::string::npos)
        << v.last_error().ToString();
    EXPECT_EQ(v.state(), VaultState::Locked);
    EXPECT_TRUE(v.entries().empty());
    EXPECT_EQ(ReadFile(path), synced);
    ASSERT_TRUE(v.VerifyPassword("another-password"));
    ASSERT_TRUE(v.Load());
    ASSERT_NE(v.AddEntry(1, "after unlocking", "", "", "", ""), nullptr);

    // Not a vault: nothing is written, the library stays in memory, and
    // every later save is refused until a vault is back.
    WriteFile(dir / "junk", std::string(200, 'j'));
    ASSERT_EQ(::rename((dir / "junk").c_str(), path.c_str()), 0);
    const size_t entries = v.entries().size();
    EXPECT_EQ(v.AddEntry(1, "kept?", "", "", "", ""), nullptr);
    EXPECT_NE(v.last_error().message().find("no longer a vault"), std::string::npos)
        << v.last_error().ToString();
    EXPECT_FALSE(v.RenameGroup(v.FindGroup(10), "y"));
    EXPECT_EQ(v.state(), VaultState::Open);
    EXPECT_EQ(v.entries().size(), entries);
    EXPECT_EQ(ReadFile(path), std::string(200, 'j'));
    // The vault the window still shows had no name left: it is kept beside.
    const std::string kept = dir / "v_kept.kdx";
    EXPECT_NE(v.last_error().message().find(kept), std::string::npos) << v.last_error().ToString();
    {
        Vault copy;
        ASSERT_TRUE(OpenVault(copy, kept, "another-password"));
        EXPECT_NE(FindEntry(copy, "after unlocking"), nullptr);
    }
    EXPECT_FALSE(platform::FileSystem::Default()->Exists(dir / "v_kept2.kdx"));

    // Moved away: nothing is written where it was.
    ASSERT_EQ(::unlink(path.c_str()), 0);
    EXPECT_EQ(v.AddEntry(1, "kept?", "", "", "", ""), nullptr);
    EXPECT_FALSE(platform::FileSystem::Default()->Exists(path));
}

// A program that rewrites the vault in place (same file, other length and
// time) is caught by the length and time.
TEST_F(ReplacedVaultTest, ChangeInPlaceIsCaught) {
    Vault other;
    const std::string copy = dir / "copy.kdx";
    WriteFile(copy, ReadFile(path));
    ASSERT_TRUE(OpenVault(other, copy));
    ASSERT_NE(other.AddEntry(1, "in place", "", "", "", ""), nullptr);
    other.Attach(dir / "none");
    // Through another descriptor, as a tool that ignores the lock would.
    OverwriteInPlace(path, ReadFile(copy));
    ASSERT_NE(v.AddEntry(1, "mine", "", "", "", ""), nullptr) << v.last_error().ToString();
    EXPECT_EQ(v.reloads(), 1u);
    auto on_disk = TitlesOnDisk();
    EXPECT_NE(std::find(on_disk.begin(), on_disk.end(), "in place"), on_disk.end());
    EXPECT_NE(std::find(on_disk.begin(), on_disk.end(), "mine"), on_disk.end());
}

// Opening reads the vault once when it stays as it was between the check of
// the password and the loading; changed in place meanwhile, it is read anew.
TEST_F(ReplacedVaultTest, ChangeBetweenAttachAndLoadIsRead) {
    v.Attach(dir / "none");
    const std::string copy = dir / "copy.kdx";
    WriteFile(copy, ReadFile(path));
    {
        Vault other;
        ASSERT_TRUE(OpenVault(other, copy));
        ASSERT_NE(other.AddEntry(1, "in place", "", "", "", ""), nullptr);
    }
    Vault w;
    ASSERT_TRUE(w.Attach(path) && w.VerifyPassword(kPassword));
    OverwriteInPlace(path, ReadFile(copy));
    ASSERT_TRUE(w.Load()) << w.last_error().ToString();
    const auto titles = Titles(w);
    EXPECT_NE(std::find(titles.begin(), titles.end(), "in place"), titles.end());
}

// A file system whose vault file runs a hook once, at its next write: the
// moment between the check before a save and the save itself.
class HookedFileSystem : public platform::FileSystemWrapper {
  public:
    HookedFileSystem() : FileSystemWrapper(platform::FileSystem::Default()) {}
    std::function<void()> before_write;

    Status Open(const std::string& p, platform::OpenMode mode,
                std::unique_ptr<platform::File>* file, bool private_file) override {
        Status s = FileSystemWrapper::Open(p, mode, file, private_file);
        if (s.ok() && p.size() >= 5 && p.compare(p.size() - 5, 5, "v.kdx") == 0)
            *file = std::make_unique<Hooked>(std::move(*file), this);
        return s;
    }

  private:
    class Hooked : public platform::FileWrapper {
      public:
        Hooked(std::unique_ptr<platform::File> f, HookedFileSystem* fs)
            : FileWrapper(std::move(f)), fs_(fs) {}
        Status WriteAt(int64_t offset, const void* buf, size_t n) override {
            if (auto hook = std::exchange(fs_->before_write, nullptr)) hook();
            return FileWrapper::WriteAt(offset, buf, n);
        }

      private:
        HookedFileSystem* fs_;
    };
};

// Replaced after the check before a save and before its write: the bytes
// went into the old file, which is caught once they are synced; the change
// is then made again on the new copy, as for a replacement seen before.
TEST_F(ReplacedVaultTest, ReplacedDuringTheWriteIsCaughtAfterIt) {
    HookedFileSystem fs;
    Vault hooked(&fs);
    v.Attach(dir / "none");
    ASSERT_TRUE(OpenVault(hooked, path)) << hooked.last_error().ToString();
    for (const char* title : {"typed here", "typed later"}) {
        SCOPED_TRACE(title);
        fs.before_write = [&] {
            SyncReplace([&](Vault& o) {
                ASSERT_NE(o.AddEntry(1, std::string("laptop before ") + title, "", "", "", ""),
                          nullptr);
            });
        };
        ASSERT_NE(hooked.AddEntry(10, title, "me", "pw-123456", "", ""), nullptr)
            << hooked.last_error().ToString();
        EXPECT_FALSE(fs.before_write);  // the replacement came mid-save
    }
    EXPECT_EQ(hooked.reloads(), 2u);
    hooked.Attach(dir / "none");
    auto on_disk = TitlesOnDisk();
    for (const char* title :
         {"typed here", "typed later", "laptop before typed here", "laptop before typed later"})
        EXPECT_NE(std::find(on_disk.begin(), on_disk.end(), title), on_disk.end()) << title;
}

// File jobs end failed: nothing is stored in the old file's place, no source
// is deleted, and a password change does not set the new copy aside.
TEST_F(ReplacedVaultTest, FileJobsFailAndKeepEverything) {
    vault::JobProgress p;
    RecordingSink sink;
    const std::string source = dir / "doc.bin";
    WriteFile(source, Pattern(40000));
    RunAdd(v, p, &sink, kFileRootId, {source}, /*deleteSources=*/true);
    ASSERT_EQ(p.filesDone.load(), 1);
    EXPECT_FALSE(platform::FileSystem::Default()->Exists(source));
    const vault::FileEntry stored = *FindStored(v, "doc.bin");

    SyncReplace([](Vault& o) { ASSERT_NE(o.AddEntry(1, "synced", "", "", "", ""), nullptr); });
    const std::string synced = ReadFile(path);

    // Add: fails, keeps its source, writes nothing at the path.
    const std::string second = dir / "second.bin";
    WriteFile(second, Pattern(50000, 7));
    RunAdd(v, p, &sink, kFileRootId, {second}, /*deleteSources=*/true);
    EXPECT_EQ(p.filesDone.load(), 0);
    ASSERT_FALSE(p.failures().empty());
    EXPECT_NE(p.failures().front().status.message().find("replaced"), std::string::npos);
    EXPECT_TRUE(platform::FileSystem::Default()->Exists(second));
    EXPECT_EQ(ReadFile(path), synced);

    // Export: fails, writes nothing into the folder.
    const std::string out = dir / "out";
    ASSERT_EQ(::mkdir(out.c_str(), 0700), 0);
    RunExport(v, p, &sink, out, {stored});
    EXPECT_EQ(p.filesDone.load(), 0);
    EXPECT_FALSE(p.failures().empty());
    EXPECT_FALSE(platform::FileSystem::Default()->Exists(out + "/doc.bin"));

    // Password change: fails; the synced copy stays the vault.
    vault::JobThread slot;
    struct Quiet : vault::Prompt {
        bool AskYesNo(const std::string&) override { return true; }
        bool AskOkCancel(const std::string&) override { return true; }
        void Inform(const std::string&) override {}
    } prompt;
    Status why;
    ASSERT_EQ(vault::StartRekeyJob(v, p, &sink, prompt, slot, "new-pass-1", "", &why),
              vault::RekeyStart::kStarted)
        << why.ToString();
    slot.Join();
    EXPECT_EQ(sink.events().back().first, vault::JOB_END);
    EXPECT_EQ(sink.events().back().second, 0);
    EXPECT_EQ(ReadFile(path), synced);
    EXPECT_FALSE(platform::FileSystem::Default()->Exists(vault::RekeySetAsidePath(path)));
    EXPECT_FALSE(platform::FileSystem::Default()->Exists(vault::RekeyTempPath(path)));

    // Afterwards the window reloads: the synced entry is there.
    ASSERT_TRUE(v.ReloadFromDisk().ok()) << v.last_error().ToString();
    EXPECT_NE(FindEntry(v, "synced"), nullptr);
    EXPECT_NE(FindStored(v, "doc.bin"), nullptr);
}

// Replaced while an add is half-way through a batch of small files (with
// "delete sources"): the job fails, writes nothing into the new file, and
// every file it reported stored, and every source it deleted, belongs to a
// file the new file holds.
TEST_F(ReplacedVaultTest, ReplacedDuringAnAddKeepsTheSourcesItDidNotSave) {
    const int kFiles = static_cast<int>(vault::kFilesPerBatch) + 80;
    ASSERT_EQ(::mkdir((dir / "src").c_str(), 0700), 0);
    std::vector<std::string> sources;
    for (int i = 0; i < kFiles; ++i) {
        sources.push_back(dir / ("src/s" + std::to_string(i)));
        WriteFile(sources.back(), Pattern(100 + i, i + 1));
    }
    vault::JobProgress p;
    RecordingSink sink;
    std::string synced;
    sink.on_event = [&](vault::JobEvent e) {
        // Each file is one block: after the contents of file kFiles - 40.
        if (e != vault::JOB_STEP || p.chunksDone.load() != kFiles - 40 || !synced.empty()) return;
        SyncReplace([](Vault& o) { ASSERT_NE(o.AddEntry(1, "synced", "", "", "", ""), nullptr); });
        synced = ReadFile(path);
    };
    RunAdd(v, p, &sink, kFileRootId, sources, /*deleteSources=*/true);
    ASSERT_FALSE(synced.empty());
    ASSERT_FALSE(p.failures().empty());
    EXPECT_NE(p.failures().front().status.message().find("replaced"), std::string::npos)
        << p.failures().front().status.ToString();
    EXPECT_EQ(ReadFile(path), synced);

    Vault now;
    v.Attach(dir / "none");  // lets go of the vault
    ASSERT_TRUE(OpenVault(now, path)) << now.last_error().ToString();
    EXPECT_NE(FindEntry(now, "synced"), nullptr);
    // Reported stored means there.
    for (const std::string& name : p.finished()) EXPECT_NE(FindStored(now, name), nullptr) << name;
    int kept = 0;
    for (int i = 0; i < kFiles; ++i) {
        if (platform::FileSystem::Default()->Exists(sources[i])) {
            ++kept;
            continue;
        }
        const vault::FileEntry* f = FindStored(now, "s" + std::to_string(i));
        ASSERT_NE(f, nullptr) << "s" << i << "'s source is gone";
        EXPECT_SAME_BYTES(Contents(now, *f, dir.path()), Pattern(100 + i, i + 1));
    }
    EXPECT_GE(kept, 40);
}

}  // namespace
}  // namespace jobs_test
