#include "online/update_check.h"

#include <cstdio>
#include <memory>

#include "online/request_client.h"
#include "online/updater_signature.h"
#include "online/usage_report.h"
#include "online/version_answer.h"
#include "platform/process.h"

namespace online {
namespace {

// What the check knows of the installed updater.
struct InstalledUpdater {
    uint32_t crc = 0;      // its CRC-32; 0 when it is missing, empty or unreadable
    uint32_t version = 0;  // its signed version; 0 unless it carries a valid signature
};

InstalledUpdater ReadInstalledUpdater(const OnlineContext& context) {
    InstalledUpdater installed;
    std::unique_ptr<platform::File> file;
    if (!context.fs->Open(context.updater_path, platform::OpenMode::kRead, &file).ok()) {
        return installed;
    }
    UpdaterVerifier verifier;
    std::string buffer(1 << 20, '\0');
    for (;;) {
        size_t got = 0;
        if (!file->Read(buffer.data(), buffer.size(), &got).ok()) return installed;
        if (got == 0) break;
        verifier.Update(std::string_view(buffer.data(), got));
    }
    if (verifier.size() == 0) return installed;
    installed.crc = verifier.crc32();
    uint32_t version = 0;
    if (verifier.Finish(context.updater_public_key, &version)) installed.version = version;
    return installed;
}

// Streams the download into a fresh "_willdel" file (never through whatever
// may already lie at `path`, and private until checked) while checking it,
// and makes the file executable only once the whole download has proved to
// be the maker's updater of at least `installed_version`; kUpdaterReplaced
// then means it is ready to be swapped in. On any other outcome the caller
// removes the file.
UpdateOutcome DownloadUpdater(const OnlineContext& context, const std::string& url,
                              uint32_t expected_crc, uint32_t installed_version,
                              const std::string& path) {
    context.fs->Remove(path);
    std::unique_ptr<platform::File> file;
    if (!context.fs->Open(path, platform::OpenMode::kCreateNew, &file, /*private_file=*/true)
             .ok()) {
        return UpdateOutcome::kWriteFailed;
    }
    UpdaterVerifier verifier;
    bool too_large = false, write_failed = false;
    int got = HttpGetStream(context.client, url, [&](std::string_view chunk) {
        if (verifier.size() + chunk.size() > kMaxUpdaterSize) {
            too_large = true;
            return false;
        }
        verifier.Update(chunk);
        write_failed = !file->Write(chunk.data(), chunk.size()).ok();
        return !write_failed;
    });
    if (too_large) return UpdateOutcome::kDownloadTooLarge;
    if (write_failed) return UpdateOutcome::kWriteFailed;
    if (!got) return UpdateOutcome::kDownloadFailed;
    uint32_t version = 0;
    if ((expected_crc != 0 && verifier.crc32() != expected_crc) ||
        !verifier.Finish(context.updater_public_key, &version)) {
        return UpdateOutcome::kDownloadRejected;
    }
    if (version < installed_version) return UpdateOutcome::kRollbackRefused;
    bool ok = file->Sync().ok();
    file.reset();
    if (!ok || !platform::SetFileMode(path, 0755).ok()) return UpdateOutcome::kWriteFailed;
    return UpdateOutcome::kUpdaterReplaced;
}

// Downloads, checks and swaps in the listed updater; the side files are
// removed whatever happens, except a "_backup" that is the only copy left.
UpdateOutcome ReplaceUpdater(const OnlineContext& context, const std::string& url,
                             uint32_t expected_crc, uint32_t installed_version) {
    const std::string willdel = context.updater_path + "_willdel";
    const std::string backup = context.updater_path + "_backup";
    UpdateOutcome outcome = DownloadUpdater(context, url, expected_crc, installed_version, willdel);
    if (outcome == UpdateOutcome::kUpdaterReplaced) {
        if (!context.fs->Rename(context.updater_path, backup).ok()) {
            outcome = UpdateOutcome::kSwapFailed;
        } else if (!context.fs->Rename(willdel, context.updater_path).ok()) {
            context.fs->Rename(backup, context.updater_path);
            outcome = UpdateOutcome::kSwapFailed;
        }
    }
    context.fs->Remove(willdel);
    // Without an updater in place, "_backup" holds the old updater's only copy
    // (it could not be put back): it is kept, never deleted.
    if (context.fs->Exists(context.updater_path)) context.fs->Remove(backup);
    return outcome;
}

}  // namespace

void StartUpdater(const OnlineContext& context) {
    platform::SpawnDetached({context.updater_path, context.settings_name});
}

UpdateOutcome RunUpdateCheck(const OnlineContext& context) {
    char path[kMaxPathLength];
    std::snprintf(path, sizeof(path), "/client/queryversion?softid=%d&version=%d&type=1",
                  context.softid, context.version);
    std::string payload;
    if (!SendRequest(context.client, Scramble | Checksum | SealedChecksum, path, &payload)) {
        return UpdateOutcome::kNoAnswer;
    }
    // A FAILED answer passes the client's check unsigned, so its text is
    // anyone's: whatever else it says, it only ends the check.
    VersionAnswer answer;
    if (payload.find("\"status\":\"FAILED\"") != std::string::npos ||
        !ParseVersionAnswer(payload, &answer) || answer.status != "SUCCESS") {
        return UpdateOutcome::kBadAnswer;
    }
    if (answer.version <= context.version) return UpdateOutcome::kUpToDate;
    const VersionFile* updater = nullptr;
    for (const VersionFile& file : answer.files) {
        if (file.name == "Renewer.exe" || file.name == "renewer.exe") {
            updater = &file;
            break;
        }
    }
    if (!updater) {
        StartUpdater(context);
        return UpdateOutcome::kUpdaterStarted;
    }
    uint32_t expected_crc = ParseHexCrc(updater->crc32);
    InstalledUpdater installed = ReadInstalledUpdater(context);
    if (expected_crc == installed.crc) return UpdateOutcome::kUpdaterCurrent;
    UpdateOutcome outcome = ReplaceUpdater(context, JoinDownloadUrl(answer.baseurl, updater->url),
                                           expected_crc, installed.version);
    if (outcome == UpdateOutcome::kUpdaterReplaced) StartUpdater(context);
    return outcome;
}

void OnlineServicesThread(OnlineContext context) {
    SendUsageReport(context, kReportUsage, 0);
    RunUpdateCheck(context);
}

}  // namespace online
