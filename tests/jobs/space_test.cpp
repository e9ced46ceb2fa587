// Space given back: the cut after an abandoned add, what a compaction would
// gain, and compaction itself, also with a fault (an error or a kill) at
// every file-system call it makes.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <optional>

#include "job_fixture.h"
#include "vault/recovery.h"
#include "vault/compact_in_place.h"
#include "vault/rekey_job.h"

namespace jobs_test {
namespace {

using platform::Status;
using vault::CompactStart;
using vault::FileEntry;
using vault::InPlaceMove;
using vault::kContentAreaOffset;
using vault::kFileRootId;

struct SilentPrompt : vault::Prompt {
    bool AskYesNo(const std::string&) override { return false; }
    bool AskOkCancel(const std::string&) override { return true; }
    void Inform(const std::string& text) override { told.push_back(text); }
    std::vector<std::string> told;
};

// Fails or kills the process at the k-th call that changes a file: an open
// for writing, a write, a cut, a reservation, a sync, a rename or a delete.
class FaultAtCall : public platform::FileSystemWrapper {
  public:
    enum class Mode { kFail, kKill };
    static constexpr int kKilledStatus = 77;

    FaultAtCall(Mode mode, int at)
        : FileSystemWrapper(platform::FileSystem::Default()), mode_(mode), at_(at) {}

    // Calls are counted from here on.
    void Arm() { armed_ = true; }
    int calls() const { return calls_.load(); }
    bool hit() const { return hit_; }

    Status Hit(const std::string& what) {
        if (!armed_ || ++calls_ != at_) return Status::Ok();
        if (mode_ == Mode::kKill) _exit(kKilledStatus);
        hit_ = true;
        return Status::IOError(what + ": injected failure");
    }

    Status Open(const std::string& path, platform::OpenMode mode,
                std::unique_ptr<platform::File>* file, bool private_file) override;
    Status Rename(const std::string& from, const std::string& to) override {
        Status s = Hit("rename " + from);
        return s.ok() ? FileSystemWrapper::Rename(from, to) : s;
    }
    Status Remove(const std::string& path) override {
        Status s = Hit("delete " + path);
        return s.ok() ? FileSystemWrapper::Remove(path) : s;
    }
    Status SyncDirectory(const std::string& dir) override {
        Status s = Hit("sync " + dir);
        return s.ok() ? FileSystemWrapper::SyncDirectory(dir) : s;
    }

  private:
    Mode mode_;
    int at_;
    std::atomic<bool> armed_{false}, hit_{false};
    std::atomic<int> calls_{0};
};

class FaultAtCallFile : public platform::FileWrapper {
  public:
    FaultAtCallFile(std::unique_ptr<platform::File> f, FaultAtCall* fs, std::string path)
        : FileWrapper(std::move(f)), fs_(fs), path_(std::move(path)) {}
    Status Write(const void* buf, size_t n) override {
        Status s = fs_->Hit("write " + path_);
        return s.ok() ? FileWrapper::Write(buf, n) : s;
    }
    Status WriteAt(int64_t offset, const void* buf, size_t n) override {
        Status s = fs_->Hit("write " + path_);
        return s.ok() ? FileWrapper::WriteAt(offset, buf, n) : s;
    }
    Status Truncate(int64_t length) override {
        Status s = fs_->Hit("truncate " + path_);
        return s.ok() ? FileWrapper::Truncate(length) : s;
    }
    Status Allocate(int64_t offset, int64_t length) override {
        Status s = fs_->Hit("allocate " + path_);
        return s.ok() ? FileWrapper::Allocate(offset, length) : s;
    }
    Status Sync() override {
        Status s = fs_->Hit("sync " + path_);
        return s.ok() ? FileWrapper::Sync() : s;
    }

