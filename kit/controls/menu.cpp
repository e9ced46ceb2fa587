/*
 * Builds popup menus from three types. CMenuUI is a list with no header and no scroll bar, sized
 * to fit its entries. CMenuElementUI is one entry, and it reports a release inside it as an item
 * click. CMenuWnd is the popup window: it loads a layout, places itself on the work area and turns
 * a pick into WM_MENU_COMMAND for the owner. Picks arrive through Notify (mouse), WM_KEYDOWN
 * (Enter or Space on the list's current row) or Choose, and all go through Pick, which acts at
 * most once per menu because of m_chosen. A file-level pointer tracks the open menu: Show closes
 * the previous one, and OnFinalMessage clears the pointer before the window deletes itself.
 */
#include "kit/controls/menu.h"

#include <algorithm>

#include "kit/backend.h"
#include "kit/markup.h"

namespace DuiLib {

namespace {
// The one open menu. Show sets it only after creation succeeds, and OnFinalMessage clears it only
// when it still points at the closing window, since a newer menu may already have replaced it.
CMenuWnd* g_current = nullptr;
}  // namespace

CMenuUI::CMenuUI() {
    m_pHeader->SetVisible(false);
    m_pList->EnableScrollBar(false);
    // Selected rows get no background, so only the hovered entry is tinted.
    m_ListInfo.dwSelectedBkColor = 0;
    m_ListInfo.dwHotBkColor = 0xFFE8F4FF;
    m_ListInfo.uTextStyle = DT_VCENTER | DT_SINGLELINE | DT_LEFT;
}

std::string_view CMenuUI::GetClass() const { return "Menu"; }

void* CMenuUI::GetInterface(std::string_view name) {
    if (name == "Menu") return this;
    return CListUI::GetInterface(name);
}

SIZE CMenuUI::EstimateSize(SIZE available) {
    // A fixed width wins over the entries' widths; otherwise the width is the widest visible entry
    // plus its horizontal padding. Heights add up: two visible 30-pixel entries with no padding
    // and an inset of 2 at top and bottom give 64.
    long width = m_cxyFixed.cx, height = 0;
    for (int i = 0; i < GetCount(); ++i) {
        CControlUI* c = GetItemAt(i);
        if (!c->IsVisible()) continue;
        SIZE sz = c->EstimateSize(available);
        RECT pad = c->GetPadding();
        height += sz.cy + pad.top + pad.bottom;
        if (m_cxyFixed.cx == 0) width = std::max(width, sz.cx + pad.left + pad.right);
    }
    height += m_rcInset.top + m_rcInset.bottom;
    if (m_cxyFixed.cx == 0) width += m_rcInset.left + m_rcInset.right;
    // A fixed height replaces the summed height entirely.
    if (m_cxyFixed.cy) height = m_cxyFixed.cy;
    return SIZE{width, height};
}

CMenuElementUI::CMenuElementUI() { SetFixedHeight(30); }

std::string_view CMenuElementUI::GetClass() const { return "MenuElement"; }

void* CMenuElementUI::GetInterface(std::string_view name) {
    if (name == "MenuElement") return this;
    return CListContainerElementUI::GetInterface(name);
}

SIZE CMenuElementUI::EstimateSize(SIZE available) {
    SIZE sz = m_cxyFixed;
    // Text is measured only when there is no fixed width and a backend and manager exist; the
    // height comes from the fixed height set in the constructor.
    if (sz.cx == 0 && Backend() && m_pManager) {
        TListInfoUI* info = m_pOwner ? m_pOwner->GetListInfo() : nullptr;
        int font = m_iFont >= 0 ? m_iFont : (info ? info->nFont : -1);
        RECT pad = m_rcTextPadding;
        // The rect is empty when the element's left plus right padding is not positive, and then
        // the list's shared text padding is used.
        if (info && IsRectEmpty(RECT{0, 0, pad.left + pad.right, 1})) pad = info->rcTextPadding;
        // Text width plus horizontal padding plus 16: text 40 wide with padding 4 and 4 gives 64.
        sz.cx = Backend()->MeasureText(m_sText, m_pManager->GetFont(font)).cx + pad.left +
                pad.right + 16;
    }
    (void)available;
    return sz;
}

void CMenuElementUI::DoEvent(TEventUI& event) {
    switch (event.Type) {
        // Presses are swallowed so the list does not select on press. The click is reported on
        // release, and only when the pointer is still over the entry and the entry is enabled.
        case UIEVENT_BUTTONDOWN:
            return;
        case UIEVENT_BUTTONUP:
            if (IsEnabled() && PtInRect(m_rcItem, event.ptMouse) && m_pManager)
                m_pManager->SendNotify(this, DUI_MSGTYPE_ITEMCLICK);
            return;
        default:
            break;
    }
    CListContainerElementUI::DoEvent(event);
}

void CMenuElementUI::PaintText(IRenderTarget& rt) {
    // The icon is drawn even when there is no owner list info or no text.
    if (!m_sIcon.empty()) DrawImage(rt, m_sIcon);
    TListInfoUI* info = m_pOwner ? m_pOwner->GetListInfo() : nullptr;
    if (!info || !m_pManager || m_sText.empty()) return;
    DWORD color = m_dwTextColor ? m_dwTextColor : info->dwTextColor;
    if (m_bHot && info->dwHotTextColor) color = info->dwHotTextColor;
    // The disabled colour overrides the hot colour, and a colour whose alpha byte is zero falls
    // back to the manager's default font colour.
    if (!IsEnabled()) color = info->dwDisabledTextColor ? info->dwDisabledTextColor : 0xFFA7A6AA;
    if (!(color >> 24)) color = m_pManager->GetDefaultFontColor();
    RECT pad = info->rcTextPadding;
    // The element's own padding is used if any side is non-zero; otherwise the list's padding
    // applies.
    if (m_rcTextPadding.left || m_rcTextPadding.top || m_rcTextPadding.right ||
        m_rcTextPadding.bottom)
        pad = m_rcTextPadding;
    RECT box{m_rcItem.left + pad.left, m_rcItem.top + pad.top, m_rcItem.right - pad.right,
             m_rcItem.bottom - pad.bottom};
    int font = m_iFont >= 0 ? m_iFont : info->nFont;
    rt.DrawText(m_sText, box, m_pManager->GetFont(font), color, info->uTextStyle);
}

AttrResult CMenuElementUI::SetAttribute(std::string_view name, std::string_view value) {
    if (name == "icon") return WithImage(value, [&](std::string s) { m_sIcon = std::move(s); });
    return CListContainerElementUI::SetAttribute(name, value);
}

CMenuWnd* CMenuWnd::Show(HWND owner, const std::string& xmlFile, POINT screenPoint) {
    // Only one menu is open at a time: the open one is closed as cancelled before the new one is
    // made.
    if (g_current) g_current->Close(IDCANCEL);
    auto* menu = new CMenuWnd;
    menu->m_xmlFile = xmlFile;
    menu->m_point = screenPoint;
    menu->m_owner = owner;
    // The window is created 10 by 10 at the point, and WM_CREATE resizes and moves it once the
    // layout is built. If creation fails, the object is deleted here and g_current is left
    // untouched.
    if (!menu->Create(owner, "", WS_POPUP, WS_EX_TOOLWINDOW | WS_EX_TOPMOST, screenPoint.x,
                      screenPoint.y, 10, 10)) {
        delete menu;
        return nullptr;
    }
    g_current = menu;
    menu->ShowWindow(true, true);
    return menu;
}

LRESULT CMenuWnd::HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
        case WM_CREATE: {
            m_pm.Init(this);
            CDialogBuilder builder;
            CControlUI* root = builder.Create(m_xmlFile, nullptr, &m_pm);
            // Returning -1 when the layout cannot be built fails the creation, so Show returns
            // nullptr.
            if (!root) return -1;
            m_pm.AttachDialog(root);
            m_pm.AddNotifier(this);
            SIZE sz = root->EstimateSize(SIZE{1000, 1000});
            SIZE init = m_pm.GetInitSize();
            // The layout's init size, when set, wins over the estimate; otherwise the estimate is
            // floored at 60 by 10.
            long w = init.cx > 0 ? init.cx : std::max(sz.cx, 60L);
            long h = init.cy > 0 ? init.cy : std::max(sz.cy, 10L);
            RECT area = GetWorkArea();
            long x = m_point.x, y = m_point.y;
            // Shifts the menu back inside the work area. Right and bottom are checked first, so
            // the left and top checks win when the menu is larger than the area. Example: area
            // right 1920, point x 1900 and width 100 give x 1820.
            if (x + w > area.right) x = area.right - w;
            if (y + h > area.bottom) y = area.bottom - h;
            if (x < area.left) x = area.left;
            if (y < area.top) y = area.top;
            MoveWindow(this, x, y, w, h);
            // The keyboard moves in the menu from the start.
            if (root->GetInterface("List")) m_pm.SetFocus(root);
            return 0;
        }
        case WM_KEYDOWN:
            if (wParam == VK_ESCAPE) {
                Close(IDCANCEL);
                return 0;
            }
            // Enter or Space picks the current entry (Up and Down move in
            // the menu's list, which holds the focus).
            if (wParam == VK_RETURN || wParam == VK_SPACE) {
                // The root is used only when it answers to "List"; Pick then rejects rows that are
                // not menu elements.
                auto* list = static_cast<CListUI*>(
                    m_pm.GetRoot() ? m_pm.GetRoot()->GetInterface("List") : nullptr);
                if (list && list->GetCurSel() >= 0) Pick(list->GetItemAt(list->GetCurSel()));
                return 0;
            }
            break;
        case WM_ACTIVATE:
            // Deactivation (wParam 0) cancels the menu unless a pick has already happened, because
            // closing after a pick also deactivates the window.
            if (wParam == 0 && !m_chosen) {
                Close(IDCANCEL);
                return 0;
            }
            break;
        default:
            break;
    }
    LRESULT result = 0;
    // Messages not handled above go to the paint manager first, then to the default window
    // handling.
    if (m_pm.MessageHandler(msg, wParam, lParam, result)) return result;
    return CWindowWnd::HandleMessage(msg, wParam, lParam);
}

bool CMenuWnd::Choose(const std::string& name) {
    if (name.empty()) return false;
    return Pick(m_pm.FindControl(name));
}

bool CMenuWnd::Pick(CControlUI* element) {
    // m_chosen makes Pick act only once: any later click, key or Choose returns false.
    if (!element || !element->GetInterface("MenuElement") || !element->IsEnabled() || m_chosen)
        return false;
    m_chosen = true;
    // The command is posted with the element's name before the menu closes and deletes itself.
    if (m_owner) PostMessageWithText(m_owner, WM_MENU_COMMAND, element->GetName(), 0);
    Close(IDOK);
    return true;
}

void CMenuWnd::Notify(TNotifyUI& msg) {
    if (msg.sType == DUI_MSGTYPE_ITEMCLICK) Pick(msg.pSender);
}

void CMenuWnd::OnFinalMessage(HWND) {
    if (g_current == this) g_current = nullptr;
    // This is the window's last message: the object deletes itself, so no pointer to it may be
    // used after it closes.
    delete this;
}

CMenuWnd* CMenuWnd::Current() { return g_current; }

}  // namespace DuiLib
