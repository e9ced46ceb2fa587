/*
 * Turns a password into the meter's line. EstimateStrength gives a level, which LevelText and
 * LevelColour map to a text and a colour. For a vault password, GuessTimeText adds the offline
 * guessing time from OfflineGuessSeconds. StrengthMeter binds an edit and a label and reruns
 * Update on each textchanged notice from the edit. StrengthText and ConfirmWeakVaultPassword use
 * the same estimate without a meter.
 */
#include "ui/strength_meter.h"

#include <algorithm>
#include <cmath>

#include "platform/i18n.h"
#include "ui/library_texts.h"
#include "ui/texts.h"
#include "ui/window_support.h"
#include "vault/password_strength.h"

namespace ui {

using namespace DuiLib;

namespace {

const char* LevelText(vault::StrengthLevel level) {
    switch (level) {
        case vault::StrengthLevel::kWeak: return texts::kStrengthWeak;
        case vault::StrengthLevel::kFair: return texts::kStrengthFair;
        case vault::StrengthLevel::kGood: return texts::kStrengthGood;
        case vault::StrengthLevel::kStrong: return texts::kStrengthStrong;
    }
    // Only a value outside the four listed levels reaches this line, and it is shown as weak.
    return texts::kStrengthWeak;
}

DWORD LevelColour(vault::StrengthLevel level) {
    switch (level) {
        case vault::StrengthLevel::kWeak: return 0xFFE0403A;
        case vault::StrengthLevel::kFair: return 0xFFD88A1C;
        case vault::StrengthLevel::kGood: return 0xFF3C9A46;
        case vault::StrengthLevel::kStrong: return 0xFF1F7F34;
    }
    // A level outside the four listed ones gets this fallback colour.
    return 0xFF696F75;
}

}  // namespace

std::string GuessTimeText(double seconds) {
    constexpr double kMinute = 60, kHour = 3600, kDay = 86400, kMonth = 30 * kDay,
                     kYear = 365 * kDay, kCentury = 100 * kYear;
    if (!(seconds >= 1)) return platform::Tr(texts::kGuessUnderASecond);  // NaN too
    // A hundred years or more is one phrase, with no count.
    if (seconds >= kCentury) return platform::Tr(texts::kGuessCenturies);
    struct Unit {
        double seconds;
        const char* pattern;
    } const units[] = {{kYear, texts::kGuessYears},     {kMonth, texts::kGuessMonths},
                       {kDay, texts::kGuessDays},       {kHour, texts::kGuessHours},
                       {kMinute, texts::kGuessMinutes}, {1, texts::kGuessSeconds}};
    // Units are tried largest first, and the first one not larger than the time is used. Example:
    // 5400 seconds skips years, months and days, then takes hours with floor(1.5) = 1.
    for (const Unit& unit : units) {
        if (seconds < unit.seconds) continue;
        // Rounded down: "1 小时" for 1.9 hours rather than a larger unit's "2".
        return FormatText(unit.pattern, static_cast<int>(std::floor(seconds / unit.seconds)));
    }
    return platform::Tr(texts::kGuessUnderASecond);
}

namespace {

std::string MeterLine(const vault::PasswordStrength& s, StrengthKind kind) {
    // Words put into a pattern are the windows' texts too.
    if (kind == StrengthKind::kEntry) return FormatText(texts::kStrengthLine, platform::Tr(LevelText(s.level)));
    const std::string time = GuessTimeText(vault::OfflineGuessSeconds(s));
    return FormatText(texts::kStrengthLineWithTime, platform::Tr(LevelText(s.level)), time.c_str());
}

}  // namespace

std::string StrengthText(std::string_view password, StrengthKind kind) {
    // An empty password shows nothing rather than a weak level.
    if (password.empty()) return std::string();
    return MeterLine(vault::EstimateStrength(password), kind);
}

bool ConfirmWeakVaultPassword(HWND owner, std::string_view password) {
    const vault::PasswordStrength s = vault::EstimateStrength(password);
    // Fair, good and strong passwords pass without a question.
    if (s.level != vault::StrengthLevel::kWeak) return true;
    const std::string time = GuessTimeText(vault::OfflineGuessSeconds(s));
    return ShowMessage(owner, FormatText(texts::kConfirmWeakPassword, time.c_str()),
                       MB_OKCANCEL | MB_ICONWARNING | MB_DEFBUTTON2) == IDOK;
}

void StrengthMeter::Bind(ControlBinder& binder, const char* edit, const char* label,
                         StrengthKind kind) {
    kind_ = kind;
    edit_ = binder.Bind<CEditUI>(edit);
    label_ = binder.Bind<CLabelUI>(label);
    binder.On("textchanged", edit, [this](TNotifyUI&) { Update(); });
}

void StrengthMeter::Update() {
    // Update before Bind does nothing.
    if (!edit_ || !label_) return;
    std::string password = edit_->GetText();
    if (password.empty()) {
        // Only the text is cleared; the last level's colour stays until text comes back.
        label_->SetText(std::string());
        return;
    }
    const vault::PasswordStrength s = vault::EstimateStrength(password);
    // The local copy of the password is overwritten as soon as the estimate is made, before the
    // label is set.
    std::fill(password.begin(), password.end(), '\0');
    label_->SetText(MeterLine(s, kind_));
    label_->SetTextColor(LevelColour(s.level));
}

}  // namespace ui
