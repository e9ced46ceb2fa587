#pragma once

#include <string>
#include <vector>

#include "kit/markup.h"
#include "kit/skin.h"

// Loading every layout of a skin folder the way the windows do (with the
// builder callback that makes the TrackList controls), for the skin test
// and the program that draws the layouts.
namespace layouthost {

// The builder callback of the windows: "TrackList" and "TrackListElement".
DuiLib::IDialogBuilderCallback& TrackControls();

// The XML layouts of a skin, sorted by name.
std::vector<std::string> LayoutNames(const DuiLib::CSkin& skin);

// Builds `file` into a window, draws it and saves the picture as `png` (no
// picture when png is empty). Appends the layout's problems to *problems;
// false when the layout does not build.
bool DrawLayout(const std::string& file, const std::string& png,
                std::vector<DuiLib::LayoutProblem>* problems, std::string* error);

// Pages: a layout that stacks containers of one height and shows one of them
// (the pages of the main window, the uninstaller's steps) is drawn once more
// for each hidden page, as png with "-<page name>" before ".png". Answers the
// files written.
std::vector<std::string> DrawHiddenPages(const std::string& file, const std::string& png);

}  // namespace layouthost
