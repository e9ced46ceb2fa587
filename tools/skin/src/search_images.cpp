// The search field above the entry list: its rounded box, the magnifier and
// the clear button (normal and hot side by side), in the look of the editor's
// fields and icon buttons.
#include <QPainterPath>

#include "canvas.h"
#include "icons.h"
#include "images.h"

namespace skin {
namespace {

void Magnifier(QPainter& p, const QRectF& box, const QColor& colour) {
    p.save();
    p.translate(box.topLeft());
    p.scale(box.width() / 24.0, box.height() / 24.0);
    p.setPen(QPen(colour, 2.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(QPointF(10, 10), 6.5, 6.5);
    p.drawLine(QPointF(15, 15), QPointF(21, 21));
    p.restore();
}

}  // namespace

void DrawSearchImages(const QString& dir) {
    MakeImage(dir, "search_box.png", 300, 30, [](QPainter& p) {
        Box(p, QRectF(0.5, 0.5, 299, 29), 14.5, ink::white, ink::border);
    });
    MakeImage(dir, "search_icon.png", 16, 16,
              [](QPainter& p) { Magnifier(p, QRectF(0, 0, 16, 16), ink::muted); });
    MakeImage(dir, "search_clear.png", 32, 16, [](QPainter& p) {
        for (int hot = 0; hot < 2; ++hot) {
            const QRectF cell(hot * 16, 0, 16, 16);
            p.setPen(Qt::NoPen);
            p.setBrush(hot ? ink::tint : ink::panel);
            p.drawEllipse(cell.adjusted(0.5, 0.5, -0.5, -0.5));
            icon::Cross(p, cell.adjusted(4.5, 4.5, -4.5, -4.5), hot ? ink::accent : ink::muted, 1.8);
        }
    });
}

}  // namespace skin
