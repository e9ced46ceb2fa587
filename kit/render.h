#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "kit/types.h"

// What the controls need to draw themselves. The backend supplies the
// implementation; the controls only describe what goes where.
namespace DuiLib {

// Text placement flags (combinable).
enum : UINT {
    DT_LEFT = 0x0000,
    DT_TOP = 0x0000,
    DT_CENTER = 0x0001,
    DT_RIGHT = 0x0002,
    DT_VCENTER = 0x0004,
    DT_BOTTOM = 0x0008,
    DT_WORDBREAK = 0x0010,
    DT_SINGLELINE = 0x0020,
    DT_NOPREFIX = 0x0800,
    DT_END_ELLIPSIS = 0x8000,
};

// A font of the layout's font table.
struct FontInfo {
    std::string name;
    int size = 12;  // pixels
    bool bold = false;
    bool underline = false;
    bool italic = false;
};

// A decoded picture; the backend owns the pixels.
class INativeImage {
  public:
    virtual ~INativeImage() = default;
    virtual int Width() const = 0;
    virtual int Height() const = 0;
};

class IRenderTarget {
  public:
    virtual ~IRenderTarget() = default;
    virtual void FillRect(const RECT& rc, DWORD color) = 0;
    // A frame of `size` pixels drawn inside rc.
    virtual void DrawBorder(const RECT& rc, int size, DWORD color) = 0;
    virtual void DrawLine(POINT from, POINT to, int size, DWORD color) = 0;
    // Draws `source` of the image into `dest`; the `corner` insets of the
    // source are kept at their size and the middle stretched (or tiled).
    virtual void DrawImage(const INativeImage& image, const RECT& dest, const RECT& source,
                           const RECT& corner, int fade, bool xtiled, bool ytiled) = 0;
    virtual void DrawText(std::string_view text, const RECT& rc, const FontInfo& font, DWORD color,
                          UINT flags) = 0;
    // Narrows drawing to rc (intersected with the current clip) until PopClip.
    virtual void PushClip(const RECT& rc) = 0;
    virtual void PopClip() = 0;
    // The area that needs drawing, in client coordinates.
    virtual RECT ClipBox() const = 0;
};

}  // namespace DuiLib
