// compact: rewrites a vault without the space its removed and abandoned
// files left behind.
#include <iostream>

#include "cli/commands.h"
#include "cli/i18n.h"
#include "cli/job_run.h"
#include "cli/session.h"
#include "cli/terminal_prompt.h"
#include "vault/format_size.h"
#include "vault/rekey_job.h"

namespace cli {

// StartCompactJob runs inside RunJobToEnd. The outcome is then read in two stages: first whether
// the job started at all, then the end result the bar recorded.
int CmdCompact(const std::vector<std::string>& words) {
    Args args;
    if (!ParseCommand("compact", words, kOpenValueOptions, kOpenFlagOptions, 1, 1, &args))
        return kExitUsage;
    const std::string& path = args.positional()[0];
    vault::Vault v;
    SecretSource secrets(args.Has("--password-stdin"));
    if (int rc = OpenVault(v, path, args, secrets); rc != kExitOk) return rc;
    // Measured before the job runs; this is the figure reported as given back on success.
    const int64_t gain = v.Reclaimable();

    vault::JobProgress progress;
    vault::JobThread slot;
    ProgressBar bar(progress, _("compacted"), DrawProgress());
    TerminalPrompt prompt;
    vault::CompactStart started = vault::CompactStart::kRefused;
    platform::Status why;
    bool clean = RunJobToEnd(progress, slot, [&] {
        started = vault::StartCompactJob(v, progress, &bar, prompt, slot, &why);
    });
    // kNoRoom and kNothingToGain print no complaint here; kRefused names the reason from why.
    switch (started) {
        case vault::CompactStart::kNothingToGain:
            std::cout << Fmt(_("{} has no space to give back"), {path}) << "\n";
            return kExitOk;
        case vault::CompactStart::kNoRoom:
            return kExitRefused;
        case vault::CompactStart::kRefused:
            Complain(Fmt(_("{} cannot be compacted: {}"), {path, Reason(why)}));
            return kExitRefused;
        case vault::CompactStart::kStarted:
            break;
    }
    // Checked before the done test: files were moved but the vault file was not shortened, and
    // that still exits as refused.
    if (bar.end_result() == vault::kCompactResultNotCut) {
        std::cerr << _("The files were moved; the vault file is made smaller the next time it "
                       "opens.")
                  << "\n";
        return kExitRefused;
    }
    // A done result is still reported as a failure when RunJobToEnd says the run was not clean.
    if (bar.end_result() != vault::kCompactResultDone || !clean) {
        std::cerr << _("The vault was not compacted; it is as it was.") << "\n";
        return kExitRefused;
    }
    std::cout << Fmt(_("Compacted {}: gave back {}"), {path, vault::FormatSize(gain)}) << "\n";
    return kExitOk;
}

}  // namespace cli
