// The vault application's images. Sizes follow the layouts that name them;
// strips hold the states of one button side by side in the order the layouts
// cut them (normal, hot, pushed, disabled) unless noted.
#include <QLinearGradient>
#include <QPainterPath>
#include <QRadialGradient>

#include "canvas.h"
#include "icons.h"
#include "images.h"

namespace skin {
namespace {

// The product mark with its name; `mark` is the shield's height.
void Wordmark(QPainter& p, QPointF origin, qreal mark, int namePx) {
    // The shield is 0.86 times as wide as it is tall, so a mark of 42 gives a shield about 36.1
    // wide. The same ratio is repeated by hand in VaultIllustration and in the logo.png caption
    // offset, so changing it here moves the logo caption out of line with the name.
    const qreal shieldW = mark * 0.86;
    icon::Shield(p, QRectF(origin.x(), origin.y(), shieldW, mark), QColor(0x3d, 0xb6, 0xff),
                 ink::accentDeep);
    // The name starts after the shield plus a gap of 0.28 mark. For the header, with origin x 22
    // and mark 42, that is 22 + 36.12 + 11.76 ≈ 69.9.
    const qreal x = origin.x() + shieldW + mark * 0.28;
    // The text box is 8 pixels taller than the shield and starts 4 above it, so a vertically
    // centred name sits on the shield's midline. Its 400-pixel width is fixed whatever the image
    // width.
    Text(p, QRectF(x, origin.y() - 4, 400, mark + 8), QStringLiteral("Corvex"), namePx,
         ink::heading, Qt::AlignLeft | Qt::AlignVCenter, true);
}

void MainHeader(QPainter& p) {
    // The background runs down the header's full 107-pixel height, from white at the top to a pale
    // blue-grey at the bottom.
    QLinearGradient bg(0, 0, 0, 107);
    bg.setColorAt(0, ink::white);
    bg.setColorAt(1, QColor(0xf3, 0xf7, 0xfb));
    p.fillRect(QRectF(0, 0, 1180, 107), bg);
    // A quiet band of accent light toward the right edge.
    QRadialGradient glow(QPointF(1000, -40), 420);
    // The glow's centre lies 40 pixels above the image, so only the lower part of its 420-radius
    // disc reaches the header. Its alpha falls from 26 at the centre to 0 at the rim.
    glow.setColorAt(0, QColor(0, 0x9c, 0xff, 26));
    glow.setColorAt(1, QColor(0, 0x9c, 0xff, 0));
    // This fills the same rectangle after the base gradient, so the translucent glow tints that
    // gradient rather than replacing it.
    p.fillRect(QRectF(0, 0, 1180, 107), glow);
    // With mark 42 at y 17, the shield spans y 17 to 59 inside the 106 rows above the divider.
    Wordmark(p, QPointF(22, 17), 42, 27);
    // A one-pixel divider on the last row (y 106) of the 107-tall image.
    p.fillRect(QRectF(0, 106, 1180, 1), ink::line);
}

void MainBody(QPainter& p) {
    p.fillRect(QRectF(0, 0, 1180, 621), ink::white);
    // The side panel is 280 wide. Its right column (x 279) is overdrawn by the line colour on the
    // next step.
    p.fillRect(QRectF(0, 0, 280, 621), ink::panel);
    p.fillRect(QRectF(279, 0, 1, 621), ink::line);
    // Two inset dividers run 14 pixels in from each side of the panel (14 + 252 = 266), at y 62
    // and y 578.
    p.fillRect(QRectF(14, 62, 252, 1), QColor(0xe6, 0xea, 0xee));
    p.fillRect(QRectF(14, 578, 252, 1), QColor(0xe6, 0xea, 0xee));
}

// Large shield in a soft disc: the illustration of the create page.
void VaultIllustration(QPainter& p, QPointF centre, qreal radius) {
    QRadialGradient disc(centre, radius);
    disc.setColorAt(0, QColor(0xe3, 0xf2, 0xff));
    disc.setColorAt(1, QColor(0xf4, 0xfa, 0xff));
    p.setPen(Qt::NoPen);
    p.setBrush(disc);
    p.drawEllipse(centre, radius, radius);
    p.setBrush(Qt::NoBrush);
    // A dashed ring 16 pixels outside the disc, at low alpha. LoginPage repeats the same 16-pixel
    // gap (72 to 88).
    p.setPen(QPen(QColor(0, 0x9c, 0xff, 40), 1.0, Qt::DashLine));
    p.drawEllipse(centre, radius + 16, radius + 16);
    // The shield's height is 1.25 radius. For radius 120: h is 150, the width is 129, and the top
    // is at centre.y − 75, so the shield is centred on the disc.
    const qreal h = radius * 1.25;
    icon::Shield(p, QRectF(centre.x() - h * 0.43, centre.y() - h * 0.5, h * 0.86, h),
                 QColor(0x3d, 0xb6, 0xff), ink::accentDeep);
    // Satellite badges: a file and a key, the two things a vault keeps.
    auto badge = [&](QPointF c, auto draw) {
        // Each badge is a white disc of radius 26 with a line-coloured outline. The draw callback
        // gets the 26×26 square centred on it.
        p.setPen(QPen(ink::line, 1.0));
        p.setBrush(ink::white);
        p.drawEllipse(c, 26, 26);
        draw(QRectF(c.x() - 13, c.y() - 13, 26, 26));
    };
    // The badges sit at opposite corners, offset by ±0.86 r and ±0.55 r. For r 120 that is
    // (−103.2, 66) and (103.2, −66), about 122.5 from the centre, so they straddle the disc's 120
    // edge.
    badge(centre + QPointF(-radius * 0.86, radius * 0.55),
          [&](QRectF r) { icon::Folder(p, r, ink::accent); });
    badge(centre + QPointF(radius * 0.86, -radius * 0.55),
          [&](QRectF r) { icon::Key(p, r, ink::accent); });
}

void CreatePage(QPainter& p) {
    // The illustration fills the left column, a one-pixel rule at x 420 divides it off, and the
    // form starts at x 470.
    p.fillRect(QRectF(0, 0, 1180, 621), ink::white);
    VaultIllustration(p, QPointF(225, 290), 120);
    Text(p, QRectF(95, 470, 260, 24), T("文件与密码 · 加密保存", "Files and passwords, encrypted"), 14, ink::muted);
    p.fillRect(QRectF(420, 80, 1, 460), QColor(0xee, 0xf1, 0xf4));

    Text(p, QRectF(470, 70, 600, 40), T("新建保险箱", "New vault"), 28, ink::heading,
         Qt::AlignLeft | Qt::AlignVCenter, true);
    Text(p, QRectF(470, 114, 640, 24),
         T("设置密码后，存入保险箱的文件和密码都会被加密保存",
           "Once the password is set, the files and passwords you store are encrypted"), 15, ink::muted,
         Qt::AlignLeft | Qt::AlignVCenter);
    // Each caption is a 28-tall box centred on centreY. The four rows below are therefore 60
    // pixels apart (204, 264, 324, 384).
    const auto caption = [&](qreal centreY, const QString& text) {
        Text(p, QRectF(470, centreY - 14, 116, 28), text, 16, ink::body,
             Qt::AlignLeft | Qt::AlignVCenter);
    };
    caption(204, T("设置密码", "Password"));
    caption(264, T("确认密码", "Confirm"));
    caption(324, T("解锁文件", "Unlock file"));
    caption(384, T("保存位置", "Location"));
    // This hint's box spans y 310 to 338, centred on the unlock-file row at 324, to the right of
    // that row's field.
    Text(p, QRectF(756, 310, 400, 28), T("可选：照片、歌曲或视频等文件均可用来解锁",
           "Optional: any file, such as a photo, song or video"),
         13, ink::muted, Qt::AlignLeft | Qt::AlignVCenter);
    Text(p, QRectF(600, 408, 500, 24),
         T("保险箱是一个扩展名为 .kdx 的文件，密码至少 6 位，请牢记",
           "The vault is a .kdx file; the password has at least 6 characters"), 13, ink::muted,
         Qt::AlignLeft | Qt::AlignVCenter);
}

void LoginPage(QPainter& p) {
    p.fillRect(QRectF(0, 0, 1180, 621), ink::white);
    // The x of 590 is the horizontal centre of the 1180-wide page. The title box (290 to 890) and
    // the "or" rules below are laid out symmetrically about it.
    const QPointF c(590, 150);
    QRadialGradient disc(c, 72);
    disc.setColorAt(0, QColor(0xe3, 0xf2, 0xff));
    disc.setColorAt(1, QColor(0xf4, 0xfa, 0xff));
    p.setPen(Qt::NoPen);
    p.setBrush(disc);
    p.drawEllipse(c, 72, 72);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(QColor(0, 0x9c, 0xff, 40), 1.0, Qt::DashLine));
    p.drawEllipse(c, 88, 88);
    // The 80×80 padlock is centred horizontally on c. It spans c.y − 42 to c.y + 38, so it sits 2
    // pixels above the disc's centre.
    icon::Padlock(p, QRectF(c.x() - 40, c.y() - 42, 80, 80), ink::accent, false, 2.2);
    Text(p, QRectF(290, 232, 600, 40), T("保险箱已锁定", "The vault is locked"), 26, ink::heading,
         Qt::AlignCenter, true);
    Text(p, QRectF(290, 272, 600, 24), T("请输入密码解锁保险箱", "Enter the password to unlock the vault"), 15, ink::muted);
    // Two rules flank the "or" label: 382 to 552 and 628 to 798. The 76-wide label between them
    // spans 552 to 628, whose midpoint is 590.
    p.fillRect(QRectF(382, 402, 170, 1), ink::line);
    p.fillRect(QRectF(628, 402, 170, 1), ink::line);
    Text(p, QRectF(552, 390, 76, 24), T("或者", "or"), 14, ink::faint);
    // The hint about dropping an unlock file is a label of the layout: it
    // shows only for a vault that has one.
}

// Window buttons: close hot, close normal, minimise hot, minimise normal.
void WindowButtons(QPainter& p) {
    // Cells are 50 pixels wide, in the order the comment above gives. Only the hot states get a
    // fill: red for close, light grey for minimise.
    p.fillRect(QRectF(0, 0, 50, 50), ink::danger);
    icon::Cross(p, QRectF(18, 18, 14, 14), ink::white, 2.0);
    // The normal close cross sits at x 68 to 82, which is centred in the second cell (50 to 100)
    // just as the hot cross is in the first.
    icon::Cross(p, QRectF(68, 18, 14, 14), ink::text, 2.0);
    p.fillRect(QRectF(100, 0, 50, 50), QColor(0xe6, 0xea, 0xee));
    icon::Minus(p, QRectF(118, 18, 14, 14), ink::body, 2.0);
    icon::Minus(p, QRectF(168, 18, 14, 14), ink::text, 2.0);
}

// Backgrounds of text buttons: hot, pushed, plain outlined.
void TextButtonBacks(QPainter& p) {
    // There are three 40×34 cells side by side with 6-pixel corners, matching header_btn.png's
    // 120×34.
    Box(p, QRectF(0, 0, 40, 34), 6, QColor(0xee, 0xf7, 0xff), QColor(0xcf, 0xe8, 0xff));
    Box(p, QRectF(40, 0, 40, 34), 6, QColor(0xdb, 0xee, 0xff), QColor(0xa9, 0xd6, 0xff));
    Box(p, QRectF(80, 0, 40, 34), 6, ink::white, ink::border);
}

// A library switch: pictogram and name; the selected form is accent with an underline.
void LibrarySwitch(QPainter& p, int width, const QString& name, bool files, bool hot) {
    // The hot form switches both the glyph and the name to the accent colour.
    const QColor c = hot ? ink::accent : ink::text;
    const QRectF glyph(6, 11, 18, 18);
    if (files) {
        icon::Folder(p, glyph, c, false, hot);
    } else {
        icon::Key(p, glyph, c);
    }
    // The name starts at x 28, 4 pixels after the 18-pixel glyph (x 6 to 24), and its box leaves 4
    // pixels free on the right of the image.
    Text(p, QRectF(28, 0, width - 32, 40), name, 15, c, Qt::AlignLeft | Qt::AlignVCenter, hot);
    // The underline runs under the pictogram and the name.
    if (hot) Box(p, QRectF(6, 36, 22 + TextWidth(name, 15, true), 3), 1.5, ink::accent);
}

void IconButton(QPainter& p, void (*draw)(QPainter&, const QRectF&, const QColor&), bool hot,
                int size) {
    // Only the hot state gets the tinted disc, which fills the whole size×size square behind the
    // glyph.
    if (hot) {
        p.setPen(Qt::NoPen);
        p.setBrush(ink::tint);
        p.drawEllipse(QRectF(0, 0, size, size));
    }
    // The glyph is inset 10% on each side: for size 20, the inset is 2 and the glyph is 16×16.
    const qreal inset = size * 0.1;
    draw(p, QRectF(inset, inset, size - 2 * inset, size - 2 * inset),
         hot ? ink::accent : QColor(0x80, 0x87, 0x8e));
}

// Filled accent button strip: normal, hot, pushed, each w×h, with a label.
void AccentStrip(QPainter& p, int w, int h, const QString& label, int px,
                 void (*glyph)(QPainter&, const QRectF&, const QColor&)) {
    const QColor fills[] = {ink::accent, ink::accentHot, ink::accentPushed};
    // This draws three cells at x = i·w. Callers make the image exactly 3w wide (384 = 3×128, 480
    // = 3×160).
    for (int i = 0; i < 3; ++i) {
        const QRectF cell(i * w, 0, w, h);
        QLinearGradient g(0, 0, 0, h);
        // Each cell's gradient runs from 6% lighter at the top to the state's fill at the bottom.
        g.setColorAt(0, fills[i].lighter(106));
        g.setColorAt(1, fills[i]);
        p.setPen(Qt::NoPen);
        p.setBrush(g);
        p.drawRoundedRect(cell, 4, 4);
        qreal textW = TextWidth(label, px);
        // A glyph takes a square 0.45 h wide plus an 8-pixel gap. For h 38 that is 17.1 + 8 =
        // 25.1.
        qreal glyphW = glyph ? h * 0.45 + 8 : 0;
        // This passes the label with the width the glyph and text need, checked against the cell
        // width less 12 (6 pixels each side).
        CheckFits(label, textW + glyphW, w - 12);
        // The glyph and label are centred as one block: for a cell, x = cell.x + (w − textW −
        // glyphW) / 2. The label is left-aligned from there, so the centring comes from x alone.
        qreal x = cell.x() + (w - textW - glyphW) / 2;
        // The glyph square is centred vertically, with its top at (h − 0.45 h) / 2.
        if (glyph) glyph(p, QRectF(x, (h - h * 0.45) / 2, h * 0.45, h * 0.45), ink::white);
        Text(p, QRectF(x + glyphW, 0, textW + 2, h), label, px, ink::white,
             Qt::AlignLeft | Qt::AlignVCenter);
    }
}

// Outlined button strip: `cells` states side by side starting at state
// `first` (0 normal, 1 hot, 2 pushed, 3 disabled).
void OutlineStrip(QPainter& p, int w, int h, int first, int cells, const QString& label, int px,
                  void (*glyph)(QPainter&, const QRectF&, const QColor&)) {
    struct Look {
        QColor fill, outline, ink;
    };
    // The looks are indexed by state: 0 normal, 1 hot, 2 pushed, 3 disabled.
    const Look looks[] = {{ink::white, ink::border, ink::body},
                          {QColor(0xf2, 0xf9, 0xff), ink::accent, ink::accent},
                          {QColor(0xe3, 0xf1, 0xff), ink::accentPushed, ink::accentPushed},
                          {QColor(0xf5, 0xf6, 0xf7), QColor(0xe6, 0xe9, 0xec), ink::faint}};
    for (int i = 0; i < cells; ++i) {
        const QRectF cell(i * w, 0, w, h);
        // The look is looks[first + i], so first + cells must not exceed 4. For example, the hot
        // select-file image passes first 1 with one cell and draws only the hot look, while
        // selectfile_login passes 0 with four cells and so includes the disabled look.
        const Look& look = looks[first + i];
        Box(p, cell, 4, look.fill, look.outline);
        // The glyph is a square h/2 wide. The 8-pixel gap is added only when there is both a glyph
        // and text.
        const qreal g = glyph ? h * 0.5 : 0;
        // An empty label gives textW 0. Glyph-only buttons such as modifykdxfile then centre just
        // the glyph and skip Text.
        const qreal textW = label.isEmpty() ? 0 : TextWidth(label, px);
        const qreal gap = glyph && textW > 0 ? 8 : 0;
        CheckFits(label, textW + g + gap, w - 12);
        // For modifykdxfile (w 36, h 36, g 18, no text), x = i·36 + 9, and the glyph's top is at
        // 9.
        const qreal x = cell.x() + (w - textW - g - gap) / 2;
        if (glyph) glyph(p, QRectF(x, (h - g) / 2, g, g), look.ink);
        if (textW > 0) {
            Text(p, QRectF(x + g + gap, 0, textW + 2, h), label, px, look.ink,
                 Qt::AlignLeft | Qt::AlignVCenter);
        }
    }
}

// These adapters give icon functions the three-argument signature that the glyph and draw pointers
// take. FolderGlyph always passes true as the folder's extra flag.
void FolderGlyph(QPainter& p, const QRectF& r, const QColor& c) { icon::Folder(p, r, c, true); }
void FileKeyGlyph(QPainter& p, const QRectF& r, const QColor& c) { icon::FileKey(p, r, c); }
void UploadGlyph(QPainter& p, const QRectF& r, const QColor& c) { icon::Upload(p, r, c); }

// Unlock button: attached to the right of the password edit, so only its
// right corners are round. Normal, hot, pushed; 48×42 each.
void UnlockStrip(QPainter& p) {
    const QColor fills[] = {ink::accent, ink::accentHot, ink::accentPushed};
    for (int i = 0; i < 3; ++i) {
        QPainterPath shape;
        const qreal x = i * 48;
        // The left side is square. The right corners are rounded by quadratic curves with a
        // 5-pixel reach, for example from (x+43, 0) via the control point (x+48, 0) to (x+48, 5).
        shape.moveTo(x, 0);
        shape.lineTo(x + 43, 0);
        shape.quadTo(x + 48, 0, x + 48, 5);
        shape.lineTo(x + 48, 37);
        shape.quadTo(x + 48, 42, x + 43, 42);
        shape.lineTo(x, 42);
        shape.closeSubpath();
        p.setPen(Qt::NoPen);
        p.setBrush(fills[i]);
        p.drawPath(shape);
        // The 22×22 padlock is centred in each 48×42 cell: 13 + 22 + 13 = 48 across, and y 10 to
        // 32 down.
        icon::Padlock(p, QRectF(x + 13, 10, 22, 22), ink::white, true, 2.2);
    }
}

void DropArea(QPainter& p) {
    Box(p, QRectF(0, 0, 840, 150), 10, QColor(0xfa, 0xfc, 0xfe));
    QPen dash(QColor(0xc5, 0xd3, 0xe0), 1.0, Qt::CustomDashLine);
    dash.setDashPattern({6, 4});
    p.setPen(dash);
    p.setBrush(Qt::NoBrush);
    // The outline rectangle is offset by half a pixel and is 1 smaller. A one-pixel pen centred on
    // this path then lands on whole pixels inside the 840×150 image.
    p.drawRoundedRect(QRectF(0.5, 0.5, 839, 149), 10, 10);
}

void MenuBack(QPainter& p) {
    Box(p, QRectF(0, 0, 60, 40), 4, ink::white, ink::border);
    // This draws a 28-wide shaded column inside the outlined box, bounded by a one-pixel line at x
    // 29 and inset 4 pixels top and bottom.
    p.fillRect(QRectF(1, 4, 28, 32), QColor(0xf5, 0xf7, 0xf9));
    p.fillRect(QRectF(29, 4, 1, 32), QColor(0xe8, 0xec, 0xf0));
}

void DialogBack(QPainter& p) {
    QLinearGradient bg(0, 0, 0, 320);
    bg.setColorAt(0, QColor(0xe9, 0xf5, 0xff));
    // The tint fades to white by 42% of the 320 height (about y 134), and the rest stays white.
    bg.setColorAt(0.42, ink::white);
    bg.setColorAt(1, ink::white);
    p.fillRect(QRectF(0, 0, 500, 320), bg);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0x9c, 0xff, 14));
    // Two faint circles lie partly outside the top-right corner: one centred at (430, −30) with
    // radius 150, the other on the right edge at (500, 60) with radius 110.
    p.drawEllipse(QPointF(430, -30), 150, 150);
    p.setBrush(QColor(0, 0x9c, 0xff, 10));
    p.drawEllipse(QPointF(500, 60), 110, 110);
}

