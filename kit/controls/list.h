#pragma once

#include <functional>
#include <string>
#include <vector>

#include "kit/attribute_table.h"
#include "kit/containers.h"
#include "kit/controls/list_selection.h"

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
    // The selection lives with the owner; rows ask it.
    virtual bool IsItemSelected(int index) const = 0;
    // Only marks or unmarks the row: no notification, no current row.
    virtual void MarkItem(int index, bool selected) = 0;
};

// The rows of a model list (CListUI::SetModel): the list makes row controls
// only for the rows in view, from the row template, and asks the model to
// show a row in one. Row indexes are the model's; the model owner calls
// CListUI::ModelReset after changing its rows.
class IListModelUI {
  public:
    virtual ~IListModelUI() = default;
    virtual int RowCount() const = 0;
    // The text of a cell; `column` is the header's column.
    virtual std::string Data(int row, int column) const = 0;
    // What the row stands for (the row control's tag while it shows the row).
    virtual UINT_PTR Tag(int row) const {
        (void)row;
        return 0;
    }
    // Makes a row control show `row`. The default sets the row's tag and
    // the text of its c-th child to Data(row, c).
    virtual void Bind(int row, CControlUI* rowControl) const;
    // Puts the rows in a new order: order[newIndex] is the row's old index.
    virtual void Reorder(const std::vector<int>& order) = 0;
};

// What moved the rows under a list's view: handlers of overlays placed on a
// row hide them on any of these.
enum class ListViewChange { kScroll, kSort, kRefill };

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
    // A model list's body holds only the row controls in view.
    void SetPos(RECT rc, bool needInvalidate = true) override;
    // Orders rows with `compare` (negative = first argument first), stable.
    using CompareFunc = int (*)(UINT_PTR a, UINT_PTR b, UINT_PTR data);
    bool SortItems(CompareFunc compare, UINT_PTR data);
    std::vector<CControlUI*>& Items() { return m_items; }

  private:
    friend class CListUI;
    CControlUI* m_pOwner;
};

// A list: a header and a body of rows. Keeps the selection (CListSelection:
// the current row, the anchor of Shift ranges and the selected rows). Rows
// are either controls added to the list (row indexes are positions in the
// body) or, with SetModel, the rows of a model, painted at a fixed height
// with row controls made only for the rows in view.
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
    int GetCurSel() const override { return m_sel.Current(); }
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
    int GetSelectItemCount() const { return m_sel.Count(); }
    // The selected row after `index` in row order (-1 starts; -1 = none left).
    int GetNextSelItem(int index) const { return m_sel.Next(index); }
    // The selected rows in row order.
    const std::vector<int>& GetSelectedIndexes() const;
    int GetAnchor() const { return m_sel.Anchor(); }
    bool IsSelectedIndex(int index) const { return m_sel.Contains(index); }
    bool IsItemSelected(int index) const override { return m_sel.Contains(index); }
    void MarkItem(int index, bool selected) override;
    // Marks the selectable rows first..last (no notification); the rubber band's step.
    void MarkRange(int first, int last);
    void SetCurrent(int index) { m_sel.SetCurrent(index); }
    void SetAnchor(int index) { m_sel.SetAnchor(index); }

    // Model rows. `makeRow` makes one row control from the list's row
    // template; its fixed height is every row's height. The list does not
    // own the model.
    void SetModel(IListModelUI* model, std::function<CControlUI*()> makeRow);
    IListModelUI* GetModel() const { return m_pModel; }
    // The model's rows changed wholesale: selection, drag and scrolling start afresh.
    virtual void ModelReset();
    // Orders the rows (order[newIndex] = old index); the selection follows its rows.
    bool ReorderRows(const std::vector<int>& order);
    int GetRowHeight() const { return m_iRowHeight; }
    // The row under a point (client coordinates), or -1.
    int RowAtPoint(POINT pt) const;
    // The first and last shown rows that `rc` (client coordinates) overlaps,
    // wherever they are scrolled to; false (and -1) when none.
    bool RowsInRect(const RECT& rc, int* first, int* last) const;
    // Where row `index` is (or would be) drawn, in client coordinates.
    RECT RowRect(int index) const;
    // The tag and the cell texts of a row, in either kind of list.
    UINT_PTR GetRowTag(int index) const;
    std::string GetCellText(int index, int column) const;
    // Called after the rows under the view moved (scrolled, sorted, refilled).
    void SetViewChangeHandler(std::function<void(ListViewChange)> handler) {
        m_onViewChange = std::move(handler);
    }
    void ViewChanged(ListViewChange change) {
        if (m_onViewChange) m_onViewChange(change);
    }

    // Scrolling of the body.
    SIZE GetScrollPos() const;
    SIZE GetScrollRange() const;
    void SetScrollPos(SIZE pos) override;
    void EnsureVisible(int index);

    bool SortItems(CListBodyUI::CompareFunc compare, UINT_PTR data);

    void DoEvent(TEventUI& event) override;
    AttrResult SetAttribute(std::string_view name, std::string_view value) override;

    // Lays out the row controls of a model list in the body's rectangle.
    void PlaceModelRows(RECT body);

  protected:
    // Whether row `index` may be selected (exists, is enabled, is a list row).
    bool IsSelectable(int index) const;

    // Kit lists (tree, menu) set up their parts.
    CListHeaderUI* m_pHeader;
    CListBodyUI* m_pList;
    TListInfoUI m_ListInfo;

  private:
    int KeyTarget(int vk) const;
    // Keeps indexes of rows right after rows move.
    void ReindexFrom(int index);
    void BindModelRows() const;
    static const AttributeTable<CListUI>& Attributes();

    bool m_bMultiSel = false;
    CListSelection m_sel;
    mutable std::vector<int> m_selRows;  // GetSelectedIndexes' answer
    std::function<void(ListViewChange)> m_onViewChange;

    IListModelUI* m_pModel = nullptr;
    std::function<CControlUI*()> m_makeRow;
    int m_iRowHeight = 0;
    // Model rows in view: the first one's index and the row controls
    // showing it and the following ones (the body's items).
    mutable int m_iFirstShown = 0;
    mutable int m_iShownCount = 0;
    mutable bool m_bRebind = false;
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
    bool IsSelected() const override { return m_pOwner && m_pOwner->IsItemSelected(m_iIndex); }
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
