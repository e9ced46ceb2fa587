#pragma once

#include <string>
#include <vector>

#include "kit/markup.h"
#include "kit/paint_manager.h"
#include "kit/skin.h"
#include "kit/window.h"

// Loading every layout of a skin folder the way the windows do (with the
// builder callback that makes the TrackList controls), for the skin test
// and the program that draws the layouts.
namespace layouthost {

// The builder callback of the windows: "TrackList" and "TrackListElement".
DuiLib::IDialogBuilderCallback& TrackControls();

// The XML layouts of a skin, sorted by name.
std::vector<std::string> LayoutNames(const DuiLib::CSkin& skin);

// A window showing one layout, built as the windows build theirs. Row
// templates and menus, which have no window size of their own, get their
// natural size.
class LayoutWindow : public DuiLib::CWindowWnd {
  public:
    explicit LayoutWindow(std::string file) : file_(std::move(file)) {}
    ~LayoutWindow() override;
    const char* GetWindowClassName() const override { return "LayoutHost"; }
    // Creates and shows the window (not activated); false when the layout
    // does not build (see error).
    bool Open();
    DuiLib::CPaintManagerUI pm;
    std::vector<DuiLib::LayoutProblem> problems;
    std::string error;

  protected:
    DuiLib::LRESULT HandleMessage(DuiLib::UINT msg, DuiLib::WPARAM wParam,
                                  DuiLib::LPARAM lParam) override;

  private:
    std::string file_;
};

// Pages: a layout that stacks containers of one height and shows one of them
// (the pages of the main window, the uninstaller's steps). A hidden page and
// the visible containers it takes the place of.
struct Page {
    DuiLib::CControlUI* page;
    std::vector<DuiLib::CControlUI*> shown;
};
std::vector<Page> HiddenPages(DuiLib::CControlUI* root);
// Shows the page in place of the containers it replaces, or back.
void ShowPage(const Page& page, bool show);

// Builds `file` into a window, draws it and saves the picture as `png` (no
// picture when png is empty). Appends the layout's problems to *problems;
// false when the layout does not build.
bool DrawLayout(const std::string& file, const std::string& png,
                std::vector<DuiLib::LayoutProblem>* problems, std::string* error);

// Draws each hidden page of a layout, as png with "-<page name>" before
// ".png". Answers the files written.
std::vector<std::string> DrawHiddenPages(const std::string& file, const std::string& png);

}  // namespace layouthost
