// passwd: a new password (and optionally a new unlock file) for a vault.
#include <iostream>

#include "cli/commands.h"
#include "cli/i18n.h"
#include "cli/job_run.h"
#include "cli/session.h"
#include "cli/terminal_prompt.h"
#include "platform/file_system.h"
#include "vault/rekey_job.h"

namespace cli {

// Checks run before the new password is read: first the new unlock file, then opening the vault,
// then CheckRewritable. The re-encryption job then runs with progress shown on a bar.
int CmdPasswd(const std::vector<std::string>& words) {
    Args args;
    if (!ParseCommand("passwd", words, {"--unlock-file", "--new-unlock-file"}, {"--password-stdin"},
                      1, 1, &args))
        return kExitUsage;
    std::string unlock = args.Value("--new-unlock-file").value_or("");
    // An empty --new-unlock-file value means none is used.
    if (!unlock.empty() && !platform::FileSystem::Default()->Exists(unlock)) {
        Complain(Fmt(_("the unlock file {} does not exist"), {unlock}));
        return kExitRefused;
    }
    vault::Vault v;
    SecretSource secrets(args.Has("--password-stdin"));
    if (int rc = OpenVault(v, args.positional()[0], args, secrets); rc != kExitOk) return rc;
    // Before a new password is even asked for: the change writes a new
    // vault beside the old one and swaps them.
    if (platform::Status s = v.CheckRewritable(); !s.ok()) {
        Complain(Fmt(_("the password cannot be changed: {}"), {Reason(s)}));
        return kExitRefused;
    }
    std::string password;
    if (!ReadNewVaultPassword(secrets, _("New password: "), &password)) return kExitRefused;

    vault::JobProgress progress;
    vault::JobThread slot;
    ProgressBar bar(progress, _("re-encrypted"), DrawProgress());
    TerminalPrompt prompt;
    vault::RekeyStart started = vault::RekeyStart::kRefused;
    platform::Status why;
    // `started` is written inside the lambda, so it is read only after RunJobToEnd has returned.
    bool clean = RunJobToEnd(progress, slot, [&] {
        started = vault::StartRekeyJob(v, progress, &bar, prompt, slot, password, unlock, &why);
    });
    // Every outcome except kStarted returns here. Only a job that actually ran goes on to read the
    // bar's result.
    switch (started) {
        case vault::RekeyStart::kSaved:
            return kExitOk;
        case vault::RekeyStart::kDeclined:
        case vault::RekeyStart::kNoRoom:
            return kExitRefused;
        case vault::RekeyStart::kRefused:
            Complain(Fmt(_("the password cannot be changed: {}"), {Reason(why)}));
            return kExitRefused;
        case vault::RekeyStart::kStarted:
            break;
    }
    // Success needs the bar to report 1 and the run to end clean. Either one failing gives
    // kExitRefused.
    bool ok = bar.end_result() == 1;
    std::cerr << (ok ? _("The password was changed.") : _("The password was not changed.")) << "\n";
    return ok && clean ? kExitOk : kExitRefused;
}

}  // namespace cli
