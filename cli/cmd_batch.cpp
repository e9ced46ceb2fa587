// batch: many changes to the password library in one open and one save.
// Every line of standard input (see cli/batch.h; blank lines are skipped) is
// applied in memory; only when all of them are good is the index written,
// once. A line that cannot be applied is named by its number and nothing is
// saved. Each line's result is printed (one JSON object per line) once the
// save has succeeded.
#include <iostream>
#include <memory>

#include "cli/batch.h"
#include "cli/commands.h"
#include "cli/i18n.h"
#include "cli/session.h"

namespace cli {

int CmdBatch(const std::vector<std::string>& words) {
    Args args;
    if (!ParseCommand("batch", words, kOpenValueOptions, {"--password-stdin", "--json"}, 1, 1,
                      &args))
        return kExitUsage;
    vault::Vault v;
    SecretSource secrets(args.Has("--password-stdin"));
    if (int rc = OpenVault(v, args.positional()[0], args, secrets); rc != kExitOk) return rc;
    v.DeferIndexSaves(true);
    BatchLines batch(v);
    Json::StreamWriterBuilder writer_builder;
    writer_builder["indentation"] = "";
    writer_builder["emitUTF8"] = true;
    std::string results;
    std::string text;
    size_t number = 0;
    // The password, when it came from standard input, was read byte by byte;
    // the lines after it are read through the buffered stream.
    while (std::getline(std::cin, text)) {
        if (!text.empty() && text.back() == '\r') text.pop_back();
        ++number;
        if (text.find_first_not_of(" \t") == std::string::npos) continue;
        Json::Value result;
        std::string error;
        const bool ok = batch.Apply(text, &result, &error);
        std::fill(text.begin(), text.end(), '\0');
        if (!ok) {
            Complain(Fmt(_("line {}: {}"), {std::to_string(number), error}));
            Complain(Fmt(_("line {} is refused; nothing was saved"), {std::to_string(number)}));
            return kExitRefused;
        }
        result["line"] = Json::UInt64(number);
        results += Json::writeString(writer_builder, result);
        results += '\n';
    }
    if (!v.SaveIndex()) {
        Complain(Fmt(_("nothing was saved: {}"), {Reason(v.last_error())}));
        return ExitFor(v.last_error());
    }
    std::cout << results;
    return kExitOk;
}

}  // namespace cli
