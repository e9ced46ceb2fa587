#include "ui/main_wnd.h"

#include <strings.h>

#include <cstdio>

#include "kit/backend.h"
#include "kit/containers.h"
#include "ui/dialog_base.h"
#include "online/usage_report.h"
#include "platform/clock.h"
#include "ui/create_page.h"
#include "ui/file_library.h"
#include "ui/group_edit_wnd.h"
#include "ui/group_trees.h"
#include "ui/library_texts.h"
#include "ui/list_selection.h"
#include "ui/modify_pwd_wnd.h"
#include "ui/password_library.h"
#include "ui/process_wnd.h"
#include "ui/texts.h"
#include "ui/timer_ids.h"
#include "ui/unlock_page.h"
#include "ui/vault_watch.h"
#include "ui/window_support.h"
#include "vault/format_size.h"

namespace ui {

using namespace DuiLib;

namespace {

constexpr UINT_PTR kLockTimerId = timers::kLockCheck;
constexpr UINT kLockCheckMs = 10000;
// How often a waiting lock looks again whether the boxes have closed or the job ended.
constexpr UINT_PTR kLockRetryTimerId = timers::kLockRetry;
constexpr UINT kLockRetryMs = 50;

constexpr char kDropOneFile[] = "请只拖入一个文件作为解锁文件";
constexpr char kDropNotFolder[] = "文件夹不能作为解锁文件，请拖入一个文件";
constexpr char kWaitForJob[] = "请等待文件操作完成后再修改密码";
// "Wait until the file operation has finished before locking the vault"
constexpr char kWaitBeforeLock[] = "请等待文件操作完成后再锁定保险箱";
// "The unsaved changes to entry \"%s\" were discarded when the vault locked"
constexpr char kEditDiscarded[] = "保险箱锁定时，条目“%s”未保存的修改已被放弃";

}  // namespace

CMainWnd::CMainWnd(AppContext& app)
    : app_(app),
      createPage_(std::make_unique<CreatePage>(*this, app)),
      unlockPage_(std::make_unique<UnlockPage>(*this, app)),
      passwords_(std::make_unique<PasswordLibrary>(*this, app)),
      files_(std::make_unique<FileLibrary>(*this, app)),
      groups_(std::make_unique<GroupTrees>(*this, app)),
      watch_(std::make_unique<VaultWatch>(*this, app)) {
    lastInputTick_ = platform::TickMs();
}

CMainWnd::~CMainWnd() = default;

CControlUI* CMainWnd::CreateControl(const char*) {
    // The list controls register their tags (ui/track_list.h); nothing else is ours.
    return nullptr;
}

bool CMainWnd::OnCreate() {
    if (!BuildWindowLayout(this, pm_, "MainWnd.xml", this, this)) return false;
    Native()->SetAcceptDrops(true);
    if (!MakeDialog(app_, processWnd_, this)) return false;
    return BindPages();
}

bool CMainWnd::BindPages() {
    mainBody_ = binder_.Bind<CControlUI>("mainBody");
    createKDXBody_ = binder_.Bind<CControlUI>("createKDXBody");
    loginKDXBody_ = binder_.Bind<CControlUI>("loginKDXBody");
    btnCreateKDXFile_ = binder_.Bind<CControlUI>("btnCreateKDXFile");
    btnModifyPassword_ = binder_.Bind<CControlUI>("btnModifyPassword");
    labelKdxFile_ = binder_.Bind<CLabelUI>("labelKdxFile");
    labelStatusBar_ = binder_.Bind<CLabelUI>("labelStatusBar");
    binder_.OnClick("closebtn", [this] { PostMessage(WM_CLOSE); });
    binder_.OnClick("minbtn", [this] { DuiLib::ShowWindow(this, SW_SHOWMINIMIZED); });
    binder_.OnClick("btnModifyPassword", [this] { ChangePassword(); });
    binder_.OnClick("btnLock", [this] { LockVault(); });
    binder_.OnClick("btnCreateKDXFile", [this] {
        if (!RefuseWhileJob("请等待文件操作完成后再新建保险箱")) ShowCreatePage();
    });
    createPage_->Bind(binder_);
    unlockPage_->Bind(binder_);
    groups_->Bind(binder_);
    passwords_->Bind(binder_);
    files_->Bind(binder_);
    platform::Status bound = binder_.status();
    if (!bound.ok()) {
        std::fprintf(stderr, "MainWnd.xml: %s\n", bound.message().c_str());
        return false;
    }
    RECT rc{};
    GetWindowRect(this, &rc);
    RECT area = GetWorkArea();
    int w = RectWidth(rc), h = RectHeight(rc);
    SetWindowPos(this, nullptr, (RectWidth(area) - w) / 2, (RectHeight(area) - h) / 2, 0, 0,
                 SWP_NOSIZE | SWP_NOZORDER);
    ShowWindow(true, true);
    SetTimer(this, kLockTimerId, kLockCheckMs);
    watch_->Start();
    return true;
}

LRESULT CMainWnd::HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
    LRESULT frame = 0;
    if (HandleFrameMessage(this, pm_, msg, wParam, lParam, /*emptyIsCaption=*/true, &frame))
        return frame;
    switch (msg) {
        case WM_CREATE:
            return OnCreate() ? 0 : -1;
        case WM_CLOSE:
            if (wParam != kCloseWithoutAsking && !MayClose()) return 0;
            ClosePath();
            return 0;
        case WM_TIMER:
            if (wParam == kLockTimerId) {
                LockIfIdle();
                return 0;
            }
            if (wParam == kLockRetryTimerId) {
                if (lockPending_) RequestLock(lockPendingIdle_);
                return 0;
            }
            if (passwords_->OnClipboardTimer(wParam)) return 0;
            if (watch_->OnTimer(wParam)) return 0;
            if (app_.desktopOpener.OnTimer(wParam)) return 0;
            break;
        case WM_KEYDOWN:
            NoteInput();
            if (OnShortcutKey(static_cast<int>(wParam), (lParam & KF_KIT_CONTROL) != 0)) return 0;
            if (wParam == static_cast<WPARAM>(VK_DELETE) && pm_.GetFocus()) OnDeleteKey();
            break;
        case WM_LBUTTONDOWN:
            NoteInput();
            files_->OnAreaPress(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
            passwords_->OnAreaPress(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
            break;
        case WM_LBUTTONDBLCLK:
            NoteInput();
            if (files_->OnDoubleClick(pm_.GetFocus())) return 0;
            break;
        case WM_MOUSEWHEEL:
            passwords_->HideFieldOverlay();
            NoteInput();
            break;
        case WM_MOUSEMOVE:
        case WM_RBUTTONDOWN:
        case WM_CHAR:
            NoteInput();
            break;
        case WM_DROPFILES: {
            NoteInput();
            auto* drop = reinterpret_cast<DropFiles*>(wParam);
            if (drop) OnDropFiles(drop->paths);
            return 0;
        }
        case WM_MENU_COMMAND:
            NoteInput();
            OnMenuCommand(wParam ? reinterpret_cast<const char*>(wParam) : "");
            return 0;
        default:
            if (msg == WM_ACTIVATE_INSTANCE) {
                BringToFront();
                return 0;
            }
            break;
    }
    LRESULT result = 0;
    if (pm_.MessageHandler(msg, wParam, lParam, result)) return result;
    return CWindowWnd::HandleMessage(msg, wParam, lParam);
}

void CMainWnd::OnFinalMessage(HWND) {
    if (app_.mainWnd == this) app_.mainWnd = nullptr;
    PostQuitMessage(0);
}

void CMainWnd::Notify(TNotifyUI& msg) {
    NoteInput();
    binder_.Dispatch(msg);
}

void CMainWnd::OnMenuCommand(const std::string& name) {
    if (app_.vault.state() != vault::VaultState::Open) return;
    binder_.RunMenu(groups_->shown(), name);
}

bool CMainWnd::OnShortcutKey(int vk, bool ctrl) {
    if (!mainBody_->IsVisible() || (!ctrl && vk != VK_F2)) return false;
    if (vk == VK_F2) {
        // F2 renames the group chosen in the tree that has the focus.
        for (CControlUI* c = pm_.GetFocus(); c; c = c->GetParent()) {
            if (c->GetInterface("TreeView")) {
                OnMenuCommand("menuGroupModify");  // as the group menu's "编辑"
                return true;
            }
        }
        return false;
    }
    if (vk == 'L') {
        if (!JobRunning()) LockVault();
        return true;
    }
    return groups_->shown() == Library::kPasswords && passwords_->OnCtrlKey(vk);
}

void CMainWnd::OnDeleteKey() {
    // A row of either library's list, or the list itself.
    CControlUI* focus = pm_.GetFocus();
    if (OnListRows(passwords_->list(), focus)) {
        passwords_->DeleteSelected();
    } else if (OnListRows(files_->list(), focus)) {
        files_->DeleteFiles();
    }
}

void CMainWnd::ShowCreatePage() { createPage_->Show(); }

void CMainWnd::ShowUnlockPage() { unlockPage_->Show(); }

void CMainWnd::ShowLibraryPage(bool refresh) {
    SwitchTo(Page::kLibrary);
    if (!refresh) return;
    ShowVaultTitle();
    groups_->Fill();
    files_->Show();
    UpdateStatusBar();
    if (!discardedEdit_.empty()) {
        const std::string name = std::move(discardedEdit_);
        discardedEdit_.clear();
        ShowMessage(this, FormatText(kEditDiscarded, name.c_str()), MB_OK | MB_ICONINFORMATION);
    }
    std::thread report =
        online::StartUsageReport(app_.online, online::kReportUsage, ReportDetail());
    if (report.joinable()) report.detach();
}

void CMainWnd::SwitchTo(Page page) {
    // A new vault cannot be made from the create page; the password can be
    // changed only on an open library.
    btnCreateKDXFile_->SetEnabled(page != Page::kCreate);
    btnModifyPassword_->SetVisible(page == Page::kLibrary);
    mainBody_->SetVisible(page == Page::kLibrary);
    loginKDXBody_->SetVisible(page == Page::kUnlock);
    createKDXBody_->SetVisible(page == Page::kCreate);
    // The hidden page's pictures (its large backgrounds) are not kept.
    pm_.ReleaseImages();
    // The desktop's title (task bar, Alt+Tab) names the attached vault.
    const std::string& path = app_.vault.path();
    const bool attached = page != Page::kCreate && !path.empty();
    SetWindowText(this, attached ? path.substr(path.find_last_of('/') + 1) + " \u2013 " + app_.caption
                                 : app_.caption);
}

void CMainWnd::ChangePassword() {
    if (JobRunning()) {
        ShowMessage(this, kWaitForJob, MB_OK | MB_ICONINFORMATION);
        return;
    }
    if (app_.modifyPwdWnd) app_.modifyPwdWnd->ShowChangePassword();
}

void CMainWnd::UpdateStatusBar() {
    int entries = static_cast<int>(app_.vault.entries().size());
    int files = 0;
    int64_t bytes = 0;
    for (const vault::FileEntry& f : app_.vault.files()) {
        if (f.status != vault::kFileStored) continue;
        ++files;
        bytes += f.size;
    }
    std::string text =
        files > 0 ? FormatText(texts::kStatusWithFiles, entries, files, vault::FormatSize(bytes).c_str())
                  : FormatText(texts::kStatusNoFiles, entries);
    if (int64_t reclaimable = app_.vault.Reclaimable(); reclaimable > 0)
        text += FormatText(texts::kStatusReclaimable, vault::FormatSize(reclaimable).c_str());
    labelStatusBar_->SetText(text);
}

void CMainWnd::ReleaseLibraryViews() {
    passwords_->Release();
    files_->Release();
    groups_->Release();
}

void CMainWnd::OnDropFiles(const std::vector<std::string>& paths) {
    if (paths.empty()) return;
    switch (app_.vault.state()) {
        case vault::VaultState::None:
        case vault::VaultState::Locked: {
            // An unlock file is one file: several, or a folder, are refused.
            if (paths.size() > 1) {
                ShowMessage(this, kDropOneFile, MB_OK | MB_ICONINFORMATION);
                return;
            }
            platform::FileInfo info;
            if (platform::FileSystem::Default()->Stat(paths[0], &info).ok() && info.is_directory) {
                ShowMessage(this, kDropNotFolder, MB_OK | MB_ICONINFORMATION);
                return;
            }
            if (app_.vault.state() == vault::VaultState::None) {
                createPage_->SetUnlockFile(paths[0]);
            } else {
                unlockPage_->UnlockWithPath(paths[0]);
            }
            return;
        }
        case vault::VaultState::Open:
            files_->AddDroppedFiles(paths);
            return;
    }
}

void CMainWnd::BringToFront() {
    // Restore and raise without the topmost round trip, which would make the
    // desktop re-create (and flash) the window.
    if (IsIconic(this)) DuiLib::ShowWindow(this, SW_RESTORE);
    if (!IsWindowVisible(this)) DuiLib::ShowWindow(this, SW_SHOW);
    SetForegroundWindow(this);
}

bool CMainWnd::JobRunning() const { return processWnd_ && IsWindowVisible(processWnd_); }

void CMainWnd::StopJob() {
    if (processWnd_) processWnd_->CloseProgress();
}

bool CMainWnd::RefuseWhileJob(const char* text) {
    if (!JobRunning()) return false;
    ShowMessage(this, text, MB_OK | MB_ICONINFORMATION);
    return true;
}

void CMainWnd::SetTitleLine(const std::string& text) {
    labelKdxFile_->SetText(text);
    labelKdxFile_->SetToolTip(std::string());
}

void CMainWnd::ShowVaultTitle() {
    const std::string& path = app_.vault.path();
    const FontInfo& font = pm_.GetFont(labelKdxFile_->GetFont());
    const RECT pad = labelKdxFile_->GetTextPadding();
    const int room = labelKdxFile_->GetFixedWidth() - pad.left - pad.right;
    labelKdxFile_->SetText(TitleFor(path, [&](const std::string& text) {
        return !Backend() || room <= 0 || Backend()->MeasureText(text, font).cx <= room;
    }));
    labelKdxFile_->SetToolTip(path);
}

int CMainWnd::ReportDetail() const {
    if (app_.vault.state() != vault::VaultState::Open) return 0;
    int files = 0;
    for (const vault::FileEntry& f : app_.vault.files()) {
        if (f.status == vault::kFileStored) ++files;
    }
    return online::UsageReportDetail(files, static_cast<int>(app_.vault.entries().size()));
}

bool CMainWnd::MayClose() {
    // A running job is stopped only when the user says so.
    if (JobRunning())
        return ShowMessage(this, texts::kAskCancelJobAndQuit,
                           MB_OKCANCEL | MB_ICONQUESTION | MB_DEFBUTTON2) == IDOK;
    // As for auto-lock: what a dialog holds (typed text, a question being
    // answered) is never lost to a close; the dialog is finished first.
    return !AnyDialogOpen();
}

void CMainWnd::ClosePath() {
    if (closing_) return;
    closing_ = true;
    // A running job is stopped first, so the vault is consistent before the end.
    StopJob();
    app_.jobs.Cancel();
    previews_.RemoveAll();
    passwords_->ClearClipboardSecret();
    std::thread report = online::StartUsageReport(app_.online, online::kReportUsage, ReportDetail());
    if (report.joinable()) report.join();
    KillTimer(this, kLockTimerId);
    KillTimer(this, kLockRetryTimerId);
    watch_->Stop();
    DestroyWindow(this);
}

void CMainWnd::NoteInput() {
    lastInputTick_ = platform::TickMs();
    // Someone works on while a job runs: the idle lock waiting for its end is off.
    if (lockPending_ && lockPendingIdle_ && JobRunning()) {
        lockPending_ = false;
        KillTimer(this, kLockRetryTimerId);
    }
}

bool CMainWnd::LockIfIdle() {
    if (lockAfterMs_ <= 0 || app_.vault.state() != vault::VaultState::Open) return false;
    if (platform::TickMs() - lastInputTick_ < static_cast<uint64_t>(lockAfterMs_)) return false;
    return RequestLock(/*idle=*/true);
}

bool CMainWnd::RequestLock(bool idle) {
    if (app_.vault.state() != vault::VaultState::Open || closing_) {
        lockPending_ = false;
        KillTimer(this, kLockRetryTimerId);
        return false;
    }
    // A running job is never cut short. Dialogs are left at once; a message
    // box's or file dialog's caller must see its Cancel before the lists it
    // may still use go away, so the lock follows once it has returned.
    if (!JobRunning() && AnyDialogOpen()) CancelAllDialogs();
    if (JobRunning() || DialogOpen()) {
        if (!lockPending_) {
            SetTimer(this, kLockRetryTimerId, kLockRetryMs);
            lockPendingIdle_ = idle;
        }
        lockPendingIdle_ = lockPendingIdle_ && idle;  // a desktop lock is never called off
        lockPending_ = true;
        return true;
    }
    lockPending_ = false;
    KillTimer(this, kLockRetryTimerId);
    LockVault();
    return true;
}

void CMainWnd::LockVault() {
    if (app_.vault.state() != vault::VaultState::Open) return;
    // A running job or password change finishes first: it is never cut short.
    if (RefuseWhileJob(kWaitBeforeLock)) return;
    // Typed entry text goes with the key; the next unlock says whose it was.
    discardedEdit_ = passwords_->UnsavedEntryName();
    previews_.RemoveAll();
    ReleaseLibraryViews();
    std::string path = app_.vault.path();
    // Attaching again drops the key and every list and leaves the vault Locked.
    if (app_.vault.Attach(path)) {
        ShowUnlockPage();
    } else {
        ShowCreatePage();
    }
}

}  // namespace ui