  private:
    FaultAtCall* fs_;
    std::string path_;
};

Status FaultAtCall::Open(const std::string& path, platform::OpenMode mode,
                         std::unique_ptr<platform::File>* file, bool private_file) {
    if (mode != platform::OpenMode::kRead) {
        Status s = Hit("open " + path);
        if (!s.ok()) return s;
    }
    std::unique_ptr<platform::File> f;
    Status s = FileSystemWrapper::Open(path, mode, &f, private_file);
    if (!s.ok()) return s;
    *file = std::make_unique<FaultAtCallFile>(std::move(f), this, path);
    return Status::Ok();
}

class SpaceTest : public ::testing::Test {
  protected:
    void SetUp() override {
        CreateVault(v, path);
        ASSERT_NE(v.AddEntry(1, "mail", "user@example.org", "pw-123456", "", ""), nullptr);
    }

    void Store(const std::vector<std::pair<std::string, size_t>>& files) {
        StorePatternFiles(v, p, dir, files);
        for (auto& [name, size] : files) kept[name] = Pattern(size, static_cast<unsigned>(size));
    }

    void Remove(const std::string& name) {
        ASSERT_TRUE(v.RemoveFile(FindStored(v, name))) << v.last_error().ToString();
        kept.erase(name);
    }

    // Bytes past the recorded content end, as a killed add leaves them.
    void AppendTail(size_t n) {
        std::unique_ptr<platform::File> f;
        ASSERT_TRUE(platform::FileSystem::Default()->Open(path, platform::OpenMode::kReadWrite, &f).ok());
        ASSERT_TRUE(f->WriteAt(FileSize(path), Pattern(n, 99).data(), n).ok());
    }

    // A vault in gaps: a removed file between two kept ones, a free record's
    // remainder and a tail past the content end.
    void MakeGappyVault() {
        Store({{"a", 40000}, {"b", vault::kTransferSize * 2 + 100}, {"c", 16385}, {"e", 0}});
        Remove("b");
        Store({{"d", 70000}});  // takes part of b's space
        v.Attach(dir / "none");
        AppendTail(300000);
        ASSERT_TRUE(v.Attach(path));  // a locked vault: the tail stays until it opens
    }

    // A vault whose last file straddles the compacted length, so that no
    // file can be moved into the gap in front: compacted by a rewrite.
    void MakeStraddlingVault() {
        Store({{"a", 40000}, {"b", 30000}, {"c", vault::kTransferSize + 50000}});
        Remove("a");
        v.Attach(dir / "none");
        ASSERT_TRUE(v.Attach(path));
    }

    // Every record is a stored file, and taken in order of their offsets
    // they lie back to back from the content area's start.
    static void ExpectBackToBack(const vault::Vault& w) {
        std::vector<const FileEntry*> sorted;
        for (const FileEntry& f : w.files()) {
            EXPECT_EQ(f.status, vault::kFileStored);
            sorted.push_back(&f);
        }
        std::stable_sort(sorted.begin(), sorted.end(), [](const FileEntry* a, const FileEntry* b) {
            return a->contentOffset < b->contentOffset;
        });
        int64_t offset = 0;
        for (const FileEntry* f : sorted) {
            EXPECT_EQ(f->contentOffset, offset) << f->name;
            offset += f->storedSize;
        }
        EXPECT_EQ(kContentAreaOffset + offset, w.CompactedLength());
    }

    // Opens the vault as a new program would: every entry and every kept
    // file is there with its bytes.
    void ExpectAllThere(vault::Vault& again) {
        ASSERT_TRUE(OpenVault(again, path)) << again.last_error().ToString();
        ASSERT_EQ(again.entries().size(), 3u);
        std::string user;
        ASSERT_TRUE(again.DecryptField(again.entries().back().userName, &user));
        EXPECT_EQ(user, "user@example.org");
        size_t stored = 0;
        for (const FileEntry& f : again.files()) stored += f.status == vault::kFileStored;
        EXPECT_EQ(stored, kept.size());
        for (auto& [name, data] : kept) {
            const FileEntry* e = FindStored(again, name);
            ASSERT_NE(e, nullptr) << name;
            EXPECT_SAME_BYTES(Contents(again, *e, dir.path()), data) << name;
        }
    }

