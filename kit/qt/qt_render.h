#pragma once

#include <QImage>
#include <QPainter>

#include "kit/render.h"

namespace DuiLib {

// A decoded skin picture, with its twin at twice the pixels when the skin
// has one. Width and Height are the plain picture's.
class QtImage : public INativeImage {
  public:
    explicit QtImage(QImage image, QImage doubled = QImage())
        : image_(std::move(image)), doubled_(std::move(doubled)) {}
    int Width() const override { return image_.width(); }
    int Height() const override { return image_.height(); }
    const QImage& image() const { return image_; }
    // The picture to draw at a device pixel ratio, and its scale (1 or 2).
    const QImage& ForRatio(qreal ratio, int* scale) const {
        bool twin = ratio > 1.0 && !doubled_.isNull();
        *scale = twin ? 2 : 1;
        return twin ? doubled_ : image_;
    }

  private:
    QImage image_;
    QImage doubled_;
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
