#include "ui/group_edit_wnd.h"

#include "kit/markup.h"
#include "ui/main_wnd.h"
#include "ui/window_support.h"

namespace ui {

using namespace DuiLib;

LRESULT CGroupEditWnd::HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
    LRESULT frame = 0;
    if (HandleFrameMessage(this, pm_, msg, wParam, lParam, /*emptyIsCaption=*/false, &frame))
        return frame;
    if (msg == WM_CREATE) {
        return BuildWindowLayout(this, pm_, "GroupEditWnd.xml", this) ? 0 : -1;
    }
    if (msg == WM_CLOSE) {
        Leave();
        return 0;
    }
    LRESULT result = 0;
    if (pm_.MessageHandler(msg, wParam, lParam, result)) return result;
    return CWindowWnd::HandleMessage(msg, wParam, lParam);
}

void CGroupEditWnd::OnFinalMessage(HWND) {
    if (app_.groupEditWnd == this) app_.groupEditWnd = nullptr;
    PostQuitMessage(0);
    delete this;
}

void CGroupEditWnd::Notify(TNotifyUI& msg) {
    if (msg.sType != "click" || !msg.pSender) return;
    const std::string& name = msg.pSender->GetName();
    if (name == "btnCancel" || name == "group_closebtn") Leave();
}

void CGroupEditWnd::Leave() {
    if (app_.mainWnd) EnableWindow(app_.mainWnd, true);
    DuiLib::ShowWindow(this, SW_HIDE);
}

}  // namespace ui
