#pragma once

// The main window's timer ids, in one place: two users of one id replace
// each other's timer (a copied password's clearing once stopped the watch
// on the vault file), so every timer of that window takes its id from here.

#include "kit/types.h"

namespace ui::timers {

inline constexpr DuiLib::UINT_PTR kLockCheck = 8001;
inline constexpr DuiLib::UINT_PTR kClipboardClear = 8002;
inline constexpr DuiLib::UINT_PTR kLockRetry = 8003;
inline constexpr DuiLib::UINT_PTR kDesktopOpener = 8004;
inline constexpr DuiLib::UINT_PTR kVaultWatch = 8005;

}  // namespace ui::timers
