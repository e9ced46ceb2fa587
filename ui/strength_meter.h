#pragma once

// The strength meter beside a password field: weak / fair / good / strong
// from vault::EstimateStrength, and for a vault password also the time one
// processor core needs to guess it offline from a copy of the vault file.
// It follows the person's typing; text the program sets needs Update().
// UI thread only.

#include <string>
#include <string_view>

#include "kit/controls/edit.h"
#include "kit/controls/label.h"
#include "kit/window.h"
#include "ui/control_binder.h"

namespace ui {

enum class StrengthKind {
    kEntry,  // an entry's password: the level only
    kVault,  // the vault's password: the level and the offline guessing time
};

// What the meter shows for `password`: empty for an empty password.
std::string StrengthText(std::string_view password, StrengthKind kind);
// A guessing time in plain words: "不到一秒", "3 小时", "几个世纪".
std::string GuessTimeText(double seconds);

// True when `password` is weak (score 0 or 1) and the person, asked in a
// message box owned by `owner` whose default button goes back, still wants
// it; true at once for a password that is not weak.
bool ConfirmWeakVaultPassword(DuiLib::HWND owner, std::string_view password);

class StrengthMeter {
  public:
    // Binds the edit `edit` and the label `label` of the layout and follows
    // the edit's typing.
    void Bind(ControlBinder& binder, const char* edit, const char* label, StrengthKind kind);
    // Shows the strength of the edit's text as it is now.
    void Update();

  private:
    DuiLib::CEditUI* edit_ = nullptr;
    DuiLib::CLabelUI* label_ = nullptr;
    StrengthKind kind_ = StrengthKind::kEntry;
};

}  // namespace ui
