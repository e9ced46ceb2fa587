/*
 * Implements option buttons with a selected state, where a shared group name makes options
 * exclusive across the whole window, plus a check-box variant. A click runs through Activate,
 * which calls the button's activation first and then Selected. Selected flips the state, deselects
 * the other options of the group (found by walking the manager's root), notifies "selectchanged"
 * and repaints. The selected images, text colour and background colour replace the button's
 * painting only while the option is selected.
 */
#include "kit/controls/option.h"

#include "kit/attribute_table.h"
#include "kit/paint_manager.h"

namespace DuiLib {

COptionUI::~COptionUI() = default;

std::string_view COptionUI::GetClass() const { return "Option"; }

void* COptionUI::GetInterface(std::string_view name) {
    if (name == "Option") return this;
    return CButtonUI::GetInterface(name);
}

void COptionUI::SetManager(CPaintManagerUI* manager, CControlUI* parent, bool init) {
    CButtonUI::SetManager(manager, parent, init);
}

void COptionUI::SetGroup(std::string group) { m_sGroupName = std::move(group); }

namespace {

// Every option of `group` in the tree under `root`.
void CollectGroup(CControlUI* root, const std::string& group, std::vector<COptionUI*>* out) {
    // The callback always returns nullptr, so no control counts as found; the walk only collects
    // options whose group name matches exactly.
    root->FindControl(
        [&](CControlUI* c, const void*) -> CControlUI* {
            if (auto* o = static_cast<COptionUI*>(c->GetInterface("Option"))) {
                if (o->GetGroup() == group) out->push_back(o);
            }
            return nullptr;
        },
        nullptr, UIFIND_ALL);
}

}  // namespace

void COptionUI::Selected(bool selected, bool triggerEvent) {
    // Setting the state the option already has does nothing and sends no notification; this also
    // ends the recursion when group peers are deselected.
    if (m_bSelected == selected) return;
    m_bSelected = selected;
    // Only selecting clears the group, and the peers get their "selectchanged" before this
    // option's own notification.
    if (selected && !m_sGroupName.empty() && m_pManager && m_pManager->GetRoot()) {
        std::vector<COptionUI*> group;
        CollectGroup(m_pManager->GetRoot(), m_sGroupName, &group);
        for (COptionUI* o : group) {
            if (o != this && o->IsSelected()) o->Selected(false, triggerEvent);
        }
    }
    if (triggerEvent && m_pManager) {
        m_pManager->SendNotify(this, DUI_MSGTYPE_SELECTCHANGED, m_bSelected ? 1 : 0);
    }
    Invalidate();
}

bool COptionUI::Activate() {
    if (!CButtonUI::Activate()) return false;  // sends "click"
    // In a group a click only ever selects: clicking the already selected option hits the early
    // return in Selected and notifies nothing. Without a group a click toggles.
    if (!m_sGroupName.empty())
        Selected(true);
    else
        Selected(!m_bSelected);
    return true;
}

void COptionUI::SetEnabled(bool enabled) { CButtonUI::SetEnabled(enabled); }

void COptionUI::PaintBkColor(IRenderTarget& rt) {
    if (m_bSelected && (m_dwSelectedBkColor >> 24)) {
        rt.FillRect(m_rcItem, m_dwSelectedBkColor);
        return;
    }
    CButtonUI::PaintBkColor(rt);
}

void COptionUI::PaintStatusImage(IRenderTarget& rt) {
    if (m_bSelected) {
        const std::string& image =
            (IsHot() && !m_sSelectedHotImage.empty()) ? m_sSelectedHotImage : m_sSelectedImage;
        // Falls back to the button's normal images when no selected image is set or drawing it
        // fails.
        if (!image.empty() && DrawImage(rt, image)) return;
    }
    CButtonUI::PaintStatusImage(rt);
}

void COptionUI::PaintText(IRenderTarget& rt) {
    // The selected text colour applies only while the option is enabled, so a disabled option
    // paints as a plain button.
    if (m_bSelected && m_dwSelectedTextColor && IsEnabled()) {
        DrawControlText(rt, *this, m_rcItem, m_sText, m_dwSelectedTextColor);
        return;
    }
    CButtonUI::PaintText(rt);
}

namespace {

const AttributeTable<COptionUI>& OptionAttributes() {
    static const AttributeTable<COptionUI> table = {
        {"group", BindString<&COptionUI::SetGroup>},
        {"selected",
         [](COptionUI& c, std::string_view v) {
             // Selection from markup sends no notification, but it still deselects group peers
             // already attached to a manager.
             return WithBool(v, [&](bool b) { c.Selected(b, false); });
         }},
        {"selectedimage", BindImage<&COptionUI::SetSelectedImage>},
        {"selectedhotimage", BindImage<&COptionUI::SetSelectedHotImage>},
        {"selectedtextcolor", BindColor<&COptionUI::SetSelectedTextColor>},
        {"selectedbkcolor", BindColor<&COptionUI::SetSelectedBkColor>},
    };
    return table;
}

}  // namespace

AttrResult COptionUI::SetAttribute(std::string_view name, std::string_view value) {
    return ApplyAttribute<COptionUI, CButtonUI>(OptionAttributes(), *this, name, value);
}

std::string_view CCheckBoxUI::GetClass() const { return "CheckBox"; }

void* CCheckBoxUI::GetInterface(std::string_view name) {
    if (name == "CheckBox") return this;
    return COptionUI::GetInterface(name);
}

}  // namespace DuiLib
