/*
 * Runs the password change through StartRekeyJob on a real vault file and checks what it leaves. A
 * finished change packs the stored files back to back and re-encrypts them. Unlock files are set,
 * kept or cleared. A cancel or a declined question leaves the file as it was, and bad input is
 * refused. The recovery puts a vault back when a change stopped between its two renames. The
 * RekeyJobTest tests share one vault, progress, recording sink, scripted prompt and job slot;
 * Rekey joins the slot before it reads the sink, so every event has arrived by then.
 */
#include "vault/rekey_job.h"

#include <gtest/gtest.h>

#include "job_fixture.h"
#include "vault/recovery.h"

namespace jobs_test {
namespace {

using vault::FileEntry;
using vault::JOB_BEGIN;
using vault::JOB_END;
using vault::kFileRootId;
using vault::RekeyStart;

// Differs from the fixture's kPassword, so a reopen shows which key the file is under.
constexpr char kNewPassword[] = "another-2";

// Records every question and message; yes/no is always answered yes, while ok/cancel answers with
// `ok`, so a test can decline the question about a long change.
struct ScriptedPrompt : vault::Prompt {
    bool AskYesNo(const std::string& text) override {
        asked.push_back(text);
        return true;
    }
    bool AskOkCancel(const std::string& text) override {
        asked.push_back(text);
        return ok;
    }
    void Inform(const std::string& text) override { told.push_back(text); }
    bool ok = true;
    std::vector<std::string> asked, told;
};

class RekeyJobTest : public ::testing::Test {
  protected:
    void SetUp() override {
        CreateVault(v, path);
        ASSERT_NE(v.AddEntry(1, "mail", "user@example.org", "pw-123456", "", ""), nullptr);
    }

    void Store(const std::vector<std::pair<std::string, size_t>>& files) {
        StorePatternFiles(v, p, dir, files);
    }

    // Starts the change and waits for its end; the JOB_END result.
    int64_t Rekey(const std::string& password, const std::string& unlock = std::string(),
                  RekeyStart expect = RekeyStart::kStarted) {
        platform::Status why;
        RekeyStart r = vault::StartRekeyJob(v, p, &sink, prompt, slot, password, unlock, &why);
        EXPECT_EQ(r, expect) << why.ToString();
        slot.Join();
        auto events = sink.events();
        // -1 when the last event is not JOB_END, as when the change is saved at once (kSaved) or
        // declined; this keeps "no job ran" apart from the job results 0 (cancelled) and 1 (done).
        return events.empty() || events.back().first != JOB_END ? -1 : events.back().second;
    }

    // Reopens the file as another program would, with `password`.
    bool Reopens(const std::string& password) {
        // After this the vault holds no handle on the file, so the reopen reads only what was
        // saved.
        v.Attach(dir / "none");  // lets go of the vault
        return OpenVault(v, path, password);
    }

    std::string UserNameOfFirstAddedEntry() {
        std::string user;
        // Reading back a field the fixture's SetUp encrypted shows that entries, not only files,
        // are readable after the change.
        EXPECT_TRUE(v.DecryptField(v.entries().back().userName, &user));
        return user;
    }

