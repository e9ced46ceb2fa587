// The update check against corvex-service on loopback, with an installed
// updater that is a small script recording how it was started.
#include "online/update_check.h"

#include <gtest/gtest.h>
#include <httplib.h>
#include <json/json.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "online/startup.h"
#include "online/updater_signature.h"
#include "online/usage_report.h"
#include "platform/settings.h"
#include "service/updater_signer.h"
#include "service_process.h"
#include "vault/checksum.h"

namespace {

using online::UpdateOutcome;
using service_test::ReadFile;
using service_test::WriteFile;

// An updater that writes "<tag> <arguments>" to "started" beside itself.
std::string UpdaterScript(const std::string& tag) {
    // $* expands to the script's arguments, so the marker shows which script ran and what it was
    // given. The tests expect the settings file's name as its only argument.
    return "#!/bin/sh\necho \"" + tag + " $*\" > \"$(dirname \"$0\")/started\"\nexit 0\n";
}

std::string Hex(const std::string& bytes) {
    char text[16];
    // Writes the CRC-32 as eight lowercase hex digits, the form the manifest entries use; the
    // 16-byte buffer holds the digits and the terminator.
    std::snprintf(text, sizeof(text), "%08x", vault::Crc32(bytes.data(), bytes.size()));
    return text;
}

// What "started" says once the updater has run, or "" when it did not run
// within `wait`.
std::string StartedMarker(const std::string& dir, std::chrono::milliseconds wait) {
    // Polls every 10 ms until the deadline. With a zero wait the file is still read once, because
    // the body runs before the time check. Only text ending in a newline counts, so a half-written
    // marker is not taken.
    auto until = std::chrono::steady_clock::now() + wait;
    do {
        std::string text = ReadFile(dir + "/started");
        if (!text.empty() && text.back() == '\n') return text.substr(0, text.size() - 1);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    } while (std::chrono::steady_clock::now() < until);
    return "";
}

class UpdateCheckTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // Two key pairs are made. The context trusts the maker's public key; the foreign pair
        // signs a file that must be refused. Three updaters are served: a good signed one, the
        // same file with one byte changed after signing, and one signed by the foreign key.
        service_test::MakeEd25519KeyPair(&maker_private_, &maker_public_);
        std::string foreign_private, foreign_public;
        service_test::MakeEd25519KeyPair(&foreign_private, &foreign_public);
        ASSERT_TRUE(service_.Start());

        new_updater_ = UpdaterScript("new");
        ASSERT_TRUE(service::SignUpdater(maker_private_, 2, &new_updater_).ok());
        std::string tampered = new_updater_;
        tampered[14] = 'N';  // "echo \"new" becomes "echo \"New"
        std::string foreign = UpdaterScript("new");
        ASSERT_TRUE(service::SignUpdater(foreign_private, 2, &foreign).ok());
        WriteFile(service_.files_dir() + "/Renewer", new_updater_);
        WriteFile(service_.files_dir() + "/Tampered", tampered);
        WriteFile(service_.files_dir() + "/Foreign", foreign);
        tampered_crc_ = Hex(tampered);
        foreign_crc_ = Hex(foreign);

