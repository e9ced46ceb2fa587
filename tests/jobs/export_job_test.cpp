#include "vault/export_job.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <tuple>

#include "job_fixture.h"
#include "platform/directory.h"

namespace jobs_test {
namespace {

using vault::FileEntry;
using vault::JOB_BEGIN;
using vault::JOB_END;
using vault::JOB_STEP;
using vault::JOB_TOTALS;
using vault::kFileRootId;

// The real file system, seen through folders that can be made to lack what
// the fast way needs: unnamed files (a file system without O_TMPFILE), or
// a way to name them (no /proc). Its folders count their syncs and can fail them.
class WaysFileSystem : public platform::FileSystemWrapper {
  public:
    enum class Way { kUnnamed, kNoUnnamedFiles, kNoProc };
    WaysFileSystem() : FileSystemWrapper(platform::FileSystem::Default()) {}

    Way way = Way::kUnnamed;
    bool fail_sync = false;
    std::atomic<int> syncs{0};

    platform::Status OpenFolder(const std::string& dir,
                                std::unique_ptr<platform::Folder>* folder) override;
};

class NoLinkFile : public platform::FileWrapper {
  public:
    using FileWrapper::FileWrapper;
    platform::Status LinkAs(const std::string& path) override {
        return platform::Status::FromErrno("link " + path, ENOENT);
    }
};

class WaysFolder : public platform::FolderWrapper {
  public:
    WaysFolder(std::unique_ptr<platform::Folder> f, WaysFileSystem* fs)
        : FolderWrapper(std::move(f)), fs_(fs) {}
    platform::Status CreateUnnamed(const std::string& path,
                                   std::unique_ptr<platform::File>* file) override {
        if (fs_->way == WaysFileSystem::Way::kNoUnnamedFiles)
            return platform::Status::FromErrno("create a file for " + path, EOPNOTSUPP);
        platform::Status s = FolderWrapper::CreateUnnamed(path, file);
        if (s.ok() && fs_->way == WaysFileSystem::Way::kNoProc)
            *file = std::make_unique<NoLinkFile>(std::move(*file));
        return s;
    }
    platform::Status SyncFileSystem() override {
        ++fs_->syncs;
        if (fs_->fail_sync) return platform::Status::FromErrno("sync", EIO);
        return FolderWrapper::SyncFileSystem();
    }

  private:
    WaysFileSystem* fs_;
};

platform::Status WaysFileSystem::OpenFolder(const std::string& dir,
                                            std::unique_ptr<platform::Folder>* folder) {
    std::unique_ptr<platform::Folder> real;
    platform::Status s = FileSystemWrapper::OpenFolder(dir, &real);
    if (s.ok()) *folder = std::make_unique<WaysFolder>(std::move(real), this);
    return s;
}

// Sets TZ for the life of the object, then puts back what was there.
class ScopedTimeZone {
  public:
    explicit ScopedTimeZone(const char* zone) {
        const char* tz = std::getenv("TZ");
        had_ = tz != nullptr;
        if (had_) old_ = tz;
        setenv("TZ", zone, 1);
        tzset();
    }
    ~ScopedTimeZone() {
        if (had_) setenv("TZ", old_.c_str(), 1); else unsetenv("TZ");
        tzset();
    }

  private:
    bool had_ = false;
    std::string old_;
};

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
    WaysFileSystem fs;
    vault::Vault v{&fs};
    vault::JobProgress p;
    RecordingSink sink;
};

// The tests of where copies go, run the fast way (unnamed files) and both
// ways of falling back to a hidden partial copy.
class ExportWaysTest : public ExportJobTest,
                       public ::testing::WithParamInterface<WaysFileSystem::Way> {
  protected:
    void SetUp() override {
        ExportJobTest::SetUp();
        fs.way = GetParam();
    }
};

std::string WayName(const ::testing::TestParamInfo<WaysFileSystem::Way>& info) {
    switch (info.param) {
        case WaysFileSystem::Way::kUnnamed: return "Unnamed";
        case WaysFileSystem::Way::kNoUnnamedFiles: return "NoUnnamedFiles";
        case WaysFileSystem::Way::kNoProc: return "NoProc";
    }
    return "?";
}

INSTANTIATE_TEST_SUITE_P(Ways, ExportWaysTest,
                         ::testing::Values(WaysFileSystem::Way::kUnnamed,
                                           WaysFileSystem::Way::kNoUnnamedFiles,
                                           WaysFileSystem::Way::kNoProc),
                         WayName);

TEST_P(ExportWaysTest, ExportsContentsTimesAndEvents) {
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
    EXPECT_EQ(info.mode, 0600u);
    // Nothing but the copies: no hidden partial copy stays behind.
    std::vector<std::string> names;
    ASSERT_TRUE(platform::FileSystem::Default()->ListDirectory(out, &names).ok());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"f0", "f1"}));
    EXPECT_EQ(fs.syncs.load(), 1);
}

