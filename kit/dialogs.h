#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "kit/types.h"

// Message boxes and file dialogs go through one replaceable service: the Qt
// backend installs the real one, tests install a scripted one that answers
// from a list and records every request.
namespace DuiLib {

// Message box flags (combinable: one button set, one icon, modality).
enum : UINT {
    MB_OK = 0x0,
    MB_OKCANCEL = 0x1,
    MB_YESNOCANCEL = 0x3,
    MB_YESNO = 0x4,
    MB_RETRYCANCEL = 0x5,
    MB_ICONERROR = 0x10,
    MB_ICONQUESTION = 0x20,
    MB_ICONWARNING = 0x30,
    MB_ICONINFORMATION = 0x40,
    MB_DEFBUTTON2 = 0x100,  // the second button is the default (Enter)
    MB_SYSTEMMODAL = 0x1000,
    MB_TYPEMASK = 0xF,
    MB_ICONMASK = 0xF0,
    MB_DEFMASK = 0xF00,
};

// A file-type filter: what the user reads and the pattern ("*.kdx").
struct FileFilter {
    std::string label;
    std::string pattern;
};

struct FileDialogRequest {
    HWND owner = nullptr;
    std::string title;
    std::string initialDir;
    std::string proposedName;
    std::vector<FileFilter> filters;
    bool multiple = false;  // open: several files
};

// A question with buttons of its own (left to right) and an optional check
// box below them ("apply to all").
struct ChoiceRequest {
    HWND owner = nullptr;
    std::string text;
    std::string title;
    std::vector<std::string> buttons;
    int defaultButton = 0;   // Enter
    int escapeButton = -1;   // Escape and closing the box (-1: they answer -1)
    std::string checkLabel;  // no check box when empty
};

// The button pressed (its index; -1 when the box was closed or Escaped) and
// the check box's state.
struct ChoiceAnswer {
    int button = -1;
    bool checked = false;
};

// One request as the service saw it (for tests and diagnostics).
struct DialogRecord {
    enum class Kind { kMessageBox, kOpenFile, kSaveFile, kFolder, kChoice } kind;
    HWND owner = nullptr;
    std::string text;  // message text, or empty
    std::string title;
    UINT flags = 0;  // message box flags
    FileDialogRequest file;
    ChoiceRequest choice;
};

class IDialogService {
  public:
    virtual ~IDialogService() = default;
    // Answers IDOK, IDCANCEL, IDYES, IDNO or IDRETRY.
    virtual int MessageBox(HWND owner, const std::string& text, const std::string& title,
                           UINT flags) = 0;
    // Chosen paths; empty when cancelled.
    virtual std::vector<std::string> OpenFiles(const FileDialogRequest& request) = 0;
    virtual std::string SaveFile(const FileDialogRequest& request) = 0;
    virtual std::string BrowseFolder(const FileDialogRequest& request) = 0;
    virtual ChoiceAnswer Choose(const ChoiceRequest& request) = 0;
    // Answers every message box and file dialog now open with its cancel
    // (IDCANCEL, no path, the escape button); each returns once control
    // goes back to its nested loop. A lock uses it to take the screen.
    virtual void CancelOpen() {}
};

IDialogService* Dialogs();
// Installs a service; returns the previous one (not owned).
IDialogService* SetDialogs(IDialogService* service);

// Free-function forms the windows call. They show the program's texts in
// the current language (platform::TrMessage): callers pass the Chinese
// texts, or texts already translated.
int MessageBox(HWND owner, const std::string& text, const std::string& title, UINT flags);
ChoiceAnswer ChoiceBox(const ChoiceRequest& request);

// A service for tests: answers from queues (OK / empty when a queue is
// empty) and records every request in order.
class ScriptedDialogs : public IDialogService {
  public:
    int MessageBox(HWND owner, const std::string& text, const std::string& title,
                   UINT flags) override;
    std::vector<std::string> OpenFiles(const FileDialogRequest& request) override;
    std::string SaveFile(const FileDialogRequest& request) override;
    std::string BrowseFolder(const FileDialogRequest& request) override;
    ChoiceAnswer Choose(const ChoiceRequest& request) override;
    // The requests that are "showing" (inside whileOpen) answer cancel.
    void CancelOpen() override;

    // Runs while each request shows, before it is answered: what happens
    // meanwhile in a real program (a timer, a desktop signal).
    std::function<void()> whileOpen;
    std::vector<ChoiceAnswer> choices;             // choice answers (closed when empty)
    std::vector<int> answers;                      // message box answers, in order
    std::vector<std::vector<std::string>> opened;  // open-file answers
    std::vector<std::string> saved;                // save-file answers
    std::vector<std::string> folders;              // folder answers
    std::vector<DialogRecord> records;

  private:
    // Records `record`, runs whileOpen; true when the request was cancelled meanwhile.
    bool Show(DialogRecord record);
    int showing_ = 0;
    bool cancelled_ = false;
};

}  // namespace DuiLib