    // Starts a compaction of `target` and waits for its end; JOB_END's
    // result, or -1 when no job ran.
    int64_t Compact(vault::Vault& target, std::optional<CompactStart> expect = CompactStart::kStarted) {
        Status why;
        RecordingSink sink;
        vault::JobThread slot;
        vault::JobProgress progress;
        CompactStart r = vault::StartCompactJob(target, progress, &sink, prompt, slot, &why);
        if (expect) {
            EXPECT_EQ(r, *expect) << why.ToString();
        }
        slot.Join();
        auto events = sink.events();
        return events.empty() || events.back().first != vault::JOB_END ? -1 : events.back().second;
    }

    TempDir dir;
    std::string path = dir / "v.kdx";
    vault::Vault v;
    vault::JobProgress p;
    SilentPrompt prompt;
    std::map<std::string, std::string> kept;
};

TEST_F(SpaceTest, CompactionGivesBackEveryGapAndKeepsEverything) {
    MakeGappyVault();
    ASSERT_TRUE(v.VerifyPassword(kPassword));
    const int64_t stored = 40000 + 16400 + 0 + 70000;
    // Opening gave the killed add's tail back already.
    ASSERT_TRUE(v.Load());
    const int64_t content_end = v.section().contentEndOffset;
    EXPECT_EQ(FileSize(path), kContentAreaOffset + content_end);
    EXPECT_EQ(v.CompactedLength(), kContentAreaOffset + stored);
    EXPECT_EQ(v.Reclaimable(), content_end - stored);
    ASSERT_GT(v.Reclaimable(), 0);

    EXPECT_EQ(Compact(v), 1);
    EXPECT_EQ(FileSize(path), kContentAreaOffset + stored);
    EXPECT_EQ(v.Reclaimable(), 0);
    ExpectBackToBack(v);
    EXPECT_FALSE(platform::FileSystem::Default()->Exists(vault::RekeyTempPath(path)));
    EXPECT_FALSE(platform::FileSystem::Default()->Exists(vault::RekeySetAsidePath(path)));
    // The vault in memory goes on working on the new file.
    ASSERT_NE(v.AddEntry(1, "later", "", "", "", ""), nullptr);
    ASSERT_TRUE(v.DeleteEntry(&v.entries().back()));
    v.Attach(dir / "none");
    vault::Vault again;
    ExpectAllThere(again);
    EXPECT_EQ(again.Reclaimable(), 0);
    EXPECT_EQ(Compact(again, CompactStart::kNothingToGain), -1);
}

// A cancel leaves every record as it was. The rewrite leaves every byte;
// the move in place may leave copies in free space, which nothing refers to.
TEST_F(SpaceTest, CancelledCompactionLeavesTheVaultAsItWas) {
    for (bool in_place : {true, false}) {
        SCOPED_TRACE(in_place ? "in place" : "rewrite");
        if (in_place) {
            MakeGappyVault();
        } else {
            MakeStraddlingVault();
        }
        ASSERT_TRUE(v.VerifyPassword(kPassword) && v.Load());
        std::vector<InPlaceMove> moves;
        ASSERT_EQ(vault::PlanCompactInPlace(v.files(), v.CompactedLength() - kContentAreaOffset, &moves),
                  in_place);
        const std::string before = ReadFile(path);
        vault::JobProgress progress;
        RecordingSink sink;
        vault::JobThread slot;
        sink.on_event = [&progress](vault::JobEvent e) {
            if (e == vault::JOB_STEP) progress.RequestCancel();
        };
        Status why;
        ASSERT_EQ(vault::StartCompactJob(v, progress, &sink, prompt, slot, &why), CompactStart::kStarted)
            << why.ToString();
        slot.Join();
        ASSERT_EQ(sink.events().back(), std::make_pair(vault::JOB_END, int64_t{0}));
        const std::string after = ReadFile(path);
        if (in_place) {
            ASSERT_EQ(after.size(), before.size());
            EXPECT_SAME_BYTES(after.substr(0, kContentAreaOffset), before.substr(0, kContentAreaOffset));
        } else {
            EXPECT_SAME_BYTES(after, before);
        }
        EXPECT_FALSE(platform::FileSystem::Default()->Exists(vault::RekeyTempPath(path)));
        EXPECT_GT(v.Reclaimable(), 0);
        for (auto& [name, data] : kept) EXPECT_SAME_BYTES(Contents(v, *FindStored(v, name), dir.path()), data);
        v.Attach(dir / "none");
        vault::Vault again;
        ExpectAllThere(again);
        // The next round starts from a new vault.
        std::remove(path.c_str());
        kept.clear();
        CreateVault(v, path);
        ASSERT_NE(v.AddEntry(1, "mail", "user@example.org", "pw-123456", "", ""), nullptr);
    }
}

// Layouts the move in place packs exactly, and those it cannot, which the
// rewrite compacts: either way every file reads as before and the vault
// ends at the compacted length with nothing left to give back.
TEST_F(SpaceTest, CompactionMovesTailFilesIntoGapsOrRewrites) {
    struct Case {
        const char* layout;
        std::vector<std::pair<std::string, size_t>> files;
        std::vector<std::string> removed;
        bool in_place;
    };
    const std::vector<Case> cases = {
        {"gap in front", {{"a", 8192}, {"b", 4096}, {"c", 4096}, {"d", 4096}}, {"a"}, true},
        {"gaps between, smallest last file first",
         {{"a", 4096}, {"x", 3008}, {"b", 1000}, {"y", 2000}, {"c", 2000}, {"d", 1008}},
         {"x", "y"},
         true},
        {"first gap too small for the last file",
         {{"x", 1000}, {"a", 4096}, {"y", 5000}, {"b", 100}, {"c", 1000}, {"d", 5000}},
         {"x", "y"},
         true},
        {"a file several pieces long", {{"a", vault::kTransferSize * 2 + 64}, {"b", 10}, {"c", vault::kTransferSize * 2 + 50}},
         {"a"},
         true},
        {"empty files at the tail", {{"a", 4096}, {"b", 4096}, {"e", 0}, {"f", 0}}, {"a"}, true},
        {"a free record in the middle, the tail file fits nowhere",
         {{"a", 2000}, {"b", 2000}, {"c", 2000}, {"big", 6000}},
         {"a", "c"},
         false},
        {"the last file larger than all gaps together", {{"a", 3000}, {"b", 500}, {"big", 9000}}, {"a"}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.layout);
        std::remove(path.c_str());
        kept.clear();
        CreateVault(v, path);
        ASSERT_NE(v.AddEntry(1, "mail", "user@example.org", "pw-123456", "", ""), nullptr);
        Store(c.files);
        for (const std::string& name : c.removed) Remove(name);
        const int64_t compacted = v.CompactedLength();
        ASSERT_GT(v.Reclaimable(), 0);
        std::vector<InPlaceMove> moves;
        EXPECT_EQ(vault::PlanCompactInPlace(v.files(), compacted - kContentAreaOffset, &moves), c.in_place);
        EXPECT_EQ(Compact(v), 1);
        EXPECT_EQ(FileSize(path), compacted);
        EXPECT_EQ(v.Reclaimable(), 0);
        ExpectBackToBack(v);
        for (auto& [name, data] : kept) EXPECT_SAME_BYTES(Contents(v, *FindStored(v, name), dir.path()), data);
        v.Attach(dir / "none");
        vault::Vault again;
        ExpectAllThere(again);
        ExpectBackToBack(again);
        EXPECT_EQ(Compact(again, CompactStart::kNothingToGain), -1);
        if (HasFatalFailure()) return;
    }
}

TEST_F(SpaceTest, CompactionKeepsTheUnlockFile) {
    const std::string unlock = dir / "photo.jpg";
    WriteFile(unlock, Pattern(5000, 7));
    Status why;
    vault::JobThread slot;
    RecordingSink sink;
    ASSERT_EQ(vault::StartRekeyJob(v, p, &sink, prompt, slot, kPassword, unlock, &why),
              vault::RekeyStart::kSaved);
    Store({{"y", 30000}, {"z", 100}});
    Remove("y");
    EXPECT_EQ(v.Reclaimable(), 30000);
    EXPECT_EQ(Compact(v), 1);
    v.Attach(dir / "none");
    ASSERT_TRUE(v.Attach(path));
    ASSERT_TRUE(v.VerifyUnlockFile(unlock)) << v.last_error().ToString();
    v.Attach(dir / "none");
    vault::Vault again;
    ExpectAllThere(again);
}

// A cancelled add, a failed one and a killed one leave the file as long as
// the content end says.
TEST_F(SpaceTest, AbandonedAddsGiveTheirBytesBack) {
    Store({{"a", 40000}});
    const int64_t length = FileSize(path);
    const std::string big = dir / "big";
    WriteFile(big, Pattern(vault::kTransferSize * 3, 5));

    RecordingSink sink;
    sink.on_event = [this](vault::JobEvent e) {
        if (e == vault::JOB_STEP && p.chunksDone.load() > 0) p.RequestCancel();
    };
    RunAdd(v, p, &sink, kFileRootId, {big});
    EXPECT_EQ(p.filesDone.load(), 0);
    EXPECT_EQ(FileSize(path), length);

    v.Attach(dir / "none");
    {
        FaultAtCall faulty(FaultAtCall::Mode::kFail, 3);  // a write after the first
        vault::Vault w(&faulty);
        ASSERT_TRUE(OpenVault(w, path));
        faulty.Arm();
        RunAdd(w, p, nullptr, kFileRootId, {big});
        EXPECT_TRUE(faulty.hit());
        EXPECT_EQ(p.filesDone.load(), 0);
        EXPECT_FALSE(p.failures().empty());
        EXPECT_EQ(FileSize(path), length);
    }
    // Killed: bytes past the end stay until the next open gives them back.
    v.Attach(dir / "none");
    AppendTail(1000000);
    ASSERT_TRUE(v.Attach(path));
    EXPECT_EQ(FileSize(path), length + 1000000);
    ASSERT_TRUE(v.VerifyPassword(kPassword) && v.Load());
    EXPECT_EQ(FileSize(path), length);
    ExpectAllThere(v);

    // The first add into an empty vault, abandoned: the file ends after its index.
    Remove("a");
    const int64_t bare = FileSize(path);
    sink.on_event = [this](vault::JobEvent e) {
        if (e == vault::JOB_STEP) p.RequestCancel();
    };
    RunAdd(v, p, &sink, kFileRootId, {big});
    EXPECT_EQ(FileSize(path), bare);
    v.Attach(dir / "none");
    ExpectAllThere(v);
}

// A kill at each file-system call of an add that is cancelled half-way (its
// writes, the saves, the sync and the cut at its end): the next open finds
// every earlier file, and the vault no longer than its content end.
TEST_F(SpaceTest, AbandonedAddSurvivesAKillAtEveryCall) {
    Store({{"a", 40000}, {"b", 100}});
    Remove("a");  // a free record below the end
    const std::string big = dir / "big";
    WriteFile(big, Pattern(vault::kTransferSize * 2 + 50000, 5));
    v.Attach(dir / "none");
    const std::string before = ReadFile(path);
    int points = 0;
    for (int k = 1; k < 100; ++k) {
        SCOPED_TRACE(testing::Message() << "kill at call " << k);
        WriteFile(path, before);
        pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            FaultAtCall faulty(FaultAtCall::Mode::kKill, k);
            vault::Vault w(&faulty);
            if (!OpenVault(w, path)) _exit(2);
            vault::JobProgress progress;
            RecordingSink sink;
            sink.on_event = [&progress](vault::JobEvent e) {
                if (e == vault::JOB_STEP && progress.chunksDone.load() > 256) progress.RequestCancel();
            };
            faulty.Arm();
            RunAdd(w, progress, &sink, kFileRootId, {big});
            _exit(progress.filesDone.load() == 0 ? 0 : 3);
        }
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        ASSERT_TRUE(WIFEXITED(status));
        vault::Vault again;
        ExpectAllThere(again);
        EXPECT_EQ(FileSize(path), kContentAreaOffset + again.section().contentEndOffset);
        if (HasFatalFailure()) return;
        if (WEXITSTATUS(status) != FaultAtCall::kKilledStatus) {
            ASSERT_EQ(WEXITSTATUS(status), 0);
            break;
        }
        ++points;
    }
    EXPECT_GE(points, 4);
    std::cout << "killed a cancelled add at each of its " << points << " file-system calls\n";
}

// Every stored file empty: the file still reaches the content area's start,
// and one written before that rule (ending with its file section) is
// accepted everywhere.
TEST_F(SpaceTest, VaultsWhoseStoredFilesAreAllEmpty) {
    Store({{"e1", 0}, {"e2", 0}});
    EXPECT_EQ(FileSize(path), kContentAreaOffset);
    EXPECT_EQ(v.Reclaimable(), 0);

    // As older writers left it: cut right after the file section.
    const int64_t section_end =
        vault::kFileSectionOffset + vault::kSectionHeaderSize + v.FileRecordBytes();
    v.Attach(dir / "none");
    ASSERT_EQ(truncate(path.c_str(), section_end), 0);
    Status why;
    EXPECT_TRUE(vault::Vault::ProbeFile(path, &why)) << why.ToString();
    EXPECT_TRUE(why.ok()) << why.ToString();
    ASSERT_TRUE(OpenVault(v, path));
    EXPECT_TRUE(v.library_damage().ok()) << v.library_damage().ToString();
    EXPECT_EQ(v.Reclaimable(), 0);
    EXPECT_EQ(Compact(v, CompactStart::kNothingToGain), -1);
    ExpectAllThere(v);
    Store({{"f", 20000}});
    v.Attach(dir / "none");
    vault::Vault again;
    ExpectAllThere(again);
}

// A fault at each file-system call of a compaction, as an error (the job
// fails and the vault stays as it was, in memory and on disk) and as a
// kill (the next open finds every entry and file). Calls are counted from
// the start of the job; k runs until a run meets no fault.
class CompactionFaultTest : public SpaceTest, public ::testing::WithParamInterface<bool> {};

TEST_P(CompactionFaultTest, SurvivesAFaultAtEveryCall) {
    const bool in_place = GetParam();
    if (in_place) {
        MakeGappyVault();
    } else {
        MakeStraddlingVault();
    }
    v.Attach(dir / "none");
    int64_t compacted = 0;
    {
        vault::Vault first;  // opening gives the tail back; the rounds start after that
        ExpectAllThere(first);
        compacted = first.CompactedLength();
        std::vector<InPlaceMove> moves;
        ASSERT_EQ(vault::PlanCompactInPlace(first.files(), compacted - kContentAreaOffset, &moves),
                  in_place);
    }
    const std::string before = ReadFile(path);
    for (FaultAtCall::Mode mode : {FaultAtCall::Mode::kFail, FaultAtCall::Mode::kKill}) {
        const bool kill = mode == FaultAtCall::Mode::kKill;
        int points = 0;
        for (int k = 1; k < 200; ++k) {
            SCOPED_TRACE(testing::Message() << (kill ? "kill" : "error") << " at call " << k);
            // Every round starts from the gappy vault.
            std::remove(vault::RekeySetAsidePath(path).c_str());
            WriteFile(path, before);
            bool reached = true;
            bool cut_left = false;  // moved in place, the cut left to the next open
            if (kill) {
                pid_t pid = fork();
                ASSERT_GE(pid, 0);
                if (pid == 0) {
                    FaultAtCall faulty(mode, k);
                    vault::Vault w(&faulty);
                    if (!OpenVault(w, path)) _exit(2);
                    faulty.Arm();
                    _exit(Compact(w, std::nullopt) == 1 ? 0 : 3);
                }
                int status = 0;
                ASSERT_EQ(waitpid(pid, &status, 0), pid);
                ASSERT_TRUE(WIFEXITED(status));
                reached = WEXITSTATUS(status) == FaultAtCall::kKilledStatus;
                if (!reached) {
                    ASSERT_EQ(WEXITSTATUS(status), 0);
                }
            } else {
                FaultAtCall faulty(mode, k);
                vault::Vault w(&faulty);
                ASSERT_TRUE(OpenVault(w, path));
                faulty.Arm();
                const int64_t result = Compact(w, std::nullopt);
                reached = faulty.hit();
                if (!reached) {
                    ASSERT_EQ(result, 1);
                }
                cut_left = result == vault::kCompactResultNotCut;
                if (cut_left) {
                    EXPECT_TRUE(in_place);
                }
                if (result != 1) {
                    // Failed: the rewrite changed nothing on disk; the move
                    // in place left the old length, or the compacted one
                    // when only its cut's sync failed. The vault in memory
                    // still reads every file.
                    if (in_place) {
                        const int64_t size = FileSize(path);
                        EXPECT_TRUE(size == static_cast<int64_t>(before.size()) || size == compacted)
                            << size;
                    } else {
                        EXPECT_SAME_BYTES(ReadFile(path), before);
                    }
                    EXPECT_FALSE(platform::FileSystem::Default()->Exists(vault::RekeyTempPath(path)));
                    for (auto& [name, data] : kept) {
                        const FileEntry* e = FindStored(w, name);
                        ASSERT_NE(e, nullptr) << name;
                        EXPECT_SAME_BYTES(Contents(w, *e, dir.path()), data) << name;
                    }
                }
            }
            vault::Vault again;
            ExpectAllThere(again);
            EXPECT_FALSE(platform::FileSystem::Default()->Exists(vault::RekeyTempPath(path)));
            if (cut_left) {
                EXPECT_EQ(FileSize(path), compacted) << "the next open makes the cut";
            }
            if (HasFatalFailure()) return;
            if (!reached) break;
            ++points;
        }
        EXPECT_GE(points, 8);
        std::cout << (kill ? "killed" : "failed") << (in_place ? " in-place" : " rewriting")
                  << " compaction at each of its " << points << " file-system calls\n";
    }
}

INSTANTIATE_TEST_SUITE_P(Paths, CompactionFaultTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? "InPlace" : "Rewrite";
                         });