        std::filesystem::create_directories(app_dir());
        context_.client.base_url = service_.base_url();
        context_.uuid = "e3clxzQSwKjJYPVs";
        // The updater lives at app/Renewer. Swaps use the side files Renewer_willdel and
        // Renewer_backup beside it.
        context_.updater_path = app_dir() + "/Renewer";
        context_.updater_public_key = maker_public_;
    }

    std::string app_dir() const { return dir_.File("app"); }

    void InstallOldUpdater(const std::string& bytes = UpdaterScript("old")) {
        // Mode 0755 lets the script be started as a program. A replacement must end up with the
        // same mode, which is checked after each swap.
        WriteFile(context_.updater_path, bytes);
        ::chmod(context_.updater_path.c_str(), 0755);
    }

    // `UpdaterScript(tag)` signed by the maker as `version`.
    std::string Signed(const std::string& tag, uint32_t version) const {
        std::string program = UpdaterScript(tag);
        EXPECT_TRUE(service::SignUpdater(maker_private_, version, &program).ok());
        return program;
    }

    // Serves `bytes` as "/files/<name>" and publishes version 101 with it as
    // the updater (its CRC listed).
    void PublishUpdater(const std::string& name, const std::string& bytes) {
        WriteFile(service_.files_dir() + "/" + name, bytes);
        Publish(101, "[" + Entry("Renewer.exe", "/" + name, Hex(bytes)) + "]");
    }

    // Nothing new is installed or started, no side file is left.
    void ExpectOldUpdaterKept(const std::string& old_updater) {
        EXPECT_EQ(ReadFile(context_.updater_path), old_updater);
        EXPECT_FALSE(std::filesystem::exists(context_.updater_path + "_willdel"));
        EXPECT_FALSE(std::filesystem::exists(context_.updater_path + "_backup"));
        EXPECT_EQ(StartedMarker(app_dir(), std::chrono::milliseconds(0)), "");
    }

    // Publishes `version` with the `files` JSON array text.
    void Publish(int version, const std::string& files) {
        // baseurl points at the service's files directory, so each entry's url names a file
        // written into files_dir().
        WriteFile(service_.manifest_path(), "{\"version\":" + std::to_string(version) +
                                                ",\"baseurl\":\"" + service_.base_url() +
                                                "/files/\",\"files\":" + files + "}");
    }

    static std::string Entry(const std::string& name, const std::string& url,
                             const std::string& crc) {
        // Builds one files entry. The name, url and crc are inserted without escaping, so they
        // must not contain quotes.
        return "{\"name\":\"" + name + "\",\"url\":\"" + url + "\",\"crc32\":\"" + crc + "\"}";
    }

    // dir_ is declared before service_, so it already exists when service_ is built from its path,
    // and it outlives service_ on destruction.
    service_test::TempDir dir_;
    service_test::ServiceProcess service_{dir_.path()};
    std::string maker_private_, maker_public_;
    std::string new_updater_, tampered_crc_, foreign_crc_;
    online::OnlineContext context_;
};

