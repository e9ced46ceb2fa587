/*
 * Reads and writes the password generator's settings in the settings file, and runs the dialog
 * that edits them. ShowGeneratorSettings loads the fields from app_.generator and opens the
 * dialog. The save button and Return in the length field both call SaveGeneratorSettings. It
 * checks the fields, writes the file when there is one, and only then replaces app_.generator. The
 * dialog is left only when saving succeeds.
 */
#include "ui/generator_wnd.h"

#include <algorithm>

#include "ui/library_texts.h"
#include "ui/window_support.h"

namespace ui {

using namespace DuiLib;

namespace {

constexpr char kKeyLength[] = "length";
constexpr char kKeyLower[] = "lower";
constexpr char kKeyUpper[] = "upper";
constexpr char kKeyDigits[] = "digits";
constexpr char kKeySymbols[] = "symbols";
constexpr char kKeyNoLookalike[] = "nolookalike";

// The length typed: 8..128 in decimal digits only, else -1.
int TypedLength(const std::string& text) {
    // At most three characters keeps std::stoi in range and, with the digit test, refuses signs
    // and blanks: "0012" is refused for its length, "012" reads as 12, and "200" passes the digit
    // test but fails the range check below.
    if (text.empty() || text.size() > 3 ||
        !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return -1;
    int n = std::stoi(text);
    return n >= vault::kMinGeneratedLength && n <= vault::kMaxGeneratedLength ? n : -1;
}

}  // namespace

vault::GeneratorSettings ReadGeneratorSettings(const platform::SettingsFile& settings) {
    vault::GeneratorSettings s;
    // An empty value counts as missing, not as 0.
    if (!settings.GetString(kSectionGenerator, kKeyLength).empty())
        s.length = std::clamp(settings.GetInt(kSectionGenerator, kKeyLength, s.length),
                              vault::kMinGeneratedLength, vault::kMaxGeneratedLength);
    // Any nonzero number counts as on; the current default goes in as 1 or 0 for GetInt to fall
    // back on.
    auto flag = [&](const char* key, bool fallback) {
        return settings.GetInt(kSectionGenerator, key, fallback ? 1 : 0) != 0;
    };
    s.lower = flag(kKeyLower, s.lower);
    s.upper = flag(kKeyUpper, s.upper);
    s.digits = flag(kKeyDigits, s.digits);
    s.symbols = flag(kKeySymbols, s.symbols);
    s.noLookalike = flag(kKeyNoLookalike, s.noLookalike);
    return s;
}

bool WriteGeneratorSettings(platform::SettingsFile& settings, const vault::GeneratorSettings& s) {
    // The bool flags are stored as 1 or 0 through their conversion to int.
    const std::pair<const char*, int> values[] = {
        {kKeyLength, s.length},   {kKeyLower, s.lower},     {kKeyUpper, s.upper},
        {kKeyDigits, s.digits},   {kKeySymbols, s.symbols}, {kKeyNoLookalike, s.noLookalike}};
    for (const auto& [key, value] : values) {
        // The first failed write ends the loop, so keys written before it stay changed in the
        // file.
        if (!settings.WriteString(kSectionGenerator, key, std::to_string(value))) return false;
    }
    return true;
}

void CGeneratorWnd::Bind(ControlBinder& binder) {
    editLength_ = binder.Bind<CEditUI>("editLength");
    optLower_ = binder.Bind<COptionUI>("optLower");
    optUpper_ = binder.Bind<COptionUI>("optUpper");
    optDigits_ = binder.Bind<COptionUI>("optDigits");
    optSymbols_ = binder.Bind<COptionUI>("optSymbols");
    optNoLookalike_ = binder.Bind<COptionUI>("optNoLookalike");
    binder.OnClick("btnSave", [this] {
        if (SaveGeneratorSettings()) Leave();
    });
    binder.OnReturn("editLength", [this] {
        if (SaveGeneratorSettings()) Leave();
    });
    binder.OnClick("btnCancel", [this] { Leave(); });
    binder.OnClick("gen_closebtn", [this] { Leave(); });
}

void CGeneratorWnd::ShowGeneratorSettings() {
    const vault::GeneratorSettings& s = app_.generator;
    editLength_->SetText(std::to_string(s.length));
    // None chosen draws from all four; the dialog shows what is drawn from.
    const bool none = !s.lower && !s.upper && !s.digits && !s.symbols;
    optLower_->Selected(s.lower || none, false);
    optUpper_->Selected(s.upper || none, false);
    optDigits_->Selected(s.digits || none, false);
    optSymbols_->Selected(s.symbols || none, false);
    optNoLookalike_->Selected(s.noLookalike, false);
    Open();
    editLength_->SetFocus();
}

bool CGeneratorWnd::SaveGeneratorSettings() {
    auto refuse = [this](const std::string& text, CControlUI* focus) {
        ShowMessage(this, text, MB_OK | MB_ICONINFORMATION);
        if (focus) focus->SetFocus();
        return false;
    };
    vault::GeneratorSettings s;
    s.length = TypedLength(editLength_->GetText());
    // The length is checked first and gives its field the focus back; the class check below has no
    // single field to focus.
    if (s.length < 0) return refuse(texts::kGeneratorLengthWrong, editLength_);
    s.lower = optLower_->IsSelected();
    s.upper = optUpper_->IsSelected();
    s.digits = optDigits_->IsSelected();
    s.symbols = optSymbols_->IsSelected();
    s.noLookalike = optNoLookalike_->IsSelected();
    if (!s.lower && !s.upper && !s.digits && !s.symbols) return refuse(texts::kGeneratorNoClass, nullptr);
    // The file is written before app_.generator changes, so a failed write leaves the settings in
    // use as they were; without a settings file the new values live in memory only.
    if (app_.settings && !WriteGeneratorSettings(*app_.settings, s))
        return refuse(FormatText(texts::kGeneratorSaveFailed, app_.settings->path().c_str()), nullptr);
    app_.generator = s;
    return true;
}

}  // namespace ui