// Tree expand button, 40×17: arrow (or none) and a folder.
void GroupButton(QPainter& p, bool children, bool open, bool hot) {
    const QColor c = hot ? ink::accent : ink::muted;
    // The chevron is drawn only for groups with children. The folder always sits at x 17, so rows
    // with and without children stay aligned.
    if (children) icon::Chevron(p, QRectF(2, 2.5, 12, 12), c, open);
    icon::Folder(p, QRectF(17, 0, 17, 17), hot ? ink::accent : QColor(0x7e, 0xc4, 0xf5), open,
                 true);
}

void ProgressBar(QPainter& p) {
    QLinearGradient g(0, 0, 0, 24);
    g.setColorAt(0, QColor(0x3d, 0xb6, 0xff));
    g.setColorAt(1, QColor(0x00, 0x8e, 0xf0));
    p.fillRect(QRectF(0, 0, 420, 24), g);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 255, 255, 34));
    // The stripes repeat every 20 pixels, starting left of 0 so the left edge is covered by
    // partial stripes. Each stripe is 10 wide and leans 12 pixels right from bottom to top, and
    // the last one starts at x 416.
    for (int x = -24; x < 420; x += 20) {
        QPainterPath stripe;
        stripe.moveTo(x, 24);
        stripe.lineTo(x + 10, 24);
        stripe.lineTo(x + 22, 0);
        stripe.lineTo(x + 12, 0);
        stripe.closeSubpath();
        p.drawPath(stripe);
    }
    // A one-pixel translucent white highlight runs along the top row.
    p.fillRect(QRectF(0, 0, 420, 1), QColor(255, 255, 255, 60));
}