TEST_F(UpdateCheckTest, KeepsTheUpdaterCurrentAndStartsIt) {
    const std::string old_updater = UpdaterScript("old");
    // Each case gives the published version and files, whether an old updater is installed, and
    // whether the context holds the maker's key. It then gives the expected outcome, the updater
    // bytes afterwards and the started marker.
    struct Case {
        const char* name;
        int version;
        std::string files;
        bool installed = true;
        bool maker_key = true;
        UpdateOutcome outcome;
        std::string updater_after;  // "" when there must be none
        std::string started;        // the marker, "" when nothing may start
    } cases[] = {
        {"equal version", 100, "[" + Entry("Renewer.exe", "/Renewer", Hex(new_updater_)) + "]",
         true, true, UpdateOutcome::kUpToDate, old_updater, ""},
        {"greater version, no files", 101, "[]", true, true, UpdateOutcome::kUpdaterStarted,
         old_updater, "old Corvex.ini"},
        {"only Corvex.exe", 101, "[" + Entry("Corvex.exe", "Corvex", "1234") + "]", true, true,
         UpdateOutcome::kUpdaterStarted, old_updater, "old Corvex.ini"},
        {"RENEWER.EXE does not match", 101,
         "[" + Entry("RENEWER.EXE", "/Renewer", Hex(new_updater_)) + "]", true, true,
         UpdateOutcome::kUpdaterStarted, old_updater, "old Corvex.ini"},
        {"equal CRC", 101, "[" + Entry("renewer.exe", "/Renewer", Hex(old_updater)) + "]", true,
         true, UpdateOutcome::kUpdaterCurrent, old_updater, ""},
        {"valid signed updater", 101,
         "[" + Entry("Corvex.exe", "x", "1") + "," +
             Entry("Renewer.exe", "/Renewer", "0x" + Hex(new_updater_)) + "]",
         true, true, UpdateOutcome::kUpdaterReplaced, new_updater_, "new Corvex.ini"},
        {"valid signed updater, CRC 0", 101, "[" + Entry("Renewer.exe", "/Renewer", "0") + "]",
         true, true, UpdateOutcome::kUpdaterReplaced, new_updater_, "new Corvex.ini"},
        {"tampered byte", 101, "[" + Entry("Renewer.exe", "/Tampered", tampered_crc_) + "]", true,
         true, UpdateOutcome::kDownloadRejected, old_updater, ""},
        {"foreign signature", 101, "[" + Entry("Renewer.exe", "/Foreign", foreign_crc_) + "]", true,
         true, UpdateOutcome::kDownloadRejected, old_updater, ""},
        {"CRC of another file", 101, "[" + Entry("Renewer.exe", "/Renewer", foreign_crc_) + "]",
         true, true, UpdateOutcome::kDownloadRejected, old_updater, ""},
        {"build without the maker's key", 101,
         "[" + Entry("Renewer.exe", "/Renewer", Hex(new_updater_)) + "]", true, false,
         UpdateOutcome::kDownloadRejected, old_updater, ""},
        {"download missing", 101, "[" + Entry("Renewer.exe", "/Missing", "1") + "]", true, true,
         UpdateOutcome::kDownloadFailed, old_updater, ""},
        {"no installed updater", 101,
         "[" + Entry("Renewer.exe", "/Renewer", Hex(new_updater_)) + "]", false, true,
         UpdateOutcome::kSwapFailed, "", ""},
    };
    // Version 100 counts as current and 101 as newer. A newer version with no updater entry starts
    // the old updater. "Renewer.exe" and "renewer.exe" name the updater but "RENEWER.EXE" does
    // not. A "0x" prefix on the CRC is accepted. CRC 0 skips the CRC comparison, but the signature
    // is still checked. A CRC equal to the installed file's gives kUpdaterCurrent and starts
    // nothing.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from an empty app directory, so side files and markers from the
        // previous case cannot carry over.
        std::filesystem::remove_all(app_dir());
        std::filesystem::create_directories(app_dir());
        if (c.installed) InstallOldUpdater();
        // An empty key stands for a build without the maker's key; such a build accepts no
        // download.
        context_.updater_public_key = c.maker_key ? maker_public_ : "";
        Publish(c.version, c.files);

        EXPECT_EQ(online::RunUpdateCheck(context_), c.outcome);
        // Waits up to 5 s when a start is expected; otherwise the marker is read once.
        EXPECT_EQ(StartedMarker(app_dir(), std::chrono::milliseconds(c.started.empty() ? 0 : 5000)),
                  c.started);
        EXPECT_EQ(ReadFile(context_.updater_path), c.updater_after);
        EXPECT_EQ(std::filesystem::exists(context_.updater_path), !c.updater_after.empty());
        // Neither side file may remain, whatever the outcome.
        EXPECT_FALSE(std::filesystem::exists(context_.updater_path + "_willdel"));
        EXPECT_FALSE(std::filesystem::exists(context_.updater_path + "_backup"));
        if (c.outcome == UpdateOutcome::kUpdaterReplaced) {
            struct stat st;
            ASSERT_EQ(::stat(context_.updater_path.c_str(), &st), 0);
            EXPECT_EQ(st.st_mode & 0777, 0755u);
        }
    }
}

