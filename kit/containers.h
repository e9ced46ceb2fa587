#pragma once

#include <vector>

#include "kit/control.h"

namespace DuiLib {

// The child list of a container.
class IContainerUI {
  public:
    virtual ~IContainerUI() = default;
    virtual CControlUI* GetItemAt(int index) const = 0;
    virtual int GetItemIndex(CControlUI* control) const = 0;
    virtual bool SetItemIndex(CControlUI* control, int index) = 0;
    virtual int GetCount() const = 0;
    virtual bool Add(CControlUI* control) = 0;
    virtual bool AddAt(CControlUI* control, int index) = 0;
    virtual bool Remove(CControlUI* control) = 0;
    virtual bool RemoveAt(int index) = 0;
    virtual void RemoveAll() = 0;
};

// A control that holds and owns children. The base container gives every
// child its whole inner rectangle; the layouts below stack them. A container
// can scroll vertically ("vscrollbar"): children move up by the offset.
class CContainerUI : public CControlUI, public IContainerUI {
  public:
    CContainerUI();
    ~CContainerUI() override;

    std::string_view GetClass() const override;
    void* GetInterface(std::string_view name) override;

    CControlUI* GetItemAt(int index) const override;
    int GetItemIndex(CControlUI* control) const override;
    bool SetItemIndex(CControlUI* control, int index) override;
    int GetCount() const override { return static_cast<int>(m_items.size()); }
    bool Add(CControlUI* control) override;
    bool AddAt(CControlUI* control, int index) override;
    // Remove destroys the child.
    bool Remove(CControlUI* control) override;
    bool RemoveAt(int index) override;
    void RemoveAll() override;
    // Takes a child out without destroying it.
    bool Detach(CControlUI* control);

    RECT GetInset() const { return m_rcInset; }
    void SetInset(RECT rc);
    int GetChildPadding() const { return m_iChildPadding; }
    void SetChildPadding(int padding);
    bool IsMouseChildEnabled() const { return m_bMouseChildEnabled; }
    void SetMouseChildEnabled(bool enabled) { m_bMouseChildEnabled = enabled; }

    // Scrolling: the offset of the content and how far it can go.
    SIZE GetScrollPos() const { return m_szScrollPos; }
    SIZE GetScrollRange() const { return m_szScrollRange; }
    virtual void SetScrollPos(SIZE pos);
    void LineUp();
    void LineDown();
    bool IsVScrollEnabled() const { return m_bVScroll; }
    void EnableScrollBar(bool vertical, bool horizontal = false);
    // Scrolls so that rc (client coordinates) is fully visible.
    void EnsureVisible(const RECT& rc);

    void SetManager(CPaintManagerUI* manager, CControlUI* parent, bool init = true) override;
    void SetPos(RECT rc, bool needInvalidate = true) override;
    void Move(SIZE offset, bool needInvalidate = true) override;
    void SetVisible(bool visible = true) override;
    void SetInternVisible(bool visible = true) override;
    void SetEnabled(bool enabled = true) override;
    bool DoPaint(IRenderTarget& rt, const RECT& rcPaint) override;
    void DoEvent(TEventUI& event) override;
    AttrResult SetAttribute(std::string_view name, std::string_view value) override;
    CControlUI* FindControl(const FINDCONTROLPROC& proc, const void* data, UINT flags) override;

    // Finds a descendant by name (nullptr when there is none).
    CControlUI* FindSubControl(std::string_view name);

  protected:
    // The rectangle children are laid out in.
    RECT InnerRect() const;
    void PlaceFloat(CControlUI* child);
    // After a layout: the content extent decides the scroll range.
    void UpdateScrollRange(long contentHeight);
    void PaintScrollBar(IRenderTarget& rt);
    // The scroll bar's track at the right of the inner rectangle, and its
    // thumb; empty when there is nothing to scroll.
    RECT ScrollTrackRect() const;
    RECT ScrollThumbRect() const;
    // Presses, drags and releases on the scroll bar; false for other events.
    bool HandleScrollBarEvent(TEventUI& event);
    // Places the children one after another along y (vertical) or x; those
    // without a size there share what is left. Answers the content length.
    long StackChildren(bool vertical);
    // Children laid out top to bottom in order, so painting can find the
    // visible ones by bisection.
    bool m_bOrderedVertically = false;

    std::vector<CControlUI*> m_items;
    int m_iFloatCount = 0;
    RECT m_rcInset{};
    int m_iChildPadding = 0;
    bool m_bMouseChildEnabled = true;
    bool m_bVScroll = false;
    SIZE m_szScrollPos{};
    SIZE m_szScrollRange{};
    bool m_bThumbDragging = false;
    bool m_bThumbHot = false;
    long m_lThumbGrab = 0;
};

// Children stacked top to bottom; those without a fixed height share what is left.
class CVerticalLayoutUI : public CContainerUI {
  public:
    CVerticalLayoutUI() { m_bOrderedVertically = true; }
    std::string_view GetClass() const override;
    void* GetInterface(std::string_view name) override;
    void SetPos(RECT rc, bool needInvalidate = true) override;
};

// Children side by side; those without a fixed width share what is left.
class CHorizontalLayoutUI : public CContainerUI {
  public:
    std::string_view GetClass() const override;
    void* GetInterface(std::string_view name) override;
    void SetPos(RECT rc, bool needInvalidate = true) override;
};

}  // namespace DuiLib
