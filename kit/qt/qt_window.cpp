#include "kit/qt/qt_window.h"

#include <QApplication>
#include <QCloseEvent>
#include <QMimeData>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>
#include <QThread>
#include <QWindow>

#include "kit/controls/edit.h"
#include "kit/paint_manager.h"
#include "kit/qt/qt_accessible.h"
#include "kit/qt/qt_render.h"

namespace DuiLib {

namespace {

WPARAM KeyState(Qt::KeyboardModifiers mods, Qt::MouseButtons buttons) {
    WPARAM w = 0;
    if (mods & Qt::ControlModifier) w |= MK_CONTROL;
    if (mods & Qt::ShiftModifier) w |= MK_SHIFT;
    if (buttons & Qt::LeftButton) w |= MK_LBUTTON;
    if (buttons & Qt::RightButton) w |= MK_RBUTTON;
    return w;
}

// The modifiers held with a key, in WM_KEYDOWN's lParam.
LPARAM KeyFlags(Qt::KeyboardModifiers mods) {
    LPARAM l = 0;
    if (mods & Qt::ShiftModifier) l |= KF_KIT_SHIFT;
    if (mods & Qt::ControlModifier) l |= KF_KIT_CONTROL;
    return l;
}

LPARAM Point(const QPointF& p) {
    return MAKELPARAM(static_cast<long>(p.x()), static_cast<long>(p.y()));
}

int VirtualKey(int key) {
    switch (key) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
            return VK_RETURN;
        case Qt::Key_Escape:
            return VK_ESCAPE;
        case Qt::Key_Delete:
            return VK_DELETE;
        case Qt::Key_Backspace:
            return VK_BACK;
        case Qt::Key_Tab:
        case Qt::Key_Backtab:
            return VK_TAB;
        case Qt::Key_Up:
            return VK_UP;
        case Qt::Key_Down:
            return VK_DOWN;
        case Qt::Key_Left:
            return VK_LEFT;
        case Qt::Key_Right:
            return VK_RIGHT;
        case Qt::Key_Home:
            return VK_HOME;
        case Qt::Key_End:
            return VK_END;
        case Qt::Key_PageUp:
            return VK_PRIOR;
        case Qt::Key_PageDown:
            return VK_NEXT;
        case Qt::Key_Space:
            return VK_SPACE;
        case Qt::Key_Control:
            return VK_CONTROL;
        case Qt::Key_Shift:
            return VK_SHIFT;
        case Qt::Key_F2:
            return VK_F2;
        case Qt::Key_F4:
            return VK_F4;
        case Qt::Key_F10:
            return VK_F10;
        case Qt::Key_Menu:
            return VK_APPS;
        default:
            if (key >= Qt::Key_A && key <= Qt::Key_Z) return 'A' + (key - Qt::Key_A);
            if (key >= Qt::Key_0 && key <= Qt::Key_9) return '0' + (key - Qt::Key_0);
            return 0;
    }
}

// The window edges of a WM_NCHITTEST edge or corner answer; none for others.
Qt::Edges EdgesOf(LRESULT hit) {
    switch (hit) {
        case HTLEFT:
            return Qt::LeftEdge;
        case HTRIGHT:
            return Qt::RightEdge;
        case HTTOP:
            return Qt::TopEdge;
        case HTBOTTOM:
            return Qt::BottomEdge;
        case HTTOPLEFT:
            return Qt::TopEdge | Qt::LeftEdge;
        case HTTOPRIGHT:
            return Qt::TopEdge | Qt::RightEdge;
        case HTBOTTOMLEFT:
            return Qt::BottomEdge | Qt::LeftEdge;
        case HTBOTTOMRIGHT:
            return Qt::BottomEdge | Qt::RightEdge;
        default:
            return {};
    }
}

// The pointer's shape over an edge or corner that resizes the window.
Qt::CursorShape ResizeCursor(Qt::Edges edges) {
    if (edges == (Qt::TopEdge | Qt::LeftEdge) || edges == (Qt::BottomEdge | Qt::RightEdge))
        return Qt::SizeFDiagCursor;
    if (edges == (Qt::TopEdge | Qt::RightEdge) || edges == (Qt::BottomEdge | Qt::LeftEdge))
        return Qt::SizeBDiagCursor;
    return (edges & (Qt::LeftEdge | Qt::RightEdge)) ? Qt::SizeHorCursor : Qt::SizeVerCursor;
}

}  // namespace