// The installed updater's signed version (0 when it carries no valid maker's
// signature) is the least a download may have.
TEST_F(UpdateCheckTest, RefusesAnUpdaterOlderThanTheInstalledOne) {
    std::string foreign_private, foreign_public;
    service_test::MakeEd25519KeyPair(&foreign_private, &foreign_public);
    std::string foreign_v9 = UpdaterScript("old");
    ASSERT_TRUE(service::SignUpdater(foreign_private, 9, &foreign_v9).ok());
    // The first layout (no version, trailer "CORVEX-ED25519-1") is refused for
    // its trailer alone; the signer's tests refuse a genuinely signed one.
    std::string first_layout = Signed("new", 6);
    first_layout.replace(first_layout.size() - 16, 16, online::kUnversionedSignatureTrailer);
    // Replacing the last 16 bytes swaps in the old trailer. Erasing the 4 bytes just before the
    // last 80 (a 64-byte Ed25519 signature plus the 16-byte trailer) removes the version.
    first_layout.erase(first_layout.size() - 84, 4);
    // A download's signed version must be at least the installed one's: 4 and 0 are refused over
    // 5, and an equal version is accepted. An installed updater that is unsigned or signed with a
    // foreign key counts as version 0, so any valid download replaces it.
    struct Case {
        const char* name;
        std::string installed, download;
        UpdateOutcome outcome;
    } cases[] = {
        {"older", Signed("old", 5), Signed("new", 4), UpdateOutcome::kRollbackRefused},
        {"version 0 over 5", Signed("old", 5), Signed("new", 0), UpdateOutcome::kRollbackRefused},
        {"same version, other build", Signed("old", 5), Signed("new", 5),
         UpdateOutcome::kUpdaterReplaced},
        {"newer", Signed("old", 5), Signed("new", 6), UpdateOutcome::kUpdaterReplaced},
        {"installed one's signature is not the maker's", foreign_v9, Signed("new", 1),
         UpdateOutcome::kUpdaterReplaced},
        {"installed one unsigned", UpdaterScript("old"), Signed("new", 0),
         UpdateOutcome::kUpdaterReplaced},
        {"first layout", Signed("old", 5), first_layout, UpdateOutcome::kDownloadRejected},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(app_dir());
        std::filesystem::create_directories(app_dir());
        InstallOldUpdater(c.installed);
        // Each case serves its download under the same name and publishes version 101 again.
        PublishUpdater("Case", c.download);
        EXPECT_EQ(online::RunUpdateCheck(context_), c.outcome);
        if (c.outcome == UpdateOutcome::kUpdaterReplaced) {
            EXPECT_EQ(ReadFile(context_.updater_path), c.download);
            EXPECT_EQ(StartedMarker(app_dir(), std::chrono::milliseconds(5000)), "new Corvex.ini");
        } else {
            ExpectOldUpdaterKept(c.installed);
        }
    }
}

// Watches what the download writes into "_willdel": the largest file it
// made, how many writes, and, when asked, fails writes past a byte count.
class WilldelWatch : public platform::FileSystemWrapper {
  public:
    // With the default of UINT64_MAX, writes never fail.
    explicit WilldelWatch(uint64_t fail_after = UINT64_MAX)
        : FileSystemWrapper(platform::FileSystem::Default()), fail_after_(fail_after) {}
    platform::Status Open(const std::string& path, platform::OpenMode mode,
                          std::unique_ptr<platform::File>* file, bool private_file) override {
        platform::Status s = target()->Open(path, mode, file, private_file);
        // Only the download's side file, whose path ends in "_willdel", is wrapped; every other
        // file passes straight through.
        if (s.ok() && path.ends_with("_willdel")) {
            *file = std::make_unique<Watched>(std::move(*file), this);
        }
        return s;
    }
    // Public, so the test can read the totals after the check.
    uint64_t written = 0;
    int writes = 0;

  private:
    class Watched : public platform::FileWrapper {
      public:
        Watched(std::unique_ptr<platform::File> file, WilldelWatch* watch)
            : FileWrapper(std::move(file)), watch_(watch) {}
        platform::Status Write(const void* buf, size_t n) override {
            // A write that would push the total past fail_after_ fails as a whole and is not
            // counted. With 1 << 20, the first write that would cross 1 MiB fails.
            if (watch_->written + n > watch_->fail_after_) {
                return platform::Status::IOError("injected");
            }
            watch_->written += n;
            ++watch_->writes;
            return target()->Write(buf, n);
        }

      private:
        WilldelWatch* watch_;
    };
    uint64_t fail_after_;
};

