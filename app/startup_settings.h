#pragma once

#include <string>
#include <vector>

#include "platform/i18n.h"
#include "platform/settings.h"

namespace app {

// Settings keys of "Corvex.ini".
inline constexpr char kSettingsFileName[] = "Corvex.ini";
inline constexpr char kSectionSoft[] = "soft";
inline constexpr char kSectionConfig[] = "config";
inline constexpr char kKeyId[] = "id";
inline constexpr char kKeyVersion[] = "version";
inline constexpr char kKeyUuid[] = "uuid";
inline constexpr char kKeyVaultFile[] = "kdxfile";
// config/lockonscreenlock: 1 (the default) locks an open vault when the
// desktop session locks or the machine goes to sleep; 0 leaves it open.
inline constexpr char kKeyLockOnScreenLock[] = "lockonscreenlock";
// The windows' language: "zh_CN", "en", or empty for the desktop's.
inline constexpr char kKeyLanguage[] = "language";

inline constexpr int kDefaultSoftId = 105;
inline constexpr int kDefaultVersion = 100;
// The longest vault path Corvex keeps, in bytes.
inline constexpr size_t kMaxVaultPathBytes = 255;
// The longest machine identifier kept, in bytes.
inline constexpr size_t kMaxUuidBytes = 19;

struct ProductSettings {
    int softid = kDefaultSoftId;
    int version = kDefaultVersion;
};

// Reads soft/id and soft/version. A missing value or one below 1 is replaced
// by its default (105, 100), which is written back as decimal text; a failed
// write is ignored (the default is still used).
ProductSettings ReadProductSettings(platform::SettingsFile& settings);

// config/uuid as stored, cut to 19 bytes; empty when missing. Whether it is
// valid is for the machine-identity code to judge.
std::string ReadStoredMachineId(const platform::SettingsFile& settings);

// config/kdxfile; empty when missing or longer than 255 bytes (a cut path
// would name another file).
std::string ReadConfiguredVaultPath(const platform::SettingsFile& settings);

// config/lockonscreenlock: false only for 0; missing or unreadable is the
// default, on.
bool ReadLockOnScreenLock(const platform::SettingsFile& settings);
// The windows' language: config/language ("zh_CN", "en") when set, else
// the desktop's locale (Chinese for zh_*, English for any other).
platform::Language ReadWindowLanguage(const platform::SettingsFile& settings);

// What the command line says about the vault to show.
struct CommandLineVault {
    bool given = false;  // a vault path was taken from the command line
    std::string path;    // absolute path when given
    std::string error;   // set when an argument was refused (the configured path stays)
};

// The vault named on the command line: when any argument contains ".kdx",
// the last argument is the vault path (quotes and blanks inside it are the
// shell's business, so a path with blanks works). A relative path is made
// absolute against `cwd`. A path longer than 255 bytes is refused with an
// error and the configured vault stays. `args` excludes the program name.
CommandLineVault VaultPathFromCommandLine(const std::vector<std::string>& args,
                                          const std::string& cwd);

}  // namespace app
