/*
 * Runs top-level windows over a pluggable backend and keeps a mutex-guarded set of live windows,
 * so any handle, stale or from another thread, is checked before use. Create makes the native
 * window, registers it, then sends WM_CREATE; DestroyWindow undoes this in reverse, destroying
 * owned windows first, sending WM_DESTROY, ending a modal loop, unregistering, dropping the native
 * window and calling OnFinalMessage. Posted messages are checked under the lock, queued by the
 * backend and checked again in DeliverPosted on the UI thread before dispatch.
 */
#include "kit/window.h"

#include <algorithm>
#include <mutex>
#include <set>

namespace DuiLib {

namespace {

// Set by SetBackend; while it is null Create fails, posts are refused and desktop queries give
// fallback values.
IBackend* g_backend = nullptr;

// Windows that exist, so a handle from another thread or a stale one is
// checked before use.
std::mutex& RegistryMutex() {
    static std::mutex m;
    return m;
}
std::set<CWindowWnd*>& Registry() {
    static std::set<CWindowWnd*> live;
    return live;
}

// The set is searched before hwnd is dereferenced, so a deleted window's pointer is never read; a
// registered window without a native window also counts as gone.
bool Alive(HWND hwnd) {
    std::lock_guard<std::mutex> lock(RegistryMutex());
    return hwnd && Registry().count(hwnd) && hwnd->IsWindow();
}

}  // namespace

IBackend* Backend() { return g_backend; }
void SetBackend(IBackend* backend) { g_backend = backend; }

CWindowWnd::CWindowWnd() = default;

// A window deleted without DestroyWindow still leaves the set here, so later handle checks refuse
// it.
CWindowWnd::~CWindowWnd() {
    std::lock_guard<std::mutex> lock(RegistryMutex());
    Registry().erase(this);
}

HWND CWindowWnd::Create(HWND owner, const std::string& name, DWORD style, DWORD exStyle, int x,
                        int y, int cx, int cy) {
    // A second Create on a window that already has a native window fails.
    if (!g_backend || m_native) return nullptr;
    // CW_USEDEFAULT is passed through as right or bottom so the backend picks the size; otherwise
    // x=100, cx=300 gives right=400.
    RECT screen{x, y, cx == CW_USEDEFAULT ? CW_USEDEFAULT : x + cx,
                cy == CW_USEDEFAULT ? CW_USEDEFAULT : y + cy};
    // An owner that is already gone is dropped rather than kept.
    m_owner = Alive(owner) ? owner : nullptr;
    m_style = style;
    m_exStyle = exStyle;
    m_native = g_backend->CreateNativeWindow(this, m_owner, name, style, exStyle, screen);
    if (!m_native) return nullptr;
    {
        std::lock_guard<std::mutex> lock(RegistryMutex());
        // Registration comes before WM_CREATE because DestroyWindow, used on a -1 answer, and
        // posts only act on registered windows.
        Registry().insert(this);
    }
    if (exStyle & WS_EX_ACCEPTFILES) m_native->SetAcceptDrops(true);
    if (exStyle & WS_EX_TOPMOST) m_native->SetTopmost(true);
    if (Dispatch(WM_CREATE, 0, 0) == -1) {
        DestroyWindow(this);
        return nullptr;
    }
    // The window is shown only after WM_CREATE accepted it.
    if (style & WS_VISIBLE) m_native->Show(true, true);
    return this;
}

HWND CWindowWnd::Create(HWND owner, const std::string& name, DWORD style, DWORD exStyle,
                        const RECT& rc) {
    return Create(owner, name, style, exStyle, rc.left, rc.top, RectWidth(rc), RectHeight(rc));
}

void CWindowWnd::ShowWindow(bool show, bool takeFocus) {
    if (m_native) m_native->Show(show, takeFocus);
}

UINT CWindowWnd::ShowModal() {
    if (!m_native || !g_backend) return IDCANCEL;
    // Locals only after the loop: the window may have deleted itself.
    bool done = false;
    UINT result = IDCANCEL;
    // DestroyWindow sets `done` through this pointer to end the loop, and Close writes `result`;
    // both pointers are cleared on destroy, so a window closed without Close yields IDCANCEL.
    m_modalDone = &done;
    m_modalResultOut = &result;
    HWND owner = m_owner;
    bool ownerEnabled = owner && IsWindowEnabled(owner);
    // The owner is re-enabled afterwards only if it was enabled before, so an owner already
    // disabled stays so.
    if (ownerEnabled) EnableWindow(owner, false);
    ShowWindow(true, true);
    g_backend->RunUntil(&done);
    if (ownerEnabled) EnableWindow(owner, true);
    return result;
}

void CWindowWnd::Close(UINT result) {
    if (!m_native) return;
    // The result is stored at once; the posted WM_CLOSE, with the result as wParam, later destroys
    // the window, which ends the modal loop.
    if (m_modalResultOut) *m_modalResultOut = result;
    PostMessage(WM_CLOSE, result, 0);
}

void CWindowWnd::CenterWindow() {
    if (!m_native) return;
    RECT rc = m_native->Geometry();
    RECT area = GetWorkArea();
    if (m_owner && m_owner->IsWindow() && m_owner->Native()->IsVisible()) {
        area = m_owner->Native()->Geometry();
    }
    long w = RectWidth(rc), h = RectHeight(rc);
    // Centers on the visible owner, else on the work area: an area 0..1920 wide and an 800-pixel
    // window give x = 560.
    long x = area.left + (RectWidth(area) - w) / 2;
    long y = area.top + (RectHeight(area) - h) / 2;
    m_native->SetGeometry(RECT{x, y, x + w, y + h});
}

void CWindowWnd::ResizeClient(int cx, int cy) {
    if (!m_native) return;
    RECT rc = m_native->Geometry();
    // A negative size keeps that dimension; the top-left corner stays where it was.
    if (cx >= 0) rc.right = rc.left + cx;
    if (cy >= 0) rc.bottom = rc.top + cy;
    m_native->SetGeometry(rc);
}

void CWindowWnd::SetIcon(const std::vector<uint8_t>& image) {
    if (m_native) m_native->SetIcon(image);
}

LRESULT CWindowWnd::SendMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
    return Dispatch(msg, wParam, lParam);
}