KitWidget::KitWidget(QtNativeWindow* owner, QWidget* parent, Qt::WindowFlags flags)
    : QWidget(parent, flags), native_(owner) {
    setMouseTracking(true);
    setAttribute(Qt::WA_OpaquePaintEvent, true);
    setFocusPolicy(Qt::StrongFocus);
}

CWindowWnd* KitWidget::KitWindow() const { return native_ ? native_->window() : nullptr; }

LRESULT KitWidget::Send(UINT msg, WPARAM w, LPARAM l) {
    if (!native_) return 0;
    return native_->window()->Dispatch(msg, w, l);
}

void KitWidget::paintEvent(QPaintEvent* e) {
    QPainter painter(this);
    painter.fillRect(e->rect(), Qt::white);
    QtRenderTarget rt(painter, e->rect());
    Send(WM_PAINT, reinterpret_cast<WPARAM>(static_cast<IRenderTarget*>(&rt)), 0);
}

namespace {

// Sends a mouse event to one of our windows through its QWindow, so that
// window's own routing (the field over an Edit, the button held) applies as
// for an event from the desktop.
void SendThrough(QWindow* window, QEvent::Type type, const QMouseEvent& e) {
    const QPointF global = e.globalPosition();
    const QPointF local = window->mapFromGlobal(global);
    QMouseEvent copy(type, local, local, global, e.button(), e.buttons(), e.modifiers());
    QCoreApplication::sendEvent(window, &copy);
}

// The window of ours under a screen point that may take a press: enabled
// (not the owner of a modal dialog) and not a popup.
QWindow* PressTargetAt(const QPointF& global) {
    QWidget* under = QApplication::widgetAt(global.toPoint());
    if (!under || !under->isEnabled()) return nullptr;
    QWidget* top = under->window();
    if (top->windowType() == Qt::Popup) return nullptr;
    return top->windowHandle();
}

}  // namespace

bool KitWidget::ForwardAfterDismiss(QMouseEvent* e) {
    if (!forwardTo_) return false;
    QPointer<QWindow> to = forwardTo_;
    if (e->type() == QEvent::MouseButtonRelease && e->buttons() == Qt::NoButton)
        forwardTo_ = nullptr;
    SendThrough(to, e->type(), *e);
    return true;
}

bool KitWidget::DismissOnOutsidePress(QMouseEvent* e) {
    // While a popup is open Qt hands it every press, also those on other
    // windows (with or without a pointer grab). One outside closes the popup
    // and then acts where it landed, so the click that dismisses a menu is
    // not lost: a press on another row selects it, a right-click there opens
    // that row's menu. Qt's own replay is off: it depends on the grab and the
    // platform, and would deliver the press twice.
    // Qt sends the moves and the release of that press here, to the window
    // that had the press: they follow it to where it was replayed.
    if (windowType() != Qt::Popup || rect().contains(e->position().toPoint())) return false;
    setAttribute(Qt::WA_NoMouseReplay);
    Send(WM_CLOSE, IDCANCEL, 0);
    if (isVisible()) hide();  // a popup that stays gives up the mouse all the same
    forwardTo_ = PressTargetAt(e->globalPosition());
    if (forwardTo_) SendThrough(forwardTo_, QEvent::MouseButtonPress, *e);
    return true;
}

void KitWidget::mousePressEvent(QMouseEvent* e) {
    if (DismissOnOutsidePress(e)) return;
    if (e->button() == Qt::LeftButton) {
        QPointF g = e->globalPosition();
        LRESULT hit =
            Send(WM_NCHITTEST, 0, MAKELPARAM(static_cast<long>(g.x()), static_cast<long>(g.y())));
        if (hit == HTCAPTION) {
            if (native_) native_->StartSystemMove();
            return;
        }
        if (EdgesOf(hit) && !isMaximized()) {
            if (native_) native_->StartSystemResize(hit);
            return;
        }
        Send(WM_LBUTTONDOWN, KeyState(e->modifiers(), e->buttons()), Point(e->position()));
    } else if (e->button() == Qt::RightButton) {
        Send(WM_RBUTTONDOWN, KeyState(e->modifiers(), e->buttons()), Point(e->position()));
    }
}

