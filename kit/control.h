#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "kit/attributes.h"
#include "kit/events.h"
#include "kit/render.h"
#include "kit/types.h"

namespace DuiLib {

class CPaintManagerUI;

// How an attribute assignment went.
enum class AttrResult { kOk, kUnknown, kBadValue };

// Flags of CControlUI::FindControl.
enum : UINT {
    UIFIND_ALL = 0x0000,
    UIFIND_VISIBLE = 0x0001,
    UIFIND_ENABLED = 0x0002,
    UIFIND_HITTEST = 0x0004,
    UIFIND_TOP_FIRST = 0x0008,
    UIFIND_ME_FIRST = 0x8000,
};
using FINDCONTROLPROC = std::function<CControlUI*(CControlUI*, const void*)>;

// The base of every control: a rectangle in the window with a name, sizes,
// colours, images, text and state. Controls are owned by their parent
// container (the root by the paint manager) and drawn by DoPaint.
class CControlUI {
  public:
    CControlUI();
    virtual ~CControlUI();
    CControlUI(const CControlUI&) = delete;
    CControlUI& operator=(const CControlUI&) = delete;

    // Class name ("Control", "Button", …) and interface query: a pointer to
    // this object seen as the named interface, or nullptr.
    virtual std::string_view GetClass() const;
    virtual void* GetInterface(std::string_view name);
    virtual UINT GetControlFlags() const { return 0; }

    const std::string& GetName() const { return m_sName; }
    void SetName(std::string name) { m_sName = std::move(name); }

    CPaintManagerUI* GetManager() const { return m_pManager; }
    CControlUI* GetParent() const { return m_pParent; }
    // Attaches the control (and its children) to a manager and parent.
    virtual void SetManager(CPaintManagerUI* manager, CControlUI* parent, bool init = true);
    virtual void DoInit() {}

    // Text.
    virtual const std::string& GetText() const { return m_sText; }
    // Callable from another thread for a control that lives as long as its
    // window: the change is then queued to the UI thread.
    virtual void SetText(std::string text);
    const std::string& GetToolTip() const { return m_sToolTip; }
    void SetToolTip(std::string tip) { m_sToolTip = std::move(tip); }
    char GetShortcut() const { return m_chShortcut; }
    void SetShortcut(char ch) { m_chShortcut = ch; }

    // Colours and images.
    DWORD GetBkColor() const { return m_dwBackColor; }
    void SetBkColor(DWORD color);
    const std::string& GetBkImage() const { return m_sBkImage; }
    void SetBkImage(std::string image);
    DWORD GetBorderColor() const { return m_dwBorderColor; }
    void SetBorderColor(DWORD color);
    DWORD GetFocusBorderColor() const { return m_dwFocusBorderColor; }
    void SetFocusBorderColor(DWORD color);
    int GetBorderSize() const { return m_nBorderSize; }
    void SetBorderSize(int size);
    SIZE GetBorderRound() const { return m_cxyBorderRound; }

    // Position: m_rcItem is the control's rectangle in client coordinates.
    const RECT& GetPos() const { return m_rcItem; }
    virtual void SetPos(RECT rc, bool needInvalidate = true);
    // Shifts the control and its children (scrolling) without a new layout.
    virtual void Move(SIZE offset, bool needInvalidate = true);
    int GetWidth() const { return m_rcItem.right - m_rcItem.left; }
    int GetHeight() const { return m_rcItem.bottom - m_rcItem.top; }
    // Outer margin, used by the parent's layout.
    RECT GetPadding() const { return m_rcPadding; }
    void SetPadding(RECT rc);
    // Requested size: 0 means "take what the layout gives".
    int GetFixedWidth() const { return m_cxyFixed.cx; }
    void SetFixedWidth(int cx);
    int GetFixedHeight() const { return m_cxyFixed.cy; }
    void SetFixedHeight(int cy);
    int GetMinWidth() const { return m_cxyMin.cx; }
    void SetMinWidth(int cx);
    int GetMaxWidth() const { return m_cxyMax.cx; }
    void SetMaxWidth(int cx);
    int GetMinHeight() const { return m_cxyMin.cy; }
    void SetMinHeight(int cy);
    int GetMaxHeight() const { return m_cxyMax.cy; }
    void SetMaxHeight(int cy);
    virtual SIZE EstimateSize(SIZE available);
    // Floating controls are placed by their own "pos", relative to the parent.
    bool IsFloat() const { return m_bFloat; }
    void SetFloat(bool f);
    RECT GetFloatPos() const { return m_rcFloatPos; }
    // Places a floating control at rc relative to its parent's top-left, now.
    void SetFloatPos(RECT rc);
    // The layout's "pos": the fixed size, and the place when floating.
    void SetPosAttribute(RECT rc);

