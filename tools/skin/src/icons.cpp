/*
 * Pictograms drawn in a fixed 24-unit coordinate space that a scoped Grid helper maps onto any
 * target box. Each icon function first builds a Grid, which saves the painter, translates and
 * scales it to the box, and sets a round-capped pen with no brush. The function then draws paths,
 * lines and ellipses in grid units, sometimes switching to a fill by turning the pen off and
 * setting a brush. When the Grid goes out of scope at the end of the function, the painter's
 * transform, pen and brush return to what the caller had.
 */
#include "icons.h"

#include <QLinearGradient>
#include <QPainterPath>

namespace skin::icon {
namespace {

// Maps the 24-unit grid onto the box for the painter's lifetime of the scope.
class Grid {
  public:
    // The stroke is in grid units and scales with the box: in a 48-pixel box the factor is 2, so
    // stroke 2.0 becomes 4 pixels. A box that is not square scales x and y separately and
    // stretches the icon.
    Grid(QPainter& p, const QRectF& box, const QColor& colour, qreal stroke = 2.0) : p_(p) {
        p_.save();
        p_.translate(box.topLeft());
        p_.scale(box.width() / 24.0, box.height() / 24.0);
        QPen pen(colour, stroke);
        pen.setCapStyle(Qt::RoundCap);
        pen.setJoinStyle(Qt::RoundJoin);
        p_.setPen(pen);
        p_.setBrush(Qt::NoBrush);
    }
    // The restore also undoes any pen or brush the icon sets after construction, so icons may
    // change them freely.
    ~Grid() { p_.restore(); }

