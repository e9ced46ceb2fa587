/*
 * Exercises the default FileSystem in a fresh temporary folder per test. It covers writes and
 * reads at large offsets, open modes and permission bits, and refusal of links, FIFOs, devices and
 * folders. It also covers renames that never replace, exclusive locks, private temp folders and
 * the path name helpers.
 */
#include "platform/file_system.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

namespace platform {
namespace {

class FileSystemTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The folder name carries the process id and the test name, so parallel runs and different
        // tests never share files. TearDown removes the folder with all its contents.
        dir_ = std::filesystem::temp_directory_path() /
               ("fs_test_" + std::to_string(::getpid()) + "_" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(dir_);
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }
    std::string P(const char* name) { return (dir_ / name).string(); }
    // Text records a failed read as a test failure, not a stop, and then returns whatever was
    // read.
    std::string Text(const std::string& path) {
        std::string data;
        EXPECT_TRUE(ReadWholeFile(fs_, path, &data).ok());
        return data;
    }
    FileSystem* fs_ = FileSystem::Default();
    std::filesystem::path dir_;
};

TEST_F(FileSystemTest, WriteSeekPastEndReadBack) {
    std::unique_ptr<File> f;
    ASSERT_TRUE(fs_->Open(P("a"), OpenMode::kCreate, &f).ok());
    ASSERT_TRUE(f->Write("head", 4).ok());
    // far is 4294967296 + 5120000 = 4300087296. An offset cut to 32 bits would land at 5120000
    // instead, and the size would not come out as far + 4.
    const int64_t far = 5'120'000 + (int64_t{1} << 32);  // beyond 32 bits
    ASSERT_TRUE(f->WriteAt(far, "tail", 4).ok());
    int64_t size = 0;
    ASSERT_TRUE(f->Size(&size).ok());
    EXPECT_EQ(size, far + 4);
    char buf[8];
    size_t got = 0;
    ASSERT_TRUE(f->Seek(far).ok());
    // Asking for 8 bytes at far gets 4, because the file ends there.
    ASSERT_TRUE(f->Read(buf, sizeof buf, &got).ok());
    EXPECT_EQ(got, 4u);  // short read only at end of file
    EXPECT_EQ(std::string(buf, got), "tail");
    // Truncating to 4 leaves only "head", and Size must then report 4.
    ASSERT_TRUE(f->Truncate(4).ok());
    ASSERT_TRUE(f->Size(&size).ok());
    EXPECT_EQ(size, 4);
}

TEST_F(FileSystemTest, OpenModes) {
    std::unique_ptr<File> f;
    EXPECT_TRUE(fs_->Open(P("none"), OpenMode::kReadWrite, &f).IsNotFound());
    // private_file gives permission bits 0600, read back through stat with the type bits masked
    // off.
    ASSERT_TRUE(fs_->Open(P("new"), OpenMode::kCreateNew, &f, /*private_file=*/true).ok());
    struct stat st;
    ASSERT_EQ(::stat(P("new").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    // kCreateNew fails when the name is already taken.
    EXPECT_FALSE(fs_->Open(P("new"), OpenMode::kCreateNew, &f).ok());
    EXPECT_FALSE(fs_->Open(dir_.string(), OpenMode::kRead, &f).ok());  // a folder
}

// A new file never goes through a name already taken, a dangling link included.
TEST_F(FileSystemTest, CreateNewNeverFollowsALink) {
    // The link points at a name that does not exist. The failed open and the still absent target
    // together show the create did not follow it.
    ASSERT_EQ(::symlink(P("target").c_str(), P("link").c_str()), 0);
    std::unique_ptr<File> f;
    EXPECT_FALSE(fs_->Open(P("link"), OpenMode::kCreateNew, &f).ok());
    EXPECT_FALSE(fs_->Exists(P("target")));
}

// The real call and the default one (a wrapper's) alike: a free name is
// taken, a taken one is left as it is.
TEST_F(FileSystemTest, RenameIfAbsent) {
    // Plain overrides nothing, so its RenameIfAbsent is the wrapper's default, run alongside the
    // default file system's own.
    struct Plain : platform::FileSystemWrapper {
        Plain() : FileSystemWrapper(FileSystem::Default()) {}
    } plain;
    for (FileSystem* fs : {static_cast<FileSystem*>(fs_), static_cast<FileSystem*>(&plain)}) {
        // "to" is removed at the start of each pass, so the first rename in each pass finds the
        // name free.
        std::filesystem::remove(P("to"));
        ASSERT_TRUE(WriteFileAtomically(fs_, P("from"), "new").ok());
        bool existed = true;
        ASSERT_TRUE(fs->RenameIfAbsent(P("from"), P("to"), &existed).ok());
        EXPECT_FALSE(existed);
        EXPECT_EQ(Text(P("to")), "new");
        ASSERT_TRUE(WriteFileAtomically(fs_, P("from"), "newer").ok());
        // With "to" taken, the rename reports existed and leaves both files with their own
        // contents.
        ASSERT_TRUE(fs->RenameIfAbsent(P("from"), P("to"), &existed).ok());
        EXPECT_TRUE(existed);
        EXPECT_EQ(Text(P("to")), "new");
        EXPECT_EQ(Text(P("from")), "newer");
    }
}

// Anything but a regular file is refused at once, in every mode: a FIFO
// would block the open or the first read for ever.
TEST_F(FileSystemTest, OnlyRegularFilesOpen) {
    ASSERT_EQ(::mkfifo(P("fifo").c_str(), 0600), 0);
    for (OpenMode mode : {OpenMode::kRead, OpenMode::kReadWrite, OpenMode::kCreate}) {
        std::unique_ptr<File> f;
        Status s = fs_->Open(P("fifo"), mode, &f);
        EXPECT_FALSE(s.ok());
        // Open leaves f null and names the path in the message.
        EXPECT_EQ(s.message(), P("fifo") + " is not a regular file");
        EXPECT_EQ(f, nullptr);
    }
    std::unique_ptr<File> f;
    // A device such as /dev/null is refused the same way, and a folder gets its own message.
    EXPECT_EQ(fs_->Open("/dev/null", OpenMode::kRead, &f).message(),
              "/dev/null is not a regular file");
    EXPECT_EQ(fs_->Open(dir_.string(), OpenMode::kRead, &f).message(), dir_.string() + " is a folder");
}

TEST_F(FileSystemTest, SecondLockIsBusy) {
    std::unique_ptr<File> a, b;
    ASSERT_TRUE(fs_->Open(P("v"), OpenMode::kCreate, &a).ok());
    ASSERT_TRUE(fs_->Open(P("v"), OpenMode::kReadWrite, &b).ok());
    ASSERT_TRUE(a->LockExclusive().ok());
    // A second handle on the same file gets Busy at once rather than waiting. Resetting the first
    // handle frees its lock.
    EXPECT_TRUE(b->LockExclusive().IsBusy());
    a.reset();
    EXPECT_TRUE(b->LockExclusive().ok());
}

TEST_F(FileSystemTest, PrivateTempDirectory) {
    std::string d;
    // The new folder is made under dir_ with the prefix "pv" and must have permission bits 0700.
    ASSERT_TRUE(fs_->MakeTempDirectory(dir_.string(), "pv", &d).ok());
    struct stat st;
    ASSERT_EQ(::stat(d.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
}

TEST(PathTest, DirAndBaseName) {
    // A bare name's folder is ".", and a name just under the root has "/" as its folder.
    EXPECT_EQ(DirName("/a/b/c.kdx"), "/a/b");
    EXPECT_EQ(DirName("c.kdx"), ".");
    EXPECT_EQ(DirName("/c"), "/");
    EXPECT_EQ(BaseName("/a/b/c.kdx"), "c.kdx");
    EXPECT_EQ(BaseName("c"), "c");
}

}  // namespace
}  // namespace platform
