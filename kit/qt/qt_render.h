#pragma once

#include <QByteArray>
#include <QImage>
#include <QPainter>

#include "kit/render.h"

namespace DuiLib {

// A decoded skin picture, with its twin at twice the pixels when the skin
// has one. Width and Height are the plain picture's. The twin is kept as
// its encoded bytes and decoded the first time a dense screen asks for it,
// so windows on ordinary screens never hold its pixels.
class QtImage : public INativeImage {
  public:
    explicit QtImage(QImage image, QByteArray doubled = QByteArray())
        : image_(std::move(image)), doubledBytes_(std::move(doubled)) {}
    int Width() const override { return image_.width(); }
    int Height() const override { return image_.height(); }
    const QImage& image() const { return image_; }
    // The picture to draw at a device pixel ratio, and its scale (1 or 2).
    const QImage& ForRatio(qreal ratio, int* scale) const {
        if (ratio > 1.0) DecodeTwin();
        bool twin = ratio > 1.0 && !doubled_.isNull();
        *scale = twin ? 2 : 1;
        return twin ? doubled_ : image_;
    }

  private:
    // A twin that is not exactly twice the size is ignored (the plain one
    // is drawn).
    void DecodeTwin() const {
        if (doubledBytes_.isEmpty()) return;
        QImage twin;
        if (twin.loadFromData(doubledBytes_) && twin.size() == image_.size() * 2)
            doubled_ = twin.convertToFormat(QImage::Format_ARGB32_Premultiplied);
        doubledBytes_ = QByteArray();
    }

    QImage image_;
    mutable QByteArray doubledBytes_;
    mutable QImage doubled_;
};

QFont ToQFont(const FontInfo& info);

// Draws the kit's primitives with a QPainter.
class QtRenderTarget : public IRenderTarget {
  public:
    QtRenderTarget(QPainter& painter, const QRect& clip);
    void FillRect(const RECT& rc, DWORD color) override;
    void DrawBorder(const RECT& rc, int size, DWORD color) override;
    void DrawLine(POINT from, POINT to, int size, DWORD color) override;
    void DrawImage(const INativeImage& image, const RECT& dest, const RECT& source,
                   const RECT& corner, int fade, bool xtiled, bool ytiled) override;
    void DrawText(std::string_view text, const RECT& rc, const FontInfo& font, DWORD color,
                  UINT flags) override;
    void PushClip(const RECT& rc) override;
    void PopClip() override;
    RECT ClipBox() const override;

  private:
    QPainter& painter_;
    std::vector<RECT> clips_;
};

}  // namespace DuiLib