  private:
    // Held by reference, so a Grid must not outlive the painter it was built with.
    QPainter& p_;
};

}  // namespace

void Shield(QPainter& p, const QRectF& box, const QColor& top, const QColor& bottom,
            const QColor& keyhole) {
    // The pen colour is unused; the shield is only filled, and the pen is switched off below.
    Grid g(p, box, Qt::transparent);
    QPainterPath path;
    path.moveTo(12, 0.5);
    path.cubicTo(15.5, 2.6, 19.2, 3.6, 23, 3.8);
    path.cubicTo(23, 13.5, 19.5, 20.2, 12, 23.5);
    path.cubicTo(4.5, 20.2, 1, 13.5, 1, 3.8);
    path.cubicTo(4.8, 3.6, 8.5, 2.6, 12, 0.5);
    // Gradient in grid units, from y 0 to y 24, so it spans the whole box height whatever its
    // size.
    QLinearGradient fill(0, 0, 0, 24);
    fill.setColorAt(0, top);
    fill.setColorAt(1, bottom);
    p.setPen(Qt::NoPen);
    p.setBrush(fill);
    p.drawPath(path);
    // A lighter left half gives the mark some depth.
    QPainterPath left;
    // Same outer curves as the left side of the shield, closed along the centre line x = 12, so
    // the white overlay covers exactly the left half.
    left.moveTo(12, 0.5);
    left.lineTo(12, 23.5);
    left.cubicTo(4.5, 20.2, 1, 13.5, 1, 3.8);
    left.cubicTo(4.8, 3.6, 8.5, 2.6, 12, 0.5);
    p.setBrush(QColor(255, 255, 255, 40));
    p.drawPath(left);
    // Keyhole.
    p.setBrush(keyhole);
    p.drawEllipse(QPointF(12, 10), 2.8, 2.8);
    QPainterPath stem;
    stem.moveTo(10.6, 11.5);
    stem.lineTo(13.4, 11.5);
    stem.lineTo(14.2, 17.2);
    stem.lineTo(9.8, 17.2);
    stem.closeSubpath();
    p.drawPath(stem);
}

void Padlock(QPainter& p, const QRectF& box, const QColor& colour, bool open, qreal stroke) {
    Grid g(p, box, colour, stroke);
    QPainterPath shackle;
    // Open and closed differ in the right leg: closed, the arc on a rect centred at (12, 7) ends
    // at (17, 7) and runs down to the body top at 10.5; open, it is raised half a unit and ends at
    // 5.5, leaving a gap above the body.
    if (open) {
        shackle.moveTo(7, 10.5);
        shackle.lineTo(7, 6.5);
        // Starting at 180 degrees and sweeping -180 goes from the leftmost point over the top to
        // the rightmost, at the centre's height.
        shackle.arcTo(QRectF(7, 1.5, 10, 10), 180, -180);
        shackle.lineTo(17, 5.5);
    } else {
        shackle.moveTo(7, 10.5);
        shackle.lineTo(7, 7);
        shackle.arcTo(QRectF(7, 2, 10, 10), 180, -180);
        shackle.lineTo(17, 10.5);
    }
    p.drawPath(shackle);
    p.drawRoundedRect(QRectF(4, 10.5, 16, 12), 2.5, 2.5);
    p.drawLine(QPointF(12, 15), QPointF(12, 18));
}

void Folder(QPainter& p, const QRectF& box, const QColor& colour, bool open, bool filled) {
    Grid g(p, box, colour, 1.8);
    QPainterPath back;
    back.moveTo(2.5, 19);
    back.lineTo(2.5, 5.5);
    back.quadTo(2.5, 4, 4, 4);
    back.lineTo(9, 4);
    back.lineTo(11, 6.5);
    back.lineTo(20, 6.5);
    back.quadTo(21.5, 6.5, 21.5, 8);
    // Open, the back panel stops at y 10, where the front panel's top edge begins, and stays an
    // open path; closed, it runs round the bottom and closes.
    back.lineTo(21.5, open ? 10 : 19);
    if (!open) {
        back.quadTo(21.5, 20.5, 20, 20.5);
        back.lineTo(4, 20.5);
        back.quadTo(2.5, 20.5, 2.5, 19);
        back.closeSubpath();
    }
    // The translucent brush stays set, so it fills the front panel of an open folder too, drawn
    // after the back so it overlaps it.
    if (filled) {
        QColor soft = colour;
        soft.setAlpha(60);
        p.setBrush(soft);
    }
    p.drawPath(back);
    if (open) {
        QPainterPath front;
        front.moveTo(2.5, 19);
        front.lineTo(5.5, 11);
        front.quadTo(6, 10, 7, 10);
        front.lineTo(22, 10);
        front.quadTo(23, 10, 22.6, 11);
        front.lineTo(19.8, 19.6);
        front.quadTo(19.5, 20.5, 18.5, 20.5);
        front.lineTo(4, 20.5);
        front.quadTo(2.5, 20.5, 2.5, 19);
        p.drawPath(front);
    }
}

void Key(QPainter& p, const QRectF& box, const QColor& colour) {
    Grid g(p, box, colour, 1.8);
    p.drawEllipse(QPointF(7.5, 12), 4.5, 4.5);
    p.drawEllipse(QPointF(7.5, 12), 1.2, 1.2);
    // The shaft starts at x 12, the ring's right edge (7.5 + 4.5), so it joins the ring without
    // crossing it.
    p.drawLine(QPointF(12, 12), QPointF(22, 12));
    p.drawLine(QPointF(19, 12), QPointF(19, 15.5));
    p.drawLine(QPointF(16, 12), QPointF(16, 14.5));
}

void Eye(QPainter& p, const QRectF& box, const QColor& colour) {
    Grid g(p, box, colour, 1.7);
    QPainterPath lid;
    lid.moveTo(1.5, 12);
    lid.cubicTo(5, 5.5, 19, 5.5, 22.5, 12);
    lid.cubicTo(19, 18.5, 5, 18.5, 1.5, 12);
    p.drawPath(lid);
    // The pupil ring is drawn before the brush is set, so only the inner dot is filled.
    p.drawEllipse(QPointF(12, 12), 3.4, 3.4);
    p.setBrush(colour);
    p.drawEllipse(QPointF(12, 12), 1.2, 1.2);
}

void Copy(QPainter& p, const QRectF& box, const QColor& colour) {
    Grid g(p, box, colour, 1.8);
    p.drawRoundedRect(QRectF(8.5, 8.5, 12.5, 13), 2, 2);
    QPainterPath back;
    // The back page is an open outline whose ends go only half a unit past its corners at x 5 and
    // y 5, stopping before the front page's edge at 8.5, so no line runs under it.
    back.moveTo(5, 15.5);
    back.lineTo(4.5, 15.5);
    back.quadTo(3, 15.5, 3, 14);
    back.lineTo(3, 4.5);
    back.quadTo(3, 3, 4.5, 3);
    back.lineTo(14, 3);
    back.quadTo(15.5, 3, 15.5, 4.5);
    back.lineTo(15.5, 5);
    p.drawPath(back);
}

void Dice(QPainter& p, const QRectF& box, const QColor& colour) {
    Grid g(p, box, colour, 1.8);
    p.drawRoundedRect(QRectF(3, 3, 18, 18), 4, 4);
    // Frame stroked first; then pen off and brush on for the five filled pips.
    p.setPen(Qt::NoPen);
    p.setBrush(colour);
    for (QPointF c :
         {QPointF(8, 8), QPointF(16, 8), QPointF(12, 12), QPointF(8, 16), QPointF(16, 16)}) {
        p.drawEllipse(c, 1.6, 1.6);
    }
}

void OpenLink(QPainter& p, const QRectF& box, const QColor& colour) {
    Grid g(p, box, colour, 1.8);
    QPainterPath frame;
    // The frame is open between (11, 4) and (20, 13), leaving the top-right corner clear for the
    // arrow.
    frame.moveTo(11, 4);
    frame.lineTo(5.5, 4);
    frame.quadTo(3.5, 4, 3.5, 6);
    frame.lineTo(3.5, 18.5);
    frame.quadTo(3.5, 20.5, 5.5, 20.5);
    frame.lineTo(18, 20.5);
    frame.quadTo(20, 20.5, 20, 18.5);
    frame.lineTo(20, 13);
    p.drawPath(frame);
    p.drawLine(QPointF(11.5, 12), QPointF(20.5, 3));
    p.drawLine(QPointF(14.5, 3), QPointF(20.5, 3));
    p.drawLine(QPointF(20.5, 3), QPointF(20.5, 9));
}

void Dots(QPainter& p, const QRectF& box, const QColor& colour) {
    Grid g(p, box, colour);
    // Pen off, so the stroke width is unused; only the three filled circles show.
    p.setPen(Qt::NoPen);
    p.setBrush(colour);
    for (qreal x : {5.5, 12.0, 18.5}) p.drawEllipse(QPointF(x, 12), 2.0, 2.0);
}

void Upload(QPainter& p, const QRectF& box, const QColor& colour) {
    Grid g(p, box, colour, 2.0);
    p.drawLine(QPointF(12, 3.5), QPointF(12, 15.5));
    p.drawLine(QPointF(7, 8.5), QPointF(12, 3.5));
    p.drawLine(QPointF(17, 8.5), QPointF(12, 3.5));
    QPainterPath tray;
    // The tray has no top edge; its sides stop at 14.5, just above the shaft's end at 15.5.
    tray.moveTo(3.5, 14.5);
    tray.lineTo(3.5, 19);
    tray.quadTo(3.5, 20.5, 5, 20.5);
    tray.lineTo(19, 20.5);
    tray.quadTo(20.5, 20.5, 20.5, 19);
    tray.lineTo(20.5, 14.5);
    p.drawPath(tray);
}

void FileKey(QPainter& p, const QRectF& box, const QColor& colour) {
    Grid g(p, box, colour, 1.7);
    QPainterPath page;
    page.moveTo(13, 21);
    page.lineTo(5.5, 21);
    page.quadTo(4, 21, 4, 19.5);
    page.lineTo(4, 4.5);
    page.quadTo(4, 3, 5.5, 3);
    page.lineTo(13, 3);
    page.lineTo(18, 8);
    // The page's right edge stops at 10.5, above the key's ring (top at 15.5 − 2.6 = 12.9), so the
    // outline and the ring do not cross.
    page.lineTo(18, 10.5);
    p.drawPath(page);
    p.drawLine(QPointF(13, 3), QPointF(13, 8));
    p.drawLine(QPointF(13, 8), QPointF(18, 8));
    p.drawEllipse(QPointF(15.5, 15.5), 2.6, 2.6);
    p.drawLine(QPointF(17.4, 17.4), QPointF(21.5, 21.5));
    p.drawLine(QPointF(20, 20), QPointF(18.6, 21.4));
}

void Cross(QPainter& p, const QRectF& box, const QColor& colour, qreal stroke) {
    Grid g(p, box, colour, stroke);
    // Inset three units on each side; the default stroke is 1.6 units.
    p.drawLine(QPointF(3, 3), QPointF(21, 21));
    p.drawLine(QPointF(21, 3), QPointF(3, 21));
}

void Minus(QPainter& p, const QRectF& box, const QColor& colour, qreal stroke) {
    Grid g(p, box, colour, stroke);
    p.drawLine(QPointF(3, 12), QPointF(21, 12));
}

void Chevron(QPainter& p, const QRectF& box, const QColor& colour, bool down) {
    Grid g(p, box, colour, 2.4);
    QPainterPath path;
    // Down points the vertex downward at (12, 15); otherwise the vertex is at (15, 12), pointing
    // right.
    if (down) {
        path.moveTo(6, 9);
        path.lineTo(12, 15);
        path.lineTo(18, 9);
    } else {
        path.moveTo(9, 6);
        path.lineTo(15, 12);
        path.lineTo(9, 18);
    }
    p.drawPath(path);
}

void Trash(QPainter& p, const QRectF& box, const QColor& colour) {
    Grid g(p, box, colour, 1.8);
    p.drawLine(QPointF(3.5, 6), QPointF(20.5, 6));
    // Lid handle: three segments forming an open rectangle above the lid line.
    p.drawLine(QPointF(9.5, 6), QPointF(9.5, 3.5));
    p.drawLine(QPointF(9.5, 3.5), QPointF(14.5, 3.5));
    p.drawLine(QPointF(14.5, 3.5), QPointF(14.5, 6));
    QPainterPath bin;
    bin.moveTo(5.5, 6);
    bin.lineTo(6.5, 19.5);
    bin.quadTo(6.7, 21, 8.2, 21);
    bin.lineTo(15.8, 21);
    bin.quadTo(17.3, 21, 17.5, 19.5);
    bin.lineTo(18.5, 6);
    p.drawPath(bin);
    p.drawLine(QPointF(10, 10), QPointF(10, 17));
    p.drawLine(QPointF(14, 10), QPointF(14, 17));
}

}  // namespace skin::icon
