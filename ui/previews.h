#pragma once

// Preview copies. A preview is a plain copy of a stored file in a private
// folder (0700) under the temporary folder, opened with the desktop's
// default application. When that application is done cannot be observed
// here (the opener hands the file over and returns), so the copies stay
// until the vault is locked, switched or closed, or the program ends; a
// start removes the folders left by a run that died.
//
// Folder names: "corvex-preview-<pid>-XXXXXX", so a start can tell the
// folders of a running instance (kept) from those of a dead one (removed).

#include <string>
#include <vector>

namespace ui {

// The folder-name prefix of this process's previews.
std::string PreviewPrefix();

// Removes the preview folders in `tempDir` whose process no longer exists.
// Folders of live processes and names without a process id are left alone.
void RemoveStalePreviews(const std::string& tempDir);

// The preview folders this run made and has not removed yet (UI thread).
class PreviewFolders {
  public:
    void Add(const std::string& folder);
    // Removes every folder (and whatever the viewer left in it).
    void RemoveAll();
    const std::vector<std::string>& folders() const { return folders_; }

  private:
    std::vector<std::string> folders_;
};

}  // namespace ui