    TempDir dir;
    std::string path = dir / "v.kdx";
    vault::Vault v;
    vault::JobProgress p;
    RecordingSink sink;
    ScriptedPrompt prompt;
    vault::JobThread slot;
};

TEST_F(RekeyJobTest, SqueezesOutFreeSpaceAndReencryptsEverything) {
    // Stored sizes are 40000 and 16400 (16385 rounded up to a multiple of 16); "a" counts three
    // blocks, "c" two and the empty "e" none, which gives the totals checked below.
    Store({{"a", 40000}, {"b", 70000}, {"c", 16385}, {"e", 0}});
    // b's removal leaves a gap the change must squeeze out; only the three files still stored are
    // counted.
    ASSERT_TRUE(v.RemoveFile(const_cast<FileEntry*>(FindStored(v, "b"))));
    EXPECT_EQ(Rekey(kNewPassword), 1);
    EXPECT_EQ(sink.codes().front(), JOB_BEGIN);
    EXPECT_EQ(p.totalFiles.load(), 3);
    EXPECT_EQ(p.filesDone.load(), 3);
    EXPECT_EQ(p.totalBytes.load(), 40000 + 16400);
    EXPECT_EQ(p.totalChunks.load(), 3 + 2);
    EXPECT_EQ(p.chunksDone.load(), 5);
    EXPECT_FALSE(platform::FileSystem::Default()->Exists(vault::RekeyTempPath(path)));
    EXPECT_FALSE(platform::FileSystem::Default()->Exists(vault::RekeySetAsidePath(path)));

    // In memory and on disk alike: back to back from 0, no free records.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        int64_t offset = 0;
        for (const FileEntry& f : v.files()) {
            EXPECT_EQ(f.status, vault::kFileStored);
            EXPECT_EQ(f.contentOffset, offset);
            offset += f.storedSize;
        }
        EXPECT_EQ(v.section().contentEndOffset, 40000 + 16400);
        // The file ends right after the last stored byte: no gap and no tail past the content end.
        EXPECT_EQ(FileSize(path), vault::kContentAreaOffset + 40000 + 16400);
        EXPECT_SAME_BYTES(Contents(v, *FindStored(v, "a"), dir.path()), Pattern(40000, 40000));
        EXPECT_SAME_BYTES(Contents(v, *FindStored(v, "c"), dir.path()), Pattern(16385, 16385));
        EXPECT_SAME_BYTES(Contents(v, *FindStored(v, "e"), dir.path()), "");
        EXPECT_EQ(UserNameOfFirstAddedEntry(), "user@example.org");
        if (round == 0) {
            // Edits after the change are saved with the new key.
            ASSERT_TRUE(Reopens(kNewPassword));
        }
    }
    // The old password no longer opens the file.
    EXPECT_FALSE(Reopens(kPassword));
}

TEST_F(RekeyJobTest, NoStoredFilesCutsTheFileAfterTheIndex) {
    Store({{"x", 1000}});
    ASSERT_TRUE(v.RemoveFile(const_cast<FileEntry*>(FindStored(v, "x"))));
    EXPECT_EQ(Rekey(kNewPassword), 1);
    EXPECT_EQ(sink.codes(), (std::vector<int>{JOB_BEGIN, JOB_END}));
    // With no stored file left, the file ends right after the header, the groups and the entries.
    int64_t index_end = vault::kHeaderSize + v.header().groupBytes + v.header().entryBytes;
    EXPECT_EQ(FileSize(path), index_end);
    ASSERT_TRUE(Reopens(kNewPassword));
    EXPECT_TRUE(v.files().empty());
}

TEST_F(RekeyJobTest, SamePasswordWithNewUnlockFile) {
    std::string unlock = dir / "photo.jpg";
    WriteFile(unlock, Pattern(30000, 7));
    // Same password plus an unlock file is saved at once without a job, so no JOB_END arrives and
    // Rekey gives -1; the prompt is told once.
    EXPECT_EQ(Rekey(kPassword, unlock, RekeyStart::kSaved), -1);
    EXPECT_EQ(prompt.told, std::vector<std::string>{"修改密码成功!"});
    EXPECT_TRUE(v.HasUnlockFile());
    // Attach without Load is enough to check the unlock file against what was saved.
    v.Attach(dir / "none");
    ASSERT_TRUE(v.Attach(path));
    EXPECT_TRUE(v.VerifyUnlockFile(unlock));
    // Same password, no unlock file: saved unchanged, the unlock file still works.
    ASSERT_TRUE(v.Load());
    EXPECT_EQ(Rekey(kPassword, "", RekeyStart::kSaved), -1);
    ASSERT_TRUE(Reopens(kPassword));
    EXPECT_TRUE(v.HasUnlockFile());
}

TEST_F(RekeyJobTest, NewPasswordWithoutUnlockFileClearsTheOldOne) {
    std::string unlock = dir / "song.mp3";
    WriteFile(unlock, Pattern(100, 3));
    EXPECT_EQ(Rekey(kPassword, unlock, RekeyStart::kSaved), -1);
    ASSERT_TRUE(v.HasUnlockFile());
    // A new password with no unlock file runs the job, and the job drops the unlock file set just
    // before.
    EXPECT_EQ(Rekey(kNewPassword), 1);
    EXPECT_FALSE(v.HasUnlockFile());
    ASSERT_TRUE(Reopens(kNewPassword));
    EXPECT_FALSE(v.HasUnlockFile());
    // With a new unlock file, that one opens the vault under the new password.
    EXPECT_EQ(Rekey("third-pw-3", unlock), 1);
    v.Attach(dir / "none");
    ASSERT_TRUE(v.Attach(path));
    EXPECT_TRUE(v.VerifyUnlockFile(unlock));
}

TEST_F(RekeyJobTest, CancelAfterFirstBlockLeavesTheOldVault) {
    Store({{"big", 100000}, {"small", 10}});
    std::string before = ReadFile(path);
    // Cancels once the first block is done, so the job stops part way through the content.
    sink.on_event = [&](vault::JobEvent e) {
        if (e == vault::JOB_STEP && p.chunksDone.load() == 1) p.RequestCancel();
    };
    EXPECT_EQ(Rekey(kNewPassword), 0);
    // The cancelled change leaves the vault file byte for byte as it was.
    EXPECT_EQ(ReadFile(path), before);
    EXPECT_FALSE(platform::FileSystem::Default()->Exists(vault::RekeyTempPath(path)));
    // Memory is as before: saves still work with the old key.
    ASSERT_NE(v.AddEntry(1, "after", "u2", "p2", "", ""), nullptr);
    ASSERT_TRUE(Reopens(kPassword));
    EXPECT_SAME_BYTES(Contents(v, *FindStored(v, "big"), dir.path()), Pattern(100000, 100000));
    // Titles are stored with a trailing NUL.
    EXPECT_EQ(v.entries().back().title, std::string("after") + '\0');
}

TEST_F(RekeyJobTest, LargeVaultQuestionCancelChangesNothing) {
    // A vault whose content area ends above 500 MiB, without writing 500 MiB:
    // the one stored file lies at its end.
    Store({{"s", 100}});
    // Only the records in memory are moved, so the content area seems to end past kLongRekeyBytes;
    // that makes StartRekeyJob ask first, and prompt.ok = false declines.
    v.mutable_section().contentEndOffset = vault::kLongRekeyBytes + 16;
    v.mutable_files().front().contentOffset = vault::kLongRekeyBytes;
    prompt.ok = false;
    std::string before = ReadFile(path);
    EXPECT_EQ(Rekey(kNewPassword, "", RekeyStart::kDeclined), -1);
    EXPECT_EQ(prompt.asked, std::vector<std::string>{"修改密码需要较长时间，确定修改吗?"});
    EXPECT_EQ(ReadFile(path), before);
    EXPECT_FALSE(platform::FileSystem::Default()->Exists(vault::RekeyTempPath(path)));
}

// Too short, 31 characters, an empty unlock file and a missing one: each is refused with a reason
// before a job starts, and the vault still opens with the old password.
TEST_F(RekeyJobTest, RefusesBadPasswordsAndUnlockFiles) {
    std::string empty = dir / "empty";
    WriteFile(empty, "");
    struct Case {
        std::string password, unlock;
    } cases[] = {{"short", ""},
                 {std::string(31, 'x'), ""},
                 {kNewPassword, empty},
                 {kNewPassword, dir / "missing"}};
    for (const Case& c : cases) {
        platform::Status why;
        EXPECT_EQ(vault::StartRekeyJob(v, p, &sink, prompt, slot, c.password, c.unlock, &why),
                  RekeyStart::kRefused);
        EXPECT_FALSE(why.ok());
    }
    ASSERT_TRUE(Reopens(kPassword));
}

// With both leftovers present, the set-aside copy is renamed back to the vault's name and the temp
// file is deleted.
TEST(RecoveryTest, LeftoversOfAnInterruptedChange) {
    TempDir dir;
    std::string path = dir / "v.kdx";
    auto* fs = platform::FileSystem::Default();
    // Stopped between the renames: the old vault is put back, the new one dropped.
    WriteFile(vault::RekeySetAsidePath(path), "old");
    WriteFile(vault::RekeyTempPath(path), "new");
    ASSERT_TRUE(vault::RecoverInterruptedRekey(fs, path).ok());
    EXPECT_EQ(ReadFile(path), "old");
    EXPECT_FALSE(fs->Exists(vault::RekeySetAsidePath(path)));
    EXPECT_FALSE(fs->Exists(vault::RekeyTempPath(path)));
    // Nothing is touched while another program holds the vault.
    WriteFile(vault::RekeyTempPath(path), "new");
    std::unique_ptr<platform::File> held;
    ASSERT_TRUE(fs->Open(path, platform::OpenMode::kRead, &held).ok());
    // A held exclusive lock makes the recovery return ok without touching anything; once the lock
    // goes, the next call deletes the temp file.
    ASSERT_TRUE(held->LockExclusive().ok());
    ASSERT_TRUE(vault::RecoverInterruptedRekey(fs, path).ok());
    EXPECT_TRUE(fs->Exists(vault::RekeyTempPath(path)));
    held.reset();
    ASSERT_TRUE(vault::RecoverInterruptedRekey(fs, path).ok());
    EXPECT_FALSE(fs->Exists(vault::RekeyTempPath(path)));
}

// While the set-aside copy is locked by another program, Create and Attach both fail as busy, and
// Create makes no file at the free name.
TEST(RecoveryTest, AChangeInProgressKeepsCreateAndAttachAway) {
    TempDir dir;
    std::string path = dir / "v.kdx";
    auto* fs = platform::FileSystem::Default();
    {
        vault::Vault v;
        ASSERT_TRUE(v.Create(path, kPassword));
    }
    // Between the two renames of another program: the old vault is set
    // aside and held, the vault's name is free.
    ASSERT_TRUE(fs->Rename(path, vault::RekeySetAsidePath(path)).ok());
    std::unique_ptr<platform::File> held;
    ASSERT_TRUE(fs->Open(vault::RekeySetAsidePath(path), platform::OpenMode::kRead, &held).ok());
    ASSERT_TRUE(held->LockExclusive().ok());
    vault::Vault v;
    EXPECT_FALSE(v.Create(path, kPassword));
    EXPECT_TRUE(v.last_error().IsBusy()) << v.last_error().ToString();
    EXPECT_FALSE(fs->Exists(path));
    EXPECT_FALSE(v.Attach(path));
    EXPECT_TRUE(v.last_error().IsBusy()) << v.last_error().ToString();
    EXPECT_NE(v.last_error().message().find("changing its password"), std::string::npos);
    held.reset();
    // Left over once that program is gone: put back by the next Attach.
    ASSERT_TRUE(v.Attach(path)) << v.last_error().ToString();
}

// A set-aside copy beside a vault that opens is dropped only after the password is verified and
// Load succeeds, not on Attach alone.
TEST(RecoveryTest, AnOldCopySetAsideGoesOnceTheVaultOpens) {
    TempDir dir;
    std::string path = dir / "v.kdx";
    auto* fs = platform::FileSystem::Default();
    {
        vault::Vault v;
        ASSERT_TRUE(v.Create(path, kPassword));
        ASSERT_TRUE(v.AddDefaults());
    }
    WriteFile(vault::RekeySetAsidePath(path), ReadFile(path));
    vault::Vault v;
    ASSERT_TRUE(v.Attach(path));
    EXPECT_TRUE(fs->Exists(vault::RekeySetAsidePath(path)));  // not opened yet
    ASSERT_TRUE(v.VerifyPassword(kPassword));
    ASSERT_TRUE(v.Load());
    EXPECT_FALSE(fs->Exists(vault::RekeySetAsidePath(path)));
}

}  // namespace
}  // namespace jobs_test
