/*
 * Implements a list made of a header row and a scrolling body, with header items that resize by
 * dragging their separators and row elements that lay out their cells in the header's columns. The
 * list runs in one of two modes: plain rows added as child controls, or a model (IListModelUI)
 * whose rows are shown by a small pool of reused row controls that PlaceModelRows binds to the
 * rows in view. The selection lives in m_sel by row index, so each insert, removal, move or sort
 * remaps it. Rows report clicks and keys back through IListOwnerUI, and columns reach rows through
 * GetListInfo.
 */
#include "kit/controls/list.h"

#include <algorithm>
#include <unordered_map>

#include "kit/messages.h"
#include "kit/paint_manager.h"

namespace DuiLib {

namespace {

IListItemUI* AsListItem(CControlUI* c) {
    // Returns the row's list-item interface, or null for a null control or one that is not a list
    // item.
    return c ? static_cast<IListItemUI*>(c->GetInterface("ListItem")) : nullptr;
}

}  // namespace

// ---- header ----

CListHeaderUI::CListHeaderUI() = default;

std::string_view CListHeaderUI::GetClass() const { return "ListHeader"; }

void* CListHeaderUI::GetInterface(std::string_view name) {
    if (name == "ListHeader") return this;
    return CHorizontalLayoutUI::GetInterface(name);
}

SIZE CListHeaderUI::EstimateSize(SIZE available) {
    // Height comes from the fixed size, else from the first header item's estimate; width stays
    // the fixed one.
    SIZE sz = m_cxyFixed;
    if (sz.cy == 0 && !m_items.empty()) sz.cy = m_items[0]->EstimateSize(available).cy;
    return sz;
}

CListHeaderItemUI::CListHeaderItemUI() { m_uTextStyle = DT_VCENTER | DT_CENTER | DT_SINGLELINE; }

std::string_view CListHeaderItemUI::GetClass() const { return "ListHeaderItem"; }

void* CListHeaderItemUI::GetInterface(std::string_view name) {
    if (name == "ListHeaderItem") return this;
    return CControlUI::GetInterface(name);
}

void CListHeaderItemUI::DoEvent(TEventUI& event) {
    switch (event.Type) {
        case UIEVENT_BUTTONDOWN:
        case UIEVENT_DBLCLICK: {
            if (!IsEnabled()) return;
            // The hit zone is the separator plus 2 pixels to its left, and a negative separator
            // width counts as 0.
            RECT sep{m_rcItem.right - std::max(m_iSepWidth, 0) - 2, m_rcItem.top, m_rcItem.right,
                     m_rcItem.bottom};
            // A press on the separator of a draggable item starts a resize; a press anywhere else
            // pushes the item and sends headerclick.
            if (m_bDragable && m_iSepWidth > 0 && PtInRect(sep, event.ptMouse)) {
                m_bDragging = true;
                m_lDragStartX = event.ptMouse.x;
                m_iDragStartWidth = GetWidth();
            } else {
                m_bPushed = true;
                if (m_pManager) m_pManager->SendNotify(this, DUI_MSGTYPE_HEADERCLICK);
            }
            Invalidate();
            return;
        }
        case UIEVENT_MOUSEMOVE:
            if (m_bDragging) {
                // Width follows the drag offset from the press and never goes below 16: start 100
                // and drag 30 left gives 70, drag 90 left gives 16.
                int width = std::max(
                    16, m_iDragStartWidth + static_cast<int>(event.ptMouse.x - m_lDragStartX));
                if (width != GetFixedWidth()) {
                    SetFixedWidth(width);
                    // Rows follow the header's columns.
                    for (CControlUI* p = m_pParent; p; p = p->GetParent()) {
                        if (p->GetInterface("List")) {
                            p->NeedUpdate();
                            break;
                        }
                    }
                }
            }
            return;
        case UIEVENT_BUTTONUP:
            // A release ends both a drag and a push.
            m_bDragging = false;
            m_bPushed = false;
            Invalidate();
            return;
        case UIEVENT_MOUSEENTER:
            m_bHot = true;
            Invalidate();
            return;
        case UIEVENT_MOUSELEAVE:
            m_bHot = false;
            Invalidate();
            return;
        default:
            break;
    }
    CControlUI::DoEvent(event);
}

void CListHeaderItemUI::PaintStatusImage(IRenderTarget& rt) {
    const std::string* image = &m_sNormalImage;
    if (m_bPushed && !m_sPushedImage.empty())
        image = &m_sPushedImage;
    else if (m_bHot && !m_sHotImage.empty())
        image = &m_sHotImage;
    if (!image->empty()) DrawImage(rt, *image);
    // The separator fills the last m_iSepWidth pixels: its image if set, else its colour inset 6
    // pixels top and bottom, drawn only when the colour's top byte is nonzero.
    if (m_iSepWidth > 0) {
        RECT sep{m_rcItem.right - m_iSepWidth, m_rcItem.top, m_rcItem.right, m_rcItem.bottom};
        if (!m_sSepImage.empty())
            DrawImage(rt, m_sSepImage, &sep);
        else if (m_dwSepColor >> 24)
            rt.FillRect(RECT{sep.left, sep.top + 6, sep.right, sep.bottom - 6}, m_dwSepColor);
    }
}

void CListHeaderItemUI::PaintText(IRenderTarget& rt) {
    DrawControlText(rt, *this, m_rcItem, m_sText, m_dwTextColor);
}

const AttributeTable<CListHeaderItemUI>& CListHeaderItemUI::Attributes() {
    static const AttributeTable<CListHeaderItemUI> table = {
        {"dragable", BindBool<&CListHeaderItemUI::m_bDragable>},
        {"sepwidth", BindInt<&CListHeaderItemUI::m_iSepWidth>},
        {"sepcolor", BindColor<&CListHeaderItemUI::m_dwSepColor>},
        {"sepimage", BindImage<&CListHeaderItemUI::m_sSepImage>},
        {"normalimage", BindImage<&CListHeaderItemUI::m_sNormalImage>},
        {"hotimage", BindImage<&CListHeaderItemUI::m_sHotImage>},
        {"pushedimage", BindImage<&CListHeaderItemUI::m_sPushedImage>},
        {"focusedimage", AcceptImage},
    };
    return table;
}

AttrResult CListHeaderItemUI::SetAttribute(std::string_view name, std::string_view value) {
    return ApplyAttribute<CListHeaderItemUI, CControlUI>(Attributes(), *this, name, value);
}

// ---- body ----

void CListBodyUI::SetScrollPos(SIZE pos) {
    auto* list = static_cast<CListUI*>(m_pOwner);
    // Without a model, the base scrolls, and the list is told only if the vertical position
    // changed.
    if (!list->GetModel()) {
        SIZE before = m_szScrollPos;
        CVerticalLayoutUI::SetScrollPos(pos);
        if (before.cy != m_szScrollPos.cy) list->ViewChanged(ListViewChange::kScroll);
        return;
    }
    // With a model, horizontal scroll stays 0 and vertical is clamped to the range: range 500 and
    // a request of 620 give 500.
    pos.cx = 0;
    pos.cy = std::clamp(pos.cy, 0L, m_szScrollRange.cy);
    if (pos.cy == m_szScrollPos.cy) return;
    m_szScrollPos = pos;
    // The pool is placed again, and rebound if the first row changed, before the repaint.
    list->PlaceModelRows(m_rcItem);
    Invalidate();
    if (m_pManager) m_pManager->SendNotify(this, DUI_MSGTYPE_SCROLL, 0, 0, true);
    list->ViewChanged(ListViewChange::kScroll);
}

void CListBodyUI::SetPos(RECT rc, bool needInvalidate) {
    auto* list = static_cast<CListUI*>(m_pOwner);
    // In model mode the base layout is skipped: CControlUI::SetPos takes the rect and
    // PlaceModelRows positions the pooled rows.
    if (!list->GetModel()) {
        CVerticalLayoutUI::SetPos(rc, needInvalidate);
        return;
    }
    CControlUI::SetPos(rc, needInvalidate);
    list->PlaceModelRows(rc);
}

bool CListBodyUI::SortItems(CompareFunc compare, UINT_PTR data) {
    if (!compare) return false;
    // Stable, so rows that compare equal keep their order. compare receives the two row control
    // pointers cast to UINT_PTR plus data, and a negative result puts the first one first. Only
    // the children move; the selection and indexes are handled by CListUI::SortItems.
    std::stable_sort(m_items.begin(), m_items.end(), [&](CControlUI* a, CControlUI* b) {
        return compare(reinterpret_cast<UINT_PTR>(a), reinterpret_cast<UINT_PTR>(b), data) < 0;
    });
    NeedUpdate();
    return true;
}

void IListModelUI::Bind(int row, CControlUI* rowControl) const {
    // Sets the row's tag from the model. When the row is a container, each child cell gets the
    // model's text for its column, so the cell count follows the row control, not the model.
    rowControl->SetTag(Tag(row));
    auto* cells = static_cast<CContainerUI*>(rowControl->GetInterface("Container"));
    for (int c = 0; cells && c < cells->GetCount(); ++c) cells->GetItemAt(c)->SetText(Data(row, c));
}

// ---- list ----

CListUI::CListUI() : m_pHeader(new CListHeaderUI), m_pList(new CListBodyUI(this)) {
    // Added through the base class, because CListUI::Add would route the body into itself.
    m_pList->EnableScrollBar(true);
    CVerticalLayoutUI::Add(m_pHeader);
    CVerticalLayoutUI::Add(m_pList);
}

std::string_view CListUI::GetClass() const { return "List"; }

void* CListUI::GetInterface(std::string_view name) {
    if (name == "List") return this;
    if (name == "IList") return static_cast<IListUI*>(this);
    if (name == "IListOwner") return static_cast<IListOwnerUI*>(this);
    return CVerticalLayoutUI::GetInterface(name);
}

TListInfoUI* CListUI::GetListInfo() {
    // Columns are read from the header as it stands; the header is laid out
    // before the body, so rows placed in the same pass see the new columns.
    m_ListInfo.nColumns = std::min(m_pHeader->GetCount(), 32);
    for (int i = 0; i < m_ListInfo.nColumns; ++i) {
        CControlUI* h = m_pHeader->GetItemAt(i);
        m_ListInfo.rcColumn[i] = h->IsVisible() ? h->GetPos() : RECT{};
    }
    return &m_ListInfo;
}

bool CListUI::Add(CControlUI* control) { return AddAt(control, GetCount()); }

bool CListUI::AddAt(CControlUI* control, int index) {
    if (!control) return false;
    if (control->GetInterface("ListHeader")) {
        // A header from the layout replaces the built-in one.
        auto* header = static_cast<CListHeaderUI*>(control);
        // The new header takes the old one's slot, or slot 0 when the old one is not among the
        // children.
        int at = CVerticalLayoutUI::GetItemIndex(m_pHeader);
        CVerticalLayoutUI::Remove(m_pHeader);
        m_pHeader = header;
        return CVerticalLayoutUI::AddAt(header, at < 0 ? 0 : at);
    }
    // Header items go to the current header whatever index was asked.
    if (control->GetInterface("ListHeaderItem")) return m_pHeader->Add(control);
    // A model list's rows come from its model only.
    if (m_pModel) return false;
    // index may equal the body's count to append; anything outside 0 to count is refused.
    if (index < 0 || index > m_pList->GetCount()) return false;
    if (IListItemUI* item = AsListItem(control)) {
        item->SetOwner(this);
        item->SetIndex(index);
    }
    if (!m_pList->AddAt(control, index)) return false;
    // Only an insert before the end shifts rows. order gives, for each new position, the position
    // it held before, with the new row counted as if appended: 3 rows and index 1 give {0, 3, 1,
    // 2}. The new row is then unselected.
    if (index < m_pList->GetCount() - 1) {
        // Selected rows at or after the new one move down with their rows.
        std::vector<int> order;
        order.reserve(static_cast<size_t>(m_pList->GetCount()));
        for (int i = 0; i < m_pList->GetCount(); ++i)
            order.push_back(i < index ? i : i == index ? m_pList->GetCount() - 1 : i - 1);
        m_sel.Remap(order);
        m_sel.Set(index, false);
        ReindexFrom(index + 1);
    }
    return true;
}

void CListUI::ReindexFrom(int index) {
    // Tells each list-item row from index on its position; rows that are not list items are
    // skipped.
    for (int i = index; i < m_pList->GetCount(); ++i) {
        if (IListItemUI* item = AsListItem(m_pList->GetItemAt(i))) item->SetIndex(i);
    }
}

bool CListUI::Remove(CControlUI* control) {
    // In model mode, or for a control that is not a body row such as the header, removal goes to
    // the base layout and the selection is untouched.
    if (m_pModel) return CVerticalLayoutUI::Remove(control);
    int index = m_pList->GetItemIndex(control);
    if (index < 0) return CVerticalLayoutUI::Remove(control);
    return RemoveAt(index);
}

bool CListUI::RemoveAt(int index) {
    if (m_pModel) return false;
    CControlUI* row = m_pList->GetItemAt(index);
    if (!row) return false;
    // The selection shifts before the row leaves, then later rows are renumbered.
    m_sel.Removed(index);
    m_pList->Remove(row);
    ReindexFrom(index);
    return true;
}

void CListUI::RemoveAll() {
    m_sel.Reset();
    // A model list lets go of its model: it has no rows until one is set again.
    m_pModel = nullptr;
    m_makeRow = nullptr;
    m_iFirstShown = m_iShownCount = 0;
    m_pList->RemoveAll();
    ViewChanged(ListViewChange::kRefill);
}

CControlUI* CListUI::GetItemAt(int index) const {
    if (!m_pModel) return m_pList->GetItemAt(index);
    BindModelRows();
    // In model mode only rows in view have controls, and slot 0 holds row m_iFirstShown: with
    // first 40 and 10 shown, index 45 is slot 5 and index 50 returns null.
    if (index < m_iFirstShown || index >= m_iFirstShown + m_iShownCount) return nullptr;
    return m_pList->GetItemAt(index - m_iFirstShown);
}

int CListUI::GetItemIndex(CControlUI* control) const {
    if (!m_pModel) return m_pList->GetItemIndex(control);
    BindModelRows();
    int slot = m_pList->GetItemIndex(control);
    // A pooled control maps back to its model row; a spare one at or beyond m_iShownCount gives
    // -1.
    return slot >= 0 && slot < m_iShownCount ? m_iFirstShown + slot : -1;
}

// In model mode this is the model's row count, not the number of pooled controls.
int CListUI::GetCount() const { return m_pModel ? m_pModel->RowCount() : m_pList->GetCount(); }

bool CListUI::SetItemIndex(CControlUI* control, int index) {
    if (m_pModel) return false;
    int from = m_pList->GetItemIndex(control);
    if (from < 0 || index < 0 || index >= GetCount()) return false;
    // Moving row 0 to place 2 in four rows gives order {1, 2, 0, 3}. Every row is renumbered
    // because each one between the two places shifts.
    std::vector<int> order(static_cast<size_t>(GetCount()));
    for (int i = 0; i < GetCount(); ++i) order[static_cast<size_t>(i)] = i;
    order.erase(order.begin() + from);
    order.insert(order.begin() + index, from);
    m_pList->SetItemIndex(control, index);
    m_sel.Remap(order);
    ReindexFrom(0);
    return true;
}

const std::vector<int>& CListUI::GetSelectedIndexes() const {
    // Kept while the selection stays the same, so two calls in one
    // expression answer the same vector.
    std::vector<int> rows = m_sel.Rows();
    if (rows != m_selRows) m_selRows = std::move(rows);
    return m_selRows;
}

bool CListUI::IsSelectable(int index) const {
    // Every model row in range is selectable; a plain row must be enabled and a list item.
    if (index < 0 || index >= GetCount()) return false;
    if (m_pModel) return true;
    CControlUI* row = m_pList->GetItemAt(index);
    return row->IsEnabled() && AsListItem(row);
}

void CListUI::MarkItem(int index, bool selected) {
    // Only selecting is checked, so a row can always be deselected. An unchanged state returns
    // early, with no repaint.
    if (selected && !IsSelectable(index)) return;
    if (m_sel.Contains(index) == selected) return;
    m_sel.Set(index, selected);
    if (CControlUI* row = GetItemAt(index)) row->Invalidate();
}

void CListUI::MarkRange(int first, int last) {
    // Bounds are ordered and clipped to the rows there are: (7, -2) in a 5-row list marks 0 to 4.
    // The range adds to the selection and sends no notification.
    if (first > last) std::swap(first, last);
    first = std::max(first, 0);
    last = std::min(last, GetCount() - 1);
    if (first > last) return;
    if (m_pModel) {
        m_sel.Set(first, last, true);
    } else {
        for (int i = first; i <= last; ++i) {
            if (IsSelectable(i)) m_sel.Set(i, true);
        }
    }
    Invalidate();
}

void CListUI::SetMultiSelect(bool multi) {
    m_bMultiSel = multi;
    // Leaving multi-select keeps only the current row, or clears everything when there is none.
    if (!multi && m_sel.Count() > 1) SelectItem(m_sel.Current(), false, false);
}

bool CListUI::SelectItem(int index, bool takeFocus, bool triggerEvent) {
    (void)triggerEvent;
    // The anchor moves even if index proves unselectable below, so a later Shift-click ranges from
    // here.
    m_sel.SetAnchor(index);
    // Every selected row except `index` is deselected.
    const bool had = index >= 0 && m_sel.Contains(index);
    // Clearing happens only when some row other than index is selected: with rows 2 and 5 selected
    // and index 5, the count of 2 exceeds 1, so both are cleared and 5 is put back.
    if (m_sel.Count() > (had ? 1 : 0)) {
        m_sel.Clear();
        if (had) m_sel.Set(index, true);
        Invalidate();
    }
    if (index < 0) {
        // Nothing selected any more, so no current row either.
        m_sel.SetCurrent(-1);
        return false;
    }
    if (had) {
        // One of several selected rows stays as the only one, and is current.
        if (m_sel.Current() != index) {
            m_sel.SetCurrent(index);
            EnsureVisible(index);
            if (takeFocus)
                if (CControlUI* row = GetItemAt(index)) row->SetFocus();
            if (m_pManager) m_pManager->SendNotify(this, DUI_MSGTYPE_ITEMSELECT, index, 0);
        }
        return true;
    }
    if (!IsSelectable(index)) return false;
    int old = m_sel.Current();
    m_sel.Set(index, true);
    m_sel.SetCurrent(index);
    EnsureVisible(index);
    CControlUI* row = GetItemAt(index);
    if (row) row->Invalidate();
    if (takeFocus && row) row->SetFocus();
    // itemselect goes out only when the current row actually changes, and triggerEvent plays no
    // part in that.
    if (index != old && m_pManager) m_pManager->SendNotify(this, DUI_MSGTYPE_ITEMSELECT, index, 0);
    return true;
}

bool CListUI::SelectMultiItem(int index, bool takeFocus, bool triggerEvent) {
    if (!m_bMultiSel) return SelectItem(index, takeFocus, triggerEvent);
    if (index < 0) {
        UnSelectAllItems();
        return true;
    }
    // The anchor is set on first use: to the current row, or to index itself when there is none.
    if (m_sel.Anchor() == -1) m_sel.SetAnchor(m_sel.Current() != -1 ? m_sel.Current() : index);
    if (!IsSelectable(index)) return false;
    // The modifier keys are read from the manager when the call is made, not from any event.
    bool ctrl = m_pManager && m_pManager->IsKeyDown(VK_CONTROL);
    bool shift = m_pManager && m_pManager->IsKeyDown(VK_SHIFT);
    // Ctrl on a selected row deselects it and drops it as current. Ctrl on an unselected row falls
    // through to the plain add below.
    if (ctrl) {
        if (m_sel.Contains(index)) {
            MarkItem(index, false);
            if (m_sel.Current() == index) m_sel.SetCurrent(-1);
            return true;
        }
    } else if (shift) {
        UnSelectAllItems();
        MarkRange(index, m_sel.Anchor());
        m_sel.SetCurrent(index);
        EnsureVisible(index);
        if (takeFocus)
            if (CControlUI* row = GetItemAt(index)) row->SetFocus();
        if (m_pManager) m_pManager->SendNotify(this, DUI_MSGTYPE_ITEMSELECT, index, m_sel.Anchor());
        return true;
    }
    MarkItem(index, true);
    m_sel.SetCurrent(index);
    EnsureVisible(index);
    if (takeFocus)
        if (CControlUI* row = GetItemAt(index)) row->SetFocus();
    if (m_pManager) m_pManager->SendNotify(this, DUI_MSGTYPE_ITEMSELECT, index, 0);
    return true;
}

bool CListUI::UnSelectItem(int index, bool others) {
    // With others set, every row but index is cleared and index keeps its state. Without it, only
    // index is deselected, and false means it was not selected.
    if (others) {
        const bool had = m_sel.Contains(index);
        m_sel.Clear();
        if (had) m_sel.Set(index, true);
        Invalidate();
        return true;
    }
    if (!m_sel.Contains(index)) return false;
    MarkItem(index, false);
    if (m_sel.Current() == index) m_sel.SetCurrent(-1);
    return true;
}

void CListUI::SelectAllItems() { MarkRange(0, GetCount() - 1); }

void CListUI::UnSelectAllItems() {
    if (!m_sel.Empty()) Invalidate();
    m_sel.Clear();
    m_sel.SetCurrent(-1);
}

SIZE CListUI::GetScrollPos() const { return m_pList->GetScrollPos(); }
SIZE CListUI::GetScrollRange() const { return m_pList->GetScrollRange(); }
void CListUI::SetScrollPos(SIZE pos) { m_pList->SetScrollPos(pos); }

void CListUI::EnsureVisible(int index) {
    // Layout is brought up to date first so row rects are current, and a body not yet laid out
    // does nothing. A model row may have no control, so its rect comes from RowRect.
    if (m_pManager) m_pManager->UpdateLayout();
    if (IsRectEmpty(m_pList->GetPos())) return;
    if (m_pModel) {
        if (index >= 0 && index < GetCount()) m_pList->EnsureVisible(RowRect(index));
        return;
    }
    if (CControlUI* row = GetItemAt(index)) m_pList->EnsureVisible(row->GetPos());
}

bool CListUI::SortItems(CListBodyUI::CompareFunc compare, UINT_PTR data) {
    if (m_pModel) return false;
    std::vector<CControlUI*> before(m_pList->Items());
    if (!m_pList->SortItems(compare, data)) return false;
    // Each row's old index is found by pointer to build order[new] = old: rows A, B, C sorted to
    // C, A, B give {2, 0, 1}.
    std::unordered_map<CControlUI*, int> oldIndex;
    for (size_t i = 0; i < before.size(); ++i) oldIndex[before[i]] = static_cast<int>(i);
    std::vector<int> order;
    order.reserve(before.size());
    for (CControlUI* row : m_pList->Items()) order.push_back(oldIndex[row]);
    m_sel.Remap(order);
    ReindexFrom(0);
    ViewChanged(ListViewChange::kSort);
    return true;
}

// ---- model rows ----

void CListUI::SetModel(IListModelUI* model, std::function<CControlUI*()> makeRow) {
    m_pList->RemoveAll();
    m_pModel = model;
    m_makeRow = std::move(makeRow);
    m_iRowHeight = 0;
    if (m_pModel && m_makeRow) {
        // The first row control tells the row height.
        if (CControlUI* row = m_makeRow()) {
            m_iRowHeight = row->GetFixedHeight();
            if (IListItemUI* item = AsListItem(row)) item->SetOwner(this);
            m_pList->CContainerUI::AddAt(row, 0);
        }
    }
    // The height falls back to 24 when there is no factory, it returns null, or the row has no
    // fixed height.
    if (m_iRowHeight <= 0) m_iRowHeight = 24;
    ModelReset();
}

void CListUI::ModelReset() {
    // Clears the selection, forgets which rows the pool shows, forces a rebind and scrolls to the
    // top; the next layout then places rows.
    m_sel.Reset();
    m_iFirstShown = m_iShownCount = 0;
    m_bRebind = true;
    m_pList->m_szScrollPos = SIZE{};
    NeedUpdate();
    ViewChanged(ListViewChange::kRefill);
}

bool CListUI::ReorderRows(const std::vector<int>& order) {
    // order needs one entry per row. The model and the selection take the same order, so a
    // selected row stays selected at its new place.
    if (!m_pModel || static_cast<int>(order.size()) != GetCount()) return false;
    m_pModel->Reorder(order);
    m_sel.Remap(order);
    m_bRebind = true;
    NeedUpdate();
    ViewChanged(ListViewChange::kSort);
    return true;
}

void CListUI::BindModelRows() const {
    // Rows asked for before the next layout pass are placed now, so callers
    // see the rows of the model as it stands.
    if (m_bRebind && !IsRectEmpty(m_pList->GetPos()))
        const_cast<CListUI*>(this)->PlaceModelRows(m_pList->GetPos());
}

void CListUI::PlaceModelRows(RECT body) {
    const int count = GetCount();
    const long h = m_iRowHeight;
    RECT inner = m_pList->InnerRect();
    // The scroll range covers all rows: 1000 rows of 24 give 24000.
    m_pList->UpdateScrollRange(h * count);
    const long scroll = m_pList->m_szScrollPos.cy;
    // first is the row at the scroll top; shown runs to the row holding the last visible pixel.
    // With scroll 100, inner height 200 and h 24, first is 4, the last row is 299 / 24 = 12, and
    // shown is 9.
    const int first = static_cast<int>(scroll / h);
    int shown = 0;
    if (count > 0 && RectHeight(inner) > 0)
        shown = std::min(count, static_cast<int>((scroll + RectHeight(inner) - 1) / h) + 1) - first;
    shown = std::max(shown, 0);
    // The pool only grows, one control per visible row. It stops if the factory returns null, and
    // shown is then cut to the controls there are.
    while (m_pList->GetCount() < shown && m_makeRow) {
        CControlUI* row = m_makeRow();
        if (!row) break;
        if (IListItemUI* item = AsListItem(row)) item->SetOwner(this);
        m_pList->CContainerUI::AddAt(row, m_pList->GetCount());
    }
    shown = std::min(shown, m_pList->GetCount());
    // Cells are rebound only when asked or when the first row or the count changed; otherwise
    // controls are just moved.
    const bool rebind = m_bRebind || first != m_iFirstShown || shown != m_iShownCount;
    m_iFirstShown = first;
    m_iShownCount = shown;
    m_bRebind = false;
    for (int slot = 0; slot < m_pList->GetCount(); ++slot) {
        CControlUI* row = m_pList->GetItemAt(slot);
        IListItemUI* item = AsListItem(row);
        if (slot >= shown) {
            // A spare row control: no row, nowhere.
            if (item) item->SetIndex(-1);
            row->SetTag(0);
            row->SetPos(RECT{inner.left, inner.top, inner.left, inner.top}, false);
            continue;
        }
        const int index = first + slot;
        if (rebind) {
            if (item) item->SetIndex(index);
            m_pModel->Bind(index, row);
        }
        // A row sits at its full offset minus the scroll: row 4 with scroll 100 and h 24 starts 4
        // pixels above inner.top.
        long top = inner.top + index * h - scroll;
        row->SetPos(RECT{inner.left, top, inner.right, top + h}, false);
    }
    (void)body;
}

int CListUI::RowAtPoint(POINT pt) const {
    RECT inner = m_pList->InnerRect();
    // A point outside the body's inner rect gives -1. Model mode works the row out from the
    // scrolled y, and plain mode tests each visible row.
    if (!PtInRect(inner, pt)) return -1;
    if (m_pModel) {
        long y = pt.y - inner.top + m_pList->GetScrollPos().cy;
        int index = static_cast<int>(y / m_iRowHeight);
        return index < GetCount() ? index : -1;
    }
    for (int i = 0; i < GetCount(); ++i) {
        CControlUI* row = m_pList->GetItemAt(i);
        if (row->IsVisible() && PtInRect(row->GetPos(), pt)) return i;
    }
    return -1;
}

bool CListUI::RowsInRect(const RECT& rc, int* first, int* last) const {
    *first = *last = -1;
    if (m_pModel) {
        RECT inner = m_pList->InnerRect();
        if (GetCount() == 0 || rc.left >= inner.right || rc.right <= inner.left || rc.top >= rc.bottom)
            return false;
        const long h = m_iRowHeight;
        const long base = inner.top - m_pList->GetScrollPos().cy;  // where row 0 starts
        // floorDiv rounds toward minus infinity. A rect whose bottom is exactly row 0's top gives
        // hi -1 and no rows, where plain division would give 0 and report row 0.
        auto floorDiv = [](long a, long b) { return a >= 0 ? a / b : -((-a + b - 1) / b); };
        long lo = floorDiv(rc.top - base, h);
        // The rect's bottom is exclusive, hence the 1 taken off.
        long hi = floorDiv(rc.bottom - 1 - base, h);
        lo = std::max(lo, 0L);
        hi = std::min(hi, static_cast<long>(GetCount()) - 1);
        if (lo > hi) return false;
        *first = static_cast<int>(lo);
        *last = static_cast<int>(hi);
        return true;
    }
    // first and last are the first and last visible overlapping rows; hidden rows between them
    // still fall inside the span.
    for (int i = 0; i < GetCount(); ++i) {
        CControlUI* row = m_pList->GetItemAt(i);
        RECT overlap;
        if (!row->IsVisible() || !IntersectRect(&overlap, row->GetPos(), rc)) continue;
        if (*first < 0) *first = i;
        *last = i;
    }
    return *first >= 0;
}

RECT CListUI::RowRect(int index) const {
    if (!m_pModel) {
        CControlUI* row = m_pList->GetItemAt(index);
        return row ? row->GetPos() : RECT{};
    }
    // For a model row the rect is computed whether or not it is in view, so it may lie outside the
    // body.
    RECT inner = m_pList->InnerRect();
    long top = inner.top + static_cast<long>(index) * m_iRowHeight - m_pList->GetScrollPos().cy;
    return RECT{inner.left, top, inner.right, top + m_iRowHeight};
}

UINT_PTR CListUI::GetRowTag(int index) const {
    // Model mode asks the model; plain mode reads the row control. An out-of-range row gives 0
    // here and empty text below.
    if (m_pModel) return index >= 0 && index < GetCount() ? m_pModel->Tag(index) : 0;
    CControlUI* row = m_pList->GetItemAt(index);
    return row ? row->GetTag() : 0;
}

std::string CListUI::GetCellText(int index, int column) const {
    if (m_pModel) return index >= 0 && index < GetCount() ? m_pModel->Data(index, column) : std::string();
    auto* cells = static_cast<CContainerUI*>(
        m_pList->GetItemAt(index) ? m_pList->GetItemAt(index)->GetInterface("Container") : nullptr);
    CControlUI* cell = cells ? cells->GetItemAt(column) : nullptr;
    return cell ? cell->GetText() : std::string();
}

int CListUI::KeyTarget(int vk) const {
    int count = GetCount();
    auto shown = [this](int i) {
        if (m_pModel) return true;
        CControlUI* row = GetItemAt(i);
        return row && row->IsVisible() && row->IsEnabled();
    };
    // The next shown row from `from` in direction `step`, at most `n` rows on
    // (the last one found when fewer are left).
    auto walk = [&](int from, int step, int n) {
        int found = -1;
        if (m_pModel) {
            // Every model row is shown: straight to the row.
            int target = std::clamp(from + step * n, 0, count - 1);
            // -1 when the first step already leaves the list, so Down on the last row does
            // nothing. Otherwise it clamps: Page Down from row 95 of 100 with page 10 gives 99.
            if (count == 0 || from + step < 0 || from + step >= count) return -1;
            return target;
        }
        // Plain rows skip hidden and disabled ones and keep the last found, so Page Down near the
        // end lands on the last shown row.
        for (int i = from + step; i >= 0 && i < count && n > 0; i += step) {
            if (!shown(i)) continue;
            found = i;
            --n;
        }
        return found;
    };
    const int cur = m_sel.Current();
    int page = 1;
    long rowHeight = m_iRowHeight;
    if (!m_pModel) {
        CControlUI* row = GetItemAt(cur >= 0 ? cur : 0);
        rowHeight = row ? row->GetHeight() : 0;
    }
    if (m_pModel || GetItemAt(cur >= 0 ? cur : 0)) {
        if (rowHeight <= 0) rowHeight = 1;
        // A page is the body's height in rows minus one, at least 1: a 250-pixel body with
        // 24-pixel rows gives 10 - 1 = 9. A plain list measures the current row, or row 0.
        page = std::max(1L, (m_pList->GetPos().bottom - m_pList->GetPos().top) / rowHeight - 1);
    }
    switch (vk) {
        case VK_UP:
            // Up with no current row goes to the first row, as Home does.
            return cur < 0 ? walk(-1, 1, 1) : walk(cur, -1, 1);
        case VK_DOWN:
            // With no current row, cur is -1 and Down also lands on the first row.
            return walk(cur, 1, 1);
        case VK_HOME:
            return walk(-1, 1, 1);
        case VK_END:
            // End walks back from one past the last row.
            return walk(count, -1, 1);
        case VK_PRIOR:
            return cur < 0 ? walk(-1, 1, 1) : walk(cur, -1, page);
        case VK_NEXT:
            return walk(cur, 1, page);
        default:
            return -1;
    }
}

bool CListUI::MoveByKey(int vk) {
    int target = KeyTarget(vk);
    // Navigation keys count as handled even with no row to go to, so they stop here; other keys
    // return false.
    if (target < 0) return vk == VK_UP || vk == VK_DOWN || vk == VK_HOME || vk == VK_END ||
                           vk == VK_PRIOR || vk == VK_NEXT;
    // The click rules: Ctrl or Shift extend the selection of a multi-select
    // list, a plain move selects the one row.
    bool extend = IsMultiSelect() && m_pManager &&
                  (m_pManager->IsKeyDown(VK_CONTROL) || m_pManager->IsKeyDown(VK_SHIFT));
    if (extend)
        SelectMultiItem(target, true);
    else
        SelectItem(target, true);
    return true;
}

void CListUI::DoEvent(TEventUI& event) {
    switch (event.Type) {
        case UIEVENT_KEYDOWN:
            // The key goes through unsigned char so codes above 127 stay positive.
            if (MoveByKey(static_cast<int>(static_cast<unsigned char>(event.chKey)))) return;
            break;
        case UIEVENT_SCROLLWHEEL:
            m_pList->DoEvent(event);
            return;
        case UIEVENT_BUTTONDOWN:
        case UIEVENT_BUTTONUP:
        case UIEVENT_MOUSEMOVE:
        case UIEVENT_DBLCLICK:
            return;  // a list is where presses on it end
        default:
            break;
    }
    CVerticalLayoutUI::DoEvent(event);
}

const AttributeTable<CListUI>& CListUI::Attributes() {
    static const AttributeTable<CListUI> table = {
        {"header",
         [](CListUI& c, std::string_view v) {
             // Only the exact word hidden hides the header; any other value shows it.
             c.m_pHeader->SetVisible(v != "hidden");
             return AttrResult::kOk;
         }},
        {"headerbkimage",
         [](CListUI& c, std::string_view v) {
             return WithImage(v, [&](std::string s) { c.m_pHeader->SetBkImage(std::move(s)); });
         }},
        {"headerbkcolor",
         [](CListUI& c, std::string_view v) {
             return WithColor(v, [&](DWORD x) { c.m_pHeader->SetBkColor(x); });
         }},
        {"multiselect", BindBool<&CListUI::SetMultiSelect>},
        {"vscrollbar",
         [](CListUI& c, std::string_view v) {
             return WithBool(v, [&](bool b) { c.m_pList->EnableScrollBar(b); });
         }},
        {"hscrollbar", AcceptBool},
        {"scrollselect", AcceptBool},
        {"multiexpanding", AcceptBool},
        {"itemfont", BindInt<&CListUI::m_ListInfo, &TListInfoUI::nFont>},
        {"itemalign",
         [](CListUI& c, std::string_view v) {
             // The old alignment is cleared before the word is checked, so a
             // bad word leaves the items left-aligned (top-aligned below).
             UINT& s = c.m_ListInfo.uTextStyle;
             s &= ~kHAlignBits;
             return WithParsed(ParseHAlign(v), [&](UINT bits) { s |= bits; });
         }},
        {"itemvalign",
         [](CListUI& c, std::string_view v) {
             UINT& s = c.m_ListInfo.uTextStyle;
             s &= ~kVAlignBits;
             return WithParsed(ParseVAlign(v), [&](UINT bits) { s |= bits; });
         }},
        {"itemendellipsis",
         [](CListUI& c, std::string_view v) {
             // A value ParseBool reads as false clears the ellipsis, and this attribute never
             // reports an error.
             if (ParseBool(v))
                 c.m_ListInfo.uTextStyle |= DT_END_ELLIPSIS;
             else
                 c.m_ListInfo.uTextStyle &= ~DT_END_ELLIPSIS;
             return AttrResult::kOk;
         }},
        {"itemtextpadding", BindRect<&CListUI::m_ListInfo, &TListInfoUI::rcTextPadding>},
        {"itemtextcolor", BindColor<&CListUI::m_ListInfo, &TListInfoUI::dwTextColor>},
        {"itembkcolor", BindColor<&CListUI::m_ListInfo, &TListInfoUI::dwBkColor>},
        {"itembkimage", BindImage<&CListUI::m_ListInfo, &TListInfoUI::sBkImage>},
        {"itemselectedtextcolor",
         BindColor<&CListUI::m_ListInfo, &TListInfoUI::dwSelectedTextColor>},
        {"itemselectedbkcolor", BindColor<&CListUI::m_ListInfo, &TListInfoUI::dwSelectedBkColor>},
        {"itemselectedimage", BindImage<&CListUI::m_ListInfo, &TListInfoUI::sSelectedImage>},
        {"itemhottextcolor", BindColor<&CListUI::m_ListInfo, &TListInfoUI::dwHotTextColor>},
        {"itemhotbkcolor", BindColor<&CListUI::m_ListInfo, &TListInfoUI::dwHotBkColor>},
        {"itemhotimage", BindImage<&CListUI::m_ListInfo, &TListInfoUI::sHotImage>},
        {"itemdisabledtextcolor",
         BindColor<&CListUI::m_ListInfo, &TListInfoUI::dwDisabledTextColor>},
        {"itemdisabledbkcolor", BindColor<&CListUI::m_ListInfo, &TListInfoUI::dwDisabledBkColor>},
        {"itemlinecolor", BindColor<&CListUI::m_ListInfo, &TListInfoUI::dwLineColor>},
        {"itemshowrowline", BindBool<&CListUI::m_ListInfo, &TListInfoUI::bShowRowLine>},
        {"itemshowcolumnline", BindBool<&CListUI::m_ListInfo, &TListInfoUI::bShowColumnLine>},
        {"itemshowhtml", AcceptBool},
    };
    return table;
}

AttrResult CListUI::SetAttribute(std::string_view name, std::string_view value) {
    return ApplyAttribute<CListUI, CVerticalLayoutUI>(Attributes(), *this, name, value);
}

// ---- rows ----

std::string_view CListContainerElementUI::GetClass() const { return "ListContainerElement"; }

void* CListContainerElementUI::GetInterface(std::string_view name) {
    // ListItem answers with the IListItemUI part, which AsListItem and SetOwner rely on.
    if (name == "ListItem") return static_cast<IListItemUI*>(this);
    if (name == "ListContainerElement") return this;
    return CHorizontalLayoutUI::GetInterface(name);
}

void CListContainerElementUI::SetOwner(CControlUI* owner) {
    // The owner must answer IListOwner, or the row is left with no owner and Select, SelectMulti
    // and status painting do nothing.
    m_pOwner = owner ? static_cast<IListOwnerUI*>(owner->GetInterface("IListOwner")) : nullptr;
}

bool CListContainerElementUI::Select(bool select, bool triggerEvent) {
    if (!IsEnabled() || !m_pOwner) return false;
    // Already being in the asked state counts as success, with no repaint or owner call.
    if (select == IsSelected()) return true;
    Invalidate();
    if (!select) {
        m_pOwner->MarkItem(m_iIndex, false);
        return true;
    }
    // Last: the notification this may send can remove the row.
    m_pOwner->SelectItem(m_iIndex, false, triggerEvent);
    return true;
}

bool CListContainerElementUI::SelectMulti(bool select) {
    if (!IsEnabled() || !m_pOwner) return false;
    m_pOwner->MarkItem(m_iIndex, select);
    Invalidate();
    return true;
}

void CListContainerElementUI::SetVisible(bool visible) {
    // A selected row that goes out of sight leaves the selection (and the
    // list has no current row then).
    const bool wasShown = IsVisible();
    CHorizontalLayoutUI::SetVisible(visible);
    if (wasShown && !IsVisible() && IsSelected()) {
        m_pOwner->MarkItem(m_iIndex, false);
        m_pOwner->SelectItem(-1);
    }
}

void CListContainerElementUI::SetEnabled(bool enabled) {
    CHorizontalLayoutUI::SetEnabled(enabled);
    // A disabled row drops hot so it stops drawing highlighted.
    if (!enabled) m_bHot = false;
}

void CListContainerElementUI::DoEvent(TEventUI& event) {
    // With mouse input off, mouse-range events go to the owner list (or the base), but focus
    // events are still handled here.
    if (!IsMouseEnabled() && event.Type > UIEVENT__FIRST && event.Type < UIEVENT__LAST &&
        event.Type != UIEVENT_SETFOCUS && event.Type != UIEVENT_KILLFOCUS) {
        if (m_pOwner)
            m_pOwner->DoEvent(event);
        else
            CHorizontalLayoutUI::DoEvent(event);
        return;
    }
    switch (event.Type) {
        case UIEVENT_BUTTONDOWN:
            if (IsEnabled()) {
                // Modifiers come from the event's key state. Ctrl or Shift in a multi-select list
                // defer to the owner's rules, otherwise Select makes this the only row; itemclick
                // is sent either way.
                bool modifier = (event.wKeyState & (UIKEY_CONTROL | UIKEY_SHIFT)) != 0;
                if (modifier && m_pOwner && m_pOwner->IsMultiSelect())
                    m_pOwner->SelectMultiItem(m_iIndex);
                else
                    Select();
                if (m_pManager) m_pManager->SendNotify(this, DUI_MSGTYPE_ITEMCLICK);
            }
            return;
        case UIEVENT_DBLCLICK:
            if (IsEnabled() && m_pManager) m_pManager->SendNotify(this, DUI_MSGTYPE_ITEMDBCLICK);
            return;
        case UIEVENT_BUTTONUP:
        case UIEVENT_MOUSEMOVE:
            return;
        case UIEVENT_MOUSEENTER:
            if (IsEnabled()) {
                m_bHot = true;
                Invalidate();
            }
            return;
        case UIEVENT_MOUSELEAVE:
            if (m_bHot) {
                m_bHot = false;
                Invalidate();
            }
            return;
        case UIEVENT_KEYDOWN:
        case UIEVENT_SCROLLWHEEL:
        case UIEVENT_CONTEXTMENU:
            // Keys, wheel and context menu go to the owner so the list can move its selection or
            // scroll.
            if (m_pOwner) {
                m_pOwner->DoEvent(event);
                return;
            }
            break;
        default:
            break;
    }
    CHorizontalLayoutUI::DoEvent(event);
}

bool CListContainerElementUI::DoPaint(IRenderTarget& rt, const RECT& rcPaint) {
    RECT clip;
    // A row outside the dirty rect returns true without drawing.
    if (!IntersectRect(&clip, rcPaint, m_rcItem)) return true;
    return CHorizontalLayoutUI::DoPaint(rt, rcPaint);
}

void CListContainerElementUI::PaintStatusImage(IRenderTarget& rt) {
    if (!m_pOwner) return;
    // Colours come from the owner's shared TListInfoUI. Disabled keeps the normal colour when no
    // disabled colour is set, while selected and hot always replace it, so a zero one means no
    // fill.
    TListInfoUI* info = m_pOwner->GetListInfo();
    DWORD bk = info->dwBkColor;
    const std::string* image = &info->sBkImage;
    if (!IsEnabled()) {
        if (info->dwDisabledBkColor) bk = info->dwDisabledBkColor;
    } else if (IsSelected()) {
        bk = info->dwSelectedBkColor;
        if (!info->sSelectedImage.empty()) image = &info->sSelectedImage;
    } else if (m_bHot) {
        bk = info->dwHotBkColor;
        if (!info->sHotImage.empty()) image = &info->sHotImage;
    }
    if (bk >> 24) rt.FillRect(m_rcItem, bk);
    if (!image->empty()) DrawImage(rt, *image);
    if (info->bShowRowLine) {
        rt.FillRect(RECT{m_rcItem.left, m_rcItem.bottom - 1, m_rcItem.right, m_rcItem.bottom},
                    info->dwLineColor);
    }
    if (info->bShowColumnLine) {
        // A column line sits one pixel inside each column's right edge, except the last column,
        // and only where it falls strictly inside the row.
        for (int i = 0; i + 1 < info->nColumns; ++i) {
            long x = info->rcColumn[i].right - 1;
            if (x <= m_rcItem.left || x >= m_rcItem.right) continue;
            rt.FillRect(RECT{x, m_rcItem.top, x + 1, m_rcItem.bottom}, info->dwLineColor);
        }
    }
}

std::string_view CListHBoxElementUI::GetClass() const { return "ListHBoxElement"; }

void* CListHBoxElementUI::GetInterface(std::string_view name) {
    if (name == "ListHBoxElement") return this;
    return CListContainerElementUI::GetInterface(name);
}

void CListHBoxElementUI::SetPos(RECT rc, bool needInvalidate) {
    if (!m_pOwner) {
        CListContainerElementUI::SetPos(rc, needInvalidate);
        return;
    }
    // With an owner, visible non-floating children take the header's columns in order, each
    // spanning its column less its padding. Children beyond nColumns collapse to an empty rect at
    // the right edge.
    CControlUI::SetPos(rc, needInvalidate);
    TListInfoUI* info = m_pOwner->GetListInfo();
    RECT inner = InnerRect();
    int column = 0;
    for (CControlUI* c : m_items) {
        if (!c->IsVisible()) continue;
        if (c->IsFloat()) {
            PlaceFloat(c);
            continue;
        }
        RECT pad = c->GetPadding();
        if (column >= info->nColumns) {
            c->SetPos(RECT{inner.right, inner.top, inner.right, inner.top}, false);
            continue;
        }
        const RECT& col = info->rcColumn[column++];
        long h =
            c->GetFixedHeight() ? c->GetFixedHeight() : RectHeight(inner) - pad.top - pad.bottom;
        long top = inner.top + pad.top;
        // A fixed-height child is centred: inner height 30 and fixed height 20 put it 5 pixels
        // down. Other children fill the height less their top and bottom padding.
        if (c->GetFixedHeight()) top = inner.top + (RectHeight(inner) - h) / 2;
        c->SetPos(RECT{col.left + pad.left, top, col.right - pad.right, top + h}, false);
    }
}

}  // namespace DuiLib
