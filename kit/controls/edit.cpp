/*
 * Implements a one-line text field that draws its own text and, while it has the focus inside a
 * real window, hands the editing to the backend's native field through the paint window's Native()
 * object. Each setter for state the native field mirrors ends by calling Sync. Sync reaches the
 * backend only while m_bNativeShown is set. DoEvent shows the native field on focus and hides it
 * on focus loss; without a window, typed characters and Backspace edit m_sText here. Both paths
 * pass user edits through OnNativeTextChanged, which sends the textchanged notification.
 */
#include "kit/controls/edit.h"

#include "kit/attribute_table.h"
#include "kit/messages.h"
#include "kit/paint_manager.h"
#include "kit/window.h"

namespace DuiLib {

// Counts every byte that is not a UTF-8 continuation byte (10xxxxxx), so "aé" (61 C3 A9) gives 2.
// Malformed input is counted the same way, with no checks.
size_t Utf8Length(std::string_view text) {
    size_t n = 0;
    for (unsigned char c : text) {
        if ((c & 0xC0) != 0x80) ++n;
    }
    return n;
}

// A lead byte of 0xF0 or more starts a four-byte sequence, which needs a surrogate pair in UTF-16,
// so it counts 2. One emoji (F0 9F 98 80) gives 2, and "ab" gives 2.
size_t Utf16Length(std::string_view text) {
    size_t n = 0;
    for (unsigned char c : text) {
        if ((c & 0xC0) != 0x80) n += c >= 0xF0 ? 2 : 1;
    }
    return n;
}

// Stops at the lead byte of character number count+1 and returns the bytes before it: "aéb" with
// count 2 gives "aé" (3 bytes). Text with count or fewer characters comes back whole. Count 0 on
// non-empty text gives an empty string.
std::string Utf8Prefix(std::string_view text, size_t count) {
    size_t n = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) {
            if (n == count) return std::string(text.substr(0, i));
            ++n;
        }
    }
    return std::string(text);
}

CEditUI::CEditUI() {
    // Single-line, vertically centred and left-aligned, with 4 and 3 pixels of inner padding and
    // an all-ones background colour.
    m_uTextStyle = DT_SINGLELINE | DT_VCENTER | DT_LEFT;
    m_rcTextPadding = RECT{4, 3, 4, 3};
    m_dwBackColor = 0xFFFFFFFF;
}

CEditUI::~CEditUI() {
    // The native field is withdrawn only if it is shown and the paint window still exists, so a
    // control outliving its window makes no backend call.
    if (m_bNativeShown && m_pManager && m_pManager->GetPaintWindow() &&
        m_pManager->GetPaintWindow()->IsWindow())
        m_pManager->GetPaintWindow()->Native()->HideEdit(this);
}

std::string_view CEditUI::GetClass() const { return "Edit"; }

void* CEditUI::GetInterface(std::string_view name) {
    if (name == "Edit") return this;
    return CLabelUI::GetInterface(name);
}

void CEditUI::Sync() {
    // Pushes the control's current state to the native field. It does nothing while the field is
    // hidden or the control has no manager.
    if (!m_bNativeShown || !m_pManager) return;
    CWindowWnd* w = m_pManager->GetPaintWindow();
    if (w && w->IsWindow()) w->Native()->SyncEdit(this);
}

void CEditUI::SetText(std::string text) {
    // The limit is for typing only: text the program sets (a chosen path) is kept whole.
    if (text == m_sText) return;
    m_sText = std::move(text);
    Invalidate();
    Sync();
    // Text set by the program raises only the accessibility event, not the textchanged
    // notification that OnNativeTextChanged sends for user edits. Equal text returns early above,
    // with no repaint, sync or event.
    if (m_pManager) m_pManager->NotifyAccessible(this, AccessEvent::kTextChanged);
}

void CEditUI::SetEnabled(bool enabled) {
    CLabelUI::SetEnabled(enabled);
    // A disabled control must not keep the focus, so the manager's focus is cleared when it points
    // here. Sync then passes the new enabled state on.
    if (!enabled && m_pManager && m_pManager->GetFocus() == this) m_pManager->SetFocus(nullptr);
    Sync();
}

void CEditUI::SetVisible(bool visible) {
    CLabelUI::SetVisible(visible);
    Sync();
}

void CEditUI::SetInternVisible(bool visible) {
    CLabelUI::SetInternVisible(visible);
    Sync();
}

