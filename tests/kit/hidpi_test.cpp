#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>
#include <QPainter>

#include "harness.h"
#include "kit/qt/qt_backend.h"
#include "kit/paint_manager.h"
#include "kit/qt/qt_render.h"
#include "kit/skin.h"
#include "platform/i18n.h"

namespace DuiLib {
namespace {

// PNG bytes of a size×size picture: a frame `frame` pixels wide in `edge`
// around `middle`.
std::vector<uint8_t> Framed(int size, int frame, QColor edge, QColor middle) {
    QImage image(size, size, QImage::Format_ARGB32);
    image.fill(edge);
    for (int y = frame; y < size - frame; ++y)
        for (int x = frame; x < size - frame; ++x) image.setPixelColor(x, y, middle);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return std::vector<uint8_t>(bytes.begin(), bytes.end());
}

// Draws `image` nine-sliced (corners of 3 logical pixels) over a 40×40
// logical square at a device pixel ratio; answers the device picture.
QImage Draw(const INativeImage& image, qreal ratio) {
    QImage target(static_cast<int>(40 * ratio), static_cast<int>(40 * ratio),
                  QImage::Format_ARGB32);
    target.setDevicePixelRatio(ratio);
    target.fill(Qt::black);
    QPainter painter(&target);
    QtRenderTarget rt(painter, QRect(0, 0, 40, 40));
    rt.DrawImage(image, RECT{0, 0, 40, 40}, RECT{0, 0, 10, 10}, RECT{3, 3, 3, 3}, 255, false,
                 false);
    painter.end();
    return target;
}

// On a dense screen the @2x twin is drawn (never the plain picture blown
// up), with its corners taken at twice the size so they keep their logical
// width; at ratio 1 the plain picture is drawn; a twin of the wrong size is
// ignored.
TEST(HiDpiTest, TheTwinIsDrawnAtRatiosAboveOneWithCornersScaled) {
    kittest::Setup();
    QtBackend backend;
    auto plainBytes = Framed(10, 3, Qt::red, Qt::white);
    auto twinBytes = Framed(20, 6, Qt::green, Qt::white);
    auto image = backend.DecodeImage(plainBytes, &twinBytes);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->Width(), 10);

    QImage dense = Draw(*image, 2.0);
    EXPECT_EQ(dense.pixelColor(5, 40), QColor(Qt::green));   // inside the 6-pixel corner
    EXPECT_EQ(dense.pixelColor(7, 40), QColor(Qt::white));   // the stretched middle
    EXPECT_EQ(dense.pixelColor(74, 40), QColor(Qt::green));  // the right edge
    EXPECT_EQ(dense.pixelColor(40, 79), QColor(Qt::green));

    QImage fractional = Draw(*image, 1.5);
    EXPECT_EQ(fractional.pixelColor(2, 30), QColor(Qt::green));
    EXPECT_EQ(fractional.pixelColor(30, 30), QColor(Qt::white));

    QImage plain = Draw(*image, 1.0);
    EXPECT_EQ(plain.pixelColor(1, 20), QColor(Qt::red));
    EXPECT_EQ(plain.pixelColor(4, 20), QColor(Qt::white));

    auto wrongTwin = Framed(16, 6, Qt::green, Qt::white);
    auto odd = backend.DecodeImage(plainBytes, &wrongTwin);
    EXPECT_EQ(Draw(*odd, 2.0).pixelColor(1, 40), QColor(Qt::red));
}

// A picture that holds text has its English drawing in the skin's "en"
// folder: the windows draw it (and its own twin) when they speak English,
// the plain one otherwise and wherever no English drawing exists.
TEST(HiDpiTest, EnglishWindowsDrawTheEnglishPictureWhereThereIsOne) {
    kittest::Setup();
    auto skin = std::make_shared<CSkin>();
    skin->Add("a.png", Framed(10, 3, Qt::red, Qt::white));
    skin->Add("a@2x.png", Framed(20, 6, Qt::red, Qt::white));
    skin->Add("en/a.png", Framed(10, 3, Qt::blue, Qt::white));
    skin->Add("en/a@2x.png", Framed(20, 6, Qt::green, Qt::white));
    skin->Add("b.png", Framed(10, 3, Qt::red, Qt::white));
    const auto previous = CPaintManagerUI::GetSkin();
    CPaintManagerUI::SetSkin(skin);
    struct Case {
        platform::Language language;
        const char* file;
        QColor plain, dense;
    } cases[] = {
        {platform::Language::kChinese, "a.png", Qt::red, Qt::red},
        {platform::Language::kEnglish, "a.png", Qt::blue, Qt::green},
        {platform::Language::kEnglish, "b.png", Qt::red, Qt::red},
    };
    for (const Case& c : cases) {
        platform::SetLanguage(c.language);
        CPaintManagerUI pm;  // images are cached per window
        const INativeImage* image = pm.GetImage(c.file);
        ASSERT_NE(image, nullptr) << c.file;
        EXPECT_EQ(Draw(*image, 1.0).pixelColor(1, 20), c.plain) << c.file;
        EXPECT_EQ(Draw(*image, 2.0).pixelColor(2, 40), c.dense) << c.file;
    }
    platform::SetLanguage(platform::Language::kChinese);
    CPaintManagerUI::SetSkin(previous);
}

}  // namespace
}  // namespace DuiLib
