#include "cli/session.h"

#include <iostream>

#include "cli/messages.h"

namespace cli {

void Complain(const std::string& text) { std::cerr << "corvex-cli: " << text << "\n"; }

int AttachVault(vault::Vault& v, const std::string& path) {
    if (v.Attach(path)) return kExitOk;
    platform::Status why = v.last_error();
    if (why.IsBusy() || why.IsNotFound() || why.code() == platform::Status::Code::kIOError)
        Complain(why.ToString());
    else
        Complain(std::string(msg::kNotAVault) + " (" + why.ToString() + ")");
    return kExitRefused;
}

int OpenVault(vault::Vault& v, const std::string& path, const Args& args, SecretSource& secrets) {
    if (int rc = AttachVault(v, path); rc != kExitOk) return rc;
    if (auto unlock_file = args.Value("--unlock-file")) {
        if (!v.VerifyUnlockFile(*unlock_file)) {
            Complain(std::string(msg::kWrongUnlockFile) + " (" + v.last_error().ToString() + ")");
            return kExitRefused;
        }
    } else {
        std::string password, error;
        if (!secrets.Read("Password for " + path + ": ", &password, &error)) {
            Complain(error);
            return kExitRefused;
        }
        if (!v.VerifyPassword(password)) {
            Complain(msg::kWrongPassword);
            return kExitRefused;
        }
    }
    if (!v.Load()) {
        Complain(std::string(msg::kLoadFailed) + " (" + v.last_error().ToString() + ")");
        return kExitRefused;
    }
    return kExitOk;
}

}  // namespace cli
