// Kills the real corvex-cli at random moments of `add` and `passwd` on one
// vault, again and again. After every kill the vault must open with the old
// or the new password (never neither) and every file the program reported
// stored must export byte for byte.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <map>
#include <random>
#include <sstream>
#include <thread>

#include "job_fixture.h"
#include "vault/recovery.h"

namespace jobs_test {
namespace {

struct RunResult {
    bool killed = false;
    int exit_status = -1;
    std::string out, err;
    int elapsed_ms = 0;
};

// Runs corvex-cli with `args`, standard input from `input`, and kills it
// with SIGKILL after `kill_after_ms` unless it has ended by then.
RunResult RunCli(const std::vector<std::string>& args, const std::string& input, int kill_after_ms,
                 const TempDir& dir) {
    std::string in_path = dir / "stdin", out_path = dir / "stdout", err_path = dir / "stderr";
    WriteFile(in_path, input);
    WriteFile(out_path, "");  // the child may be killed before it opens it
    WriteFile(err_path, "");
    auto start = std::chrono::steady_clock::now();
    pid_t pid = fork();
    if (pid == 0) {
        int in = open(in_path.c_str(), O_RDONLY);
        int out = open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        int err = open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        dup2(in, 0);
        dup2(out, 1);
        dup2(err, 2);
        std::vector<char*> argv;
        static std::string cli = CORVEX_CLI_PATH;
        argv.push_back(cli.data());
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(cli.c_str(), argv.data());
        _exit(127);
    }
    RunResult r;
    int status = 0;
    auto deadline = start + std::chrono::milliseconds(kill_after_ms);
    while (true) {
        pid_t done = waitpid(pid, &status, WNOHANG);
        if (done == pid) break;
        if (std::chrono::steady_clock::now() >= deadline) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            r.killed = WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
            break;
        }
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    if (!r.killed && WIFEXITED(status)) r.exit_status = WEXITSTATUS(status);
    r.elapsed_ms = static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                        std::chrono::steady_clock::now() - start)
                                        .count());
    r.out = ReadFile(out_path);
    r.err = ReadFile(err_path);
    return r;
}

// Names the program reported with `verb` ("stored NAME" lines).
std::vector<std::string> Reported(const std::string& out, const std::string& verb) {
    std::vector<std::string> names;
    std::istringstream lines(out);
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind(verb + " ", 0) == 0) names.push_back(line.substr(verb.size() + 1));
    }
    return names;
}

TEST(CrashTest, KilledAddAndPasswdNeverLoseAVault) {
    TempDir dir;
    const std::string path = dir / "crash.kdx";
    std::string password = "first-pw-0";
    {
        vault::Vault v;
        CreateVault(v, path, password);
    }
    std::mt19937 rng(20261216);
    std::map<std::string, std::string> stored;  // name -> contents
    int kills = 0, add_ms = 40, passwd_ms = 40;
    int add_kills = 0, passwd_kills = 0, changed_when_killed = 0, partial_adds = 0;
    for (int round = 0; kills < 100 && round < 600; ++round) {
        SCOPED_TRACE(testing::Message() << "round " << round);
        bool add = round % 2 == 0;
        std::string next = "pw-" + std::to_string(round) + "-xyz";
        RunResult r;
        if (add) {
            std::vector<std::string> args = {"add", path, "--password-stdin"};
            if (round % 4 == 0) args.push_back("--delete-sources");
            std::map<std::string, std::string> sources;
            for (int k = 0; k < 3; ++k) {
                std::string name = "r" + std::to_string(round) + "_" + std::to_string(k);
                sources[name] = Pattern(200000 + rng() % 1500000, rng());
                WriteFile(dir / name, sources[name]);
                args.push_back(dir / name);
            }
            r = RunCli(args, password + "\n", rng() % (add_ms + 1), dir);
            for (const std::string& name : Reported(r.out, "stored")) {
                ASSERT_TRUE(sources.count(name)) << "unexpected name " << name;
                stored[name] = sources[name];
            }
            for (auto& [name, data] : sources) std::remove((dir / name).c_str());
            if (!r.killed) add_ms = std::max(add_ms, r.elapsed_ms);
        } else {
            r = RunCli({"passwd", path, "--password-stdin"}, password + "\n" + next + "\n",
                       rng() % (passwd_ms + 1), dir);
            if (!r.killed) passwd_ms = std::max(passwd_ms, r.elapsed_ms);
        }
        if (!r.killed) {
            ASSERT_EQ(r.exit_status, 0) << r.out << r.err;
        }
        kills += r.killed;
        if (r.killed && add) {
            ++add_kills;
            size_t n = Reported(r.out, "stored").size();
            partial_adds += n > 0 && n < 3;
        }
        passwd_kills += r.killed && !add;

        // The vault opens with the old or the new password, never neither.
        vault::Vault v;
        bool old_opens = OpenVault(v, path, password);
        if (!old_opens && !add) {
            ASSERT_TRUE(OpenVault(v, path, next))
                << "neither password opens the vault: " << v.last_error().ToString() << "\n"
                << r.out << r.err;
            password = next;
            changed_when_killed += r.killed;
        }
        ASSERT_TRUE(old_opens || !add) << v.last_error().ToString() << "\n" << r.out << r.err;
        EXPECT_FALSE(platform::FileSystem::Default()->Exists(vault::RekeyTempPath(path)));
        for (auto& [name, data] : stored) {
            const vault::FileEntry* e = FindStored(v, name);
            ASSERT_NE(e, nullptr) << name << " was reported stored";
            EXPECT_SAME_BYTES(Contents(v, *e, dir.path()), data) << name;
        }
    }
    EXPECT_GE(kills, 50);
    std::cout << "killed corvex-cli " << kills << " times (add " << add_kills << ", of which "
              << partial_adds << " after some files were stored; passwd " << passwd_kills
              << ", of which " << changed_when_killed << " after the swap); " << stored.size()
              << " files reported stored, all intact\n";
}

