#pragma once

#include "kit/dialogs.h"

namespace DuiLib {

// Answers every shown message box and file dialog with its cancel.
void RejectOpenDialogs();

// Message boxes and file dialogs with QMessageBox and QFileDialog; each runs
// a nested loop and returns the user's choice.
class QtDialogService : public IDialogService {
  public:
    int MessageBox(HWND owner, const std::string& text, const std::string& title,
                   UINT flags) override;
    std::vector<std::string> OpenFiles(const FileDialogRequest& request) override;
    std::string SaveFile(const FileDialogRequest& request) override;
    std::string BrowseFolder(const FileDialogRequest& request) override;
    ChoiceAnswer Choose(const ChoiceRequest& request) override;
    void CancelOpen() override { RejectOpenDialogs(); }
};

// Loads Qt's own Chinese texts (file dialogs, standard buttons) from the
// system's Qt translations when the windows speak Chinese (Qt's own texts
// are English); false when they are not loaded (the message boxes still
// name their buttons themselves). Call after platform::SetLanguage.
bool InstallChineseTexts();

}  // namespace DuiLib
