/*
 * Gathers window helpers used by the program's windows: message handling for frameless windows,
 * message boxes and file dialogs, password checks in stored bytes, layout building and title
 * shortening. Each box and dialog helper holds a DialogScope while it runs. g_dialogDepth
 * therefore counts the dialogs open through them, nested ones included, and DialogOpen reports
 * whether any is open.
 */
#include "ui/window_support.h"

#include <algorithm>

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
        // The frame draws its own border, so no non-client area is computed or painted.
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
    // MB_DEFBUTTON2 makes No the default, and any answer other than Yes or Cancel counts as No.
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

// Gives the length of the password in its encoded form, minus one byte, or -1 when it cannot be
// encoded. Example: an encoded form of 7 bytes gives 6, and an empty one gives 0.
int StoredLength(const std::string& utf8) {
    std::string stored;
    if (!vault::EncodeText(utf8, "password", &stored).ok()) return -1;
    return stored.empty() ? 0 : static_cast<int>(stored.size()) - 1;
}

// Returns the first problem in this order: unstorable, too short, too long, repeat differs. It
// returns nullptr for a usable password. The limits are inclusive, so 6 and 30 bytes pass, and the
// repeat is compared only when its field is enabled.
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
    // A layout without a positive initial size leaves the window's size as it was.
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

// Builds "- path*". When fits rejects that, it shortens the path, first the folders from their end
// and then the middle of the file name. Each step keeps as many characters as fits still accepts,
// found by binary search, since shorter text fits more easily.
std::string TitleFor(const std::string& path, const std::function<bool(const std::string&)>& fits) {
    auto title = [](const std::string& shown) { return "- " + shown + "*"; };
    if (fits(title(path))) return title(path);
    // Where each character starts: cuts never split one.
    std::vector<size_t> starts;
    // starts holds the byte offset of each UTF-8 character, plus path.size() at the end, so
    // starts[n] cuts after n characters. Example: for "/a/é" it is {0,1,2,3,5}.
    for (size_t i = 0; i <= path.size(); ++i)
        if (i == path.size() || (static_cast<unsigned char>(path[i]) & 0xC0) != 0x80) starts.push_back(i);
    // The largest n in [0, count] whose text fits (the text shrinks as n does); -1 when none.
    auto largest = [](size_t count, const std::function<bool(size_t)>& ok) {
        if (!ok(0)) return -1L;
        size_t lo = 0, hi = count;
        while (lo < hi) {
            // Rounding mid up keeps the loop moving when lo and hi are next to each other: lo=2,
            // hi=3 tries 3.
            size_t mid = (lo + hi + 1) / 2;
            if (ok(mid)) lo = mid; else hi = mid - 1;
        }
        return static_cast<long>(lo);
    };
    // The folders give way first, from their end: "- /home/ann/Do…/MyCoffer.kdx*".
    const size_t slash = path.find_last_of('/');
    const size_t nameAt = slash == std::string::npos ? 0 : slash;
    const size_t headChars =
        static_cast<size_t>(std::lower_bound(starts.begin(), starts.end(), nameAt) - starts.begin());
    auto withHead = [&](size_t n) { return title(path.substr(0, starts[n]) + "…" + path.substr(nameAt)); };
    if (long n = largest(headChars, [&](size_t k) { return fits(withHead(k)); }); n >= 0)
        return withHead(static_cast<size_t>(n));
    // The name alone is too long: its middle gives way, its start and end stay.
    const size_t first = headChars, chars = starts.size() - 1 - first;
    auto withName = [&](size_t n) {
        const size_t front = starts[first + n / 2], back = starts[starts.size() - 1 - (n + 1) / 2];
        return title("…" + path.substr(nameAt, front - nameAt) + "…" + path.substr(back));
    };
    long n = largest(chars, [&](size_t k) { return fits(withName(k)); });
    // If even n=0 ("……") does not fit, that shortest form is returned anyway.
    return withName(n < 0 ? 0 : static_cast<size_t>(n));
}

}  // namespace ui
