/*
 * Routes the kit's message boxes and choice boxes through one installed dialog service,
 * translating their texts first, and implements the scripted test service. ScriptedDialogs records
 * each request through Show, lets whileOpen run as if the dialog were open, then answers from its
 * queues unless CancelOpen fired in that time. Nested requests share one cancel flag, which clears
 * when the outermost one returns.
 */
#include "kit/dialogs.h"

#include "kit/window.h"
#include "platform/i18n.h"

namespace DuiLib {

namespace {
IDialogService* g_dialogs = nullptr;

// Pops answers first in, first out. An empty queue gives the fallback, so an unscripted request
// gets OK, no path or the escape button.
template <class T>
T Take(std::vector<T>& queue, T fallback) {
    if (queue.empty()) return fallback;
    T v = std::move(queue.front());
    queue.erase(queue.begin());
    return v;
}
}  // namespace

IDialogService* Dialogs() { return g_dialogs; }

IDialogService* SetDialogs(IDialogService* service) {
    IDialogService* old = g_dialogs;
    g_dialogs = service;
    return old;
}

int MessageBox(HWND owner, const std::string& text, const std::string& title, UINT flags) {
    // With no service installed, every box answers IDCANCEL.
    if (!g_dialogs) return IDCANCEL;
    return g_dialogs->MessageBox(owner, platform::TrMessage(text), platform::TrMessage(title),
                                 flags);
}

ChoiceAnswer ChoiceBox(const ChoiceRequest& request) {
    if (!g_dialogs) return ChoiceAnswer{};
    ChoiceRequest shown = request;
    shown.text = platform::TrMessage(request.text);
    shown.title = platform::TrMessage(request.title);
    for (std::string& button : shown.buttons) button = platform::Tr(std::string_view(button));
    shown.checkLabel = platform::Tr(std::string_view(request.checkLabel));
    return g_dialogs->Choose(shown);
}

bool ScriptedDialogs::Show(DialogRecord record) {
    records.push_back(std::move(record));
    if (!whileOpen) return false;
    std::function<void()> meanwhile = whileOpen;  // it may replace itself
    ++showing_;
    meanwhile();
    --showing_;
    // The flag survives inner returns and is reset only when the outermost request ends, so every
    // request open at CancelOpen reports cancel. If an outer Show's whileOpen opens a box that
    // calls CancelOpen, both return true.
    bool cancelled = cancelled_;
    if (showing_ == 0) cancelled_ = false;
    return cancelled;
}

void ScriptedDialogs::CancelOpen() {
    if (showing_ > 0) cancelled_ = true;
}

int ScriptedDialogs::MessageBox(HWND owner, const std::string& text, const std::string& title,
                                UINT flags) {
    // A cancelled box returns before Take, which leaves its queued answer for the next request.
    if (Show(DialogRecord{DialogRecord::Kind::kMessageBox, owner, text, title, flags, {}, {}}))
        return static_cast<int>(IDCANCEL);
    return Take(answers, static_cast<int>(IDOK));
}

std::vector<std::string> ScriptedDialogs::OpenFiles(const FileDialogRequest& request) {
    if (Show(DialogRecord{
            DialogRecord::Kind::kOpenFile, request.owner, "", request.title, 0, request, {}}))
        return std::vector<std::string>{};
    return Take(opened, std::vector<std::string>{});
}

std::string ScriptedDialogs::SaveFile(const FileDialogRequest& request) {
    if (Show(DialogRecord{
            DialogRecord::Kind::kSaveFile, request.owner, "", request.title, 0, request, {}}))
        return std::string();
    return Take(saved, std::string());
}

std::string ScriptedDialogs::BrowseFolder(const FileDialogRequest& request) {
    if (Show(DialogRecord{
            DialogRecord::Kind::kFolder, request.owner, "", request.title, 0, request, {}}))
        return std::string();
    return Take(folders, std::string());
}

ChoiceAnswer ScriptedDialogs::Choose(const ChoiceRequest& request) {
    if (Show(DialogRecord{DialogRecord::Kind::kChoice,
                          request.owner,
                          request.text,
                          request.title,
                          0,
                          {},
                          request}))
        return ChoiceAnswer{request.escapeButton, false};
    return Take(choices, ChoiceAnswer{request.escapeButton, false});
}

}  // namespace DuiLib