void CEditUI::SetPos(RECT rc, bool needInvalidate) {
    CLabelUI::SetPos(rc, needInvalidate);
    Sync();
}

void CEditUI::Move(SIZE offset, bool needInvalidate) {
    CLabelUI::Move(offset, needInvalidate);
    Sync();
}

void CEditUI::SetPasswordMode(bool password) {
    if (m_bPasswordMode == password) return;
    m_bPasswordMode = password;
    // The repaint is needed because GetDisplayText switches between the text and the mask.
    Invalidate();
    Sync();
}

void CEditUI::SetMaxChar(int max) {
    // A negative limit becomes 0, which means no limit, so -5 removes the limit rather than
    // blocking all typing.
    m_iMaxChar = max < 0 ? 0 : max;
    Sync();
}

void CEditUI::SetReadOnly(bool readOnly) {
    m_bReadOnly = readOnly;
    Sync();
}

void CEditUI::SetPromptText(std::string text) {
    m_sPromptText = std::move(text);
    Invalidate();
    Sync();
}

void CEditUI::SetSelAll() {
    CWindowWnd* w = m_pManager ? m_pManager->GetPaintWindow() : nullptr;
    // With the native field up, the selection happens at once. Otherwise the flag waits for the
    // next SETFOCUS in DoEvent, which consumes it.
    if (m_bNativeShown && w && w->IsWindow()) {
        w->Native()->SelectAllEditText(this);
        return;
    }
    m_bSelectAllOnFocus = true;
}

void CEditUI::OnNativeTextChanged(const std::string& text) {
    // Every user edit comes through here, from the native field or from DoEvent's fallback typing.
    // Unchanged text is ignored, so it sends no notification.
    if (text == m_sText) return;
    m_sText = text;
    if (m_pManager) m_pManager->SendNotify(this, DUI_MSGTYPE_TEXTCHANGED);
}

void CEditUI::OnNativeReturn() {
    if (m_pManager) m_pManager->SendNotify(this, DUI_MSGTYPE_RETURN);
}

void CEditUI::DoEvent(TEventUI& event) {
    CWindowWnd* w = m_pManager ? m_pManager->GetPaintWindow() : nullptr;
    // native is true only when the manager's paint window exists, the one place a desktop editing
    // field can be hosted.
    bool native = w && w->IsWindow();
    switch (event.Type) {
        case UIEVENT_SETFOCUS:
            CLabelUI::DoEvent(event);
            if (native && IsEnabled()) {
                m_bNativeShown = true;
                w->Native()->ShowEdit(this);
                if (m_bSelectAllOnFocus) w->Native()->SelectAllEditText(this);
            }
            // The pending select-all is cleared even when no native field could be shown, so it
            // applies to one focus only.
            m_bSelectAllOnFocus = false;
            return;
        case UIEVENT_KILLFOCUS:
            // The field is hidden before the base handles the focus loss, and the flag is cleared
            // so later Sync calls stay away from the backend.
            if (m_bNativeShown && native) w->Native()->HideEdit(this);
            m_bNativeShown = false;
            CLabelUI::DoEvent(event);
            return;
        case UIEVENT_CHAR:
            // Without a native field (no window), characters edit the text here.
            if (!m_bReadOnly && IsEnabled() && static_cast<unsigned char>(event.chKey) >= 0x20) {
                std::string text = m_sText + event.chKey;
                // Characters below 0x20 are control codes and are skipped. The limit counts
                // characters: with m_iMaxChar 3 and text "abc", a fourth key makes Utf8Length 4
                // and is dropped.
                if (m_iMaxChar == 0 || Utf8Length(text) <= static_cast<size_t>(m_iMaxChar))
                    OnNativeTextChanged(text);
            }
            return;
        case UIEVENT_KEYDOWN:
            if (event.chKey == VK_RETURN) {
                // The native field reports Enter itself.
                if (!m_bNativeShown) OnNativeReturn();
                return;
            }
            if (event.chKey == VK_BACK && !m_bReadOnly && !m_sText.empty()) {
                std::string text = m_sText;
                // Backspace walks back from the last byte over continuation bytes to the lead
                // byte, so "aé" (61 C3 A9) loses both bytes of é and becomes "a".
                size_t cut = text.size() - 1;
                while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
                text.erase(cut);
                OnNativeTextChanged(text);
                return;
            }
            break;
        case UIEVENT_MOUSEENTER:
            m_bHot = true;
            Invalidate();
            return;
        case UIEVENT_MOUSELEAVE:
            m_bHot = false;
            Invalidate();
            return;
        case UIEVENT_BUTTONDOWN:
        case UIEVENT_BUTTONUP:
        case UIEVENT_MOUSEMOVE:
        case UIEVENT_DBLCLICK:
            // Mouse presses and moves stop here and do not reach the label's handling.
            return;
        default:
            break;
    }
    CLabelUI::DoEvent(event);
}

