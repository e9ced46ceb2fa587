#pragma once

#include <string>

#include "online/online_context.h"
#include "platform/settings.h"

namespace online {

// The start-up steps of the online services, in the order the application
// entry calls them: the machine identifier, the service address, the HTTP
// library, then the online-services thread.

// The updater's file name in the program's directory.
constexpr char kUpdaterFileName[] = "Renewer";

// [config] uuid when it is present and kept for this computer
// (IsMachineIdKept); otherwise a new identifier, which is written back (a
// failed write is ignored).
std::string EnsureMachineId(platform::SettingsFile* settings);

// The web service's base address: [config] server when set (one trailing "/"
// dropped; ignored when longer than 255 characters), else the address built
// into the program.
std::string ServiceBaseUrl(const platform::SettingsFile& settings);

// libcurl's global initialisation; false when it fails (the application then
// says "初始化网络失败" and ends).
bool InitHttpLibrary();

// Whether usage reports are sent: [config] reports, read as a number like
// every integer setting; 0 (or a value that does not start with a number)
// turns them off, and a missing key leaves them on.
bool UsageReportsEnabled(const platform::SettingsFile& settings);

// The context of the application's online services: the client with
// ServiceBaseUrl and the application's time-outs, the given identity and
// version, UsageReportsEnabled, the updater beside the program (`program_dir`
// ends in "/") and the maker's key built into the program. The uninstaller
// takes it too and sets its own time-out.
OnlineContext MakeOnlineContext(const platform::SettingsFile& settings,
                                const std::string& program_dir, const std::string& uuid, int softid,
                                int version);

// Starts OnlineServicesThread detached; nobody waits for it. False when no
// thread could be made: the program runs on without its online services.
bool StartOnlineServices(const OnlineContext& context);

}  // namespace online
