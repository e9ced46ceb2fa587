#include "online/update_check.h"

#include <cstdio>
#include <memory>

#include "online/updater_signature.h"
#include "online/usage_report.h"
#include "online/version_answer.h"
#include "platform/process.h"
#include "vault/checksum.h"

namespace online {
namespace {

// The CRC-32 of the installed updater, 0 when it is missing, empty or unreadable.
uint32_t InstalledUpdaterCrc(const OnlineContext& context) {
    std::string bytes;
    if (!platform::ReadWholeFile(context.fs, context.updater_path, &bytes).ok() || bytes.empty()) {
        return 0;
    }
    return vault::Crc32(bytes.data(), bytes.size());
}

// Writes the verified download to a fresh file (never through whatever may
// already lie at `path`) and only then makes it executable.
bool WriteNewUpdater(const OnlineContext& context, const std::string& path,
                     const std::string& bytes) {
    context.fs->Remove(path);
    std::unique_ptr<platform::File> file;
    if (!context.fs->Open(path, platform::OpenMode::kCreateNew, &file).ok()) return false;
    bool ok = file->Write(bytes.data(), bytes.size()).ok() && file->Sync().ok();
    file.reset();
    return ok && platform::SetFileMode(path, 0755).ok();
}

// Downloads, checks and swaps in the listed updater; the side files are
// removed whatever happens, except a "_backup" that is the only copy left.
UpdateOutcome ReplaceUpdater(const OnlineContext& context, const std::string& url,
                             uint32_t expected_crc) {
    const std::string willdel = context.updater_path + "_willdel";
    const std::string backup = context.updater_path + "_backup";
    UpdateOutcome outcome;
    {
        std::string bytes;
        if (!HttpGet(context.client, url, &bytes)) {
            outcome = UpdateOutcome::kDownloadFailed;
        } else if ((expected_crc != 0 &&
                    vault::Crc32(bytes.data(), bytes.size()) != expected_crc) ||
                   !VerifyUpdaterSignature(bytes, context.updater_public_key)) {
            outcome = UpdateOutcome::kDownloadRejected;
        } else if (!WriteNewUpdater(context, willdel, bytes)) {
            outcome = UpdateOutcome::kWriteFailed;
        } else if (!context.fs->Rename(context.updater_path, backup).ok()) {
            outcome = UpdateOutcome::kSwapFailed;
        } else if (!context.fs->Rename(willdel, context.updater_path).ok()) {
            context.fs->Rename(backup, context.updater_path);
            outcome = UpdateOutcome::kSwapFailed;
        } else {
            outcome = UpdateOutcome::kUpdaterReplaced;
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
    if (expected_crc == InstalledUpdaterCrc(context)) return UpdateOutcome::kUpdaterCurrent;
    UpdateOutcome outcome =
        ReplaceUpdater(context, JoinDownloadUrl(answer.baseurl, updater->url), expected_crc);
    if (outcome == UpdateOutcome::kUpdaterReplaced) StartUpdater(context);
    return outcome;
}

void OnlineServicesThread(OnlineContext context) {
    SendUsageReport(context, kReportUsage, 0);
    RunUpdateCheck(context);
}

}  // namespace online
