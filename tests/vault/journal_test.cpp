// Saves interrupted inside a rewrite of many pages: the journal beside the
// vault puts the old pages back at the next Attach, recognition already
// judges the vault as that rollback will leave it, and journals that need no
// rollback (torn, of a completed save) are deleted without touching the vault.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <tuple>

#include "fixture_vault.h"
#include "temp_dir.h"
#include "vault/journal.h"
#include "vault/vault.h"
#include "vault/vault_reader.h"

namespace vault_test {
namespace {

using platform::Status;
using namespace vault;

// A process that dies at the n-th write to the vault file: that write puts
// down only its first `kept` bytes, and from then on nothing reaches the
// disk (no write, sync, cut or deletion), as after a kill.
class DyingFileSystem : public platform::FileSystemWrapper {
  public:
    DyingFileSystem(std::string vault, int die_at, size_t kept)
        : FileSystemWrapper(platform::FileSystem::Default()),
          vault_(std::move(vault)),
          die_at_(die_at),
          kept_(kept) {}

    bool dead() const { return dead_; }

    Status Open(const std::string& path, platform::OpenMode mode,
                std::unique_ptr<platform::File>* file, bool private_file) override {
        if (dead_) return Dead();
        Status s = FileSystemWrapper::Open(path, mode, file, private_file);
        if (s.ok()) *file = std::make_unique<DyingFile>(std::move(*file), this, path == vault_);
        return s;
    }
    Status Remove(const std::string& path) override {
        return dead_ ? Dead() : FileSystemWrapper::Remove(path);
    }
    Status SyncDirectory(const std::string& dir) override {
        return dead_ ? Dead() : FileSystemWrapper::SyncDirectory(dir);
    }

  private:
    static Status Dead() { return Status::IOError("the process is dead"); }

    class DyingFile : public platform::FileWrapper {
      public:
        DyingFile(std::unique_ptr<platform::File> f, DyingFileSystem* fs, bool is_vault)
            : FileWrapper(std::move(f)), fs_(fs), is_vault_(is_vault) {}
        Status WriteAt(int64_t offset, const void* buf, size_t n) override {
            if (fs_->dead_) return Dead();
            if (is_vault_ && ++fs_->writes_ == fs_->die_at_) {
                fs_->dead_ = true;
                FileWrapper::WriteAt(offset, buf, std::min(n, fs_->kept_));
                return Dead();
            }
            return FileWrapper::WriteAt(offset, buf, n);
        }
        Status Truncate(int64_t length) override {
            return fs_->dead_ ? Dead() : FileWrapper::Truncate(length);
        }
        Status Sync() override { return fs_->dead_ ? Dead() : FileWrapper::Sync(); }
        Status DataSync() override { return fs_->dead_ ? Dead() : target()->DataSync(); }

      private:
        DyingFileSystem* fs_;
        bool is_vault_;
    };

    std::string vault_;
    int die_at_;
    size_t kept_;
    int writes_ = 0;
    bool dead_ = false;
};

class JournalTest : public TempDirTest {
  protected:
    // A vault whose main index spans many pages, with files in group 101.
    void MakeVault() {
        Vault v;
        ASSERT_TRUE(v.Create(P("v.kdx"), "secret123"));
        ASSERT_TRUE(v.AddDefaults());
        ASSERT_TRUE(v.Load());
        ASSERT_TRUE(v.AddGroup(101, kFileRootId, "docs"));
        for (int i = 0; i < 400; ++i) {
            PasswordEntry e;
            e.groupId = kPasswordRootId;
            e.title = "entry " + std::to_string(i) + '\0';
            e.address = "https://example.com/" + std::to_string(i) + '\0';
            e.userName.assign(16, 'u');
            e.password.assign(16, 'p');
            v.mutable_entries().push_back(e);
        }
        ASSERT_TRUE(v.SaveIndex());
        for (int i = 0; i < 200; ++i) {
            FileEntry f;
            f.groupId = i % 2 ? 101 : kFileRootId;
            f.status = kFileStored;
            f.size = f.storedSize = 16;
            f.name = "file" + std::to_string(i) + '\0';
            FileEntry* added = nullptr;
            ASSERT_TRUE(v.RecordNewFile(v.ChoosePlace(16), f, &added).ok());
            ASSERT_TRUE(v.WriteContent(added->contentOffset, "0123456789abcdef", 16).ok());
        }
        before_ = ReadFile(P("v.kdx"));
    }

    // Counts of (groups, entries, stored files) after a fresh Attach and Load.
    std::tuple<size_t, size_t, size_t> Counts() {
        Vault v;
        EXPECT_TRUE(v.Attach(P("v.kdx"))) << v.last_error().ToString();
        EXPECT_TRUE(v.VerifyPassword("secret123"));
        EXPECT_TRUE(v.Load()) << v.last_error().ToString();
        return {v.groups().size(), v.entries().size(), v.files().size()};
    }

    // Opens the vault as a process that dies inside the save of deleting
    // group 101, keeping `kept` bytes of its first write to the vault.
    void CutShortADeleteGroup(size_t kept) {
        DyingFileSystem fs(P("v.kdx"), 1, kept);
        Vault v(&fs);
        ASSERT_TRUE(v.Attach(P("v.kdx")));
        ASSERT_TRUE(v.VerifyPassword("secret123"));
        ASSERT_TRUE(v.Load());
        EXPECT_FALSE(v.DeleteGroup(v.FindGroup(101)));
        EXPECT_TRUE(fs.dead());
    }

