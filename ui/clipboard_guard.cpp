/*
 * Remembers in held_ the password last put on the clipboard, so Clear empties the clipboard only
 * while it still shows that text and then overwrites both copies in memory.
 */
#include "ui/clipboard_guard.h"

#include <algorithm>

namespace ui {

using namespace DuiLib;

namespace {

// Overwrites a secret before its memory is given back.
void Wipe(std::string& s) {
    std::fill(s.begin(), s.end(), '\0');
    s.clear();
}

}  // namespace

ClipboardGuard::~ClipboardGuard() { Wipe(held_); }

void ClipboardGuard::Put(const std::string& text, int clearAfterSeconds) {
    Wipe(held_);
    KillTimer(owner_, timerId_);
    // If the put fails or the text is empty, nothing is held, so no timer is armed and a later
    // Clear does nothing.
    if (!SetClipboardSecret(text) || text.empty()) return;
    held_ = text;
    if (clearAfterSeconds > 0) SetTimer(owner_, timerId_, static_cast<UINT>(clearAfterSeconds) * 1000);
}

void ClipboardGuard::Clear() {
    KillTimer(owner_, timerId_);
    if (held_.empty()) return;
    std::string now = GetClipboardText();
    if (now == held_) SetClipboardText(std::string());
    Wipe(now);
    Wipe(held_);
}

}  // namespace ui
