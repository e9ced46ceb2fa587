#include "cli/clipboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QSocketNotifier>
#include <QTimer>

#include <atomic>
#include <cstdlib>
#include <memory>

#include "cli/i18n.h"
#include "platform/interrupt.h"

namespace cli {

ClipEnd HoldOnClipboard(const std::string& text, int seconds, const std::function<void()>& on_copied,
                        std::string* error) {
    const char* display = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    const bool has_x = display && *display;
    const bool has_wayland = wayland && *wayland;
    if (!has_x && !has_wayland) {
        *error = _("no desktop session to copy to (neither DISPLAY nor WAYLAND_DISPLAY is set)");
        return ClipEnd::kNoDesktop;
    }
    // X11 first: under a Wayland desktop XWayland's clipboard is shared with
    // every program, and a program without a window may own it. Qt ends the
    // process when no platform starts, so the last resort is one that always
    // does, and is told apart below.
    if (!std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", has_x ? "xcb;offscreen" : "wayland;offscreen", 1);
    static int argc = 1;
    static char name[] = "corvex-cli";
    static char* argv[] = {name, nullptr};
    QGuiApplication app(argc, argv);
    if (QGuiApplication::platformName() == "offscreen" || QGuiApplication::platformName() == "minimal") {
        *error = _("cannot reach the desktop's display");
        return ClipEnd::kNoDesktop;
    }
    QClipboard* clipboard = QGuiApplication::clipboard();
    auto* data = new QMimeData;
    data->setText(QString::fromStdString(text));
    data->setData(QStringLiteral("x-kde-passwordManagerHint"), QByteArrayLiteral("secret"));
    clipboard->setMimeData(data, QClipboard::Clipboard);
    on_copied();

    ClipEnd end = ClipEnd::kCleared;
    bool done = false;  // our own clearing changes the clipboard too
    auto clear = [&] {
        if (done) return;
        done = true;
        if (clipboard->ownsClipboard()) {
            clipboard->clear(QClipboard::Clipboard);
            end = ClipEnd::kCleared;
        } else {
            end = ClipEnd::kReplaced;
        }
        app.quit();
    };
    QObject::connect(clipboard, &QClipboard::dataChanged, &app, [&] {
        if (!done && !clipboard->ownsClipboard()) {
            done = true;
            end = ClipEnd::kReplaced;
            app.quit();
        }
    });
    if (seconds > 0) QTimer::singleShot(seconds * 1000, &app, clear);
    static std::atomic<int32_t> told_to_end{0};
    const int fd = platform::TerminationSignalDescriptor(&told_to_end);
    std::unique_ptr<QSocketNotifier> ending;
    if (fd >= 0) {
        ending = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Read);
        QObject::connect(ending.get(), &QSocketNotifier::activated, &app, [&] {
            platform::DrainTerminationSignals(fd);
            clear();
        });
    }
    app.exec();
    // Let the display server see the clearing before the connection closes.
    QGuiApplication::processEvents();
    return end;
}

}  // namespace cli
