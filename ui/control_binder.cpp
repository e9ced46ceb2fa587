/*
 * Keeps handlers in two string-keyed tables and looks them up by key: notifications by type and
 * control name, and menu commands by scope and command. Registration problems are collected rather
 * than acted on at once, and status joins them into one InvalidArgument message.
 */
#include "ui/control_binder.h"

namespace ui {

using namespace DuiLib;

namespace {

// The parts are joined by a newline; for example, type "click" and name "btnOk" make the key
// "click", newline, "btnOk".
std::string Key(const std::string& type, const std::string& name) { return type + '\n' + name; }

std::string MenuKey(const char* scope, const std::string& command) {
    return std::string(scope) + '\n' + command;
}

const char* ScopeOf(Library library) {
    return library == Library::kPasswords ? "passwords" : "files";
}

}  // namespace

void ControlBinder::Add(std::unordered_map<std::string, Handler>& table, std::string key,
                        Handler handler) {
    // emplace keeps the first handler when a key repeats. The key's newline is turned into a space
    // so the recorded failure reads as one line, for example "registered twice: click btnOk".
    if (!table.emplace(key, std::move(handler)).second) {
        for (char& c : key) {
            if (c == '\n') c = ' ';
        }
        Fail("registered twice: " + key);
    }
}

void ControlBinder::On(const char* type, const char* name, Handler handler) {
    if (!pm_.FindControl(name)) Fail(std::string("handler for no control \"") + name + "\"");
    Add(handlers_, Key(type, name), std::move(handler));
}

void ControlBinder::OnRowCell(const char* type, const char* name, Handler handler) {
    Add(handlers_, Key(type, name), std::move(handler));
}

void ControlBinder::OnMenu(const char* command, Command run) {
    Add(menus_, MenuKey("", command), [run = std::move(run)](TNotifyUI&) { run(); });
}

void ControlBinder::OnMenu(Library library, const char* command, Command run) {
    Add(menus_, MenuKey(ScopeOf(library), command), [run = std::move(run)](TNotifyUI&) { run(); });
}

bool ControlBinder::Dispatch(TNotifyUI& msg) const {
    if (!msg.pSender) return false;
    auto it = handlers_.find(Key(msg.sType, msg.pSender->GetName()));
    if (it == handlers_.end()) return false;
    it->second(msg);
    return true;
}

bool ControlBinder::RunMenu(Library shown, const std::string& command) const {
    auto it = menus_.find(MenuKey("", command));
    // Shared commands win: the shown library's entry is tried only when no shared command has this
    // name.
    if (it == menus_.end()) it = menus_.find(MenuKey(ScopeOf(shown), command));
    if (it == menus_.end()) return false;
    // Menu handlers ignore their notification, so an empty one is passed.
    TNotifyUI none{};
    it->second(none);
    return true;
}

platform::Status ControlBinder::status() const {
    if (failures_.empty()) return platform::Status::Ok();
    std::string text = "layout does not match its window:";
    for (const std::string& f : failures_) text += "\n  " + f;
    return platform::Status::InvalidArgument(text);
}

}  // namespace ui
