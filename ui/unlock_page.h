#pragma once

// UnlockPage: the page of an attached, locked vault, unlocked by its
// password or its unlock file; also where opening another vault leads.
// UI thread only.

#include <functional>
#include <string>

#include "kit/controls/button.h"
#include "kit/controls/edit.h"
#include "kit/controls/label.h"
#include "ui/app_context.h"
#include "ui/control_binder.h"

namespace ui {

class CMainWnd;

class UnlockPage {
  public:
    UnlockPage(CMainWnd& frame, AppContext& app) : frame_(frame), app_(app) {}

    // Binds the page's controls and registers its handlers.
    void Bind(ControlBinder& binder);

    // Shows the page for the attached vault, the password field empty and focused.
    void Show();
    void UnlockWithPassword();
    void UnlockWithFile();
    void UnlockWithPath(const std::string& path);
    // Asks for another vault file and attaches it (locked); refused while a job runs.
    void OpenOtherVault();

  private:
    // Loads the attached vault after a successful check, records its path
    // and shows the library page; the load-failure message otherwise.
    void LoadAndShowLibrary();

    CMainWnd& frame_;
    AppContext& app_;
    DuiLib::CEditUI* editPassword_ = nullptr;
    DuiLib::CControlUI* btnByFile_ = nullptr;
    DuiLib::CControlUI* dropHint_ = nullptr;
};

}  // namespace ui
