#pragma once

// ControlBinder: ties a window's layout to the code that uses it.
//
// Bind<T>("name") finds a control of the layout and checks its kind; a
// missing or mistyped control is recorded with its name, and status() says
// which, so a layout that does not match its code fails when it loads, not
// when a button is pressed. Handlers are registered per notification type
// and control name beside the code they run; Dispatch() routes a kit
// notification to the one registered for it. Menu commands are routed the
// same way: shared ones, and ones that belong to a library.
//
// UI thread only. Registering the same type and name twice is a fault of
// the code and recorded like a missing control.

#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

#include "kit/control.h"
#include "kit/paint_manager.h"
#include "platform/status.h"
#include "ui/library.h"

namespace ui {

class ControlBinder {
  public:
    using Handler = std::function<void(DuiLib::TNotifyUI&)>;
    using Command = std::function<void()>;

    explicit ControlBinder(DuiLib::CPaintManagerUI& pm) : pm_(pm) {}
    ControlBinder(const ControlBinder&) = delete;
    ControlBinder& operator=(const ControlBinder&) = delete;

    // The layout's control called `name` as a T; nullptr (and recorded) when
    // there is none or it is another kind.
    template <class T>
    T* Bind(const char* name) {
        DuiLib::CControlUI* control = pm_.FindControl(name);
        if (!control) {
            Fail(std::string("no control \"") + name + "\"");
            return nullptr;
        }
        T* typed = dynamic_cast<T*>(control);
        if (!typed) Fail(std::string("control \"") + name + "\" is a " + std::string(control->GetClass()));
        return typed;
    }

    // `handler` runs for notifications of `type` ("click", "return",
    // "itemselect", "setfocus", "textchanged", "headerclick", "menu") sent by
    // the layout's control `name` (which must exist).
    void On(const char* type, const char* name, Handler handler);
    void OnClick(const char* name, Command command) {
        On("click", name, [command = std::move(command)](DuiLib::TNotifyUI&) { command(); });
    }
    void OnReturn(const char* name, Command command) {
        On("return", name, [command = std::move(command)](DuiLib::TNotifyUI&) { command(); });
    }
    // The same for a cell of a list row: rows are made after load from their
    // own layout, so the name is not looked up in the window's.
    void OnRowCell(const char* type, const char* name, Handler handler);

    // A popup-menu command shared by every library, and one that only the
    // shown `library`'s menus send.
    void OnMenu(const char* command, Command run);
    void OnMenu(Library library, const char* command, Command run);

    // Runs the handler registered for the notification; false when none is.
    bool Dispatch(DuiLib::TNotifyUI& msg) const;
    // Runs a menu command: a shared one, else the shown library's; false when none is.
    bool RunMenu(Library shown, const std::string& command) const;

    // Ok, or which controls and registrations did not match the layout.
    platform::Status status() const;

  private:
    void Fail(std::string what) { failures_.push_back(std::move(what)); }
    void Add(std::unordered_map<std::string, Handler>& table, std::string key, Handler handler);

    DuiLib::CPaintManagerUI& pm_;
    std::unordered_map<std::string, Handler> handlers_;  // key: type '\n' name
    std::unordered_map<std::string, Handler> menus_;     // key: "" or library '\n' command
    std::vector<std::string> failures_;
};

}  // namespace ui
