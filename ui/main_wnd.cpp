#include "ui/main_wnd.h"

#include <strings.h>

#include "kit/containers.h"
#include "online/usage_report.h"
#include "platform/clock.h"
#include "ui/clipboard_guard.h"
#include "ui/entry_search.h"
#include "ui/group_edit_wnd.h"
#include "ui/modify_pwd_wnd.h"
#include "ui/process_wnd.h"
#include "ui/texts.h"
#include "ui/vault_watch.h"
#include "ui/window_support.h"

namespace ui {

using namespace DuiLib;

namespace {

constexpr UINT_PTR kLockTimerId = 8001;
constexpr UINT kLockCheckMs = 10000;

constexpr char kDropOneFile[] = "请只拖入一个文件作为解锁文件";
constexpr char kDropNotFolder[] = "文件夹不能作为解锁文件，请拖入一个文件";

}  // namespace

CMainWnd::CMainWnd(AppContext& app) : app_(app) {
    itemRoot_.id = vault::kPasswordRootId;
    fileRoot_.id = vault::kFileRootId;
    lastInputTick_ = platform::TickMs();
    watch_ = std::make_unique<VaultWatch>(*this, app_);
}

CMainWnd::~CMainWnd() = default;

CControlUI* CMainWnd::CreateControl(const char* className) {
    if (strcasecmp(className, "TrackList") == 0) return new CTrackListUI;
    if (strcasecmp(className, "TrackListElement") == 0) return new CTrackListElementUI;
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
    return InitControls();
}

bool CMainWnd::InitControls() {
    auto find = [this](const char* name) { return pm_.FindControl(name); };
    btnCreateKDXFile_ = find("btnCreateKDXFile");
    btnModifyPassword_ = find("btnModifyPassword");
    mainBody_ = find("mainBody");
    createKDXBody_ = find("createKDXBody");
    loginKDXBody_ = find("loginKDXBody");
    labelKdxFile_ = static_cast<CLabelUI*>(find("labelKdxFile"));
    treeItem_ = static_cast<CTreeViewUI*>(find("treeItem"));
    treeFile_ = static_cast<CTreeViewUI*>(find("treeFile"));
    optItemLib_ = static_cast<COptionUI*>(find("optItemLib"));
    optFileLib_ = static_cast<COptionUI*>(find("optFileLib"));
    listItems_ = static_cast<CTrackListUI*>(find("listItems"));
    listFiles_ = static_cast<CTrackListUI*>(find("listFiles"));
    editTitle_ = static_cast<CEditUI*>(find("editTitle"));
    editUserName_ = static_cast<CEditUI*>(find("editUserName"));
    editPassword_ = static_cast<CEditUI*>(find("editPassword"));
    editAddress_ = static_cast<CEditUI*>(find("editAddress"));
    editNote_ = static_cast<CEditUI*>(find("editNote"));
    labelStatusBar_ = static_cast<CLabelUI*>(find("labelStatusBar"));
    optShowPassword_ = static_cast<COptionUI*>(find("optShowPassword"));
    editMovable_ = static_cast<CEditUI*>(find("editMovable"));
    layoutListItems_ = find("layoutListItems");
    layoutListFiles_ = find("layoutListFiles");
    editSearch_ = static_cast<CEditUI*>(find("editSearch"));
    for (CControlUI* c :
         {btnCreateKDXFile_, btnModifyPassword_, mainBody_, createKDXBody_, loginKDXBody_,
          static_cast<CControlUI*>(labelKdxFile_), static_cast<CControlUI*>(treeItem_),
          static_cast<CControlUI*>(treeFile_), static_cast<CControlUI*>(optItemLib_),
          static_cast<CControlUI*>(optFileLib_), static_cast<CControlUI*>(listItems_),
          static_cast<CControlUI*>(listFiles_), static_cast<CControlUI*>(editTitle_),
          static_cast<CControlUI*>(editUserName_), static_cast<CControlUI*>(editPassword_),
          static_cast<CControlUI*>(editAddress_), static_cast<CControlUI*>(editNote_),
          static_cast<CControlUI*>(labelStatusBar_), static_cast<CControlUI*>(optShowPassword_),
          static_cast<CControlUI*>(editMovable_), layoutListItems_, layoutListFiles_}) {
        if (!c) return false;
    }
    editMovable_->SetVisible(false);
    layoutListFiles_->SetVisible(false);
    treeFile_->SetVisible(false);
    optItemLib_->SetTag(reinterpret_cast<UINT_PTR>(&itemRoot_));
    optFileLib_->SetTag(reinterpret_cast<UINT_PTR>(&fileRoot_));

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
            ClosePath();
            return 0;
        case WM_TIMER:
            if (wParam == kLockTimerId) {
                LockIfIdle();
                return 0;
            }
            if (OnClipboardTimer(wParam)) return 0;
            if (watch_->OnTimer(wParam)) return 0;
            break;
        case WM_KEYDOWN:
            NoteInput();
            if (wParam == static_cast<WPARAM>(VK_DELETE) && pm_.GetFocus()) OnDeleteKey();
            break;
        case WM_LBUTTONDOWN:
            NoteInput();
            OnListAreaPress(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
            break;
        case WM_LBUTTONDBLCLK:
            NoteInput();
            if (pm_.GetFocus() && pm_.GetFocus()->GetName() == "file_name" && !PreviewFile())
                return 0;
            break;
        case WM_MOUSEMOVE:
        case WM_MOUSEWHEEL:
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
    const std::string& type = msg.sType;
    const std::string name = msg.pSender ? msg.pSender->GetName() : std::string();
    if (type == "click") {
        if (name == "closebtn") {
            PostMessage(WM_CLOSE);
        } else if (name == "minbtn") {
            DuiLib::ShowWindow(this, SW_SHOWMINIMIZED);
        } else if (name == "btnUnlockLogin") {
            UnlockWithPassword();
        } else if (name == "btnSelectFileLogin") {
            UnlockWithFile();
        } else if (name == "btnViewPasswordCreate") {
            ToggleCreatePasswordView();
        } else if (name == "btnSelectFileKeyCreate") {
            ChooseCreateUnlockFile();
        } else if (name == "btnModifyKDXFileCreate") {
            BrowseVaultPath();
        } else if (name == "btnCommitCreate") {
            CommitCreate();
        } else if (name == "btnCancelCreate") {
            CancelCreate();
        } else if (name == "btnModifyPassword") {
            ChangePassword();
        } else if (name == "btnGroupMore") {
            OnGroupNotify(msg);
        } else if (name == "btnCreateKDXFile") {
            if (!RefuseWhileJob("请等待文件操作完成后再新建保险箱")) ShowCreatePage();
        } else if (name == "btnOpenKDXFile") {
            OpenOtherVault();
        } else if (name == "optShowPassword" || name == "btnCopyPwd" ||
                   name == "btnGeneratePwd" || name == "btnAddNewItem" ||
                   name == "btnDeleteItem" || name == "btnExportItem" || name == "btnSaveItem" ||
                   name == "item_btnMore" || name == "btnUrlGo" || name == "optItemLib" ||
                   name == "btnClearSearch") {
            OnPasswordLibraryClick(name, msg);
        } else if (name == "file_btnMore" || name == "btnAddFile" || name == "btnExportFile" ||
                   name == "btnDeleteFile" || name == "optFileLib") {
            OnFileLibraryClick(name, msg);
        }
    } else if (type == "itemselect") {
        if (name == "listItems") {
            OnListNotify(msg);
        } else if (name == "treeItem" || name == "treeFile") {
            OnGroupNotify(msg);
        }
    } else if (type == "setfocus") {
        if (name == "item_username" || name == "item_password" || name == "item_title" ||
            name == "item_address" || name == "editSearch")
            OnListNotify(msg);
    } else if (type == "headerclick") {
        if (name.find("header_") != std::string::npos) OnListNotify(msg);
    } else if (type == "menu") {
        if (name == "listItems" || name == "listFiles") {
            OnListNotify(msg);
        } else if (name == "treeItem" || name == "treeFile") {
            OnGroupNotify(msg);
        }
    } else if (type == "textchanged") {
        if (name == "editSearch") OnListNotify(msg);
    } else if (type == "return") {
        if (name == "editTitle" || name == "editUserName" || name == "editPassword" ||
            name == "editAddress" || name == "editNote") {
            OnPasswordLibraryClick(name, msg);
        } else if (name == "editPasswordLogin") {
            UnlockWithPassword();
        } else if (name == "editPasswordCreate") {
            if (CControlUI* next = pm_.FindControl("editPasswordReCreate")) next->SetFocus();
        } else if (name == "editPasswordReCreate") {
            CommitCreate();
        }
    }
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
                createUnlockFile_ = paths[0];
                ShowMessage(this, texts::kUnlockFileSet, MB_OK | MB_ICONINFORMATION);
            } else {
                UnlockWithPath(paths[0]);
            }
            return;
        }
        case vault::VaultState::Open:
            AddDroppedFiles(paths);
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
    if (app_.modifyPwdWnd) app_.modifyPwdWnd->StopJob();
    previews_.RemoveAll();
    ClearClipboardSecret();
    app_.reportType = online::kReportUsage;
    app_.reportDetail = ReportDetail();
    std::thread report =
        online::StartUsageReport(app_.online, app_.reportType, app_.reportDetail);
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
    if (JobRunning() || DialogOpen() || HasUnsavedEntryText()) return false;
    if (app_.modifyPwdWnd && IsWindowVisible(app_.modifyPwdWnd)) return false;
    if (app_.groupEditWnd && IsWindowVisible(app_.groupEditWnd))
        return false;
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
