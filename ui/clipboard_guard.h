#pragma once

// A password put on the clipboard does not stay there: after a delay, when
// the vault locks and when the program ends it is cleared, but only while
// the clipboard still holds it (whatever the user copied since is kept).
// The password is marked as a secret for clipboard managers.
//
// UI thread only. The delay runs on a timer of the owner window, which
// hands its WM_TIMER to Expire().

#include <string>

#include "kit/window.h"

namespace ui {

class ClipboardGuard {
  public:
    ClipboardGuard(DuiLib::HWND owner, DuiLib::UINT_PTR timerId) : owner_(owner), timerId_(timerId) {}
    ~ClipboardGuard();
    ClipboardGuard(const ClipboardGuard&) = delete;
    ClipboardGuard& operator=(const ClipboardGuard&) = delete;

    // Puts `text` on the clipboard; when it is not empty and
    // `clearAfterSeconds` > 0 the clearing is armed (0 = only at lock and end).
    void Put(const std::string& text, int clearAfterSeconds);
    // Empties the clipboard if it still holds the text put; forgets it.
    void Clear();
    // The owner's timer fired.
    void Expire() { Clear(); }
    DuiLib::UINT_PTR timerId() const { return timerId_; }
    bool holding() const { return !held_.empty(); }

  private:
    DuiLib::HWND owner_;
    DuiLib::UINT_PTR timerId_;
    std::string held_;
};

}  // namespace ui
