/*
 * Offers text on the desktop clipboard by running the helper found in the program's own directory,
 * with the seconds as its one argument and the text as its standard input. The helper's exit
 * status is then mapped to a ClipEnd. Each line it writes on standard output is watched, so
 * on_copied runs when it reports "copied".
 */
#include "cli/clipboard.h"

#include <csignal>
#include <cstdlib>

#include "cli/i18n.h"
#include "platform/helper_process.h"
#include "platform/paths.h"

namespace cli {

ClipEnd HoldOnClipboard(const std::string& text, int seconds, const std::function<void()>& on_copied,
                        std::string* error) {
    const char* display = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    // A variable set to the empty string counts as unset; either display alone is enough to try.
    if (!(display && *display) && !(wayland && *wayland)) {
        *error = _("no desktop session to copy to (neither DISPLAY nor WAYLAND_DISPLAY is set)");
        return ClipEnd::kNoDesktop;
    }
    const std::string helper = platform::ProgramDirectory() + kClipboardHelper;
    int code = -1;
    platform::Status s = platform::RunHelper(
        {helper, std::to_string(seconds)}, text,
        [&on_copied](const std::string& line) {
            // The whole line is compared; any other output from the helper is ignored.
            if (line == "copied") on_copied();
        },
        &code);
    if (!s.ok()) {
        *error = Fmt(_("cannot run the clipboard helper {} ({}); it belongs beside corvex-cli"),
                     {helper, s.message()});
        return ClipEnd::kNoDesktop;
    }
    switch (code) {
        case kClipHelperCleared:
        // Ended by the signal passed on before it had copied anything: the
        // clipboard never held the text.
        case 128 + SIGTERM:
        case 128 + SIGINT:
        case 128 + SIGHUP:
            return ClipEnd::kCleared;
        case kClipHelperReplaced:
            return ClipEnd::kReplaced;
        case kClipHelperNoDisplay:
            *error = _("cannot reach the desktop's display");
            return ClipEnd::kNoDesktop;
        // Also catches kClipHelperUsage (2) and any status the helper does not define.
        default:
            *error = Fmt(_("the clipboard helper {} failed (exit status {})"),
                         {helper, std::to_string(code)});
            return ClipEnd::kNoDesktop;
    }
}

}  // namespace cli