// Every stamp the format can hold is applied, those before 1970 included
// (the second before 1970 is the value mktime also gives for an error;
// file systems such as ext4 go back to 1901).
TEST_F(ExportJobTest, StampsBefore1970AreApplied) {
    // Stamps are local time; in UTC the first one is the second -1.
    ScopedTimeZone utc("UTC");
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

// Stamps in a zone with clock changes get the moment the general local-time
// conversion gives: either side of a change, in the hour that happens
// twice (one of its two moments, shown again as written) and in the hour
// a change skips.
TEST_F(ExportJobTest, StampsFollowTheZoneAcrossClockChanges) {
    ScopedTimeZone zone("CET-1CEST,M3.5.0,M10.5.0/3");
    struct Case {
        const char* stamp;
        bool twice;  // an hour that happens twice
    } cases[] = {{"2021-01-15 08:00:00", false}, {"2021-07-15 08:00:00", false},
                 {"2021-03-28 01:59:59", false}, {"2021-03-28 03:00:00", false},
                 {"2021-03-28 02:30:00", false}, {"2021-10-31 02:30:00", true},
                 {"1960-07-01 12:00:00", false}, {"2099-12-31 23:59:59", false}};
    std::vector<size_t> sizes(std::size(cases), 10);
    auto entries = Store(sizes);
    for (size_t i = 0; i < entries.size(); ++i)
        entries[i].modified = vault::MakeTimeStamp(cases[i].stamp);
    RunExport(v, p, &sink, out, entries);
    ASSERT_EQ(p.filesDone.load(), static_cast<int>(entries.size()));
    for (size_t i = 0; i < entries.size(); ++i) {
        SCOPED_TRACE(cases[i].stamp);
        platform::FileInfo info;
        ASSERT_TRUE(platform::FileSystem::Default()->Stat(out + "/f" + std::to_string(i), &info).ok());
        if (cases[i].twice) {
            EXPECT_EQ(platform::TimeStamp(info.modify_time.tv_sec), cases[i].stamp);
        } else {
            time_t want;
            ASSERT_TRUE(platform::ParseTimeStamp(cases[i].stamp, &want));
            EXPECT_EQ(info.modify_time.tv_sec, want);
        }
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
TEST_P(ExportWaysTest, PartialCopyLeavesExistingFilesAndLinksAlone) {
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
TEST_P(ExportWaysTest, KeptEntriesTakeAFreeNumberedNameAndReplaceNothing) {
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
TEST_P(ExportWaysTest, TheOpenVaultIsNeverReplaced) {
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

// Done is said only after one sync of the destination's file system,
// whatever the number of files; a failed sync fails the job, saying the
// files may not be on the disk, and counts none as exported (their
// bytes stay, they are the stored ones). A preview is not synced.
TEST_F(ExportJobTest, OneSyncBeforeTheEndAndAFailedSyncFailsTheJob) {
    auto entries = Store({100, 5000, 0});
    int syncs_at_end = -1;
    sink.on_event = [&](vault::JobEvent e) {
        if (e == JOB_END) syncs_at_end = fs.syncs.load();
    };
    RunExport(v, p, &sink, out, entries);
    EXPECT_EQ(syncs_at_end, 1);
    EXPECT_EQ(p.filesDone.load(), 3);
    EXPECT_TRUE(p.failures().empty());

    fs.fail_sync = true;
    fs.syncs = 0;
    ASSERT_TRUE(platform::RemoveTree(out).ok());
    ASSERT_TRUE(platform::FileSystem::Default()->MakeDirectory(out, 0700).ok());
    RunExport(v, p, &sink, out, entries);
    EXPECT_EQ(fs.syncs.load(), 1);
    EXPECT_EQ(sink.codes().back(), JOB_END);
    EXPECT_EQ(p.filesDone.load(), 0);
    ASSERT_EQ(p.failures().size(), 1u);
    EXPECT_EQ(p.failures()[0].item, out);
    EXPECT_EQ(p.failures()[0].status.error_number(), EIO);
    EXPECT_NE(p.failures()[0].status.message().find("3 exported file(s) may not be on the disk"),
              std::string::npos)
        << p.failures()[0].status.message();
    EXPECT_SAME_BYTES(ReadFile(out + "/f1"), Pattern(5000, 2));

    // Nothing written (a cancel before the first file): nothing to sync.
    fs.syncs = 0;
    sink.on_event = [&](vault::JobEvent e) {
        if (e == vault::JOB_TOTALS) p.RequestCancel();
    };
    RunExport(v, p, &sink, out, entries);
    EXPECT_EQ(fs.syncs.load(), 0);

    sink.on_event = nullptr;
    vault::JobThread slot;
    ASSERT_TRUE(vault::StartPreviewJob(v, p, &sink, slot, entries[1]).ok());
    slot.Join();
    EXPECT_EQ(fs.syncs.load(), 0);
    EXPECT_TRUE(p.failures().empty());
    vault::RemovePreview(platform::FileSystem::Default(), p);
}

// The vault's path is not looked at before every file; a vault replaced
// while the files are written still ends the job as failed, saying so.
TEST_F(ExportJobTest, AVaultReplacedDuringTheExportFailsIt) {
    auto entries = Store({100, 100, 100});
    const std::string path = dir / "v.kdx";
    WriteFile(dir / "other.kdx", ReadFile(path));
    sink.on_event = [&](vault::JobEvent e) {
        if (e == JOB_STEP && p.filesDone.load() == 1 &&
            platform::FileSystem::Default()->Exists(dir / "other.kdx")) {
            ASSERT_EQ(::rename((dir / "other.kdx").c_str(), path.c_str()), 0);
        }
    };
    RunExport(v, p, &sink, out, entries);
    ASSERT_FALSE(p.failures().empty());
    EXPECT_NE(p.failures().back().status.message().find("replaced"), std::string::npos)
        << p.failures().back().status.message();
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
