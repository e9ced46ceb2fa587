#pragma once

#include <cstdint>

// The small value types the windows are written against: window-message
// parameters, points, sizes and rectangles in pixels. Rectangles are
// half-open: right and bottom are one past the last pixel.
namespace DuiLib {

using UINT = uint32_t;
using WPARAM = uintptr_t;
using LPARAM = intptr_t;
using LRESULT = intptr_t;
using DWORD = uint32_t;
using WORD = uint16_t;
using BYTE = uint8_t;
using UINT_PTR = uintptr_t;

class CWindowWnd;
// A window handle: the window object itself. Posting to a handle whose window
// is gone is refused, never a crash.
using HWND = CWindowWnd*;

struct POINT {
    long x = 0;
    long y = 0;
};

struct SIZE {
    long cx = 0;
    long cy = 0;
};

struct RECT {
    long left = 0;
    long top = 0;
    long right = 0;
    long bottom = 0;
};

inline long RectWidth(const RECT& r) { return r.right - r.left; }
inline long RectHeight(const RECT& r) { return r.bottom - r.top; }
inline bool IsRectEmpty(const RECT& r) { return r.right <= r.left || r.bottom <= r.top; }
inline bool PtInRect(const RECT& r, POINT p) {
    return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom;
}
// The overlap of a and b; false (and an empty *out) when they do not overlap.
inline bool IntersectRect(RECT* out, const RECT& a, const RECT& b) {
    RECT r{a.left > b.left ? a.left : b.left, a.top > b.top ? a.top : b.top,
           a.right < b.right ? a.right : b.right, a.bottom < b.bottom ? a.bottom : b.bottom};
    if (IsRectEmpty(r)) {
        *out = RECT{};
        return false;
    }
    *out = r;
    return true;
}
inline RECT OffsetRect(RECT r, long dx, long dy) {
    return RECT{r.left + dx, r.top + dy, r.right + dx, r.bottom + dy};
}
inline bool operator==(const RECT& a, const RECT& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

inline WORD LOWORD(uintptr_t v) { return static_cast<WORD>(v & 0xffff); }
inline WORD HIWORD(uintptr_t v) { return static_cast<WORD>((v >> 16) & 0xffff); }
// Signed client coordinates packed into an LPARAM, as mouse messages carry them.
inline LPARAM MAKELPARAM(long x, long y) {
    return static_cast<LPARAM>((static_cast<uint32_t>(y & 0xffff) << 16) |
                               static_cast<uint32_t>(x & 0xffff));
}
inline int GET_X_LPARAM(LPARAM l) { return static_cast<int16_t>(l & 0xffff); }
inline int GET_Y_LPARAM(LPARAM l) { return static_cast<int16_t>((l >> 16) & 0xffff); }

// Colours are 0xAARRGGBB.
using DWORD_COLOR = uint32_t;

}  // namespace DuiLib
