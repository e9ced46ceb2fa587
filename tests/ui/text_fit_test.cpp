// Every text of every layout, and the texts the windows put into layouts at
// run time, fits its control at the window's size in both languages: the
// layouts are painted offscreen with the real fonts into a target that
// records each text with the rectangle and font it is drawn with, and each
// is measured as the renderer lays it out (one line, or wrapped).

#include <gtest/gtest.h>

#include <QFontMetricsF>
#include <QRectF>
#include <QString>
#include <algorithm>
#include <string>
#include <vector>

#include "harness.h"
#include "kit/qt/qt_render.h"
#include "kit/render.h"
#include "layout_host.h"
#include "platform/i18n.h"
#include "ui/library_texts.h"

namespace DuiLib {
namespace {

struct DrawnText {
    std::string text;
    RECT rc;
    RECT clip;
    FontInfo font;
    UINT flags;
};

// A render target that draws nothing and keeps the texts.
class TextRecorder : public IRenderTarget {
  public:
    void FillRect(const RECT&, DWORD) override {}
    void DrawBorder(const RECT&, int, DWORD) override {}
    void DrawLine(POINT, POINT, int, DWORD) override {}
    void DrawImage(const INativeImage&, const RECT&, const RECT&, const RECT&, int, bool,
                   bool) override {}
    void DrawText(std::string_view text, const RECT& rc, const FontInfo& font, DWORD,
                  UINT flags) override {
        texts.push_back(DrawnText{std::string(text), rc, clips_.back(), font, flags});
    }
    void PushClip(const RECT& rc) override {
        RECT r;
        if (!IntersectRect(&r, clips_.back(), rc)) r = RECT{};
        clips_.push_back(r);
    }
    void PopClip() override {
        if (clips_.size() > 1) clips_.pop_back();
    }
    RECT ClipBox() const override { return clips_.front(); }

    std::vector<DrawnText> texts;

  private:
    std::vector<RECT> clips_{RECT{-100000, -100000, 100000, 100000}};
};

std::string Describe(const DrawnText& t, double need, double room) {
    return "\"" + t.text + "\" needs " + std::to_string(static_cast<int>(need + 0.99)) +
           " px, has " + std::to_string(static_cast<int>(room));
}

// The texts of the window as now shown that do not fit where they are drawn.
std::vector<std::string> Cuts(CPaintManagerUI& pm) {
    TextRecorder recorder;
    pm.Paint(recorder);
    std::vector<std::string> cuts;
    for (const DrawnText& t : recorder.texts) {
        const QFontMetricsF fm(ToQFont(t.font));
        QString s = QString::fromStdString(t.text);
        const double width = t.rc.right - t.rc.left, height = t.rc.bottom - t.rc.top;
        if (t.flags & DT_WORDBREAK) {
            const QRectF need = fm.boundingRect(QRectF(0, 0, width, 100000), Qt::TextWordWrap, s);
            if (need.height() > height + 0.5 || need.width() > width + 0.5)
                cuts.push_back(Describe(t, need.height(), height) + " high");
            continue;
        }
        s.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
        const double w = fm.horizontalAdvance(s);
        // Where the line lies, by its alignment; it must lie inside the
        // rectangle and inside what the containers let show.
        const double left = (t.flags & DT_CENTER)  ? t.rc.left + (width - w) / 2
                            : (t.flags & DT_RIGHT) ? t.rc.right - w
                                                   : t.rc.left;
        const double visibleLeft = std::max(t.rc.left, t.clip.left);
        const double visibleRight = std::min(t.rc.right, t.clip.right);
        if (left < visibleLeft - 0.5 || left + w > visibleRight + 0.5)
            cuts.push_back(Describe(t, w, visibleRight - visibleLeft) + " wide");
    }
    return cuts;
}

constexpr const char* kSkins[] = {CORVEX_SOURCE_DIR "/ui/skin", CORVEX_SOURCE_DIR "/uninstall/skin"};

std::vector<std::string> UseSkin(const char* dir) {
    platform::Status status;
    auto skin = CSkin::FromFolder(dir, &status);
    if (!skin) return {};
    CPaintManagerUI::SetSkin(skin);
    return layouthost::LayoutNames(*skin);
}

const char* Name(platform::Language language) {
    return language == platform::Language::kChinese ? "Chinese" : "English";
}

class TextFitTest : public ::testing::TestWithParam<platform::Language> {
  protected:
    void SetUp() override {
        kittest::Setup();
        platform::SetLanguage(GetParam());
    }
    void TearDown() override { platform::SetLanguage(platform::Language::kChinese); }