// The download goes to disk piece by piece as it arrives and is checked as
// a whole before anything is installed; a bad, cut, oversized or unwritable
// download leaves the old updater alone.
TEST_F(UpdateCheckTest, StreamsTheDownloadAndChecksItBeforeInstalling) {
    // The largest updater there may be, signed; and one byte more.
    std::string largest(online::kMaxUpdaterSize - online::kUpdaterTailSize, '\0');
    // Zero bytes after a shell header. This size plus the tail that SignUpdater appends is exactly
    // kMaxUpdaterSize.
    largest.replace(0, 10, "#!/bin/sh\n");
    ASSERT_TRUE(service::SignUpdater(maker_private_, 3, &largest).ok());
    WriteFile(service_.files_dir() + "/Largest", largest);
    const std::string largest_crc = Hex(largest);
    // Frees the large buffer once the file is on disk and its CRC has been taken.
    largest.clear();
    largest.shrink_to_fit();
    const std::string oversized = service_.files_dir() + "/Oversized";
    WriteFile(oversized, "");
    // resize_file fills the new space with zeros, making a file one byte over the limit without
    // holding it in memory. Its CRC is listed as 0, so only the size check can stop it.
    std::filesystem::resize_file(oversized, online::kMaxUpdaterSize + 1);
    // The signed updater minus its last byte, listed with its own CRC, so only the signature check
    // can reject it.
    const std::string cut = new_updater_.substr(0, new_updater_.size() - 1);
    WriteFile(service_.files_dir() + "/Cut", cut);

    struct Case {
        const char* name;
        std::string entry;
        uint64_t fail_after;
        UpdateOutcome outcome;
    } cases[] = {
        {"tampered byte", Entry("Renewer.exe", "/Tampered", tampered_crc_), UINT64_MAX,
         UpdateOutcome::kDownloadRejected},
        {"last byte cut, its CRC listed", Entry("Renewer.exe", "/Cut", Hex(cut)), UINT64_MAX,
         UpdateOutcome::kDownloadRejected},
        {"one byte over the limit", Entry("Renewer.exe", "/Oversized", "0"), UINT64_MAX,
         UpdateOutcome::kDownloadTooLarge},
        {"write fails midway", Entry("Renewer.exe", "/Largest", largest_crc), 1 << 20,
         UpdateOutcome::kWriteFailed},
        {"exactly the limit", Entry("Renewer.exe", "/Largest", largest_crc), UINT64_MAX,
         UpdateOutcome::kUpdaterReplaced},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(app_dir());
        std::filesystem::create_directories(app_dir());
        InstallOldUpdater();
        Publish(101, "[" + c.entry + "]");
        WilldelWatch watch(c.fail_after);
        // Routes the update check's file operations through the watcher.
        context_.fs = &watch;
        EXPECT_EQ(online::RunUpdateCheck(context_), c.outcome);
        // Whatever the outcome, no more than the limit may be written.
        EXPECT_LE(watch.written, online::kMaxUpdaterSize);
        if (c.outcome == UpdateOutcome::kUpdaterReplaced) {
            EXPECT_EQ(watch.written, online::kMaxUpdaterSize);
            EXPECT_GT(watch.writes, 64);  // in pieces, as received
            EXPECT_EQ(std::filesystem::file_size(context_.updater_path), online::kMaxUpdaterSize);
            EXPECT_FALSE(std::filesystem::exists(context_.updater_path + "_willdel"));
        } else {
            ExpectOldUpdaterKept(UpdaterScript("old"));
        }
    }
    // Reset so the fixture's context does not keep pointing at the watcher, a local that is gone
    // once the loop ends.
    context_.fs = platform::FileSystem::Default();
}

// Fails the rename that would put the new updater in place and, when asked,
// the one that would put the old updater back.
class FailingSwap : public platform::FileSystemWrapper {
  public:
    explicit FailingSwap(bool fail_restore = false)
        : FileSystemWrapper(platform::FileSystem::Default()), fail_restore_(fail_restore) {}
    platform::Status Rename(const std::string& from, const std::string& to) override {
        // A rename from "_willdel" moves the new updater into place; a rename from "_backup" moves
        // the old one back.
        if (from.ends_with("_willdel") || (fail_restore_ && from.ends_with("_backup"))) {
            return platform::Status::IOError("injected");
        }
        return target()->Rename(from, to);
    }

  private:
    bool fail_restore_;
};

