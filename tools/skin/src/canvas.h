// Drawing basics shared by every skin image: the palette, fonts, new images,
// rounded boxes, text, and saving.
#pragma once

#include <QColor>
#include <QFont>
#include <QImage>
#include <QPainter>
#include <QRectF>
#include <QString>
#include <functional>

namespace skin {

// The skins' colours. Text and accent are the design's; the rest are tints
// and greys chosen to sit with them.
namespace ink {
inline const QColor text{0x69, 0x6f, 0x75};
inline const QColor heading{0x3c, 0x42, 0x48};
inline const QColor body{0x50, 0x50, 0x50};
inline const QColor muted{0x9a, 0xa0, 0xa6};
inline const QColor faint{0xc0, 0xc4, 0xc8};
inline const QColor accent{0x00, 0x9c, 0xff};
inline const QColor accentHot{0x1f, 0xab, 0xff};
inline const QColor accentPushed{0x00, 0x86, 0xdc};
inline const QColor accentDeep{0x00, 0x6c, 0xff};
inline const QColor tint{0xe8, 0xf4, 0xff};
inline const QColor tintStrong{0xd0, 0xe8, 0xff};
inline const QColor border{0xd5, 0xdc, 0xe3};
inline const QColor line{0xe3, 0xe7, 0xeb};
inline const QColor panel{0xf6, 0xf8, 0xfa};
inline const QColor danger{0xf2, 0x55, 0x55};
inline const QColor white{0xff, 0xff, 0xff};
}  // namespace ink

// The language of the texts drawn into images: Chinese images go into the
// skin folder, their English drawings into its "en" folder, where the
// program looks first when it speaks English.
enum class Language { kChinese, kEnglish };
void SetLanguage(Language language);
// The text of the current language (both given as UTF-8).
QString T(const char* chinese, const char* english);
// The folder images of the current language go into: dir or dir/en.
QString LanguageFolder(const QString& dir);
// Reports a text wider than the room it is drawn in; the drawer ends with
// a failure status when any text did not fit.
void CheckFits(const QString& text, qreal width, qreal room);
bool AllTextsFit();

// A transparent (or filled) ARGB image of the given size.
QImage NewImage(int width, int height, QColor fill = Qt::transparent);

// A painter on the image with antialiasing for shapes and text.
void Prepare(QPainter& painter);

// The CJK sans every skin text uses, at a pixel size.
QFont UiFont(int pixelSize, bool bold = false);

// Text in a box, aligned by Qt alignment flags; it must fit the box's width.
void Text(QPainter& painter, const QRectF& box, const QString& text, int pixelSize,
          const QColor& colour, int flags = Qt::AlignCenter, bool bold = false);

// Width of a text at a pixel size.
qreal TextWidth(const QString& text, int pixelSize, bool bold = false);

// A rounded box, filled and optionally outlined with a 1-pixel line that
// sits on the pixel grid.
void Box(QPainter& painter, const QRectF& box, qreal radius, const QColor& fill,
         const QColor& outline = Qt::transparent);

// Command buttons in cells of w×h: the accent row (the window's action)
// above the outlined row (cancel, back), each normal, hot, pushed, disabled.
// Every dialog of both programs uses this look.
void CommandButtons(QPainter& painter, qreal w, qreal h);

// "a.png" → "a@2x.png": the twin drawn for screens of twice the density.
QString DoubledName(const QString& name);

// Draws an image of the given size with `paint` and saves it as dir/name,
// and at twice the size as its @2x twin.
void MakeImage(const QString& dir, const QString& name, int width, int height,
               const std::function<void(QPainter&)>& paint, QColor fill = Qt::transparent);

// Writes the image as PNG or BMP (by extension); exits the program on failure.
void Save(const QImage& image, const QString& path);

}  // namespace skin
