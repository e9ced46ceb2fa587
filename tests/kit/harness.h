#pragma once

#include <functional>
#include <string>
#include <vector>

#include "kit/dialogs.h"
#include "kit/markup.h"
#include "kit/paint_manager.h"
#include "kit/window.h"

// What the kit's and the windows' tests share: the Qt backend on the
// offscreen platform, a scripted dialog service, the fixture skin, and a
// window that builds one layout and records what it is told.
namespace kittest {

// Installs the backend (once) and a fresh scripted dialog service; uses the
// fixture skin (tests/kit/fixtures/skin) unless a test sets another.
DuiLib::ScriptedDialogs& Setup();
std::string FixtureSkinDir();

struct Note {
    std::string type;
    std::string sender;
    DuiLib::WPARAM wParam;
    DuiLib::LPARAM lParam;
    DuiLib::CControlUI* control;
};

struct Message {
    DuiLib::UINT msg;
    DuiLib::WPARAM wParam;
    DuiLib::LPARAM lParam;
    std::string text;  // for WM_MENU_COMMAND: the element name
};

class TestWindow : public DuiLib::CWindowWnd,
                   public DuiLib::INotifyUI,
                   public DuiLib::IDialogBuilderCallback {
  public:
    using Factory = std::function<DuiLib::CControlUI*(const char*)>;
    explicit TestWindow(std::string layout, Factory factory = {});
    ~TestWindow() override;

    // Creates and shows the window; false when the layout does not build.
    bool Open(DuiLib::HWND owner = nullptr, DuiLib::DWORD exStyle = 0);

    const char* GetWindowClassName() const override { return "KitTestWnd"; }
    DuiLib::UINT GetClassStyle() const override { return DuiLib::CS_DBLCLKS; }
    void Notify(DuiLib::TNotifyUI& msg) override;
    DuiLib::CControlUI* CreateControl(const char* className) override;

    template <class T>
    T* Find(const std::string& name) {
        return static_cast<T*>(pm.FindControl(name));
    }
    // Notes of one type, in order ("" = all).
    std::vector<Note> NotesOf(const std::string& type) const;

    DuiLib::CPaintManagerUI pm;
    std::vector<Note> notes;
    // Called after each note is recorded (a test's reaction to it).
    std::function<void(const Note&)> onNote;
    std::vector<Message> messages;
    std::vector<DuiLib::LayoutProblem> problems;
    bool destroyed = false;

  protected:
    DuiLib::LRESULT HandleMessage(DuiLib::UINT msg, DuiLib::WPARAM wParam,
                                  DuiLib::LPARAM lParam) override;

  private:
    std::string layout_;
    Factory factory_;
};

}  // namespace kittest
