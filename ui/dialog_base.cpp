/*
 * Keeps a process-wide list of live DialogBase objects, added in the constructor and removed in
 * the destructor, so AnyDialogOpen and CancelAllDialogs reach every dialog along with the kit's
 * message and file dialogs. HandleMessage gives the frame first claim. It then builds and binds
 * the layout on WM_CREATE and turns close and Escape into OnCloseRequest. Remaining messages go to
 * the subclass, then the paint manager, then the base window.
 */
#include "ui/dialog_base.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "kit/containers.h"
#include "kit/controls/edit.h"
#include "kit/dialogs.h"
#include "ui/window_support.h"

namespace ui {

using namespace DuiLib;

namespace {

// The dialogs that exist (UI thread only).
std::vector<DialogBase*>& Registry() {
    static std::vector<DialogBase*> dialogs;
    return dialogs;
}

}  // namespace

DialogBase::DialogBase(AppContext& app, const char* layout, const char* windowClass)
    : app_(app), layout_(layout), windowClass_(windowClass) {
    Registry().push_back(this);
}

DialogBase::~DialogBase() {
    auto& dialogs = Registry();
    // Remove-erase drops every entry for this dialog, so the list keeps no pointer to a destroyed
    // dialog.
    dialogs.erase(std::remove(dialogs.begin(), dialogs.end(), this), dialogs.end());
}

bool AnyDialogOpen() {
    if (DialogOpen()) return true;
    for (DialogBase* dialog : Registry()) {
        if (IsWindowVisible(dialog)) return true;
    }
    return false;
}

void CancelAllDialogs() {
    if (Dialogs()) Dialogs()->CancelOpen();
    for (DialogBase* dialog : Registry()) {
        if (IsWindowVisible(dialog)) dialog->CancelForLock();
    }
}

LRESULT DialogBase::HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
    LRESULT frame = 0;
    if (HandleFrameMessage(this, pm_, msg, wParam, lParam, /*emptyIsCaption=*/false, &frame))
        return frame;
    switch (msg) {
        case WM_CREATE: {
            // Returning -1 from WM_CREATE fails the window's creation, so a layout that does not
            // match its Bind stops the dialog from being made; the mismatch is printed with the
            // layout's name.
            if (!BuildWindowLayout(this, pm_, layout_, this)) return -1;
            Bind(binder_);
            platform::Status bound = binder_.status();
            if (!bound.ok()) {
                std::fprintf(stderr, "%s: %s\n", layout_, bound.message().c_str());
                return -1;
            }
            return 0;
        }
        case WM_CLOSE:
            OnCloseRequest();
            return 0;
        case WM_KEYDOWN:
            if (wParam == static_cast<WPARAM>(VK_ESCAPE)) {
                OnCloseRequest();
                return 0;
            }
            break;
        default:
            break;
    }
    if (OnMessage(msg, wParam, lParam)) return 0;
    LRESULT result = 0;
    if (pm_.MessageHandler(msg, wParam, lParam, result)) return result;
    return CWindowWnd::HandleMessage(msg, wParam, lParam);
}

void DialogBase::OnFinalMessage(HWND) {
    // forget_ runs before delete, so the slot holding this dialog is cleared while the pointer
    // still matches.
    if (forget_) forget_();
    delete this;
}

void DialogBase::Notify(TNotifyUI& msg) {
    if (app_.mainWnd) app_.mainWnd->NoteInput();
    binder_.Dispatch(msg);
}

void DialogBase::Open() {
    POINT cursor = GetCursorPos();
    // The top-left corner goes 80 pixels up and to the left of the cursor; size and z-order are
    // kept.
    SetWindowPos(this, nullptr, cursor.x - 80, cursor.y - 80, 0, 0,
                 SWP_NOSIZE | SWP_NOZORDER | SWP_NOREDRAW);
    if (app_.mainWnd) EnableWindow(app_.mainWnd, false);
    ShowWindow(true, true);
}

namespace {

void EmptyEdits(CControlUI* control) {
    if (!control) return;
    // Controls are matched by interface name: each edit in the tree is emptied, and each
    // container's children are walked recursively.
    if (auto* edit = static_cast<CEditUI*>(control->GetInterface("Edit"))) edit->SetText(std::string());
    if (auto* box = static_cast<CContainerUI*>(control->GetInterface("Container"))) {
        for (int i = 0; i < box->GetCount(); ++i) EmptyEdits(box->GetItemAt(i));
    }
}

}  // namespace

void DialogBase::CancelForLock() {
    Leave();
    EmptyEdits(pm_.GetRoot());
}

void DialogBase::Leave() {
    if (app_.mainWnd) EnableWindow(app_.mainWnd, true);
    DuiLib::ShowWindow(this, SW_HIDE);
}

}  // namespace ui
