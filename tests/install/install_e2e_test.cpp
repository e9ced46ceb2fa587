// Installing and uninstalling on a desktop, end to end, in a temporary home:
// scripts/install writes the programs, menu entries, desktop shortcut, icon
// and MIME type; the installed Corvex runs; Uninstall's two stages remove
// what the installer wrote (and nothing else), stop Corvex, report to a
// corvex-service on loopback and leave no temporary copy or script behind.
#include <gtest/gtest.h>
#include <json/json.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QTimer>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <thread>

#include "harness.h"
#include "kit/qt/input_driver.h"
#include "platform/paths.h"
#include "platform/process.h"
#include "service_process.h"
#include "uninstall/install_layout.h"
#include "uninstall/main_frame.h"
#include "uninstall/stages.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using namespace DuiLib;

// Runs a shell command line built from fixed text and quoted test paths;
// answers its exit status and its output.
int Shell(const std::string& command, std::string* output = nullptr) {
    FILE* pipe = popen((command + " 2>&1").c_str(), "r");
    if (!pipe) return -1;
    std::string out;
    char buf[4096];
    while (size_t n = fread(buf, 1, sizeof(buf), pipe)) out.append(buf, n);
    int status = pclose(pipe);
    if (output) *output = out;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string Quote(const std::string& s) {
    std::string q = "'";
    for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

std::string Trim(std::string s) {
    while (!s.empty() && (s.back() == '\n' || s.back() == ' ')) s.pop_back();
    return s;
}

bool WaitFor(const std::function<bool()>& done, int ms = 10000) {
    for (int i = 0; i < ms / 10 && !done(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return done();
}

std::string ProcExe(pid_t pid) {
    std::error_code ec;
    return fs::read_symlink("/proc/" + std::to_string(pid) + "/exe", ec).string();
}

class InstallEndToEndTest : public ::testing::Test {
  protected:
    void SetUp() override {
        dialogs_ = &kittest::Setup();
        root_ = std::make_unique<service_test::TempDir>();
        home_ = root_->File("home");
        for (const char* d : {"Desktop", "Documents", "tmp"})
            fs::create_directories(home_ + "/" + d);
        // Everything the install, the desktop tools and the uninstaller look
        // at points inside the temporary home.
        for (const char* v :
             {"XDG_CURRENT_DESKTOP", "DESKTOP_SESSION", "XDG_DESKTOP_DIR", "XDG_DATA_DIRS_EXTRA",
              "KDE_FULL_SESSION", "GNOME_DESKTOP_SESSION_ID"}) {
            unsetenv(v);
        }
        saved_home_ = getenv("HOME") ? getenv("HOME") : "";
        setenv("HOME", home_.c_str(), 1);
        setenv("XDG_DATA_HOME", (home_ + "/.local/share").c_str(), 1);
        setenv("XDG_CONFIG_HOME", (home_ + "/.config").c_str(), 1);
        setenv("XDG_CACHE_HOME", (home_ + "/.cache").c_str(), 1);
        setenv("TMPDIR", (home_ + "/tmp").c_str(), 1);
        service_dir_ = std::make_unique<service_test::TempDir>();
        service_ = std::make_unique<service_test::ServiceProcess>(service_dir_->path());
        ASSERT_TRUE(service_->Start());
    }
    void TearDown() override {
        if (corvex_ > 0) {
            kill(corvex_, SIGKILL);
            waitpid(corvex_, nullptr, 0);
        }
        setenv("HOME", saved_home_.c_str(), 1);
        for (const char* v : {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "TMPDIR"})
            unsetenv(v);
    }

    std::string Data(const std::string& rest) const { return home_ + "/.local/share/" + rest; }

    std::vector<std::string> ReportsOfType2() {
        std::string out;
        EXPECT_EQ(service_test::RunServiceCommand(
                      {"reports", "--db", service_->db_path(), "--json"}, &out),
                  0);
        Json::Value list;
        std::vector<std::string> found;
        if (!Json::Reader().parse(out, list)) return found;
        for (const Json::Value& r : list) {
            if (r["type"].asInt() == 2) found.push_back(std::to_string(r["detail"].asInt()));
        }
        return found;
    }

    // The uninstaller's files in the temporary folder ("Uni…").
    std::vector<std::string> TempFiles() const {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(home_ + "/tmp")) {
            std::string name = e.path().filename();
            if (name.rfind("Uni", 0) == 0) names.push_back(name);
        }
        return names;
    }

    ScriptedDialogs* dialogs_ = nullptr;
    std::unique_ptr<service_test::TempDir> root_;
    std::unique_ptr<service_test::TempDir> service_dir_;
    std::unique_ptr<service_test::ServiceProcess> service_;
    std::string home_;
    std::string saved_home_;
    pid_t corvex_ = -1;
};

TEST_F(InstallEndToEndTest, InstallThenUninstallRemovesExactlyWhatWasInstalled) {
    const bool real_corvex = fs::exists(CORVEX_REAL_APP);
    const std::string app = real_corvex ? CORVEX_REAL_APP : CORVEX_STAND_IN;
    const std::string dir = Data("Corvex");

    // Install with one command.
    std::string out;
    ASSERT_EQ(
        Shell("CORVEX_NO_BUILD=1 CORVEX_BUILD_DIR=" + Quote(CORVEX_BUILD_DIR) +
                  " CORVEX_APP=" + Quote(app) + " " + Quote(CORVEX_SOURCE_DIR "/scripts/install"),
              &out),
        0)
        << out;
    uninstall::InstallManifest manifest;
    ASSERT_TRUE(
        uninstall::ReadInstallManifest(home_ + "/.config/Corvex/install.manifest", &manifest));
    EXPECT_EQ(manifest.install_dir, dir);
    std::vector<std::string> expected_files = {
        dir + "/Corvex",
        dir + "/Uninstall",
        Data("applications/Corvex/Corvex.desktop"),
        Data("applications/Corvex/卸载Corvex.desktop"),
        home_ + "/Desktop/Corvex.desktop",
        Data("icons/hicolor/scalable/apps/corvex.svg"),
        Data("mime/packages/corvex-kdx.xml"),
    };
    // The command line, its messages, manual pages and completion, once built.
    if (fs::exists(CORVEX_BUILD_DIR "/cli/corvex-cli") &&
        fs::exists(CORVEX_BUILD_DIR "/man/man1/corvex-cli.1.gz")) {
        for (const std::string& f :
             {home_ + "/.local/bin/corvex-cli", home_ + "/.local/bin/corvex-clipboard",
              Data("locale/zh_CN/LC_MESSAGES/corvex-cli.mo"),
              Data("man/man1/corvex-cli.1.gz"), Data("man/man1/Corvex.1.gz"),
              Data("bash-completion/completions/corvex-cli"), Data("zsh/site-functions/_corvex-cli")})
            expected_files.push_back(f);
    }
    EXPECT_EQ(manifest.files, expected_files);
    for (const std::string& f : expected_files) EXPECT_TRUE(fs::exists(f)) << f;
    if (fs::exists(home_ + "/.local/bin/corvex-cli")) {
        // man finds the pages through ~/.local/bin on PATH.
        EXPECT_EQ(Shell("env -u MANPATH PATH=" + Quote(home_ + "/.local/bin") +
                            ":/usr/bin:/bin man -w corvex-cli Corvex",
                        &out),
                  0)
            << out;
        EXPECT_EQ(out, Data("man/man1/corvex-cli.1.gz") + "\n" + Data("man/man1/Corvex.1.gz") + "\n");
    }

    // The menu entries are valid and .kdx files are Corvex vaults that open in it.
    for (const char* entry :
         {"applications/Corvex/Corvex.desktop", "applications/Corvex/卸载Corvex.desktop"}) {
        EXPECT_EQ(Shell("desktop-file-validate " + Quote(Data(entry)), &out), 0) << entry << out;
    }
    const std::string vault = home_ + "/Documents/my.kdx";
    service_test::WriteFile(vault, std::string("XDK\0", 4) + std::string(60, '\0'));
    EXPECT_EQ(Shell("xdg-mime query filetype " + Quote(vault), &out), 0) << out;
    EXPECT_EQ(Trim(out), "application/x-corvex-vault");
    EXPECT_EQ(Shell("xdg-mime query default application/x-corvex-vault", &out), 0) << out;
    EXPECT_EQ(Trim(out), "Corvex-Corvex.desktop");

    // The installation's settings name the loopback service.
    service_test::WriteFile(dir + "/Corvex.ini",
                            "[config]\nuuid=E2EUNINSTALL01\nserver=" + service_->base_url() + "\n");
    // Files of the user's that must survive.
    service_test::WriteFile(home_ + "/Desktop/notes.txt", "mine");
    service_test::WriteFile(Data("applications/other.desktop"), "[Desktop Entry]\n");

    // Start the installed Corvex (the real one offscreen, once it is built).
    const std::string stopped = root_->File("corvex-stopped");
    std::string program = dir + "/Corvex";
    std::vector<char*> argv{program.data()};
    std::string arg = stopped;
    if (!real_corvex) argv.push_back(arg.data());
    argv.push_back(nullptr);
    ASSERT_EQ(posix_spawn(&corvex_, program.c_str(), nullptr, nullptr, argv.data(), environ), 0);
    ASSERT_TRUE(WaitFor([&] { return ProcExe(corvex_) == program; }));
    std::this_thread::sleep_for(std::chrono::milliseconds(real_corvex ? 1500 : 100));

    // First stage: the installed Uninstall copies itself into the temporary
    // folder and starts the copy with the marker.
    std::vector<std::string> second;
    ASSERT_EQ(uninstall::RunFirstStage(dir + "/Uninstall", platform::TempDirectory(),
                                       [&](const std::vector<std::string>& a) {
                                           second = a;
                                           return platform::Status::Ok();
                                       }),
              0);
    ASSERT_EQ(second.size(), 3u);
    std::vector<std::string> second_args = second;
    std::string target;
    ASSERT_TRUE(uninstall::FindRelaunchTarget(second_args, &target));
    EXPECT_EQ(target, dir);

    // Second stage: confirm, wait for the completion page, close.
    platform::Status status;
    auto skin = CSkin::FromFolder(CORVEX_UNINSTALL_SKIN, &status);
    int step = 0;
    bool finished_page = false;
    QTimer driver;
    auto drive = [&](uninstall::CMainFrame& frame) {
        QObject::connect(&driver, &QTimer::timeout, [&] {
            CPaintManagerUI& pm = frame.paint_manager();
            if (step == 0) {
                input::Click(frame, input::Center(pm.FindControl("next_btn")->GetPos()));
                step = 1;
            } else if (step == 1 && frame.page() == 2) {
                finished_page = true;
                input::Click(frame, input::Center(pm.FindControl("cancel_btn")->GetPos()));
                step = 2;
            }
        });
        driver.start(20);
    };
    EXPECT_EQ(uninstall::RunSecondStage(target, second[0], platform::TempDirectory(), skin,
                                        platform::SpawnDetached, drive),
              0);
    driver.stop();
    EXPECT_TRUE(finished_page);
    EXPECT_TRUE(dialogs_->records.empty()) << dialogs_->records[0].text;

    // Corvex was asked to end and ended by itself.
    int wait_status = 0;
    ASSERT_EQ(waitpid(corvex_, &wait_status, 0), corvex_);
    corvex_ = -1;
    EXPECT_FALSE(WIFSIGNALED(wait_status) && WTERMSIG(wait_status) == SIGKILL);
    if (!real_corvex) {
        EXPECT_EQ(service_test::ReadFile(stopped), "stopped");
    }

    // Exactly the manifest's files are gone, with the emptied directory.
    for (const std::string& f : expected_files) EXPECT_FALSE(fs::exists(f)) << f;
    EXPECT_FALSE(fs::exists(dir));
    EXPECT_FALSE(fs::exists(home_ + "/.config/Corvex/install.manifest"));
    EXPECT_EQ(service_test::ReadFile(home_ + "/Desktop/notes.txt"), "mine");
    EXPECT_TRUE(fs::exists(Data("applications/other.desktop")));
    EXPECT_TRUE(fs::exists(vault));
    EXPECT_EQ(Shell("xdg-mime query filetype " + Quote(vault), &out), 0) << out;
    EXPECT_NE(Trim(out), "application/x-corvex-vault");

    EXPECT_EQ(ReportsOfType2(), std::vector<std::string>{"165"});

    // The temporary copy and its script delete themselves.
    EXPECT_TRUE(WaitFor([&] { return TempFiles().empty(); }));
    for (const std::string& f : TempFiles()) ADD_FAILURE() << "left in the temporary folder: " << f;
}

}  // namespace

namespace {

std::vector<std::string> CommandLine(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/cmdline");
    std::vector<std::string> args;
    std::string arg;
    while (std::getline(in, arg, '\0')) args.push_back(arg);
    return args;
}

// The built program's own first stage: it relaunches a private copy from the
// temporary folder with the marker and the installation directory, and ends.
TEST(UninstallProgramTest, FirstStageRelaunchesACopyFromTheTemporaryFolder) {
    service_test::TempDir root;
    const std::string dir = root.File("Corvex");
    const std::string tmp = root.File("tmp");
    fs::create_directories(dir);
    fs::create_directories(tmp);
    fs::copy_file(CORVEX_BUILD_DIR "/uninstall/Uninstall", dir + "/Uninstall");
    std::string out;
    ASSERT_EQ(
        Shell("TMPDIR=" + Quote(tmp) + " QT_QPA_PLATFORM=offscreen " + Quote(dir + "/Uninstall"),
              &out),
        0)
        << out;
    std::string copy;
    // Qt may put its runtime folder there too.
    for (const auto& e : fs::directory_iterator(tmp)) {
        if (e.path().filename().string().rfind("Uni", 0) == 0) copy = e.path();
    }
    ASSERT_FALSE(copy.empty());
    EXPECT_EQ(fs::status(copy).permissions() & fs::perms::all, fs::perms::owner_all);
    pid_t second = -1;
    ASSERT_TRUE(WaitFor([&] {
        for (const auto& e : fs::directory_iterator("/proc")) {
            pid_t pid = atoi(e.path().filename().c_str());
            if (pid > 0 && ProcExe(pid) == copy) second = pid;
        }
        return second > 0;
    }));
    EXPECT_EQ(
        CommandLine(second),
        (std::vector<std::string>{copy, std::string("-") + uninstall::kRelaunchMarker, "/" + dir}));
    kill(second, SIGKILL);
    EXPECT_TRUE(fs::exists(dir + "/Uninstall")) << "the first stage removes nothing";
}

}  // namespace

namespace {

// An installation made by scripts/install and removed by the uninstall
// sequence, both run as an unprivileged user (uid 65534 when the test runs
// as root, else the test's own user) in a temporary home, after the user's
// files were put in harm's way: a program file linked to a program outside
// the installation that the user runs too, and lines added to the manifest
// that name the user's files and folders.
class UnprivilegedUninstallTest : public ::testing::Test {
  protected:
    void SetUp() override {
        char templ[] = "/tmp/corvex-unpriv-XXXXXX";
        ASSERT_NE(mkdtemp(templ), nullptr);
        root_ = templ;
        ASSERT_EQ(chmod(root_.c_str(), 0755), 0);
        home_ = root_ + "/home";
        // What the user runs must be readable by them wherever the build is.
        std::string out;
        ASSERT_EQ(Shell("mkdir -p " + Quote(root_ + "/src/scripts") + " " + Quote(root_ + "/bin") +
                            " " + Quote(root_ + "/build/uninstall") + " " + Quote(home_) +
                            " && cp " + Quote(CORVEX_SOURCE_DIR "/scripts/install") + " " +
                            Quote(root_ + "/src/scripts/") + " && cp -r " +
                            Quote(CORVEX_SOURCE_DIR "/packaging") + " " + Quote(root_ + "/src/") +
                            " && cp " + Quote(CORVEX_BUILD_DIR "/uninstall/Uninstall") + " " +
                            Quote(root_ + "/build/uninstall/") + " && cp " +
                            Quote(CORVEX_STAND_IN) + " " + Quote(root_ + "/bin/fake_corvex") +
                            " && cp " + Quote(CORVEX_UNINSTALL_AS_USER) + " " +
                            Quote(root_ + "/bin/") + " && chmod -R a+rX " + Quote(root_),
                        &out),
                  0)
            << out;
        if (geteuid() == 0) {
            if (Shell("setpriv --reuid=65534 --regid=65534 --clear-groups -- true", &out) != 0) {
                GTEST_SKIP() << "cannot run as uid 65534 here: " << out;
            }
            as_user_ = "setpriv --reuid=65534 --regid=65534 --clear-groups -- ";
        }
    }
    void TearDown() override {
        // Only what still runs a program of this test: a number may be reused.
        for (const std::string& pid : started_) {
            if (ProcExe(atoi(pid.c_str())).rfind(root_ + "/", 0) == 0) Shell("kill -9 " + pid);
        }
        if (!root_.empty()) Shell("rm -rf " + Quote(root_));
    }

    // Makes the home's files the user's (after the test wrote them as root).
    void GiveHome() {
        if (!as_user_.empty()) {
            ASSERT_EQ(Shell("chown -R 65534:65534 " + Quote(home_)), 0);
        }
    }
    // A command line run as the user with a clean environment in the home.
    std::string AsUser(const std::string& command) const {
        return as_user_ + "env -i HOME=" + Quote(home_) +
               " XDG_DATA_HOME=" + Quote(home_ + "/.local/share") +
               " XDG_CONFIG_HOME=" + Quote(home_ + "/.config") + " TMPDIR=" + Quote(home_ + "/tmp") +
               " PATH=/usr/local/bin:/usr/bin:/bin LANG=C.UTF-8 " + command;
    }
    // Starts `program` with `arg` as the user, in the background.
    void Start(const std::string& program, const std::string& arg) {
        std::string pid;
        ASSERT_EQ(Shell(AsUser(Quote(program) + " " + Quote(arg)) + " >/dev/null 2>&1 & echo $!",
                        &pid),
                  0);
        started_.push_back(Trim(pid));
        ASSERT_TRUE(WaitFor([&] { return fs::exists(arg + ".ready"); })) << program;
    }
    bool Alive(size_t i) const { return Shell("kill -0 " + started_[i]) == 0; }

    std::string root_, home_, as_user_;
    std::vector<std::string> started_;
};

TEST_F(UnprivilegedUninstallTest, RemovesOnlyTheInstallationsOwnFilesAndProcesses) {
    for (const char* d : {"Desktop", "Documents", "tmp", "Empty"})
        fs::create_directories(home_ + "/" + d);
    const std::string vault = home_ + "/Documents/MyCoffer.kdx";
    const std::string bashrc = home_ + "/.bashrc";
    service_test::WriteFile(vault, "vault bytes");
    service_test::WriteFile(bashrc, "export PATH");
    // The system's program that Renewer will point at, in a folder of the
    // test's own, so that a failure here stops nothing else on the machine.
    fs::create_directories(root_ + "/system");
    fs::copy_file(root_ + "/bin/fake_corvex", root_ + "/system/sleep");
    GiveHome();

    // A folder name that needs every kind of quoting in a desktop entry.
    const std::string dir = home_ + "/.local/share/Corvex $HOME \"q\" 100%";
    std::string out;
    ASSERT_EQ(Shell(AsUser("CORVEX_NO_BUILD=1 CORVEX_BUILD_DIR=" + Quote(root_ + "/build") +
                           " CORVEX_APP=" + Quote(root_ + "/bin/fake_corvex") + " " +
                           Quote(root_ + "/src/scripts/install") + " " + Quote(dir)),
                    &out),
              0)
        << out;
    const std::string manifest = home_ + "/.config/Corvex/install.manifest";
    const std::vector<std::string> installed = {
        home_ + "/.local/share/applications/Corvex/Corvex.desktop",
        home_ + "/.local/share/applications/Corvex/卸载Corvex.desktop",
        home_ + "/.local/share/icons/hicolor/scalable/apps/corvex.svg",
        home_ + "/.local/share/mime/packages/corvex-kdx.xml",
    };
    for (const std::string& f : installed) ASSERT_TRUE(fs::exists(f)) << f;
    const std::string desktop_entry = home_ + "/Desktop/Corvex.desktop";
    ASSERT_TRUE(fs::exists(desktop_entry));

    // Renewer becomes a link to the system's program; the user runs that
    // program, and the installation's Corvex, which is to be stopped.
    service_test::WriteFile(dir + "/Corvex.ini", "[config]\nreports=0\n");
    fs::remove(dir + "/Renewer");
    fs::create_symlink(root_ + "/system/sleep", dir + "/Renewer");
    // Lines added to the manifest name the user's files and folders; the
    // user edited the desktop entry.
    std::ofstream(manifest, std::ios::app) << "file " << vault << "\nfile " << bashrc << "\nmade "
                                           << home_ << "/Empty\nfile " << home_ << "/Documents\n";
    std::ofstream(desktop_entry, std::ios::app) << "NoDisplay=true\n";
    GiveHome();
    Start(root_ + "/system/sleep", home_ + "/unrelated");
    Start(dir + "/Renewer", home_ + "/renewer-link");
    Start(dir + "/Corvex", home_ + "/corvex");

    ASSERT_EQ(Shell(AsUser(Quote(root_ + "/bin/uninstall_as_user") + " " + Quote(dir)), &out), 0)
        << out;
    EXPECT_EQ(Trim(out), "4 0");

    EXPECT_TRUE(Alive(0)) << "the user's own program was stopped";
    EXPECT_TRUE(Alive(1)) << "a program outside the installation was stopped";
    EXPECT_FALSE(fs::exists(home_ + "/unrelated"));
    EXPECT_TRUE(WaitFor([&] { return !Alive(2); }));
    EXPECT_EQ(service_test::ReadFile(home_ + "/corvex"), "stopped");

    EXPECT_EQ(service_test::ReadFile(vault), "vault bytes");
    EXPECT_EQ(service_test::ReadFile(bashrc), "export PATH");
    EXPECT_TRUE(fs::is_directory(home_ + "/Empty"));
    EXPECT_TRUE(fs::exists(desktop_entry)) << "edited by the user";
    for (const std::string& f : installed) EXPECT_FALSE(fs::exists(f)) << f;
    // The folders the installer made are gone once empty; so is the installation.
    for (const char* d : {"applications/Corvex", "icons", "mime/packages"})
        EXPECT_FALSE(fs::exists(home_ + "/.local/share/" + d)) << d;
    EXPECT_FALSE(fs::exists(dir));
    EXPECT_FALSE(fs::exists(manifest));
    EXPECT_TRUE(fs::exists(root_ + "/system/sleep"));
}

}  // namespace
