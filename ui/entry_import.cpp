#include "ui/entry_import.h"

#include <algorithm>
#include <string>

#include "kit/controls/tree.h"
#include "platform/file_system.h"
#include "ui/group_trees.h"
#include "ui/library_texts.h"
#include "ui/main_wnd.h"
#include "ui/password_library.h"
#include "ui/vault_watch.h"
#include "ui/window_support.h"
#include "vault/import_plan.h"

namespace ui {

using namespace DuiLib;

namespace {

// Exports larger than this are refused rather than read into memory: ten
// times what a full main index can hold.
constexpr size_t kImportFileLimit = 10 * 1024 * 1024;
// Unreadable rows named in the summary; the rest are counted.
constexpr size_t kProblemsNamed = 5;

void Wipe(std::vector<vault::ImportedEntry>& entries) {
    for (vault::ImportedEntry& e : entries) std::fill(e.password.begin(), e.password.end(), '\0');
}

// The passwords read from the export are wiped whatever way the import ends.
struct ReadExport {
    vault::ImportSource source;
    vault::ImportPlan plan;
    ~ReadExport() {
        Wipe(source.entries);
        Wipe(plan.entries);
    }
};

std::string GroupName(const AppContext& app, int32_t groupId) {
    for (const vault::GroupRecord& g : app.vault.groups()) {
        if (g.id == groupId) return Decoded(g.name);
    }
    return texts::kImportTopGroup;
}

void Refuse(CMainWnd& frame, const std::string& path, const std::string& reason) {
    ShowMessage(&frame, FormatText(texts::kImportRefused, path.c_str(), reason.c_str()),
                MB_OK | MB_ICONINFORMATION);
}

// Reads the export at `path` and plans its import; false (the reason shown)
// when it cannot be imported.
bool ReadAndPlan(CMainWnd& frame, AppContext& app, const std::string& path, int32_t groupId,
                 ReadExport* read) {
    std::string bytes;
    platform::Status s = platform::ReadWholeFile(app.vault.file_system(), path, &bytes,
                                                 kImportFileLimit + 1);
    if (s.ok() && bytes.size() > kImportFileLimit)
        s = platform::Status::InvalidArgument("the file is larger than 10 MiB");
    if (s.ok()) s = vault::ReadImportSource(bytes, vault::ImportFormat::kAuto, &read->source);
    std::fill(bytes.begin(), bytes.end(), '\0');
    if (s.ok()) s = vault::PlanImport(&app.vault, read->source, groupId, &read->plan);
    if (!s.ok()) Refuse(frame, path, s.message());
    return s.ok();
}

// The trees rebuilt with the new groups, and the target group chosen again
// (its parents opened) with its entries listed. Choosing a group in the tree
// works as a click on it does (the kit always notifies the selection).
void ShowImported(CMainWnd& frame, int32_t groupId) {
    GroupTrees& groups = frame.groups();
    groups.Fill();
    CTreeViewUI* tree = groups.TreeOf(Library::kPasswords);
    for (int i = 0; i < tree->GetCount(); ++i) {
        auto* node = static_cast<CTreeNodeUI*>(tree->GetItemAt(i));
        int32_t id = 0;
        if (!GroupTrees::GroupIdOf(node, &id) || id != groupId) continue;
        for (CTreeNodeUI* p = node->GetParentNode(); p; p = p->GetParentNode())
            p->GetFolderButton()->SetCheck(false);
        tree->SelectItem(i, false, true);
        break;
    }
    frame.passwords().Refresh(groupId);
    frame.UpdateStatusBar();
}

// What the import of `path` into the group called `groupName` will do, as
// the question before it is saved (without the question's last line).
std::string ImportSummary(const std::string& path, const vault::ImportSource& source,
                          const vault::ImportPlan& plan, const std::string& groupName) {
    std::string text = FormatText(texts::kImportSummaryHead, path.c_str(),
                                  vault::ImportFormatName(source.format), groupName.c_str());
    text += "\r\n\r\n" + FormatText(texts::kImportSummaryAdd, static_cast<int>(plan.entries.size()),
                                    static_cast<int>(plan.newGroups.size()));
    if (plan.skippedEqual > 0) text += "\r\n" + FormatText(texts::kImportSummarySkipped, plan.skippedEqual);
    if (!plan.problems.empty()) {
        text += "\r\n" + FormatText(texts::kImportSummaryProblems, static_cast<int>(plan.problems.size()));
        const size_t named = std::min(plan.problems.size(), kProblemsNamed);
        for (size_t i = 0; i < named; ++i)
            text += "\r\n" + FormatText(texts::kImportProblemLine, plan.problems[i].line,
                                        plan.problems[i].reason.c_str());
        if (plan.problems.size() > named)
            text += "\r\n" + FormatText(texts::kImportMoreProblems,
                                        static_cast<int>(plan.problems.size() - named));
    }
    return text;
}

}  // namespace

void ImportEntriesInto(CMainWnd& frame, AppContext& app, int32_t groupId) {
    FileDialogRequest request;
    request.owner = &frame;
    request.title = texts::kImportChooseTitle;
    request.filters = {{texts::kImportFilterExports, "*.csv *.json"}, {texts::kImportFilterAll, "*.*"}};
    const std::vector<std::string> chosen = OpenFilesDialog(request);
    if (chosen.empty()) return;
    const std::string& path = chosen.front();

    ReadExport read;
    if (!ReadAndPlan(frame, app, path, groupId, &read)) return;
    const std::string summary = ImportSummary(path, read.source, read.plan, GroupName(app, groupId));
    if (read.plan.entries.empty()) {
        ShowMessage(&frame, summary + "\r\n\r\n" + texts::kImportNothing, MB_OK | MB_ICONINFORMATION);
        return;
    }
    if (ShowMessage(&frame, summary + "\r\n\r\n" + texts::kImportAsk, MB_YESNO | MB_ICONQUESTION) != IDYES)
        return;

    vault::ImportResult result;
    const platform::Status saved = vault::ApplyImport(&app.vault, read.plan, &result);
    // A replaced vault file was read again and the views rebuilt from it.
    const bool reloaded = frame.watch().AfterChange();
    if (!saved.ok()) {
        if (!reloaded)
            ShowMessage(&frame, texts::kImportFailed + saved.message(), MB_OK | MB_ICONINFORMATION);
        return;
    }
    if (!reloaded) ShowImported(frame, groupId);

    // Only now that the entries are saved may the export go, and only when asked.
    const std::string ask = FormatText(texts::kImportDoneAskDelete, result.entriesAdded,
                                       result.groupsAdded, path.c_str());
    if (ShowMessage(&frame, ask, MB_YESNO | MB_ICONWARNING | MB_DEFBUTTON2) != IDYES) return;
    platform::Status removed = app.vault.file_system()->Remove(path);
    if (!removed.ok())
        ShowMessage(&frame, FormatText(texts::kImportDeleteFailed, path.c_str(), removed.message().c_str()),
                    MB_OK | MB_ICONINFORMATION);
}

}  // namespace ui