bool CWindowWnd::PostMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
    return DuiLib::PostMessage(this, msg, wParam, lParam);
}

LRESULT CWindowWnd::Dispatch(UINT msg, WPARAM wParam, LPARAM lParam) {
    // Once the native window is gone nothing reaches HandleMessage and the answer is 0.
    if (!m_native) return 0;
    return HandleMessage(msg, wParam, lParam);
}

LRESULT CWindowWnd::HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
    return DefWindowProc(this, msg, wParam, lParam);
}

LRESULT DefWindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    (void)lParam;
    switch (msg) {
        case WM_CLOSE:
            DestroyWindow(hwnd);
            return 0;
        case WM_NCHITTEST:
            return HTCLIENT;
        case WM_NCACTIVATE:
            return 1;
        case WM_SYSCOMMAND:
            if (wParam == SC_CLOSE)
                hwnd->SendMessage(WM_CLOSE, 0, 0);
            else if (wParam == SC_MINIMIZE)
                ShowWindow(hwnd, SW_MINIMIZE);
            else if (wParam == SC_RESTORE)
                ShowWindow(hwnd, SW_RESTORE);
            return 0;
        default:
            return 0;
    }
}

bool IsWindow(HWND hwnd) { return Alive(hwnd); }

bool IsWindowVisible(HWND hwnd) { return Alive(hwnd) && hwnd->Native()->IsVisible(); }

bool IsWindowEnabled(HWND hwnd) { return Alive(hwnd) && hwnd->Native()->IsEnabled(); }

bool IsIconic(HWND hwnd) { return Alive(hwnd) && hwnd->Native()->IsMinimized(); }