    std::string before_;
};

// The changes, each a save of more than one page, run by a process that
// dies at its first or second write to the vault, with half a page or
// nothing of that write on disk.
TEST_F(JournalTest, AnInterruptedSaveIsRolledBackAtTheNextAttach) {
    struct Change {
        const char* what;
        std::function<bool(Vault&)> run;
    };
    const Change changes[] = {
        {"edit of the first entry",
         [](Vault& v) {
             return v.EditEntry(&v.entries().front(), "a much longer title than before", "u",
                                "p", "", "");
         }},
        {"deleting a group with its files",
         [](Vault& v) { return v.DeleteGroup(v.FindGroup(101)); }},
        {"removing a file in the middle",
         [](Vault& v) {
             std::vector<const FileEntry*> some;
             for (const FileEntry& f : v.files())
                 if (some.size() < 150) some.push_back(&f);
             return v.RemoveFiles(some);
         }},
    };
    MakeVault();
    const auto counts = Counts();
    for (const Change& c : changes) {
        for (int die_at : {1, 2}) {
            for (size_t kept : {size_t{0}, size_t{2048}}) {
                SCOPED_TRACE(std::string(c.what) + ", dying at vault write " +
                             std::to_string(die_at) + " keeping " + std::to_string(kept));
                WriteFile(P("v.kdx"), before_);
                DyingFileSystem fs(P("v.kdx"), die_at, kept);
                {
                    Vault v(&fs);
                    ASSERT_TRUE(v.Attach(P("v.kdx")));
                    ASSERT_TRUE(v.VerifyPassword("secret123"));
                    ASSERT_TRUE(v.Load());
                    c.run(v);
                }
                if (!fs.dead()) continue;  // the save wrote fewer pages
                ASSERT_TRUE(std::filesystem::exists(JournalPath(P("v.kdx"))));
                Status why;
                EXPECT_TRUE(Vault::ProbeFile(P("v.kdx"), &why)) << why.ToString();
                EXPECT_EQ(Counts(), counts);
                EXPECT_FALSE(std::filesystem::exists(JournalPath(P("v.kdx"))));
                EXPECT_EQ(ReadFile(P("v.kdx")), before_);
            }
        }
    }
}

TEST_F(JournalTest, JournalsThatNeedNoRollbackAreDeleted) {
    MakeVault();
    // A save that completed, whose journal's deletion was lost: the journal
    // is caught as the save deletes it and put back afterwards.
    struct Keeper : platform::FileSystemWrapper {
        Keeper() : FileSystemWrapper(platform::FileSystem::Default()) {}
        Status Remove(const std::string& path) override {
            if (path.size() > 8 && path.substr(path.size() - 8) == "_journal")
                kept = ReadFile(path);
            return FileSystemWrapper::Remove(path);
        }
        std::string kept;
    } keeper;
    {
        Vault v(&keeper);
        ASSERT_TRUE(v.Attach(P("v.kdx")));
        ASSERT_TRUE(v.VerifyPassword("secret123"));
        ASSERT_TRUE(v.Load());
        ASSERT_TRUE(v.DeleteGroup(v.FindGroup(101)));
    }
    ASSERT_FALSE(keeper.kept.empty());
    const std::string after = ReadFile(P("v.kdx"));
    const auto counts = Counts();
    const std::string cases[] = {
        keeper.kept,                                      // describes the completed save
        keeper.kept.substr(0, keeper.kept.size() / 2),    // torn
        keeper.kept.substr(0, keeper.kept.size() - 1),    // one byte short
        std::string(100, 'x'),                            // not a journal
    };
    for (const std::string& journal : cases) {
        WriteFile(JournalPath(P("v.kdx")), journal);
        EXPECT_EQ(Counts(), counts);
        EXPECT_FALSE(std::filesystem::exists(JournalPath(P("v.kdx"))));
        EXPECT_EQ(ReadFile(P("v.kdx")), after);
    }
    // A journal of another file (the vault replaced by a copy of itself
    // while a save was cut short) is never applied to it.
    WriteFile(P("v.kdx"), before_);
    CutShortADeleteGroup(2048);
    ASSERT_TRUE(std::filesystem::exists(JournalPath(P("v.kdx"))));
    const std::string torn = ReadFile(P("v.kdx"));
    std::filesystem::copy_file(P("v.kdx"), P("copy"));
    std::filesystem::rename(P("copy"), P("v.kdx"));
    Vault v;
    v.Attach(P("v.kdx"));
    EXPECT_FALSE(std::filesystem::exists(JournalPath(P("v.kdx"))));
    EXPECT_EQ(ReadFile(P("v.kdx")), torn);
}

TEST_F(JournalTest, CreateNeverInheritsAJournal) {
    MakeVault();
    CutShortADeleteGroup(1000);
    ASSERT_TRUE(std::filesystem::exists(JournalPath(P("v.kdx"))));
    {
        Vault v;
        ASSERT_TRUE(v.Create(P("v.kdx"), "another1"));
        EXPECT_FALSE(std::filesystem::exists(JournalPath(P("v.kdx"))));
        ASSERT_TRUE(v.AddDefaults());
    }
    Vault again;
    ASSERT_TRUE(again.Attach(P("v.kdx")));
    EXPECT_TRUE(again.VerifyPassword("another1"));
}

TEST_F(JournalTest, AReadOnlyVaultWithAnInterruptedSaveSaysWhy) {
    if (::geteuid() == 0) GTEST_SKIP() << "root writes read-only files";
    MakeVault();
    CutShortADeleteGroup(1000);
    ::chmod(P("v.kdx").c_str(), 0444);
    Vault v;
    EXPECT_FALSE(v.Attach(P("v.kdx")));
    EXPECT_NE(v.last_error().message().find("interrupted save"), std::string::npos)
        << v.last_error().ToString();
    EXPECT_TRUE(Vault::ProbeFile(P("v.kdx")));
}

}  // namespace
}  // namespace vault_test