// Thin scroll bars: vertical thumbs normal/hot/pushed and rail in the top row
// (10×40 cells), horizontal rail and thumbs in the rows below (40×10 cells).
void ScrollBars(QPainter& p) {
    const QColor thumbs[] = {QColor(0xc9, 0xcf, 0xd5), QColor(0xa9, 0xb0, 0xb8), ink::accent};
    for (int i = 0; i < 3; ++i) {
        // Vertical thumbs are 6×38 inside 10×40 cells in columns 0 to 2. Horizontal thumbs are
        // 38×6 in rows starting at y 50, 60 and 70.
        Box(p, QRectF(i * 10 + 2, 1, 6, 38), 3, thumbs[i]);
        Box(p, QRectF(1, 50 + i * 10 + 2, 38, 6), 3, thumbs[i]);
    }
    // The rails are the vertical one in the fourth column (x 30 to 40) and the horizontal one in
    // the row from y 40 to 50, just above the horizontal thumbs.
    Box(p, QRectF(32, 1, 6, 38), 3, QColor(0xf0, 0xf2, 0xf4));
    Box(p, QRectF(1, 42, 38, 6), 3, QColor(0xf0, 0xf2, 0xf4));
}

}  // namespace

namespace {

// The images that hold texts, drawn in the current language.
void DrawAppTextImages(const QString& dir) {
    auto make = [&](const QString& name, int w, int h,
                    const std::function<void(QPainter&)>& paint) {
        MakeImage(dir, name, w, h, paint);
    };
    make("createkdx_body.png", 1180, 621, CreatePage);
    make("loginkdx_body.png", 1180, 621, LoginPage);
    // The switches and the select-file button are drawn once per state. The select-file names use
    // a hyphen where the others use an underscore.
    for (bool hot : {false, true}) {
        const QString state = hot ? "hot" : "normal";
        make("fileLib_" + state + ".png", 87, 40,
             [=](QPainter& p) { LibrarySwitch(p, 87, T("文件库", "Files"), true, hot); });
        make("itemLib_" + state + ".png", 104, 40,
             [=](QPainter& p) { LibrarySwitch(p, 104, T("密码库", "Passwords"), false, hot); });
        make(hot ? "selectfile-hot.png" : "selectfile-normal.png", 144, 36, [=](QPainter& p) {
            OutlineStrip(p, 144, 36, hot ? 1 : 0, 1, T("选择文件…", "Choose file…"), 15, FileKeyGlyph);
        });
    }
    make("addfiles.png", 384, 38,
         [](QPainter& p) { AccentStrip(p, 128, 38, T("上传文件", "Upload files"), 15, UploadGlyph); });
    make("commit_create.png", 480, 42,
         [](QPainter& p) { AccentStrip(p, 160, 42, T("创建保险箱", "Create vault"), 17, nullptr); });
    // 300 = 3×100 for the normal, hot and pushed looks. No disabled cell is drawn, unlike
    // selectfile_login's 800 = 4×200.
    make("cancel_create.png", 300, 42,
         [](QPainter& p) { OutlineStrip(p, 100, 42, 0, 3, T("取消", "Cancel"), 17, nullptr); });
    make("selectfile_login.png", 800, 38, [](QPainter& p) {
        OutlineStrip(p, 200, 38, 0, 4, T("使用解锁文件", "Use unlock file"), 15, FileKeyGlyph);
    });
    make("logo.png", 336, 90, [](QPainter& p) {
        // The logo uses mark 60. The caption's x repeats Wordmark's name offset (8 + 51.6 + 16.8 =
        // 76.4), and its y of 62 places it in the lower part of the 60-tall mark (14 to 74).
        Wordmark(p, QPointF(8, 14), 60, 38);
        Text(p, QRectF(8 + 60 * 0.86 + 60 * 0.28, 62, 240, 22), T("文件和密码保险箱", "File and password vault"),
             14, ink::muted, Qt::AlignLeft | Qt::AlignVCenter);
    });
}

}  // namespace

