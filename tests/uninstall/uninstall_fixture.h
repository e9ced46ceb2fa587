#pragma once

#include <gtest/gtest.h>
#include <sys/types.h>

#include <climits>
#include <functional>
#include <string>
#include <vector>

#include "platform/file_system.h"
#include "service_process.h"
#include "uninstall/uninstall_job.h"

// What the uninstaller's tests share: an installation in a temporary folder
// with every desktop entry and per-user entry an install leaves, a file
// system that fails chosen calls, a display that records what the worker
// shows, and one corvex-service on loopback for the reports.
namespace uninstall_test {

// Fails the calls a test names; everything else reaches the real file system.
class FaultyFileSystem : public platform::FileSystemWrapper {
  public:
    FaultyFileSystem() : FileSystemWrapper(platform::FileSystem::Default()) {}
    // A Remove of a path ending in this fails (so many times).
    std::string fail_remove;
    int remove_failures = INT_MAX;
    // A created file at a path ending in this fails to open.
    std::string fail_create;
    bool fail_mkdir = false;
    // Called (on the calling thread) before every Remove.
    std::function<void(const std::string&)> before_remove;

    platform::Status Remove(const std::string& path) override;
    platform::Status Open(const std::string& path, platform::OpenMode mode,
                          std::unique_ptr<platform::File>* file, bool private_file) override;
    platform::Status MakeDirectory(const std::string& path, unsigned mode) override;
};

// Records "status TEXT" and "progress VALUE TEXT" lines; `hook` sees each.
class RecordingDisplay : public uninstall::JobDisplay {
  public:
    void SetStatus(const std::string& text) override;
    void SetProgress(int value, const std::string& text) override;
    std::vector<std::string> lines;
    std::function<void(const std::string&)> hook;
};

class InstallationTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite();
    static void TearDownTestSuite();
    void SetUp() override;

    // The installation directory, its program files and the per-user entries.
    std::string Inst(const std::string& name = "") const;
    std::string Root(const std::string& name) const { return dir_->File(name); }
    // A job on this installation with the recording display and faulty file system.
    void PrepareJob(uninstall::UninstallJob* job);
    // Whether every program file that was written is there with its bytes and mode.
    void ExpectProgramFilesIntact() const;
    void ExpectDesktopEntriesGone(bool gone) const;
    // The details of the reports the service received, in order.
    static std::vector<int> ReportDetails();

    std::unique_ptr<service_test::TempDir> dir_;
    FaultyFileSystem fs_;
    RecordingDisplay display_;
    uninstall::DesktopLocations locations_;

    static service_test::TempDir* service_dir_;
    static service_test::ServiceProcess* service_;
};

std::string ReadAll(const std::string& path);
bool Exists(const std::string& path);
unsigned ModeOf(const std::string& path);

}  // namespace uninstall_test
