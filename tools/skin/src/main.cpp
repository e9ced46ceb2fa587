// Skin drawer: draws every image of both skins, or rough previews of the
// layouts, deterministically (same program, same fonts, same bytes).
//   skin_draw --images APP_DIR UNINSTALL_DIR
//   skin_draw --preview APP_DIR UNINSTALL_DIR OUT_DIR
#include <QGuiApplication>
#include <cstdio>
#include <cstring>

#include "canvas.h"
#include "images.h"

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    if (argc == 4 && std::strcmp(argv[1], "--images") == 0) {
        skin::DrawAppImages(QString::fromLocal8Bit(argv[2]));
        skin::DrawUninstallImages(QString::fromLocal8Bit(argv[3]));
        return skin::AllTextsFit() ? 0 : 1;
    }
    if (argc == 5 && std::strcmp(argv[1], "--preview") == 0) {
        skin::DrawPreviews(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]),
                           QString::fromLocal8Bit(argv[4]));
        return 0;
    }
    std::fprintf(stderr,
                 "usage: skin_draw --images APP_DIR UNINSTALL_DIR\n"
                 "       skin_draw --preview APP_DIR UNINSTALL_DIR OUT_DIR\n");
    return 2;
}
