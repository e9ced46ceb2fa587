#pragma once

// The desktop's clipboard from a program without windows, for `clip`: the
// text is offered (marked as a password manager's secret, so clipboard
// histories leave it out) until the time is up, then cleared, but only while
// the clipboard still holds it: whatever was copied since is kept. The call
// returns when the text is cleared or replaced, or the program is told to
// end (Ctrl-C, SIGTERM, logout), which clears it too. The clipboard itself
// is held by the helper program corvex-clipboard beside corvex-cli, so the
// GUI libraries it needs load there and not in every command.

#include <functional>
#include <string>

namespace cli {

enum class ClipEnd {
    kCleared,   // the time was up or the program was told to end; cleared
    kReplaced,  // something else was copied meanwhile; left alone
    kNoDesktop, // no display to copy to, or no helper to reach it (*error says why)
};

// The helper's file name and its exit statuses.
inline constexpr char kClipboardHelper[] = "corvex-clipboard";
inline constexpr int kClipHelperCleared = 0;
inline constexpr int kClipHelperUsage = 2;
inline constexpr int kClipHelperReplaced = 3;
inline constexpr int kClipHelperNoDisplay = 4;

// Offers `text` for `seconds` (0: until replaced or told to end);
// `on_copied` is called once it is on the clipboard.
ClipEnd HoldOnClipboard(const std::string& text, int seconds, const std::function<void()>& on_copied,
                        std::string* error);

}  // namespace cli
