/*
 * Turns how a run ends into an exit status and messages on stderr. Complain either prints at once
 * or, in JSON mode, only collects the text. RunCommand sets the mode and empties the list before
 * each command, so no complaint from an earlier run leaks into the next. After the command
 * returns, RunCommand writes the collected texts as one JSON object.
 */
#include "cli/report.h"

#include <iostream>
#include <memory>

#include <json/json.h>

#include "cli/text_out.h"

namespace cli {
namespace {

// The run's mode and, in JSON mode, its complaints so far.
bool g_json = false;
std::vector<std::string> g_messages;

// Statuses without a case, kExitRefused among them, come out as "failed".
const char* KindOf(int rc) {
    switch (rc) {
        case kExitOk: return "ok";
        case kExitUsage: return "usage";
        case kExitWrongSecret: return "wrong-secret";
        case kExitInUse: return "in-use";
        case kExitDamaged: return "damaged";
        default: return "failed";
    }
}

}  // namespace

int ExitFor(const platform::Status& why) {
    if (why.IsBusy()) return kExitInUse;
    if (why.IsCorruption()) return kExitDamaged;
    return kExitRefused;
}

void Complain(const std::string& text) {
    if (g_json) {
        g_messages.push_back(ValidUtf8(text));
        return;
    }
    std::cerr << "corvex-cli: " << Printable(text) << "\n";
}

bool JsonErrors() { return g_json; }

bool WantsJson(const std::vector<std::string>& words) {
    for (const std::string& w : words) {
        if (w == "--") return false;
        if (w == "--json") return true;
    }
    return false;
}

int RunCommand(int (*run)(const std::vector<std::string>&), const std::vector<std::string>& words,
               bool json_errors) {
    g_json = json_errors;
    g_messages.clear();
    const int rc = run(words);
    // Plain mode has already printed each complaint, and a clean JSON success prints nothing.
    if (!g_json || (rc == kExitOk && g_messages.empty())) return rc;
    Json::Value messages(Json::arrayValue);
    for (const std::string& m : g_messages) messages.append(m);
    Json::Value out;
    if (rc == kExitOk) {
        out["warnings"] = messages;
    } else {
        out["error"]["exit"] = rc;
        out["error"]["kind"] = KindOf(rc);
        out["error"]["messages"] = messages;
    }
    Json::StreamWriterBuilder builder;
    // The JSON goes out on one line, with non-ASCII text written as UTF-8 rather than escaped.
    builder["indentation"] = "";
    builder["emitUTF8"] = true;
    std::unique_ptr<Json::StreamWriter> writer(builder.newStreamWriter());
    writer->write(out, &std::cerr);
    std::cerr << "\n";
    return rc;
}

}  // namespace cli
