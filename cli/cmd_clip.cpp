// clip: one field of an entry on the clipboard for a while.
#include <iostream>

#include "cli/clipboard.h"
#include "cli/commands.h"
#include "cli/i18n.h"
#include "cli/library.h"
#include "cli/session.h"
#include "platform/paths.h"
#include "platform/settings.h"

namespace cli {
namespace {

// The windows' setting of how long a copied password stays: [config]
// clipclear in "Corvex.ini", in seconds, 0 = until replaced; bounded to a day.
constexpr int kDefaultClipSeconds = 10;
// The same bound holds for --timeout and for the setting: 86400 seconds.
constexpr int kMaxClipSeconds = 24 * 60 * 60;

// The settings file is read again at each call and the value is clamped: -5 becomes 0 (until
// replaced), 100000 becomes 86400, and a missing key gives 10.
int ClipSecondsSetting() {
    platform::SettingsFile settings(platform::SettingsFilePath("Corvex.ini"));
    const int s = settings.GetInt("config", "clipclear", kDefaultClipSeconds);
    return s < 0 ? 0 : (s > kMaxClipSeconds ? kMaxClipSeconds : s);
}

}  // namespace

// Copies one field of one entry. The vault is opened, the entry is chosen and read in full, and
// the vault is closed; only then is the field held on the clipboard. Both cleared and replaced
// count as success.
int CmdClip(const std::vector<std::string>& words) {
    Args args;
    if (!ParseCommand("clip", words, {"--title", "--group", "--field", "--timeout", "--unlock-file"},
                      {"--password-stdin"}, 1, 2, &args))
        return kExitUsage;
    const std::string field = args.Value("--field").value_or("password");
    if (field != "password" && field != "user" && field != "address")
        return UsageError("clip", Fmt(_("--field takes password, user or address, not \"{}\""), {field}));
    int seconds = 0;
    std::string error;
    if (args.Has("--timeout")) {
        // --timeout 0 means hold until replaced or Ctrl-C, and it overrides any nonzero setting
        // from the file.
        if (!args.IntValue("--timeout", 0, &seconds, &error)) return UsageError("clip", error);
        if (seconds < 0 || seconds > kMaxClipSeconds)
            return UsageError("clip", Fmt(_("--timeout takes 0 to {} seconds"),
                                          {std::to_string(kMaxClipSeconds)}));
    } else {
        seconds = ClipSecondsSetting();
    }
    EntryText t;
    int index = -1;
    {
        // The vault is closed (and its lock released) before the wait.
        vault::Vault v;
        SecretSource secrets(args.Has("--password-stdin"));
        if (int rc = OpenVault(v, args.positional()[0], args, secrets); rc != kExitOk) return rc;
        if (int rc = ChooseEntry(v, args, "clip", &index); rc != kExitOk) return rc;
        std::string problems;
        // Any reading problem refuses the command, even when the asked-for field itself may have
        // been read in full.
        ReadEntry(v, *EntryTable(v)[static_cast<size_t>(index)], &t, &problems);
        if (!problems.empty()) {
            Complain(Fmt(_("entry {} cannot be read in full: {}"), {std::to_string(index), problems}));
            return kExitRefused;
        }
    }
    // t is declared outside the vault's block, so this reference into t stays good after the vault
    // has closed.
    const std::string& text = field == "user" ? t.user : field == "address" ? t.address : t.password;
    if (text.empty()) {
        // The field's own name is the word in the message, except for user, which reads "user
        // name".
        Complain(Fmt(_("entry {} has no {}"), {std::to_string(index), _(field == "user" ? "user name" : field.c_str())}));
        return kExitRefused;
    }
    auto copied = [seconds] {
        std::cerr << (seconds > 0 ? Fmt(_("Copied; the clipboard is cleared in {} seconds."),
                                        {std::to_string(seconds)})
                                  : std::string(_("Copied; the clipboard is cleared when you press "
                                                  "Ctrl-C.")))
                  << std::endl;
    };
    // Blocks until the helper ends; kNoDesktop falls through to print the error the helper call
    // filled in.
    switch (HoldOnClipboard(text, seconds, copied, &error)) {
        case ClipEnd::kCleared:
            std::cerr << _("Clipboard cleared.") << "\n";
            return kExitOk;
        case ClipEnd::kReplaced:
            std::cerr << _("Something else was copied meanwhile; the clipboard is left as it is.") << "\n";
            return kExitOk;
        case ClipEnd::kNoDesktop:
            break;
    }
    Complain(error);
    return kExitRefused;
}

}  // namespace cli
