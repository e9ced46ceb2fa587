#pragma once

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "kit/backend.h"
#include "kit/control.h"
#include "kit/events.h"
#include "kit/render.h"
#include "kit/skin.h"

namespace DuiLib {

class CWindowWnd;

// Handles window messages before the window's own handler runs (optional).
class IMessageFilterUI {
  public:
    virtual ~IMessageFilterUI() = default;
    virtual LRESULT MessageHandler(UINT msg, WPARAM wParam, LPARAM lParam, bool& handled) = 0;
};

// The paint manager of one window: owns the control tree, draws it, turns
// window messages into control events (hover, focus, capture, clicks,
// timers) and delivers notifications to the window's notifiers.
class CPaintManagerUI {
  public:
    CPaintManagerUI();
    ~CPaintManagerUI();
    CPaintManagerUI(const CPaintManagerUI&) = delete;
    CPaintManagerUI& operator=(const CPaintManagerUI&) = delete;

    // Binds the manager to its window; the calling thread is the UI thread.
    void Init(CWindowWnd* window);
    bool IsUiThread() const;
    // Runs `task` on the UI thread later (dropped when the window is gone).
    // For the few setters a worker thread may call (SetText, progress value).
    void RunOnUiThread(std::function<void()> task);
    CWindowWnd* GetPaintWindow() const { return m_pWindow; }

    // The skin every window's layouts and images come from.
    static void SetSkin(std::shared_ptr<CSkin> skin);
    static const std::shared_ptr<CSkin>& GetSkin();
    // Runs the UI thread's message loop until the quit message; returns its code.
    static int MessageLoop();

    // The root of the control tree; the manager owns it from here on.
    bool AttachDialog(CControlUI* root);
    CControlUI* GetRoot() const { return m_pRoot; }
    // Attaches a subtree (a control being added to a container).
    void InitControls(CControlUI* control, CControlUI* parent);
    // Forgets every reference to a control that is going away.
    void ReapObjects(CControlUI* control);

    // Window properties from the layout.
    SIZE GetInitSize() const { return m_szInitWindowSize; }
    void SetInitSize(int cx, int cy);
    SIZE GetMinInfo() const { return m_szMinWindow; }
    void SetMinInfo(int cx, int cy);
    SIZE GetMaxInfo() const { return m_szMaxWindow; }
    void SetMaxInfo(int cx, int cy);
    // Insets of the band that moves the window (right and bottom measured
    // from the top-left, as the layouts write them: "0,0,0,80" is the top 80 pixels).
    RECT GetCaptionRect() const { return m_rcCaption; }
    void SetCaptionRect(RECT rc) { m_rcCaption = rc; }
    // The answer to WM_NCHITTEST for a point in client coordinates: an edge
    // or corner code (HTLEFT … HTBOTTOMRIGHT) within the size box of a window
    // that may change size; HTCAPTION inside the caption band unless the
    // control there is a "Button", "Option" or "Text" (those stay clickable);
    // HTCLIENT everywhere else. A point in the band with no control under it
    // answers HTCAPTION when `emptyIsCaption`. The one caption rule of every
    // window.
    LRESULT CaptionHitTest(POINT client, bool emptyIsCaption = true) const;
    // Whether the layout lets the window change size (no largest size, or
    // one other than the smallest).
    bool IsResizable() const;
    RECT GetSizeBox() const { return m_rcSizeBox; }
    void SetSizeBox(RECT rc) { m_rcSizeBox = rc; }
    SIZE GetRoundCorner() const { return m_szRoundCorner; }
    void SetRoundCorner(int cx, int cy);
    RECT GetClientRect() const;

    // Fonts by index; -1 (or an unknown index) gives the default font.
    void AddFont(int id, const FontInfo& font, bool isDefault);
    const FontInfo& GetFont(int id) const;
    DWORD GetDefaultFontColor() const { return m_dwDefaultFontColor; }
    void SetDefaultFontColor(DWORD c) { m_dwDefaultFontColor = c; }
    DWORD GetDefaultDisabledColor() const { return m_dwDefaultDisabledColor; }
    void SetDefaultDisabledColor(DWORD c) { m_dwDefaultDisabledColor = c; }

    // Attributes every control of a class gets before its own ("Default" element).
    void AddDefaultAttributeList(std::string controlClass, std::string attributes);
    const std::string* GetDefaultAttributeList(std::string_view controlClass) const;

    // How vertical scroll bars look: the "VScrollBar" default of the layout
    // (width, railnormalimage, thumbnormalimage, thumbhotimage,
    // thumbpushedimage); plain colours where it gives no image.
    struct ScrollBarStyle {
        int width = 6;
        std::string rail, thumb, thumbHot, thumbPushed;
    };
    const ScrollBarStyle& GetScrollBarStyle();

    // A decoded image of the skin, cached; nullptr when the skin lacks it.
    const INativeImage* GetImage(const std::string& file);
    // Drops the decoded images; each is decoded again when next drawn (a
    // window that shows another page no longer holds the pixels of the
    // pictures it hid), and the next paint hands the heap's free pages back
    // to the system. Not to be called while painting.
    void ReleaseImages();