// Many small files: the file list is saved a record at a time (for files
// landing in the free space of removed ones, with that free record changed
// in place), and sources are deleted in batches. Killed at random
// moments, `add` of hundreds of files must leave a vault that opens with
// every file it reported stored intact, and a source may be gone only when
// its file is in the vault.
TEST(CrashTest, KilledAddOfManySmallFilesLosesNothing) {
    TempDir dir;
    const std::string path = dir / "many.kdx";
    {
        vault::Vault v;
        CreateVault(v, path);
    }
    std::mt19937 rng(20261217);
    std::map<std::string, std::string> stored;  // name -> contents, as reported
    int kills = 0, add_ms = 40, gone_sources = 0, ever_stored = 0;
    for (int round = 0; kills < 20 && round < 60; ++round) {
        SCOPED_TRACE(testing::Message() << "round " << round);
        // Free space in the middle, so that new files also land there and
        // change records that are already on disk.
        if (stored.size() > 200) {
            std::vector<std::string> rm = {"rm-file", path, "--password-stdin"};
            for (auto it = stored.begin(); it != stored.end();) {
                if (rng() % 4 == 0) {
                    rm.push_back(it->first);
                    it = stored.erase(it);
                } else {
                    ++it;
                }
            }
            RunResult removed = RunCli(rm, std::string(kPassword) + "\n", 60000, dir);
            ASSERT_EQ(removed.exit_status, 0) << removed.err;
        }
        std::vector<std::string> args = {"add", path, "--password-stdin"};
        const bool delete_sources = round % 2 == 1;
        if (delete_sources) args.push_back("--delete-sources");
        std::map<std::string, std::string> sources;
        for (int k = 0; k < 400; ++k) {
            std::string name = "r" + std::to_string(round) + "_" + std::to_string(k);
            sources[name] = Pattern(rng() % 6000, rng());
            WriteFile(dir / name, sources[name]);
            args.push_back(dir / name);
        }
        // The first run goes to its end and tells how long a run takes.
        const int kill_after = round == 0 ? 60000 : static_cast<int>(rng() % (add_ms + 1));
        RunResult r = RunCli(args, std::string(kPassword) + "\n", kill_after, dir);
        if (!r.killed) {
            ASSERT_EQ(r.exit_status, 0) << r.out << r.err;
            add_ms = std::max(add_ms, r.elapsed_ms);
        }
        kills += r.killed;
        std::vector<std::string> reported = Reported(r.out, "stored");
        for (const std::string& name : reported) {
            ASSERT_TRUE(sources.count(name)) << "unexpected name " << name;
            stored[name] = sources[name];
        }

        vault::Vault v;
        ASSERT_TRUE(OpenVault(v, path)) << v.last_error().ToString() << "\n" << r.out << r.err;
        std::map<std::string, const vault::FileEntry*> in_vault;
        for (const vault::FileEntry& f : v.files()) {
            std::string name;
            if (f.status == vault::kFileStored && vault::DecodeText(f.name, &name).ok())
                in_vault.emplace(name, &f);
        }
        // This round's files: reported ones and those whose source is gone.
        for (auto& [name, data] : sources) {
            const bool source_gone = !platform::FileSystem::Default()->Exists(dir / name);
            if (!stored.count(name) && !source_gone) continue;
            gone_sources += source_gone;
            ++ever_stored;
            auto it = in_vault.find(name);
            ASSERT_NE(it, in_vault.end()) << name << (source_gone ? "'s source is gone" : " was reported");
            EXPECT_SAME_BYTES(Contents(v, *it->second, dir.path()), data) << name;
            if (source_gone) stored[name] = data;
        }
        for (auto& [name, data] : sources) std::remove((dir / name).c_str());
        // Earlier rounds' files stay: every one still there.
        for (auto& [name, data] : stored) ASSERT_TRUE(in_vault.count(name)) << name;
    }
    EXPECT_GE(kills, 10);
    std::cout << "killed corvex-cli add of 400 small files " << kills << " times; "
              << ever_stored << " files stored (" << gone_sources
              << " with their sources deleted, " << stored.size()
              << " still there after removals), all intact\n";
}

