#pragma once

#include <string>
#include <vector>

#include "kit/attribute_table.h"
#include "kit/containers.h"

namespace DuiLib {

class CListHeaderUI;
class CListBodyUI;

// How rows draw themselves, shared by all rows of a list ("item…" attributes).
struct TListInfoUI {
    int nColumns = 0;
    RECT rcColumn[32]{};
    int nFont = -1;
    UINT uTextStyle = DT_VCENTER | DT_SINGLELINE;
    RECT rcTextPadding{};
    DWORD dwTextColor = 0;
    DWORD dwBkColor = 0;
    std::string sBkImage;
    DWORD dwSelectedTextColor = 0;
    DWORD dwSelectedBkColor = 0xFFC1E3FF;
    std::string sSelectedImage;
    DWORD dwHotTextColor = 0;
    DWORD dwHotBkColor = 0xFFE9F5FF;
    std::string sHotImage;
    DWORD dwDisabledTextColor = 0;
    DWORD dwDisabledBkColor = 0;
    DWORD dwLineColor = 0xFFE0E0E0;
    bool bShowRowLine = false;
    bool bShowColumnLine = false;
};

// The list side that rows talk to.
class IListOwnerUI {
  public:
    virtual ~IListOwnerUI() = default;
    virtual TListInfoUI* GetListInfo() = 0;
    virtual int GetCurSel() const = 0;
    virtual bool SelectItem(int index, bool takeFocus = false, bool triggerEvent = true) = 0;
    virtual bool SelectMultiItem(int index, bool takeFocus = false, bool triggerEvent = true) = 0;
    virtual bool IsMultiSelect() const = 0;
    virtual void DoEvent(TEventUI& event) = 0;
};

class IListUI : public IListOwnerUI {
  public:
    virtual CListHeaderUI* GetHeader() const = 0;
    virtual CContainerUI* GetList() const = 0;
};

// A row's side of the list.
class IListItemUI {
  public:
    virtual ~IListItemUI() = default;
    virtual int GetIndex() const = 0;
    virtual void SetIndex(int index) = 0;
    virtual IListOwnerUI* GetOwner() = 0;
    virtual void SetOwner(CControlUI* owner) = 0;
    virtual bool IsSelected() const = 0;
    // Marks the row and, when it was not selected, runs the owner's single select.
    virtual bool Select(bool select = true, bool triggerEvent = true) = 0;
    // Only marks the row (multi-select form): no notification, no call back.
    virtual bool SelectMulti(bool select = true) = 0;
};

// The strip of column headers.
class CListHeaderUI : public CHorizontalLayoutUI {
  public:
    CListHeaderUI();
    std::string_view GetClass() const override;
    void* GetInterface(std::string_view name) override;
    SIZE EstimateSize(SIZE available) override;
};

// One column header: its width is the column's; a press on it notifies
// "headerclick"; a draggable header is resized by its separator.
class CListHeaderItemUI : public CControlUI {
  public:
    CListHeaderItemUI();
    std::string_view GetClass() const override;
    void* GetInterface(std::string_view name) override;
    bool IsDragable() const { return m_bDragable; }
    void SetDragable(bool d) { m_bDragable = d; }
    int GetSepWidth() const { return m_iSepWidth; }
    void SetSepWidth(int w) {
        m_iSepWidth = w;
        Invalidate();
    }
    DWORD GetSepColor() const { return m_dwSepColor; }
    void DoEvent(TEventUI& event) override;
    AttrResult SetAttribute(std::string_view name, std::string_view value) override;
    void PaintStatusImage(IRenderTarget& rt) override;
    void PaintText(IRenderTarget& rt) override;

  private:
    static const AttributeTable<CListHeaderItemUI>& Attributes();
    bool m_bDragable = false;
    int m_iSepWidth = 0;
    DWORD m_dwSepColor = 0;
    std::string m_sSepImage, m_sNormalImage, m_sHotImage, m_sPushedImage;
    bool m_bHot = false;
    bool m_bPushed = false;
    bool m_bDragging = false;
    long m_lDragStartX = 0;
    int m_iDragStartWidth = 0;
};

// The scrolling column of rows inside a list.
class CListBodyUI : public CVerticalLayoutUI {
  public:
    explicit CListBodyUI(CControlUI* owner) : m_pOwner(owner) {}
    std::string_view GetClass() const override { return "ListBody"; }
    void SetScrollPos(SIZE pos) override;
    // Orders rows with `compare` (negative = first argument first), stable.
    using CompareFunc = int (*)(UINT_PTR a, UINT_PTR b, UINT_PTR data);
    bool SortItems(CompareFunc compare, UINT_PTR data);
    std::vector<CControlUI*>& Items() { return m_items; }

