// The library page of the real main window on a large vault: 10,000 entries
// in one group, 2,000 stored files, 1,000 groups. Prints one line per
// operation (and per keystroke of the password strength meter): "name
// median_ms max_ms" over several runs, and the growth of the process's
// resident memory: from the locked window to the library page open on 7,000
// entries, all shown ("open_memory_7000 megabytes"), of which the entries'
// part is from the page drawn with an empty group to the 7,000 shown
// ("entries_memory_7000"), and when the list shows the 10,000 entries
// ("list_memory_10000 megabytes").
//   library_bench
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "kit/dialogs.h"
#include "kit/paint_manager.h"
#include "kit/qt/input_driver.h"
#include "kit/qt/qt_backend.h"
#include "kit/skin.h"
#include "ui/group_edit_wnd.h"
#include "ui/create_page.h"
#include "ui/file_library.h"
#include "ui/group_trees.h"
#include "ui/main_wnd.h"
#include "ui/password_library.h"
#include "ui/strength_meter.h"
#include "ui/unlock_page.h"
#include "vault/add_job.h"
#include "vault/cipher.h"
#include "vault/stored_text.h"

namespace {

using namespace DuiLib;
using Clock = std::chrono::steady_clock;

constexpr int kEntries = 10000;
constexpr int kFiles = 2000;
constexpr int kTopGroups = 100;
constexpr int kSubGroups = 9;  // per top group: 1,000 groups in all

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// Runs `work` `runs` times (with `before` untimed ahead of each) and prints
// the median and the largest time.
void Report(const char* name, int runs, const std::function<void()>& work,
            const std::function<void()>& before = {}) {
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        if (before) before();
        auto t0 = Clock::now();
        work();
        times.push_back(Ms(Clock::now() - t0));
    }
    std::sort(times.begin(), times.end());
    std::printf("%s %.2f %.2f\n", name, times[times.size() / 2], times.back());
    std::fflush(stdout);
}

// The process's resident memory (/proc/self/statm), in megabytes.
double ResidentMegabytes() {
    long pages = 0, resident = 0;
    if (FILE* f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
        std::fclose(f);
    }
    return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

std::string Cipher(const vault::Key& key, const std::string& text) {
    std::string plain;
    vault::EncodeText(text, "text", &plain);
    std::string out(256, '\0');
    size_t n = out.size();
    vault::EncryptBuffer(key, plain.data(), plain.size(), out.data(), &n);
    out.resize(n);
    return out;
}

std::string Stored(const std::string& text) {
    std::string s;
    vault::EncodeText(text, "text", &s);
    return s;
}

// Fills the vault: groups through the vault's operations, entries and file
// records straight into its lists (then one save each), so setting up takes
// seconds, not the minutes of 10,000 separate saves.
int32_t Populate(vault::Vault& v, int entries = kEntries, int files = kFiles) {
    for (int t = 0; t < kTopGroups; ++t) {
        const vault::GroupRecord* top =
            v.AddGroup(v.NextGroupId(), vault::kPasswordRootId, "分组 " + std::to_string(t));
        for (int s = 0; s < kSubGroups; ++s)
            v.AddGroup(v.NextGroupId(), top->id, "子分组 " + std::to_string(t) + "-" + std::to_string(s));
    }
    const int32_t group = v.groups().front().id;
    const char* names[] = {"Weibo", "邮箱", "Bank", "论坛", "Shop", "GitHub", "云盘", "Forum"};
    for (int i = 0; i < entries; ++i) {
        vault::PasswordEntry e;
        e.groupId = group;
        e.created = vault::MakeTimeStamp("2024-01-01 00:00:00");
        e.title = Stored(std::string(names[i % 8]) + " " + std::to_string(i));
        e.userName = Cipher(v.key(), "user" + std::to_string(i * 7919 % entries) + "@example.com");
        e.password = Cipher(v.key(), "pw-" + std::to_string(i));
        e.address = Stored("https://site" + std::to_string(i % 977) + ".example.com/login");
        if (i % 3 == 0) e.note = Stored("备注 " + std::to_string(i));
        v.mutable_entries().push_back(std::move(e));
    }
    v.SaveIndex();
    for (int i = 0; i < files; ++i) {
        vault::FileEntry f;
        f.groupId = vault::kFileRootId;
        f.status = vault::kFileStored;
        f.size = static_cast<int64_t>(i) * 7919 % 100000000;
        f.storedSize = vault::StoredSizeOf(f.size);
        f.contentOffset = 0;
        char stamp[32];
        std::snprintf(stamp, sizeof stamp, "2024-%02d-%02d %02d:%02d:%02d", 1 + i % 12, 1 + i % 28,
                      i % 24, i % 60, (i * 7) % 60);
        f.modified = vault::MakeTimeStamp(stamp);
        f.name = Stored("document " + std::to_string(i) + ".pdf");
        v.mutable_files().push_back(std::move(f));
    }
    return group;
}

}  // namespace