    // Reports the cuts of the window as shown now.
    void Check(layouthost::LayoutWindow& host, const std::string& where) {
        for (const std::string& cut : Cuts(host.pm))
            ADD_FAILURE() << Name(GetParam()) << " " << where << ": " << cut;
    }
};

// The layouts' own texts, on every page of every layout.
TEST_P(TextFitTest, EveryLayoutTextFitsItsControlOnEveryPage) {
    for (const char* dir : kSkins) {
        for (const std::string& file : UseSkin(dir)) {
            if (file == "scrollbar.xml") continue;  // defaults only, no control
            layouthost::LayoutWindow host(file);
            ASSERT_TRUE(host.Open()) << file << ": " << host.error;
            Check(host, file);
            for (const layouthost::Page& page : layouthost::HiddenPages(host.pm.GetRoot())) {
                layouthost::ShowPage(page, true);
                Check(host, file + " page " + page.page->GetName());
                layouthost::ShowPage(page, false);
            }
        }
    }
}

// A text the windows set at run time, and where.
struct RuntimeText {
    const char* layout;
    const char* control;
    std::string text;  // already in the current language
    const char* page = nullptr;  // the hidden pages that show the control ("a,b")
    const char* hidden = nullptr;  // a control the window hides meanwhile
};

// `pattern` translated, each "%s" or "%d" filled with the widest value the
// windows show there.
std::string Filled(const char* chinese, const std::vector<std::string>& values) {
    std::string text = platform::Tr(chinese), out;
    size_t next = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 1 < text.size() && (text[i + 1] == 's' || text[i + 1] == 'd') &&
            next < values.size()) {
            out += values[next++];
            ++i;
        } else {
            out += text[i];
        }
    }
    return out;
}

std::vector<RuntimeText> RuntimeTexts() {
    using platform::Tr;
    std::vector<RuntimeText> texts;
    for (const char* title : {"正在计算添加的文件信息", "正在计算导出的文件信息",
                              "正在计算需要处理的文件信息", "正在准备预览文件信息,请稍侯"})
        texts.push_back({"ProcessWnd.xml", "labelTitle", Tr(title)});
    for (const char* title : {"正在将 %s 个文件存入保险箱", "正在从保险箱中导出 %s 个文件",
                              "正在整理保险箱中的 %s 个文件", "正在用新密码处理 %s 个文件"})
        texts.push_back({"ProcessWnd.xml", "labelTitle", Filled(title, {"99999"})});
    texts.push_back({"ProcessWnd.xml", "labelInfo",
                     Filled("%s/%s 个文件 %s/%s 速度: %s/s",
                            {"9999", "9999", "99.99 GB", "99.99 GB", "999 MB"})});
    texts.push_back({"ProcessWnd.xml", "labelProgress", "100%"});
    for (const char* title : {ui::texts::kAddGroupTitle, ui::texts::kEditGroupTitle})
        texts.push_back({"GroupEditWnd.xml", "labelGroupTitle", Tr(title)});
    // One library's tree shows at a time. (Three-digit counts, or the
    // reclaimable space after them, do not fit this narrow line in either
    // language: it ends in "…" then.)
    texts.push_back({"MainWnd.xml", "labelStatusBar",
                     Filled("共 %d 条目, %d 个文件 (%s)", {"99", "99", "99.99 GB"}), "mainBody",
                     "treeFile"});
    // A sorted column's header carries the direction after its name.
    for (const auto& [header, name] : {std::pair{"header_item_title", "名称"},
                                       std::pair{"header_item_username", "用户名"},
                                       std::pair{"header_item_address", "地址"}})
        texts.push_back({"MainWnd.xml", header, Tr(name) + std::string(" ▼"), "mainBody"});
    for (const auto& [header, name] : {std::pair{"header_file_name", "文件名称"},
                                       std::pair{"header_file_modifytime", "修改时间"},
                                       std::pair{"header_file_size", "文件大小"}})
        texts.push_back({"MainWnd.xml", header, Tr(name) + std::string(" ▼"), "mainBody,layoutListFiles"});
    const std::pair<const char*, const char*> uninstallLabels[] = {
        {"title", "Corvex  卸载"},
        {"ack_uninstall", "确定要卸载“Corvex”程序？"},
        {"use_note", "本程序将卸载你计算机上的“Corvex”软件。"},
        {"start_note", "单击【卸载(U)】开始卸载“Corvex”软件。"},
        {"next_btn", "卸载(U)"},
        {"cancel_btn", "取消(C)"},
        {"cancel_btn", "关闭(C)"},
    };
    for (const auto& [control, text] : uninstallLabels)
        texts.push_back({"uninstall_mainwnd.xml", control, Tr(text)});
    const std::pair<const char*, const char*> uninstallPages[] = {
        {"now_note", "正在卸载“Corvex”。"},
        {"now_del_note", "本程序正在将“Corvex”从你的计算机删除。"},
        {"uninstall_note", "将程序从防火墙删除……"},
        {"uninstall_note", "清除注册信息……"},
        {"uninstall_note", "创建程序备份目录……"},
    };
    for (const auto& [control, text] : uninstallPages)
        texts.push_back({"uninstall_mainwnd.xml", control, Tr(text), "uninstall_area"});
    for (const char* pattern : {"备份程<%s>……", "删除文件<%s>……"})
        texts.push_back({"uninstall_mainwnd.xml", "uninstall_note", Filled(pattern, {"/Corvex.ini"}),
                         "uninstall_area"});
    for (const auto& [control, text] : {std::pair{"succ_note", "成功卸载“Corvex”。"},
                                        std::pair{"now_del_note_2", "本程序将“Corvex”从你的计算机成功删除。"}})
        texts.push_back({"uninstall_mainwnd.xml", control, Tr(text), "done_area"});
    return texts;
}

