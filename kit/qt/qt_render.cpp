/*
 * QtRenderTarget draws the kit's primitives onto a QPainter supplied by the caller. It converts
 * RECTs, whose right and bottom edges are exclusive, into QRects, and ARGB DWORDs into QColors. A
 * stack of clip rectangles starts from the paint clip. Each PushClip saves the painter's state and
 * each PopClip restores it, so calls must be paired. Images are drawn either stretched or in nine
 * parts, and the @2x twin is used on dense screens.
 */
#include "kit/qt/qt_render.h"

#include <QFontMetrics>

namespace DuiLib {

namespace {

// Width is right minus left, so {10,20,110,70} becomes QRect(10,20,100,50).
QRect ToQRect(const RECT& r) {
    return QRect(static_cast<int>(r.left), static_cast<int>(r.top),
                 static_cast<int>(r.right - r.left), static_cast<int>(r.bottom - r.top));
}

// Alpha is read from the top byte: 0xFF0000FF is opaque blue.
QColor ToQColor(DWORD c) { return QColor::fromRgba(c); }

}  // namespace

QFont ToQFont(const FontInfo& info) {
    QFont font(QString::fromStdString(info.name));
    // A size of zero or less falls back to 12. Sizes are in pixels, not points.
    font.setPixelSize(info.size > 0 ? info.size : 12);
    font.setBold(info.bold);
    font.setUnderline(info.underline);
    font.setItalic(info.italic);
    return font;
}

QtRenderTarget::QtRenderTarget(QPainter& painter, const QRect& clip) : painter_(painter) {
    // QRect's right() and bottom() are inclusive, so adding 1 gives exclusive RECT edges: a
    // 100-wide rectangle at 0 has right() 99, which becomes 100.
    clips_.push_back(RECT{clip.left(), clip.top(), clip.right() + 1, clip.bottom() + 1});
}

void QtRenderTarget::FillRect(const RECT& rc, DWORD color) {
    painter_.fillRect(ToQRect(rc), ToQColor(color));
}

void QtRenderTarget::DrawBorder(const RECT& rc, int size, DWORD color) {
    QColor c = ToQColor(color);
    long w = rc.right - rc.left, h = rc.bottom - rc.top;
    // An empty rectangle draws nothing. The four bands lie inside rc and overlap at the corners.
    if (w <= 0 || h <= 0) return;
    painter_.fillRect(QRect(rc.left, rc.top, w, size), c);
    painter_.fillRect(QRect(rc.left, rc.bottom - size, w, size), c);
    painter_.fillRect(QRect(rc.left, rc.top, size, h), c);
    painter_.fillRect(QRect(rc.right - size, rc.top, size, h), c);
}

void QtRenderTarget::DrawLine(POINT from, POINT to, int size, DWORD color) {
    // The pen stays set on the painter after this call.
    painter_.setPen(QPen(ToQColor(color), size));
    painter_.drawLine(QPoint(from.x, from.y), QPoint(to.x, to.y));
}

void QtRenderTarget::DrawImage(const INativeImage& image, const RECT& dest, const RECT& source,
                               const RECT& corner, int fade, bool, bool) {
    // On a dense screen the @2x twin is drawn: its source rectangle and
    // corners are twice the plain picture's, the destination stays in
    // logical pixels (the corners keep their logical size).
    int k = 1;
    // ForRatio chooses the picture for the device's pixel ratio and sets k, the factor applied to
    // the source coordinates.
    const QImage& img = static_cast<const QtImage&>(image).ForRatio(
        painter_.device() ? painter_.device()->devicePixelRatioF() : 1.0, &k);
    auto scaled = [k](const RECT& r) { return RECT{r.left * k, r.top * k, r.right * k, r.bottom * k}; };
    qreal opacity = painter_.opacity();
    // setOpacity replaces the current opacity, and the saved value is restored at the end; a fade
    // of 255 leaves it unchanged.
    if (fade < 255) painter_.setOpacity(fade / 255.0);
    painter_.setRenderHint(QPainter::SmoothPixmapTransform, true);
    // Any non-zero corner switches to nine-part drawing.
    bool sliced = corner.left || corner.top || corner.right || corner.bottom;
    if (!sliced) {
        painter_.drawImage(ToQRect(dest), img, ToQRect(scaled(source)));
    } else {
        // Nine parts: corners keep their size, edges stretch one way, the middle both.
        long dx[4] = {dest.left, dest.left + corner.left, dest.right - corner.right, dest.right};
        long dy[4] = {dest.top, dest.top + corner.top, dest.bottom - corner.bottom, dest.bottom};
        RECT src = scaled(source), cor = scaled(corner);
        long sx[4] = {src.left, src.left + cor.left, src.right - cor.right, src.right};
        long sy[4] = {src.top, src.top + cor.top, src.bottom - cor.bottom, src.bottom};
        for (int i = 0; i < 3; ++i) {
            for (int j = 0; j < 3; ++j) {
                RECT d{dx[j], dy[i], dx[j + 1], dy[i + 1]};
                RECT s{sx[j], sy[i], sx[j + 1], sy[i + 1]};
                // Parts with no area, such as those for a zero corner, are skipped.
                if (IsRectEmpty(d) || IsRectEmpty(s)) continue;
                painter_.drawImage(ToQRect(d), img, ToQRect(s));
            }
        }
    }
    painter_.setOpacity(opacity);
}

void QtRenderTarget::DrawText(std::string_view text, const RECT& rc, const FontInfo& font,
                              DWORD color, UINT flags) {
    QFont qfont = ToQFont(font);
    painter_.setFont(qfont);
    painter_.setPen(ToQColor(color));
    int align = 0;
    // DT_CENTER wins over DT_RIGHT, and DT_VCENTER over DT_BOTTOM. Without them the text sits at
    // the left and top.
    if (flags & DT_CENTER)
        align |= Qt::AlignHCenter;
    else if (flags & DT_RIGHT)
        align |= Qt::AlignRight;
    else
        align |= Qt::AlignLeft;
    if (flags & DT_VCENTER)
        align |= Qt::AlignVCenter;
    else if (flags & DT_BOTTOM)
        align |= Qt::AlignBottom;
    else
        align |= Qt::AlignTop;
    QString s = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
    QRect box = ToQRect(rc);
    if (flags & DT_WORDBREAK) {
        align |= Qt::TextWordWrap;
    } else {
        // On a single line, each CRLF pair becomes a space, and DT_END_ELLIPSIS trims the text to
        // the box width.
        s.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
        if (flags & DT_END_ELLIPSIS)
            s = QFontMetrics(qfont).elidedText(s, Qt::ElideRight, box.width());
    }
    painter_.drawText(box, align, s);
}

void QtRenderTarget::PushClip(const RECT& rc) {
    RECT r;
    // The new clip is the intersection with the current top. Disjoint rectangles give an empty
    // clip, so nothing draws until it is popped.
    if (!IntersectRect(&r, clips_.back(), rc)) r = RECT{};
    clips_.push_back(r);
    painter_.save();
    painter_.setClipRect(ToQRect(r), Qt::IntersectClip);
}

void QtRenderTarget::PopClip() {
    // The base clip from the constructor is never popped; extra pops are ignored.
    if (clips_.size() <= 1) return;
    clips_.pop_back();
    painter_.restore();
}

RECT QtRenderTarget::ClipBox() const { return clips_.back(); }

}  // namespace DuiLib
