/*
 * Common steps of the commands that open or change a vault: naming why a path is no vault,
 * checking a new password, attaching, unlocking and loading, and reporting the end of a change.
 * Each step prints its own refusal through Complain and returns an exit status that the command
 * can pass on. OpenVault runs AttachVault, then one secret check, then Load, and stops at the
 * first failure.
 */
#include "cli/session.h"

#include <iostream>

#include "cli/i18n.h"
#include "cli/text_out.h"
#include "platform/text_encoding.h"
#include "vault/keys.h"

namespace cli {

std::string NotUsable(const std::string& path, const platform::Status& why) {
    platform::FileInfo info;
    // NotFound is believed only if the path is really gone; otherwise the Stat below can name a
    // folder or a special file instead.
    if (why.IsNotFound() && !platform::FileSystem::Default()->Exists(path))
        return Fmt(_("{} does not exist"), {path});
    if (why.IsBusy())
        return Fmt(_("{} is in use by another program; close the vault there or wait until that "
                     "program has finished"),
                   {path});
    if (platform::FileSystem::Default()->Stat(path, &info).ok()) {
        if (info.is_directory) return Fmt(_("{} is a folder, not a vault file"), {path});
        if (!info.is_regular) return Fmt(_("{} is not a regular file"), {path});
    }
    return Reason(why);
}

bool ReadNewVaultPassword(SecretSource& secrets, const std::string& prompt, std::string* password) {
    std::string error, stored;
    if (!secrets.ReadNew(prompt, password, &error)) {
        Complain(error);
        return false;
    }
    const char* refusal = nullptr;
    // The limits count the GB18030 bytes a vault stores, not the UTF-8 bytes typed: six Chinese
    // characters are 18 UTF-8 bytes but 12 stored bytes.
    if (!platform::Utf8ToGb18030(*password, &stored))
        refusal = _("the password holds characters a vault cannot store");
    else if (stored.size() < vault::kMinPasswordBytes)
        refusal = _("the password must have at least 6 bytes");
    else if (stored.size() > vault::kMaxPasswordBytes)
        refusal = _("the password must have at most 30 bytes (a Chinese character takes 2)");
    if (refusal) Complain(refusal);
    return refusal == nullptr;
}

int AttachVault(vault::Vault& v, const std::string& path) {
    if (!v.Attach(path)) {
        Complain(NotUsable(path, v.last_error()));
        return ExitFor(v.last_error());
    }
    // A damaged library is only a warning: kExitOk still follows, so reading keeps working.
    if (!v.library_damage().ok()) {
        Complain(Fmt(_("the file library of {} is damaged ({}); its entries and whole files can "
                       "be used, files cannot be added, removed or changed"),
                     {path, Reason(v.library_damage())}));
    }
    return kExitOk;
}

int OpenVault(vault::Vault& v, const std::string& path, const Args& args, SecretSource& secrets) {
    if (int rc = AttachVault(v, path); rc != kExitOk) return rc;
    // An unlock file takes the place of the password, and no password is asked for then.
    if (auto unlock_file = args.Value("--unlock-file")) {
        // This check comes first so that a mistyped path gives kExitRefused, not kExitWrongSecret.
        if (!platform::FileSystem::Default()->Exists(*unlock_file)) {
            Complain(Fmt(_("the unlock file {} does not exist"), {*unlock_file}));
            return kExitRefused;
        }
        if (!v.VerifyUnlockFile(*unlock_file)) {
            Complain(Fmt(_("the unlock file does not open this vault ({})"),
                         {Reason(v.last_error())}));
            // A file that cannot be read is no wrong secret.
            return v.last_error().code() == platform::Status::Code::kIOError ? kExitRefused
                                                                             : kExitWrongSecret;
        }
    } else {
        std::string password, error;
        if (!secrets.Read(Fmt(_("Password for {}: "), {path}), &password, &error)) {
            Complain(error);
            return kExitRefused;
        }
        // A wrong password gives kExitWrongSecret, while missing input above gives kExitRefused.
        if (!v.VerifyPassword(password)) {
            Complain(_("wrong password"));
            return kExitWrongSecret;
        }
    }
    // Load follows only a verified password or unlock file.
    if (!v.Load()) {
        Complain(Fmt(_("cannot load the vault: {}"), {Reason(v.last_error())}));
        return ExitFor(v.last_error());
    }
    return kExitOk;
}

int Saved(const vault::Vault& v, bool ok) {
    if (!ok) {
        Complain(Reason(v.last_error()));
        return ExitFor(v.last_error());  // a damaged file library: 5
    }
    // The change was made, so the reload notes are warnings and the status stays kExitOk.
    if (v.reloads() > 0) {
        Complain(_("the vault file was replaced on disk while this command ran (by a sync tool or "
                   "another computer); it was read again and the change was made in the new file"));
        if (!v.reload_note().empty()) Complain(v.reload_note());
    }
    return kExitOk;
}

}  // namespace cli
