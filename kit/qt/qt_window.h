/*
 * The Qt side of a kit window: QtNativeWindow builds one frameless KitWidget, mapping window
 * styles to Qt flags, and serves the INativeWindow calls (geometry, timers, mask, the edit field)
 * on it. KitWidget turns each Qt event into a window message and passes it to the owner's
 * CWindowWnd::Dispatch. Timers go through timers_, which KitWidget::timerEvent reads to turn a Qt
 * timer id back into the window's id. On destruction the owner detaches the widget, so events
 * still queued for it send nothing, and then lets Qt delete it.
 */
#pragma once

#include <QLineEdit>
#include <QPointer>
#include <QWidget>
#include <QWindow>
#include <map>

#include "kit/backend.h"
#include "kit/window.h"

namespace DuiLib {

class QtNativeWindow;

// The frameless widget of one CWindowWnd: turns Qt events into window messages.
class KitWidget : public QWidget {
  public:
    KitWidget(QtNativeWindow* owner, QWidget* parent, Qt::WindowFlags flags);
    // After this, Send returns 0 without dispatching and KitWindow gives nullptr.
    void Detach() { native_ = nullptr; }
    // The kit window this widget shows, or nullptr once it is gone.
    CWindowWnd* KitWindow() const;

  protected:
    void paintEvent(QPaintEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void leaveEvent(QEvent* e) override;
    void wheelEvent(QWheelEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void keyReleaseEvent(QKeyEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void changeEvent(QEvent* e) override;
    void dragEnterEvent(QDragEnterEvent* e) override;
    void dragMoveEvent(QDragMoveEvent* e) override;
    void dropEvent(QDropEvent* e) override;
    void timerEvent(QTimerEvent* e) override;
    bool focusNextPrevChild(bool next) override;

  private:
    LRESULT Send(UINT msg, WPARAM w, LPARAM l);
    // A popup's answer to a press outside it: closes and passes the press on.
    bool DismissOnOutsidePress(QMouseEvent* e);
    // After that, the same press's moves and release go where it went.
    bool ForwardAfterDismiss(QMouseEvent* e);
    // The window that got a press replayed after a popup closed; cleared on a release with no
    // button held, and null if that window goes.
    QPointer<QWindow> forwardTo_;
    QtNativeWindow* native_;
};

class QtNativeWindow : public INativeWindow {
  public:
    QtNativeWindow(CWindowWnd* window, QWidget* parent, const std::string& title, DWORD style,
                   DWORD exStyle, const RECT& screen);
    ~QtNativeWindow() override;

    CWindowWnd* window() const { return window_; }
    QWidget* widget() const { return widget_; }
    bool doubleClicks() const { return doubleClicks_; }
    std::map<int, UINT_PTR>& timers() { return timers_; }

    void Show(bool show, bool activate) override;
    bool IsVisible() const override;
    void Minimize() override;
    void Restore() override;
    bool IsMinimized() const override;
    void SetEnabled(bool enabled) override;
    bool IsEnabled() const override;
    void SetGeometry(const RECT& screen) override;
    RECT Geometry() const override;
    void SetMinMaxSize(SIZE minSize, SIZE maxSize) override;
    void SetRoundCorner(SIZE corner) override;
    // Rounds the widget's current rectangle by roundCorner_; a corner with either side zero or
    // less clears the mask.
    void ApplyMask();
    void SetTopmost(bool topmost) override;
    void Raise() override;
    void Activate() override;
    bool IsActive() const override;
    void SetTitle(const std::string& title) override;
    void SetIcon(const std::vector<uint8_t>& image) override;
    void SetAcceptDrops(bool accept) override;
    void SetToolTip(const std::string& tip) override;
    void Invalidate(const RECT& client) override;
    void SetTimer(UINT_PTR id, UINT elapseMs) override;
    void KillTimer(UINT_PTR id) override;
    void StartSystemMove() override;
    void StartSystemResize(LRESULT edge) override;
    void ShowEdit(CEditUI* edit) override;
    void SyncEdit(CEditUI* edit) override;
    void HideEdit(CEditUI* edit) override;
    void SelectAllEditText(CEditUI* edit) override;
    bool SavePng(const std::string& path) override;

    // The field over the focused Edit, or nullptr.
    QLineEdit* lineEdit() const { return editing_ ? lineEdit_ : nullptr; }

  private:
    CWindowWnd* window_;
    KitWidget* widget_;
    // Made on the first ShowEdit as a child of widget_, then hidden and reused for every later
    // Edit.
    QLineEdit* lineEdit_ = nullptr;
    // SyncEdit, HideEdit and SelectAllEditText ignore any other Edit.
    CEditUI* editing_ = nullptr;
    // From CS_DBLCLKS; when false a double click reaches the window as a second WM_LBUTTONDOWN.
    bool doubleClicks_ = false;
    SIZE roundCorner_{};
    std::map<int, UINT_PTR> timers_;  // Qt timer id -> window timer id
};

}  // namespace DuiLib
