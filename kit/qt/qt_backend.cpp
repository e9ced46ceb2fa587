/*
 * QtBackend maps the kit's backend interface onto Qt. Native windows become QtNativeWindow widgets
 * parented to the owner's widget. Posted messages and tasks become custom events queued to a
 * single Dispatcher object, and the loop calls map onto QApplication's event loop. Images decode
 * through QImage, text is measured with QFontMetrics, and the clipboard goes through QClipboard.
 * InstallQtBackend must run before anything else: it creates the QApplication if none exists, then
 * loads Qt's translations, registers accessibility and installs the backend and dialog service.
 */
#include "kit/qt/qt_backend.h"

#include <QApplication>
#include <QClipboard>
#include <QMimeData>
#include <QCursor>
#include <QEvent>
#include <QFontMetrics>
#include <QScreen>
#include <QThread>

#include "kit/dialogs.h"
#include "kit/qt/qt_accessible.h"
#include "kit/qt/qt_dialogs.h"
#include "kit/qt/qt_render.h"
#include "kit/qt/qt_window.h"
#include "kit/window.h"

namespace DuiLib {

namespace {

// Registered once at static initialisation, this gives an id distinct from Qt's own event types,
// so the dispatcher can tell posted messages from tasks and from any other event.
const QEvent::Type kPostedType = static_cast<QEvent::Type>(QEvent::registerEventType());

class PostedEvent : public QEvent {
  public:
    // The payload travels with wParam and lParam and is moved in, so the event keeps it alive
    // until delivery.
    PostedEvent(CWindowWnd* w, UINT m, WPARAM wp, LPARAM lp, std::shared_ptr<std::string> p)
        : QEvent(kPostedType), window(w), msg(m), wParam(wp), lParam(lp), payload(std::move(p)) {}
    CWindowWnd* window;
    UINT msg;
    WPARAM wParam;
    LPARAM lParam;
    std::shared_ptr<std::string> payload;
};

const QEvent::Type kTaskType = static_cast<QEvent::Type>(QEvent::registerEventType());

class TaskEvent : public QEvent {
  public:
    TaskEvent(CWindowWnd* w, std::function<void()> t)
        : QEvent(kTaskType), window(w), task(std::move(t)) {}
    CWindowWnd* window;
    std::function<void()> task;
};

// Lives on the UI thread; every posted message goes through its queue, so
// messages arrive in the order they were posted.
class Dispatcher : public QObject {
  protected:
    // Qt calls this on the dispatcher's thread for each event posted to it. A task runs only while
    // its window still passes IsWindow, so a task whose window was destroyed after posting is
    // dropped. Posted messages are handed to DeliverPosted as they are, and events of any other
    // type are ignored.
    void customEvent(QEvent* e) override {
        if (e->type() == kTaskType) {
            auto* t = static_cast<TaskEvent*>(e);
            if (IsWindow(t->window)) t->task();
            return;
        }
        if (e->type() != kPostedType) return;
        auto* p = static_cast<PostedEvent*>(e);
        DeliverPosted(p->window, p->msg, p->wParam, p->lParam, p->payload);
    }
};

}  // namespace

// The dispatcher belongs to the thread that builds the backend, and Qt delivers its events on that
// thread, so the thread that calls InstallQtBackend is the UI thread.
QtBackend::QtBackend() : dispatcher_(std::make_unique<Dispatcher>()) {}
QtBackend::~QtBackend() = default;

std::unique_ptr<INativeWindow> QtBackend::CreateNativeWindow(CWindowWnd* window, CWindowWnd* owner,
                                                             const std::string& title, DWORD style,
                                                             DWORD exStyle, const RECT& screen) {
    QWidget* parent = nullptr;
    // The owner's native window is cast to QtNativeWindow, which is what this backend creates.
    // Parenting to its widget keeps the new window tied to its owner.
    if (owner && owner->Native()) parent = static_cast<QtNativeWindow*>(owner->Native())->widget();
    return std::make_unique<QtNativeWindow>(window, parent, title, style, exStyle, screen);
}

void QtBackend::Post(CWindowWnd* window, UINT msg, WPARAM wParam, LPARAM lParam,
                     std::shared_ptr<std::string> payload) {
    // postEvent takes ownership of the event and may be called from any thread, so Post works off
    // the UI thread. Delivery happens later, on the dispatcher's thread.
    QCoreApplication::postEvent(dispatcher_.get(),
                                new PostedEvent(window, msg, wParam, lParam, std::move(payload)));
}

void QtBackend::RunOnUiThread(CWindowWnd* window, std::function<void()> task) {
    QCoreApplication::postEvent(dispatcher_.get(), new TaskEvent(window, std::move(task)));
}

int QtBackend::RunLoop() { return QApplication::exec(); }

// Queued, so the exit runs from inside the loop. A Quit issued before RunLoop still ends the loop
// once it starts processing events.
void QtBackend::Quit(int code) {
    QMetaObject::invokeMethod(
        qApp, [code] { QCoreApplication::exit(code); }, Qt::QueuedConnection);
}

// The flag is checked after each batch of events, so it has to be set by something that runs
// inside the loop (an event handler or task); otherwise this waits forever.
void QtBackend::RunUntil(const bool* done) {
    while (!*done) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

// sendPostedEvents delivers the queued posted events, the dispatcher's included, right away.
// processEvents then handles whatever else is pending without waiting.
void QtBackend::ProcessPending() {
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
}

std::shared_ptr<INativeImage> QtBackend::DecodeImage(const std::vector<uint8_t>& bytes,
                                                     const std::vector<uint8_t>* doubled) {
    QImage image;
    // Bytes that don't decode give nullptr. The twin's bytes are not checked here.
    if (!image.loadFromData(bytes.data(), static_cast<int>(bytes.size()))) return nullptr;
    // The twin's bytes are kept and decoded on first use at a ratio above 1.
    QByteArray twin;
    if (doubled)
        twin = QByteArray(reinterpret_cast<const char*>(doubled->data()),
                          static_cast<qsizetype>(doubled->size()));
    // The image is converted once here, so every draw starts from the same premultiplied format.
    return std::make_shared<QtImage>(image.convertToFormat(QImage::Format_ARGB32_Premultiplied),
                                     std::move(twin));
}

SIZE QtBackend::MeasureText(const std::string& text, const FontInfo& font) {
    QFontMetrics fm(ToQFont(font));
    // Measures a single line: the width is the advance of the whole string, and the height is the
    // font's line height whatever the text.
    return SIZE{fm.horizontalAdvance(QString::fromStdString(text)), fm.height()};
}

RECT QtBackend::WorkArea() {
    QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen) return RECT{0, 0, 1920, 1080};
    QRect r = screen->availableGeometry();
    // RECT edges are exclusive, so right is left plus width. For example, an available area at 0,0
    // that is 1920 wide and 1040 high gives {0,0,1920,1040}.
    return RECT{r.left(), r.top(), r.left() + r.width(), r.top() + r.height()};
}

POINT QtBackend::CursorPos() {
    QPoint p = QCursor::pos();
    return POINT{p.x(), p.y()};
}

bool QtBackend::SetClipboardText(const std::string& text) {
    QClipboard* cb = QGuiApplication::clipboard();
    if (!cb) return false;
    cb->setText(QString::fromStdString(text));
    return true;
}

bool QtBackend::SetClipboardSecret(const std::string& text) {
    QClipboard* cb = QGuiApplication::clipboard();
    if (!cb) return false;
    auto* data = new QMimeData;
    data->setText(QString::fromStdString(text));
    // The mark KDE's and other clipboard managers read to leave a value out
    // of their history.
    data->setData(QStringLiteral("x-kde-passwordManagerHint"), QByteArrayLiteral("secret"));
    // setMimeData takes ownership of data.
    cb->setMimeData(data);
    return true;
}

std::optional<std::string> QtBackend::ClipboardText() {
    QClipboard* cb = QGuiApplication::clipboard();
    if (!cb) return std::nullopt;
    // An empty clipboard gives an empty string; nullopt means only that there is no clipboard.
    return cb->text().toStdString();
}

void QtBackend::Accessible(CControlUI* control, AccessEvent event) {
    NotifyAccessible(control, event);
}

void InstallQtBackend(int argc, char** argv) {
    // QApplication keeps a reference to argc, so the count it gets must outlive it, which is why
    // it is static. The default argv supplies just a program name.
    static int s_argc = 1;
    static char s_name[] = "corvex";
    static char* s_argv[] = {s_name, nullptr};
    if (!QApplication::instance()) {
        if (argc > 0 && argv) {
            s_argc = argc;
            new QApplication(s_argc, argv);
        } else {
            new QApplication(s_argc, s_argv);
        }
    }
    // Must follow the QApplication creation: InstallChineseTexts does nothing without an
    // application instance.
    InstallChineseTexts();
    InstallKitAccessibility();
    // Created once and kept for the life of the process.
    static QtBackend* backend = new QtBackend;
    static QtDialogService* dialogs = new QtDialogService;
    // A backend or dialog service installed earlier, such as a test's own, is kept.
    if (!Backend()) SetBackend(backend);
    if (!Dialogs()) SetDialogs(dialogs);
}

}  // namespace DuiLib