  private:
    CControlUI* m_pOwner;
};

// A list: a header and a body of rows. Keeps the selection: the current row,
// the anchor of Shift ranges and the set of selected rows (in the order they
// were selected). Row indexes are positions in the body.
class CListUI : public CVerticalLayoutUI, public IListUI {
  public:
    bool IsTabStop() const override { return true; }
    CListUI();
    std::string_view GetClass() const override;
    void* GetInterface(std::string_view name) override;
    UINT GetControlFlags() const override { return 1; }

    // Header items go to the header, everything else into the body.
    bool Add(CControlUI* control) override;
    bool AddAt(CControlUI* control, int index) override;
    bool Remove(CControlUI* control) override;
    bool RemoveAt(int index) override;
    void RemoveAll() override;
    CControlUI* GetItemAt(int index) const override;
    int GetItemIndex(CControlUI* control) const override;
    bool SetItemIndex(CControlUI* control, int index) override;
    int GetCount() const override;

    CListHeaderUI* GetHeader() const override { return m_pHeader; }
    CContainerUI* GetList() const override { return m_pList; }
    TListInfoUI* GetListInfo() override;

    // Selection.
    int GetCurSel() const override { return m_iCurSel; }
    // Keyboard moves: Up, Down, Home, End, Page Up and Page Down select the
    // row they lead to (hidden rows are skipped), as a click on it would.
    // True when the key is one of them.
    bool MoveByKey(int vk);
    bool SelectItem(int index, bool takeFocus = false, bool triggerEvent = true) override;
    bool SelectMultiItem(int index, bool takeFocus = false, bool triggerEvent = true) override;
    bool IsMultiSelect() const override { return m_bMultiSel; }
    void SetMultiSelect(bool multi);
    bool UnSelectItem(int index, bool others = false);
    void SelectAllItems();
    // Every enabled selected row is deselected; the anchor is kept.
    void UnSelectAllItems();
    int GetSelectItemCount() const { return static_cast<int>(m_aSelItems.size()); }
    // The selected row after `index` in selection order (-1 starts; -1 = none left).
    int GetNextSelItem(int index) const;
    const std::vector<int>& GetSelectedIndexes() const { return m_aSelItems; }
    int GetAnchor() const { return m_iAnchor; }
    bool IsSelectedIndex(int index) const;

    // Scrolling of the body.
    SIZE GetScrollPos() const;
    SIZE GetScrollRange() const;
    void SetScrollPos(SIZE pos) override;
    void EnsureVisible(int index);

    bool SortItems(CListBodyUI::CompareFunc compare, UINT_PTR data);

    void DoEvent(TEventUI& event) override;
    AttrResult SetAttribute(std::string_view name, std::string_view value) override;

  private:
    int KeyTarget(int vk) const;

  protected:
    // Keeps indexes of rows and of the selection right after rows move.
    void ReindexFrom(int index);
    void AddToSelection(int index);
    void RemoveFromSelection(int index);
    static const AttributeTable<CListUI>& Attributes();

    CListHeaderUI* m_pHeader;
    CListBodyUI* m_pList;
    TListInfoUI m_ListInfo;
    bool m_bMultiSel = false;
    int m_iCurSel = -1;
    int m_iAnchor = -1;
    std::vector<int> m_aSelItems;
};

// A row that holds any controls laid out side by side.
class CListContainerElementUI : public CHorizontalLayoutUI, public IListItemUI {
  public:
    std::string_view GetClass() const override;
    void* GetInterface(std::string_view name) override;
    UINT GetControlFlags() const override { return 1; }

    int GetIndex() const override { return m_iIndex; }
    void SetIndex(int index) override { m_iIndex = index; }
    IListOwnerUI* GetOwner() override { return m_pOwner; }
    void SetOwner(CControlUI* owner) override;
    bool IsSelected() const override { return m_bSelected; }
    bool Select(bool select = true, bool triggerEvent = true) override;
    bool SelectMulti(bool select = true) override;
    bool IsHot() const { return m_bHot; }

    void SetVisible(bool visible = true) override;
    void SetEnabled(bool enabled = true) override;
    void DoEvent(TEventUI& event) override;
    bool DoPaint(IRenderTarget& rt, const RECT& rcPaint) override;
    void PaintStatusImage(IRenderTarget& rt) override;

  protected:
    int m_iIndex = -1;
    IListOwnerUI* m_pOwner = nullptr;
    bool m_bSelected = false;
    bool m_bHot = false;
};

// A row whose children are the cells of the header's columns, in order.
class CListHBoxElementUI : public CListContainerElementUI {
  public:
    std::string_view GetClass() const override;
    void* GetInterface(std::string_view name) override;
    void SetPos(RECT rc, bool needInvalidate = true) override;
};

}  // namespace DuiLib
