#pragma once

// Shared by the job tests: a private folder, source files, an open vault and
// a sink that records the events a job posts.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "platform/clock.h"
#include "platform/file_system.h"
#include "platform/paths.h"
#include "vault/job_progress.h"
#include "vault/stored_text.h"
#include "vault/vault.h"

namespace jobs_test {

inline constexpr char kPassword[] = "secret-1";

// Records every event; `on_event` (optional) runs after each is recorded, on
// the job's thread, and may cancel the job.
class RecordingSink : public vault::JobSink {
  public:
    void Post(vault::JobEvent event, int64_t lparam) override {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            events_.emplace_back(event, lparam);
        }
        if (on_event) on_event(event);
    }
    std::vector<std::pair<vault::JobEvent, int64_t>> events() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return events_;
    }
    // The codes alone, with runs of JOB_STEP kept.
    std::vector<int> codes() const {
        std::vector<int> out;
        for (auto& e : events()) out.push_back(e.first);
        return out;
    }
    std::function<void(vault::JobEvent)> on_event;

  private:
    mutable std::mutex mutex_;
    std::vector<std::pair<vault::JobEvent, int64_t>> events_;
};

// A private folder that disappears with the test.
class TempDir {
  public:
    TempDir() {
        platform::Status s = platform::FileSystem::Default()->MakeTempDirectory(
            platform::TempDirectory(), "corvex-jobs-", &path_);
        EXPECT_TRUE(s.ok()) << s.ToString();
    }
    ~TempDir() { std::system(("rm -rf '" + path_ + "'").c_str()); }
    const std::string& path() const { return path_; }
    std::string operator/(const std::string& name) const { return path_ + "/" + name; }

  private:
    std::string path_;
};

// Bytes that differ from block to block, so a misplaced block shows.
inline std::string Pattern(size_t size, unsigned seed = 1) {
    std::string s(size, '\0');
    uint32_t x = seed * 2654435761u + 1;
    for (size_t i = 0; i < size; ++i) {
        x = x * 1664525u + 1013904223u;
        s[i] = static_cast<char>(x >> 24);
    }
    return s;
}

inline void WriteFile(const std::string& path, const std::string& data) {
    std::unique_ptr<platform::File> f;
    ASSERT_TRUE(platform::FileSystem::Default()->Open(path, platform::OpenMode::kCreate, &f).ok());
    ASSERT_TRUE(f->Write(data.data(), data.size()).ok());
}

inline std::string ReadFile(const std::string& path) {
    std::string data;
    platform::Status s = platform::ReadWholeFile(platform::FileSystem::Default(), path, &data);
    EXPECT_TRUE(s.ok()) << s.ToString();
    return data;
}

inline int64_t FileSize(const std::string& path) {
    platform::FileInfo info;
    if (!platform::FileSystem::Default()->Stat(path, &info).ok()) return -1;
    return info.size;
}

// Creates a new vault at `path` (default groups and entries) and opens it.
inline void CreateVault(vault::Vault& v, const std::string& path,
                        const std::string& password = kPassword) {
    ASSERT_TRUE(v.Create(path, password)) << v.last_error().ToString();
    ASSERT_TRUE(v.AddDefaults()) << v.last_error().ToString();
    ASSERT_TRUE(v.Load()) << v.last_error().ToString();
}

// Attaches and opens an existing vault; false when the password does not open it.
inline bool OpenVault(vault::Vault& v, const std::string& path,
                      const std::string& password = kPassword) {
    return v.Attach(path) && v.VerifyPassword(password) && v.Load();
}

// UTF-8 names of the stored files of a group, in list order.
inline std::vector<std::string> StoredNames(const vault::Vault& v, int32_t group) {
    std::vector<std::string> out;
    for (const vault::FileEntry& f : v.files()) {
        if (f.status != vault::kFileStored || f.groupId != group) continue;
        std::string name;
        EXPECT_TRUE(vault::DecodeText(f.name, &name).ok());
        out.push_back(name);
    }
    return out;
}

inline const vault::FileEntry* FindStored(const vault::Vault& v, const std::string& name,
                                          int32_t group = vault::kFileRootId) {
    for (const vault::FileEntry& f : v.files()) {
        std::string n;
        if (f.status == vault::kFileStored && f.groupId == group &&
            vault::DecodeText(f.name, &n).ok() && n == name)
            return &f;
    }
    return nullptr;
}

}  // namespace jobs_test

#include "vault/add_job.h"
#include "vault/export_job.h"

namespace jobs_test {

// Runs an add job on the calling thread.
inline void RunAdd(vault::Vault& v, vault::JobProgress& p, vault::JobSink* sink, int32_t group,
                   const std::vector<std::string>& paths, bool deleteSources = false) {
    p.Clear();
    p.progressWindow = sink;
    p.groupId = group;
    p.deleteSources = deleteSources ? 1 : 0;
    v.SetJobRunning(true);
    vault::RunAddJob(v, p, paths);
}

// Stores files of the given names and sizes, each filled with
// Pattern(size, size), in the file-library root.
inline void StorePatternFiles(vault::Vault& v, vault::JobProgress& p, const TempDir& dir,
                              const std::vector<std::pair<std::string, size_t>>& files) {
    std::vector<std::string> paths;
    for (auto& [name, size] : files) {
        paths.push_back(dir / name);
        WriteFile(paths.back(), Pattern(size, static_cast<unsigned>(size)));
    }
    RunAdd(v, p, nullptr, vault::kFileRootId, paths);
    ASSERT_EQ(p.filesDone.load(), static_cast<int>(files.size()));
}

// Runs an export job on the calling thread.
inline void RunExport(vault::Vault& v, vault::JobProgress& p, vault::JobSink* sink,
                      const std::string& folder, std::vector<vault::FileEntry> entries) {
    std::vector<uint8_t> keep = std::move(p.exportKeep);  // set by the test, kept over the clear
    p.Clear();
    p.exportKeep = std::move(keep);
    p.progressWindow = sink;
    p.totalFiles = static_cast<int32_t>(entries.size());
    p.exportEntries = std::move(entries);
    p.exportFolder = folder;
    v.SetJobRunning(true);
    vault::RunExportJob(v, p);
}

// The plain contents of a stored file, exported into `scratch`.
inline std::string Contents(vault::Vault& v, const vault::FileEntry& entry,
                            const std::string& scratch) {
    vault::JobProgress p;
    std::string out = scratch + "/contents.out";
    platform::Status s = vault::ExportFile(v, out, entry, p);
    EXPECT_TRUE(s.ok()) << s.ToString();
    std::string data = ReadFile(out);
    platform::FileSystem::Default()->Remove(out);
    return data;
}

}  // namespace jobs_test

namespace jobs_test {

// Compares two byte strings without printing them.
inline ::testing::AssertionResult SameBytes(const std::string& a, const std::string& b) {
    if (a == b) return ::testing::AssertionSuccess();
    size_t i = 0;
    while (i < a.size() && i < b.size() && a[i] == b[i]) ++i;
    return ::testing::AssertionFailure()
           << "sizes " << a.size() << " and " << b.size() << ", first difference at byte " << i;
}

}  // namespace jobs_test

#define EXPECT_SAME_BYTES(a, b) EXPECT_TRUE(::jobs_test::SameBytes((a), (b)))