    // State.
    virtual bool IsVisible() const { return m_bVisible && m_bInternVisible; }
    virtual void SetVisible(bool visible = true);
    virtual void SetInternVisible(bool visible = true);
    virtual bool IsEnabled() const { return m_bEnabled; }
    virtual void SetEnabled(bool enabled = true);
    bool IsMouseEnabled() const { return m_bMouseEnabled; }
    void SetMouseEnabled(bool enabled = true) { m_bMouseEnabled = enabled; }
    bool IsKeyboardEnabled() const { return m_bKeyboardEnabled; }
    void SetKeyboardEnabled(bool enabled = true) { m_bKeyboardEnabled = enabled; }
    bool IsContextMenuUsed() const { return m_bMenuUsed; }
    void SetContextMenuUsed(bool used) { m_bMenuUsed = used; }
    virtual bool IsFocused() const { return m_bFocused; }
    // Whether Tab stops here (buttons, options, edits, lists and trees).
    virtual bool IsTabStop() const { return false; }
    virtual void SetFocus();

    // Program data: a text and a pointer-sized tag.
    const std::string& GetUserData() const { return m_sUserData; }
    void SetUserData(std::string data) { m_sUserData = std::move(data); }
    UINT_PTR GetTag() const { return m_pTag; }
    void SetTag(UINT_PTR tag) { m_pTag = tag; }

    // Fonts and text placement (used by the text-drawing controls).
    int GetFont() const { return m_iFont; }
    void SetFont(int index);
    DWORD GetTextColor() const { return m_dwTextColor; }
    void SetTextColor(DWORD color);
    DWORD GetDisabledTextColor() const { return m_dwDisabledTextColor; }
    void SetDisabledTextColor(DWORD color);
    RECT GetTextPadding() const { return m_rcTextPadding; }
    void SetTextPadding(RECT rc);
    UINT GetTextStyle() const { return m_uTextStyle; }
    void SetTextStyle(UINT style);

    // Attributes by layout name. Unknown names answer kUnknown.
    virtual AttrResult SetAttribute(std::string_view name, std::string_view value);
    // Applies "name=\"value\" name2=\"value2\"" lists (itemattr, folderattr, defaults).
    bool ApplyAttributeList(std::string_view list);

    // Finding controls: visits this control (and children, for containers).
    virtual CControlUI* FindControl(const FINDCONTROLPROC& proc, const void* data, UINT flags);

    // Drawing and input.
    void Invalidate();
    bool IsUpdateNeeded() const { return m_bUpdateNeeded; }
    void NeedUpdate();
    void NeedParentUpdate();
    virtual bool DoPaint(IRenderTarget& rt, const RECT& rcPaint);
    virtual void PaintBkColor(IRenderTarget& rt);
    virtual void PaintBkImage(IRenderTarget& rt);
    virtual void PaintStatusImage(IRenderTarget& rt) { (void)rt; }
    virtual void PaintText(IRenderTarget& rt) { (void)rt; }
    virtual void PaintBorder(IRenderTarget& rt);
    // Draws an image string into the control's rectangle; false when the
    // image is missing or malformed (nothing is drawn).
    bool DrawImage(IRenderTarget& rt, std::string_view image, const RECT* rc = nullptr);
    void Event(TEventUI& event) { DoEvent(event); }
    virtual void DoEvent(TEventUI& event);
    // Activates the control as a click would ("click" for a button).
    virtual bool Activate();

  protected:
    CPaintManagerUI* m_pManager = nullptr;
    CControlUI* m_pParent = nullptr;
    std::string m_sName;
    bool m_bUpdateNeeded = true;
    bool m_bMenuUsed = false;
    RECT m_rcItem{};
    RECT m_rcPadding{};
    SIZE m_cxyFixed{};
    SIZE m_cxyMin{};
    SIZE m_cxyMax{9999, 9999};
    bool m_bVisible = true;
    bool m_bInternVisible = true;
    bool m_bEnabled = true;
    bool m_bMouseEnabled = true;
    bool m_bKeyboardEnabled = true;
    bool m_bFocused = false;
    bool m_bFloat = false;
    RECT m_rcFloatPos{};

    std::string m_sText;
    std::string m_sToolTip;
    char m_chShortcut = 0;
    std::string m_sUserData;
    UINT_PTR m_pTag = 0;

    DWORD m_dwBackColor = 0;
    std::string m_sBkImage;
    DWORD m_dwBorderColor = 0;
    DWORD m_dwFocusBorderColor = 0;
    int m_nBorderSize = 0;
    RECT m_rcBorderSize{};
    SIZE m_cxyBorderRound{};

    int m_iFont = -1;
    DWORD m_dwTextColor = 0;
    DWORD m_dwDisabledTextColor = 0;
    RECT m_rcTextPadding{};
    UINT m_uTextStyle = DT_VCENTER | DT_SINGLELINE;
};

// Text drawing shared by the text controls: the control's text in its font,
// colour and placement inside rc.
void DrawControlText(IRenderTarget& rt, CControlUI& control, const RECT& rc, std::string_view text,
                     DWORD color);

}  // namespace DuiLib
