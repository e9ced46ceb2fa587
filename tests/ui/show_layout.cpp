// show_layout SKIN_DIR LAYOUT: shows one layout of a skin in a window until
// the process is ended (the accessibility smoke test reads it over AT-SPI).
#include <cstdio>

#include "kit/qt/qt_backend.h"
#include "layout_host.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: show_layout SKIN_DIR LAYOUT\n");
        return 2;
    }
    DuiLib::InstallQtBackend(argc, argv);
    platform::Status status;
    auto skin = DuiLib::CSkin::FromFolder(argv[1], &status);
    if (!skin) {
        std::fprintf(stderr, "%s\n", status.ToString().c_str());
        return 1;
    }
    DuiLib::CPaintManagerUI::SetSkin(skin);
    layouthost::LayoutWindow window(argv[2]);
    if (!window.Open()) {
        std::fprintf(stderr, "%s: %s\n", argv[2], window.error.c_str());
        return 1;
    }
    window.ShowWindow(true, true);
    return DuiLib::CPaintManagerUI::MessageLoop();
}
