/*
 * Turns a label into a push button by keeping hot, pushed and captured bits in m_uButtonState.
 * Mouse events update these bits. A Space or Enter press is paired with its release, and Activate
 * sends the click notification. Painting reads the same bits to pick the background, images and
 * text colour, and attributes go through a button table on top of CLabelUI's.
 */
#include "kit/controls/button.h"

#include "kit/attribute_table.h"
#include "kit/messages.h"
#include "kit/paint_manager.h"

namespace DuiLib {

// Unlike the base default, text is also centred horizontally.
CButtonUI::CButtonUI() { m_uTextStyle = DT_SINGLELINE | DT_VCENTER | DT_CENTER; }

std::string_view CButtonUI::GetClass() const { return "Button"; }

void* CButtonUI::GetInterface(std::string_view name) {
    if (name == "Button") return this;
    return CLabelUI::GetInterface(name);
}

UINT CButtonUI::GetControlFlags() const { return IsEnabled() ? 1 : 0; }

bool CButtonUI::Activate() {
    // Only sends "click" when the base accepts the activation. Without a manager it still answers
    // true but notifies nobody.
    if (!CControlUI::Activate()) return false;
    if (m_pManager) m_pManager->SendNotify(this, DUI_MSGTYPE_CLICK);
    return true;
}

void CButtonUI::SetEnabled(bool enabled) {
    CControlUI::SetEnabled(enabled);
    if (!enabled) {
        // Clearing every state bit and any pending key means a press made before disabling can
        // never complete as a click, and no hot or pushed look stays behind.
        m_uButtonState = 0;
        m_chKeyPressed = 0;
    }
}

void CButtonUI::DoEvent(TEventUI& event) {
    // With the mouse disabled, input events in the UIEVENT range go to the parent instead, so a
    // container can handle clicks on it. Focus changes are still handled here.
    if (!IsMouseEnabled() && event.Type > UIEVENT__FIRST && event.Type < UIEVENT__LAST &&
        event.Type != UIEVENT_SETFOCUS && event.Type != UIEVENT_KILLFOCUS) {
        if (m_pParent)
            m_pParent->DoEvent(event);
        else
            CLabelUI::DoEvent(event);
        return;
    }
    switch (event.Type) {
        case UIEVENT_BUTTONDOWN:
        case UIEVENT_DBLCLICK:
            if (PtInRect(m_rcItem, event.ptMouse) && IsEnabled()) {
                // A double click counts as a press, so a quick second click still works. kCaptured
                // marks the later moves and release as belonging to this button.
                m_uButtonState |= kPushed | kCaptured;
                Invalidate();
            }
            return;
        case UIEVENT_MOUSEMOVE:
            if (m_uButtonState & kCaptured) {
                bool inside = PtInRect(m_rcItem, event.ptMouse);
                // Pushed changes only when the pointer crosses the edge. Pressing inside and
                // dragging out clears it while capture stays; coming back sets it again.
                if (inside != ((m_uButtonState & kPushed) != 0)) {
                    if (inside)
                        m_uButtonState |= kPushed;
                    else
                        m_uButtonState &= ~kPushed;
                    Invalidate();
                }
            }
            return;
        case UIEVENT_BUTTONUP:
            if (m_uButtonState & kCaptured) {
                // The click is decided before the state is cleared. A release outside, or on a
                // disabled button, just ends the capture.
                bool click = PtInRect(m_rcItem, event.ptMouse) && IsEnabled();
                m_uButtonState &= ~(kPushed | kCaptured);
                Invalidate();
                if (click) Activate();
            }
            return;
        case UIEVENT_MOUSEENTER:
            if (IsEnabled()) {
                m_uButtonState |= kHot;
                Invalidate();
            }
            return;
        case UIEVENT_MOUSELEAVE:
            if (m_uButtonState & kHot) {
                m_uButtonState &= ~kHot;
                Invalidate();
            }
            return;
        case UIEVENT_KEYDOWN:
            if (event.chKey == VK_SPACE || event.chKey == VK_RETURN) {
                // The key is eaten either way, but a disabled button records nothing, so its
                // release cannot fire.
                if (IsEnabled()) m_chKeyPressed = event.chKey;
                return;
            }
            break;
        case UIEVENT_KEYUP:
            if (event.chKey == VK_SPACE || event.chKey == VK_RETURN) {
                // The same key must come up. For example, Enter down then Space up clears the
                // record without a click.
                bool fire = m_chKeyPressed == event.chKey;
                m_chKeyPressed = 0;
                if (fire) Activate();
                return;
            }
            break;
        case UIEVENT_KILLFOCUS:
            // Losing focus drops a pending key, so its release cannot fire the button later.
            m_chKeyPressed = 0;
            break;
        default:
            break;
    }
    CLabelUI::DoEvent(event);
}

void CButtonUI::PaintBkColor(IRenderTarget& rt) {
    // The hot background is used only when its top byte is nonzero. Otherwise the label's
    // background is painted.
    if ((m_uButtonState & kHot) && (m_dwHotBkColor >> 24)) {
        rt.FillRect(m_rcItem, m_dwHotBkColor);
        return;
    }
    CLabelUI::PaintBkColor(rt);
}

void CButtonUI::PaintStatusImage(IRenderTarget& rt) {
    // Priority is disabled, then pushed (falling back to hot), then hot, then focused. Any empty
    // choice leaves the normal image.
    const std::string* image = &m_sNormalImage;
    if (!IsEnabled()) {
        if (!m_sDisabledImage.empty()) image = &m_sDisabledImage;
    } else if (m_uButtonState & kPushed) {
        if (!m_sPushedImage.empty())
            image = &m_sPushedImage;
        else if (!m_sHotImage.empty())
            image = &m_sHotImage;
    } else if (m_uButtonState & kHot) {
        if (!m_sHotImage.empty()) image = &m_sHotImage;
    } else if (IsFocused() && !m_sFocusedImage.empty()) {
        image = &m_sFocusedImage;
    }
    if (!image->empty()) DrawImage(rt, *image);
    // The fore image is drawn over the state image, and the hot variant is used only while hot.
    const std::string& fore =
        (m_uButtonState & kHot) && !m_sHotForeImage.empty() ? m_sHotForeImage : m_sForeImage;
    if (!fore.empty()) DrawImage(rt, fore);
}

void CButtonUI::PaintText(IRenderTarget& rt) {
    DWORD color = m_dwTextColor;
    if (!IsEnabled()) {
        // A zero disabled colour falls back to the manager's default, then to a fixed value when
        // there is no manager.
        color = m_dwDisabledTextColor
                    ? m_dwDisabledTextColor
                    : (m_pManager ? m_pManager->GetDefaultDisabledColor() : 0xFFA7A6AA);
    } else if ((m_uButtonState & kPushed) && m_dwPushedTextColor) {
        color = m_dwPushedTextColor;
    } else if ((m_uButtonState & kHot) && m_dwHotTextColor) {
        color = m_dwHotTextColor;
    } else if (IsFocused() && m_dwFocusedTextColor) {
        color = m_dwFocusedTextColor;
    }
    DrawControlText(rt, *this, m_rcItem, m_sText, color);
}

namespace {

const AttributeTable<CButtonUI>& ButtonAttributes() {
    static const AttributeTable<CButtonUI> table = {
        {"normalimage", BindImage<&CButtonUI::SetNormalImage>},
        {"hotimage", BindImage<&CButtonUI::SetHotImage>},
        {"pushedimage", BindImage<&CButtonUI::SetPushedImage>},
        {"focusedimage", BindImage<&CButtonUI::SetFocusedImage>},
        {"disabledimage", BindImage<&CButtonUI::SetDisabledImage>},
        {"foreimage", BindImage<&CButtonUI::SetForeImage>},
        {"hotforeimage", BindImage<&CButtonUI::SetHotForeImage>},
        {"hottextcolor", BindColor<&CButtonUI::SetHotTextColor>},
        {"pushedtextcolor", BindColor<&CButtonUI::SetPushedTextColor>},
        {"focusedtextcolor", BindColor<&CButtonUI::SetFocusedTextColor>},
        {"hotbkcolor", BindColor<&CButtonUI::SetHotBkColor>},
    };
    return table;
}

}  // namespace

AttrResult CButtonUI::SetAttribute(std::string_view name, std::string_view value) {
    // The button table handles button names, with CLabelUI given as the base class for everything
    // else.
    return ApplyAttribute<CButtonUI, CLabelUI>(ButtonAttributes(), *this, name, value);
}

}  // namespace DuiLib
