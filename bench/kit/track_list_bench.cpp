// Filling a TrackList with 10,000 rows from the row template "listitem.xml",
// and drawing one frame of it: the rows built from the parsed template must
// stay well under 100 ms, and a frame must touch only the visible rows.
#include <benchmark/benchmark.h>

#include <QImage>
#include <QPainter>
#include <cstdlib>

#include "kit/markup.h"
#include "kit/paint_manager.h"
#include "kit/qt/qt_backend.h"
#include "kit/qt/qt_render.h"
#include "ui/track_list.h"

namespace {

using namespace DuiLib;

constexpr int kRows = 10000;


void Setup() {
    static bool done = false;
    if (done) return;
    done = true;
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    InstallQtBackend();
    platform::Status status;
    CPaintManagerUI::SetSkin(CSkin::FromFolder(CORVEX_SOURCE_DIR "/ui/skin", &status));
}

// A list as the main window has it: 840×358 with the header of "listItems".
CTrackListUI* MakeList(CPaintManagerUI& pm) {
    CDialogBuilder builder;
    builder.LoadText(R"(<Window size="900,400"><VerticalLayout>
      <TrackList name="listItems" width="840" height="358" padding="25,22,0,0" multiselect="true"
                 dragselect="true" vscrollbar="true" itemshowcolumnline="true">
        <ListHeader height="30">
          <ListHeaderItem text="名称" width="180"/><ListHeaderItem text="用户名" width="150"/>
          <ListHeaderItem text="密码" width="110"/><ListHeaderItem text="地址" width="250"/>
          <ListHeaderItem text="备注" width="60"/><ListHeaderItem text="操作" width="40"/>
        </ListHeader></TrackList></VerticalLayout></Window>)",
                     "bench.xml");
    pm.AttachDialog(builder.Create(nullptr, &pm));
    return static_cast<CTrackListUI*>(pm.FindControl("listItems"));
}

void Fill(CTrackListUI* list, CDialogBuilder& rows) {
    for (int i = 0; i < kRows; ++i) {
        CControlUI* row = rows.Create("listitem.xml", nullptr, nullptr);
        auto* cells = static_cast<CContainerUI*>(row->GetInterface("Container"));
        cells->GetItemAt(0)->SetText("entry " + std::to_string(i));
        cells->GetItemAt(1)->SetText("user@example.com");
        cells->GetItemAt(2)->SetText("********");
        row->SetFixedHeight(32);
        list->Add(row);
    }
}

void BM_FillTenThousandRows(benchmark::State& state) {
    Setup();
    for (auto _ : state) {
        state.PauseTiming();
        auto pm = std::make_unique<CPaintManagerUI>();
        pm->SetInitSize(900, 400);
        CTrackListUI* list = MakeList(*pm);
        CDialogBuilder rows;
        state.ResumeTiming();
        Fill(list, rows);
        pm->UpdateLayout();
        state.PauseTiming();
        pm.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_FillTenThousandRows)->Unit(benchmark::kMillisecond)->Iterations(5);

// Counts what a frame draws, on top of really drawing it into an image.
struct CountingTarget : QtRenderTarget {
    using QtRenderTarget::QtRenderTarget;
    int texts = 0;
    void DrawText(std::string_view t, const RECT& rc, const FontInfo& f, DWORD c,
                  UINT flags) override {
        ++texts;
        QtRenderTarget::DrawText(t, rc, f, c, flags);
    }
};

void BM_PaintFrameOfTenThousandRows(benchmark::State& state) {
    Setup();
    CPaintManagerUI pm;
    pm.SetInitSize(900, 400);
    CTrackListUI* list = MakeList(pm);
    CDialogBuilder rows;
    Fill(list, rows);
    pm.UpdateLayout();
    list->SetScrollPos(SIZE{0, 32 * 5000});
    QImage image(900, 400, QImage::Format_ARGB32_Premultiplied);
    int texts = 0;
    for (auto _ : state) {
        QPainter painter(&image);
        CountingTarget rt(painter, QRect(0, 0, 900, 400));
        pm.Paint(rt);
        texts = rt.texts;
    }
    // 6 header texts + 3 texts for each of the ~11 rows in view.
    state.counters["texts_drawn"] = texts;
}
BENCHMARK(BM_PaintFrameOfTenThousandRows)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
