#pragma once

#include <memory>
#include <string>
#include <vector>

#include "kit/backend.h"
#include "kit/messages.h"
#include "kit/types.h"

namespace DuiLib {

// Dialog results.
enum : UINT { IDOK = 1, IDCANCEL = 2, IDABORT = 3, IDRETRY = 4, IDIGNORE = 5, IDYES = 6, IDNO = 7 };

// The list of paths carried by WM_DROPFILES: wParam points to it while the
// message is handled.
struct DropFiles {
    std::vector<std::string> paths;
};

// A top-level window. A subclass names its window class and style and
// handles its messages; the native side (kit/qt) delivers input, paint,
// close, drop, timer and posted messages to HandleMessage on the UI thread.
class CWindowWnd {
  public:
    CWindowWnd();
    virtual ~CWindowWnd();
    CWindowWnd(const CWindowWnd&) = delete;
    CWindowWnd& operator=(const CWindowWnd&) = delete;

    HWND GetHWND() const { return const_cast<CWindowWnd*>(this); }
    operator HWND() const { return GetHWND(); }
    bool IsWindow() const { return m_native != nullptr; }

    // Creates the native window (hidden unless the style has WS_VISIBLE) and
    // sends WM_CREATE; a -1 answer destroys it again and yields nullptr.
    HWND Create(HWND owner, const std::string& name, DWORD style, DWORD exStyle,
                int x = CW_USEDEFAULT, int y = CW_USEDEFAULT, int cx = CW_USEDEFAULT,
                int cy = CW_USEDEFAULT);
    HWND Create(HWND owner, const std::string& name, DWORD style, DWORD exStyle, const RECT& rc);
    HWND GetOwner() const { return m_owner; }
    DWORD GetStyle() const { return m_style; }
    DWORD GetExStyle() const { return m_exStyle; }
    void SetStyle(DWORD style) { m_style = style; }

    void ShowWindow(bool show = true, bool takeFocus = true);
    // Shows the window and runs a nested loop until Close; answers Close's value.
    UINT ShowModal();
    // Posts WM_CLOSE with the result a modal loop returns.
    void Close(UINT result = IDOK);
    void CenterWindow();
    void ResizeClient(int cx = -1, int cy = -1);
    void SetIcon(const std::vector<uint8_t>& image);

    LRESULT SendMessage(UINT msg, WPARAM wParam = 0, LPARAM lParam = 0);
    bool PostMessage(UINT msg, WPARAM wParam = 0, LPARAM lParam = 0);

    INativeWindow* Native() const { return m_native.get(); }

    // The native side's entry point for every message.
    LRESULT Dispatch(UINT msg, WPARAM wParam, LPARAM lParam);

    virtual const char* GetWindowClassName() const = 0;
    virtual const char* GetSuperClassName() const { return nullptr; }
    virtual UINT GetClassStyle() const { return 0; }

  protected:
    virtual LRESULT HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam);
    // Called after the window is gone; a window may delete itself here.
    virtual void OnFinalMessage(HWND hWnd) { (void)hWnd; }

  private:
    friend bool DestroyWindow(HWND);
    std::unique_ptr<INativeWindow> m_native;
    HWND m_owner = nullptr;
    DWORD m_style = 0;
    DWORD m_exStyle = 0;
    UINT* m_modalResultOut = nullptr;
    bool* m_modalDone = nullptr;
    bool m_destroying = false;
};

// Window functions by handle, as the windows call them. Each is a no-op
// (answering false or zero) for a handle whose window is gone.
bool IsWindow(HWND hwnd);
bool IsWindowVisible(HWND hwnd);
bool IsWindowEnabled(HWND hwnd);
bool IsIconic(HWND hwnd);
bool ShowWindow(HWND hwnd, int cmd);
bool EnableWindow(HWND hwnd, bool enable);
bool DestroyWindow(HWND hwnd);
bool SetForegroundWindow(HWND hwnd);
// HWND_TOPMOST / HWND_NOTOPMOST as the insert-after argument.
inline HWND const HWND_TOPMOST = reinterpret_cast<HWND>(-1);
inline HWND const HWND_NOTOPMOST = reinterpret_cast<HWND>(-2);
enum : UINT {
    SWP_NOSIZE = 0x1,
    SWP_NOMOVE = 0x2,
    SWP_NOZORDER = 0x4,
    SWP_NOREDRAW = 0x8,
    SWP_NOACTIVATE = 0x10
};
bool SetWindowPos(HWND hwnd, HWND insertAfter, int x, int y, int cx, int cy, UINT flags);
bool MoveWindow(HWND hwnd, int x, int y, int cx, int cy);
bool GetWindowRect(HWND hwnd, RECT* rc);
bool GetClientRect(HWND hwnd, RECT* rc);
bool ScreenToClient(HWND hwnd, POINT* pt);
bool ClientToScreen(HWND hwnd, POINT* pt);
bool SetWindowText(HWND hwnd, const std::string& text);
// Thread-safe: queued for the UI thread, delivered in order. The string
// variant keeps a copy of `text` alive while the message is handled and
// passes its address as wParam.
bool PostMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
bool PostMessageWithText(HWND hwnd, UINT msg, const std::string& text, LPARAM lParam);
LRESULT SendMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
void PostQuitMessage(int code);
bool SetTimer(HWND hwnd, UINT_PTR id, UINT elapseMs);
bool KillTimer(HWND hwnd, UINT_PTR id);
// The default answers: WM_CLOSE destroys the window, WM_NCHITTEST is client.
LRESULT DefWindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);

// Desktop queries.
RECT GetWorkArea();
POINT GetCursorPos();
bool SetClipboardText(const std::string& text);
// A password for the clipboard: as SetClipboardText, marked as a secret.
bool SetClipboardSecret(const std::string& text);
std::string GetClipboardText();

// Delivers a message posted through the backend (the backend calls this on
// the UI thread); dropped when the window is gone.
void DeliverPosted(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam,
                   const std::shared_ptr<std::string>& payload);

}  // namespace DuiLib
