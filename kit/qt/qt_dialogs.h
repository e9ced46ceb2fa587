#pragma once

#include "kit/dialogs.h"

namespace DuiLib {

// Message boxes and file dialogs with QMessageBox and QFileDialog; each runs
// a nested loop and returns the user's choice.
class QtDialogService : public IDialogService {
  public:
    int MessageBox(HWND owner, const std::string& text, const std::string& title,
                   UINT flags) override;
    std::vector<std::string> OpenFiles(const FileDialogRequest& request) override;
    std::string SaveFile(const FileDialogRequest& request) override;
    std::string BrowseFolder(const FileDialogRequest& request) override;
};

}  // namespace DuiLib