bool ShowWindow(HWND hwnd, int cmd) {
    if (!Alive(hwnd)) return false;
    INativeWindow* n = hwnd->Native();
    // Answers whether the window was visible before the command; any command not listed shows and
    // activates it.
    bool was = n->IsVisible();
    switch (cmd) {
        case SW_HIDE:
            n->Show(false, false);
            break;
        case SW_SHOWMINIMIZED:
        case SW_MINIMIZE:
            n->Minimize();
            break;
        case SW_RESTORE:
        case SW_SHOWNORMAL:
            n->Restore();
            n->Show(true, true);
            break;
        case SW_SHOWNOACTIVATE:
            n->Show(true, false);
            break;
        default:
            n->Show(true, true);
            break;
    }
    return was;
}

bool EnableWindow(HWND hwnd, bool enable) {
    if (!Alive(hwnd)) return false;
    bool was = hwnd->Native()->IsEnabled();
    hwnd->Native()->SetEnabled(enable);
    if (was != enable) hwnd->Dispatch(WM_ENABLE, enable ? 1 : 0, 0);
    // Answers true when the window was disabled before; WM_ENABLE is sent only when the state
    // changes.
    return !was;
}

bool DestroyWindow(HWND hwnd) {
    // m_destroying stops a second destroy of the same window, from a WM_DESTROY handler or a chain
    // of owners, while one is running.
    if (!Alive(hwnd) || hwnd->m_destroying) return false;
    hwnd->m_destroying = true;
    // Owned windows go first, as they would with their owner.
    std::vector<CWindowWnd*> owned;
    {
        // Owned windows are gathered under the lock and destroyed after it is released, because
        // each recursive call takes the same non-recursive mutex.
        std::lock_guard<std::mutex> lock(RegistryMutex());
        for (CWindowWnd* w : Registry()) {
            if (w->GetOwner() == hwnd) owned.push_back(w);
        }
    }
    for (CWindowWnd* w : owned) DestroyWindow(w);
    hwnd->Dispatch(WM_DESTROY, 0, 0);
    // Ends a modal loop running on this window; ShowModal then returns whatever result holds.
    if (hwnd->m_modalDone) *hwnd->m_modalDone = true;
    hwnd->m_modalDone = nullptr;
    hwnd->m_modalResultOut = nullptr;
    std::unique_ptr<INativeWindow> native;
    {
        std::lock_guard<std::mutex> lock(RegistryMutex());
        // Unregistering and taking the native window happen under one lock, so a PostMessage on
        // another thread either queues before this or is refused.
        Registry().erase(hwnd);
        native = std::move(hwnd->m_native);
    }
    native.reset();
    hwnd->m_destroying = false;
    // Called last: the window may delete itself here, so nothing touches hwnd afterwards.
    hwnd->OnFinalMessage(hwnd);
    return true;
}

bool SetForegroundWindow(HWND hwnd) {
    if (!Alive(hwnd)) return false;
    hwnd->Native()->Raise();
    hwnd->Native()->Activate();
    return true;
}

bool SetWindowPos(HWND hwnd, HWND insertAfter, int x, int y, int cx, int cy, UINT flags) {
    if (!Alive(hwnd)) return false;
    INativeWindow* n = hwnd->Native();
    if (!(flags & SWP_NOZORDER)) {
        if (insertAfter == HWND_TOPMOST)
            n->SetTopmost(true);
        else if (insertAfter == HWND_NOTOPMOST)
            n->SetTopmost(false);
    }
    RECT rc = n->Geometry();
    long w = RectWidth(rc), h = RectHeight(rc);
    // SWP_NOMOVE keeps the position and SWP_NOSIZE the size: from 0,0,640,480 with SWP_NOSIZE,
    // x=10, y=20 gives 10,20,650,500.
    if (!(flags & SWP_NOMOVE)) rc = RECT{x, y, x + w, y + h};
    if (!(flags & SWP_NOSIZE)) {
        rc.right = rc.left + cx;
        rc.bottom = rc.top + cy;
    }
    // The geometry is written only when a move or a resize was asked for.
    if (!(flags & (SWP_NOMOVE)) || !(flags & SWP_NOSIZE)) n->SetGeometry(rc);
    return true;
}

