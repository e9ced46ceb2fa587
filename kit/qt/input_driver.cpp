/*
 * Feeds synthetic mouse, wheel, key, text and drop events to a kit window's Qt widget through
 * QApplication::sendEvent, so each one is handled at once on the caller's thread, and Flush then
 * runs whatever those handlers posted. Every mouse event passes through SendMouse, which sends a
 * press to the visible child under the point, keeps moves and releases on the window, and diverts
 * everything to an open popup. A function-static pointer remembers which popup took the last
 * press, so its later moves and release follow it. Keys and text go to the popup, else the edit
 * field, else the window.
 */
#include "kit/qt/input_driver.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPointer>
#include <QWheelEvent>
#include <QUrl>

#include "kit/qt/qt_window.h"
#include "kit/window.h"

namespace DuiLib::input {

namespace {

// Yields nullptr for a handle that is no longer a window, which turns every driver call on a
// closed window into a no-op.
QWidget* WidgetOf(HWND window) {
    if (!IsWindow(window)) return nullptr;
    return static_cast<QtNativeWindow*>(window->Native())->widget();
}

// Kit bits map one to one onto Qt flags; for example kCtrl | kShift (3) gives ControlModifier |
// ShiftModifier, and any other bit is dropped.
Qt::KeyboardModifiers Mods(unsigned m) {
    Qt::KeyboardModifiers mods;
    if (m & kCtrl) mods |= Qt::ControlModifier;
    if (m & kShift) mods |= Qt::ShiftModifier;
    if (m & kAlt) mods |= Qt::AltModifier;
    return mods;
}

// The widget a real click at that point would reach (the editing field over
// an Edit, or the window), and the point in its coordinates.
QWidget* Target(QWidget* w, QPoint* pt) {
    // childAt takes the point in w's coordinates; a hidden child is passed over, so the event
    // lands on the window itself.
    QWidget* child = w->childAt(*pt);
    if (child && child->isVisible()) {
        *pt = child->mapFrom(w, *pt);
        return child;
    }
    return w;
}

// The open popup (a menu) when it is not `w`: Qt hands it every mouse event
// and key of the program while it is open, wherever they land.
QWidget* PopupOtherThan(QWidget* w) {
    QWidget* popup = QApplication::activePopupWidget();
    // A popup that is w's own top-level window counts as none, so driving the menu window directly
    // treats it like any other window.
    return popup && popup != w->window() ? popup : nullptr;
}

// The popup that took the held button's press: Qt sends that press's moves
// and release to it too, even once it has closed.
QPointer<QWidget>& PressedPopup() {
    // The QPointer turns null if the popup widget is deleted, so a deleted popup is never sent to.
    static QPointer<QWidget> popup;
    return popup;
}

void SendMouse(HWND window, QEvent::Type type, POINT client, Qt::MouseButton button,
               Qt::MouseButtons buttons, unsigned modifiers) {
    QWidget* w = WidgetOf(window);
    if (!w) return;
    QPoint pt(client.x, client.y);
    QPoint global = w->mapToGlobal(pt);
    // A double-click event counts as a press: it picks and records the popup the same way.
    const bool press = type == QEvent::MouseButtonPress || type == QEvent::MouseButtonDblClick;
    // Moves and releases keep going to the popup that took the press; with none recorded they go
    // to whatever popup is open now.
    QWidget* popup = !press && PressedPopup() ? PressedPopup().data() : PopupOtherThan(w);
    // Each press records its popup, nullptr included, so a popup from an earlier press does not
    // capture a later drag.
    if (press) PressedPopup() = popup;
    // The capture ends only when a release leaves no button held.
    if (type == QEvent::MouseButtonRelease && buttons == Qt::NoButton) PressedPopup() = nullptr;
    if (popup && popup != w->window()) {
        // The popup lies outside w, so the point is re-expressed in the popup's coordinates by way
        // of the global position.
        QMouseEvent e(type, QPointF(popup->mapFromGlobal(global)), QPointF(global), button, buttons,
                      Mods(modifiers));
        QApplication::sendEvent(popup, &e);
        return;
    }
    // While a button is held the window keeps the mouse (capture), as Qt does.
    QWidget* target = (type == QEvent::MouseButtonPress || type == QEvent::MouseButtonDblClick)
                          ? Target(w, &pt)
                          : w;
    // Events sent to the window itself keep the untouched client point.
    if (target == w) pt = QPoint(client.x, client.y);
    QMouseEvent e(type, QPointF(pt), QPointF(global), button, buttons, Mods(modifiers));
    QApplication::sendEvent(target, &e);
}

}  // namespace

void Press(HWND window, POINT client, unsigned modifiers) {
    SendMouse(window, QEvent::MouseButtonPress, client, Qt::LeftButton, Qt::LeftButton, modifiers);
}

void Move(HWND window, POINT client, unsigned modifiers) {
    SendMouse(window, QEvent::MouseMove, client, Qt::NoButton, Qt::NoButton, modifiers);
}

void Release(HWND window, POINT client, unsigned modifiers) {
    SendMouse(window, QEvent::MouseButtonRelease, client, Qt::LeftButton, Qt::NoButton, modifiers);
}

// Press then Release at the same point, with no move between them.
void Click(HWND window, POINT client, unsigned modifiers) {
    Press(window, client, modifiers);
    Release(window, client, modifiers);
}

// Gives Qt's order for a double click (press, release, double-click, release); no modifiers are
// passed, so all four events carry none.
void DoubleClick(HWND window, POINT client) {
    Click(window, client);
    SendMouse(window, QEvent::MouseButtonDblClick, client, Qt::LeftButton, Qt::LeftButton, kNone);
    Release(window, client);
}

// The button mask holds the right button during the press and is empty after the release.
void RightClick(HWND window, POINT client) {
    SendMouse(window, QEvent::MouseButtonPress, client, Qt::RightButton, Qt::RightButton, kNone);
    SendMouse(window, QEvent::MouseButtonRelease, client, Qt::RightButton, Qt::NoButton, kNone);
}

void Wheel(HWND window, POINT client, int notches) {
    QWidget* w = WidgetOf(window);
    if (!w) return;
    QPointF pt(client.x, client.y);
    // angleDelta is 120 units per notch, so notches = -2 gives a vertical delta of -240;
    // pixelDelta is empty, and the event goes straight to the window with no popup redirect.
    QWheelEvent e(pt, w->mapToGlobal(pt), QPoint(), QPoint(0, 120 * notches), Qt::NoButton,
                  Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(w, &e);
}

// Integer division truncates: left 10 and right 21 give x = 15.
POINT Center(const RECT& rc) { return POINT{(rc.left + rc.right) / 2, (rc.top + rc.bottom) / 2}; }

void Type(HWND window, const std::string& text) {
    QWidget* w = WidgetOf(window);
    if (!w) return;
    QWidget* target = w;
    auto* native = static_cast<QtNativeWindow*>(window->Native());
    // Precedence is popup, then the edit field, then the window.
    if (native->lineEdit()) target = native->lineEdit();
    if (QWidget* popup = PopupOtherThan(w)) target = popup;
    // The text is read as UTF-8. Each UTF-16 unit becomes a press and release with key code 0 that
    // carry only that unit as text, so a character outside the Basic Multilingual Plane arrives as
    // two pairs.
    for (QChar ch : QString::fromStdString(text)) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(ch));
        QApplication::sendEvent(target, &press);
        QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(ch));
        QApplication::sendEvent(target, &release);
    }
}

