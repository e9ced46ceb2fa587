/*
 * Prepares and starts the online services. EnsureMachineId keeps or replaces the stored
 * identifier, and ServiceBaseUrl and UsageReportsEnabled read the settings. MakeOnlineContext
 * gathers all of it into one context. StartOnlineServices hands a copy of that context to a
 * detached thread, which needs InitHttpLibrary to have succeeded first.
 */
#include "online/startup.h"

#include <curl/curl.h>

#include <system_error>
#include <thread>

#include "online/build_settings.h"
#include "online/machine_id.h"
#include "online/update_check.h"
#include "online/updater_signature.h"

namespace online {

std::string EnsureMachineId(platform::SettingsFile* settings) {
    std::string uuid = settings->GetString("config", "uuid", "");
    // A stored value is cut to 19 characters before the check; when it is kept, the cut form is
    // returned but not written back.
    if (uuid.size() > 19) uuid.resize(19);
    std::vector<std::string> adapters, uuids;
    ReadAdapterAddresses(&adapters);
    ReadSystemUuids(&uuids);
    if (!uuid.empty() && IsMachineIdKept(uuid, adapters, uuids)) return uuid;
    uuid = MakeMachineIdFor(adapters, uuids);
    settings->WriteString("config", "uuid", uuid);
    return uuid;
}

std::string ServiceBaseUrl(const platform::SettingsFile& settings) {
    std::string url = settings.GetString("config", "server", "");
    // Only one trailing slash goes, so a value ending in "//" keeps one slash.
    if (!url.empty() && url.back() == '/') url.pop_back();
    if (url.empty() || url.size() > 255) return CORVEX_DEFAULT_SERVICE_URL;
    return url;
}

bool UsageReportsEnabled(const platform::SettingsFile& settings) {
    return settings.GetInt("config", "reports", 1) != 0;
}

bool InitHttpLibrary() { return curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK; }

OnlineContext MakeOnlineContext(const platform::SettingsFile& settings,
                                const std::string& program_dir, const std::string& uuid, int softid,
                                int version) {
    OnlineContext context;
    context.client.base_url = ServiceBaseUrl(settings);
    context.client.timeout_ms = kApplicationTimeoutMs;
    context.uuid = uuid;
    context.softid = softid;
    context.version = version;
    context.reports = UsageReportsEnabled(settings);
    context.updater_path = program_dir + kUpdaterFileName;
    context.settings_name = platform::BaseName(settings.path());
    context.updater_public_key = BuiltInUpdaterPublicKey();
    return context;
}

bool StartOnlineServices(const OnlineContext& context) {
    try {
        // std::thread signals a failed start by throwing std::system_error; the thread gets its
        // own copy of the context.
        std::thread(OnlineServicesThread, context).detach();
        return true;
    } catch (const std::system_error&) {
        return false;
    }
}

}  // namespace online
