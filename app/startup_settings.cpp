/*
 * Turns settings-file values and command-line arguments into start-up values, each function
 * reading on its own. The product id and version are repaired in place when they are missing or
 * below 1. An overlong vault path, whether configured or given on the command line, is dropped
 * rather than cut.
 */
#include "app/startup_settings.h"

namespace app {
namespace {

// Asking GetInt for 0 sends a missing key down the repair path too: an absent id, or one stored as
// "-3", writes "105" and returns 105.
int ReadRepaired(platform::SettingsFile& settings, const char* key, int default_value) {
    int value = settings.GetInt(kSectionSoft, key, 0);
    if (value >= 1) return value;
    settings.WriteString(kSectionSoft, key, std::to_string(default_value));
    return default_value;
}

}  // namespace

ProductSettings ReadProductSettings(platform::SettingsFile& settings) {
    ProductSettings p;
    p.softid = ReadRepaired(settings, kKeyId, kDefaultSoftId);
    p.version = ReadRepaired(settings, kKeyVersion, kDefaultVersion);
    return p;
}

std::string ReadStoredMachineId(const platform::SettingsFile& settings) {
    std::string id = settings.GetString(kSectionConfig, kKeyUuid, "");
    if (id.size() > kMaxUuidBytes) id.resize(kMaxUuidBytes);
    return id;
}

std::string ReadConfiguredVaultPath(const platform::SettingsFile& settings) {
    std::string path = settings.GetString(kSectionConfig, kKeyVaultFile, "");
    return path.size() > kMaxVaultPathBytes ? std::string() : path;
}

bool ReadLockOnScreenLock(const platform::SettingsFile& settings) {
    // A word ("yes", "off") is not a number: the default stands.
    const std::string text = settings.GetString(kSectionConfig, kKeyLockOnScreenLock, "");
    // find_first_of gives 0 only when the first character is a digit, so "0" reaches GetInt, while
    // "", "yes" or " 0" keep the default, on.
    if (text.find_first_of("0123456789") != 0) return true;
    return settings.GetInt(kSectionConfig, kKeyLockOnScreenLock, 1) != 0;
}

CommandLineVault VaultPathFromCommandLine(const std::vector<std::string>& args,
                                          const std::string& cwd) {
    CommandLineVault result;
    bool names_vault = false;
    // Any argument may carry ".kdx", yet the path is always taken from the last argument, and an
    // empty last argument gives no vault.
    for (const auto& a : args) names_vault = names_vault || a.find(".kdx") != std::string::npos;
    if (!names_vault || args.back().empty()) return result;

    std::string path = args.back();
    // The length limit is checked after joining, so the cwd counts: cwd "/home/a" and "v.kdx" give
    // "/home/a/v.kdx", and a cwd ending in '/' gets no second slash.
    if (path[0] != '/') path = (cwd.empty() || cwd.back() == '/' ? cwd : cwd + "/") + path;
    if (path.size() > kMaxVaultPathBytes) {
        result.error = "The vault path is longer than 255 bytes: " + args.back();
        return result;
    }
    result.given = true;
    result.path = path;
    return result;
}

platform::Language ReadWindowLanguage(const platform::SettingsFile& settings) {
    return platform::ChooseLanguage(settings.GetString(kSectionConfig, kKeyLanguage));
}

}  // namespace app