void KitWidget::mouseReleaseEvent(QMouseEvent* e) {
    if (ForwardAfterDismiss(e)) return;
    if (e->button() == Qt::LeftButton)
        Send(WM_LBUTTONUP, KeyState(e->modifiers(), e->buttons()), Point(e->position()));
    else if (e->button() == Qt::RightButton)
        Send(WM_RBUTTONUP, KeyState(e->modifiers(), e->buttons()), Point(e->position()));
}

void KitWidget::mouseDoubleClickEvent(QMouseEvent* e) {
    if (DismissOnOutsidePress(e)) return;
    if (e->button() != Qt::LeftButton) return;
    bool dbl = native_ && native_->doubleClicks();
    Send(dbl ? WM_LBUTTONDBLCLK : WM_LBUTTONDOWN, KeyState(e->modifiers(), e->buttons()),
         Point(e->position()));
}

void KitWidget::mouseMoveEvent(QMouseEvent* e) {
    if (ForwardAfterDismiss(e)) return;
    if (e->buttons() == Qt::NoButton && isWindow()) {
        // Over an edge that resizes the window the pointer says so.
        QPointF g = e->globalPosition();
        Qt::Edges edges = EdgesOf(
            Send(WM_NCHITTEST, 0, MAKELPARAM(static_cast<long>(g.x()), static_cast<long>(g.y()))));
        if (edges && !isMaximized())
            setCursor(ResizeCursor(edges));
        else if (testAttribute(Qt::WA_SetCursor))
            unsetCursor();
    }
    Send(WM_MOUSEMOVE, KeyState(e->modifiers(), e->buttons()), Point(e->position()));
}

void KitWidget::leaveEvent(QEvent*) { Send(WM_MOUSELEAVE, 0, 0); }

void KitWidget::wheelEvent(QWheelEvent* e) {
    int delta = e->angleDelta().y();
    WPARAM w = KeyState(e->modifiers(), e->buttons()) |
               (static_cast<WPARAM>(static_cast<uint16_t>(static_cast<int16_t>(delta))) << 16);
    Send(WM_MOUSEWHEEL, w, Point(e->position()));
}

void KitWidget::keyPressEvent(QKeyEvent* e) {
    int vk = VirtualKey(e->key());
    if ((e->modifiers() & Qt::AltModifier) && vk >= 'A' && vk <= 'Z') {
        Send(WM_SYSCHAR, static_cast<WPARAM>(vk), 0);
        return;
    }
    // A key that opens a field (Space on an option that shows an editor)
    // types nothing into it: the character belongs to the control that
    // took the key.
    const bool editing = native_ && native_->lineEdit();
    if (vk) Send(WM_KEYDOWN, static_cast<WPARAM>(vk), KeyFlags(e->modifiers()));
    if (!editing && native_ && native_->lineEdit()) return;
    QString text = e->text();
    if (!text.isEmpty() && text[0].unicode() >= 0x20 && text[0].unicode() < 0x7F)
        Send(WM_CHAR, static_cast<WPARAM>(text[0].unicode()), 0);
}

void KitWidget::keyReleaseEvent(QKeyEvent* e) {
    int vk = VirtualKey(e->key());
    if (vk) Send(WM_KEYUP, static_cast<WPARAM>(vk), 0);
}

void KitWidget::closeEvent(QCloseEvent* e) {
    // The window decides (its WM_CLOSE handler); Qt never closes it by itself.
    e->ignore();
    Send(WM_CLOSE, 0, 0);
}

void KitWidget::resizeEvent(QResizeEvent*) { Send(WM_SIZE, 0, MAKELPARAM(width(), height())); }

void KitWidget::changeEvent(QEvent* e) {
    if (e->type() == QEvent::ActivationChange) Send(WM_ACTIVATE, isActiveWindow() ? 1 : 0, 0);
    QWidget::changeEvent(e);
}

void KitWidget::dragEnterEvent(QDragEnterEvent* e) {
    if (e->mimeData()->hasUrls()) e->acceptProposedAction();
}