// Compact killed at random moments: after every kill the vault opens with
// every entry and every stored file intact, compacted or not.
TEST(CrashTest, KilledCompactLosesNothing) {
    TempDir dir;
    const std::string path = dir / "compact.kdx";
    std::mt19937 rng(20261218);
    std::map<std::string, std::string> stored;  // name -> contents
    size_t entries = 0;
    {
        vault::Vault v;
        CreateVault(v, path);
        entries = v.entries().size();
    }
    int kills = 0, compact_ms = 40, compacted = 0, next = 0;
    for (int round = 0; kills < 30 && round < 60; ++round) {
        SCOPED_TRACE(testing::Message() << "round " << round);
        {
            // New gaps: two files in, the oldest one out.
            vault::Vault v;
            ASSERT_TRUE(OpenVault(v, path)) << v.last_error().ToString();
            std::vector<std::string> paths;
            for (int k = 0; k < 2; ++k) {
                std::string name = "f" + std::to_string(next++);
                stored[name] = Pattern(100000 + rng() % 1500000, rng());
                WriteFile(dir / name, stored[name]);
                paths.push_back(dir / name);
            }
            vault::JobProgress p;
            RunAdd(v, p, nullptr, vault::kFileRootId, paths);
            ASSERT_EQ(p.filesDone.load(), 2);
            for (const std::string& f : paths) std::remove(f.c_str());
            ASSERT_TRUE(v.RemoveFile(FindStored(v, stored.begin()->first)));
            stored.erase(stored.begin());
            ASSERT_GT(v.Reclaimable(), 0);
        }
        // Every fourth run goes to its end and tells how long a run takes
        // now (the vault grows); the others die anywhere in that time.
        const int kill_after =
            round % 4 == 0 ? 60000 : static_cast<int>(rng() % (compact_ms * 5 / 4 + 1));
        RunResult r =
            RunCli({"compact", path, "--password-stdin"}, std::string(kPassword) + "\n", kill_after, dir);
        if (!r.killed) {
            ASSERT_EQ(r.exit_status, 0) << r.out << r.err;
            if (round % 4 == 0) compact_ms = r.elapsed_ms;
        }
        kills += r.killed;

        vault::Vault v;
        ASSERT_TRUE(OpenVault(v, path)) << v.last_error().ToString() << "\n" << r.out << r.err;
        compacted += v.Reclaimable() == 0;
        EXPECT_EQ(v.entries().size(), entries);
        EXPECT_FALSE(platform::FileSystem::Default()->Exists(vault::RekeyTempPath(path)));
        for (auto& [name, data] : stored) {
            const vault::FileEntry* e = FindStored(v, name);
            ASSERT_NE(e, nullptr) << name;
            EXPECT_SAME_BYTES(Contents(v, *e, dir.path()), data) << name;
        }
    }
    EXPECT_GE(kills, 15);
    std::cout << "killed corvex-cli compact " << kills << " times; " << compacted
              << " rounds ended compacted (killed or not); every file intact\n";
}

}  // namespace
}  // namespace jobs_test
