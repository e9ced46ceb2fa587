#include "ui/failure_texts.h"

#include <unistd.h>

#include <cerrno>

#include "ui/library_texts.h"
#include "ui/texts.h"

namespace ui {

std::string WriteFailureCause(const platform::Status& failure, const std::string& folder,
                              const std::string& file) {
    auto inFolder = [&](const char* text) {
        return folder.empty() ? FormatText(texts::kCannotWrite, file.c_str())
                              : FormatText(text, folder.c_str());
    };
    switch (failure.error_number()) {
        case EACCES:
        case EPERM:
            // A file the user may not change, in a folder that takes new files.
            if (!folder.empty() && file.find('/') != std::string::npos &&
                ::access(file.c_str(), F_OK) == 0 && ::access(folder.c_str(), W_OK) == 0)
                return FormatText(texts::kNoPermissionForFile, file.c_str());
            return inFolder(texts::kNoPermissionInFolder);
        case EROFS:
            return inFolder(texts::kFolderReadOnly);
        case ENOENT:
        case ENOTDIR:
            return inFolder(texts::kFolderGone);
        default:
            break;
    }
    if (failure.IsNoSpace()) return texts::kDiskFull;
    // An export reads what it writes from the vault.
    if (failure.IsCorruption()) return texts::kStoredDataDamaged;
    return FormatText(texts::kCannotWrite, file.c_str());
}

}  // namespace ui
