/*
 * Shared drawing helpers and two pieces of file-wide state: the chosen language, which decides
 * both which text T returns and which folder LanguageFolder gives, and a fit flag that CheckFits
 * clears and AllTextsFit reports. Text measures its string with the same font it draws with, so
 * each drawn text is checked against its box. MakeImage runs one paint callback twice, at scale 1
 * and 2, and hands each result to Save, which ends the program if a file cannot be written.
 */
#include "canvas.h"

#include <QDir>
#include <QFontMetricsF>
#include <cstdio>
#include <cstdlib>

namespace skin {

namespace {
Language g_language = Language::kChinese;
// Starts true and only CheckFits ever sets it, always to false, so one overflowing text anywhere
// keeps AllTextsFit false for the rest of the run.
bool g_allFit = true;
}  // namespace

void SetLanguage(Language language) { g_language = language; }

QString T(const char* chinese, const char* english) {
    return QString::fromUtf8(g_language == Language::kChinese ? chinese : english);
}

QString LanguageFolder(const QString& dir) {
    // Chinese images go straight into dir, which is not created here; only the English folder is
    // made on demand, and mkpath is repeated on every call.
    if (g_language == Language::kChinese) return dir;
    const QString folder = dir + QStringLiteral("/en");
    QDir().mkpath(folder);
    return folder;
}

void CheckFits(const QString& text, qreal width, qreal room) {
    // Allows half a pixel of overflow for rounding: a 100.4 px text in 100 px passes, 100.6 px is
    // reported.
    if (width <= room + 0.5) return;
    std::fprintf(stderr, "text does not fit: \"%s\" is %.1f px wide in %.1f px\n",
                 qPrintable(text), width, room);
    g_allFit = false;
}

bool AllTextsFit() { return g_allFit; }

QImage NewImage(int width, int height, QColor fill) {
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    image.fill(fill);
    return image;
}

void Prepare(QPainter& painter) {
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
}

QFont UiFont(int pixelSize, bool bold) {
    QFont font(QStringLiteral("WenQuanYi Micro Hei"));
    font.setPixelSize(pixelSize);
    font.setBold(bold);
    // Text and TextWidth both build their font here, so the width checked by CheckFits is measured
    // with exactly the settings used to draw.
    font.setHintingPreference(QFont::PreferNoHinting);
    font.setStyleStrategy(QFont::PreferAntialias);
    return font;
}

void Text(QPainter& painter, const QRectF& box, const QString& text, int pixelSize,
          const QColor& colour, int flags, bool bold) {
    // Only the width is checked, before drawing; the alignment flags play no part, and
    // TextSingleLine keeps a too-wide text on one line instead of wrapping it.
    CheckFits(text, TextWidth(text, pixelSize, bold), box.width());
    painter.save();
    painter.setFont(UiFont(pixelSize, bold));
    painter.setPen(colour);
    painter.drawText(box, flags | Qt::TextSingleLine, text);
    painter.restore();
}

qreal TextWidth(const QString& text, int pixelSize, bool bold) {
    return QFontMetricsF(UiFont(pixelSize, bold)).horizontalAdvance(text);
}

void Box(QPainter& painter, const QRectF& box, qreal radius, const QColor& fill,
         const QColor& outline) {
    painter.save();
    painter.setBrush(fill);
    // Only a fully transparent outline skips the stroke; any other alpha, however small, draws the
    // 1-pixel line.
    if (outline.alpha() == 0) {
        painter.setPen(Qt::NoPen);
        painter.drawRoundedRect(box, radius, radius);
    } else {
        painter.setPen(QPen(outline, 1.0));
        // Insetting by half a pixel centres the stroke on pixel centres: for a 10×10 box at 0,0
        // the line runs from 0.5 to 9.5 and covers pixels 0 to 9 exactly.
        painter.drawRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);
    }
    painter.restore();
}

void CommandButtons(QPainter& p, qreal w, qreal h) {
    const QColor fills[] = {ink::accent, ink::accentHot, ink::accentPushed,
                            QColor(0xa6, 0xd8, 0xff)};
    // Cell i starts at x = i*w, so with w 80 and h 30 the image needs to be 320×60 to hold both
    // rows.
    for (int i = 0; i < 4; ++i) Box(p, QRectF(i * w, 0, w, h), 4, fills[i]);
    const QColor backs[] = {ink::white, QColor(0xf2, 0xf9, 0xff), QColor(0xe3, 0xf1, 0xff),
                            QColor(0xf5, 0xf6, 0xf7)};
    const QColor lines[] = {ink::border, ink::accent, ink::accentPushed, QColor(0xe6, 0xe9, 0xec)};
    for (int i = 0; i < 4; ++i) Box(p, QRectF(i * w, h, w, h), 4, backs[i], lines[i]);
}

QString DoubledName(const QString& name) {
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    return name.left(dot) + QStringLiteral("@2x") + name.mid(dot);
}

void MakeImage(const QString& dir, const QString& name, int width, int height,
               const std::function<void(QPainter&)>& paint, QColor fill) {
    // Once for ordinary screens and once at twice the pixels for screens
    // of high density ("name@2x.png"), from the same drawing.
    for (int scale : {1, 2}) {
        QImage image = NewImage(width * scale, height * scale, fill);
        {
            QPainter p(&image);
            Prepare(p);
            // The painter's scale lets the callback draw in 1x units on the doubled image.
            p.scale(scale, scale);
            paint(p);
        }
        // The inner scope has destroyed the painter by here, so painting has ended before the
        // image is saved.
        Save(image, dir + QLatin1Char('/') + (scale == 1 ? name : DoubledName(name)));
    }
}

void Save(const QImage& image, const QString& path) {
    // The test is case-sensitive: "x.BMP" is written as PNG.
    const bool bmp = path.endsWith(QStringLiteral(".bmp"));
    // BMP output loses the alpha channel; PNG keeps it, not premultiplied.
    const QImage out = bmp ? image.convertToFormat(QImage::Format_RGB32)
                           : image.convertToFormat(QImage::Format_ARGB32);
    if (!out.save(path, bmp ? "BMP" : "PNG")) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        std::exit(1);
    }
}

}  // namespace skin
