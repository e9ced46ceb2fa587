#include "ui/main_wnd.h"

#include <strings.h>

#include <cstdio>

#include "kit/containers.h"
#include "ui/dialog_base.h"
#include "online/usage_report.h"
#include "platform/clock.h"
#include "ui/create_page.h"
#include "ui/file_library.h"
#include "ui/group_edit_wnd.h"
#include "ui/group_trees.h"
#include "ui/library_texts.h"
#include "ui/modify_pwd_wnd.h"
#include "ui/password_library.h"
#include "ui/process_wnd.h"
#include "ui/texts.h"
#include "ui/unlock_page.h"
#include "ui/vault_watch.h"
#include "ui/window_support.h"
#include "vault/format_size.h"

namespace ui {

using namespace DuiLib;

namespace {

constexpr UINT_PTR kLockTimerId = 8001;
constexpr UINT kLockCheckMs = 10000;

constexpr char kDropOneFile[] = "请只拖入一个文件作为解锁文件";
constexpr char kDropNotFolder[] = "文件夹不能作为解锁文件，请拖入一个文件";
constexpr char kWaitForJob[] = "请等待文件操作完成后再修改密码";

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
    processWnd_ = new CProcessWnd(app_);
    if (!processWnd_->Create(this, "", WS_POPUP, WS_EX_TOOLWINDOW)) {
        delete processWnd_;
        processWnd_ = nullptr;
        return false;
    }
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
            if (wParam != kCloseWithoutAsking && JobRunning() &&
                ShowMessage(this, texts::kAskCancelJobAndQuit,
                            MB_OKCANCEL | MB_ICONQUESTION | MB_DEFBUTTON2) != IDOK)
                return 0;
            ClosePath();
            return 0;
        case WM_TIMER:
            if (wParam == kLockTimerId) {
                LockIfIdle();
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
            if (pm_.GetFocus() && pm_.GetFocus()->GetName() == "file_name" && !files_->PreviewFile())
                return 0;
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
    CControlUI* focus = pm_.GetFocus();
    if (!focus) return;
    const std::string& name = focus->GetName();
    // A row's cell, or the list itself (840 by 328), of either library.
    if (name.rfind("item_", 0) == 0) {
        passwords_->DeleteSelected();
    } else if (name.rfind("file_", 0) == 0) {
        files_->DeleteFiles();
    } else if (RectWidth(focus->GetPos()) == 840 && RectHeight(focus->GetPos()) == 328) {
        if (groups_->shown() == Library::kPasswords) {
            passwords_->DeleteSelected();
        } else {
            files_->DeleteFiles();
        }
    }
}

void CMainWnd::ShowCreatePage() { createPage_->Show(); }

void CMainWnd::ShowUnlockPage() { unlockPage_->Show(); }

void CMainWnd::ShowLibraryPage(bool refresh) {
    SwitchTo(Page::kLibrary);
    if (!refresh) return;
    SetTitleLine(TitleFor(app_.vault.path()));
    groups_->Fill();
    files_->Show();
    UpdateStatusBar();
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

void CMainWnd::SetTitleLine(const std::string& text) { labelKdxFile_->SetText(text); }

int CMainWnd::ReportDetail() const {
    if (app_.vault.state() != vault::VaultState::Open) return 0;
    int files = 0;
    for (const vault::FileEntry& f : app_.vault.files()) {
        if (f.status == vault::kFileStored) ++files;
    }
    return online::UsageReportDetail(files, static_cast<int>(app_.vault.entries().size()));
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
    watch_->Stop();
    DestroyWindow(this);
}

void CMainWnd::NoteInput() { lastInputTick_ = platform::TickMs(); }

bool CMainWnd::LockIfIdle() {
    if (lockAfterMs_ <= 0 || app_.vault.state() != vault::VaultState::Open) return false;
    if (platform::TickMs() - lastInputTick_ < static_cast<uint64_t>(lockAfterMs_)) return false;
    // No typed text and no running work is ever lost to a lock.
    if (JobRunning() || AnyDialogOpen() || passwords_->HasUnsavedText()) return false;
    LockVault();
    return true;
}

void CMainWnd::LockVault() {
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