    // Focus, capture and hover.
    CControlUI* GetFocus() const { return m_pFocus; }
    void SetFocus(CControlUI* control);
    void SetCapture();
    void ReleaseCapture();
    bool IsCaptured() const { return m_bMouseCapture; }
    // Modifier keys held during the input being handled.
    bool IsKeyDown(int vk) const;
    POINT GetMousePos() const { return m_ptLastMousePos; }

    // Notifications.
    bool AddNotifier(INotifyUI* notifier);
    bool RemoveNotifier(INotifyUI* notifier);
    void SendNotify(TNotifyUI& msg, bool async = false);
    void SendNotify(CControlUI* control, const std::string& type, WPARAM wParam = 0,
                    LPARAM lParam = 0, bool async = false);
    bool AddMessageFilter(IMessageFilterUI* filter);

    // Timers owned by controls; they deliver UIEVENT_TIMER.
    bool SetTimer(CControlUI* control, UINT id, UINT elapseMs);
    bool KillTimer(CControlUI* control, UINT id);

    // Lookup.
    CControlUI* FindControl(std::string_view name) const;
    CControlUI* FindControl(POINT pt) const;
    CControlUI* FindSubControlByName(CControlUI* parent, std::string_view name) const;
    // Moves the focus to the next (or previous) visible, enabled edit field,
    // wrapping around; false when the window has none.
    bool FocusNextEdit(bool forward);
    // The controls Tab visits, in layout order: visible, enabled tab stops
    // (a list or tree is one stop; its rows are reached by the arrow keys).
    std::vector<CControlUI*> TabOrder() const;
    // Moves the focus to the next (or previous) tab stop, wrapping around.
    bool FocusNextControl(bool forward);
    // What Escape does in this window: the hook answers whether it acted.
    // Without a hook, Escape in a window that has an owner (a dialog) presses
    // its visible, enabled cancel button (a Button named "…cancel…", else
    // "…close…"); in other windows it does nothing.
    void SetEscapeAction(std::function<bool()> action) { m_escapeAction = std::move(action); }
    bool HandleEscape();
    // Opens the focused control's context menu as a right click on it would
    // (Menu key, Shift+F10): the "menu" notification with the point at the
    // centre of its current row (or of the control).
    bool OpenContextMenuFromKeyboard();
    // Whether the focus mark is drawn: after keyboard navigation, until the
    // next mouse press.
    bool ShowsFocusMark() const { return m_bFocusCues; }
    // The visible, enabled control whose shortcut is `key` (any case), or nullptr.
    CControlUI* FindShortcut(char key) const;

    // Layout and drawing.
    void Invalidate(const RECT& rc);
    void NeedUpdate() { m_bUpdateNeeded = true; }
    // Lays out the tree again if anything asked for it.
    void UpdateLayout();
    void Paint(IRenderTarget& rt);

    // Tells assistive technology about a change of a control of this window.
    void NotifyAccessible(CControlUI* control, AccessEvent event);

    // Window messages: answers true when the message was consumed (*result set).
    bool MessageHandler(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result);

  private:
    void DeliverAsyncNotifications();
    // The edge or corner of the size box under a point, or HTNOWHERE.
    LRESULT EdgeHitTest(POINT pt) const;
    void PaintFocusMark(IRenderTarget& rt);
    void DispatchMouse(UINT msg, WPARAM wParam, LPARAM lParam);
    TEventUI MakeEvent(int type, CControlUI* sender, WPARAM wParam, LPARAM lParam) const;

    CWindowWnd* m_pWindow = nullptr;
    std::thread::id m_uiThread = std::this_thread::get_id();
    CControlUI* m_pRoot = nullptr;
    CControlUI* m_pFocus = nullptr;
    CControlUI* m_pEventHover = nullptr;
    CControlUI* m_pEventClick = nullptr;
    CControlUI* m_pEventRClick = nullptr;
    bool m_bMouseCapture = false;
    bool m_bUpdateNeeded = true;
    WORD m_wKeyState = 0;
    bool m_bFocusCues = false;
    std::function<bool()> m_escapeAction;
    POINT m_ptLastMousePos{-1, -1};

    SIZE m_szInitWindowSize{};
    SIZE m_szMinWindow{};
    SIZE m_szMaxWindow{};
    RECT m_rcCaption{};
    RECT m_rcSizeBox{};
    SIZE m_szRoundCorner{};

    std::map<int, FontInfo> m_fonts;
    FontInfo m_defaultFont;
    DWORD m_dwDefaultFontColor = 0xFF000000;
    DWORD m_dwDefaultDisabledColor = 0xFFA7A6AA;
    std::unordered_map<std::string, std::string> m_defaultAttributes;
    ScrollBarStyle m_scrollBarStyle;
    bool m_bScrollBarStyleRead = false;
    std::unordered_map<std::string, std::shared_ptr<INativeImage>> m_images;
    bool m_bTrimAfterPaint = false;

    std::vector<INotifyUI*> m_notifiers;
    std::vector<IMessageFilterUI*> m_filters;
    std::deque<TNotifyUI> m_asyncNotify;
    bool m_bAsyncPosted = false;

    struct Timer {
        CControlUI* control;
        UINT id;
        UINT_PTR nativeId;
    };
    std::vector<Timer> m_timers;
    UINT_PTR m_nextTimerId = 0x7F000000;
};

}  // namespace DuiLib
