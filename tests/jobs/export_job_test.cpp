#include "vault/export_job.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <tuple>

#include "job_fixture.h"

namespace jobs_test {
namespace {

using vault::FileEntry;
using vault::JOB_BEGIN;
using vault::JOB_END;
using vault::JOB_STEP;
using vault::JOB_TOTALS;
using vault::kFileRootId;

class ExportJobTest : public ::testing::Test {
  protected:
    void SetUp() override {
        CreateVault(v, dir / "v.kdx");
        ASSERT_TRUE(platform::FileSystem::Default()->MakeDirectory(out, 0700).ok());
    }

    // Stores files named f0.. with the given sizes; returns copies of their records.
    std::vector<FileEntry> Store(const std::vector<size_t>& sizes) {
        std::vector<std::string> paths;
        for (size_t i = 0; i < sizes.size(); ++i) {
            paths.push_back(dir / ("f" + std::to_string(i)));
            WriteFile(paths.back(), Pattern(sizes[i], static_cast<unsigned>(i + 1)));
        }
        RunAdd(v, p, nullptr, kFileRootId, paths);
        std::vector<FileEntry> entries;
        for (size_t i = 0; i < sizes.size(); ++i)
            entries.push_back(*FindStored(v, "f" + std::to_string(i)));
        return entries;
    }

