// Faults while jobs write: whatever fails, the vault still opens afterwards
// and holds every file the job reported done, byte for byte.
#include <gtest/gtest.h>

#include <algorithm>

#include "faulty_file_system.h"
#include "job_fixture.h"
#include "vault/recovery.h"
#include "vault/rekey_job.h"

namespace jobs_test {
namespace {

using vault::kFileRootId;
using WF = FaultyFileSystem::WriteFault;

constexpr char kNewPassword[] = "another-2";

struct NoQuestions : vault::Prompt {
    bool AskYesNo(const std::string&) override { return false; }
    bool AskOkCancel(const std::string&) override { return true; }
    void Inform(const std::string& text) override { told = text; }
    std::string told;
};

class JobFaultsTest : public ::testing::Test {
  protected:
    // Sources of several transfers each, and small ones.
    void MakeSources() {
        const size_t sizes[] = {vault::kTransferSize * 2 + 100, 10, 0, vault::kTransferSize + 16};
        for (size_t i = 0; i < std::size(sizes); ++i) {
            sources.push_back(dir / ("s" + std::to_string(i)));
            data.push_back(Pattern(sizes[i], static_cast<unsigned>(i + 11)));
            WriteFile(sources.back(), data.back());
        }
    }

    // Opens the vault as a new program would and checks that every file in
    // `done` (stored names) is there with its contents.
    void ExpectDoneFilesIntact(const std::vector<std::string>& done, const std::string& password) {
        platform::Status why;
        ASSERT_TRUE(vault::Vault::ProbeFile(path, &why)) << why.ToString();
        vault::Vault again;
        ASSERT_TRUE(OpenVault(again, path, password)) << again.last_error().ToString();
        for (const std::string& name : done) {
            const vault::FileEntry* e = FindStored(again, name);
            ASSERT_NE(e, nullptr) << name;
            size_t i = std::stoul(name.substr(1));
            EXPECT_SAME_BYTES(Contents(again, *e, dir.path()), data[i]) << name;
        }
    }

