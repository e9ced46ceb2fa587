#pragma once

// DialogBase: what every dialog of the program shares. A dialog is made
// hidden at start-up, owned by the main window, and shown and hidden while
// the program runs. The base builds its layout (with the borderless frame's
// answers), lets the dialog bind its controls and register its handlers,
// routes notifications to them, places the dialog (near the cursor or over
// its owner), disables the main window while it shows, and closes it on
// Escape or a close request the same way as its own close button.
//
// Every dialog is in one registry: AnyDialogOpen() is what auto-lock and
// closing ask. Destroying a dialog only forgets it; the program ends when
// the main window goes.
//
// A new dialog: one class deriving from DialogBase (Bind, and OnCloseRequest
// when closing needs a check), one layout in ui/skin, and one MakeDialog
// line in app/corvex_startup.cpp (the progress window, which the main window
// cannot be without, is made by the main window). UI thread only.

#include <functional>
#include <string>

#include "kit/paint_manager.h"
#include "kit/window.h"
#include "ui/app_context.h"
#include "ui/control_binder.h"
#include "ui/main_wnd.h"

namespace ui {

template <class D>
D* MakeDialog(AppContext& app, D*& slot, DuiLib::CWindowWnd* owner = nullptr);

class DialogBase : public DuiLib::CWindowWnd, public DuiLib::INotifyUI {
  public:
    // `layout`: the dialog's file in the skin; `windowClass`: its class name.
    DialogBase(AppContext& app, const char* layout, const char* windowClass);
    ~DialogBase() override;

    const char* GetWindowClassName() const override { return windowClass_; }
    DuiLib::UINT GetClassStyle() const override {
        return DuiLib::CS_DROPSHADOW | DuiLib::CS_HREDRAW | DuiLib::CS_VREDRAW;
    }
    void Notify(DuiLib::TNotifyUI& msg) override;

    // Hides the dialog and enables the main window again.
    void Leave();
    // The vault locks: the dialog is left as its Cancel leaves it, and the
    // texts typed into it (passwords, names) are emptied.
    void CancelForLock();

    DuiLib::CPaintManagerUI& pm() { return pm_; }

  protected:
    // Binds the layout's controls and registers the handlers (called once
    // the layout is built; a mismatch fails the dialog's creation).
    virtual void Bind(ControlBinder& binder) = 0;
    // Escape, the desktop's close request: Leave() unless overridden.
    virtual void OnCloseRequest() { Leave(); }
    // Messages the dialog handles itself before the layout does; true when handled.
    virtual bool OnMessage(DuiLib::UINT, DuiLib::WPARAM, DuiLib::LPARAM) { return false; }

    // Places the dialog near the mouse cursor, disables the main window and shows it.
    void Open();
    // Centres the dialog over its owner (the work area while the owner is hidden).
    void PlaceOverOwner() { CenterWindow(); }

    AppContext& app_;
    DuiLib::CPaintManagerUI pm_;
    ControlBinder binder_{pm_};

    DuiLib::LRESULT HandleMessage(DuiLib::UINT msg, DuiLib::WPARAM wParam,
                                  DuiLib::LPARAM lParam) override;
    void OnFinalMessage(DuiLib::HWND hWnd) override;

  private:
    template <class D>
    friend D* MakeDialog(AppContext& app, D*& slot, DuiLib::CWindowWnd* owner);

    const char* layout_;
    const char* windowClass_;
    std::function<void()> forget_;  // clears the context's pointer when the dialog goes
};

// Creates dialog D hidden, owned by `owner` (nullptr: the context's main
// window), kept in `slot` until it is destroyed; `slot` must outlive the
// dialog (the context, or the owner, which destroys its dialogs first).
// nullptr when it could not be made.
template <class D>
D* MakeDialog(AppContext& app, D*& slot, DuiLib::CWindowWnd* owner) {
    auto* dialog = new D(app);
    slot = dialog;
    dialog->forget_ = [&slot, dialog] {
        if (slot == dialog) slot = nullptr;
    };
    if (!dialog->Create(owner ? owner : app.mainWnd, app.caption, DuiLib::WS_POPUP, DuiLib::WS_EX_TOOLWINDOW)) {
        slot = nullptr;
        delete dialog;
        return nullptr;
    }
    return dialog;
}

// Whether any dialog of the program shows: a registered dialog, a message
// box or a file dialog.
bool AnyDialogOpen();
// Answers every open message box and file dialog with its cancel and
// cancels every shown dialog (CancelForLock).
void CancelAllDialogs();

}  // namespace ui
