/*
 * Builds one skin layout into a small popup window the way the program's windows build theirs, so
 * a test or a drawing tool can check it or save it as a picture. Open creates the window, and the
 * WM_CREATE branch of HandleMessage runs the dialog builder, keeps its problems or error, and
 * picks a size when the layout gives none. HiddenPages finds hidden containers that stand in for
 * visible siblings, and ShowPage swaps them in and back. DrawLayout and DrawHiddenPages join these
 * steps with input::SavePng.
 */
#include "layout_host.h"

#include <strings.h>

#include <algorithm>

#include "kit/containers.h"
#include "kit/paint_manager.h"
#include "kit/qt/input_driver.h"
#include "kit/window.h"
#include "ui/track_list.h"

namespace layouthost {

using namespace DuiLib;

namespace {

// The TrackList controls register themselves (ui/track_list.h); the
// windows' callback adds nothing else.
struct TrackControlsCallback : IDialogBuilderCallback {
    CControlUI* CreateControl(const char*) override { return nullptr; }
};

}  // namespace

LayoutWindow::~LayoutWindow() {
    // The native window is destroyed only while it still exists; the flush then runs the events
    // this queued before the members are torn down.
    if (IsWindow()) DuiLib::DestroyWindow(this);
    input::Flush();
}

bool LayoutWindow::Open() {
    // The 100 by 100 size is only a start; the WM_CREATE branch resizes the client area to the
    // layout's size.
    if (!Create(nullptr, file_, WS_POPUP, 0, 0, 0, 100, 100)) return false;
    ShowWindow(true, false);
    input::Flush();
    return true;
}

LRESULT LayoutWindow::HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
    // The layout is built while the window is being created; returning -1 makes Create fail, so
    // Open answers false and error holds the builder's message.
    if (msg == WM_CREATE) {
        pm.Init(this);
        CDialogBuilder builder;
        CControlUI* root = builder.Create(file_, &TrackControls(), &pm);
        // Problems are copied before the root is checked, so DrawLayout can report them even for a
        // layout that does not build.
        problems = builder.Problems();
        if (!root) {
            error = builder.Error();
            return -1;
        }
        SIZE size = pm.GetInitSize();
        // Without a size of its own, the layout gets its estimate within 1200 by 800, and each
        // zero side falls back separately: an estimate of 0 by 50 gives 840 by 50.
        if (size.cx <= 0 || size.cy <= 0) {
            SIZE natural = root->EstimateSize(SIZE{1200, 800});
            size.cx = natural.cx > 0 ? natural.cx : 840;
            size.cy = natural.cy > 0 ? natural.cy : 32;
            // For a row, the width is the sum of its cells' fixed widths; if every cell has width
            // 0, the estimated width stays.
            if (root->GetInterface("ListItem")) {
                // A row: as wide as its cells.
                auto* row = static_cast<CContainerUI*>(root->GetInterface("Container"));
                long width = 0;
                for (int i = 0; i < row->GetCount(); ++i)
                    width += row->GetItemAt(i)->GetFixedWidth();
                if (width > 0) size.cx = width;
            }
            pm.SetInitSize(size.cx, size.cy);
        }
        pm.AttachDialog(root);
        ResizeClient(size.cx, size.cy);
        return 0;
    }
    LRESULT result = 0;
    // Messages the paint manager does not handle go to the default window handling.
    if (pm.MessageHandler(msg, wParam, lParam, result)) return result;
    return CWindowWnd::HandleMessage(msg, wParam, lParam);
}

IDialogBuilderCallback& TrackControls() {
    // One shared callback, made on first use.
    static TrackControlsCallback callback;
    return callback;
}

std::vector<std::string> LayoutNames(const CSkin& skin) {
    std::vector<std::string> names;
    for (const std::string& n : skin.Names()) {
        // Only names longer than four characters ending in ".xml" in any case are kept, so "a.XML"
        // counts but ".xml" alone does not.
        if (n.size() > 4 && strcasecmp(n.c_str() + n.size() - 4, ".xml") == 0) names.push_back(n);
    }
    std::sort(names.begin(), names.end());
    return names;
}

// Hidden named containers with a visible sibling container of the same height.
std::vector<Page> HiddenPages(CControlUI* root) {
    std::vector<Page> pages;
    // UIFIND_ALL visits every control, and the lambda always returns nullptr so the search never
    // stops early; pages are collected as a side effect. Lists are skipped as parents.
    root->FindControl(
        [&pages](CControlUI* c, const void*) -> CControlUI* {
            auto* box = static_cast<CContainerUI*>(c->GetInterface("Container"));
            if (!box || c->GetInterface("List")) return nullptr;
            for (int i = 0; i < box->GetCount(); ++i) {
                CControlUI* page = box->GetItemAt(i);
                if (page->IsVisible() || page->GetName().empty() ||
                    !page->GetInterface("Container"))
                    continue;
                std::vector<CControlUI*> shown;
                for (int j = 0; j < box->GetCount(); ++j) {
                    CControlUI* other = box->GetItemAt(j);
                    // Only visible container siblings with the same fixed height count, so a
                    // hidden page among containers of other heights is not reported.
                    if (other->IsVisible() && other->GetInterface("Container") &&
                        other->GetFixedHeight() == page->GetFixedHeight())
                        shown.push_back(other);
                }
                if (!shown.empty()) pages.push_back(Page{page, shown});
            }
            return nullptr;
        },
        nullptr, UIFIND_ALL);
    return pages;
}

void ShowPage(const Page& page, bool show) {
    // With show false the replaced containers come back and the page is hidden again.
    for (CControlUI* s : page.shown) s->SetVisible(!show);
    page.page->SetVisible(show);
    input::Flush();
}

std::vector<std::string> DrawHiddenPages(const std::string& file, const std::string& png) {
    std::vector<std::string> written;
    LayoutWindow host(file);
    if (!host.Open()) return written;
    for (const Page& page : HiddenPages(host.pm.GetRoot())) {
        ShowPage(page, true);
        // The last four characters of png are dropped: "out.png" with a page named "settings"
        // gives "out-settings.png".
        std::string out = png.substr(0, png.size() - 4) + "-" + page.page->GetName() + ".png";
        // Only files actually saved are answered; the page is put back either way, so each page is
        // drawn over the layout's first state.
        if (input::SavePng(host, out)) written.push_back(out);
        ShowPage(page, false);
    }
    return written;
}

bool DrawLayout(const std::string& file, const std::string& png,
                std::vector<LayoutProblem>* problems, std::string* error) {
    LayoutWindow host(file);
    bool created = host.Open();
    problems->insert(problems->end(), host.problems.begin(), host.problems.end());
    if (!created) {
        *error = host.error;
        return false;
    }
    // An empty png only checks that the layout builds.
    bool ok = png.empty() || input::SavePng(host, png);
    if (!ok) *error = "cannot write " + png;
    return ok;
}

}  // namespace layouthost
