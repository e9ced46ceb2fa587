#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/status.h"

// The skin: every layout and image of a program, looked up by file name.
// A skin is read whole, either from a zip archive held in memory (the one
// embedded in the program at build time) or from a folder (tests, and the
// program that draws layouts). Names are compared without regard to case and
// with '\\' and '/' treated alike, as the layouts name files loosely.
namespace DuiLib {

class CSkin {
  public:
    // Reads every file of a zip archive. On failure returns nullptr and sets *status.
    static std::shared_ptr<CSkin> FromZip(const void* data, size_t size, platform::Status* status);
    // Reads every regular file of a folder (recursively, names relative to it).
    static std::shared_ptr<CSkin> FromFolder(const std::string& dir, platform::Status* status);

    // The bytes of a file, or nullptr when the skin has no such file.
    const std::vector<uint8_t>* Find(std::string_view name) const;
    bool Has(std::string_view name) const { return Find(name) != nullptr; }
    // Names of all files, as stored.
    std::vector<std::string> Names() const;

    // Adds or replaces a file (tests build small skins this way).
    void Add(std::string name, std::vector<uint8_t> bytes);

  private:
    static std::string Key(std::string_view name);
    std::map<std::string, std::pair<std::string, std::vector<uint8_t>>> files_;
};

}  // namespace DuiLib