bool MoveWindow(HWND hwnd, int x, int y, int cx, int cy) {
    // With SWP_NOZORDER the topmost state is left as it is.
    return SetWindowPos(hwnd, nullptr, x, y, cx, cy, SWP_NOZORDER);
}

bool GetWindowRect(HWND hwnd, RECT* rc) {
    if (!Alive(hwnd)) return false;
    *rc = hwnd->Native()->Geometry();
    return true;
}

bool GetClientRect(HWND hwnd, RECT* rc) {
    if (!Alive(hwnd)) return false;
    RECT g = hwnd->Native()->Geometry();
    *rc = RECT{0, 0, RectWidth(g), RectHeight(g)};
    return true;
}

bool ScreenToClient(HWND hwnd, POINT* pt) {
    if (!Alive(hwnd)) return false;
    RECT g = hwnd->Native()->Geometry();
    pt->x -= g.left;
    pt->y -= g.top;
    return true;
}

bool ClientToScreen(HWND hwnd, POINT* pt) {
    if (!Alive(hwnd)) return false;
    RECT g = hwnd->Native()->Geometry();
    pt->x += g.left;
    pt->y += g.top;
    return true;
}

bool SetWindowText(HWND hwnd, const std::string& text) {
    if (!Alive(hwnd)) return false;
    hwnd->Native()->SetTitle(text);
    return true;
}

bool PostMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (!g_backend) return false;
    std::lock_guard<std::mutex> lock(RegistryMutex());
    // Only registration is checked, and Post runs while the lock is held, so the window cannot be
    // unregistered between the check and the queueing.
    if (!hwnd || !Registry().count(hwnd)) return false;
    g_backend->Post(hwnd, msg, wParam, lParam, nullptr);
    return true;
}

bool PostMessageWithText(HWND hwnd, UINT msg, const std::string& text, LPARAM lParam) {
    if (!g_backend) return false;
    std::lock_guard<std::mutex> lock(RegistryMutex());
    if (!hwnd || !Registry().count(hwnd)) return false;
    // The text is copied into a shared string that travels with the message; wParam 0 is replaced
    // by its address at delivery.
    g_backend->Post(hwnd, msg, 0, lParam, std::make_shared<std::string>(text));
    return true;
}

void DeliverPosted(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam,
                   const std::shared_ptr<std::string>& payload) {
    // Checked again because the window may be destroyed between posting and delivery; the payload
    // stays alive for the whole Dispatch.
    if (!Alive(hwnd)) return;
    if (payload) wParam = reinterpret_cast<WPARAM>(payload->c_str());
    hwnd->Dispatch(msg, wParam, lParam);
}

LRESULT SendMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (!Alive(hwnd)) return 0;
    return hwnd->Dispatch(msg, wParam, lParam);
}

void PostQuitMessage(int code) {
    if (g_backend) g_backend->Quit(code);
}

bool SetTimer(HWND hwnd, UINT_PTR id, UINT elapseMs) {
    if (!Alive(hwnd)) return false;
    hwnd->Native()->SetTimer(id, elapseMs);
    return true;
}

bool KillTimer(HWND hwnd, UINT_PTR id) {
    if (!Alive(hwnd)) return false;
    hwnd->Native()->KillTimer(id);
    return true;
}

// Without a backend a 1920x1080 work area and the origin as cursor position are assumed.
RECT GetWorkArea() { return g_backend ? g_backend->WorkArea() : RECT{0, 0, 1920, 1080}; }
POINT GetCursorPos() { return g_backend ? g_backend->CursorPos() : POINT{}; }
bool SetClipboardText(const std::string& text) {
    return g_backend && g_backend->SetClipboardText(text);
}
bool SetClipboardSecret(const std::string& text) {
    return g_backend && g_backend->SetClipboardSecret(text);
}
std::string GetClipboardText() {
    if (!g_backend) return {};
    // No text on the clipboard gives an empty string.
    return g_backend->ClipboardText().value_or(std::string());
}

}  // namespace DuiLib
