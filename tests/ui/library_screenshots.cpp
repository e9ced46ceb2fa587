// Pictures of the library page for the README, from the real windows on a
// real vault with real content, drawn offscreen:
//   library_screenshots OUT_DIR
// writes screenshot-password-library.png, screenshot-search.png,
// screenshot-file-library.png, screenshot-group-editor.png,
// screenshot-menu-entry.png, screenshot-menu-file.png, screenshot-menu-group.png.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "kit/controls/menu.h"
#include "kit/dialogs.h"
#include "kit/paint_manager.h"
#include "kit/qt/input_driver.h"
#include "kit/qt/qt_backend.h"
#include "kit/skin.h"
#include "ui/group_edit_wnd.h"
#include "ui/file_library.h"
#include "ui/group_trees.h"
#include "ui/main_wnd.h"
#include "ui/password_library.h"

using namespace DuiLib;

namespace {

// Pumps the window's message queue until no background job is running. The loop polls at most 2000
// times with a 5 ms sleep between polls, so it gives up after about 10 seconds even if a job never
// ends. The final Flush delivers whatever the job's end posted.
void Settle(ui::CMainWnd* main) {
    for (int i = 0; i < 2000; ++i) {
        input::Flush();
        if (!main->JobRunning()) break;
        usleep(5000);
    }
    input::Flush();
}

// Returns the index of the first row of the chosen tree whose item text equals `name`, or -1 when
// there is none. `library` 1 picks the password tree and any other value picks the file tree. Rows
// whose tag is zero are skipped, so only rows that carry a group tag can match.
int TreeRow(ui::CMainWnd* main, int library, const std::string& name) {
    CTreeViewUI* tree = main->groups().TreeOf(library == 1 ? ui::Library::kPasswords : ui::Library::kFiles);
    for (int i = 0; i < tree->GetCount(); ++i) {
        auto* node = static_cast<CTreeNodeUI*>(tree->GetItemAt(i));
        if (node->GetTag() && node->GetItemText() == name) return i;
    }
    return -1;
}

// Flushes pending input and paint work before capturing, so the picture shows the state set just
// before the call. On failure the target path goes to stderr, and the caller folds the false
// result into its overall exit status.
bool Shot(HWND window, const std::string& path) {
    input::Flush();
    if (input::SavePng(window, path)) return true;
    std::fprintf(stderr, "cannot write %s\n", path.c_str());
    return false;
}

}  // namespace

