/*
 * A label that fills a horizontal bar in proportion to its value between min and max. The filled
 * part is drawn with a fore image clipped to that part, or with a fore colour. SetValue may be
 * called from any thread and is replayed on the UI thread.
 */
#include "kit/controls/progress.h"

#include <algorithm>

#include "kit/attribute_table.h"
#include "kit/paint_manager.h"

namespace DuiLib {

CProgressUI::CProgressUI() { m_uTextStyle = DT_SINGLELINE | DT_VCENTER | DT_CENTER; }

std::string_view CProgressUI::GetClass() const { return "Progress"; }

void* CProgressUI::GetInterface(std::string_view name) {
    if (name == "Progress") return this;
    return CLabelUI::GetInterface(name);
}

void CProgressUI::SetMinValue(int v) {
    m_nMin = v;
    Invalidate();
}
void CProgressUI::SetMaxValue(int v) {
    m_nMax = v;
    Invalidate();
}
void CProgressUI::SetValue(int v) {
    // Off the UI thread the call is queued with the same value and returns at once, so state
    // changes only on the UI thread.
    if (m_pManager && !m_pManager->IsUiThread()) {
        m_pManager->RunOnUiThread([this, v] { SetValue(v); });
        return;
    }
    // The value is clamped to the range whatever order min and max are in: min 0, max 100 and
    // value 150 give 100.
    v = std::clamp(v, std::min(m_nMin, m_nMax), std::max(m_nMin, m_nMax));
    if (v == m_nValue) return;
    m_nValue = v;
    Invalidate();
    if (m_pManager) m_pManager->NotifyAccessible(this, AccessEvent::kValueChanged);
}

void CProgressUI::PaintStatusImage(IRenderTarget& rt) {
    // An empty or reversed range draws no bar, which also avoids dividing by zero.
    if (m_nMax <= m_nMin) return;
    // The product is taken in long before dividing: width 200, min 0, max 100 and value 25 give 50
    // pixels.
    long width = GetWidth() * static_cast<long>(m_nValue - m_nMin) / (m_nMax - m_nMin);
    if (width <= 0) return;
    RECT part{m_rcItem.left, m_rcItem.top, m_rcItem.left + width, m_rcItem.bottom};
    if (!m_sForeImage.empty()) {
        rt.PushClip(part);
        DrawImage(rt, m_sForeImage);
        rt.PopClip();
    } else if (m_dwForeColor >> 24) {
        rt.FillRect(part, m_dwForeColor);
    }
}

AttrResult CProgressUI::SetAttribute(std::string_view name, std::string_view value) {
    if (name == "min") return WithInt(value, [&](int n) { SetMinValue(n); });
    if (name == "max") return WithInt(value, [&](int n) { SetMaxValue(n); });
    if (name == "value") return WithInt(value, [&](int n) { SetValue(n); });
    // Accepted and ignored; the bar is always horizontal.
    if (name == "hor" || name == "isstretchfore") return AttrResult::kOk;
    if (name == "foreimage")
        return WithImage(value, [&](std::string s) {
            m_sForeImage = std::move(s);
            Invalidate();
        });
    if (name == "forecolor") return WithColor(value, [&](DWORD c) { m_dwForeColor = c; });
    return CLabelUI::SetAttribute(name, value);
}

}  // namespace DuiLib