    TempDir dir;
    std::string path = dir / "v.kdx";
    std::vector<std::string> sources, data;
};

// Add: the n-th write to the content area fails (as an error, a short write
// or a full disk), for every n the job makes.
TEST_F(JobFaultsTest, AddSurvivesAFailedWriteAnywhere) {
    MakeSources();
    for (WF fault : {WF::kFail, WF::kShort, WF::kNoSpace}) {
        for (int n = 1;; ++n) {
            SCOPED_TRACE(testing::Message() << "fault " << int(fault) << " write " << n);
            std::remove(path.c_str());
            FaultyFileSystem fs;
            std::vector<std::string> done;
            {
                vault::Vault v(&fs);
                CreateVault(v, path);
                fs.write_suffix = ".kdx";
                fs.write_min_offset = vault::kContentAreaOffset;
                fs.fail_write = n;
                fs.write_fault = fault;
                vault::JobProgress p;
                RunAdd(v, p, nullptr, kFileRootId, sources, /*deleteSources=*/false);
                done = p.finished();
                if (fs.writes.load() < n) {
                    EXPECT_EQ(done.size(), sources.size());
                    break;  // the job made fewer writes: all cases covered
                }
                EXPECT_LT(done.size(), sources.size());
                ASSERT_EQ(p.failures().size(), 1u);
                EXPECT_FALSE(p.failures()[0].status.ok());
            }
            ExpectDoneFilesIntact(done, kPassword);
        }
    }
}

// Add: the n-th write of the file section fails (nothing of it written);
// the files whose records it would have saved (its batch) are reported
// failed, none of them is recorded, and the job stops.
TEST_F(JobFaultsTest, AddSurvivesAFailedSectionWrite) {
    MakeSources();
    for (int n = 1; n <= 3; ++n) {
        SCOPED_TRACE(n);
        std::remove(path.c_str());
        FaultyFileSystem fs;
        std::vector<std::string> done;
        {
            vault::Vault v(&fs);
            CreateVault(v, path);
            fs.write_suffix = ".kdx";
            fs.write_min_offset = vault::kFileSectionOffset;
            fs.write_max_offset = vault::kContentAreaOffset;
            fs.fail_write = n;
            fs.write_fault = WF::kNoSpace;
            vault::JobProgress p;
            RunAdd(v, p, nullptr, kFileRootId, sources);
            done = p.finished();
            EXPECT_LT(done.size(), sources.size());
            ASSERT_FALSE(p.failures().empty());
            for (const vault::JobFailure& f : p.failures()) {
                const std::string name = platform::BaseName(f.item);
                EXPECT_EQ(std::count(done.begin(), done.end(), name), 0) << name;
                EXPECT_EQ(FindStored(v, name), nullptr) << name;
            }
        }
        ExpectDoneFilesIntact(done, kPassword);
    }
}

// A read error on a source fails that file: nothing is recorded and the
// source stays, even when sources are to be deleted.
TEST_F(JobFaultsTest, SourceReadErrorKeepsTheSource) {
    MakeSources();
    FaultyFileSystem fs;
    fs.read_suffix = "/s0";
    fs.fail_read = 2;  // inside the first file
    vault::Vault v(&fs);
    CreateVault(v, path);
    vault::JobProgress p;
    RunAdd(v, p, nullptr, kFileRootId, sources, /*deleteSources=*/true);
    EXPECT_EQ(p.filesDone.load(), 0);
    ASSERT_EQ(p.failures().size(), 1u);
    EXPECT_EQ(p.failures()[0].item, sources[0]);
    EXPECT_TRUE(StoredNames(v, kFileRootId).empty());
    for (const std::string& s : sources) EXPECT_TRUE(platform::FileSystem::Default()->Exists(s));
}

// With "delete sources", a source goes only once the vault is synced: when
// the sync fails the files stay recorded and every source stays.
TEST_F(JobFaultsTest, SourceIsKeptWhenTheVaultCannotBeSynced) {
    MakeSources();
    FaultyFileSystem fs;
    vault::Vault v(&fs);
    CreateVault(v, path);
    fs.sync_suffix = ".kdx";
    vault::JobProgress p;
    RunAdd(v, p, nullptr, kFileRootId, sources, /*deleteSources=*/true);
    EXPECT_EQ(p.filesDone.load(), static_cast<int>(sources.size()));
    EXPECT_FALSE(p.failures().empty());
    for (const std::string& s : sources) EXPECT_TRUE(platform::FileSystem::Default()->Exists(s));
}

// Export: a read error inside the vault deletes that partial output, does not
// count it, leaves a file of that name as it was, and the job goes on.
TEST_F(JobFaultsTest, VaultReadErrorDeletesPartialExport) {
    MakeSources();
    FaultyFileSystem fs;
    vault::Vault v(&fs);
    CreateVault(v, path);
    vault::JobProgress p;
    RunAdd(v, p, nullptr, kFileRootId, {sources[0], sources[1]});
    std::string out = dir / "out";
    ASSERT_TRUE(platform::FileSystem::Default()->MakeDirectory(out, 0700).ok());
    fs.read_suffix = ".kdx";
    fs.reads = 0;
    fs.fail_read = 2;  // the second transfer of the first file
    WriteFile(out + "/s0", "a file of that name the user keeps");
    RunExport(v, p, nullptr, out, {*FindStored(v, "s0"), *FindStored(v, "s1")});
    EXPECT_EQ(p.filesDone.load(), 1);
    ASSERT_EQ(p.failures().size(), 1u);
    // The partial copy is gone and the file it would have replaced is intact.
    EXPECT_EQ(ReadFile(out + "/s0"), "a file of that name the user keeps");
    std::vector<std::string> names;
    ASSERT_TRUE(platform::FileSystem::Default()->ListDirectory(out, &names).ok());
    EXPECT_EQ(names.size(), 2u);
    EXPECT_SAME_BYTES(ReadFile(out + "/s1"), data[1]);
}

// Re-key: the n-th write to the new vault fails, or a rename of the swap
// fails; afterwards the vault opens with the old password (or, when the
// change went through, the new one) and holds every file. Faults after the
// swap (the folder cannot be synced, the new vault cannot be opened again)
// leave the change in place and are reported; a later save then either
// reaches the vault or fails, never goes to the set-aside old file.
TEST_F(JobFaultsTest, RekeySurvivesWriteAndRenameFailures) {
    MakeSources();
    struct Case {
        int fail_write;
        WF fault;
        int fail_rename;
        bool fail_sync_directory = false;
        int fail_open = 0;  // of the vault's path, once the job has started
    };
    std::vector<Case> cases;
    for (int n = 1; n <= 7; ++n) cases.push_back({n, n % 2 ? WF::kShort : WF::kNoSpace, 0});
    for (int r = 1; r <= 3; ++r) cases.push_back({0, WF::kFail, r});
    cases.push_back({0, WF::kFail, 0, /*fail_sync_directory=*/true});
    cases.push_back({0, WF::kFail, 0, false, /*fail_open=*/1});
    std::vector<std::string> all = {"s0", "s1", "s2", "s3"};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "write " << c.fail_write << " rename " << c.fail_rename << " sync "
                     << c.fail_sync_directory << " open " << c.fail_open);
        std::remove(path.c_str());
        FaultyFileSystem fs;
        int64_t result = -1;
        bool saved = false;
        {
            vault::Vault v(&fs);
            CreateVault(v, path);
            vault::JobProgress p;
            RunAdd(v, p, nullptr, kFileRootId, sources);
            ASSERT_EQ(p.filesDone.load(), 4);
            fs.write_suffix = "_newtmp";
            fs.fail_write = c.fail_write;
            fs.write_fault = c.fault;
            fs.fail_rename = c.fail_rename;
            fs.fail_sync_directory = c.fail_sync_directory;
            fs.open_suffix = "v.kdx";
            fs.fail_open = c.fail_open;
            RecordingSink sink;
            NoQuestions prompt;
            vault::JobThread slot;
            platform::Status why;
            ASSERT_EQ(vault::StartRekeyJob(v, p, &sink, prompt, slot, kNewPassword, "", &why),
                      vault::RekeyStart::kStarted);
            slot.Join();
            result = sink.events().back().second;
            const bool after_swap = c.fail_sync_directory || c.fail_open;
            if (after_swap) {
                EXPECT_EQ(result, 1);
            }
            if (result == 0 || after_swap) {
                EXPECT_FALSE(p.failures().empty());
            }
            // The vault in memory keeps working, unless the new vault could
            // not be opened again: then saves fail instead of being lost.
            saved = v.AddEntry(1, "later", "u", "p", "", "") != nullptr;
            EXPECT_EQ(saved, c.fail_open == 0) << v.last_error().ToString();
        }
        EXPECT_FALSE(platform::FileSystem::Default()->Exists(vault::RekeyTempPath(path)));
        ExpectDoneFilesIntact(all, result == 1 ? kNewPassword : kPassword);
        vault::Vault again;
        ASSERT_TRUE(OpenVault(again, path, result == 1 ? kNewPassword : kPassword));
        EXPECT_EQ(again.entries().back().title == std::string("later") + '\0', saved);
    }
}

