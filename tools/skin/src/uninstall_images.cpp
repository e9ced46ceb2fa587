// The uninstaller's images, in the application's look: the side panel with
// the mark, the heading badge, caption buttons, the two command buttons and
// the progress bar.
#include <QLinearGradient>
#include <QPainterPath>
#include <QRadialGradient>

#include "canvas.h"
#include "icons.h"
#include "images.h"

namespace skin {
namespace {

// 180×264 side panel shown left of every page.
void SidePanel(QPainter& p) {
    QLinearGradient bg(0, 0, 0, 264);
    bg.setColorAt(0, QColor(0x1f, 0xab, 0xff));
    bg.setColorAt(1, ink::accentDeep);
    p.fillRect(QRectF(0, 0, 180, 264), bg);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 255, 255, 18));
    p.drawEllipse(QPointF(160, 20), 90, 90);
    p.setBrush(QColor(255, 255, 255, 12));
    p.drawEllipse(QPointF(10, 250), 80, 80);
    icon::Shield(p, QRectF(62, 56, 56, 65), QColor(255, 255, 255), QColor(0xd6, 0xec, 0xff),
                 ink::accentDeep);
    Text(p, QRectF(0, 136, 180, 32), QStringLiteral("Corvex"), 24, ink::white, Qt::AlignCenter,
         true);
    Text(p, QRectF(0, 168, 180, 22), T("文件和密码保险箱", "File and password vault"), 13,
         QColor(255, 255, 255, 210));
    p.fillRect(QRectF(60, 204, 60, 1), QColor(255, 255, 255, 90));
    Text(p, QRectF(0, 212, 180, 22), T("卸载向导", "Uninstall wizard"), 13, QColor(255, 255, 255, 230));
}

// Heading badge, 24×24, on the page's white (BMP keeps no transparency).
void HeadingBadge(QPainter& p) {
    p.setPen(Qt::NoPen);
    p.setBrush(ink::accent);
    p.drawEllipse(QRectF(0.5, 0.5, 23, 23));
    icon::Trash(p, QRectF(5, 5, 14, 14), ink::white);
}

// Caption buttons, 26×26: minimise normal/hot/pushed, close normal/hot/pushed.
void CaptionButtons(QPainter& p) {
    const QColor backs[] = {Qt::transparent, QColor(0xe3, 0xe7, 0xeb), QColor(0xd5, 0xdb, 0xe1)};
    for (int i = 0; i < 3; ++i) {
        p.fillRect(QRectF(i * 26, 0, 26, 26), backs[i]);
        icon::Minus(p, QRectF(i * 26 + 8, 8, 10, 10), i == 0 ? ink::text : ink::body, 1.6);
    }
    const QColor closes[] = {Qt::transparent, ink::danger, QColor(0xd6, 0x3f, 0x3f)};
    for (int i = 0; i < 3; ++i) {
        p.fillRect(QRectF(78 + i * 26, 0, 26, 26), closes[i]);
        icon::Cross(p, QRectF(78 + i * 26 + 8, 8, 10, 10), i == 0 ? ink::text : ink::white, 1.6);
    }
}

// Progress bar, 40×18 cells: track above, fill below (stretched with corners).
void Progress(QPainter& p) {
    Box(p, QRectF(0, 0, 40, 18), 6, QColor(0xee, 0xf1, 0xf4), QColor(0xdd, 0xe3, 0xe9));
    QLinearGradient g(0, 18, 0, 36);
    g.setColorAt(0, QColor(0x3d, 0xb6, 0xff));
    g.setColorAt(1, QColor(0x00, 0x8e, 0xf0));
    p.setPen(Qt::NoPen);
    p.setBrush(g);
    p.drawRoundedRect(QRectF(0, 18, 40, 18), 6, 6);
}

}  // namespace

void DrawUninstallImages(const QString& dir) {
    for (Language language : {Language::kChinese, Language::kEnglish}) {
        SetLanguage(language);
        MakeImage(LanguageFolder(dir), "logo.png", 180, 264, SidePanel);
    }
    SetLanguage(Language::kChinese);
    MakeImage(dir, "uninstall_note.bmp", 24, 24, HeadingBadge, ink::white);
    MakeImage(dir, "app_icon.png", 16, 16, [](QPainter& p) {
        icon::Shield(p, QRectF(1, 0, 14, 16), QColor(0x3d, 0xb6, 0xff), ink::accentDeep);
    });
    MakeImage(dir, "sysbtn.png", 156, 26, CaptionButtons);
    MakeImage(dir, "button.png", 360, 52, [](QPainter& p) { CommandButtons(p, 90, 26); });
    MakeImage(dir, "progress.png", 40, 36, Progress);
}

}  // namespace skin