void KitWidget::dragMoveEvent(QDragMoveEvent* e) {
    if (e->mimeData()->hasUrls()) e->acceptProposedAction();
}

void KitWidget::dropEvent(QDropEvent* e) {
    DropFiles drop;
    for (const QUrl& url : e->mimeData()->urls()) {
        if (url.isLocalFile()) drop.paths.push_back(url.toLocalFile().toStdString());
    }
    if (drop.paths.empty()) return;
    e->acceptProposedAction();
    Send(WM_DROPFILES, reinterpret_cast<WPARAM>(&drop), 0);
}

bool KitWidget::focusNextPrevChild(bool next) {
    // Tab moves between the kit's fields, not between Qt widgets.
    Send(WM_KEYDOWN, VK_TAB, next ? LPARAM{0} : LPARAM{KF_KIT_SHIFT});
    return true;
}

void KitWidget::timerEvent(QTimerEvent* e) {
    if (!native_) return;
    auto it = native_->timers().find(e->timerId());
    if (it != native_->timers().end()) Send(WM_TIMER, it->second, 0);
}

namespace {

// The field over a focused Edit. Enter is the field's own key: it reports
// "return" once and ends there. QLineEdit leaves Enter unaccepted, so Qt would
// hand the same key on to the window, and from there to whatever control took
// the focus meanwhile (the page an Enter switches to, its first button).
class FieldLineEdit : public QLineEdit {
  public:
    using QLineEdit::QLineEdit;

  protected:
    void keyPressEvent(QKeyEvent* e) override {
        QLineEdit::keyPressEvent(e);
        if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) e->accept();
    }
};

}  // namespace

QtNativeWindow::QtNativeWindow(CWindowWnd* window, QWidget* parent, const std::string& title,
                               DWORD style, DWORD exStyle, const RECT& screen)
    : window_(window) {
    Qt::WindowFlags flags = Qt::FramelessWindowHint;
    if (style & WS_CHILD)
        flags |= Qt::Widget;
    else if ((style & WS_POPUP) && (exStyle & WS_EX_TOOLWINDOW) && (exStyle & WS_EX_TOPMOST))
        flags |= Qt::Popup;
    else if (exStyle & WS_EX_TOOLWINDOW)
        flags |= Qt::Tool;
    else
        flags |= Qt::Window;
    if (exStyle & WS_EX_TOPMOST) flags |= Qt::WindowStaysOnTopHint;
    doubleClicks_ = (window->GetClassStyle() & CS_DBLCLKS) != 0;
    // Owned windows are not Qt children: disabling an owner (modal dialogs)
    // must not disable what it owns. A transient parent keeps them above it.
    widget_ = new KitWidget(this, (style & WS_CHILD) ? parent : nullptr, flags);
    if (parent && !(style & WS_CHILD)) {
        widget_->winId();
        parent->winId();
        if (widget_->windowHandle() && parent->windowHandle())
            widget_->windowHandle()->setTransientParent(parent->windowHandle());
    }
    widget_->setWindowTitle(QString::fromStdString(title));
    int w = screen.right == CW_USEDEFAULT ? 400 : static_cast<int>(screen.right - screen.left);
    int h = screen.bottom == CW_USEDEFAULT ? 300 : static_cast<int>(screen.bottom - screen.top);
    widget_->resize(std::max(w, 1), std::max(h, 1));
    if (screen.left != CW_USEDEFAULT && screen.top != CW_USEDEFAULT)
        widget_->move(static_cast<int>(screen.left), static_cast<int>(screen.top));
    if (style & WS_DISABLED) widget_->setEnabled(false);
}

QtNativeWindow::~QtNativeWindow() {
    // The widget may be in the middle of one of its own events: detach and
    // let Qt delete it when control returns to the loop.
    widget_->Detach();
    for (auto& [qtId, id] : timers_) widget_->killTimer(qtId);
    widget_->hide();
    widget_->deleteLater();
}

void QtNativeWindow::Show(bool show, bool activate) {
    if (!show) {
        widget_->hide();
        return;
    }
    widget_->setAttribute(Qt::WA_ShowWithoutActivating, !activate);
    widget_->show();
    if (activate) {
        widget_->raise();
        widget_->activateWindow();
    }
}