// Files whose in-kernel copy works for the first piece only, then reports
// that the file systems cannot do it (as a copy across mounts would).
class KernelCopyStops : public platform::FileSystemWrapper {
  public:
    KernelCopyStops() : FileSystemWrapper(platform::FileSystem::Default()) {}
    Status Open(const std::string& path, platform::OpenMode mode,
                std::unique_ptr<platform::File>* file, bool private_file) override {
        std::unique_ptr<platform::File> f;
        Status s = FileSystemWrapper::Open(path, mode, &f, private_file);
        if (s.ok()) *file = std::make_unique<CopyingFile>(std::move(f), this);
        return s;
    }
    std::atomic<int> copies{0};

  private:
    class CopyingFile : public platform::FileWrapper {
      public:
        CopyingFile(std::unique_ptr<platform::File> f, KernelCopyStops* fs)
            : FileWrapper(std::move(f)), fs_(fs) {}
        Status CopyFrom(platform::File& source, int64_t from, int64_t to, size_t n, size_t* copied,
                        bool* supported) override {
            *copied = 0;
            *supported = ++fs_->copies == 1;
            if (!*supported) return Status::Ok();
            std::string buf(n, '\0');
            Status s = source.ReadAt(from, buf.data(), n, copied);
            return s.ok() ? WriteAt(to, buf.data(), *copied) : s;
        }

      private:
        KernelCopyStops* fs_;
    };
};

TEST_F(SpaceTest, CompactionGoesOnThroughMemoryWhereTheKernelCannotCopy) {
    Store({{"gone", 5000}, {"big", vault::kTransferSize + 5000}, {"small", 3000}});
    Remove("gone");
    v.Attach(dir / "none");
    KernelCopyStops fs;
    vault::Vault w(&fs);
    ASSERT_TRUE(OpenVault(w, path));
    EXPECT_EQ(Compact(w), 1);
    // One piece in the kernel, then no further attempt: the rest through memory.
    EXPECT_EQ(fs.copies.load(), 2);
    EXPECT_EQ(FileSize(path), w.CompactedLength());
    w.Attach(dir / "none");
    vault::Vault again;
    ExpectAllThere(again);
}

}  // namespace
}  // namespace jobs_test