void Key(HWND window, int vk, unsigned modifiers) {
    QWidget* w = WidgetOf(window);
    if (!w) return;
    auto* native = static_cast<QtNativeWindow*>(window->Native());
    // With Alt held the key goes to the window even while an edit field is shown, so Alt
    // combinations reach the window rather than the field.
    QWidget* target =
        native->lineEdit() && !(modifiers & kAlt) ? static_cast<QWidget*>(native->lineEdit()) : w;
    if (QWidget* popup = PopupOtherThan(w)) target = popup;
    int key = 0;
    QString text;
    // Only Return and Space carry text; the other keys send a code with empty text, and a code not
    // listed here leaves key 0.
    switch (vk) {
        case VK_RETURN:
            key = Qt::Key_Return;
            text = "\r";
            break;
        case VK_DELETE:
            key = Qt::Key_Delete;
            break;
        case VK_BACK:
            key = Qt::Key_Backspace;
            break;
        case VK_ESCAPE:
            key = Qt::Key_Escape;
            break;
        case VK_TAB:
            key = (modifiers & kShift) ? Qt::Key_Backtab : Qt::Key_Tab;
            break;
        case VK_SPACE:
            key = Qt::Key_Space;
            text = " ";
            break;
        default:
            for (auto [v, k] : {std::pair{VK_UP, Qt::Key_Up}, {VK_DOWN, Qt::Key_Down},
                                {VK_LEFT, Qt::Key_Left}, {VK_RIGHT, Qt::Key_Right},
                                {VK_HOME, Qt::Key_Home}, {VK_END, Qt::Key_End},
                                {VK_PRIOR, Qt::Key_PageUp}, {VK_NEXT, Qt::Key_PageDown},
                                {VK_APPS, Qt::Key_Menu}, {VK_F10, Qt::Key_F10},
                                {VK_F2, Qt::Key_F2}}) {
                if (v == vk) key = k;
            }
            // Letters map by offset: 'C' gives Qt::Key_A + 2, which is Qt::Key_C; with kCtrl this
            // sends Ctrl+C with no text.
            if (vk >= 'A' && vk <= 'Z') key = Qt::Key_A + (vk - 'A');
            break;
    }
    QKeyEvent press(QEvent::KeyPress, key, Mods(modifiers), text);
    QApplication::sendEvent(target, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Mods(modifiers), text);
    QApplication::sendEvent(target, &release);
}

void Drop(HWND window, const std::vector<std::string>& paths, POINT client) {
    QWidget* w = WidgetOf(window);
    if (!w) return;
    QMimeData mime;
    QList<QUrl> urls;
    for (const auto& p : paths) urls << QUrl::fromLocalFile(QString::fromStdString(p));
    mime.setUrls(urls);
    QPointF pt(client.x, client.y);
    // Enter and drop go to the same point with no drag-move between them; both borrow the stack
    // QMimeData, which outlives the two synchronous sends.
    QDragEnterEvent enter(pt.toPoint(), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(w, &enter);
    QDropEvent drop(pt, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(w, &drop);
}

void Flush() {
    // Delivers what is already posted, lets the loop process pending events once, then delivers
    // anything posted while those were handled.
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    QCoreApplication::sendPostedEvents();
}

// Returns false for a closed window; otherwise returns the native window's own result.
bool SavePng(HWND window, const std::string& path) {
    if (!IsWindow(window)) return false;
    return window->Native()->SavePng(path);
}

}  // namespace DuiLib::input
