// Thousands of files: the name rule and a round trip at a scale where any
// walk over the whole list per file would show, checked against plain models.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <functional>

#include "faulty_file_system.h"
#include "job_fixture.h"
#include "platform/ascii.h"

namespace jobs_test {
namespace {

using vault::kFileRootId;

// The name rule written plainly: "(1)" appended while a stored file of the
// group has the name (ASCII case ignored), unless the name is over 250 bytes.
class NameModel {
  public:
    std::string Add(int32_t group, std::string name) {
        while (Taken(group, name) && name.size() <= 250) name += "(1)";
        files_.push_back({group, name, true});
        return name;
    }
    void Remove(int32_t group, const std::string& name) {
        for (File& f : files_)
            if (f.stored && f.group == group && f.name == name) {
                f.stored = false;
                return;
            }
    }
    std::vector<std::string> Stored(int32_t group) const {
        std::vector<std::string> out;
        for (const File& f : files_)
            if (f.stored && f.group == group) out.push_back(f.name);
        return out;
    }

  private:
    struct File {
        int32_t group;
        std::string name;
        bool stored;
    };
    bool Taken(int32_t group, const std::string& name) const {
        for (const File& f : files_)
            if (f.stored && f.group == group && platform::EqualIgnoringAsciiCase(f.name, name))
                return true;
        return false;
    }
    std::vector<File> files_;
};

class ManyFilesTest : public ::testing::Test {
  protected:
    void SetUp() override { CreateVault(v, dir / "v.kdx"); }

    // Sources named `names` in a new folder `folder`.
    std::vector<std::string> Sources(const std::string& folder,
                                     const std::vector<std::string>& names) {
        EXPECT_EQ(mkdir((dir / folder).c_str(), 0700), 0);
        std::vector<std::string> paths;
        for (const std::string& n : names) {
            paths.push_back(dir / folder + "/" + n);
            WriteFile(paths.back(), n);
        }
        return paths;
    }

    // Adds `paths` to `group` in one job and the same names to the model.
    void Add(int32_t group, const std::vector<std::string>& paths) {
        RunAdd(v, p, nullptr, group, paths);
        ASSERT_TRUE(p.failures().empty()) << p.failures()[0].status.ToString();
        for (const std::string& path : paths) model.Add(group, platform::BaseName(path));
    }

    TempDir dir;
    vault::Vault v;
    vault::JobProgress p;
    NameModel model;
};

TEST_F(ManyFilesTest, NameRuleHoldsWithThousandsOfFiles) {
    std::vector<std::string> lower, upper;
    for (int i = 0; i < 1500; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "n%04d.jpg", i);
        lower.push_back(name);
        name[0] = 'N';
        upper.push_back(name);
    }
    std::vector<std::string> first = Sources("lower", lower), again = Sources("upper", upper);
    Add(kFileRootId, first);
    Add(kFileRootId, again);  // the same names in capitals: "(1)" each
    Add(20, first);           // another group: no suffix

    // Every third file goes; its name is free again, the others get "(1)(1)".
    std::vector<const vault::FileEntry*> gone;
    for (size_t i = 0; i < lower.size(); i += 3) {
        gone.push_back(FindStored(v, lower[i]));
        model.Remove(kFileRootId, lower[i]);
    }
    ASSERT_TRUE(v.RemoveFiles(gone)) << v.last_error().ToString();
    Add(kFileRootId, first);

    // One name again and again: the suffixes stop once the name passes 250
    // bytes, and that name is then taken as it is.
    std::vector<std::string> same = Sources("same", {"a.txt"});
    Add(kFileRootId, std::vector<std::string>(90, same[0]));
    std::string long_name(247, 'L');
    std::vector<std::string> longer = Sources("long", {long_name});
    Add(kFileRootId, std::vector<std::string>(4, longer[0]));

