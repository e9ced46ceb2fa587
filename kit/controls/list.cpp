#include "kit/controls/list.h"

#include <algorithm>

#include "kit/messages.h"
#include "kit/paint_manager.h"

namespace DuiLib {

namespace {

IListItemUI* AsListItem(CControlUI* c) {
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
            RECT sep{m_rcItem.right - std::max(m_iSepWidth, 0) - 2, m_rcItem.top, m_rcItem.right,
                     m_rcItem.bottom};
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

void CListBodyUI::SetScrollPos(SIZE pos) { CVerticalLayoutUI::SetScrollPos(pos); }

bool CListBodyUI::SortItems(CompareFunc compare, UINT_PTR data) {
    if (!compare) return false;
    std::stable_sort(m_items.begin(), m_items.end(), [&](CControlUI* a, CControlUI* b) {
        return compare(reinterpret_cast<UINT_PTR>(a), reinterpret_cast<UINT_PTR>(b), data) < 0;
    });
    NeedUpdate();
    return true;
}

// ---- list ----

CListUI::CListUI() : m_pHeader(new CListHeaderUI), m_pList(new CListBodyUI(this)) {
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
        int at = CVerticalLayoutUI::GetItemIndex(m_pHeader);
        CVerticalLayoutUI::Remove(m_pHeader);
        m_pHeader = header;
        return CVerticalLayoutUI::AddAt(header, at < 0 ? 0 : at);
    }
    if (control->GetInterface("ListHeaderItem")) return m_pHeader->Add(control);
    if (index < 0 || index > m_pList->GetCount()) return false;
    if (IListItemUI* item = AsListItem(control)) {
        item->SetOwner(this);
        item->SetIndex(index);
    }
    if (!m_pList->AddAt(control, index)) return false;
    if (index < m_pList->GetCount() - 1) ReindexFrom(index + 1);
    return true;
}

void CListUI::ReindexFrom(int index) {
    for (int i = index; i < m_pList->GetCount(); ++i) {
        if (IListItemUI* item = AsListItem(m_pList->GetItemAt(i))) item->SetIndex(i);
    }
}

bool CListUI::Remove(CControlUI* control) {
    int index = m_pList->GetItemIndex(control);
    if (index < 0) return CVerticalLayoutUI::Remove(control);
    return RemoveAt(index);
}

bool CListUI::RemoveAt(int index) {
    CControlUI* row = m_pList->GetItemAt(index);
    if (!row) return false;
    std::vector<int> sel;
    for (int i : m_aSelItems) {
        if (i < index)
            sel.push_back(i);
        else if (i > index)
            sel.push_back(i - 1);
    }
    m_aSelItems = sel;
    if (m_iCurSel == index)
        m_iCurSel = -1;
    else if (m_iCurSel > index)
        --m_iCurSel;
    if (m_iAnchor == index)
        m_iAnchor = -1;
    else if (m_iAnchor > index)
        --m_iAnchor;
    m_pList->Remove(row);
    ReindexFrom(index);
    return true;
}

void CListUI::RemoveAll() {
    m_iCurSel = -1;
    m_iAnchor = -1;
    m_aSelItems.clear();
    m_pList->RemoveAll();
}

CControlUI* CListUI::GetItemAt(int index) const { return m_pList->GetItemAt(index); }
int CListUI::GetItemIndex(CControlUI* control) const { return m_pList->GetItemIndex(control); }
int CListUI::GetCount() const { return m_pList->GetCount(); }

bool CListUI::SetItemIndex(CControlUI* control, int index) {
    int from = m_pList->GetItemIndex(control);
    if (from < 0 || index < 0 || index >= GetCount()) return false;
    auto& items = m_pList->Items();
    std::vector<CControlUI*> before(items.begin(), items.end());
    m_pList->SetItemIndex(control, index);
    // Map every index through the move.
    auto remap = [&](int i) {
        if (i < 0) return i;
        return m_pList->GetItemIndex(before[i]);
    };
    for (int& i : m_aSelItems) i = remap(i);
    m_iCurSel = remap(m_iCurSel);
    m_iAnchor = remap(m_iAnchor);
    ReindexFrom(0);
    return true;
}

bool CListUI::IsSelectedIndex(int index) const {
    return std::find(m_aSelItems.begin(), m_aSelItems.end(), index) != m_aSelItems.end();
}

void CListUI::AddToSelection(int index) {
    if (!IsSelectedIndex(index)) m_aSelItems.push_back(index);
}

void CListUI::RemoveFromSelection(int index) {
    m_aSelItems.erase(std::remove(m_aSelItems.begin(), m_aSelItems.end(), index),
                      m_aSelItems.end());
}

void CListUI::SetMultiSelect(bool multi) {
    m_bMultiSel = multi;
    if (!multi && m_aSelItems.size() > 1) SelectItem(m_iCurSel, false, false);
}

bool CListUI::SelectItem(int index, bool takeFocus, bool triggerEvent) {
    (void)triggerEvent;
    m_iAnchor = index;
    // Deselect every selected row except `index`.
    std::vector<int> others;
    for (int i : m_aSelItems) {
        if (i != index) others.push_back(i);
    }
    for (int i : others) {
        if (IListItemUI* item = AsListItem(GetItemAt(i))) item->Select(false, false);
        RemoveFromSelection(i);
    }
    if (index < 0) {
        // Nothing selected any more, so no current row either.
        m_iCurSel = -1;
        return false;
    }
    if (IsSelectedIndex(index)) {
        // One of several selected rows stays as the only one, and is current.
        if (m_iCurSel != index) {
            m_iCurSel = index;
            EnsureVisible(index);
            if (takeFocus) GetItemAt(index)->SetFocus();
            if (m_pManager) m_pManager->SendNotify(this, DUI_MSGTYPE_ITEMSELECT, index, 0);
        }
        return true;
    }
    CControlUI* row = GetItemAt(index);
    IListItemUI* item = AsListItem(row);
    if (!item || !item->Select(true, triggerEvent)) return false;
    int old = m_iCurSel;
    m_iCurSel = index;
    AddToSelection(index);
    EnsureVisible(index);
    if (takeFocus) row->SetFocus();
    if (m_iCurSel != old && m_pManager)
        m_pManager->SendNotify(this, DUI_MSGTYPE_ITEMSELECT, index, 0);
    return true;
}

bool CListUI::SelectMultiItem(int index, bool takeFocus, bool triggerEvent) {
    if (!m_bMultiSel) return SelectItem(index, takeFocus, triggerEvent);
    if (index < 0) {
        UnSelectAllItems();
        return true;
    }
    if (m_iAnchor == -1) m_iAnchor = m_iCurSel != -1 ? m_iCurSel : index;
    CControlUI* row = GetItemAt(index);
    IListItemUI* item = AsListItem(row);
    if (!row || !row->IsEnabled() || !item) return false;
    bool ctrl = m_pManager && m_pManager->IsKeyDown(VK_CONTROL);
    bool shift = m_pManager && m_pManager->IsKeyDown(VK_SHIFT);
    if (ctrl) {
        if (IsSelectedIndex(index)) {
            if (!item->SelectMulti(false)) return false;
            if (m_iCurSel == index) m_iCurSel = -1;
            RemoveFromSelection(index);
            return true;
        }
    } else if (shift) {
        UnSelectAllItems();
        int lo = std::min(index, m_iAnchor), hi = std::max(index, m_iAnchor);
        for (int i = lo; i <= hi; ++i) {
            CControlUI* r = GetItemAt(i);
            IListItemUI* it = AsListItem(r);
            if (r && r->IsEnabled() && it && it->SelectMulti(true)) AddToSelection(i);
        }
        m_iCurSel = index;
        EnsureVisible(index);
        if (takeFocus) row->SetFocus();
        if (m_pManager) m_pManager->SendNotify(this, DUI_MSGTYPE_ITEMSELECT, index, m_iAnchor);
        return true;
    }
    if (!item->SelectMulti(true)) return false;
    m_iCurSel = index;
    AddToSelection(index);
    EnsureVisible(index);
    if (takeFocus) row->SetFocus();
    if (m_pManager) m_pManager->SendNotify(this, DUI_MSGTYPE_ITEMSELECT, index, 0);
    return true;
}

bool CListUI::UnSelectItem(int index, bool others) {
    if (others) {
        std::vector<int> sel = m_aSelItems;
        for (int i : sel) {
            if (i == index) continue;
            if (IListItemUI* item = AsListItem(GetItemAt(i))) item->SelectMulti(false);
            RemoveFromSelection(i);
        }
        return true;
    }
    if (!IsSelectedIndex(index)) return false;
    if (IListItemUI* item = AsListItem(GetItemAt(index))) item->SelectMulti(false);
    RemoveFromSelection(index);
    if (m_iCurSel == index) m_iCurSel = -1;
    return true;
}

void CListUI::SelectAllItems() {
    for (int i = 0; i < GetCount(); ++i) {
        CControlUI* r = GetItemAt(i);
        IListItemUI* it = AsListItem(r);
        if (r && r->IsEnabled() && it && it->SelectMulti(true)) AddToSelection(i);
    }
}

void CListUI::UnSelectAllItems() {
    for (int i : m_aSelItems) {
        CControlUI* r = GetItemAt(i);
        if (r && r->IsEnabled()) {
            if (IListItemUI* it = AsListItem(r)) it->SelectMulti(false);
        }
    }
    m_aSelItems.clear();
    m_iCurSel = -1;
}

int CListUI::GetNextSelItem(int index) const {
    if (m_aSelItems.empty()) return -1;
    if (index < 0) return m_aSelItems.front();
    auto it = std::find(m_aSelItems.begin(), m_aSelItems.end(), index);
    if (it == m_aSelItems.end() || it + 1 == m_aSelItems.end()) return -1;
    return *(it + 1);
}

SIZE CListUI::GetScrollPos() const { return m_pList->GetScrollPos(); }
SIZE CListUI::GetScrollRange() const { return m_pList->GetScrollRange(); }
void CListUI::SetScrollPos(SIZE pos) { m_pList->SetScrollPos(pos); }

void CListUI::EnsureVisible(int index) {
    if (m_pManager) m_pManager->UpdateLayout();
    CControlUI* row = GetItemAt(index);
    if (row && !IsRectEmpty(m_pList->GetPos())) m_pList->EnsureVisible(row->GetPos());
}

bool CListUI::SortItems(CListBodyUI::CompareFunc compare, UINT_PTR data) {
    std::vector<CControlUI*> before(m_pList->Items());
    if (!m_pList->SortItems(compare, data)) return false;
    auto remap = [&](int i) { return i < 0 ? i : m_pList->GetItemIndex(before[i]); };
    for (int& i : m_aSelItems) i = remap(i);
    m_iCurSel = remap(m_iCurSel);
    m_iAnchor = remap(m_iAnchor);
    ReindexFrom(0);
    return true;
}

int CListUI::KeyTarget(int vk) const {
    int count = GetCount();
    auto shown = [this](int i) {
        CControlUI* row = GetItemAt(i);
        return row && row->IsVisible() && row->IsEnabled();
    };
    // The next shown row from `from` in direction `step`, at most `n` rows on
    // (the last one found when fewer are left).
    auto walk = [&](int from, int step, int n) {
        int found = -1;
        for (int i = from + step; i >= 0 && i < count && n > 0; i += step) {
            if (!shown(i)) continue;
            found = i;
            --n;
        }
        return found;
    };
    int page = 1;
    if (CControlUI* row = GetItemAt(m_iCurSel >= 0 ? m_iCurSel : 0)) {
        long rowHeight = row->GetHeight() > 0 ? row->GetHeight() : 1;
        page = std::max(1L, (m_pList->GetPos().bottom - m_pList->GetPos().top) / rowHeight - 1);
    }
    switch (vk) {
        case VK_UP:
            return m_iCurSel < 0 ? walk(-1, 1, 1) : walk(m_iCurSel, -1, 1);
        case VK_DOWN:
            return walk(m_iCurSel, 1, 1);
        case VK_HOME:
            return walk(-1, 1, 1);
        case VK_END:
            return walk(count, -1, 1);
        case VK_PRIOR:
            return m_iCurSel < 0 ? walk(-1, 1, 1) : walk(m_iCurSel, -1, page);
        case VK_NEXT:
            return walk(m_iCurSel, 1, page);
        default:
            return -1;
    }
}

bool CListUI::MoveByKey(int vk) {
    int target = KeyTarget(vk);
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
    if (name == "ListItem") return static_cast<IListItemUI*>(this);
    if (name == "ListContainerElement") return this;
    return CHorizontalLayoutUI::GetInterface(name);
}

void CListContainerElementUI::SetOwner(CControlUI* owner) {
    m_pOwner = owner ? static_cast<IListOwnerUI*>(owner->GetInterface("IListOwner")) : nullptr;
}

bool CListContainerElementUI::Select(bool select, bool triggerEvent) {
    if (!IsEnabled()) return false;
    if (select == m_bSelected) return true;
    m_bSelected = select;
    Invalidate();
    // Last: the notification this may send can remove the row.
    if (select && m_pOwner) m_pOwner->SelectItem(m_iIndex, false, triggerEvent);
    return true;
}

bool CListContainerElementUI::SelectMulti(bool select) {
    if (!IsEnabled()) return false;
    if (select == m_bSelected) return true;
    m_bSelected = select;
    Invalidate();
    return true;
}

void CListContainerElementUI::SetVisible(bool visible) {
    CHorizontalLayoutUI::SetVisible(visible);
    if (!IsVisible() && m_bSelected) {
        m_bSelected = false;
        if (m_pOwner) m_pOwner->SelectItem(-1);
    }
}

void CListContainerElementUI::SetEnabled(bool enabled) {
    CHorizontalLayoutUI::SetEnabled(enabled);
    if (!enabled) m_bHot = false;
}

void CListContainerElementUI::DoEvent(TEventUI& event) {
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
    if (!IntersectRect(&clip, rcPaint, m_rcItem)) return true;
    return CHorizontalLayoutUI::DoPaint(rt, rcPaint);
}

void CListContainerElementUI::PaintStatusImage(IRenderTarget& rt) {
    if (!m_pOwner) return;
    TListInfoUI* info = m_pOwner->GetListInfo();
    DWORD bk = info->dwBkColor;
    const std::string* image = &info->sBkImage;
    if (!IsEnabled()) {
        if (info->dwDisabledBkColor) bk = info->dwDisabledBkColor;
    } else if (m_bSelected) {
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
        if (c->GetFixedHeight()) top = inner.top + (RectHeight(inner) - h) / 2;
        c->SetPos(RECT{col.left + pad.left, top, col.right - pad.right, top + h}, false);
    }
}

}  // namespace DuiLib
