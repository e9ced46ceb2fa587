// generate, estimate: the password tools, which need no vault.
#include <cmath>
#include <cstdio>
#include <iostream>

#include "cli/commands.h"
#include "cli/i18n.h"
#include "cli/json_out.h"
#include "cli/secrets.h"
#include "vault/password_generator.h"
#include "vault/password_strength.h"

namespace cli {
namespace {

// Returns the untranslated message id, marked with N_, so JSON gets fixed English words. The text
// output passes it through _() itself. Values outside the switch fall back to "weak".
const char* LevelName(vault::StrengthLevel level) {
    switch (level) {
        case vault::StrengthLevel::kWeak: return N_("weak");
        case vault::StrengthLevel::kFair: return N_("fair");
        case vault::StrengthLevel::kGood: return N_("good");
        case vault::StrengthLevel::kStrong: return N_("strong");
    }
    return "weak";
}

// A duration for a person: the largest unit that gives at least one.
std::string Duration(double seconds) {
    // Anything under one second, including zero and negative values, gets this phrase.
    if (seconds < 1) return _("less than a second");
    struct Unit {
        double seconds;
        const char* pattern;
    };
    // Units go from largest to smallest, so the first that fits is chosen. For example, 90000
    // seconds skips million years and years, then gives 90000 / 86400 = 1.04 and prints "1 days".
    static const Unit kUnits[] = {
        {365.25 * 86400 * 1e6, N_("{} million years")},
        {365.25 * 86400, N_("{} years")},
        {86400, N_("{} days")},
        {3600, N_("{} hours")},
        {60, N_("{} minutes")},
        {1, N_("{} seconds")},
    };
    for (const Unit& u : kUnits) {
        if (seconds < u.seconds) continue;
        const double n = seconds / u.seconds;
        char figure[32];
        // Only the million-years unit can reach n >= 1e6, because each smaller unit is used only
        // when seconds are below the next larger unit. For example, 2.5e6 million years prints as
        // "2.5e+06 million years".
        if (n >= 1e6)
            std::snprintf(figure, sizeof figure, "%.1e", n);
        else
            std::snprintf(figure, sizeof figure, "%.0f", std::floor(n));
        return Fmt(u.pattern, {figure});
    }
    // For seconds of 1 or more, the one-second unit always matches, so this line is reached only
    // when no unit applied.
    return _("less than a second");
}

}  // namespace

int CmdGenerate(const std::vector<std::string>& words) {
    Args args;
    if (!ParseCommand("generate", words, {"--length"},
                      {"--lower", "--upper", "--digits", "--symbols", "--no-lookalike", "--json"}, 0,
                      0, &args))
        return kExitUsage;
    vault::GeneratorSettings settings;
    std::string error;
    // Without --length, kGeneratedLength is used. The range is checked next, so an explicit value
    // outside the limits is refused.
    if (!args.IntValue("--length", vault::kGeneratedLength, &settings.length, &error))
        return UsageError("generate", error);
    if (settings.length < vault::kMinGeneratedLength || settings.length > vault::kMaxGeneratedLength)
        return UsageError("generate",
                          Fmt(_("--length takes {} to {}"),
                              {std::to_string(vault::kMinGeneratedLength),
                               std::to_string(vault::kMaxGeneratedLength)}));
    // No class named: all of them, as the windows draw.
    const bool any = args.Has("--lower") || args.Has("--upper") || args.Has("--digits") ||
                     args.Has("--symbols");
    // When no class is named, `any` is false and all four classes are turned on. Naming one or
    // more turns on only those.
    settings.lower = !any || args.Has("--lower");
    settings.upper = !any || args.Has("--upper");
    settings.digits = !any || args.Has("--digits");
    settings.symbols = !any || args.Has("--symbols");
    settings.noLookalike = args.Has("--no-lookalike");
    std::string password;
    // A false return is reported as the system giving no random bytes.
    if (!vault::GeneratePassword(settings, &password)) {
        Complain(_("the system gives no random bytes"));
        return kExitRefused;
    }
    if (args.Has("--json")) {
        Json::Value out;
        out["password"] = password;
        PrintJson(out);
    } else {
        std::cout << password << "\n";
    }
    // The password is overwritten only after it has been printed in either form.
    std::fill(password.begin(), password.end(), '\0');
    return kExitOk;
}

// The password comes from the single positional if there is one; otherwise it comes from a
// SecretSource.
int CmdEstimate(const std::vector<std::string>& words) {
    Args args;
    if (!ParseCommand("estimate", words, {}, {"--json", "--password-stdin"}, 0, 1, &args))
        return kExitUsage;
    std::string password;
    if (!args.positional().empty()) {
        password = args.positional()[0];
    } else {
        SecretSource secrets(args.Has("--password-stdin"));
        std::string error;
        if (!secrets.Read(_("Password to rate: "), &password, &error)) {
            Complain(error);
            return kExitRefused;
        }
    }
    const vault::PasswordStrength s = vault::EstimateStrength(password);
    // The password is wiped as soon as the strength is known, before any output.
    std::fill(password.begin(), password.end(), '\0');
    const double offline = vault::OfflineGuessSeconds(s);
    if (args.Has("--json")) {
        Json::Value out;
        out["level"] = LevelName(s.level);
        out["score"] = s.score;
        // Rounded to two decimals: 12.3456 becomes 1234.56, rounds to 1235, and gives 12.35.
        out["guessesLog10"] = std::round(s.guessesLog10 * 100) / 100;
        out["offlineSeconds"] = offline;
        out["guessesPerSecond"] = vault::kVaultGuessesPerSecond;
        PrintJson(out);
        return kExitOk;
    }
    char guesses[32];
    // The text form shows the guess count as a power of ten with one decimal, for example
    // "10^12.3".
    std::snprintf(guesses, sizeof guesses, "10^%.1f", s.guessesLog10);
    char rate[32];
    std::snprintf(rate, sizeof rate, "%.0f", vault::kVaultGuessesPerSecond);
    std::cout << Fmt(_("Strength: {} (score {} of 4)"), {_(LevelName(s.level)), std::to_string(s.score)})
              << "\n"
              << Fmt(_("Guesses:  about {}"), {guesses}) << "\n"
              << Fmt(_("As a vault password: guessed offline in {} by one processor core "
                       "({} guesses per second)"),
                     {Duration(offline), rate})
              << "\n";
    return kExitOk;
}

}  // namespace cli
