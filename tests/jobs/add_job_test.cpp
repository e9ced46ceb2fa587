/*
 * Tests the job that copies outside files into a vault. Each test makes a fresh vault in a
 * temporary folder, runs an add through RunAdd or through StartAddFilesJob on a JobThread, and
 * then checks several results. These are the JobProgress counters, the event codes the recording
 * sink saw, the stored names per group, and the bytes read back from the vault.
 */
#include "vault/add_job.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include "job_fixture.h"

namespace jobs_test {
namespace {

using vault::FileEntry;
using vault::JOB_BEGIN;
using vault::JOB_END;
using vault::JOB_STEP;
using vault::JOB_TOTALS;
using vault::kFileRootId;

class AddJobTest : public ::testing::Test {
  protected:
    // The vault exists before each test body runs, so every add writes into a vault that already
    // has its file on disk.
    void SetUp() override { CreateVault(v, dir / "v.kdx"); }

    // Writes `data` to `name` in the temporary folder and returns the full path, ready to pass as
    // an add source.
    std::string Source(const std::string& name, const std::string& data) {
        std::string path = dir / name;
        WriteFile(path, data);
        return path;
    }

    TempDir dir;
    vault::Vault v;
    vault::JobProgress p;
    RecordingSink sink;
};

// Suffixes pile up on the name that collides. The first add gives a.txt and a.txt(1). In the
// third, a.txt and a.txt(1) are both taken, so the name becomes a.txt(1)(1). Group 20 starts with
// its own plain a.txt.
TEST_F(AddJobTest, NamesGetSuffixesPerGroup) {
    std::string a = Source("a.txt", "abc");
    RunAdd(v, p, &sink, kFileRootId, {a, a});
    RunAdd(v, p, &sink, kFileRootId, {dir / "a.txt"});
    RunAdd(v, p, &sink, 20, {a});
    EXPECT_EQ(StoredNames(v, kFileRootId),
              (std::vector<std::string>{"a.txt", "a.txt(1)", "a.txt(1)(1)"}));
    EXPECT_EQ(StoredNames(v, 20), std::vector<std::string>{"a.txt"});
    // Case does not matter, and a released name is free again.
    std::string upper = Source("A.TXT", "x");
    // A.TXT clashes with a.txt in group 20 regardless of case, so it is stored as A.TXT(1) with
    // its own spelling kept.
    RunAdd(v, p, &sink, 20, {upper});
    EXPECT_EQ(StoredNames(v, 20), (std::vector<std::string>{"a.txt", "A.TXT(1)"}));
    ASSERT_TRUE(v.RemoveFile(const_cast<FileEntry*>(FindStored(v, "a.txt", 20))));
    // Once a.txt is removed, the same name is stored again with no suffix.
    RunAdd(v, p, &sink, 20, {a});
    EXPECT_EQ(StoredNames(v, 20), (std::vector<std::string>{"A.TXT(1)", "a.txt"}));
}

// Stored names end in a NUL. With "(1)" added, the 251-character name would take 255 bytes, and it
// comes back unchanged. The 250-character name would take 254 bytes, so it gets the suffix, placed
// before the NUL.
TEST(UniqueStoredNameTest, LongNamesAreTakenAsTheyAre) {
    vault::FileList files;
    FileEntry f;
    f.status = vault::kFileStored;
    f.groupId = 2;
    f.name = std::string(251, 'n') + '\0';
    files.push_back(f);
    EXPECT_EQ(vault::UniqueStoredName(vault::FileIndex(files), 2, f.name), f.name);
    files.back().name = std::string(250, 'n') + '\0';
    EXPECT_EQ(vault::UniqueStoredName(vault::FileIndex(files), 2, files.back().name),
              std::string(250, 'n') + "(1)" + '\0');
}

// Sizes around the block and the cipher block: stored size, block steps and
// the contents that come back.
TEST_F(AddJobTest, SizesRoundTrip) {
    // The stored size rounds up to a multiple of 16, and the block count is the size divided by
    // 16384, rounded up. For example, 16385 bytes are stored as 16400 bytes in 2 blocks. 3 MiB + 5
    // bytes is stored as 3 MiB + 16 bytes in 192 + 1 = 193 blocks. An empty file has no blocks.
    struct Case {
        size_t size;
        int64_t stored;
        int64_t blocks;
    } cases[] = {{0, 0, 0},         {1, 16, 1},        {16, 16, 1},
                 {16384, 16384, 1}, {16385, 16400, 2}, {3 * 1048576 + 5, 3 * 1048576 + 16, 193}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        // Seeding the pattern with the size makes each file's bytes differ, so a mixed-up offset
        // would show.
        std::string data = Pattern(c.size, static_cast<unsigned>(c.size));
        std::string name = "f" + std::to_string(c.size);
        RunAdd(v, p, &sink, kFileRootId, {Source(name, data)});
        EXPECT_EQ(p.filesDone.load(), 1);
        EXPECT_EQ(p.chunksDone.load(), c.blocks);
        EXPECT_EQ(p.totalChunks.load(), c.blocks);
        EXPECT_EQ(p.totalBytes.load(), c.stored);
        EXPECT_EQ(p.bytesDone.load(), c.stored);
        const FileEntry* e = FindStored(v, name);
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(e->size, static_cast<int64_t>(c.size));
        EXPECT_EQ(e->storedSize, c.stored);
        EXPECT_SAME_BYTES(Contents(v, *e, dir.path()), data);
    }
    // Everything is on disk: a second program sees the same.
    v.Attach(dir / "none");  // lets go of the vault
    vault::Vault other;
    ASSERT_TRUE(OpenVault(other, dir / "v.kdx"));
    EXPECT_EQ(StoredNames(other, kFileRootId).size(), std::size(cases));
    EXPECT_SAME_BYTES(Contents(other, *FindStored(other, "f16385"), dir.path()),
                      Pattern(16385, 16385));
}

TEST_F(AddJobTest, EventOrder) {
    std::string empty = Source("empty", "");
    std::string two = Source("two", Pattern(20000));
    // The 20000-byte file needs two blocks of 16384, so it gives two block steps plus its file
    // step.
    RunAdd(v, p, &sink, kFileRootId, {empty, two});
    // Begin, totals; the empty file only its file step; two blocks and a file step; end.
    EXPECT_EQ(sink.codes(), (std::vector<int>{JOB_BEGIN, JOB_TOTALS, JOB_STEP, JOB_STEP, JOB_STEP,
                                              JOB_STEP, JOB_END}));
    EXPECT_EQ(sink.events().back().second, 0);
    EXPECT_EQ(p.totalFiles.load(), 2);
    EXPECT_TRUE(p.failures().empty());
}

TEST_F(AddJobTest, NoFileOpens) {
    // Neither path opens, so no file is counted in the totals and no step event is sent between
    // totals and end.
    RunAdd(v, p, &sink, kFileRootId, {dir / "missing1", dir / "missing2"});
    EXPECT_EQ(sink.codes(), (std::vector<int>{JOB_BEGIN, JOB_TOTALS, JOB_END}));
    EXPECT_EQ(p.totalFiles.load(), 0);
    EXPECT_EQ(p.filesDone.load(), 0);
    ASSERT_EQ(p.failures().size(), 1u);  // the job stops at the first
    EXPECT_EQ(p.failures()[0].item, dir / "missing1");
    EXPECT_TRUE(StoredNames(v, kFileRootId).empty());
}

TEST_F(AddJobTest, FolderIsRefusedByName) {
    std::string folder = dir / "sub";
    ASSERT_TRUE(platform::FileSystem::Default()->MakeDirectory(folder, 0700).ok());
    // The failure message must name the folder's path.
    RunAdd(v, p, &sink, kFileRootId, {folder});
    ASSERT_EQ(p.failures().size(), 1u);
    EXPECT_NE(p.failures()[0].status.message().find(folder), std::string::npos);
    EXPECT_EQ(p.filesDone.load(), 0);
}

// The open vault is no source: with "delete sources" it would be deleted.
TEST_F(AddJobTest, TheOpenVaultIsRefusedAsSource) {
    std::string link = dir / "link.kdx";
    // Both the vault path and a symlink to it are refused. Only one failure is recorded because
    // the job stops at the first one. The vault file must survive deleteSources and still probe as
    // a vault.
    ASSERT_EQ(::symlink((dir / "v.kdx").c_str(), link.c_str()), 0);
    RunAdd(v, p, &sink, kFileRootId, {dir / "v.kdx", link}, /*deleteSources=*/true);
    ASSERT_EQ(p.failures().size(), 1u);
    EXPECT_EQ(p.filesDone.load(), 0);
    EXPECT_TRUE(platform::FileSystem::Default()->Exists(dir / "v.kdx"));
    platform::Status why;
    EXPECT_TRUE(vault::Vault::ProbeFile(dir / "v.kdx", &why)) << why.ToString();
}

TEST_F(AddJobTest, CancelDuringThirdOfFive) {
    std::vector<std::string> paths;
    for (int i = 0; i < 5; ++i)
        paths.push_back(Source("s" + std::to_string(i), Pattern(3 * 16384, i + 1)));
    // Cancelled at the third file's first block (the first two are written
    // but still wait for their batch's save).
    sink.on_event = [&](vault::JobEvent e) {
        // Each source is 3 blocks. After s0 and s1, chunksDone is 6, so it reaches 7 at s2's first
        // block.
        if (e == JOB_STEP && p.chunksDone.load() == 7) p.RequestCancel();
    };
    RunAdd(v, p, &sink, kFileRootId, paths, /*deleteSources=*/true);
    EXPECT_EQ(sink.codes().back(), JOB_END);
    EXPECT_EQ(p.filesDone.load(), 2);
    EXPECT_EQ(StoredNames(v, kFileRootId), (std::vector<std::string>{"s0", "s1"}));
    EXPECT_FALSE(platform::FileSystem::Default()->Exists(paths[0]));
    EXPECT_FALSE(platform::FileSystem::Default()->Exists(paths[1]));
    for (int i = 2; i < 5; ++i) EXPECT_TRUE(platform::FileSystem::Default()->Exists(paths[i]));
    EXPECT_TRUE(p.failures().empty());  // a cancel is no failure
    // The next add reuses the place of the abandoned file.
    RunAdd(v, p, &sink, kFileRootId, {paths[2]});
    const FileEntry* third = FindStored(v, "s2");
    ASSERT_NE(third, nullptr);
    EXPECT_EQ(third->contentOffset, 2 * 3 * 16384);
    EXPECT_SAME_BYTES(Contents(v, *third, dir.path()), Pattern(3 * 16384, 3));
}

TEST_F(AddJobTest, ReusesReleasedSpace) {
    RunAdd(v, p, &sink, kFileRootId,
           {Source("a", Pattern(40000)), Source("b", Pattern(50000)), Source("c", Pattern(10))});
    const FileEntry* b = FindStored(v, "b");
    int64_t b_offset = b->contentOffset;
    ASSERT_TRUE(v.RemoveFile(const_cast<FileEntry*>(b)));
    int64_t end = v.section().contentEndOffset;
    // The 30000 bytes of d fit in the 50000-byte gap left by b. So d takes b's offset, and the end
    // of the content does not move.
    RunAdd(v, p, &sink, kFileRootId, {Source("d", Pattern(30000, 9))});
    const FileEntry* d = FindStored(v, "d");
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->contentOffset, b_offset);
    EXPECT_EQ(v.section().contentEndOffset, end);
    EXPECT_SAME_BYTES(Contents(v, *d, dir.path()), Pattern(30000, 9));
    EXPECT_SAME_BYTES(Contents(v, *FindStored(v, "c"), dir.path()), Pattern(10));
}

// Entries edited on the user-interface thread while an add job writes are
// saved: the two take turns writing the vault file.
TEST_F(AddJobTest, EntryEditsDuringAJobAreSaved) {
    std::vector<std::string> paths;
    for (int i = 0; i < 4; ++i)
        paths.push_back(Source("big" + std::to_string(i), Pattern(3 * 1048576, i + 1)));
    // The prompt answers no to deleting sources, so the sources stay in place.
    struct Quiet : vault::Prompt {
        bool AskYesNo(const std::string&) override { return false; }
        bool AskOkCancel(const std::string&) override { return true; }
        void Inform(const std::string&) override {}
    } prompt;
    vault::JobThread slot;
    vault::StartAddFilesJob(v, p, &sink, prompt, slot, kFileRootId, paths);
    // These 20 entry additions run on this thread while the job thread writes the four 3 MiB
    // files.
    for (int i = 0; i < 20; ++i)
        ASSERT_NE(v.AddEntry(1, "edit" + std::to_string(i), "u", "p", "", ""), nullptr)
            << v.last_error().ToString();
    slot.Join();
    EXPECT_EQ(p.filesDone.load(), 4);
    v.Attach(dir / "none");  // lets go of the vault
    vault::Vault other;
    ASSERT_TRUE(OpenVault(other, dir / "v.kdx"));
    EXPECT_EQ(StoredNames(other, kFileRootId).size(), 4u);
    // Entry titles are stored with a trailing NUL, and the last edit must be the last entry after
    // reopening.
    EXPECT_EQ(other.entries().back().title, std::string("edit19") + '\0');
}

TEST_F(AddJobTest, StarterAsksAndRunsOnItsThread) {
    // The prompt answers yes to the yes/no question and records its text.
    struct Answer : vault::Prompt {
        bool AskYesNo(const std::string& text) override {
            asked = text;
            return true;
        }
        bool AskOkCancel(const std::string&) override { return false; }
        void Inform(const std::string&) override {}
        std::string asked;
    } prompt;
    std::string src = Source("gone", "payload");
    vault::JobThread slot;
    vault::StartAddFilesJob(v, p, &sink, prompt, slot, 21, {src});
    slot.Join();
    // This is the yes/no question about also deleting the source files. The yes answer is why the
    // source is gone afterward.
    EXPECT_EQ(prompt.asked, "需要同时删除源文件吗?");
    EXPECT_EQ(StoredNames(v, 21), std::vector<std::string>{"gone"});
    EXPECT_FALSE(platform::FileSystem::Default()->Exists(src));
    // Once joined, the vault no longer reports a running job.
    EXPECT_FALSE(v.job_running());
}

}  // namespace
}  // namespace jobs_test
