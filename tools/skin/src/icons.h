// Line icons drawn on a 24-unit grid scaled into any box, so the same
// pictogram serves a 16-pixel button and a 150-pixel illustration.
#pragma once

#include <QColor>
#include <QPainter>
#include <QRectF>

namespace skin::icon {

// The product mark: a shield with a keyhole, filled with the accent.
void Shield(QPainter& p, const QRectF& box, const QColor& top, const QColor& bottom,
            const QColor& keyhole = Qt::white);
void Padlock(QPainter& p, const QRectF& box, const QColor& colour, bool open = false,
             qreal stroke = 2.0);
void Folder(QPainter& p, const QRectF& box, const QColor& colour, bool open = false,
            bool filled = false);
void Key(QPainter& p, const QRectF& box, const QColor& colour);
void Eye(QPainter& p, const QRectF& box, const QColor& colour);
void Copy(QPainter& p, const QRectF& box, const QColor& colour);
void Dice(QPainter& p, const QRectF& box, const QColor& colour);
void OpenLink(QPainter& p, const QRectF& box, const QColor& colour);
void Dots(QPainter& p, const QRectF& box, const QColor& colour);
void Upload(QPainter& p, const QRectF& box, const QColor& colour);
void FileKey(QPainter& p, const QRectF& box, const QColor& colour);
void Cross(QPainter& p, const QRectF& box, const QColor& colour, qreal stroke = 1.6);
void Minus(QPainter& p, const QRectF& box, const QColor& colour, qreal stroke = 1.6);
void Chevron(QPainter& p, const QRectF& box, const QColor& colour, bool down);
void Trash(QPainter& p, const QRectF& box, const QColor& colour);

}  // namespace skin::icon
