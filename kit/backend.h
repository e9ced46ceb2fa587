#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "kit/render.h"
#include "kit/types.h"

// The seam between the kit and the desktop it runs on. The kit's core calls
// only these interfaces; kit/qt implements them with Qt Widgets. A program
// installs its backend once, before it creates a window.
namespace DuiLib {

class CEditUI;
class CControlUI;

// What assistive technology is told about a control (screen readers).
enum class AccessEvent {
    kFocus,         // the control took the keyboard focus
    kSelection,     // a list's current row changed (the control is the list)
    kTextChanged,   // an edit's text changed
    kNameChanged,   // a label's or button's text changed
    kValueChanged,  // a progress value changed
    kStateChanged,  // checked, enabled or visible changed
    kGone,          // the control is being destroyed
};

// The native side of one CWindowWnd. Coordinates: Geometry() is the outer
// rectangle in screen coordinates; everything else is client coordinates.
class INativeWindow {
  public:
    virtual ~INativeWindow() = default;
    virtual void Show(bool show, bool activate) = 0;
    virtual bool IsVisible() const = 0;
    virtual void Minimize() = 0;
    virtual void Restore() = 0;
    virtual bool IsMinimized() const = 0;
    virtual void SetEnabled(bool enabled) = 0;
    virtual bool IsEnabled() const = 0;
    virtual void SetGeometry(const RECT& screen) = 0;
    virtual RECT Geometry() const = 0;
    virtual void SetMinMaxSize(SIZE minSize, SIZE maxSize) = 0;
    // Rounds the window's corners (ellipse width and height; 0 = square).
    virtual void SetRoundCorner(SIZE corner) = 0;
    virtual void SetTopmost(bool topmost) = 0;
    virtual void Raise() = 0;
    virtual void Activate() = 0;
    virtual bool IsActive() const = 0;
    virtual void SetTitle(const std::string& title) = 0;
    // PNG or other picture bytes for the window's icon.
    virtual void SetIcon(const std::vector<uint8_t>& image) = 0;
    virtual void SetAcceptDrops(bool accept) = 0;
    // The tip shown while the pointer rests on the window (the hovered control's).
    virtual void SetToolTip(const std::string& tip) = 0;
    virtual void Invalidate(const RECT& client) = 0;
    virtual void SetTimer(UINT_PTR id, UINT elapseMs) = 0;
    virtual void KillTimer(UINT_PTR id) = 0;
    // Starts the system's move of the window with the pressed mouse button.
    virtual void StartSystemMove() = 0;
    // Starts the system's resize of the window from an edge or corner
    // (HTLEFT … HTBOTTOMRIGHT) with the pressed mouse button.
    virtual void StartSystemResize(LRESULT edge) = 0;
    // Puts the desktop's editing field over an Edit control while it has the
    // focus (text, selection, input methods, clipboard); Sync re-reads the
    // control's state (text, password mode, limits, rectangle).
    virtual void ShowEdit(CEditUI* edit) = 0;
    virtual void SyncEdit(CEditUI* edit) = 0;
    virtual void HideEdit(CEditUI* edit) = 0;
    // Selects the whole text of the editing field over `edit` (if it is
    // shown for it), so what is typed next replaces it.
    virtual void SelectAllEditText(CEditUI* edit) { (void)edit; }
    // Draws the whole window into a PNG file (a picture of what a user sees).
    virtual bool SavePng(const std::string& path) = 0;
};

class IBackend {
  public:
    virtual ~IBackend() = default;
    virtual std::unique_ptr<INativeWindow> CreateNativeWindow(CWindowWnd* window, CWindowWnd* owner,
                                                              const std::string& title, DWORD style,
                                                              DWORD exStyle,
                                                              const RECT& screen) = 0;
    // Queues a message for `window` on the UI thread; callable from any thread.
    // The payload stays alive while the message is handled (see PostMessage).
    virtual void Post(CWindowWnd* window, UINT msg, WPARAM wParam, LPARAM lParam,
                      std::shared_ptr<std::string> payload) = 0;
    // Runs `task` on the UI thread, in order with posted messages, unless
    // `window` is gone by then. Callable from any thread.
    virtual void RunOnUiThread(CWindowWnd* window, std::function<void()> task) = 0;
    // Runs the loop until Quit; returns the quit code.
    virtual int RunLoop() = 0;
    virtual void Quit(int code) = 0;
    // Runs a nested loop until *done turns true (modal windows).
    virtual void RunUntil(const bool* done) = 0;
    // Handles every pending event once (tests: deliver posted messages).
    virtual void ProcessPending() = 0;
    // A picture and, when given, its twin at twice the pixels: drawn in its
    // place on screens whose device pixel ratio is above 1. Sizes, source
    // rectangles and corners stay those of the plain picture.
    virtual std::shared_ptr<INativeImage> DecodeImage(
        const std::vector<uint8_t>& bytes, const std::vector<uint8_t>* doubled = nullptr) = 0;
    virtual SIZE MeasureText(const std::string& text, const FontInfo& font) = 0;
    virtual RECT WorkArea() = 0;
    virtual POINT CursorPos() = 0;
    virtual bool SetClipboardText(const std::string& text) = 0;
    // Puts a secret (a password) on the clipboard, marked so that clipboard
    // managers that honour the mark keep it out of their history.
    virtual bool SetClipboardSecret(const std::string& text) { return SetClipboardText(text); }
    virtual std::optional<std::string> ClipboardText() = 0;
    // Tells assistive technology about a control (no-op by default).
    virtual void Accessible(CControlUI* control, AccessEvent event) {
        (void)control;
        (void)event;
    }
};

// The installed backend, or nullptr.
IBackend* Backend();
void SetBackend(IBackend* backend);

}  // namespace DuiLib