void CEditUI::PaintStatusImage(IRenderTarget& rt) {
    // Image priority is disabled, then focused, then hot, then normal. A state whose image is
    // empty falls through to the next test, and nothing is drawn if the final choice is empty.
    const std::string* image = &m_sNormalImage;
    if (!IsEnabled() && !m_sDisabledImage.empty())
        image = &m_sDisabledImage;
    else if (IsFocused() && !m_sFocusedImage.empty())
        image = &m_sFocusedImage;
    else if (m_bHot && !m_sHotImage.empty())
        image = &m_sHotImage;
    if (!image->empty()) DrawImage(rt, *image);
}

std::string CEditUI::GetDisplayText() const {
    if (!m_bPasswordMode) return m_sText;
    // The mask is encoded by hand as a three-byte UTF-8 sequence, which the static_assert limits
    // to code points 0x800 to 0xFFFF. For U+25CF the bytes are E2 97 8F.
    static_assert(kPasswordMask >= 0x800 && kPasswordMask < 0x10000);
    const char mask[] = {static_cast<char>(0xE0 | (kPasswordMask >> 12)),
                         static_cast<char>(0x80 | ((kPasswordMask >> 6) & 0x3F)),
                         static_cast<char>(0x80 | (kPasswordMask & 0x3F)), 0};
    std::string shown;
    // One mask per UTF-16 unit, so "a" followed by one emoji shows three masks.
    for (size_t i = Utf16Length(m_sText); i > 0; --i) shown += mask;
    return shown;
}

void CEditUI::PaintText(IRenderTarget& rt) {
    if (m_sText.empty()) {
        // The prompt appears only while the text is empty, in its own colour.
        if (!m_sPromptText.empty())
            DrawControlText(rt, *this, m_rcItem, m_sPromptText, m_dwPromptColor);
        return;
    }
    std::string shown = GetDisplayText();
    DWORD color =
        IsEnabled() ? m_dwTextColor : (m_dwDisabledTextColor ? m_dwDisabledTextColor : 0xFFA7A6AA);
    UINT style = m_uTextStyle;
    // The style is changed for this one draw and restored afterwards. A layout that sets wordbreak
    // still gets one line, and the stored style keeps its bits.
    m_uTextStyle = (m_uTextStyle & ~DT_WORDBREAK) | DT_SINGLELINE;
    DrawControlText(rt, *this, m_rcItem, shown, color);
    m_uTextStyle = style;
}

const AttributeTable<CEditUI>& CEditUI::Attributes() {
    // Built once. Attributes whose change needs Sync or a repaint go through setter methods, while
    // plain colours and images are bound straight to fields.
    static const AttributeTable<CEditUI> table = {
        {"password", BindBool<&CEditUI::SetPasswordMode>},
        {"readonly", BindBool<&CEditUI::SetReadOnly>},
        {"maxchar", BindInt<&CEditUI::SetMaxChar>},
        {"prompttext", BindString<&CEditUI::SetPromptText>},
        {"promptcolor", BindColor<&CEditUI::m_dwPromptColor>},
        {"nativebkcolor", BindColor<&CEditUI::m_dwEditBkColor>},
        {"normalimage", BindImage<&CEditUI::m_sNormalImage>},
        {"hotimage", BindImage<&CEditUI::m_sHotImage>},
        {"focusedimage", BindImage<&CEditUI::m_sFocusedImage>},
        {"disabledimage", BindImage<&CEditUI::m_sDisabledImage>},
    };
    return table;
}

AttrResult CEditUI::SetAttribute(std::string_view name, std::string_view value) {
    // The table is tried first, with CLabelUI as the base for any other name.
    return ApplyAttribute<CEditUI, CLabelUI>(Attributes(), *this, name, value);
}

}  // namespace DuiLib