int main() {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    InstallQtBackend();
    ScriptedDialogs dialogs;
    SetDialogs(&dialogs);
    platform::Status status;
    CPaintManagerUI::SetSkin(CSkin::FromFolder(CORVEX_SOURCE_DIR "/ui/skin", &status));
    char tmpl[] = "/tmp/corvex-library-bench-XXXXXX";
    if (!::mkdtemp(tmpl)) return 1;
    const std::string dir = tmpl;

    static ui::AppContext app;
    app.online.reports = false;

    // What opening costs in memory, measured first (nothing freed before it
    // to be reused): the window on a locked vault of 7,000 entries, then
    // the same window unlocked with the entries' group shown.
    const std::string memoryVault = dir + "/memory.kdx";
    int32_t memoryGroup = 0;
    {
        vault::Vault v;
        if (!v.Create(memoryVault, "bench-password") || !v.Load()) return 1;
        memoryGroup = Populate(v, 7000, 0);
    }
    if (!app.vault.Attach(memoryVault)) return 1;
    auto* main = new ui::CMainWnd(app);
    app.mainWnd = main;
    if (!main->Create(nullptr, app.caption, UI_WNDSTYLE_FRAME, 0)) return 1;
    main->ShowUnlockPage();
    input::Flush();
    const double locked = ResidentMegabytes();
    if (!app.vault.VerifyPassword("bench-password") || !app.vault.Load()) return 1;
    main->ShowLibraryPage(true);
    input::Flush();
    const double page = ResidentMegabytes();  // the page drawn, its root group (empty) shown
    main->passwords().Fill(memoryGroup);
    input::Flush();
    const double open = ResidentMegabytes();
    std::printf("open_memory_7000 %.2f\n", open - locked);
    std::printf("entries_memory_7000 %.2f\n", open - page);
    std::fflush(stdout);

    main->ReleaseLibraryViews();
    if (!app.vault.Create(dir + "/bench.kdx", "bench-password") || !app.vault.Load()) return 1;
    const int32_t group = Populate(app.vault);
    main->ShowLibraryPage(true);
    input::Flush();

    Report("group_tree_1000", 7, [&] { main->groups().Fill(); });
    main->passwords().Show();
    // A fill ends when the list is laid out (the rows in view made and bound).
    Report("entry_list_fill_10000", 7, [&] {
        main->passwords().Fill(group);
        main->pm().UpdateLayout();
    }, [] { input::Flush(); });

    auto* list = static_cast<CTrackListUI*>(main->pm().FindControl("listItems"));
    Report("select_all_10000", 7, [&] { list->SelectAllItems(); }, [&] { list->UnSelectAllItems(); });

    // What showing the entries costs in memory: an empty group shown and
    // drawn, then the 10,000 entries shown and drawn.
    main->passwords().Fill(vault::kPasswordRootId);
    input::Flush();
    const double before = ResidentMegabytes();
    main->passwords().Fill(group);
    input::Flush();
    std::printf("list_memory_10000 %.2f\n", ResidentMegabytes() - before);
    std::fflush(stdout);

    main->passwords().Fill(group);
    for (const char* header : {"header_item_title", "header_item_username", "header_item_address"}) {
        CControlUI* h = main->pm().FindControl(header);
        Report((std::string("sort_") + (header + 12) + "_10000").c_str(), 7, [&] { main->passwords().SortList(h); });
    }

    // A search typed key by key into the field: entering the field prepares
    // the texts; each keystroke refills the list with what matches (the
    // first rows at once, the rest on later turns of the loop).
    const std::string query = "user42";
    CControlUI* field = main->pm().FindControl("editSearch");
    std::vector<double> keys;
    for (int run = 0; run < 5; ++run) {
        main->passwords().Search("");
        main->pm().SetFocus(nullptr);
        input::Flush();
        field->SetFocus();
        for (size_t n = 1; n <= query.size(); ++n) {
            input::Flush();
            auto t0 = Clock::now();
            main->passwords().Search(query.substr(0, n));
            keys.push_back(Ms(Clock::now() - t0));
        }
    }
    std::vector<double> first;
    for (size_t i = 0; i < keys.size(); i += query.size()) first.push_back(keys[i]);
    std::vector<double> later;
    for (size_t i = 0; i < keys.size(); ++i)
        if (i % query.size() != 0) later.push_back(keys[i]);
    auto median = [](std::vector<double> v) {
        std::sort(v.begin(), v.end());
        return v[v.size() / 2];
    };
    std::printf("search_first_key_10000 %.2f %.2f\n", median(first), *std::max_element(first.begin(), first.end()));
    std::printf("search_next_keys_10000 %.2f %.2f\n", median(later), *std::max_element(later.begin(), later.end()));

    // The strength meter's work per keystroke in a password field: the
    // vault password's 30 bytes, and an entry password's longest, 255.
    {
        std::string password;
        for (int i = 0; password.size() < 255; ++i) password += "Tr0ub4dor&3correct-horse!"[i % 25];
        for (size_t length : {size_t{30}, size_t{255}}) {
            const std::string typed = password.substr(0, length);
            Report(("strength_meter_" + std::to_string(length)).c_str(), 9,
                   [&] { ui::StrengthText(typed, ui::StrengthKind::kVault); });
        }
    }

    main->files().Show();
    Report("file_list_fill_2000", 7, [&] { main->files().Fill(vault::kFileRootId); });
    CControlUI* size = main->pm().FindControl("header_file_size");
    Report("sort_file_size_2000", 7, [&] { main->files().SortList(size); });

    // Deleting 1,000 selected files of 2,000 really stored ones, from the
    // question's answer to the refilled list.
    {
        const std::string second = dir + "/files.kdx";
        vault::Vault& v = app.vault;
        if (!v.Create(second, "bench-password") || !v.Load()) return 1;
        std::ofstream(dir + "/small.txt") << "a few bytes";
        vault::JobProgress progress;
        v.SetJobRunning(true);
        for (int i = 0; i < kFiles; ++i) vault::AddFile(v, vault::kFileRootId, dir + "/small.txt", progress);
        v.SetJobRunning(false);
        main->ShowLibraryPage(true);
        input::Flush();
        auto* files = static_cast<CTrackListUI*>(main->pm().FindControl("listFiles"));
        for (int i = 0; i < kFiles; i += 2) files->SelectMultiItem(i);
        dialogs.answers = {IDOK};
        Report("delete_files_1000", 1, [&] { main->files().DeleteFiles(); });
    }

    DestroyWindow(main);
    input::Flush();
    std::string cmd = "rm -rf '" + dir + "'";
    return std::system(cmd.c_str()) == 0 ? 0 : 1;
}
