#pragma once

#include <string>

#include "online/request_client.h"
#include "platform/file_system.h"

namespace online {

// Everything the usage reports and the update check read. Filled once at
// start-up and only read afterwards, so threads share copies freely.
struct OnlineContext {
    RequestClient client;
    std::string uuid;   // the machine identifier
    int softid = 105;   // [soft] id
    int version = 100;  // [soft] version
    // [config] reports: false ("reports=0") sends no usage report at all; the
    // update check is not affected.
    bool reports = true;
    // The updater program ("Renewer" in the program's directory).
    std::string updater_path;
    // The settings file's name without directory, the updater's one argument.
    std::string settings_name = "Corvex.ini";
    // The maker's Ed25519 public key (PEM) that a downloaded updater must be
    // signed with; empty means no download is ever installed.
    std::string updater_public_key;
    platform::FileSystem* fs = platform::FileSystem::Default();
};

}  // namespace online
