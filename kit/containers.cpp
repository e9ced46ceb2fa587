/*
 * Holds, lays out, paints and hit-tests a list of owned child controls, and draws and drives a
 * vertical scroll bar of its own. AddAt attaches each child to the paint manager, and SetPos gives
 * children their rectangles: the base container gives each the whole inner rectangle, while the
 * two layouts stack them with StackChildren. Scrolling is kept as an offset that SetScrollPos and
 * UpdateScrollRange apply by moving the non-floating children. UpdateScrollRange must run after
 * each layout so that SetScrollPos clamps to the current range. m_iFloatCount and
 * m_bOrderedVertically together decide whether DoPaint and FindControl may skip to the relevant
 * children by bisection.
 */
#include "kit/containers.h"

#include <algorithm>

#include "kit/attribute_table.h"
#include "kit/paint_manager.h"

namespace DuiLib {

namespace {
// Pixels moved by one LineUp or LineDown, which is also one wheel notch in DoEvent.
constexpr int kLineStep = 32;
}  // namespace

CContainerUI::CContainerUI() = default;

// The container owns its children, so each one still in the list is destroyed with it; use Detach
// first to keep a child alive.
CContainerUI::~CContainerUI() {
    for (CControlUI* c : m_items) delete c;
}

std::string_view CContainerUI::GetClass() const { return "Container"; }

void* CContainerUI::GetInterface(std::string_view name) {
    if (name == "IContainer") return static_cast<IContainerUI*>(this);
    if (name == "Container") return this;
    return CControlUI::GetInterface(name);
}

CControlUI* CContainerUI::GetItemAt(int index) const {
    // An out-of-range index yields nullptr rather than touching the vector.
    if (index < 0 || index >= GetCount()) return nullptr;
    return m_items[index];
}

int CContainerUI::GetItemIndex(CControlUI* control) const {
    // Linear search; the answer is -1 when the control is not a child.
    auto it = std::find(m_items.begin(), m_items.end(), control);
    return it == m_items.end() ? -1 : static_cast<int>(it - m_items.begin());
}

// index is the child's final position: the bounds check happens before the erase, and the count is
// the same again after the insert. Example: [A,B,C] with A moved to 2 erases to [B,C], then
// inserts to give [B,C,A].
bool CContainerUI::SetItemIndex(CControlUI* control, int index) {
    int from = GetItemIndex(control);
    if (from < 0 || index < 0 || index >= GetCount()) return false;
    m_items.erase(m_items.begin() + from);
    m_items.insert(m_items.begin() + index, control);
    NeedUpdate();
    return true;
}

// Non-virtual on purpose: a list routes its Add to its body, and the body
// (a container) must not route back.
bool CContainerUI::Add(CControlUI* control) {
    // Appending passes index == size, which AddAt accepts as the end position.
    return CContainerUI::AddAt(control, static_cast<int>(m_items.size()));
}

bool CContainerUI::AddAt(CControlUI* control, int index) {
    // Rejects null controls and indices past the end; on false the control is not stored.
    if (!control || index < 0 || index > static_cast<int>(m_items.size())) return false;
    // With a manager, the whole child tree is initialised through it with this as parent; without
    // one, only the parent link is set and DoInit is not run.
    if (m_pManager)
        m_pManager->InitControls(control, this);
    else
        control->SetManager(nullptr, this, false);
    // Keeps the float count in step, because any floating child turns off the bisection shortcut
    // in painting and hit testing.
    if (control->IsFloat()) ++m_iFloatCount;
    m_items.insert(m_items.begin() + index, control);
    if (IsVisible()) NeedUpdate();
    return true;
}

bool CContainerUI::Detach(CControlUI* control) {
    auto it = std::find(m_items.begin(), m_items.end(), control);
    if (it == m_items.end()) return false;
    // The count must drop before the erase, while the child is still known to be floating.
    if (control->IsFloat()) --m_iFloatCount;
    m_items.erase(it);
    if (m_pManager) m_pManager->ReapObjects(control);
    NeedUpdate();
    return true;
}

bool CContainerUI::Remove(CControlUI* control) {
    if (!Detach(control)) return false;
    // Only a control that Detach actually found is deleted; a non-child is left untouched and
    // false is returned.
    delete control;
    return true;
}

bool CContainerUI::RemoveAt(int index) {
    if (index < 0 || index >= static_cast<int>(m_items.size())) return false;
    return CContainerUI::Remove(m_items[index]);
}

void CContainerUI::RemoveAll() {
    // The list is swapped out first, so the container already holds none of the children while
    // their destructors run.
    std::vector<CControlUI*> items;
    items.swap(m_items);
    m_iFloatCount = 0;
    for (CControlUI* c : items) delete c;
    // With no content the offset goes back to zero; the range follows at the next layout.
    m_szScrollPos = SIZE{};
    NeedUpdate();
}

void CContainerUI::SetInset(RECT rc) {
    m_rcInset = rc;
    NeedUpdate();
}

void CContainerUI::SetChildPadding(int padding) {
    m_iChildPadding = padding;
    NeedUpdate();
}

// The horizontal flag is ignored; only vertical scrolling exists.
void CContainerUI::EnableScrollBar(bool vertical, bool) {
    m_bVScroll = vertical;
    NeedUpdate();
}

void CContainerUI::SetScrollPos(SIZE pos) {
    // The horizontal offset is forced to zero, and the vertical offset is clamped to [0, range],
    // so callers may overshoot freely.
    pos.cx = 0;
    pos.cy = std::clamp(pos.cy, 0L, m_szScrollRange.cy);
    // Children move by old minus new. Example: going from 0 to 40 gives dy = -40, so every
    // non-floating child moves up 40 px. Floating children stay where they are.
    long dy = m_szScrollPos.cy - pos.cy;
    if (dy == 0) return;
    m_szScrollPos = pos;
    for (CControlUI* c : m_items) {
        if (!c->IsFloat()) c->Move(SIZE{0, dy}, false);
    }
    Invalidate();
    // The scroll notification is sent only when the position really changed, because of the early
    // return above.
    if (m_pManager) m_pManager->SendNotify(this, DUI_MSGTYPE_SCROLL, 0, 0, true);
}

// Stepping past either end stops at that end because SetScrollPos clamps.
void CContainerUI::LineUp() { SetScrollPos(SIZE{0, m_szScrollPos.cy - kLineStep}); }
void CContainerUI::LineDown() { SetScrollPos(SIZE{0, m_szScrollPos.cy + kLineStep}); }

// rc is compared with current, already-scrolled positions. Example: inner top 100, rc.top 70,
// offset 200 scrolls to 170. When rc sticks out at both ends, the top edge wins.
void CContainerUI::EnsureVisible(const RECT& rc) {
    RECT inner = InnerRect();
    if (rc.top < inner.top) {
        SetScrollPos(SIZE{0, m_szScrollPos.cy - (inner.top - rc.top)});
    } else if (rc.bottom > inner.bottom) {
        SetScrollPos(SIZE{0, m_szScrollPos.cy + (rc.bottom - inner.bottom)});
    }
}

RECT CContainerUI::InnerRect() const {
    // The widget's rectangle is shrunk by the inset on each side.
    return RECT{m_rcItem.left + m_rcInset.left, m_rcItem.top + m_rcInset.top,
                m_rcItem.right - m_rcInset.right, m_rcItem.bottom - m_rcInset.bottom};
}

void CContainerUI::UpdateScrollRange(long contentHeight) {
    RECT inner = InnerRect();
    // The range is how far the content overhangs the inner height, floored at 0, and always 0 when
    // vertical scrolling is off.
    long range = m_bVScroll ? std::max(0L, contentHeight - RectHeight(inner)) : 0;
    m_szScrollRange.cy = range;
    // When the content shrank below the current offset, the offset is pulled back and the children
    // moved down by the difference. Example: content 500, inner 300 gives range 200; offset 250
    // becomes 200 and the children move down 50 px.
    if (m_szScrollPos.cy > range) {
        long dy = m_szScrollPos.cy - range;
        m_szScrollPos.cy = range;
        for (CControlUI* c : m_items) {
            if (!c->IsFloat()) c->Move(SIZE{0, dy}, false);
        }
    }
}

void CContainerUI::SetManager(CPaintManagerUI* manager, CControlUI* parent, bool init) {
    // The children receive the manager, with this as their parent, before the container itself
    // does.
    for (CControlUI* c : m_items) c->SetManager(manager, this, init);
    CControlUI::SetManager(manager, parent, init);
}

void CContainerUI::PlaceFloat(CControlUI* child) {
    // A float position is relative to the container's top-left and ignores scrolling. Example:
    // {10,10,60,30} in a container at (100,200) becomes {110,210,160,230}.
    RECT p = child->GetFloatPos();
    child->SetPos(OffsetRect(p, m_rcItem.left, m_rcItem.top), false);
}

void CContainerUI::SetPos(RECT rc, bool needInvalidate) {
    CControlUI::SetPos(rc, needInvalidate);
    RECT inner = InnerRect();
    // Recounted on every layout, because a child's float flag can change after AddAt counted it.
    m_iFloatCount = static_cast<int>(
        std::count_if(m_items.begin(), m_items.end(), [](CControlUI* c) { return c->IsFloat(); }));
    // Each visible non-floating child gets the whole inner rectangle minus its own padding, so
    // such children overlap; hidden children keep their old rectangles.
    for (CControlUI* c : m_items) {
        if (!c->IsVisible()) continue;
        if (c->IsFloat()) {
            PlaceFloat(c);
            continue;
        }
        RECT pad = c->GetPadding();
        c->SetPos(RECT{inner.left + pad.left, inner.top + pad.top, inner.right - pad.right,
                       inner.bottom - pad.bottom},
                  false);
    }
}

void CContainerUI::Move(SIZE offset, bool needInvalidate) {
    CControlUI::Move(offset, needInvalidate);
    // Children are moved without invalidating themselves.
    for (CControlUI* c : m_items) c->Move(offset, false);
}

void CContainerUI::SetVisible(bool visible) {
    if (m_bVisible == visible) return;
    CControlUI::SetVisible(visible);
    // Each child is told the container's resulting visibility, which it keeps as its inherited
    // visibility.
    for (CControlUI* c : m_items) c->SetInternVisible(IsVisible());
}

void CContainerUI::SetInternVisible(bool visible) {
    CControlUI::SetInternVisible(visible);
    for (CControlUI* c : m_items) c->SetInternVisible(IsVisible());
}

// The children's own enabled flags are left as they are.
void CContainerUI::SetEnabled(bool enabled) { CControlUI::SetEnabled(enabled); }

bool CContainerUI::DoPaint(IRenderTarget& rt, const RECT& rcPaint) {
    RECT clip;
    if (!IntersectRect(&clip, rcPaint, m_rcItem)) return true;
    CControlUI::DoPaint(rt, clip);
    // The container's own background and border come first; with no children there is nothing more
    // to draw.
    if (m_items.empty()) return true;
    RECT inner = InnerRect();
    RECT childClip;
    if (IntersectRect(&childClip, clip, inner)) {
        rt.PushClip(childClip);
        size_t first = 0;
        // Bisection needs child bottoms that never decrease in list order. StackChildren provides
        // that in vertical layouts, and any floating child could break it. Example: rows 30 px
        // high from y=0 with a clip top of 95 start at index 3, the row spanning 90..120.
        if (m_bOrderedVertically && m_iFloatCount == 0) {
            // Rows below the fold cost nothing: start at the first child whose
            // bottom reaches into the clip and stop at the first past it.
            auto it = std::partition_point(m_items.begin(), m_items.end(), [&](CControlUI* c) {
                return c->GetPos().bottom <= childClip.top;
            });
            first = static_cast<size_t>(it - m_items.begin());
        }
        for (size_t i = first; i < m_items.size(); ++i) {
            CControlUI* c = m_items[i];
            if (!c->IsVisible()) continue;
            if (c->IsFloat()) continue;
            if (m_bOrderedVertically && m_iFloatCount == 0 && c->GetPos().top >= childClip.bottom)
                break;
            RECT r;
            // The child gets the shared clip, not its own intersection, as its paint rectangle.
            if (IntersectRect(&r, childClip, c->GetPos())) c->DoPaint(rt, childClip);
        }
        rt.PopClip();
    }
    // Floating children draw above the others and may use the whole rectangle.
    if (m_iFloatCount > 0) {
        // Floating children are clipped only to the container's visible area, so they may cover
        // the inset.
        rt.PushClip(clip);
        for (CControlUI* c : m_items) {
            if (!c->IsVisible() || !c->IsFloat()) continue;
            RECT r;
            if (IntersectRect(&r, clip, c->GetPos())) c->DoPaint(rt, clip);
        }
        rt.PopClip();
    }
    // The scroll bar is painted last so that it lies over the children.
    PaintScrollBar(rt);
    return true;
}

RECT CContainerUI::ScrollTrackRect() const {
    // Empty whenever there is nothing to scroll or no manager supplies the style, which every
    // scroll-bar path relies on.
    if (!m_bVScroll || m_szScrollRange.cy <= 0 || !m_pManager) return RECT{};
    RECT inner = InnerRect();
    int width = m_pManager->GetScrollBarStyle().width;
    return RECT{inner.right - width, inner.top, inner.right, inner.bottom};
}

RECT CContainerUI::ScrollThumbRect() const {
    RECT track = ScrollTrackRect();
    if (IsRectEmpty(track)) return RECT{};
    long height = RectHeight(track);
    long content = height + m_szScrollRange.cy;
    // The thumb length is track²/content, at least 20 px and at most the track. Example: track 300
    // and range 600 give content 900 and a 100 px thumb. Dividing by the range is safe because the
    // track is empty whenever the range is 0 or less.
    long thumb = std::max(20L, height * height / std::max(1L, content));
    thumb = std::min(thumb, height);
    // The free travel is spread over the range: at offset 300 of 600, the thumb top sits
    // 200*300/600 = 100 px down the track.
    long top = track.top + (height - thumb) * m_szScrollPos.cy / m_szScrollRange.cy;
    return RECT{track.left, top, track.right, top + thumb};
}

void CContainerUI::PaintScrollBar(IRenderTarget& rt) {
    RECT track = ScrollTrackRect();
    if (IsRectEmpty(track)) return;
    // The manager is known to be set because the track is not empty.
    const auto& style = m_pManager->GetScrollBarStyle();
    // An empty image, or a failed DrawImage, falls back to a plain fill with a fixed colour.
    if (style.rail.empty() || !DrawImage(rt, style.rail, &track)) rt.FillRect(track, 0xFFF2F4F6);
    RECT thumb = ScrollThumbRect();
    // The pushed image is used while dragging and the hot image while hovered; each falls back to
    // the normal thumb when it is empty.
    const std::string& image = m_bThumbDragging && !style.thumbPushed.empty() ? style.thumbPushed
                               : m_bThumbHot && !style.thumbHot.empty()       ? style.thumbHot
                                                                              : style.thumb;
    if (image.empty() || !DrawImage(rt, image, &thumb)) rt.FillRect(thumb, 0xFFC4C9CF);
}

bool CContainerUI::HandleScrollBarEvent(TEventUI& event) {
    RECT track = ScrollTrackRect();
    switch (event.Type) {
        case UIEVENT_BUTTONDOWN:
        case UIEVENT_DBLCLICK: {
            if (!PtInRect(track, event.ptMouse)) return false;
            RECT thumb = ScrollThumbRect();
            if (PtInRect(thumb, event.ptMouse)) {
                m_bThumbDragging = true;
                // Remembering where inside the thumb it was grabbed keeps that point under the
                // pointer during the drag.
                m_lThumbGrab = event.ptMouse.y - thumb.top;
                Invalidate();
            } else {
                long page = RectHeight(InnerRect());
                // Clicking the track above or below the thumb pages by one inner height. Example:
                // inner 300 and offset 100 go to 400, then clamped to the range.
                long step = event.ptMouse.y < thumb.top ? -page : page;
                SetScrollPos(SIZE{0, m_szScrollPos.cy + step});
            }
            return true;
        }
        case UIEVENT_MOUSEMOVE: {
            if (m_bThumbDragging) {
                RECT thumb = ScrollThumbRect();
                long free = RectHeight(track) - RectHeight(thumb);
                if (free > 0) {
                    long top = event.ptMouse.y - m_lThumbGrab - track.top;
                    // This inverts ScrollThumbRect. Example: free 200, range 600 and a thumb top
                    // 50 px down the track give offset 150. The free > 0 test avoids dividing by
                    // zero when the thumb fills the track.
                    SetScrollPos(SIZE{0, top * m_szScrollRange.cy / free});
                }
                // While dragging, every move is consumed, even outside the track.
                return true;
            }
            bool hot = PtInRect(ScrollThumbRect(), event.ptMouse);
            if (hot != m_bThumbHot) {
                m_bThumbHot = hot;
                Invalidate();
            }
            // Hover changes only repaint; the event counts as handled only when it is over the
            // track.
            return PtInRect(track, event.ptMouse);
        }
        case UIEVENT_BUTTONUP:
            // A release that ends no drag is claimed only when it is over the track.
            if (!m_bThumbDragging) return PtInRect(track, event.ptMouse);
            m_bThumbDragging = false;
            Invalidate();
            return true;
        case UIEVENT_MOUSELEAVE:
            if (m_bThumbHot) {
                m_bThumbHot = false;
                Invalidate();
            }
            // A mouse leave is never consumed, so base handling still sees it.
            return false;
        default:
            return false;
    }
}

void CContainerUI::DoEvent(TEventUI& event) {
    // Events the scroll bar takes end here (a press on it is no press on the list).
    if (event.pSender == this && HandleScrollBarEvent(event)) return;
    // The wheel delta in wParam's high word is signed: positive scrolls up one line, and zero or
    // negative scrolls down. With nothing to scroll, the event goes to the base, which passes it
    // on to the parent, so an outer container can scroll instead.
    if (event.Type == UIEVENT_SCROLLWHEEL && m_bVScroll && m_szScrollRange.cy > 0) {
        if (static_cast<int16_t>(HIWORD(event.wParam)) > 0)
            LineUp();
        else
            LineDown();
        return;
    }
    CControlUI::DoEvent(event);
}

namespace {

const AttributeTable<CContainerUI>& ContainerAttributes() {
    // Built once on first use. The two scrollbarstyle names are accepted and do nothing.
    static const AttributeTable<CContainerUI> table = {
        {"inset", BindRect<&CContainerUI::SetInset>},
        {"childpadding", BindInt<&CContainerUI::SetChildPadding>},
        {"mousechild", BindBool<&CContainerUI::SetMouseChildEnabled>},
        {"vscrollbar",
         [](CContainerUI& c, std::string_view v) {
             // EnableScrollBar takes a second parameter, so it is wrapped in a lambda instead of
             // being bound as a one-argument setter.
             return WithBool(v, [&](bool b) { c.EnableScrollBar(b); });
         }},
        {"hscrollbar", AcceptBool},
        {"vscrollbarstyle", [](CContainerUI&, std::string_view) { return AttrResult::kOk; }},
        {"hscrollbarstyle", [](CContainerUI&, std::string_view) { return AttrResult::kOk; }},
    };
    return table;
}

}  // namespace

AttrResult CContainerUI::SetAttribute(std::string_view name, std::string_view value) {
    return ApplyAttribute<CContainerUI, CControlUI>(ContainerAttributes(), *this, name, value);
}

CControlUI* CContainerUI::FindControl(const FINDCONTROLPROC& proc, const void* data, UINT flags) {
    // Hidden or disabled containers, when filtered for, hide their whole subtree.
    if ((flags & UIFIND_VISIBLE) && !IsVisible()) return nullptr;
    if ((flags & UIFIND_ENABLED) && !IsEnabled()) return nullptr;
    if (flags & UIFIND_HITTEST) {
        // With UIFIND_HITTEST, data must point to a POINT.
        const POINT& pt = *static_cast<const POINT*>(data);
        if (!PtInRect(m_rcItem, pt)) return nullptr;
        // When children may not take the mouse, the container answers for the whole area, or
        // nothing does if it is not mouse-enabled.
        if (!m_bMouseChildEnabled) return m_bMouseEnabled ? proc(this, data) : nullptr;
    }
    if (flags & UIFIND_ME_FIRST) {
        if (CControlUI* found = CControlUI::FindControl(proc, data, flags)) return found;
    }
    if (flags & UIFIND_HITTEST) {
        // Topmost first: floating children, then the last drawn.
        for (auto it = m_items.rbegin(); it != m_items.rend(); ++it) {
            if (!(*it)->IsFloat()) continue;
            if (CControlUI* found = (*it)->FindControl(proc, data, flags)) return found;
        }
        const POINT& pt = *static_cast<const POINT*>(data);
        // A point in the inset band, inside the rectangle but outside the inner area, is offered
        // to the container itself.
        if (!PtInRect(InnerRect(), pt)) return CControlUI::FindControl(proc, data, flags);
        // The scroll bar lies over the children and belongs to the container.
        if (m_bMouseEnabled && PtInRect(ScrollTrackRect(), pt)) return proc(this, data);
        size_t first = 0;
        // The same bisection as DoPaint, keyed on the point's y instead of the clip.
        if (m_bOrderedVertically && m_iFloatCount == 0) {
            auto it = std::partition_point(m_items.begin(), m_items.end(), [&](CControlUI* c) {
                return c->GetPos().bottom <= pt.y;
            });
            first = static_cast<size_t>(it - m_items.begin());
        }
        for (size_t i = first; i < m_items.size(); ++i) {
            CControlUI* c = m_items[i];
            if (c->IsFloat()) continue;
            if (m_bOrderedVertically && m_iFloatCount == 0 && c->GetPos().top > pt.y) break;
            if (CControlUI* found = c->FindControl(proc, data, flags)) return found;
        }
    } else {
        // Without a hit test, the search visits every child depth-first in list order.
        for (CControlUI* c : m_items) {
            if (CControlUI* found = c->FindControl(proc, data, flags)) return found;
        }
    }
    // With UIFIND_ME_FIRST the container was already offered above, so it is not offered twice.
    if (flags & UIFIND_ME_FIRST) return nullptr;
    return CControlUI::FindControl(proc, data, flags);
}

CControlUI* CContainerUI::FindSubControl(std::string_view name) {
    // The predicate ignores data, so nullptr is passed; the first match in FindControl's order
    // wins.
    return FindControl(
        [name](CControlUI* c, const void*) -> CControlUI* {
            return c->GetName() == name ? c : nullptr;
        },
        nullptr, UIFIND_ALL);
}

// Two passes. The first estimates each visible non-floating child and sums the fixed lengths,
// paddings and gaps. The second places the children, giving each zero-length child an equal share
// of what is left. Example: vertical, inner 300, children of 50, 0 and 0 with a 10 px gap: fixed
// 70, share 115. The children span 0..50, 60..175 and 185..300, and the content is 300.
long CContainerUI::StackChildren(bool vertical) {
    RECT inner = InnerRect();
    // "main" runs along the stacking direction, "cross" across it.
    auto main = [vertical](SIZE s) { return vertical ? s.cy : s.cx; };
    auto before = [vertical](RECT p) { return vertical ? p.top : p.left; };
    auto after = [vertical](RECT p) { return vertical ? p.bottom : p.right; };
    auto crossBefore = [vertical](RECT p) { return vertical ? p.left : p.top; };
    auto crossAfter = [vertical](RECT p) { return vertical ? p.right : p.bottom; };
    auto minMain = [vertical](CControlUI* c) {
        return vertical ? c->GetMinHeight() : c->GetMinWidth();
    };
    auto maxMain = [vertical](CControlUI* c) {
        return vertical ? c->GetMaxHeight() : c->GetMaxWidth();
    };
    auto minCross = [vertical](CControlUI* c) {
        return vertical ? c->GetMinWidth() : c->GetMinHeight();
    };
    auto maxCross = [vertical](CControlUI* c) {
        return vertical ? c->GetMaxWidth() : c->GetMaxHeight();
    };
    auto place = [vertical](long m, long mLen, long x, long xLen) {
        return vertical ? RECT{x, m, x + xLen, m + mLen} : RECT{m, x, m + mLen, x + xLen};
    };
    long mainLen = vertical ? RectHeight(inner) : RectWidth(inner);
    long crossLen = vertical ? RectWidth(inner) : RectHeight(inner);
    // Vertical layouts start above the inner top by the scroll offset, so children come out
    // already scrolled; horizontal layouts ignore scrolling.
    long mainStart = vertical ? inner.top - m_szScrollPos.cy : inner.left;
    long crossStart = vertical ? inner.left : inner.top;

    long fixed = 0;
    int adjustable = 0;
    int visible = 0;
    // Floating children are recounted here, as in CContainerUI::SetPos.
    m_iFloatCount = 0;
    std::vector<SIZE> sizes(m_items.size());
    for (size_t i = 0; i < m_items.size(); ++i) {
        CControlUI* c = m_items[i];
        if (c->IsFloat()) ++m_iFloatCount;
        if (!c->IsVisible() || c->IsFloat()) continue;
        ++visible;
        RECT pad = c->GetPadding();
        SIZE sz = c->EstimateSize(SIZE{RectWidth(inner), RectHeight(inner)});
        // A zero main-axis size marks the child as sharing the leftover space, and it adds nothing
        // to the fixed total.
        if (main(sz) == 0) ++adjustable;
        sizes[i] = sz;
        long m = main(sz) == 0 ? 0 : std::clamp<long>(main(sz), minMain(c), maxMain(c));
        fixed += m + before(pad) + after(pad);
    }
    if (visible > 1) fixed += static_cast<long>(visible - 1) * m_iChildPadding;
    // Integer division drops the remainder: 230 px over three children gives 76 px each, with 2 px
    // unused. A negative leftover gives a share of 0.
    long expand = adjustable > 0 ? std::max(0L, (mainLen - fixed) / adjustable) : 0;
    long pos = mainStart;
    long content = 0;
    for (size_t i = 0; i < m_items.size(); ++i) {
        CControlUI* c = m_items[i];
        if (!c->IsVisible()) {
            // Hidden children keep their place in the order (zero size), so
            // painting and hit testing can bisect the children by position.
            if (!c->IsFloat()) c->CControlUI::SetPos(place(pos, 0, crossStart, 0), false);
            continue;
        }
        if (c->IsFloat()) {
            PlaceFloat(c);
            continue;
        }
        RECT pad = c->GetPadding();
        SIZE sz = sizes[i];
        // Both fixed and shared lengths are clamped to the child's main-axis min and max.
        long m = std::clamp<long>(main(sz) == 0 ? expand : main(sz), minMain(c), maxMain(c));
        long cross = (vertical ? sz.cx : sz.cy);
        // A zero cross-axis size fills the cross length minus the child's cross padding.
        if (cross == 0) cross = crossLen - crossBefore(pad) - crossAfter(pad);
        cross = std::clamp<long>(cross, minCross(c), maxCross(c));
        long start = pos + before(pad);
        c->SetPos(place(start, m, crossStart + crossBefore(pad), cross), false);
        pos = start + m + after(pad) + m_iChildPadding;
        // The content length runs from the start to the end of the last placed child, including
        // paddings but not the trailing gap; it stays 0 when nothing is placed.
        content = pos - m_iChildPadding - mainStart;
    }
    return content;
}

std::string_view CVerticalLayoutUI::GetClass() const { return "VerticalLayout"; }
void* CVerticalLayoutUI::GetInterface(std::string_view name) {
    if (name == "VerticalLayout") return this;
    return CContainerUI::GetInterface(name);
}

void CVerticalLayoutUI::SetPos(RECT rc, bool needInvalidate) {
    // The base CControlUI::SetPos is called directly, skipping CContainerUI::SetPos, which would
    // give every child the full inner rectangle before the stacking.
    CControlUI::SetPos(rc, needInvalidate);
    UpdateScrollRange(StackChildren(true));
}

std::string_view CHorizontalLayoutUI::GetClass() const { return "HorizontalLayout"; }
void* CHorizontalLayoutUI::GetInterface(std::string_view name) {
    if (name == "HorizontalLayout") return this;
    return CContainerUI::GetInterface(name);
}

void CHorizontalLayoutUI::SetPos(RECT rc, bool needInvalidate) {
    CControlUI::SetPos(rc, needInvalidate);
    // The content length is discarded, so horizontal layouts never get a scroll range.
    StackChildren(false);
}

}  // namespace DuiLib