TEST_F(JobFaultsTest, RekeyRoomCheckReservesForReal) {
    FaultyFileSystem fs;
    vault::Vault v(&fs);
    CreateVault(v, path);
    fs.fail_allocate = true;
    std::string before = ReadFile(path);
    vault::JobProgress p;
    NoQuestions prompt;
    vault::JobThread slot;
    platform::Status why;
    EXPECT_EQ(vault::StartRekeyJob(v, p, nullptr, prompt, slot, kNewPassword, "", &why),
              vault::RekeyStart::kNoRoom);
    EXPECT_EQ(prompt.told, "修改密码需要和保险箱相同大小的临时磁盘空间\r\n 磁盘空间不足。");
    EXPECT_TRUE(why.IsNoSpace());
    EXPECT_EQ(ReadFile(path), before);
    EXPECT_FALSE(platform::FileSystem::Default()->Exists(vault::RekeyTempPath(path)));
    fs.fail_allocate = false;
    ASSERT_NE(v.AddEntry(1, "still saves", "", "", "", ""), nullptr);
}

// A password change is refused, with the real cause, before anything is
// re-encrypted when its new file cannot be written beside the vault; only a
// full disk is reported as a lack of room.
TEST_F(JobFaultsTest, RekeyRefusesAnUnwritableFolderWithItsCause) {
    FaultyFileSystem fs;
    vault::Vault v(&fs);
    CreateVault(v, path);
    const std::string before = ReadFile(path);
    struct Case {
        const char* name;
        std::function<void()> fault;
        const char* reason;
    };
    const Case cases[] = {
        {"folder not writable", [&] { fs.folders_read_only = true; }, "cannot write in the folder"},
        {"temporary file cannot be created",
         [&] {
             fs.open_suffix = "_newtmp";
             fs.fail_open = 1;
         },
         "injected failure"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs.folders_read_only = false;
        fs.fail_open = 0;
        fs.opens = 0;
        c.fault();
        vault::JobProgress p;
        NoQuestions prompt;
        vault::JobThread slot;
        platform::Status why;
        EXPECT_EQ(vault::StartRekeyJob(v, p, nullptr, prompt, slot, kNewPassword, "", &why),
                  vault::RekeyStart::kRefused);
        EXPECT_NE(why.message().find(c.reason), std::string::npos) << why.ToString();
        EXPECT_EQ(prompt.told, "");  // no "not enough disk space"
        EXPECT_EQ(ReadFile(path), before);
        EXPECT_TRUE(v.VerifyPassword(kPassword));
    }
}

// A full disk during any save: the save is refused with "no space" and the
// file is left byte for byte as it was, so the vault opens afterwards with
// everything it held; once there is room again the same change succeeds.
TEST_F(JobFaultsTest, FullDiskRefusesEverySaveAndChangesNothing) {
    MakeSources();
    const std::string empty_source = dir / "empty";
    WriteFile(empty_source, "");
    const std::string note(3000, 'n');
    struct Save {
        const char* name;
        std::function<bool(vault::Vault&)> run;  // true when the change went through
    };
    const Save saves[] = {
        {"add entry", [&](vault::Vault& v) { return v.AddEntry(1, "t", "u", "p", "", note); }},
        {"edit entry",
         [&](vault::Vault& v) {
             return v.EditEntry(&v.entries().front(), "t", "u", "p", "", note);
         }},
        {"delete entry", [](vault::Vault& v) { return v.DeleteEntry(&v.entries().front()); }},
        {"add group", [](vault::Vault& v) { return v.AddGroup(v.NextGroupId(), 1, "g") != nullptr; }},
        {"rename group", [](vault::Vault& v) { return v.RenameGroup(&v.groups().front(), "r"); }},
        {"delete group", [](vault::Vault& v) { return v.DeleteGroup(&v.groups().back()); }},
        {"remove file", [](vault::Vault& v) { return v.RemoveFile(&v.files().front()); }},
        {"add a file (its record only)",
         [&](vault::Vault& v) {
             vault::JobProgress p;
             RunAdd(v, p, nullptr, kFileRootId, {empty_source});
             v.SetJobRunning(false);
             return p.failures().empty();
         }},
    };
    for (const Save& save : saves) {
        SCOPED_TRACE(save.name);
        std::remove(path.c_str());
        FaultyFileSystem fs;
        {
            vault::Vault v(&fs);
            CreateVault(v, path);
            vault::JobProgress p;
            RunAdd(v, p, nullptr, kFileRootId, sources);
            v.SetJobRunning(false);
            ASSERT_EQ(p.finished().size(), sources.size());
            const std::string before = ReadFile(path);
            fs.write_suffix = ".kdx";
            fs.disk_full = true;
            EXPECT_FALSE(save.run(v));
            if (!v.last_error().ok()) {
                EXPECT_TRUE(v.last_error().IsNoSpace()) << v.last_error().ToString();
            }
            EXPECT_SAME_BYTES(ReadFile(path), before);
            fs.disk_full = false;
            EXPECT_TRUE(save.run(v)) << v.last_error().ToString();
        }
        std::vector<std::string> done;
        {
            vault::Vault again;
            ASSERT_TRUE(OpenVault(again, path)) << again.last_error().ToString();
            for (const vault::FileEntry& f : again.files()) {
                std::string name;
                if (f.status == vault::kFileStored && vault::DecodeText(f.name, &name).ok() &&
                    name != "empty")
                    done.push_back(name);
            }
        }
        ExpectDoneFilesIntact(done, kPassword);
    }
}

}  // namespace
}  // namespace jobs_test
