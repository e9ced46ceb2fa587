#include "ui/window_support.h"

#include "kit/control.h"
#include "platform/file_system.h"
#include "ui/app_context.h"
#include "vault/stored_text.h"
#include "ui/texts.h"
#include "vault/stored_text.h"

namespace ui {

using namespace DuiLib;

namespace {

int g_dialogDepth = 0;

// Counts a dialog as open while it runs.
struct DialogScope {
    DialogScope() { ++g_dialogDepth; }
    ~DialogScope() { --g_dialogDepth; }
};

}  // namespace

bool HandleFrameMessage(HWND hwnd, CPaintManagerUI& pm, UINT msg, WPARAM wParam, LPARAM lParam,
                        bool emptyIsCaption, LRESULT* result) {
    switch (msg) {
        case WM_NCCALCSIZE:
        case WM_NCPAINT:
            *result = 0;
            return true;
        case WM_NCACTIVATE:
            if (IsIconic(hwnd)) return false;
            *result = wParam == 0 ? 1 : 0;
            return true;
        case WM_NCHITTEST: {
            POINT pt{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
            ScreenToClient(hwnd, &pt);
            *result = pm.CaptionHitTest(pt, emptyIsCaption);
            return true;
        }
        default:
            return false;
    }
}

int ShowMessage(HWND owner, const std::string& text, UINT flags) {
    DialogScope scope;
    return MessageBox(owner, text, kCaption, flags);
}

ChoiceAnswer ShowChoice(ChoiceRequest request) {
    DialogScope scope;
    request.title = kCaption;
    return ChoiceBox(request);
}

std::vector<std::string> OpenFilesDialog(const FileDialogRequest& request) {
    DialogScope scope;
    return Dialogs()->OpenFiles(request);
}

std::string SaveFileDialog(const FileDialogRequest& request) {
    DialogScope scope;
    return Dialogs()->SaveFile(request);
}

std::string FolderDialog(const FileDialogRequest& request) {
    DialogScope scope;
    return Dialogs()->BrowseFolder(request);
}

std::string ChooseAnyFile(HWND owner, const std::string& title) {
    FileDialogRequest request;
    request.owner = owner;
    request.title = title;
    request.filters = {{"所有", "*.*"}};
    std::vector<std::string> chosen = OpenFilesDialog(request);
    return chosen.empty() ? std::string() : chosen.front();
}

bool DialogOpen() { return g_dialogDepth > 0; }

bool WindowPrompt::AskYesNo(const std::string& text) {
    return ShowMessage(owner_, text, MB_YESNO | MB_ICONQUESTION) == IDYES;
}

vault::Prompt::Answer WindowPrompt::AskYesNoCancel(const std::string& text) {
    switch (ShowMessage(owner_, text, MB_YESNOCANCEL | MB_ICONQUESTION | MB_DEFBUTTON2)) {
        case IDYES:
            return Answer::kYes;
        case IDCANCEL:
            return Answer::kCancel;
        default:
            return Answer::kNo;
    }
}

bool WindowPrompt::AskOkCancel(const std::string& text) {
    return ShowMessage(owner_, text, MB_OKCANCEL | MB_ICONQUESTION) == IDOK;
}

void WindowPrompt::Inform(const std::string& text) {
    ShowMessage(owner_, text, MB_OK | MB_ICONINFORMATION);
}

int StoredLength(const std::string& utf8) {
    std::string stored;
    if (!vault::EncodeText(utf8, "password", &stored).ok()) return -1;
    return stored.empty() ? 0 : static_cast<int>(stored.size()) - 1;
}

const char* NewPasswordProblem(const std::string& password, bool repeatEnabled,
                               const std::string& repeat) {
    int bytes = StoredLength(password);
    if (bytes < 0) return texts::kPasswordUnstorable;
    if (bytes < texts::kMinPasswordBytes) return texts::kPasswordShort;
    if (bytes > texts::kMaxPasswordBytes) return texts::kPasswordLong;
    if (repeatEnabled && repeat != password) return texts::kPasswordsDiffer;
    return nullptr;
}

bool BuildWindowLayout(CWindowWnd* window, CPaintManagerUI& pm, const char* file,
                       INotifyUI* notifier, IDialogBuilderCallback* callback) {
    pm.Init(window);
    CDialogBuilder builder;
    CControlUI* root = builder.Create(file, callback, &pm);
    if (!root) return false;
    pm.AttachDialog(root);
    pm.AddNotifier(notifier);
    SIZE size = pm.GetInitSize();
    if (size.cx > 0 && size.cy > 0) window->ResizeClient(size.cx, size.cy);
    return true;
}

bool PathExists(const std::string& path) {
    return !path.empty() && platform::FileSystem::Default()->Exists(path);
}

std::string TextOf(CPaintManagerUI& pm, const std::string& name) {
    CControlUI* control = pm.FindControl(name);
    return control ? control->GetText() : std::string();
}

std::string Decoded(const std::string& stored) {
    std::string text;
    vault::DecodeText(stored, &text);
    return text;
}

}  // namespace ui