TEST_F(UpdateCheckTest, FailedSwapPutsTheOldUpdaterBack) {
    InstallOldUpdater();
    Publish(101, "[" + Entry("Renewer.exe", "/Renewer", Hex(new_updater_)) + "]");
    FailingSwap fs;
    context_.fs = &fs;
    // The old updater is moved to "_backup", the new one fails to move in, and the old one is
    // renamed back. No side file is left and nothing is started.
    EXPECT_EQ(online::RunUpdateCheck(context_), UpdateOutcome::kSwapFailed);
    EXPECT_EQ(ReadFile(context_.updater_path), UpdaterScript("old"));
    EXPECT_FALSE(std::filesystem::exists(context_.updater_path + "_willdel"));
    EXPECT_FALSE(std::filesystem::exists(context_.updater_path + "_backup"));
    EXPECT_EQ(StartedMarker(app_dir(), std::chrono::milliseconds(0)), "");
}

TEST_F(UpdateCheckTest, OldUpdaterThatCannotBePutBackIsKeptAside) {
    InstallOldUpdater();
    Publish(101, "[" + Entry("Renewer.exe", "/Renewer", Hex(new_updater_)) + "]");
    FailingSwap fs(/*fail_restore=*/true);
    context_.fs = &fs;
    EXPECT_EQ(online::RunUpdateCheck(context_), UpdateOutcome::kSwapFailed);
    // The only copy of the old updater is the "_backup" file: it stays, also
    // through the next check, which finds no updater to move aside.
    EXPECT_EQ(ReadFile(context_.updater_path + "_backup"), UpdaterScript("old"));
    // The real file system is used again for the second check.
    context_.fs = platform::FileSystem::Default();
    EXPECT_EQ(online::RunUpdateCheck(context_), UpdateOutcome::kSwapFailed);
    EXPECT_EQ(ReadFile(context_.updater_path + "_backup"), UpdaterScript("old"));
    EXPECT_FALSE(std::filesystem::exists(context_.updater_path + "_willdel"));
    EXPECT_EQ(StartedMarker(app_dir(), std::chrono::milliseconds(0)), "");
}

TEST_F(UpdateCheckTest, BadVersionAnswersEndTheCheck) {
    InstallOldUpdater();
    // The service cannot read its manifest: its plain FAILED answer passes
    // the client's check and ends the update check.
    WriteFile(service_.manifest_path(), "not json");
    EXPECT_EQ(online::RunUpdateCheck(context_), UpdateOutcome::kBadAnswer);
    context_.client.base_url = "http://127.0.0.1:1";
    // Port 1 on loopback has no listener here, so no answer arrives. That gives kNoAnswer, kept
    // apart from kBadAnswer.
    EXPECT_EQ(online::RunUpdateCheck(context_), UpdateOutcome::kNoAnswer);
    EXPECT_EQ(StartedMarker(app_dir(), std::chrono::milliseconds(0)), "");
}

// The plain FAILED answer is accepted unsigned, so anyone between Corvex and
// the service can send one. Whatever else such a text says, it ends the check.
TEST_F(UpdateCheckTest, UnsignedFailedAnswerNeverActsAsAVersionAnswer) {
    InstallOldUpdater();
    const std::string files =
        "[" + Entry("Renewer.exe", service_.base_url() + "/files/Renewer", Hex(new_updater_)) + "]";
    // Each body holds a FAILED status together with a SUCCESS version answer, either through a
    // repeated key or through a nested object. The third also lists a real signed updater by
    // absolute URL.
    const std::string forged[] = {
        R"({"status":"FAILED","status":"SUCCESS","version":101,"files":[]})",
        R"({"status":"SUCCESS","version":101,"files":[],"x":{"status":"FAILED"}})",
        R"({"status":"FAILED","status":"SUCCESS","version":101,"files":)" + files + "}",
    };
    for (const std::string& body : forged) {
        SCOPED_TRACE(body);
        httplib::Server server;
        // A bare server with no packet framing: it returns the body unchanged for any path.
        server.Get(".*", [&](const httplib::Request&, httplib::Response& res) {
            res.set_content(body, "text/plain");
        });
        int port = server.bind_to_any_port("127.0.0.1");
        ASSERT_GT(port, 0);
        std::thread thread([&] { server.listen_after_bind(); });
        context_.client.base_url = "http://127.0.0.1:" + std::to_string(port);
        EXPECT_EQ(online::RunUpdateCheck(context_), UpdateOutcome::kBadAnswer);
        server.stop();
        thread.join();
        // The 200 ms wait gives a wrongly started updater time to write its marker.
        EXPECT_EQ(StartedMarker(app_dir(), std::chrono::milliseconds(200)), "");
        EXPECT_EQ(ReadFile(context_.updater_path), UpdaterScript("old"));
    }
}