    for (int32_t group : {kFileRootId, 20}) {
        SCOPED_TRACE(group);
        std::vector<std::string> want = model.Stored(group), got = StoredNames(v, group);
        ASSERT_EQ(got.size(), want.size());
        for (size_t i = 0; i < want.size(); ++i) ASSERT_EQ(got[i], want[i]) << "file " << i;
    }
    std::string chain = "a.txt";
    while (chain.size() <= 250) chain += "(1)";  // 251 bytes: a.txt and 82 suffixes
    std::vector<std::string> root = model.Stored(kFileRootId);
    EXPECT_EQ(std::count(root.begin(), root.end(), chain), 90 - 82);
    EXPECT_EQ(root.back(), long_name + "(1)(1)");  // 253 bytes, twice
    EXPECT_EQ(root[root.size() - 2], root.back());
    // The same names come back from the disk.
    ASSERT_TRUE(OpenVault(v, dir / "v.kdx")) << v.last_error().ToString();
    EXPECT_EQ(StoredNames(v, kFileRootId), model.Stored(kFileRootId));
}

TEST_F(ManyFilesTest, TenThousandSmallFilesRoundTrip) {
    const int kFiles = 10000;
    ASSERT_EQ(mkdir((dir / "in").c_str(), 0700), 0);
    auto size_of = [](int i) { return static_cast<size_t>(i * 37 % 5000); };  // 0 included
    std::vector<std::string> paths;
    for (int i = 0; i < kFiles; ++i) {
        paths.push_back(dir / "in/f" + std::to_string(i));
        WriteFile(paths.back(), Pattern(size_of(i), static_cast<unsigned>(i)));
    }
    RunAdd(v, p, nullptr, kFileRootId, paths);
    ASSERT_TRUE(p.failures().empty()) << p.failures()[0].status.ToString();
    ASSERT_EQ(p.filesDone.load(), kFiles);

    ASSERT_TRUE(OpenVault(v, dir / "v.kdx")) << v.last_error().ToString();
    std::vector<vault::FileEntry> entries(v.files().begin(), v.files().end());
    ASSERT_EQ(entries.size(), static_cast<size_t>(kFiles));
    ASSERT_EQ(mkdir((dir / "out").c_str(), 0700), 0);
    RunExport(v, p, nullptr, dir / "out", std::move(entries));
    ASSERT_TRUE(p.failures().empty()) << p.failures()[0].status.ToString();
    ASSERT_EQ(p.filesDone.load(), kFiles);
    for (int i = 0; i < kFiles; ++i) {
        SCOPED_TRACE(i);
        ASSERT_TRUE(SameBytes(ReadFile(dir / "out/f" + std::to_string(i)),
                              Pattern(size_of(i), static_cast<unsigned>(i))));
    }
}

// Stores `count` files named PREFIX0, PREFIX1 ... of `size(i)` bytes from
// folder `folder`; returns their paths.
std::vector<std::string> MakeSources(const TempDir& dir, const std::string& folder,
                                     const std::string& prefix, int count,
                                     const std::function<size_t(int)>& size) {
    EXPECT_EQ(mkdir((dir / folder).c_str(), 0700), 0);
    std::vector<std::string> paths;
    for (int i = 0; i < count; ++i) {
        paths.push_back(dir / folder + "/" + prefix + std::to_string(i));
        WriteFile(paths.back(), Pattern(size(i), static_cast<unsigned>(i + 7)));
    }
    return paths;
}

// Every second of `count` stored files is removed, in one call.
void RemoveEverySecond(vault::Vault& v, const std::string& prefix, int count) {
    std::vector<const vault::FileEntry*> gone;
    for (int i = 0; i < count; i += 2) gone.push_back(FindStored(v, prefix + std::to_string(i)));
    ASSERT_TRUE(v.RemoveFiles(gone)) << v.last_error().ToString();
}

// Files landing in free space change records already on disk, which are
// saved in place. All of them come back, and the section on disk is the one
// a whole write gives.
TEST_F(ManyFilesTest, FilesLandingInFreeSpaceAreAllSaved) {
    Add(kFileRootId, MakeSources(dir, "a", "a", 2000, [](int i) { return 100 + i % 3000; }));
    RemoveEverySecond(v, "a", 2000);
    std::vector<std::string> b = MakeSources(dir, "b", "b", 1000, [](int i) { return i % 90; });
    RunAdd(v, p, nullptr, kFileRootId, b);
    ASSERT_TRUE(p.failures().empty()) << p.failures()[0].status.ToString();
    std::vector<std::string> names;
    for (int i = 0; i < 1000; ++i) names.push_back("b" + std::to_string(i));
    EXPECT_EQ(p.finished(), names);  // file steps in order, once saved

    std::string file = ReadFile(dir / "v.kdx");
    vault::FileSectionHeader section = v.section();
    std::string whole;
    ASSERT_TRUE(vault::BuildFileSection(&section, v.files(), &whole).ok());
    EXPECT_TRUE(SameBytes(file.substr(vault::kFileSectionOffset, whole.size()), whole));
    ASSERT_TRUE(OpenVault(v, dir / "v.kdx")) << v.last_error().ToString();
    for (int i = 0; i < 1000; ++i) {
        const vault::FileEntry* f = FindStored(v, names[i]);
        ASSERT_NE(f, nullptr) << names[i];
        ASSERT_TRUE(SameBytes(Contents(v, *f, dir.path()), ReadFile(b[i]))) << names[i];
    }
}

// When the section cannot be written any more, the files not yet saved are
// reported as failures and their sources stay; every file reported stored is
// in the vault, and every source that is gone belongs to such a file.
TEST(ManyFilesFaultTest, UnsavedFilesKeepTheirSources) {
    TempDir dir;
    FaultyFileSystem fs;
    vault::Vault v(&fs);
    CreateVault(v, dir / "v.kdx");
    vault::JobProgress p;
    RunAdd(v, p, nullptr, kFileRootId,
           MakeSources(dir, "a", "a", 400, [](int i) { return 50 + i; }));
    RemoveEverySecond(v, "a", 400);
    std::vector<std::string> b = MakeSources(dir, "b", "b", 300, [](int i) { return i % 40; });
    fs.write_suffix = ".kdx";
    fs.write_min_offset = vault::kFileSectionOffset;
    fs.write_max_offset = vault::kContentAreaOffset;
    fs.fail_write = 1;  // this job's first write of the section, and all later ones
    fs.keep_failing = true;
    RunAdd(v, p, nullptr, kFileRootId, b, /*deleteSources=*/true);
    EXPECT_FALSE(p.failures().empty());
    fs.fail_write = 0;

    ASSERT_TRUE(OpenVault(v, dir / "v.kdx")) << v.last_error().ToString();
    std::vector<std::string> finished = p.finished();
    for (int i = 0; i < 300; ++i) {
        std::string name = "b" + std::to_string(i);
        SCOPED_TRACE(name);
        const bool reported = std::count(finished.begin(), finished.end(), name) > 0;
        const bool source_gone = !platform::FileSystem::Default()->Exists(b[i]);
        const vault::FileEntry* f = FindStored(v, name);
        if (reported) {
            ASSERT_NE(f, nullptr);
            EXPECT_TRUE(SameBytes(Contents(v, *f, dir.path()), Pattern(i % 40, i + 7)));
        }
        EXPECT_TRUE(reported || !source_gone);
    }
}

// Ends the process (status kKilled) at the first write into the file
// section once a source has been deleted: the next batch's contents are
// written by then, its records not.
class KillAtRecordsAfterADelete : public platform::FileSystemWrapper {
  public:
    static constexpr int kKilled = 77;
    KillAtRecordsAfterADelete() : FileSystemWrapper(platform::FileSystem::Default()) {}