bool QtNativeWindow::IsVisible() const { return widget_->isVisible() && !widget_->isMinimized(); }
void QtNativeWindow::Minimize() { widget_->showMinimized(); }
void QtNativeWindow::Restore() {
    if (widget_->isMinimized()) widget_->showNormal();
}
bool QtNativeWindow::IsMinimized() const { return widget_->isMinimized(); }
void QtNativeWindow::SetEnabled(bool enabled) { widget_->setEnabled(enabled); }
bool QtNativeWindow::IsEnabled() const { return widget_->isEnabled(); }

void QtNativeWindow::SetGeometry(const RECT& screen) {
    widget_->setGeometry(static_cast<int>(screen.left), static_cast<int>(screen.top),
                         std::max(1, static_cast<int>(screen.right - screen.left)),
                         std::max(1, static_cast<int>(screen.bottom - screen.top)));
}

RECT QtNativeWindow::Geometry() const {
    QRect g = widget_->geometry();
    if (widget_->parentWidget() && !widget_->isWindow())
        g.moveTopLeft(widget_->mapToGlobal(QPoint(0, 0)));
    return RECT{g.left(), g.top(), g.left() + g.width(), g.top() + g.height()};
}

void QtNativeWindow::SetMinMaxSize(SIZE minSize, SIZE maxSize) {
    if (minSize.cx > 0 && minSize.cy > 0) widget_->setMinimumSize(minSize.cx, minSize.cy);
    if (maxSize.cx > 0 && maxSize.cy > 0) widget_->setMaximumSize(maxSize.cx, maxSize.cy);
}

void QtNativeWindow::SetRoundCorner(SIZE corner) {
    roundCorner_ = corner;
    ApplyMask();
}

void QtNativeWindow::ApplyMask() {
    if (roundCorner_.cx <= 0 || roundCorner_.cy <= 0) {
        widget_->clearMask();
        return;
    }
    QPainterPath path;
    path.addRoundedRect(QRectF(widget_->rect()), roundCorner_.cx, roundCorner_.cy);
    widget_->setMask(QRegion(path.toFillPolygon().toPolygon()));
}

void QtNativeWindow::SetTopmost(bool topmost) {
    bool visible = widget_->isVisible();
    widget_->setWindowFlag(Qt::WindowStaysOnTopHint, topmost);
    if (visible) widget_->show();
}

void QtNativeWindow::Raise() { widget_->raise(); }
void QtNativeWindow::Activate() { widget_->activateWindow(); }
bool QtNativeWindow::IsActive() const { return widget_->isActiveWindow(); }

void QtNativeWindow::SetTitle(const std::string& title) {
    widget_->setWindowTitle(QString::fromStdString(title));
}

void QtNativeWindow::SetIcon(const std::vector<uint8_t>& image) {
    QPixmap pm;
    if (pm.loadFromData(image.data(), static_cast<uint>(image.size())))
        widget_->setWindowIcon(QIcon(pm));
}

void QtNativeWindow::SetAcceptDrops(bool accept) { widget_->setAcceptDrops(accept); }

void QtNativeWindow::SetToolTip(const std::string& tip) {
    widget_->setToolTip(QString::fromStdString(tip));
}

void QtNativeWindow::Invalidate(const RECT& rc) {
    QRect r(rc.left, rc.top, rc.right - rc.left, rc.bottom - rc.top);
    if (QThread::currentThread() == widget_->thread()) {
        widget_->update(r);
        return;
    }
    // A control changed from another thread: repaint on the UI thread (the
    // call is dropped if the widget goes first).
    QPointer<QWidget> w(widget_);
    QMetaObject::invokeMethod(
        widget_,
        [w, r] {
            if (w) w->update(r);
        },
        Qt::QueuedConnection);
}

void QtNativeWindow::SetTimer(UINT_PTR id, UINT elapseMs) {
    KillTimer(id);
    int qtId = widget_->startTimer(static_cast<int>(elapseMs));
    if (qtId) timers_[qtId] = id;
}