    TempDir dir;
    std::string out = dir / "out";
    vault::Vault v;
    vault::JobProgress p;
    RecordingSink sink;
};

TEST_F(ExportJobTest, ExportsContentsTimesAndEvents) {
    auto entries = Store({0, 20000});
    // An existing file of the same name is replaced.
    WriteFile(out + "/f1", "old contents that are longer than nothing");
    RunExport(v, p, &sink, out + "/", entries);
    EXPECT_EQ(sink.codes(), (std::vector<int>{JOB_BEGIN, JOB_TOTALS, JOB_STEP, JOB_STEP, JOB_STEP,
                                              JOB_STEP, JOB_END}));
    EXPECT_EQ(p.filesDone.load(), 2);
    EXPECT_EQ(p.totalBytes.load(), 20000);
    EXPECT_EQ(p.totalChunks.load(), 2);
    EXPECT_EQ(p.bytesDone.load(), 20000);
    EXPECT_EQ(ReadFile(out + "/f0"), "");
    EXPECT_SAME_BYTES(ReadFile(out + "/f1"), Pattern(20000, 2));
    EXPECT_EQ(p.finished(), (std::vector<std::string>{out + "/f0", out + "/f1"}));
    platform::FileInfo info;
    ASSERT_TRUE(platform::FileSystem::Default()->Stat(out + "/f1", &info).ok());
    EXPECT_EQ(platform::TimeStamp(info.modify_time.tv_sec),
              vault::TimeStampText(entries[1].modified));
}

// Every stamp the format can hold is applied, those before 1970 included
// (the second before 1970 is the value mktime also gives for an error;
// file systems such as ext4 go back to 1901).
TEST_F(ExportJobTest, StampsBefore1970AreApplied) {
    // Stamps are local time; in UTC the first one is the second -1.
    const char* tz = std::getenv("TZ");
    const std::string old_tz = tz ? tz : "";
    setenv("TZ", "UTC", 1);
    tzset();
    struct RestoreTz {
        bool had;
        std::string value;
        ~RestoreTz() {
            if (had) setenv("TZ", value.c_str(), 1); else unsetenv("TZ");
            tzset();
        }
    } restore{tz != nullptr, old_tz};
    auto entries = Store({10, 10, 10});
    const char* stamps[] = {"1969-12-31 23:59:59", "1950-06-15 12:00:00", "1970-01-01 00:00:00"};
    for (size_t i = 0; i < entries.size(); ++i) entries[i].modified = vault::MakeTimeStamp(stamps[i]);
    RunExport(v, p, &sink, out, entries);
    ASSERT_EQ(p.filesDone.load(), 3);
    for (size_t i = 0; i < entries.size(); ++i) {
        SCOPED_TRACE(stamps[i]);
        platform::FileInfo info;
        ASSERT_TRUE(platform::FileSystem::Default()->Stat(out + "/f" + std::to_string(i), &info).ok());
        EXPECT_EQ(platform::TimeStamp(info.modify_time.tv_sec), stamps[i]);
    }
}

TEST_F(ExportJobTest, CancelDuringSecondOfFive) {
    auto entries = Store({40000, 40000, 40000, 40000, 40000});
    sink.on_event = [&](vault::JobEvent e) {
        if (e == JOB_STEP && p.filesDone.load() == 1 && p.chunksDone.load() == 4) p.RequestCancel();
    };
    RunExport(v, p, &sink, out, entries);
    EXPECT_EQ(p.filesDone.load(), 1);
    EXPECT_SAME_BYTES(ReadFile(out + "/f0"), Pattern(40000, 1));
    std::vector<std::string> names;
    ASSERT_TRUE(platform::FileSystem::Default()->ListDirectory(out, &names).ok());
    EXPECT_EQ(names, std::vector<std::string>{"f0"});
    EXPECT_TRUE(p.failures().empty());
}

// The copy in progress never writes through or over what the folder already
// holds: a file or a link with the name of a partial copy is left alone.
TEST_F(ExportJobTest, PartialCopyLeavesExistingFilesAndLinksAlone) {
    auto entries = Store({100, 20000});
    WriteFile(out + "/.f1.part", "mine");
    WriteFile(dir / "outside", "outside");
    ASSERT_EQ(::symlink((dir / "outside").c_str(), (out + "/.f0.part").c_str()), 0);
    RunExport(v, p, &sink, out, entries);
    EXPECT_EQ(p.filesDone.load(), 2);
    EXPECT_TRUE(p.failures().empty());
    EXPECT_SAME_BYTES(ReadFile(out + "/f0"), Pattern(100, 1));
    EXPECT_SAME_BYTES(ReadFile(out + "/f1"), Pattern(20000, 2));
    EXPECT_EQ(ReadFile(out + "/.f1.part"), "mine");
    EXPECT_EQ(ReadFile(dir / "outside"), "outside");
    struct stat st;
    ASSERT_EQ(::lstat((out + "/f0").c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    std::vector<std::string> names;
    ASSERT_TRUE(platform::FileSystem::Default()->ListDirectory(out, &names).ok());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{".f0.part", ".f1.part", "f0", "f1"}));
}

// An entry marked to keep never replaces anything: it takes the first free
// numbered name, past a dangling link too; an unmarked one replaces.
TEST_F(ExportJobTest, KeptEntriesTakeAFreeNumberedNameAndReplaceNothing) {
    auto entries = Store({100, 300});
    WriteFile(out + "/f0", "old f0");
    WriteFile(out + "/f0 (1)", "old f0 (1)");
    ASSERT_EQ(::symlink((dir / "nowhere").c_str(), (out + "/f0 (2)").c_str()), 0);
    WriteFile(out + "/f1", "old f1");
    entries.push_back(entries[1]);
    p.exportKeep = {1, 0, 1};
    RunExport(v, p, &sink, out, entries);
    EXPECT_TRUE(p.failures().empty());
    EXPECT_EQ(ReadFile(out + "/f0"), "old f0");
    EXPECT_EQ(ReadFile(out + "/f0 (1)"), "old f0 (1)");
    EXPECT_SAME_BYTES(ReadFile(out + "/f0 (3)"), Pattern(100, 1));
    EXPECT_SAME_BYTES(ReadFile(out + "/f1"), Pattern(300, 2));       // replaced, as agreed
    EXPECT_SAME_BYTES(ReadFile(out + "/f1 (1)"), Pattern(300, 2));   // the kept second copy
    for (auto [name, n, want] : {std::tuple{"notes.txt", 1, "notes (1).txt"},
                                 {"a.tar.gz", 2, "a.tar (2).gz"},
                                 {".bashrc", 1, ".bashrc (1)"},
                                 {"README", 3, "README (3)"}})
        EXPECT_EQ(vault::NumberedName(name, n), want);
}

TEST_F(ExportJobTest, UnusableStoredNamesFailThatEntryOnly) {
    auto entries = Store({10, 10});
    const char* bad[] = {"../escape", "a/b", "", ".", ".."};
    std::vector<FileEntry> list;
    for (const char* name : bad) {
        FileEntry e = entries[0];
        ASSERT_TRUE(vault::EncodeText(name, "name", &e.name).ok());
        list.push_back(e);
    }
    list.push_back(entries[1]);
    RunExport(v, p, &sink, out, list);
    EXPECT_EQ(p.filesDone.load(), 1);
    EXPECT_EQ(p.failures().size(), std::size(bad));
    std::vector<std::string> names;
    ASSERT_TRUE(platform::FileSystem::Default()->ListDirectory(out, &names).ok());
    EXPECT_EQ(names, std::vector<std::string>{"f1"});
    EXPECT_FALSE(platform::FileSystem::Default()->Exists(dir / "escape"));
}

TEST_F(ExportJobTest, ShortContentDeletesPartialOutputAndGoesOn) {
    auto entries = Store({40000, 100});
    FileEntry broken = entries[0];
    broken.contentOffset = v.section().contentEndOffset;  // nothing stored there
    RunExport(v, p, &sink, out, {broken, entries[1]});
    EXPECT_EQ(p.filesDone.load(), 1);
    ASSERT_EQ(p.failures().size(), 1u);
    EXPECT_EQ(p.failures()[0].item, "f0");
    EXPECT_FALSE(platform::FileSystem::Default()->Exists(out + "/f0"));
    EXPECT_SAME_BYTES(ReadFile(out + "/f1"), Pattern(100, 2));
}

// A stored file with the open vault's name, exported into the vault's folder,
// fails instead of replacing the vault.
TEST_F(ExportJobTest, TheOpenVaultIsNeverReplaced) {
    auto entries = Store({100});
    FileEntry same = entries[0];
    ASSERT_TRUE(vault::EncodeText("v.kdx", "name", &same.name).ok());
    RunExport(v, p, &sink, dir.path(), {same});
    EXPECT_EQ(p.filesDone.load(), 0);
    EXPECT_EQ(p.failures().size(), 1u);
    platform::Status why;
    EXPECT_TRUE(vault::Vault::ProbeFile(dir / "v.kdx", &why)) << why.ToString();
    ASSERT_NE(v.AddEntry(1, "later", "", "", "", ""), nullptr);
    ASSERT_TRUE(OpenVault(v, dir / "v.kdx"));  // read back from the disk
    EXPECT_EQ(v.entries().back().title, std::string("later") + '\0');
}

// A record whose plain size cannot belong to its stored size (a damaged
// vault) fails that entry; the totals still count its blocks exactly.
TEST_F(ExportJobTest, ImpossibleSizesFailThatEntryOnly) {
    auto entries = Store({100});
    FileEntry huge = entries[0];
    huge.size = INT64_MAX;
    RunExport(v, p, &sink, out, {huge, entries[0]});
    EXPECT_EQ(p.totalChunks.load(), INT64_MAX / 16384 + 1 + 1);
    EXPECT_EQ(p.filesDone.load(), 1);
    ASSERT_EQ(p.failures().size(), 1u);
    EXPECT_TRUE(p.failures()[0].status.IsCorruption()) << p.failures()[0].status.ToString();
}

TEST_F(ExportJobTest, PreviewWritesIntoAPrivateFolder) {
    auto entries = Store({5000});
    vault::JobThread slot;
    ASSERT_TRUE(vault::StartPreviewJob(v, p, &sink, slot, entries[0]).ok());
    slot.Join();
    EXPECT_EQ(p.preview, 1);
    std::string path = vault::PreviewPath(p);
    ASSERT_FALSE(path.empty());
    EXPECT_SAME_BYTES(ReadFile(path), Pattern(5000, 1));
    struct stat st;
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    ASSERT_EQ(::stat(platform::DirName(path).c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    vault::RemovePreview(platform::FileSystem::Default(), p);
    EXPECT_FALSE(platform::FileSystem::Default()->Exists(platform::DirName(path)));
}

// Partial copies a killed export left are deleted by the next export into
// that folder; anything else that merely looks like one stays.
TEST_F(ExportJobTest, LeftoversOfAKilledExportGoAtTheNextExport) {
    auto entries = Store({3000});
    auto make = [this](const std::string& name, mode_t mode) {
        WriteFile(out + "/" + name, "x");
        ASSERT_EQ(::chmod((out + "/" + name).c_str(), mode), 0);
    };
    make(".f0.part", 0600);          // ours, left by a kill: goes
    make(".photo.jpg.3.part", 0600);  // ours, another attempt's name: goes
    make(".shared.part", 0644);      // not ours (other bits): stays
    make("notes.part", 0600);        // not hidden: stays
    make(".f0.partial", 0600);       // another ending: stays
    make(".target", 0600);
    ASSERT_EQ(::symlink(".target", (out + "/.link.part").c_str()), 0);  // a link: stays
    make(".busy.part", 0600);  // being written by another export: stays
    std::unique_ptr<platform::File> busy;
    ASSERT_TRUE(platform::FileSystem::Default()
                    ->Open(out + "/.busy.part", platform::OpenMode::kReadWrite, &busy)
                    .ok());
    ASSERT_TRUE(busy->LockExclusive().ok());
    if (::geteuid() == 0) {
        make(".foreign.part", 0600);  // another user's: stays
        ASSERT_EQ(::chown((out + "/.foreign.part").c_str(), 65534, 65534), 0);
    }

    RunExport(v, p, &sink, out, entries);
    EXPECT_EQ(p.filesDone.load(), 1);
    EXPECT_SAME_BYTES(ReadFile(out + "/f0"), Pattern(3000, 1));
    std::vector<std::string> names;
    ASSERT_TRUE(platform::FileSystem::Default()->ListDirectory(out, &names).ok());
    std::sort(names.begin(), names.end());
    std::vector<std::string> expected = {".busy.part", ".f0.partial", ".link.part", ".shared.part",
                                         ".target",    "f0",          "notes.part"};
    if (::geteuid() == 0) expected.insert(expected.begin() + 2, ".foreign.part");
    EXPECT_EQ(names, expected);
}

}  // namespace
}  // namespace jobs_test
