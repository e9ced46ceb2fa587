/*
 * Sets up the kit's tests and gives them a window that builds one layout and records what it is
 * told. Setup points Qt at the offscreen platform, installs the backend, swaps in a fresh scripted
 * dialog service and loads the fixture skin, so it runs before any TestWindow is opened.
 * TestWindow builds its layout on WM_CREATE and keeps the builder's problems. It records
 * notifications in notes and custom messages in messages. Every other message goes first to its
 * paint manager, then to the base window.
 */
#include "harness.h"

#include <cstdlib>

#include "kit/qt/qt_backend.h"

namespace kittest {

using namespace DuiLib;

std::string FixtureSkinDir() { return CORVEX_KIT_FIXTURES "/skin"; }

ScriptedDialogs& Setup() {
    // The last argument 0 keeps a platform already set in the environment.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    InstallQtBackend();
    // The static pointer outlives each call, so every Setup deletes the previous service before
    // installing a new one; a reference returned by an earlier call must not be used after this.
    static ScriptedDialogs* dialogs = nullptr;
    delete dialogs;
    dialogs = new ScriptedDialogs;
    SetDialogs(dialogs);
    platform::Status status;
    CPaintManagerUI::SetSkin(CSkin::FromFolder(FixtureSkinDir(), &status));
    return *dialogs;
}

TestWindow::TestWindow(std::string layout, Factory factory)
    : layout_(std::move(layout)), factory_(std::move(factory)) {}

TestWindow::~TestWindow() {
    if (IsWindow()) DestroyWindow(this);
}

bool TestWindow::Open(HWND owner, DWORD exStyle) {
    // The 10×10 size only creates the window; WM_CREATE resizes it to the layout's initial size.
    if (!Create(owner, "test", WS_POPUP, exStyle, 0, 0, 10, 10)) return false;
    ShowWindow(true, true);
    return true;
}

LRESULT TestWindow::HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_CREATE) {
        pm.Init(this);
        CDialogBuilder builder;
        CControlUI* root = builder.Create(layout_, this, &pm);
        problems = builder.Problems();
        // Returning -1 from WM_CREATE makes Create fail, so Open answers false; problems are
        // already saved for the test to read.
        if (!root) return -1;
        pm.AttachDialog(root);
        pm.AddNotifier(this);
        SIZE size = pm.GetInitSize();
        if (size.cx > 0) ResizeClient(size.cx, size.cy);
        return 0;
    }
    if (msg == WM_DESTROY) destroyed = true;
    // Messages from WM_USER up to 0x7000 are recorded and answered 0 without reaching the paint
    // manager; for WM_MENU_COMMAND a non-zero wParam is read as a C string.
    if (msg >= WM_USER && msg < 0x7000) {
        std::string text =
            msg == WM_MENU_COMMAND && wParam ? reinterpret_cast<const char*>(wParam) : "";
        messages.push_back(Message{msg, wParam, lParam, text});
        return 0;
    }
    LRESULT result = 0;
    // The paint manager handles the message first; only what it leaves goes to the base window.
    if (pm.MessageHandler(msg, wParam, lParam, result)) return result;
    return CWindowWnd::HandleMessage(msg, wParam, lParam);
}

void TestWindow::Notify(TNotifyUI& msg) {
    notes.push_back(Note{msg.sType, msg.pSender ? msg.pSender->GetName() : "", msg.wParam,
                         msg.lParam, msg.pSender});
    // The note is pushed before onNote runs, so a reaction sees it as notes.back().
    if (onNote) onNote(notes.back());
}

CControlUI* TestWindow::CreateControl(const char* className) {
    // Without a factory, every class name gets null.
    return factory_ ? factory_(className) : nullptr;
}

std::vector<Note> TestWindow::NotesOf(const std::string& type) const {
    std::vector<Note> out;
    for (const Note& n : notes) {
        // An empty type matches every note.
        if (type.empty() || n.type == type) out.push_back(n);
    }
    return out;
}

}  // namespace kittest
