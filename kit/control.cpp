/*
 * Base control holding geometry, size limits, colours, text, text style and state flags, plus its
 * links to a parent and a paint manager. Setters that affect layout call NeedParentUpdate so the
 * parent lays out again; purely visual setters call Invalidate, which clips the rectangle through
 * each ancestor before reporting it to the manager. Attributes are applied by name through a
 * static table, and events a control does not handle pass up to its parent. A thread-local stack
 * of ImageUseObserver objects lets callers watch which image files NoteImageUse reports.
 */
#include "kit/control.h"

#include "kit/attribute_table.h"
#include "kit/paint_manager.h"

namespace DuiLib {

namespace {
// The innermost observer on this thread; each observer links to the one it replaced.
thread_local ImageUseObserver* g_imageObserver = nullptr;
}

ImageUseObserver::ImageUseObserver(std::function<void(const std::string&)> onImage)
    : onImage_(std::move(onImage)), previous_(g_imageObserver) {
    g_imageObserver = this;
}
ImageUseObserver::~ImageUseObserver() { g_imageObserver = previous_; }

void NoteImageUse(const std::string& file) {
    // Does nothing when no observer exists on this thread.
    if (g_imageObserver) g_imageObserver->onImage_(file);
}

CControlUI::CControlUI() = default;

CControlUI::~CControlUI() {
    // A container's destructor body deletes its children before this base destructor runs.
    if (m_pManager) m_pManager->ReapObjects(this);
}

std::string_view CControlUI::GetClass() const { return "Control"; }

void* CControlUI::GetInterface(std::string_view name) {
    if (name == "Control") return this;
    return nullptr;
}

void CControlUI::SetManager(CPaintManagerUI* manager, CControlUI* parent, bool init) {
    m_pManager = manager;
    m_pParent = parent;
    // DoInit runs only when init is requested and a parent exists.
    if (init && m_pParent) DoInit();
}

void CControlUI::SetText(std::string text) {
    if (m_pManager && !m_pManager->IsUiThread()) {
        // A worker writing a status line: the change happens on the UI thread.
        m_pManager->RunOnUiThread([this, t = std::move(text)]() mutable { SetText(std::move(t)); });
        return;
    }
    // Unchanged text causes neither a repaint nor an accessibility event.
    if (m_sText == text) return;
    m_sText = std::move(text);
    Invalidate();
    if (m_pManager) m_pManager->NotifyAccessible(this, AccessEvent::kNameChanged);
}

void CControlUI::SetBkColor(DWORD color) {
    if (m_dwBackColor == color) return;
    m_dwBackColor = color;
    Invalidate();
}
void CControlUI::SetBkImage(std::string image) {
    if (m_sBkImage == image) return;
    m_sBkImage = std::move(image);
    Invalidate();
}
void CControlUI::SetBorderColor(DWORD color) {
    // Unlike the background setters, there is no equality check here, so the control always
    // repaints.
    m_dwBorderColor = color;
    Invalidate();
}
void CControlUI::SetFocusBorderColor(DWORD color) {
    m_dwFocusBorderColor = color;
    Invalidate();
}
void CControlUI::SetBorderSize(int size) {
    m_nBorderSize = size;
    Invalidate();
}

void CControlUI::SetPos(RECT rc, bool needInvalidate) {
    // Inverted rectangles collapse to zero size. Example: {10,10,5,20} becomes {10,10,10,20}.
    if (rc.right < rc.left) rc.right = rc.left;
    if (rc.bottom < rc.top) rc.bottom = rc.top;
    // The old area is invalidated before the assignment and the new area after it, so both get
    // repainted.
    if (needInvalidate && !(rc == m_rcItem)) Invalidate();
    m_rcItem = rc;
    // A new position satisfies any pending NeedUpdate.
    m_bUpdateNeeded = false;
    if (needInvalidate) Invalidate();
}

void CControlUI::Move(SIZE offset, bool needInvalidate) {
    m_rcItem = OffsetRect(m_rcItem, offset.cx, offset.cy);
    if (needInvalidate) Invalidate();
}

void CControlUI::SetPadding(RECT rc) {
    m_rcPadding = rc;
    NeedParentUpdate();
}
void CControlUI::SetFixedWidth(int cx) {
    // Negative sizes are ignored and the old value kept; the other size setters below follow the
    // same rule.
    if (cx < 0) return;
    m_cxyFixed.cx = cx;
    NeedParentUpdate();
}
void CControlUI::SetFixedHeight(int cy) {
    if (cy < 0) return;
    m_cxyFixed.cy = cy;
    NeedParentUpdate();
}
void CControlUI::SetMinWidth(int cx) {
    if (cx < 0) return;
    m_cxyMin.cx = cx;
    NeedParentUpdate();
}
void CControlUI::SetMaxWidth(int cx) {
    if (cx < 0) return;
    m_cxyMax.cx = cx;
    NeedParentUpdate();
}
void CControlUI::SetMinHeight(int cy) {
    if (cy < 0) return;
    m_cxyMin.cy = cy;
    NeedParentUpdate();
}
void CControlUI::SetMaxHeight(int cy) {
    if (cy < 0) return;
    m_cxyMax.cy = cy;
    NeedParentUpdate();
}

// The fixed size, where 0 on an axis means the layout decides that length.
SIZE CControlUI::EstimateSize(SIZE) { return m_cxyFixed; }

void CControlUI::SetFloat(bool f) {
    if (m_bFloat == f) return;
    m_bFloat = f;
    NeedParentUpdate();
}

void CControlUI::SetPosAttribute(RECT rc) {
    m_rcFloatPos = rc;
    // Sets the float rectangle and the fixed size but not the float flag. Example: {10,20,110,50}
    // gives a fixed size of 100×30.
    m_cxyFixed = SIZE{rc.right - rc.left, rc.bottom - rc.top};
    NeedParentUpdate();
}

void CControlUI::SetFloatPos(RECT rc) {
    // Unlike SetPosAttribute, this also turns floating on and, when there is a parent, places the
    // control at once relative to the parent's top-left; the parent's float count catches up at
    // its next layout.
    m_bFloat = true;
    m_rcFloatPos = rc;
    m_cxyFixed = SIZE{rc.right - rc.left, rc.bottom - rc.top};
    if (m_pParent) {
        const RECT& p = m_pParent->GetPos();
        Invalidate();
        SetPos(OffsetRect(rc, p.left, p.top));
    }
}

void CControlUI::SetVisible(bool visible) {
    if (m_bVisible == visible) return;
    bool was = IsVisible();
    m_bVisible = visible;
    // A hidden control cannot keep keyboard focus.
    if (m_bFocused && !visible) m_bFocused = false;
    // The parent is asked to lay out again only when the resulting visibility actually changed.
    if (was != IsVisible()) {
        if (!IsVisible() && m_pManager && m_pManager->GetFocus() == this)
            m_pManager->SetFocus(nullptr);
        NeedParentUpdate();
    }
}

void CControlUI::SetInternVisible(bool visible) {
    // Set by the parent; this alone does not ask for a new layout.
    m_bInternVisible = visible;
    if (!visible && m_pManager && m_pManager->GetFocus() == this) m_pManager->SetFocus(nullptr);
}

void CControlUI::SetEnabled(bool enabled) {
    if (m_bEnabled == enabled) return;
    m_bEnabled = enabled;
    Invalidate();
    if (m_pManager) m_pManager->NotifyAccessible(this, AccessEvent::kStateChanged);
}

void CControlUI::SetFocus() {
    if (m_pManager) m_pManager->SetFocus(this);
}

void CControlUI::SetFont(int index) {
    m_iFont = index;
    Invalidate();
}
void CControlUI::SetTextColor(DWORD color) {
    m_dwTextColor = color;
    Invalidate();
}
void CControlUI::SetDisabledTextColor(DWORD color) {
    m_dwDisabledTextColor = color;
    Invalidate();
}
void CControlUI::SetTextPadding(RECT rc) {
    m_rcTextPadding = rc;
    Invalidate();
}
void CControlUI::SetTextStyle(UINT style) {
    m_uTextStyle = style;
    Invalidate();
}

void CControlUI::Invalidate() {
    // The rectangle is cut down by each ancestor, and nothing is reported if any ancestor is
    // hidden or the cut leaves nothing. Example: {0,0,200,50} inside a parent at {0,0,100,100}
    // reports {0,0,100,50}.
    if (!IsVisible() || !m_pManager) return;
    RECT rc = m_rcItem;
    for (CControlUI* p = m_pParent; p; p = p->GetParent()) {
        if (!p->IsVisible()) return;
        if (!IntersectRect(&rc, rc, p->GetPos())) return;
    }
    m_pManager->Invalidate(rc);
}

void CControlUI::NeedUpdate() {
    // Hidden controls skip this; the flag set here is cleared by SetPos.
    if (!IsVisible()) return;
    m_bUpdateNeeded = true;
    Invalidate();
    if (m_pManager) m_pManager->NeedUpdate();
}

void CControlUI::NeedParentUpdate() {
    // A change to size, padding or floating affects siblings, so the parent lays out again.
    if (m_pParent) {
        m_pParent->NeedUpdate();
        m_pParent->Invalidate();
    } else {
        NeedUpdate();
    }
    if (m_pManager) m_pManager->NeedUpdate();
}

namespace {

AttrResult SetAlign(CControlUI& c, std::string_view v) {
    // Replaces only the horizontal alignment bits and keeps the rest of the style.
    return WithParsed(ParseHAlign(v),
                      [&](UINT bits) { c.SetTextStyle((c.GetTextStyle() & ~kHAlignBits) | bits); });
}

AttrResult SetVAlign(CControlUI& c, std::string_view v) {
    return WithParsed(ParseVAlign(v),
                      [&](UINT bits) { c.SetTextStyle((c.GetTextStyle() & ~kVAlignBits) | bits); });
}

AttrResult SetFlag(CControlUI& c, UINT flag, std::string_view v) {
    UINT style = c.GetTextStyle();
    // Always answers kOk, whatever the value.
    c.SetTextStyle(ParseBool(v) ? style | flag : style & ~flag);
    return AttrResult::kOk;
}

const AttributeTable<CControlUI>& ControlAttributes() {
    // Built once on first use and shared by every control.
    static const AttributeTable<CControlUI> table = {
        {"name", BindString<&CControlUI::SetName>},
        {"text", BindString<&CControlUI::SetText>},
        {"tooltip", BindString<&CControlUI::SetToolTip>},
        {"accessiblename", BindString<&CControlUI::SetAccessibleName>},
        {"userdata", BindString<&CControlUI::SetUserData>},
        {"shortcut",
         [](CControlUI& c, std::string_view v) {
             // A shortcut must be exactly one character.
             if (v.size() != 1) return AttrResult::kBadValue;
             c.SetShortcut(v[0]);
             return AttrResult::kOk;
         }},
        {"pos", BindRect<&CControlUI::SetPosAttribute>},
        {"float", BindBool<&CControlUI::SetFloat>},
        {"padding", BindRect<&CControlUI::SetPadding>},
        {"width", BindInt<&CControlUI::SetFixedWidth>},
        {"height", BindInt<&CControlUI::SetFixedHeight>},
        {"minwidth", BindInt<&CControlUI::SetMinWidth>},
        {"maxwidth", BindInt<&CControlUI::SetMaxWidth>},
        {"minheight", BindInt<&CControlUI::SetMinHeight>},
        {"maxheight", BindInt<&CControlUI::SetMaxHeight>},
        {"bkcolor", BindColor<&CControlUI::SetBkColor>},
        {"bkimage", BindImage<&CControlUI::SetBkImage>},
        {"bordercolor", BindColor<&CControlUI::SetBorderColor>},
        {"focusbordercolor", BindColor<&CControlUI::SetFocusBorderColor>},
        {"bordersize", BindInt<&CControlUI::SetBorderSize>},
        {"borderround", AcceptSize},
        {"visible", BindBool<&CControlUI::SetVisible>},
        {"enabled", BindBool<&CControlUI::SetEnabled>},
        {"mouse", BindBool<&CControlUI::SetMouseEnabled>},
        {"keyboard", BindBool<&CControlUI::SetKeyboardEnabled>},
        {"menu", BindBool<&CControlUI::SetContextMenuUsed>},
        {"font", BindInt<&CControlUI::SetFont>},
        {"textcolor", BindColor<&CControlUI::SetTextColor>},
        {"disabledtextcolor", BindColor<&CControlUI::SetDisabledTextColor>},
        {"textpadding", BindRect<&CControlUI::SetTextPadding>},
        {"align", SetAlign},
        {"valign", SetVAlign},
        {"endellipsis",
         [](CControlUI& c, std::string_view v) { return SetFlag(c, DT_END_ELLIPSIS, v); }},
        {"multiline",
         [](CControlUI& c, std::string_view v) {
             // The word-break flag and the single-line flag are kept opposite to each other.
             SetFlag(c, DT_WORDBREAK, v);
             UINT s = c.GetTextStyle();
             c.SetTextStyle(ParseBool(v) ? s & ~DT_SINGLELINE : s | DT_SINGLELINE);
             return AttrResult::kOk;
         }},
    };
    return table;
}

}  // namespace

AttrResult CControlUI::SetAttribute(std::string_view name, std::string_view value) {
    const auto& table = ControlAttributes();
    auto it = table.find(name);
    // Names not in the table answer kUnknown.
    if (it == table.end()) return AttrResult::kUnknown;
    return it->second(*this, value);
}

bool CControlUI::ApplyAttributeList(std::string_view list) {
    bool ok = true;
    // Every attribute is applied even after one fails; the result is false if the list did not
    // parse or any attribute was not kOk.
    bool parsed = ParseAttributeList(list, [&](std::string_view name, std::string_view value) {
        if (SetAttribute(name, value) != AttrResult::kOk) ok = false;
    });
    return parsed && ok;
}

CControlUI* CControlUI::FindControl(const FINDCONTROLPROC& proc, const void* data, UINT flags) {
    if ((flags & UIFIND_VISIBLE) && !IsVisible()) return nullptr;
    if ((flags & UIFIND_ENABLED) && !IsEnabled()) return nullptr;
    // A hit needs both mouse input enabled and the point inside the rectangle.
    if ((flags & UIFIND_HITTEST) &&
        (!m_bMouseEnabled || !PtInRect(m_rcItem, *static_cast<const POINT*>(data))))
        return nullptr;
    return proc(this, data);
}

bool CControlUI::DoPaint(IRenderTarget& rt, const RECT& rcPaint) {
    RECT clip;
    // The clip only decides whether to paint; each layer draws over the full rectangle.
    if (!IntersectRect(&clip, rcPaint, m_rcItem)) return true;
    PaintBkColor(rt);
    PaintBkImage(rt);
    PaintStatusImage(rt);
    PaintText(rt);
    PaintBorder(rt);
    return true;
}

void CControlUI::PaintBkColor(IRenderTarget& rt) {
    // A colour whose top byte is zero is treated as transparent, so nothing is filled.
    if (m_dwBackColor >> 24) rt.FillRect(m_rcItem, m_dwBackColor);
}

void CControlUI::PaintBkImage(IRenderTarget& rt) {
    if (!m_sBkImage.empty()) DrawImage(rt, m_sBkImage);
}

void CControlUI::PaintBorder(IRenderTarget& rt) {
    if (m_nBorderSize <= 0) return;
    // The focus border colour is used only while focused and when it is non-zero.
    DWORD color = (m_bFocused && m_dwFocusBorderColor) ? m_dwFocusBorderColor : m_dwBorderColor;
    if (color >> 24) rt.DrawBorder(m_rcItem, m_nBorderSize, color);
}

bool CControlUI::DrawImage(IRenderTarget& rt, std::string_view image, const RECT* rc) {
    if (!m_pManager) return false;
    auto ref = ParseImage(image);
    // false means nothing could be drawn (no manager, a bad image string or an image that is not
    // loaded), and callers use it to fall back.
    if (!ref || ref->empty()) return false;
    const INativeImage* img = m_pManager->GetImage(ref->file);
    if (!img) return false;
    RECT item = rc ? *rc : m_rcItem;
    RECT dest = item;
    if (ref->hasDest) {
        // The image's destination is relative to the target's top-left and is cut at its right and
        // bottom. Example: {0,0,16,16} on a target at (100,40) becomes {100,40,116,56}.
        dest = OffsetRect(ref->dest, item.left, item.top);
        if (dest.right > item.right) dest.right = item.right;
        if (dest.bottom > item.bottom) dest.bottom = item.bottom;
    }
    RECT source = ref->hasSource ? ref->source : RECT{0, 0, img->Width(), img->Height()};
    if (source.right > img->Width()) source.right = img->Width();
    if (source.bottom > img->Height()) source.bottom = img->Height();
    // An empty destination or source still counts as drawn.
    if (IsRectEmpty(dest) || IsRectEmpty(source)) return true;
    rt.DrawImage(*img, dest, source, ref->corner, ref->fade, ref->xtiled, ref->ytiled);
    return true;
}

void CControlUI::DoEvent(TEventUI& event) {
    switch (event.Type) {
        case UIEVENT_SETFOCUS:
            m_bFocused = true;
            Invalidate();
            return;
        case UIEVENT_KILLFOCUS:
            m_bFocused = false;
            Invalidate();
            return;
        case UIEVENT_TIMER:
            if (m_pManager)
                m_pManager->SendNotify(this, DUI_MSGTYPE_TIMER, event.wParam, event.lParam);
            return;
        case UIEVENT_CONTEXTMENU:
            if (IsContextMenuUsed() && m_pManager) {
                m_pManager->SendNotify(this, DUI_MSGTYPE_MENU, event.wParam, event.lParam);
                return;
            }
            break;
        default:
            break;
    }
    // Anything not handled above, including context menus on controls that do not use them, goes
    // to the parent.
    if (m_pParent) m_pParent->DoEvent(event);
}

bool CControlUI::Activate() { return IsVisible() && IsEnabled(); }

void DrawControlText(IRenderTarget& rt, CControlUI& control, const RECT& rc, std::string_view text,
                     DWORD color) {
    // Does nothing for empty text, a control without a manager, or a box that the text padding
    // leaves empty.
    if (text.empty()) return;
    CPaintManagerUI* pm = control.GetManager();
    if (!pm) return;
    RECT pad = control.GetTextPadding();
    RECT box{rc.left + pad.left, rc.top + pad.top, rc.right - pad.right, rc.bottom - pad.bottom};
    if (IsRectEmpty(box)) return;
    // A colour with a zero top byte is replaced by the manager's default font colour.
    if (!(color >> 24)) color = pm->GetDefaultFontColor();
    rt.DrawText(text, box, pm->GetFont(control.GetFont()), color, control.GetTextStyle());
}

}  // namespace DuiLib