    platform::Status Remove(const std::string& path) override {
        deleted_ = true;
        return FileSystemWrapper::Remove(path);
    }
    platform::Status Open(const std::string& path, platform::OpenMode mode,
                          std::unique_ptr<platform::File>* file, bool private_file) override {
        std::unique_ptr<platform::File> f;
        platform::Status s = FileSystemWrapper::Open(path, mode, &f, private_file);
        if (s.ok()) *file = std::make_unique<Watched>(std::move(f), this);
        return s;
    }

  private:
    class Watched : public platform::FileWrapper {
      public:
        Watched(std::unique_ptr<platform::File> f, KillAtRecordsAfterADelete* fs)
            : FileWrapper(std::move(f)), fs_(fs) {}
        platform::Status WriteAt(int64_t offset, const void* buf, size_t n) override {
            if (fs_->deleted_ && offset >= vault::kFileSectionOffset &&
                offset < vault::kContentAreaOffset)
                _exit(kKilled);
            return FileWrapper::WriteAt(offset, buf, n);
        }

      private:
        KillAtRecordsAfterADelete* fs_;
    };
    bool deleted_ = false;
};

// Killed between a batch's contents and its records, with "delete sources":
// the vault opens with the files stored before the job and those of the
// batches saved earlier (their sources deleted), and with none of the
// killed batch, whose sources all remain.
TEST(ManyFilesFaultTest, KillBeforeABatchsRecordsKeepsItsSources) {
    TempDir dir;
    {
        vault::Vault v;
        CreateVault(v, dir / "v.kdx");
        vault::JobProgress p;
        RunAdd(v, p, nullptr, kFileRootId, MakeSources(dir, "old", "old", 2, [](int) { return 900; }));
        ASSERT_EQ(p.filesDone.load(), 2);
    }
    // Enough files that a batch follows the one whose save deletes sources.
    const int kFiles = static_cast<int>(vault::kFilesPerBatch * 2 + 100);
    auto size_of = [](int i) { return static_cast<size_t>(i * 53 % 3000); };
    std::vector<std::string> b = MakeSources(dir, "b", "b", kFiles, size_of);
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        KillAtRecordsAfterADelete fs;
        vault::Vault v(&fs);
        if (!OpenVault(v, dir / "v.kdx")) _exit(2);
        vault::JobProgress p;
        RunAdd(v, p, nullptr, kFileRootId, b, /*deleteSources=*/true);
        _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_EQ(WEXITSTATUS(status), KillAtRecordsAfterADelete::kKilled);

    vault::Vault v;
    ASSERT_TRUE(OpenVault(v, dir / "v.kdx")) << v.last_error().ToString();
    for (int i = 0; i < 2; ++i) {
        const vault::FileEntry* f = FindStored(v, "old" + std::to_string(i));
        ASSERT_NE(f, nullptr);
        EXPECT_TRUE(SameBytes(Contents(v, *f, dir.path()), Pattern(900, i + 7)));
    }
    int stored = 0, kept = 0;
    for (int i = 0; i < kFiles; ++i) {
        const std::string name = "b" + std::to_string(i);
        SCOPED_TRACE(name);
        const bool source_kept = platform::FileSystem::Default()->Exists(b[i]);
        const vault::FileEntry* f = FindStored(v, name);
        // Exactly the files of the saved batches are stored, and their
        // sources are the deleted ones.
        ASSERT_EQ(f != nullptr, !source_kept);
        if (f) {
            ++stored;
            ASSERT_TRUE(SameBytes(Contents(v, *f, dir.path()), Pattern(size_of(i), i + 7)));
        } else {
            ++kept;
        }
    }
    EXPECT_GE(stored, static_cast<int>(vault::kFilesPerBatch));
    EXPECT_GT(kept, 0);
}

}  // namespace
}  // namespace jobs_test
