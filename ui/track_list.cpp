/*
 * Adds rubber-band drag selection to the kit's list. A press on the list or on one of its
 * CTrackListElementUI rows calls TrackBegin, each move calls TrackMove, and the release calls
 * TrackEnd, whichever of the two controls gets the event. TrackMove redraws the floating band,
 * scrolls near the body's edges and reselects the rows the band touches. TrackEnd hides the band
 * and reports the range. m_iFirstHit and m_iLastHit carry that range between calls, and they are
 * cleared whenever rows are removed or the model resets.
 */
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

// A drag starts only with "dragselect" on, a multi-select list, and neither Ctrl nor Shift held.
// With a modifier, the click keeps the Ctrl/Shift selection handled by the row. Without a paint
// manager no key can be read, so the drag is allowed.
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
    // The start is stored in content coordinates: the scroll offset is added here and the current
    // one subtracted in TrackMove, so the band's start stays on the same row while the drag
    // scrolls. Example: a press at y=100 with scroll 40 stores 140; after scrolling to 60 the
    // start is drawn at y=80.
    m_iTrackStartY = y + static_cast<int>(GetScrollPos().cy);
    int index = FindRowAt(x, y);
    UnSelectAllItems();
    // Tracking stays on without a row: a drag from the empty area still selects.
    if (index < 0) return;
    SetAnchor(index);
    m_iFirstHit = m_iLastHit = index;
    MarkRange(index, index);
}

void CTrackListUI::TrackMove(int x, int y) {
    // The flags are checked directly, not through DragAllowed, so pressing Ctrl or Shift in the
    // middle of a drag does not stop it.
    if (!m_bDragSelect || !IsMultiSelect() || !m_bTracking) return;
    int y0 = m_iTrackStartY - static_cast<int>(GetScrollPos().cy);
    // Inclusive on both ends, so a drag straight down still has width.
    RECT band{std::min(m_iTrackStartX, x), std::min(y0, y), std::max(m_iTrackStartX, x) + 1,
              std::max(y0, y) + 1};
    // The band is a child of the list, so its float position is relative to m_rcItem. Example: a
    // window rect at (300,200) in a list at (100,50) becomes (200,150).
    m_pBand->SetFloatPos(OffsetRect(band, -m_rcItem.left, -m_rcItem.top));
    m_pBand->SetVisible(true);

    RECT body = GetList()->GetPos();
    SIZE pos = GetScrollPos();
    if (y < body.top + kEdgeZone && pos.cy > 0) {
        SetScrollPos(SIZE{pos.cx, pos.cy - kEdgeStep});
    } else if (y > body.bottom - kEdgeZone && pos.cy <= GetScrollRange().cy) {
        SetScrollPos(SIZE{pos.cx, pos.cy + kEdgeStep});
    }

    // The rows the band touches (the band holds the pointer).
    int first = -1, last = -1;
    // RowsInRect leaves -1 when no row touches the band. The selection is rebuilt from nothing on
    // each move, so rows the band leaves become unselected.
    RowsInRect(band, &first, &last);
    m_iFirstHit = first;
    m_iLastHit = last;
    UnSelectAllItems();
    if (first >= 0) MarkRange(first, last);
}

// The row under the release wins; a release outside any row uses the last row the band touched.
// ITEMSELECT carries that row and the topmost row hit. Example: a drag from row 2 down to row 7
// sends (7, 2). Nothing is sent when no row was hit since the press.
void CTrackListUI::TrackEnd(int x, int y) {
    if (!m_bDragSelect || !IsMultiSelect()) return;
    m_bTracking = false;
    m_pBand->SetFloatPos(RECT{0, 0, 0, 0});
    m_pBand->SetVisible(false);
    int index = FindRowAt(x, y);
    if (index < 0) index = m_iLastHit;
    const int first = m_iFirstHit;
    m_iFirstHit = m_iLastHit = -1;
    if (index < 0 || first < 0) return;
    SetCurrent(index);
    if (m_pManager) m_pManager->SendNotify(this, DUI_MSGTYPE_ITEMSELECT, index, first);
}

bool CTrackListUI::RemoveAt(int index) {
    // A drag never keeps rows that are gone.
    m_iFirstHit = m_iLastHit = -1;
    return CListUI::RemoveAt(index);
}

void CTrackListUI::ModelReset() {
    m_iFirstHit = m_iLastHit = -1;
    CListUI::ModelReset();
}

void CTrackListUI::RemoveAll() {
    m_iFirstHit = m_iLastHit = -1;
    CListUI::RemoveAll();
}

// The walk goes from the control under the point up through its parents, and the first list item
// found decides. A row owned by another list gives -1, not its index.
int CTrackListUI::FindRowAt(int x, int y) {
    if (!m_pManager) return -1;
    for (CControlUI* c = m_pManager->FindControl(POINT{x, y}); c; c = c->GetParent()) {
        IListItemUI* item = AsListItem(c);
        if (!item) continue;
        if (item->GetOwner() != static_cast<IListOwnerUI*>(this)) return -1;
        return GetItemIndex(c);
    }
    return -1;
}

std::string_view CTrackListElementUI::GetClass() const { return "TrackListElement"; }

// A row takes the press itself and drives its owner's tracking. A plain press selects this row
// alone, a Ctrl/Shift press adds it through SelectMultiItem, and then TrackBegin runs, which does
// nothing while a modifier is held.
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
            // Press, release and move return here without reaching the base row, so the base row's
            // own click selection never runs on top of these rules.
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
