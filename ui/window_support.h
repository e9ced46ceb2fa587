#pragma once

// What every window of the program shares: the answers of a borderless
// window to the frame messages, message boxes and file dialogs titled with
// the caption, and the job starters' questions as message boxes.

#include <functional>
#include <string>
#include <vector>

#include "kit/dialogs.h"
#include "kit/markup.h"
#include "kit/paint_manager.h"
#include "kit/window.h"
#include "vault/prompt.h"

namespace ui {

// The frame messages of a borderless window (WM_NCCALCSIZE, WM_NCPAINT,
// WM_NCACTIVATE, WM_NCHITTEST). The caption band is the layout's "caption"
// inset. In the band a point answers HTCAPTION unless the control under it
// is a "Button", "Option" or "Text"; `emptyIsCaption` says what a point with
// no control under it answers. True when `msg` was one of them.
bool HandleFrameMessage(DuiLib::HWND hwnd, DuiLib::CPaintManagerUI& pm, DuiLib::UINT msg,
                        DuiLib::WPARAM wParam, DuiLib::LPARAM lParam, bool emptyIsCaption,
                        DuiLib::LRESULT* result);

// A message box with the caption as title. While it shows, DialogOpen() is true.
int ShowMessage(DuiLib::HWND owner, const std::string& text, DuiLib::UINT flags);
// A question with buttons of its own, the caption as title, counted like ShowMessage.
DuiLib::ChoiceAnswer ShowChoice(DuiLib::ChoiceRequest request);
// An open-file dialog: one path, or empty when cancelled. "所有" / "*.*" filter.
std::string ChooseAnyFile(DuiLib::HWND owner, const std::string& title);
// The file dialogs, counted as open dialogs like ShowMessage.
std::vector<std::string> OpenFilesDialog(const DuiLib::FileDialogRequest& request);
std::string SaveFileDialog(const DuiLib::FileDialogRequest& request);
std::string FolderDialog(const DuiLib::FileDialogRequest& request);
// Whether a message box or file dialog of the program is showing.
bool DialogOpen();

// The job starters' questions and messages, as message boxes owned by a window.
class WindowPrompt : public vault::Prompt {
  public:
    explicit WindowPrompt(DuiLib::HWND owner) : owner_(owner) {}
    bool AskYesNo(const std::string& text) override;
    Answer AskYesNoCancel(const std::string& text) override;
    bool AskOkCancel(const std::string& text) override;
    void Inform(const std::string& text) override;

  private:
    DuiLib::HWND owner_;
};

// The bytes `utf8` takes in the vault's text encoding (a Chinese character
// counts 2), or -1 when it cannot be stored.
int StoredLength(const std::string& utf8);

// Why a new password (and its repeat, compared only while `repeatEnabled`)
// cannot be taken, as the message to show; nullptr when it can.
const char* NewPasswordProblem(const std::string& password, bool repeatEnabled,
                               const std::string& repeat);

// Builds a window's layout `file` into `pm` (attached to `window`), with
// `notifier` registered and the window sized as the layout says. False when
// the layout does not build.
bool BuildWindowLayout(DuiLib::CWindowWnd* window, DuiLib::CPaintManagerUI& pm,
                       const char* file, DuiLib::INotifyUI* notifier,
                       DuiLib::IDialogBuilderCallback* callback = nullptr);

// Whether a file or folder exists at `path`.
bool PathExists(const std::string& path);

// Text of an edit or label looked up by name; empty when there is no such control.
std::string TextOf(DuiLib::CPaintManagerUI& pm, const std::string& name);

// A stored text (GB18030 with its NUL) as UTF-8; empty when it cannot be read.
std::string Decoded(const std::string& stored);

// The title line "- <path>*" as `fits` takes it: a path too long for the
// line gives way in its middle ("…"), the folders' end first, so the file
// name stays whole; a name too long on its own keeps its start and its end. Cuts fall between characters.
std::string TitleFor(const std::string& path, const std::function<bool(const std::string&)>& fits);

}  // namespace ui