void DrawAppImages(const QString& dir) {
    auto make = [&](const QString& name, int w, int h,
                    const std::function<void(QPainter&)>& paint) {
        MakeImage(dir, name, w, h, paint);
    };
    // These images carry no text and are drawn once into dir. The text images are drawn later, per
    // language.
    make("main_header.png", 1180, 107, MainHeader);
    make("main_body.png", 1180, 621, MainBody);
    make("close_btn.png", 200, 50, WindowButtons);
    make("header_btn.png", 120, 34, TextButtonBacks);
    // The dialogs' command buttons, stretched with 6-pixel corners.
    make("dialog_btn.png", 160, 60, [](QPainter& p) { CommandButtons(p, 40, 30); });
    // The padlock fills the 20×20 image with a 1-pixel margin.
    make("locked.png", 20, 20,
         [](QPainter& p) { icon::Padlock(p, QRectF(1, 1, 18, 18), ink::accent, false, 2.2); });
    for (bool hot : {false, true}) {
        const QString state = hot ? "hot" : "normal";
        make("more_" + state + ".png", 20, 20,
             [=](QPainter& p) { IconButton(p, icon::Dots, hot, 20); });
        make("copypwd_" + state + ".png", 20, 20,
             [=](QPainter& p) { IconButton(p, icon::Copy, hot, 20); });
        make("generatekey_" + state + ".png", 20, 20,
             [=](QPainter& p) { IconButton(p, icon::Dice, hot, 20); });
        make("go_" + state + ".png", 20, 20,
             [=](QPainter& p) { IconButton(p, icon::OpenLink, hot, 20); });
        // The eye images break the state-suffix pattern: the normal file has no suffix, and the
        // hot file ends in _hot.
        make(hot ? "view_password_hot.png" : "view_password.png", 28, 21, [=](QPainter& p) {
            icon::Eye(p, QRectF(2, -1, 24, 23), hot ? ink::accent : ink::muted);
        });
    }
    make("drop_area.png", 840, 150, DropArea);
    // 108 = 3×36: normal, hot and pushed, each showing only the folder glyph because the label is
    // empty.
    make("modifykdxfile.png", 108, 36,
         [](QPainter& p) { OutlineStrip(p, 36, 36, 0, 3, QString(), 15, FolderGlyph); });
    make("unlock.png", 144, 42, UnlockStrip);
    make("menu_bk.png", 60, 40, MenuBack);
    make("progresswnd_bk.png", 500, 320, DialogBack);
    make("smalllog.png", 150, 40, [](QPainter& p) { Wordmark(p, QPointF(6, 6), 28, 20); });
    // Five tree-button images cover the combinations used. There is no open variant without
    // children.
    make("group_no_child.png", 40, 17, [](QPainter& p) { GroupButton(p, false, false, false); });
    make("group_has_child.png", 40, 17, [](QPainter& p) { GroupButton(p, true, false, false); });
    make("group_has_child_hot.png", 40, 17, [](QPainter& p) { GroupButton(p, true, false, true); });
    make("group_has_child_open.png", 40, 17,
         [](QPainter& p) { GroupButton(p, true, true, false); });
    make("group_has_child_open_hot.png", 40, 17,
         [](QPainter& p) { GroupButton(p, true, true, true); });
    make("process.png", 420, 24, ProgressBar);
    make("scrollbar.png", 40, 80, ScrollBars);
    DrawSearchImages(dir);
    // Each language's text images go into LanguageFolder(dir), with the language set before
    // drawing because the T calls depend on it.
    for (Language language : {Language::kChinese, Language::kEnglish}) {
        SetLanguage(language);
        DrawAppTextImages(LanguageFolder(dir));
    }
    // Drawing ends with Chinese set, whatever language was set beforehand.
    SetLanguage(Language::kChinese);
}

}  // namespace skin
