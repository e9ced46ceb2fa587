// Draws every layout of a skin folder into PNG files, for a person to look
// at: draw_layouts SKIN_DIR OUT_DIR. Prints each layout's problems (unknown
// elements or attributes, bad values, missing images); exits 1 when any
// layout has one or does not build. Runs on the offscreen platform.
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "kit/paint_manager.h"
#include "kit/qt/qt_backend.h"
#include "layout_host.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s SKIN_DIR OUT_DIR\n", argv[0]);
        return 2;
    }
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    DuiLib::InstallQtBackend(argc, argv);
    platform::Status status;
    auto skin = DuiLib::CSkin::FromFolder(argv[1], &status);
    if (!skin) {
        std::fprintf(stderr, "%s\n", status.ToString().c_str());
        return 2;
    }
    DuiLib::CPaintManagerUI::SetSkin(skin);
    std::filesystem::create_directories(argv[2]);
    int bad = 0;
    for (const std::string& file : layouthost::LayoutNames(*skin)) {
        std::string png = (std::filesystem::path(argv[2]) /
                           std::filesystem::path(file).replace_extension(".png").filename())
                              .string();
        std::vector<DuiLib::LayoutProblem> problems;
        std::string error;
        // A layout without a control of its own (shared defaults) draws nothing.
        bool built = layouthost::DrawLayout(file, png, &problems, &error);
        for (const auto& p : problems) {
            std::printf("%s: <%s> %s%s%s\n", p.file.c_str(), p.element.c_str(), p.attribute.c_str(),
                        p.attribute.empty() ? "" : ": ", p.message.c_str());
        }
        if (!built && error.find("no control") == std::string::npos) {
            std::printf("%s: %s\n", file.c_str(), error.c_str());
            ++bad;
        } else if (built) {
            std::printf("%s -> %s\n", file.c_str(), png.c_str());
            for (const std::string& page : layouthost::DrawHiddenPages(file, png))
                std::printf("%s -> %s\n", file.c_str(), page.c_str());
        }
        if (!problems.empty()) ++bad;
    }
    return bad ? 1 : 0;
}
