// A real full disk: a small tmpfs, filled up, under a vault whose index
// regions lie in the holes of a sparse file. Needs permission to mount; the
// test says so and skips where that is refused.
#include <gtest/gtest.h>

#include <cstdlib>

#include "job_fixture.h"

namespace jobs_test {
namespace {

class FullDiskTest : public ::testing::Test {
  protected:
    void SetUp() override {
        mount_ = dir_ / "disk";
        ASSERT_TRUE(platform::FileSystem::Default()->MakeDirectory(mount_, 0700).ok());
        std::string cmd = "mount -t tmpfs -o size=1m,mode=0700 corvex-test '" + mount_ + "' 2>/dev/null";
        mounted_ = std::system(cmd.c_str()) == 0;
        if (!mounted_) GTEST_SKIP() << "cannot mount a small tmpfs here (needs root and permission)";
    }
    void TearDown() override {
        if (mounted_) std::system(("umount -l '" + mount_ + "'").c_str());
    }

    // Writes into `path` until the disk refuses another byte.
    static void FillDisk(const std::string& path) {
        std::unique_ptr<platform::File> f;
        ASSERT_TRUE(platform::FileSystem::Default()->Open(path, platform::OpenMode::kCreate, &f).ok());
        const std::string chunk(4096, 'f');
        for (int i = 0; i < 1000; ++i) {
            if (!f->Write(chunk.data(), chunk.size()).ok()) break;
        }
        int64_t free_bytes = 1;
        platform::FileSystem::Default()->FreeSpace(path, &free_bytes);
        ASSERT_EQ(free_bytes, 0);
    }

    TempDir dir_;
    std::string mount_;
    bool mounted_ = false;
};

TEST_F(FullDiskTest, IndexThatNeedsNewBlocksIsRefusedAndTheVaultStays) {
    const std::string path = mount_ + "/v.kdx";
    const std::string filler = mount_ + "/filler";
    const std::string source = dir_ / "photo.jpg";
    const std::string contents = Pattern(100000);
    WriteFile(source, contents);
    const std::string note(3000, 'n');
    size_t entries = 0;
    {
        vault::Vault v;
        CreateVault(v, path);
        vault::JobProgress p;
        RunAdd(v, p, nullptr, vault::kFileRootId, {source});
        v.SetJobRunning(false);
        ASSERT_EQ(p.finished().size(), 1u);
        ASSERT_GT(FileSize(path), vault::kContentAreaOffset);

        FillDisk(filler);
        // The first note may still fit the index's last block; the second needs a new one.
        int refused = 0;
        for (int i = 0; i < 2; ++i) {
            const std::string before = ReadFile(path);
            if (v.AddEntry(1, "t", "", "", "", note)) continue;
            ++refused;
            EXPECT_TRUE(v.last_error().IsNoSpace()) << v.last_error().ToString();
            EXPECT_SAME_BYTES(ReadFile(path), before);
            platform::Status why;
            EXPECT_TRUE(vault::Vault::ProbeFile(path, &why)) << why.ToString();
        }
        EXPECT_GE(refused, 1);
        ASSERT_TRUE(platform::FileSystem::Default()->Remove(filler).ok());
        ASSERT_NE(v.AddEntry(1, "after", "", "", "", note), nullptr) << v.last_error().ToString();
        entries = v.entries().size();
    }
    vault::Vault again;
    ASSERT_TRUE(OpenVault(again, path)) << again.last_error().ToString();
    EXPECT_EQ(again.entries().size(), entries);
    const vault::FileEntry* f = FindStored(again, "photo.jpg");
    ASSERT_NE(f, nullptr);
    EXPECT_SAME_BYTES(Contents(again, *f, dir_.path()), contents);
}

}  // namespace
}  // namespace jobs_test
