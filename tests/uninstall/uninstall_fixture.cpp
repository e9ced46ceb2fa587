/*
 * Builds, for every test, an installation in a fresh temporary folder. It holds three program
 * files with fixed bytes and modes, and a settings file whose server is a service process started
 * once per suite. Beside it sit the installer's desktop entries, its manifest, and user files that
 * the uninstaller must leave alone. FaultyFileSystem passes calls to the default file system but
 * fails chosen ones, matched by path suffix. RecordingDisplay turns each status and progress call
 * into a line and hands it to an optional hook. PrepareJob ties a job to these objects. The Expect
 * helpers and ReportDetails then check files on disk and the reports the service stored.
 */
#include "uninstall_fixture.h"

#include <json/json.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

namespace uninstall_test {

namespace fs = std::filesystem;

namespace {

// An empty tail never matches. That keeps the default empty fail_remove and fail_create from
// injecting anything. For example, ".../inst/Renewer" matches "inst/Renewer", but
// ".../inst/Backup/Renewer" does not.
bool EndsWith(const std::string& s, const std::string& tail) {
    return !tail.empty() && s.size() >= tail.size() &&
           s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

// One program file as written by SetUp. ExpectProgramFilesIntact compares both the bytes and the
// mode against it.
struct Written {
    const char* name;
    const char* bytes;
    unsigned mode;
};
// Corvex.dat is left out: a missing program file is part of every run.
const Written kWritten[] = {
    {"Corvex", "corvex program", 0755},
    {"Renewer", "renewer program", 0755},
    {"Uninstall", "uninstall program", 0755},
};

// Parent folders are made first. The mode is set after writing, so it applies even when the file
// already existed.
void Write(const std::string& path, const std::string& bytes, unsigned mode = 0644) {
    fs::create_directories(fs::path(path).parent_path());
    service_test::WriteFile(path, bytes);
    ::chmod(path.c_str(), mode);
}

}  // namespace

// before_remove runs even for a removal that then fails, so a hook can react to the failing call
// itself. The counter starts at INT_MAX, which makes failures practically endless. Setting it to 1
// fails once and then lets the real removal through.
platform::Status FaultyFileSystem::Remove(const std::string& path) {
    if (before_remove) before_remove(path);
    if (EndsWith(path, fail_remove) && remove_failures > 0) {
        --remove_failures;
        return platform::Status::IOError("delete " + path + ": injected failure");
    }
    return FileSystemWrapper::Remove(path);
}

// Only creating opens are failed, and the error reported is a full disk. Opening an existing file
// for reading still works at a matching path.
platform::Status FaultyFileSystem::Open(const std::string& path, platform::OpenMode mode,
                                        std::unique_ptr<platform::File>* file, bool private_file) {
    if (mode == platform::OpenMode::kCreate && EndsWith(path, fail_create)) {
        return platform::Status::NoSpace("write " + path + ": injected failure");
    }
    return FileSystemWrapper::Open(path, mode, file, private_file);
}

// While the flag is set, every folder creation fails, whatever the path.
platform::Status FaultyFileSystem::MakeDirectory(const std::string& path, unsigned mode) {
    if (fail_mkdir) return platform::Status::IOError("mkdir " + path + ": injected failure");
    return FileSystemWrapper::MakeDirectory(path, mode);
}

// The hook is called after the line is stored, so it sees exactly the text the tests compare
// against.
void RecordingDisplay::SetStatus(const std::string& text) {
    lines.push_back("status " + text);
    if (hook) hook(lines.back());
}

void RecordingDisplay::SetProgress(int value, const std::string& text) {
    lines.push_back("progress " + std::to_string(value) + " " + text);
    if (hook) hook(lines.back());
}

// Shared by every test in a suite: one service and one database, set up once. Report counts
// therefore accumulate across tests.
service_test::TempDir* InstallationTest::service_dir_ = nullptr;
service_test::ServiceProcess* InstallationTest::service_ = nullptr;

// The folder is created before the service, which keeps its files in that folder.
void InstallationTest::SetUpTestSuite() {
    service_dir_ = new service_test::TempDir;
    service_ = new service_test::ServiceProcess(service_dir_->path());
    ASSERT_TRUE(service_->Start());
}

// The service is deleted before the folder that holds its files.
void InstallationTest::TearDownTestSuite() {
    delete service_;
    delete service_dir_;
    service_ = nullptr;
    service_dir_ = nullptr;
}

// A new TempDir for each test gives each test its own paths under Inst and Root.
void InstallationTest::SetUp() {
    ASSERT_TRUE(service_);
    dir_ = std::make_unique<service_test::TempDir>();
    for (const Written& w : kWritten) Write(Inst(w.name), w.bytes, w.mode);
    // The settings point reports at the suite's service. ReportDetails checks for this uuid.
    Write(Inst("Corvex.ini"), "[soft]\nid=105\nversion=100\n[config]\nuuid=TESTUUID0001\nserver=" +
                                  service_->base_url() + "\n");
    // Every per-user place lies under the test root, so no real user folder is touched.
    locations_.data_home = Root("data");
    locations_.menu_dir = Root("data/applications/Corvex");
    locations_.desktop_dir = Root("Desktop");
    locations_.maker_dir = Root("config/Brimvale/Corvex");
    locations_.autostart_entry = Root("config/autostart/Corvex.desktop");
    locations_.manifest = Root("config/Corvex/install.manifest");
    // What scripts/install writes, with the user's own files beside it.
    std::string listed;
    for (const uninstall::InstallerFile& f : uninstall::InstallerFiles(locations_, Inst())) {
        Write(f.path, f.content);
        listed += "file " + f.path + "\n";
    }
    for (const std::string& folder : uninstall::InstallerFolders(locations_)) {
        if (folder != locations_.menu_dir) listed += "made " + folder + "\n";
    }
    Write(locations_.menu_dir + "/left-by-hand.txt", "x");
    Write(Root("Desktop/notes.txt"), "mine");
    Write(Root("data/applications/other.desktop"), "[Desktop Entry]\n");
    Write(locations_.maker_dir + "/state", "x");
    // The Exec line is built the way the uninstaller expects for this installation's Corvex, so
    // the entry counts as the installer's own.
    Write(locations_.autostart_entry, "[Desktop Entry]\nType=Application\nExec=" +
                                          uninstall::DesktopExecArgument(Inst("Corvex")) + "\n");
    // A link in the menu folder to a folder of the user's: neither is touched.
    Write(Root("elsewhere/keep.txt"), "keep");
    fs::create_directory_symlink(Root("elsewhere"), locations_.menu_dir + "/link");
    // The manifest also lists the two program files and, as a "file", the user's "elsewhere"
    // folder.
    Write(locations_.manifest, "# test manifest\ndir " + Inst() + "\nfile " + Inst("Corvex") +
                                   "\nfile " + Inst("Uninstall") + "\n" + listed + "file " +
                                   Root("elsewhere") + "\n");
}

// An empty name gives the installation directory itself.
std::string InstallationTest::Inst(const std::string& name) const {
    return name.empty() ? dir_->File("inst") : dir_->File("inst/" + name);
}

// No pause after stopping and a 500 ms grace period keep each run short.
void InstallationTest::PrepareJob(uninstall::UninstallJob* job) {
    job->install_dir = Inst();
    job->display = &display_;
    job->fs = &fs_;
    job->locations = locations_;
    job->after_stop = std::chrono::milliseconds(0);
    job->stop_grace = std::chrono::milliseconds(500);
}

// rfind(prefix, 0) is a starts-with test. Any entry whose name starts with "Backup" counts as a
// leftover backup folder.
void InstallationTest::ExpectProgramFilesIntact() const {
    for (const Written& w : kWritten) {
        EXPECT_EQ(ReadAll(Inst(w.name)), w.bytes) << w.name;
        EXPECT_EQ(ModeOf(Inst(w.name)), w.mode) << w.name;
    }
    EXPECT_TRUE(Exists(Inst("Corvex.ini")));
    EXPECT_FALSE(Exists(Inst("Corvex.dat")));
    for (const auto& e : fs::directory_iterator(Inst())) {
        EXPECT_EQ(e.path().filename().string().rfind("Backup", 0), std::string::npos)
            << e.path() << " left behind";
    }
}

// With gone set, every installer file must be missing; otherwise every one must be present. The
// user's files must survive in both cases.
void InstallationTest::ExpectDesktopEntriesGone(bool gone) const {
    for (const uninstall::InstallerFile& f : uninstall::InstallerFiles(locations_, Inst())) {
        EXPECT_EQ(Exists(f.path), !gone) << f.path;
    }
    // Never anything the installation did not write.
    EXPECT_EQ(ReadAll(Root("Desktop/notes.txt")), "mine");
    EXPECT_EQ(ReadAll(Root("elsewhere/keep.txt")), "keep");
    EXPECT_TRUE(Exists(Root("data/applications/other.desktop")));
}

// Runs the service's reports command with JSON output. Every report must be of type 2 and carry
// the settings' uuid. Unparsable output yields an empty list.
std::vector<int> InstallationTest::ReportDetails() {
    std::string out;
    EXPECT_EQ(
        service_test::RunServiceCommand({"reports", "--db", service_->db_path(), "--json"}, &out),
        0);
    Json::Value list;
    std::vector<int> details;
    if (!Json::Reader().parse(out, list)) return details;
    for (const Json::Value& r : list) {
        EXPECT_EQ(r["type"].asInt(), 2);
        EXPECT_EQ(r["uuid"].asString(), "TESTUUID0001");
        details.push_back(r["detail"].asInt());
    }
    return details;
}

std::string ReadAll(const std::string& path) { return service_test::ReadFile(path); }

// lstat does not follow links, so a link counts as existing even when its target does not.
bool Exists(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0;
}

// stat follows links. The mask keeps the permission and set-id bits, and a missing path gives 0.
unsigned ModeOf(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0;
}

}  // namespace uninstall_test