// Start-up wiring: the start report, then the update check. "reports=0"
// (and any value that reads as 0) sends no report of any kind, and the
// update check still runs.
TEST_F(UpdateCheckTest, StartUpWiringReportsThenChecks) {
    // Version 101 with no files, so each check starts the installed updater.
    Publish(101, "[]");
    ASSERT_TRUE(online::InitHttpLibrary());
    struct Case {
        const char* reports;  // [config] reports, null: not set
        bool sent;
    } cases[] = {{nullptr, true}, {"1", true}, {"0", false}, {"off", false}};
    // Counts the reports already in the database. All cases share one service, so each case checks
    // only the rows it adds.
    size_t stored = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reports ? c.reports : "not set");
        std::filesystem::remove_all(app_dir());
        std::filesystem::create_directories(app_dir());
        InstallOldUpdater();
        platform::SettingsFile settings(app_dir() + "/Corvex.ini");
        ASSERT_TRUE(settings.WriteString("config", "server", service_.base_url() + "/"));
        if (c.reports) {
            ASSERT_TRUE(settings.WriteString("config", "reports", c.reports));
        }
        // EnsureMachineId stores the identifier under [config] uuid in these settings.
        std::string uuid = online::EnsureMachineId(&settings);
        EXPECT_EQ(uuid.size(), 16u);
        EXPECT_EQ(settings.GetString("config", "uuid"), uuid);

        online::OnlineContext context =
            online::MakeOnlineContext(settings, app_dir() + "/", uuid, 105, 100);
        // The trailing '/' of the configured server is dropped from base_url.
        EXPECT_EQ(context.client.base_url, service_.base_url());
        EXPECT_EQ(context.updater_path, app_dir() + "/Renewer");
        EXPECT_EQ(context.reports, c.sent);
        // Called on the test's own thread; with 101 published and no files, it starts the old
        // updater.
        online::OnlineServicesThread(context);
        EXPECT_EQ(StartedMarker(app_dir(), std::chrono::milliseconds(5000)), "old Corvex.ini");
        // The vault and closing reports, on their own threads, go the same way.
        std::thread report = online::StartUsageReport(context, online::kReportUsage, 30012);
        // With reports off, StartUsageReport returns a thread that is not joinable, and
        // SendUsageReport returns 0.
        EXPECT_EQ(report.joinable(), c.sent);
        if (report.joinable()) report.join();
        EXPECT_EQ(online::SendUsageReport(context, online::kReportUninstall, 165), c.sent ? 1 : 0);

        std::string out;
        ASSERT_EQ(service_test::RunServiceCommand({"reports", "--db", service_.db_path(), "--json"},
                                                  &out),
                  0);
        Json::Value list;
        ASSERT_TRUE(Json::Reader().parse(out, list)) << out;
        // Three rows per case when reports are on: the start report first, stored as type 6 with
        // detail 0, then the usage and uninstall reports.
        ASSERT_EQ(list.size(), stored + (c.sent ? 3 : 0));
        if (c.sent) {
            EXPECT_EQ(list[Json::ArrayIndex(stored)]["uuid"].asString(), uuid);
            EXPECT_EQ(list[Json::ArrayIndex(stored)]["type"].asInt(), 6);
            EXPECT_EQ(list[Json::ArrayIndex(stored)]["detail"].asInt(), 0);
            stored += 3;
        }
    }
}

}  // namespace