void QtNativeWindow::KillTimer(UINT_PTR id) {
    for (auto it = timers_.begin(); it != timers_.end(); ++it) {
        if (it->second == id) {
            widget_->killTimer(it->first);
            timers_.erase(it);
            return;
        }
    }
}

void QtNativeWindow::StartSystemMove() {
    if (widget_->windowHandle()) widget_->windowHandle()->startSystemMove();
}

void QtNativeWindow::StartSystemResize(LRESULT edge) {
    if (widget_->windowHandle() && EdgesOf(edge))
        widget_->windowHandle()->startSystemResize(EdgesOf(edge));
}

void QtNativeWindow::ShowEdit(CEditUI* edit) {
    if (!lineEdit_) {
        lineEdit_ = new FieldLineEdit(widget_);
        lineEdit_->setFrame(false);
        QObject::connect(lineEdit_, &QLineEdit::textEdited, [this](const QString& text) {
            if (editing_) editing_->OnNativeTextChanged(text.toStdString());
        });
        QObject::connect(lineEdit_, &QLineEdit::returnPressed, [this] {
            if (editing_) editing_->OnNativeReturn();
        });
    }
    editing_ = edit;
    SyncEdit(edit);
    // Named before it takes the focus, so the focus is announced by name.
    lineEdit_->setAccessibleName(QString::fromStdString(AccessibleNameOf(edit)));
    lineEdit_->show();
    lineEdit_->setFocus();
}

void QtNativeWindow::SyncEdit(CEditUI* edit) {
    if (edit != editing_ || !lineEdit_) return;
    if (!edit->IsVisible() || !edit->IsEnabled()) {
        lineEdit_->hide();
        return;
    }
    RECT rc = edit->GetPos();
    RECT pad = edit->GetTextPadding();
    int border = edit->GetBorderSize();
    // QLineEdit draws its text kFieldMargin pixels inside its rectangle; the
    // field starts that much earlier so the text stays where the control
    // draws it unfocused (never over the border).
    constexpr long kFieldMargin = 2;
    long left = rc.left + std::max<long>(border, pad.left - kFieldMargin);
    long right = rc.right - std::max<long>(border, pad.right - kFieldMargin);
    lineEdit_->setGeometry(left, rc.top + border, std::max(1L, right - left),
                           std::max(1L, rc.bottom - rc.top - 2 * border));
    QString text = QString::fromStdString(edit->GetText());
    lineEdit_->setEchoMode(edit->IsPasswordMode() ? QLineEdit::Password : QLineEdit::Normal);
    // QLineEdit would cut longer text to its limit; the limit only holds typing back.
    int limit = edit->GetMaxChar() > 0 ? edit->GetMaxChar() : 32767;
    lineEdit_->setMaxLength(std::max(limit, static_cast<int>(text.size())));
    if (lineEdit_->text() != text) lineEdit_->setText(text);
    lineEdit_->setReadOnly(edit->IsReadOnly());
    lineEdit_->setPlaceholderText(QString::fromStdString(edit->GetPromptText()));
    if (CPaintManagerUI* pm = edit->GetManager())
        lineEdit_->setFont(ToQFont(pm->GetFont(edit->GetFont())));
    DWORD bk = edit->GetNativeBkColor();
    DWORD fg = edit->GetTextColor() ? edit->GetTextColor() : 0xFF000000;
    lineEdit_->setStyleSheet(
        QString("QLineEdit { border: none; background: %1; color: %2; "
                "lineedit-password-character: %3; }")
            .arg(QColor::fromRgba(bk >> 24 ? bk : 0xFFFFFFFF).name(QColor::HexArgb))
            .arg(QColor::fromRgba(fg).name(QColor::HexArgb))
            .arg(static_cast<uint>(CEditUI::kPasswordMask)));
}

void QtNativeWindow::SelectAllEditText(CEditUI* edit) {
    if (edit == editing_ && lineEdit_) lineEdit_->selectAll();
}

void QtNativeWindow::HideEdit(CEditUI* edit) {
    if (edit != editing_ || !lineEdit_) return;
    editing_ = nullptr;
    lineEdit_->hide();
    widget_->setFocus();
}

bool QtNativeWindow::SavePng(const std::string& path) {
    return widget_->grab().save(QString::fromStdString(path), "PNG");
}

}  // namespace DuiLib