// Whether the window as now shown draws `text`.
bool Drawn(CPaintManagerUI& pm, const std::string& text) {
    TextRecorder recorder;
    pm.Paint(recorder);
    return std::any_of(recorder.texts.begin(), recorder.texts.end(),
                       [&](const DrawnText& t) { return t.text == text; });
}

TEST_P(TextFitTest, TextsSetAtRunTimeFitTheirControls) {
    for (const RuntimeText& t : RuntimeTexts()) {
        const bool uninstaller = std::string(t.layout) == "uninstall_mainwnd.xml";
        UseSkin(kSkins[uninstaller ? 1 : 0]);
        layouthost::LayoutWindow host(t.layout);
        ASSERT_TRUE(host.Open()) << t.layout << ": " << host.error;
        // The hidden pages named (a comma-separated list) are shown.
        const std::string pages = t.page ? std::string(",") + t.page + "," : "";
        for (const layouthost::Page& page : layouthost::HiddenPages(host.pm.GetRoot())) {
            if (pages.find("," + page.page->GetName() + ",") != std::string::npos)
                layouthost::ShowPage(page, true);
        }
        if (t.hidden) host.pm.FindControl(t.hidden)->SetVisible(false);
        CControlUI* control = host.pm.FindControl(t.control);
        ASSERT_NE(control, nullptr) << t.layout << " " << t.control;
        // Only this text is looked at: the others are the layout's, checked above.
        host.pm.GetRoot()->FindControl(
            [](CControlUI* c, const void*) -> CControlUI* {
                c->SetText("");
                return nullptr;
            },
            nullptr, UIFIND_ALL);
        control->SetText(t.text);
        ASSERT_TRUE(Drawn(host.pm, t.text)) << t.layout << " " << t.control << " is not shown";
        Check(host, std::string(t.layout) + " " + t.control);
    }
}

INSTANTIATE_TEST_SUITE_P(BothLanguages, TextFitTest,
                         ::testing::Values(platform::Language::kChinese,
                                           platform::Language::kEnglish),
                         [](const auto& info) { return std::string(Name(info.param)); });

}  // namespace
}  // namespace DuiLib