// Expects exactly one argument, the output folder, and exits with 2 otherwise. It exits with 1 if
// setup fails or any picture cannot be written.
int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: library_screenshots OUT_DIR\n");
        return 2;
    }
    const std::string out = argv[1];
    // The last argument 0 keeps a platform already set in the environment; otherwise Qt draws
    // without a display.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    InstallQtBackend();
    // Declared static because its address is registered globally and must stay valid for as long
    // as any window can raise a dialog.
    static ScriptedDialogs dialogs;
    SetDialogs(&dialogs);
    platform::Status status;
    CPaintManagerUI::SetSkin(CSkin::FromFolder(CORVEX_SOURCE_DIR "/ui/skin", &status));
    // mkdtemp rewrites the trailing XXXXXX in this buffer in place, which is why it is a writable
    // array and not a string literal.
    char tmpl[] = "/tmp/corvex-shots-XXXXXX";
    if (!::mkdtemp(tmpl)) return 1;
    const std::string dir = tmpl;

    // Static for the same reason as the dialogs: the windows created below keep a reference to it.
    static ui::AppContext app;
    app.online.reports = false;
    // The opener reports success without doing anything, so nothing outside this program is
    // launched while the pictures are taken.
    app.openWithDefaultApp = [](const std::string&) { return platform::Status::Ok(); };
    vault::Vault& v = app.vault;
    // Each step runs only if the previous one succeeded, and any failure ends the run with 1. Load
    // must follow AddDefaults so that groups() below lists the default groups.
    if (!v.Create(dir + "/MyCoffer.kdx", "screenshot-pw") || !v.AddDefaults() || !v.Load()) return 1;
    int32_t sites = 0, mail = 0, docs = 0;
    // Finds the default groups by their fixed ids 10, 11 and 20. A variable stays 0 when no group
    // has that id.
    for (const vault::GroupRecord& g : v.groups()) {
        if (g.id == 10) sites = g.id;
        if (g.id == 11) mail = g.id;
        if (g.id == 20) docs = g.id;
    }
    // Only the first new group's record is kept; its id is the group of the last two entries.
    const vault::GroupRecord* shops = v.AddGroup(v.NextGroupId(), sites, "购物");
    v.AddGroup(v.NextGroupId(), sites, "论坛");
    v.AddGroup(v.NextGroupId(), docs, "合同");
    struct Entry {
        int32_t group;
        const char* title, *user, *password, *address, *note;
    } entries[] = {
        {sites, "GitHub", "lin.wei", "x9#Tq2!mZ", "https://github.com/login", "两步验证"},
        {sites, "知乎", "linwei_88", "Zh1hu@2024", "https://www.zhihu.com", ""},
        {sites, "豆瓣", "linwei88@163.com", "db-7734", "https://accounts.douban.com", "旧账号"},
        {sites, "Stack Overflow", "lin.wei@example.com", "so!Pass55", "https://stackoverflow.com/users/login", ""},
        {sites, "Bilibili", "小林看番", "bili&2023", "https://passport.bilibili.com", "大会员"},
        {sites, "Wikipedia", "LinWei", "wiki-Edit-9", "https://zh.wikipedia.org", ""},
        {mail, "工作邮箱", "lin.wei@corp.example", "Mail#2024", "https://mail.corp.example", "公司"},
        {mail, "Gmail", "linwei.dev@gmail.com", "g00gle!pw", "https://mail.google.com", ""},
        {shops->id, "京东", "13800001234", "jd_8848", "https://passport.jd.com", "收货地址已填"},
        {shops->id, "淘宝", "林小伟", "tb@5566", "https://login.taobao.com", ""},
    };
    // The entries are added straight through the vault before any window exists, so the library
    // page shows them when it first fills.
    for (const Entry& e : entries) v.AddEntry(e.group, e.title, e.user, e.password, e.address, e.note);

    // mainWnd and groupEditWnd are set on the context before each window is created, because other
    // parts of the UI reach these windows through the context.
    auto* main = new ui::CMainWnd(app);
    app.mainWnd = main;
    if (!main->Create(nullptr, app.caption, UI_WNDSTYLE_FRAME, WS_EX_ACCEPTFILES)) return 1;
    auto* editor = new ui::CGroupEditWnd(app);
    app.groupEditWnd = editor;
    // The group editor is a popup owned by the main window. It stays hidden until the group-modify
    // command below opens it.
    if (!editor->Create(main, app.caption, WS_POPUP, WS_EX_TOOLWINDOW)) return 1;
    main->ShowLibraryPage(true);
    Settle(main);

    // Files: real ones, stored by the add job into the root and "文档".
    const char* names[] = {"2024年度报告.docx", "holiday-photos.zip", "身份证扫描.pdf", "budget.xlsx",
                           "合同草案.pdf", "passport.jpg", "notes.md"};
    std::vector<std::string> paths;
    int i = 0;
    // File sizes come from 1500 + (173000 * i % 3900000). For the seven indexes 0 to 6 the product
    // stays below 3900000, so the sizes are simply 1500 + 173000·i. For example, i = 3 gives
    // 520500 bytes. Each file's content is just repeated 'x' bytes.
    for (const char* name : names) {
        std::string path = dir + "/" + name;
        std::ofstream(path, std::ios::binary) << std::string(static_cast<size_t>(1500 + 173000 * i++ % 3900000), 'x');
        paths.push_back(path);
    }
    // These are the scripted answers for the dialogs the add job raises. They are set again before
    // the second job because each job uses up its own pair.
    dialogs.answers = {IDNO, IDOK};
    // The first four files go in while the root is chosen. Selecting the folder row first makes
    // the second job store the remaining three there.
    main->files().StartAddFiles({paths.begin(), paths.begin() + 4});
    Settle(main);
    main->groups().TreeOf(ui::Library::kFiles)->SelectItem(TreeRow(main, 2, "文档"), false, true);
    dialogs.answers = {IDNO, IDOK};
    main->files().StartAddFiles({paths.begin() + 4, paths.end()});
    Settle(main);

    bool ok = true;
    // Password library: "网站" open, a row chosen.
    main->passwords().Show();
    // Unchecking the group node's folder button is the step the picture relies on to have that
    // group open.
    auto* top = static_cast<CTreeNodeUI*>(main->groups().TreeOf(ui::Library::kPasswords)->GetItemAt(TreeRow(main, 1, "网站")));
    top->GetFolderButton()->SetCheck(false);
    main->groups().TreeOf(ui::Library::kPasswords)->SelectItem(TreeRow(main, 1, "网站"), false, true);
    auto* items = static_cast<CTrackListUI*>(main->pm().FindControl("listItems"));
    items->SelectItem(0, false, true);
    input::Flush();
    ok &= Shot(main, out + "/screenshot-password-library.png");

    auto* search = static_cast<CEditUI*>(main->pm().FindControl("editSearch"));
    // SetText only fills the box, and Search only filters the list. Both calls are needed so the
    // picture shows the query together with its results. Both are undone afterwards, so the later
    // pictures start unfiltered.
    search->SetText("mail");
    main->passwords().Search("mail");
    ok &= Shot(main, out + "/screenshot-search.png");
    search->SetText("");
    main->passwords().Search("");

    // Row menu of an entry.
    CMenuWnd* menu = CMenuWnd::Show(main, "menu_item.xml", POINT{0, 0});
    if (menu) ok &= Shot(menu, out + "/screenshot-menu-entry.png");
    if (menu) DestroyWindow(menu);
    menu = CMenuWnd::Show(main, "menuGroup.xml", POINT{0, 0});
    if (menu) ok &= Shot(menu, out + "/screenshot-menu-group.png");
    if (menu) DestroyWindow(menu);

    // Group editor, renaming a group.
    main->OnMenuCommand("menuGroupModify");
    input::Flush();
    ok &= Shot(editor, out + "/screenshot-group-editor.png");
    editor->Leave();

    // File library at its root, two rows chosen.
    main->files().Show();
    auto* files = static_cast<CTrackListUI*>(main->pm().FindControl("listFiles"));
    // Adds rows 1 and 2 to the selection, so the picture shows two rows chosen at once.
    files->SelectMultiItem(1);
    files->SelectMultiItem(2);
    input::Flush();
    ok &= Shot(main, out + "/screenshot-file-library.png");
    menu = CMenuWnd::Show(main, "menu_file.xml", POINT{0, 0});
    if (menu) ok &= Shot(menu, out + "/screenshot-menu-file.png");
    if (menu) DestroyWindow(menu);

    DestroyWindow(main);
    input::Flush();
    // The folder name comes from the fixed mkdtemp template, so it holds no single quote that
    // could end the shell quoting early.
    std::string cmd = "rm -rf '" + dir + "'";
    std::system(cmd.c_str());
    return ok ? 0 : 1;
}
