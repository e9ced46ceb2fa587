/*
 * Implements the plain text label, which draws m_sText on one line in the enabled colour or a
 * disabled colour. Also implements CTextUI, which differs from it only by class and interface
 * name; each answers GetInterface for its own name and passes other names up the chain.
 */
#include "kit/controls/label.h"

#include "kit/paint_manager.h"

namespace DuiLib {

CLabelUI::CLabelUI() { m_uTextStyle = DT_VCENTER | DT_SINGLELINE; }

std::string_view CLabelUI::GetClass() const { return "Label"; }

void* CLabelUI::GetInterface(std::string_view name) {
    if (name == "Label") return this;
    return CControlUI::GetInterface(name);
}

void CLabelUI::PaintText(IRenderTarget& rt) {
    // Disabled colour order: the control's own, then the manager's default, then a fixed grey when
    // no manager is attached.
    DWORD color = IsEnabled()
                      ? m_dwTextColor
                      : (m_dwDisabledTextColor
                             ? m_dwDisabledTextColor
                             : (m_pManager ? m_pManager->GetDefaultDisabledColor() : 0xFFA7A6AA));
    DrawControlText(rt, *this, m_rcItem, m_sText, color);
}

AttrResult CLabelUI::SetAttribute(std::string_view name, std::string_view value) {
    // Accepted for layouts written for richer text controls; drawing ignores them.
    if (name == "autocalcwidth" || name == "showhtml" || name == "wordbreak")
        return AttrResult::kOk;
    // All other attributes, including unknown ones, go to the base control.
    return CControlUI::SetAttribute(name, value);
}

std::string_view CTextUI::GetClass() const { return "Text"; }

void* CTextUI::GetInterface(std::string_view name) {
    if (name == "Text") return this;
    return CLabelUI::GetInterface(name);
}

}  // namespace DuiLib
