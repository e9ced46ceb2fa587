#include "ui/track_list.h"

#include <algorithm>

#include "kit/messages.h"
#include "kit/paint_manager.h"

namespace DuiLib {

namespace {

// Distance from the body's edges where a drag scrolls, and the step per move.
constexpr int kEdgeZone = 15;
constexpr int kEdgeStep = 5;

IListItemUI* AsListItem(CControlUI* c) {
    return c ? static_cast<IListItemUI*>(c->GetInterface("ListItem")) : nullptr;
}

bool IsMouseEvent(int type) {
    return type == UIEVENT_BUTTONDOWN || type == UIEVENT_BUTTONUP || type == UIEVENT_MOUSEMOVE ||
           type == UIEVENT_DBLCLICK || type == UIEVENT_RBUTTONDOWN || type == UIEVENT_CONTEXTMENU ||
           type == UIEVENT_MOUSEENTER || type == UIEVENT_MOUSELEAVE || type == UIEVENT_SCROLLWHEEL;
}

}  // namespace

CTrackListUI::CTrackListUI() : m_pBand(new CControlUI) {
    m_pBand->SetFloat(true);
    m_pBand->SetVisible(false);
    m_pBand->SetMouseEnabled(false);
    m_pBand->SetPosAttribute(RECT{0, 0, 0, 0});
    m_pBand->SetBorderSize(1);
    m_pBand->SetBorderColor(0xFF99C9EF);
    m_pBand->SetBkImage("track.png");
    // Into the list itself, after the header and the body: drawn above the rows.
    CVerticalLayoutUI::Add(m_pBand);
}

std::string_view CTrackListUI::GetClass() const { return "TrackList"; }

void* CTrackListUI::GetInterface(std::string_view name) {
    if (name == "TrackList") return this;
    return CListUI::GetInterface(name);
}

AttrResult CTrackListUI::SetAttribute(std::string_view name, std::string_view value) {
    if (name == "dragselect") {
        m_bDragSelect = value == "true";
        CListUI::SetAttribute(name, value);
        return AttrResult::kOk;
    }
    return CListUI::SetAttribute(name, value);
}

bool CTrackListUI::SelectItem(int index, bool takeFocus, bool triggerEvent) {
    return CListUI::SelectItem(index, takeFocus, triggerEvent);
}

bool CTrackListUI::SelectMultiItem(int index, bool takeFocus, bool triggerEvent) {
    return CListUI::SelectMultiItem(index, takeFocus, triggerEvent);
}

bool CTrackListUI::SelectRowMulti(int index) {
    CControlUI* row = GetItemAt(index);
    IListItemUI* item = AsListItem(row);
    if (!row || !row->IsEnabled() || !item || !item->SelectMulti(true)) return false;
    AddToSelection(index);
    return true;
}

bool CTrackListUI::DragAllowed() const {
    if (!m_bDragSelect || !IsMultiSelect()) return false;
    return !(m_pManager && (m_pManager->IsKeyDown(VK_CONTROL) || m_pManager->IsKeyDown(VK_SHIFT)));
}

void CTrackListUI::DoEvent(TEventUI& event) {
    if (!IsMouseEnabled() && IsMouseEvent(event.Type)) {
        CListUI::DoEvent(event);
        return;
    }
    if (IsEnabled()) {
        int x = static_cast<int>(event.ptMouse.x), y = static_cast<int>(event.ptMouse.y);
        switch (event.Type) {
            case UIEVENT_BUTTONDOWN:
                TrackBegin(x, y);
                break;
            case UIEVENT_BUTTONUP:
                TrackEnd(x, y);
                if (m_pManager) m_pManager->SendNotify(this, DUI_MSGTYPE_ITEMCLICK);
                break;
            case UIEVENT_MOUSEMOVE:
                TrackMove(x, y);
                break;
            default:
                break;
        }
    }
    CListUI::DoEvent(event);
}

void CTrackListUI::TrackBegin(int x, int y) {
    if (!DragAllowed()) return;
    m_bTracking = true;
    m_iTrackStartX = x;
    m_iTrackStartY = y + static_cast<int>(GetScrollPos().cy);
    CControlUI* row = FindRowAt(x, y);
    if (!row) {
        // Tracking stays on: a drag from the empty area still selects.
        UnSelectAllItems();
        return;
    }
    int index = GetItemIndex(row);
    m_iAnchor = index;
    m_pFirstHit = m_pLastHit = row;
    UnSelectAllItems();
    SelectRowMulti(index);
}

void CTrackListUI::TrackMove(int x, int y) {
    if (!m_bDragSelect || !IsMultiSelect() || !m_bTracking) return;
    int y0 = m_iTrackStartY - static_cast<int>(GetScrollPos().cy);
    // Inclusive on both ends, so a drag straight down still has width.
    RECT band{std::min(m_iTrackStartX, x), std::min(y0, y), std::max(m_iTrackStartX, x) + 1,
              std::max(y0, y) + 1};
    m_pBand->SetFloatPos(OffsetRect(band, -m_rcItem.left, -m_rcItem.top));
    m_pBand->SetVisible(true);

    RECT body = m_pList->GetPos();
    SIZE pos = GetScrollPos();
    if (y < body.top + kEdgeZone && pos.cy > 0) {
        SetScrollPos(SIZE{pos.cx, pos.cy - kEdgeStep});
    } else if (y > body.bottom - kEdgeZone && pos.cy <= GetScrollRange().cy) {
        SetScrollPos(SIZE{pos.cx, pos.cy + kEdgeStep});
    }

    CControlUI* first = nullptr;
    CControlUI* last = nullptr;
    POINT pointer{x, y};
    for (int i = 0; i < GetCount(); ++i) {
        CControlUI* row = GetItemAt(i);
        if (!row->IsVisible()) continue;
        RECT overlap;
        if (IntersectRect(&overlap, row->GetPos(), band) || PtInRect(row->GetPos(), pointer)) {
            if (!first) first = row;
            last = row;
        }
    }
    m_pFirstHit = first;
    m_pLastHit = last;
    UnSelectAllItems();
    if (first && last) {
        for (int i = GetItemIndex(first), end = GetItemIndex(last); i <= end; ++i)
            SelectRowMulti(i);
    }
}

void CTrackListUI::TrackEnd(int x, int y) {
    if (!m_bDragSelect || !IsMultiSelect()) return;
    m_bTracking = false;
    m_pBand->SetFloatPos(RECT{0, 0, 0, 0});
    m_pBand->SetVisible(false);
    CControlUI* row = FindRowAt(x, y);
    IListItemUI* item = AsListItem(row);
    if (!item || item->GetOwner() != static_cast<IListOwnerUI*>(this) || GetItemIndex(row) < 0)
        row = m_pLastHit;
    if (!row || !m_pFirstHit) return;
    int index = GetItemIndex(row);
    m_iCurSel = index;
    int first = GetItemIndex(m_pFirstHit);
    m_pFirstHit = m_pLastHit = nullptr;
    if (m_pManager) m_pManager->SendNotify(this, DUI_MSGTYPE_ITEMSELECT, index, first);
}

bool CTrackListUI::RemoveAt(int index) {
    // A drag never keeps pointers to rows that are gone.
    m_pFirstHit = m_pLastHit = nullptr;
    return CListUI::RemoveAt(index);
}

void CTrackListUI::RemoveAll() {
    m_pFirstHit = m_pLastHit = nullptr;
    CListUI::RemoveAll();
}

CControlUI* CTrackListUI::FindRowAt(int x, int y) {
    if (!m_pManager) return nullptr;
    for (CControlUI* c = m_pManager->FindControl(POINT{x, y}); c; c = c->GetParent()) {
        if (AsListItem(c)) return c;
    }
    return nullptr;
}

std::string_view CTrackListElementUI::GetClass() const { return "TrackListElement"; }

void CTrackListElementUI::DoEvent(TEventUI& event) {
    if (!IsMouseEnabled() && IsMouseEvent(event.Type)) {
        if (m_pOwner) m_pOwner->DoEvent(event);
        return;
    }
    auto* list = dynamic_cast<CTrackListUI*>(m_pOwner);
    if (!list) {
        CListHBoxElementUI::DoEvent(event);
        return;
    }
    int x = static_cast<int>(event.ptMouse.x), y = static_cast<int>(event.ptMouse.y);
    switch (event.Type) {
        case UIEVENT_BUTTONDOWN:
            if (IsEnabled()) {
                bool modifier = m_pManager && (m_pManager->IsKeyDown(VK_CONTROL) ||
                                               m_pManager->IsKeyDown(VK_SHIFT));
                if (!modifier)
                    Select();
                else
                    list->SelectMultiItem(m_iIndex, false, true);
                list->TrackBegin(x, y);
            }
            return;
        case UIEVENT_BUTTONUP:
            if (IsEnabled()) {
                list->TrackEnd(x, y);
                if (m_pManager) m_pManager->SendNotify(this, DUI_MSGTYPE_ITEMCLICK);
            }
            return;
        case UIEVENT_MOUSEMOVE:
            if (IsEnabled()) list->TrackMove(x, y);
            return;
        default:
            break;
    }
    CListHBoxElementUI::DoEvent(event);
}

}  // namespace DuiLib
