#pragma once

#include <string>

#include "platform/file_system.h"

namespace platform {

// An INI settings file read and written with the semantics Corvex expects of
// a private profile:
// - sections and keys are compared without regard to ASCII case;
// - a missing file, section or key gives the default;
// - values are trimmed of blanks and one pair of surrounding quotes;
// - integers read their leading decimal digits, with an optional sign
//   ("12abc" is 12, "abc" is 0); a missing key gives the default;
// - a write creates the file, the section or the key as needed and keeps
//   every other line as it was.
// Every call reads the file afresh; writes replace it atomically.
class SettingsFile {
public:
    explicit SettingsFile(std::string path, FileSystem* fs = FileSystem::Default())
        : path_(std::move(path)), fs_(fs) {}

    const std::string& path() const { return path_; }

    std::string GetString(const std::string& section, const std::string& key,
                          const std::string& default_value = "") const;
    int GetInt(const std::string& section, const std::string& key, int default_value) const;
    // Returns false when the file cannot be written.
    bool WriteString(const std::string& section, const std::string& key, const std::string& value);

private:
    std::string path_;
    FileSystem* fs_;
};

}  // namespace platform
