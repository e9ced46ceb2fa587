/*
 * Runs one window's control tree: it keeps the root, lays it out and paints it, and turns window
 * messages into control events and notifications. Messages enter through MessageHandler, which
 * offers them to the message filters first. It then routes mouse input through DispatchMouse, keys
 * to the focused control, timers to their owning control, and a private posted message to the
 * async notification queue. The focus, hover, pressed and right-pressed control pointers are
 * shared state that ReapObjects clears when a control goes away, along with its timers and queued
 * notifications. Init must run on the UI thread before the thread checks mean anything, and
 * AttachDialog installs the tree that every lookup and paint walks.
 */
#include "kit/paint_manager.h"

#include <algorithm>
#include <cctype>
#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include "kit/backend.h"
#include "kit/controls/list.h"
#include "kit/window.h"
#include "platform/clock.h"
#include "platform/i18n.h"

namespace DuiLib {

namespace {

// Private message that runs the queue of asynchronous notifications.
constexpr UINT kMsgAsyncNotify = 0x7FF0;

// A function-local static, so one skin is shared by every manager and is built on first use.
std::shared_ptr<CSkin>& SkinSlot() {
    static std::shared_ptr<CSkin> skin;
    return skin;
}

// Truncated to DWORD for the timestamps of events and notifications, so a long-running process
// sees it wrap around.
DWORD Now() { return static_cast<DWORD>(platform::TickMs()); }

}  // namespace

// GetFont falls back to this font for any unknown id until AddFont with isDefault replaces it.
CPaintManagerUI::CPaintManagerUI() {
    m_defaultFont.name = "Microsoft YaHei";
    m_defaultFont.size = 12;
}

// Detaches only if the window still points at this manager, so a window already bound to another
// manager keeps it. The root is cleared before the delete, so anything that asks for the root
// while the tree is being destroyed gets nullptr.
CPaintManagerUI::~CPaintManagerUI() {
    if (m_pWindow && m_pWindow->PaintManager() == this) m_pWindow->SetPaintManager(nullptr);
    CControlUI* root = m_pRoot;
    m_pRoot = nullptr;
    delete root;
}

// Records the calling thread as the UI thread. Until then, m_uiThread holds the thread that
// constructed the manager.
void CPaintManagerUI::Init(CWindowWnd* window) {
    m_pWindow = window;
    if (window) window->SetPaintManager(this);
    m_uiThread = std::this_thread::get_id();
}

bool CPaintManagerUI::IsUiThread() const { return std::this_thread::get_id() == m_uiThread; }

// On the UI thread the task runs at once, inside this call. Elsewhere it goes to the backend for
// this window, and with no backend or no window it is dropped.
void CPaintManagerUI::RunOnUiThread(std::function<void()> task) {
    if (IsUiThread()) {
        task();
        return;
    }
    if (Backend() && m_pWindow) Backend()->RunOnUiThread(m_pWindow, std::move(task));
}

// Replaces the shared skin for every manager. Images already decoded into a manager's m_images
// stay cached until ReleaseImages.
void CPaintManagerUI::SetSkin(std::shared_ptr<CSkin> skin) { SkinSlot() = std::move(skin); }
const std::shared_ptr<CSkin>& CPaintManagerUI::GetSkin() { return SkinSlot(); }

// Returns -1 when no backend is set.
int CPaintManagerUI::MessageLoop() { return Backend() ? Backend()->RunLoop() : -1; }

// A null root is refused. An older root is deleted unless the same root is attached again. The
// four event pointers are cleared because they pointed into the old tree.
bool CPaintManagerUI::AttachDialog(CControlUI* root) {
    if (!root) return false;
    if (m_pRoot && m_pRoot != root) delete m_pRoot;
    m_pFocus = m_pEventHover = m_pEventClick = m_pEventRClick = nullptr;
    m_pRoot = root;
    // The root gets a null parent. The update flag is forced on so that UpdateLayout below really
    // lays out, even if a previous layout cleared it.
    InitControls(root, nullptr);
    m_bUpdateNeeded = true;
    UpdateLayout();
    return true;
}

void CPaintManagerUI::InitControls(CControlUI* control, CControlUI* parent) {
    control->SetManager(this, parent, true);
}

// Does nothing without a backend or for a null control.
void CPaintManagerUI::NotifyAccessible(CControlUI* control, AccessEvent event) {
    if (Backend() && control) Backend()->Accessible(control, event);
}

// Accessibility hears kGone first, while the control is still whole. Each stored pointer to the
// control is then dropped, and its timers are killed natively and erased with the iterator erase
// returns.
void CPaintManagerUI::ReapObjects(CControlUI* control) {
    NotifyAccessible(control, AccessEvent::kGone);
    if (m_pFocus == control) m_pFocus = nullptr;
    if (m_pEventHover == control) m_pEventHover = nullptr;
    if (m_pEventClick == control) m_pEventClick = nullptr;
    if (m_pEventRClick == control) m_pEventRClick = nullptr;
    for (auto it = m_timers.begin(); it != m_timers.end();) {
        if (it->control == control) {
            if (m_pWindow) DuiLib::KillTimer(m_pWindow, it->nativeId);
            it = m_timers.erase(it);
        } else {
            ++it;
        }
    }
    // Queued notifications are kept but lose their sender, and DeliverAsyncNotifications skips any
    // with a null sender.
    for (auto& n : m_asyncNotify) {
        if (n.pSender == control) n.pSender = nullptr;
    }
}

// The size is kept even with no window yet, because GetClientRect falls back to it before the
// native window exists.
void CPaintManagerUI::SetInitSize(int cx, int cy) {
    m_szInitWindowSize = SIZE{cx, cy};
    if (m_pWindow && m_pWindow->IsWindow()) m_pWindow->ResizeClient(cx, cy);
}

// The smallest and largest sizes are always pushed as a pair, so the native window never sees one
// without the other; an unset one is {0,0}.
void CPaintManagerUI::SetMinInfo(int cx, int cy) {
    m_szMinWindow = SIZE{cx, cy};
    if (m_pWindow && m_pWindow->IsWindow())
        m_pWindow->Native()->SetMinMaxSize(m_szMinWindow, m_szMaxWindow);
}

void CPaintManagerUI::SetMaxInfo(int cx, int cy) {
    m_szMaxWindow = SIZE{cx, cy};
    if (m_pWindow && m_pWindow->IsWindow())
        m_pWindow->Native()->SetMinMaxSize(m_szMinWindow, m_szMaxWindow);
}

void CPaintManagerUI::SetRoundCorner(int cx, int cy) {
    m_szRoundCorner = SIZE{cx, cy};
    if (m_pWindow && m_pWindow->IsWindow()) m_pWindow->Native()->SetRoundCorner(m_szRoundCorner);
}

// Before the native window exists the answer is the initial size at the origin: after
// SetInitSize(800, 600) it is {0,0,800,600}.
RECT CPaintManagerUI::GetClientRect() const {
    RECT rc{0, 0, m_szInitWindowSize.cx, m_szInitWindowSize.cy};
    if (m_pWindow && m_pWindow->IsWindow()) DuiLib::GetClientRect(m_pWindow, &rc);
    return rc;
}

// The same id overwrites its entry. isDefault copies the font, so a later AddFont for that id does
// not change the default.
void CPaintManagerUI::AddFont(int id, const FontInfo& font, bool isDefault) {
    m_fonts[id] = font;
    if (isDefault) m_defaultFont = font;
}

// Returns a reference into the map or to the default font. Overwriting that id later changes what
// the reference shows.
const FontInfo& CPaintManagerUI::GetFont(int id) const {
    auto it = m_fonts.find(id);
    return it == m_fonts.end() ? m_defaultFont : it->second;
}

// Clearing the flag makes GetScrollBarStyle parse the "VScrollBar" list again. Fields the new list
// leaves out keep their earlier values.
void CPaintManagerUI::AddDefaultAttributeList(std::string controlClass, std::string attributes) {
    m_defaultAttributes[std::move(controlClass)] = std::move(attributes);
    m_bScrollBarStyleRead = false;
}

// Parsed lazily, once. The flag is set before the lookup, so a missing list also counts as read
// and the defaults stay.
const CPaintManagerUI::ScrollBarStyle& CPaintManagerUI::GetScrollBarStyle() {
    if (m_bScrollBarStyleRead) return m_scrollBarStyle;
    m_bScrollBarStyleRead = true;
    const std::string* list = GetDefaultAttributeList("VScrollBar");
    if (!list) return m_scrollBarStyle;
    ParseAttributeList(*list, [this](std::string_view name, std::string_view value) {
        if (name == "width") {
            // Only widths 1 to 63 are taken: 8 sets the width, while 0 or 64 keeps the previous
            // one (6 by default).
            if (auto w = ParseInt(value); w && *w > 0 && *w < 64)
                m_scrollBarStyle.width = static_cast<int>(*w);
        } else if (name == "railnormalimage") {
            m_scrollBarStyle.rail = std::string(value);
        } else if (name == "thumbnormalimage") {
            m_scrollBarStyle.thumb = std::string(value);
        } else if (name == "thumbhotimage") {
            m_scrollBarStyle.thumbHot = std::string(value);
        } else if (name == "thumbpushedimage") {
            m_scrollBarStyle.thumbPushed = std::string(value);
        }
    });
    return m_scrollBarStyle;
}

// The string_view is copied into a std::string because the map's find needs its key type. The
// pointer returned refers into the map itself.
const std::string* CPaintManagerUI::GetDefaultAttributeList(std::string_view controlClass) const {
    auto it = m_defaultAttributes.find(std::string(controlClass));
    return it == m_defaultAttributes.end() ? nullptr : &it->second;
}

// The cache is keyed by the requested name, not by the resolved "en/" name. The language is
// therefore fixed at an image's first load, until ReleaseImages.
const INativeImage* CPaintManagerUI::GetImage(const std::string& file) {
    auto it = m_images.find(file);
    if (it != m_images.end()) return it->second.get();
    std::shared_ptr<INativeImage> image;
    if (GetSkin() && Backend()) {
        // An image that holds text has its English drawing in the skin's
        // "en" folder, of the same size.
        const std::string shown =
            platform::CurrentLanguage() == platform::Language::kEnglish && GetSkin()->Has("en/" + file)
                ? "en/" + file
                : file;
        if (const auto* bytes = GetSkin()->Find(shown)) {
            // The twin drawn at twice the pixels ("a@2x.png"), for screens
            // of high density.
            size_t dot = shown.rfind('.');
            std::string twin = dot == std::string::npos
                                   ? shown + "@2x"
                                   : shown.substr(0, dot) + "@2x" + shown.substr(dot);
            image = Backend()->DecodeImage(*bytes, GetSkin()->Find(twin));
        }
    }
    // A miss is cached too, as a null entry, so an absent file is looked up in the skin only once.
    m_images[file] = image;
    return image.get();
}

// Besides emptying the cache, this asks the next Paint to trim the heap once.
void CPaintManagerUI::ReleaseImages() {
    m_images.clear();
    m_bTrimAfterPaint = true;
}

// Setting the same control again does nothing. A control of another manager, or one that is hidden
// or disabled, is refused, while null clears the focus. m_pFocus is cleared before KILLFOCUS, so
// the old control's handlers see no focus. Their event's sender is the control gaining focus.
void CPaintManagerUI::SetFocus(CControlUI* control) {
    if (control == m_pFocus) return;
    if (control &&
        (control->GetManager() != this || !control->IsVisible() || !control->IsEnabled()))
        return;
    CControlUI* old = m_pFocus;
    m_pFocus = nullptr;
    if (old) {
        TEventUI e = MakeEvent(UIEVENT_KILLFOCUS, control, 0, 0);
        old->Event(e);
        SendNotify(old, DUI_MSGTYPE_KILLFOCUS);
    }
    // Checked again because the old control's handlers ran in between and may have detached the
    // control.
    if (control && control->GetManager() == this) {
        m_pFocus = control;
        TEventUI e = MakeEvent(UIEVENT_SETFOCUS, control, 0, 0);
        control->Event(e);
        // The SETFOCUS handler may move the focus elsewhere. Accessibility is told only if the
        // control kept it.
        if (m_pFocus == control) NotifyAccessible(control, AccessEvent::kFocus);
    }
    // The focus ring lies outside the controls: redraw where it was and goes.
    if (m_bFocusCues) Invalidate(GetClientRect());
    // The notification goes to whichever control holds the focus after the handlers ran.
    if (m_pFocus) SendNotify(m_pFocus, DUI_MSGTYPE_SETFOCUS);
}

// Capture is only a flag here. DispatchMouse routes moves to the pressed control whether or not it
// is set.
void CPaintManagerUI::SetCapture() { m_bMouseCapture = true; }
void CPaintManagerUI::ReleaseCapture() { m_bMouseCapture = false; }

// Only Ctrl and Shift are tracked; any other key answers false. The state comes from the last
// mouse message's wParam or the last WM_KEYDOWN's lParam.
bool CPaintManagerUI::IsKeyDown(int vk) const {
    if (vk == VK_CONTROL) return (m_wKeyState & MK_CONTROL) != 0;
    if (vk == VK_SHIFT) return (m_wKeyState & MK_SHIFT) != 0;
    return false;
}

// Null and duplicates are refused, with count used as a membership test.
bool CPaintManagerUI::AddNotifier(INotifyUI* notifier) {
    if (!notifier || std::count(m_notifiers.begin(), m_notifiers.end(), notifier)) return false;
    m_notifiers.push_back(notifier);
    return true;
}

bool CPaintManagerUI::RemoveNotifier(INotifyUI* notifier) {
    auto it = std::find(m_notifiers.begin(), m_notifiers.end(), notifier);
    if (it == m_notifiers.end()) return false;
    m_notifiers.erase(it);
    return true;
}

// Filters may repeat. They run in the order added, and the first to set handled ends the search.
bool CPaintManagerUI::AddMessageFilter(IMessageFilterUI* filter) {
    if (!filter) return false;
    m_filters.push_back(filter);
    return true;
}

// The mouse position and time are stamped at send time, so queued messages carry the values of the
// moment they were sent. Queueing needs a live window; otherwise even an async message is
// delivered at once. Only one post is outstanding per batch.
void CPaintManagerUI::SendNotify(TNotifyUI& msg, bool async) {
    msg.ptMouse = m_ptLastMousePos;
    msg.dwTimestamp = Now();
    if (async && m_pWindow && m_pWindow->IsWindow()) {
        m_asyncNotify.push_back(msg);
        if (!m_bAsyncPosted) {
            m_bAsyncPosted = true;
            m_pWindow->PostMessage(kMsgAsyncNotify, 0, 0);
        }
        return;
    }
    // A snapshot is iterated and each notifier rechecked, so one removed during a callback is not
    // called, and one added during a callback waits for the next message.
    std::vector<INotifyUI*> notifiers = m_notifiers;
    for (INotifyUI* n : notifiers) {
        if (std::count(m_notifiers.begin(), m_notifiers.end(), n)) n->Notify(msg);
    }
}

void CPaintManagerUI::SendNotify(CControlUI* control, const std::string& type, WPARAM wParam,
                                 LPARAM lParam, bool async) {
    // Three notification types are mirrored to assistive technology before the message is built;
    // every type is still sent.
    if (type == DUI_MSGTYPE_ITEMSELECT)
        NotifyAccessible(control, AccessEvent::kSelection);
    else if (type == DUI_MSGTYPE_SELECTCHANGED)
        NotifyAccessible(control, AccessEvent::kStateChanged);
    else if (type == DUI_MSGTYPE_TEXTCHANGED)
        NotifyAccessible(control, AccessEvent::kTextChanged);
    TNotifyUI msg;
    msg.sType = type;
    msg.pSender = control;
    msg.wParam = wParam;
    msg.lParam = lParam;
    SendNotify(msg, async);
}

// The flag is cleared first, so a notification queued during delivery posts a fresh message. The
// loop usually drains it already, and the extra message then finds the queue empty.
void CPaintManagerUI::DeliverAsyncNotifications() {
    m_bAsyncPosted = false;
    // Taken one at a time from the live queue, so a control destroyed by one
    // notification is cleared from the later ones (ReapObjects).
    while (!m_asyncNotify.empty()) {
        TNotifyUI msg = m_asyncNotify.front();
        m_asyncNotify.pop_front();
        if (!msg.pSender) continue;
        // The control's own handling first (a tree node flips on "itemdbclick").
        if (msg.sType == DUI_MSGTYPE_ITEMDBCLICK) {
            TEventUI e = MakeEvent(UIEVENT_DBLCLICK, msg.pSender, 0, 0);
            e.lParam = 1;  // marks a queued double click
            msg.pSender->Event(e);
        }
        std::vector<INotifyUI*> notifiers = m_notifiers;
        for (INotifyUI* n : notifiers) {
            if (std::count(m_notifiers.begin(), m_notifiers.end(), n)) n->Notify(msg);
        }
    }
}

// Requires a live window. The same control and id re-arm the existing native id with the new
// interval. New native ids come from a rising counter, so they never collide within one manager.
bool CPaintManagerUI::SetTimer(CControlUI* control, UINT id, UINT elapseMs) {
    if (!m_pWindow || !m_pWindow->IsWindow()) return false;
    for (auto& t : m_timers) {
        if (t.control == control && t.id == id) {
            DuiLib::SetTimer(m_pWindow, t.nativeId, elapseMs);
            return true;
        }
    }
    Timer t{control, id, ++m_nextTimerId};
    m_timers.push_back(t);
    return DuiLib::SetTimer(m_pWindow, t.nativeId, elapseMs);
}

// Returns right after the erase, so the invalidated iterator is never advanced. An unknown pair
// answers false.
bool CPaintManagerUI::KillTimer(CControlUI* control, UINT id) {
    for (auto it = m_timers.begin(); it != m_timers.end(); ++it) {
        if (it->control == control && it->id == id) {
            if (m_pWindow) DuiLib::KillTimer(m_pWindow, it->nativeId);
            m_timers.erase(it);
            return true;
        }
    }
    return false;
}

// The callback returns the control to stop the walk at the first match. UIFIND_ALL includes hidden
// and disabled controls.
CControlUI* CPaintManagerUI::FindControl(std::string_view name) const {
    if (!m_pRoot) return nullptr;
    return m_pRoot->FindControl(
        [name](CControlUI* c, const void*) -> CControlUI* {
            return c->GetName() == name ? c : nullptr;
        },
        nullptr, UIFIND_ALL);
}

// Lays out first so the hit test sees current positions. The callback accepts whatever the flags
// let through, which is the topmost visible control under the point.
CControlUI* CPaintManagerUI::FindControl(POINT pt) const {
    if (!m_pRoot) return nullptr;
    const_cast<CPaintManagerUI*>(this)->UpdateLayout();
    return m_pRoot->FindControl([](CControlUI* c, const void*) -> CControlUI* { return c; }, &pt,
                                UIFIND_VISIBLE | UIFIND_HITTEST | UIFIND_TOP_FIRST);
}

// Min and max both 400x300 give false. A max of 0 in either axis, or a max of 800x600, gives true.
bool CPaintManagerUI::IsResizable() const {
    const SIZE& lo = m_szMinWindow;
    const SIZE& hi = m_szMaxWindow;
    return hi.cx <= 0 || hi.cy <= 0 || hi.cx != lo.cx || hi.cy != lo.cy;
}

// The size box is off when left+right or top+bottom is not positive. With box {4,4,4,4} on a
// 800x600 client, (2,2) is HTTOPLEFT, (799,300) is HTRIGHT and (400,300) is HTNOWHERE. Top is
// tested before bottom, so top wins where both hold.
LRESULT CPaintManagerUI::EdgeHitTest(POINT pt) const {
    const RECT& box = m_rcSizeBox;
    if (!IsResizable() || IsRectEmpty(RECT{0, 0, box.left + box.right, box.top + box.bottom}))
        return HTNOWHERE;
    RECT client = GetClientRect();
    const bool left = pt.x < client.left + box.left;
    const bool right = pt.x >= client.right - box.right;
    const bool top = pt.y < client.top + box.top;
    const bool bottom = pt.y >= client.bottom - box.bottom;
    if (top) return left ? HTTOPLEFT : right ? HTTOPRIGHT : HTTOP;
    if (bottom) return left ? HTBOTTOMLEFT : right ? HTBOTTOMRIGHT : HTBOTTOM;
    if (left) return HTLEFT;
    if (right) return HTRIGHT;
    return HTNOWHERE;
}

// Edges win over the caption. The band's left and right are insets, but top and bottom are
// absolute y values: {0,0,0,80} on an 800-wide client covers x in [0,800) and y in [0,80).
LRESULT CPaintManagerUI::CaptionHitTest(POINT pt, bool emptyIsCaption) const {
    if (LRESULT edge = EdgeHitTest(pt); edge != HTNOWHERE) return edge;
    RECT client = GetClientRect();
    const RECT& band = m_rcCaption;
    bool inBand = pt.x >= client.left + band.left && pt.x < client.right - band.right &&
                  pt.y >= band.top && pt.y < band.bottom;
    if (!inBand) return HTCLIENT;
    CControlUI* control = FindControl(pt);
    if (!control) return emptyIsCaption ? HTCAPTION : HTCLIENT;
    std::string_view cls = control->GetClass();
    // Only these exact class names stay clickable. Any other class, containers included, drags the
    // window.
    if (cls == "Button" || cls == "Option" || cls == "Text") return HTCLIENT;
    return HTCAPTION;
}

// Like FindControl by name, but the walk covers only the given control's subtree, and a null
// parent gives nullptr.
CControlUI* CPaintManagerUI::FindSubControlByName(CControlUI* parent, std::string_view name) const {
    if (!parent) return nullptr;
    return parent->FindControl(
        [name](CControlUI* c, const void*) -> CControlUI* {
            return c->GetName() == name ? c : nullptr;
        },
        nullptr, UIFIND_ALL);
}

namespace {

// Focuses the control after (or before) `current` in `stops`, wrapping around.
bool FocusAfter(CPaintManagerUI& pm, const std::vector<CControlUI*>& stops, CControlUI* current,
                bool forward) {
    // With 3 stops, index 2 forward goes to 0 and index 0 backward goes to (0+3-1)%3 = 2. A
    // current control not in the list goes to the first stop forward or the last backward. True is
    // returned even if SetFocus refuses the control.
    if (stops.empty()) return false;
    auto it = std::find(stops.begin(), stops.end(), current);
    size_t at = 0;
    if (it != stops.end()) {
        size_t i = static_cast<size_t>(it - stops.begin());
        at = forward ? (i + 1) % stops.size() : (i + stops.size() - 1) % stops.size();
    } else if (!forward) {
        at = stops.size() - 1;
    }
    pm.SetFocus(stops[at]);
    return true;
}

// A hidden or disabled control hides its whole subtree. A tab stop ends the descent even when it
// is not keyboard-enabled and so is not collected.
void CollectTabStops(CControlUI* c, std::vector<CControlUI*>& out) {
    if (!c->IsVisible() || !c->IsEnabled()) return;
    if (c->IsTabStop()) {
        if (c->IsKeyboardEnabled()) out.push_back(c);
        return;  // a list's rows are not stops of their own
    }
    // A non-null "Container" interface is what justifies the static_cast.
    if (auto* box = static_cast<CContainerUI*>(c->GetInterface("Container"))) {
        for (int i = 0; i < box->GetCount(); ++i) CollectTabStops(box->GetItemAt(i), out);
    }
}

// The list a row belongs to, or nullptr.
CListUI* OwnerList(CControlUI* c) {
    // The walk starts at the parent, so a list is never its own owner, and the nearest enclosing
    // list wins.
    for (CControlUI* p = c ? c->GetParent() : nullptr; p; p = p->GetParent()) {
        if (auto* list = static_cast<CListUI*>(p->GetInterface("List"))) return list;
    }
    return nullptr;
}

bool ContainsIgnoringCase(std::string_view text, std::string_view word) {
    // The unsigned char parameter keeps tolower defined for bytes above 127. The comparison is
    // bytewise, and an empty word is found in any text.
    auto lower = [](unsigned char ch) { return static_cast<char>(std::tolower(ch)); };
    std::string t(text), w(word);
    std::transform(t.begin(), t.end(), t.begin(), lower);
    std::transform(w.begin(), w.end(), w.begin(), lower);
    return t.find(w) != std::string::npos;
}

}  // namespace

bool CPaintManagerUI::FocusNextEdit(bool forward) {
    if (!m_pRoot) return false;
    std::vector<CControlUI*> edits;
    // The callback always returns nullptr, so the walk never stops early and collects every
    // visible, enabled Edit in traversal order.
    m_pRoot->FindControl(
        [&edits](CControlUI* c, const void*) -> CControlUI* {
            if (c->GetInterface("Edit")) edits.push_back(c);
            return nullptr;
        },
        nullptr, UIFIND_VISIBLE | UIFIND_ENABLED);
    return FocusAfter(*this, edits, m_pFocus, forward);
}

std::vector<CControlUI*> CPaintManagerUI::TabOrder() const {
    std::vector<CControlUI*> stops;
    if (m_pRoot) {
        // The tree is brought up to date before the stops are collected.
        const_cast<CPaintManagerUI*>(this)->UpdateLayout();
        CollectTabStops(m_pRoot, stops);
    }
    return stops;
}

bool CPaintManagerUI::FocusNextControl(bool forward) {
    CControlUI* current = m_pFocus;
    // A focused row is replaced by its list, so Tab moves on from the list: with the list at stop
    // 1 of 3, forward goes to stop 2.
    if (CListUI* list = OwnerList(current)) current = list;
    return FocusAfter(*this, TabOrder(), current, forward);
}

bool CPaintManagerUI::HandleEscape() {
    // A hook replaces the default entirely; its false is returned without trying the buttons.
    if (m_escapeAction) return m_escapeAction();
    if (!m_pWindow || !m_pWindow->GetOwner() || !m_pRoot) return false;
    // Every "cancel" button is searched before any "close" one, so with "btnClose" and "btnCancel"
    // both present, "btnCancel" is activated. The result is Activate's.
    for (std::string_view word : {"cancel", "close"}) {
        CControlUI* button = m_pRoot->FindControl(
            [word](CControlUI* c, const void*) -> CControlUI* {
                return c->GetClass() == "Button" && ContainsIgnoringCase(c->GetName(), word)
                           ? c
                           : nullptr;
            },
            nullptr, UIFIND_VISIBLE | UIFIND_ENABLED | UIFIND_ME_FIRST);
        if (button) return button->Activate();
    }
    return false;
}

bool CPaintManagerUI::OpenContextMenuFromKeyboard() {
    CControlUI* target = m_pFocus;
    if (!target || !target->IsVisible() || !target->IsEnabled()) return false;
    RECT rc = target->GetPos();
    // Either the focused list itself or the list owning a focused row; its selected visible row
    // then becomes the target.
    CListUI* list = static_cast<CListUI*>(target->GetInterface("List"));
    if (!list) list = OwnerList(target);
    if (list && list->GetCurSel() >= 0) {
        CControlUI* row = list->GetItemAt(list->GetCurSel());
        if (row && row->IsVisible()) {
            target = row;
            rc = row->GetPos();
        }
    }
    // For rc {10,20,110,60} the centre is (60,40). It becomes the last mouse position, so
    // notifications sent from the handler carry it too.
    POINT centre{(rc.left + rc.right) / 2, (rc.top + rc.bottom) / 2};
    m_ptLastMousePos = centre;
    TEventUI e = MakeEvent(UIEVENT_CONTEXTMENU, target, 0, MAKELPARAM(centre.x, centre.y));
    target->Event(e);
    return true;
}

CControlUI* CPaintManagerUI::FindShortcut(char key) const {
    // A zero key is refused, which also keeps controls whose shortcut is 0 from matching.
    if (!m_pRoot || !key) return nullptr;
    char want = static_cast<char>(std::toupper(static_cast<unsigned char>(key)));
    return m_pRoot->FindControl(
        [want](CControlUI* c, const void*) -> CControlUI* {
            char have =
                static_cast<char>(std::toupper(static_cast<unsigned char>(c->GetShortcut())));
            return have == want ? c : nullptr;
        },
        nullptr, UIFIND_VISIBLE | UIFIND_ENABLED);
}

// Before the native window exists this does nothing.
void CPaintManagerUI::Invalidate(const RECT& rc) {
    if (m_pWindow && m_pWindow->IsWindow()) m_pWindow->Native()->Invalidate(rc);
}

void CPaintManagerUI::UpdateLayout() {
    // The flag is cleared before the empty-client check, so an empty client area uses up the
    // request. Layout then waits for the next NeedUpdate or WM_SIZE.
    if (!m_bUpdateNeeded || !m_pRoot) return;
    m_bUpdateNeeded = false;
    RECT rc = GetClientRect();
    if (IsRectEmpty(rc)) return;
    m_pRoot->SetPos(rc, false);
    Invalidate(rc);
}

void CPaintManagerUI::Paint(IRenderTarget& rt) {
    UpdateLayout();
    if (!m_pRoot) return;
    // The tree is painted within the target's clip box, and the focus ring is drawn over it.
    m_pRoot->DoPaint(rt, rt.ClipBox());
    PaintFocusMark(rt);
    if (m_bTrimAfterPaint) {
        // The first paint of a new page frees what the old one held and
        // what laying out the new one took; without this the allocator
        // keeps those pages.
        m_bTrimAfterPaint = false;
#if defined(__GLIBC__)
        malloc_trim(0);
#endif
    }
}

// For a list, the ring surrounds the selected row clipped to the list's body. If the row is hidden
// or outside the body, the ring surrounds the whole list.
void CPaintManagerUI::PaintFocusMark(IRenderTarget& rt) {
    // Edits show their own focused border and the native field's caret.
    if (!m_bFocusCues || !m_pFocus || !m_pFocus->IsVisible() || m_pFocus->GetInterface("Edit"))
        return;
    RECT rc = m_pFocus->GetPos();
    if (auto* list = static_cast<CListUI*>(m_pFocus->GetInterface("List"))) {
        CControlUI* row = list->GetCurSel() >= 0 ? list->GetItemAt(list->GetCurSel()) : nullptr;
        RECT body = list->GetList() ? list->GetList()->GetPos() : rc;
        RECT shown;
        // An empty intersection leaves rc as the list's own rectangle.
        if (row && row->IsVisible() && IntersectRect(&shown, row->GetPos(), body)) rc = shown;
    }
    if (IsRectEmpty(rc)) return;
    // A ring just outside the control, so it shows on any button face.
    constexpr DWORD kFocusMark = 0xFF006CFF;
    // With a 2-pixel gap and a 2-pixel line, rc {10,10,50,30} gets a border at {8,8,52,32}.
    constexpr long kGap = 2;
    rt.DrawBorder(RECT{rc.left - kGap, rc.top - kGap, rc.right + kGap, rc.bottom + kGap}, 2,
                  kFocusMark);
}

// Fills the pointer position and key state from the last input, so keyboard and timer events carry
// the last known pointer.
TEventUI CPaintManagerUI::MakeEvent(int type, CControlUI* sender, WPARAM wParam,
                                    LPARAM lParam) const {
    TEventUI e;
    e.Type = type;
    e.pSender = sender;
    e.dwTimestamp = Now();
    e.ptMouse = m_ptLastMousePos;
    e.wKeyState = m_wKeyState;
    e.wParam = wParam;
    e.lParam = lParam;
    return e;
}

void CPaintManagerUI::DispatchMouse(UINT msg, WPARAM wParam, LPARAM lParam) {
    POINT pt{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
    // Any press or release hides the focus cues and redraws; plain moves keep them.
    if (m_bFocusCues && msg != WM_MOUSEMOVE) {
        m_bFocusCues = false;
        Invalidate(GetClientRect());
    }
    m_ptLastMousePos = pt;
    // The modifier flags are the low word of wParam; the coordinates come from lParam as signed
    // values.
    m_wKeyState = static_cast<WORD>(wParam & 0xFFFF);
    switch (msg) {
        case WM_MOUSEMOVE: {
            // While a button is held, moves go only to the pressed control; hover, tooltips and
            // enter/leave are frozen.
            if (m_pEventClick) {
                // Capture: the pressed control follows the pointer anywhere.
                TEventUI e = MakeEvent(UIEVENT_MOUSEMOVE, m_pEventClick, wParam, lParam);
                m_pEventClick->Event(e);
                return;
            }
            CControlUI* hit = FindControl(pt);
            // The tooltip changes only when the hovered control changes.
            if (hit != m_pEventHover) {
                if (m_pEventHover) {
                    TEventUI e = MakeEvent(UIEVENT_MOUSELEAVE, m_pEventHover, wParam, lParam);
                    m_pEventHover->Event(e);
                }
                m_pEventHover = hit;
                if (m_pWindow && m_pWindow->IsWindow())
                    m_pWindow->Native()->SetToolTip(hit ? hit->GetToolTip() : std::string());
                if (hit) {
                    TEventUI e = MakeEvent(UIEVENT_MOUSEENTER, hit, wParam, lParam);
                    hit->Event(e);
                }
            }
            if (m_pEventHover) {
                TEventUI e = MakeEvent(UIEVENT_MOUSEMOVE, m_pEventHover, wParam, lParam);
                m_pEventHover->Event(e);
            }
            return;
        }
        // A double click takes the same path as a press: hit test, focus, capture, then the event.
        case WM_LBUTTONDOWN:
        case WM_LBUTTONDBLCLK: {
            CControlUI* hit = FindControl(pt);
            if (!hit || hit->GetManager() != this) return;
            m_pEventClick = hit;
            hit->SetFocus();
            SetCapture();
            // If the focus change led to ReapObjects clearing the pressed control, no press event
            // is sent.
            if (m_pEventClick != hit) return;  // the focus change removed it
            TEventUI e = MakeEvent(msg == WM_LBUTTONDOWN ? UIEVENT_BUTTONDOWN : UIEVENT_DBLCLICK,
                                   hit, wParam, lParam);
            hit->Event(e);
            return;
        }
        // A release always ends capture. The button-up event goes to the pressed control even if
        // the pointer has left it.
        case WM_LBUTTONUP: {
            ReleaseCapture();
            CControlUI* target = m_pEventClick;
            m_pEventClick = nullptr;
            if (!target) return;
            TEventUI e = MakeEvent(UIEVENT_BUTTONUP, target, wParam, lParam);
            target->Event(e);
            return;
        }
        // The press is remembered only after its event, and the release turns it into a
        // context-menu event on that same control.
        case WM_RBUTTONDOWN: {
            CControlUI* hit = FindControl(pt);
            if (!hit || hit->GetManager() != this) return;
            hit->SetFocus();
            TEventUI e = MakeEvent(UIEVENT_RBUTTONDOWN, hit, wParam, lParam);
            hit->Event(e);
            m_pEventRClick = hit;
            return;
        }
        case WM_RBUTTONUP: {
            CControlUI* target = m_pEventRClick;
            m_pEventRClick = nullptr;
            if (!target) return;
            TEventUI e = MakeEvent(UIEVENT_CONTEXTMENU, target, wParam, lParam);
            target->Event(e);
            return;
        }
        default:
            return;
    }
}

// Filters see each message first. True means consumed and tells the caller to use result, which
// stays 0 unless a filter sets it.
bool CPaintManagerUI::MessageHandler(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) {
    for (IMessageFilterUI* f : m_filters) {
        bool handled = false;
        LRESULT r = f->MessageHandler(msg, wParam, lParam, handled);
        if (handled) {
            result = r;
            return true;
        }
    }
    result = 0;
    switch (msg) {
        case WM_PAINT:
            // wParam carries the render target. The message counts as consumed even when wParam is
            // 0.
            if (wParam) Paint(*reinterpret_cast<IRenderTarget*>(wParam));
            return true;
        case WM_SIZE:
            // Returns false so the window's own size handling still runs after the layout.
            m_bUpdateNeeded = true;
            UpdateLayout();
            return false;
        case kMsgAsyncNotify:
            DeliverAsyncNotifications();
            return true;
        case WM_TIMER:
            // Native ids come from SetTimer's counter. An id with no entry is left unconsumed for
            // the window.
            for (const Timer& t : m_timers) {
                if (t.nativeId == wParam) {
                    TEventUI e = MakeEvent(UIEVENT_TIMER, t.control, t.id, 0);
                    t.control->Event(e);
                    return true;
                }
            }
            return false;
        case WM_MOUSEMOVE:
        case WM_LBUTTONDOWN:
        case WM_LBUTTONDBLCLK:
        case WM_LBUTTONUP:
        case WM_RBUTTONDOWN:
        case WM_RBUTTONUP:
            DispatchMouse(msg, wParam, lParam);
            return false;
        case WM_MOUSELEAVE:
            // Ignored while a button is held, so the pressed control keeps its hover state.
            if (m_pEventHover && !m_pEventClick) {
                TEventUI e = MakeEvent(UIEVENT_MOUSELEAVE, m_pEventHover, 0, 0);
                m_pEventHover->Event(e);
                m_pEventHover = nullptr;
            }
            return false;
        case WM_MOUSEWHEEL: {
            // Uses the last known pointer position, not the wheel message's lParam.
            CControlUI* hit = FindControl(m_ptLastMousePos);
            if (hit) {
                TEventUI e = MakeEvent(UIEVENT_SCROLLWHEEL, hit, wParam, lParam);
                hit->Event(e);
            }
            return true;
        }
        case WM_KEYDOWN: {
            // On key presses the modifiers come from lParam flags, replacing the mouse's key
            // state.
            m_wKeyState = static_cast<WORD>(((lParam & KF_KIT_SHIFT) ? WPARAM{MK_SHIFT} : 0) |
                                            ((lParam & KF_KIT_CONTROL) ? WPARAM{MK_CONTROL} : 0));
            bool shift = (lParam & KF_KIT_SHIFT) != 0;
            switch (wParam) {
                case VK_TAB:
                    m_bFocusCues = true;
                    Invalidate(GetClientRect());
                    return FocusNextControl(!shift);
                case VK_ESCAPE:
                    // Consumed only when Escape acted; otherwise the key still reaches the focused
                    // control.
                    if (HandleEscape()) return true;
                    break;
                case VK_APPS:
                    return OpenContextMenuFromKeyboard();
                case VK_F10:
                    if (shift) return OpenContextMenuFromKeyboard();
                    break;
                case VK_UP:
                case VK_DOWN:
                case VK_LEFT:
                case VK_RIGHT:
                case VK_HOME:
                case VK_END:
                case VK_PRIOR:
                case VK_NEXT:
                case VK_SPACE:
                case VK_RETURN:
                    // A move in a list takes the ring along with the current row.
                    if (m_pFocus && !m_pFocus->GetInterface("Edit")) {
                        m_bFocusCues = true;
                        Invalidate(GetClientRect());
                    }
                    break;
                default:
                    break;
            }
        }
            // A keydown not consumed above also reaches the focused control, as do key-ups and
            // characters.
            [[fallthrough]];
        case WM_KEYUP:
        case WM_CHAR:
            if (m_pFocus) {
                int type = msg == WM_KEYDOWN ? UIEVENT_KEYDOWN
                                             : (msg == WM_KEYUP ? UIEVENT_KEYUP : UIEVENT_CHAR);
                TEventUI e = MakeEvent(type, m_pFocus, wParam, lParam);
                // chKey holds only the low byte of wParam.
                e.chKey = static_cast<char>(wParam);
                m_pFocus->Event(e);
            }
            return false;
        case WM_SYSCHAR:
            // A shortcut consumes the message whatever Activate returns.
            if (CControlUI* c = FindShortcut(static_cast<char>(wParam))) {
                c->Activate();
                return true;
            }
            return false;
        case WM_KILLFOCUS:
            return false;
        default:
            return false;
    }
}

}  // namespace DuiLib
