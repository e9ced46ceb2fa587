// corvex-clipboard: the desktop clipboard for `corvex-cli clip`, a program
// of its own so that no other command of corvex-cli loads the GUI libraries.
//
//   corvex-clipboard SECONDS      (the text comes on standard input)
//
// Offers the text (marked as a password manager's secret, so clipboard
// histories leave it out) and writes "copied" on standard output once it is
// on the clipboard. After SECONDS (0: never), or when told to end (SIGTERM,
// SIGINT, SIGHUP), it clears the clipboard if the clipboard still holds the
// text. Exit status (kClipHelper* in clipboard.h): 0 cleared; 3 something
// else was copied meanwhile, left alone; 4 no display could be reached;
// 2 bad arguments.
#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QSocketNotifier>
#include <QTimer>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <iterator>
#include <memory>
#include <string>

#include "cli/clipboard.h"
#include "platform/interrupt.h"

int main(int argc, char** argv) {
    if (argc != 2) return cli::kClipHelperUsage;
    char* end = nullptr;
    const long seconds = std::strtol(argv[1], &end, 10);
    if (end == argv[1] || *end || seconds < 0 || seconds > 366L * 24 * 60 * 60)
        return cli::kClipHelperUsage;
    // Told to end from now on: noted, handled by the event loop below.
    static std::atomic<int32_t> told_to_end{0};
    const int fd = platform::TerminationSignalDescriptor(&told_to_end);
    const std::string text(std::istreambuf_iterator<char>(std::cin), {});

    // X11 first: under a Wayland desktop XWayland's clipboard is shared with
    // every program, and a program without a window may own it. Qt ends the
    // process when no platform starts, so the last resort is one that always
    // does, and is told apart below.
    const char* display = std::getenv("DISPLAY");
    if (!std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", display && *display ? "xcb;offscreen" : "wayland;offscreen", 1);
    QGuiApplication app(argc, argv);
    if (QGuiApplication::platformName() == "offscreen" || QGuiApplication::platformName() == "minimal")
        return cli::kClipHelperNoDisplay;
    if (told_to_end.load()) return cli::kClipHelperCleared;  // ended before anything was copied
    QClipboard* clipboard = QGuiApplication::clipboard();
    auto* data = new QMimeData;
    data->setText(QString::fromStdString(text));
    data->setData(QStringLiteral("x-kde-passwordManagerHint"), QByteArrayLiteral("secret"));
    clipboard->setMimeData(data, QClipboard::Clipboard);
    std::cout << "copied" << std::endl;

    int result = cli::kClipHelperCleared;
    bool done = false;  // our own clearing changes the clipboard too
    auto clear = [&] {
        if (done) return;
        done = true;
        if (clipboard->ownsClipboard()) {
            clipboard->clear(QClipboard::Clipboard);
            result = cli::kClipHelperCleared;
        } else {
            result = cli::kClipHelperReplaced;
        }
        app.quit();
    };
    QObject::connect(clipboard, &QClipboard::dataChanged, &app, [&] {
        if (!done && !clipboard->ownsClipboard()) {
            done = true;
            result = cli::kClipHelperReplaced;
            app.quit();
        }
    });
    if (seconds > 0) QTimer::singleShot(static_cast<int>(seconds) * 1000, &app, clear);
    std::unique_ptr<QSocketNotifier> ending;
    if (fd >= 0) {
        ending = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Read);
        QObject::connect(ending.get(), &QSocketNotifier::activated, &app, [&] {
            platform::DrainTerminationSignals(fd);
            clear();
        });
        // A signal that came while Qt started is waiting in the descriptor.
        if (told_to_end.load()) QTimer::singleShot(0, &app, clear);
    }
    app.exec();
    // Let the display server see the clearing before the connection closes.
    QGuiApplication::processEvents();
    return result;
}
