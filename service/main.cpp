// corvex-service: the maker's side of Corvex's web protocol.

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "service/http_server.h"
#include "service/report_json.h"
#include "service/report_store.h"
#include "service/updater_signer.h"

namespace {

// Printed after every usage error and by help; the option names here must match the lists handed
// to ParseOptions in Serve, Reports and Sign.
const char kUsage[] =
    "usage:\n"
    "  corvex-service serve --listen HOST:PORT --db FILE|postgresql://... --manifest FILE\n"
    "      --files DIR --rsa-key PEM [--tls-cert PEM --tls-key PEM]\n"
    "      [--max-connections N] [--max-per-address N] [--head-timeout S] [--body-timeout S]\n"
    "  corvex-service reports --db FILE|postgresql://... [--json]\n"
    "  corvex-service sign --key KEY --version N FILE\n";

// Text sent by clients, made safe for a terminal: control characters become "?".
std::string Printable(const std::string& text) {
    // Bytes 0x00 to 0x1F and DEL become '?', so a tab or newline in a client's uuid cannot break
    // the tab-separated rows of Reports; bytes from 0x80 up pass unchanged.
    std::string out = text;
    for (char& c : out) {
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = '?';
    }
    return out;
}

// Status 1 marks a failure while running, apart from UsageError's 2 for a bad command line.
int Fail(const std::string& message) {
    std::fprintf(stderr, "corvex-service: %s\n", message.c_str());
    return 1;
}

int UsageError(const std::string& message) {
    std::fprintf(stderr, "corvex-service: %s\n%s", message.c_str(), kUsage);
    return 2;
}

// Reads "--name value" options into `values`; `flags` are options without value.
bool ParseOptions(const std::vector<std::string>& args, const std::vector<std::string>& names,
                  const std::vector<std::string>& flags, std::vector<std::string>* values,
                  std::vector<bool>* set_flags, std::vector<std::string>* positional,
                  std::string* error) {
    // Slot n of `values` belongs to `names[n]`, slot f of `set_flags` to `flags[f]`; an option
    // never given stays empty or false, and one given twice keeps its last value.
    values->assign(names.size(), "");
    set_flags->assign(flags.size(), false);
    for (size_t i = 0; i < args.size(); ++i) {
        bool known = false;
        for (size_t n = 0; n < names.size() && !known; ++n) {
            if (args[i] != names[n]) continue;
            // The next argument is taken as the value whatever it looks like, so "--db --json"
            // sets --db to "--json".
            if (i + 1 >= args.size()) {
                *error = names[n] + " needs a value";
                return false;
            }
            (*values)[n] = args[++i];
            known = true;
        }
        for (size_t f = 0; f < flags.size() && !known; ++f) {
            if (args[i] == flags[f]) (*set_flags)[f] = known = true;
        }
        if (known) continue;
        // Only a leading "--" marks an unknown option; "-x" or "-" is kept as a positional
        // argument.
        if (args[i].starts_with("--")) {
            *error = "unknown option " + args[i];
            return false;
        }
        positional->push_back(args[i]);
    }
    return true;
}

int Serve(const std::vector<std::string>& args) {
    std::vector<std::string> v, positional;
    std::vector<bool> f;
    std::string error;
    if (!ParseOptions(args,
                      {"--listen", "--db", "--manifest", "--files", "--rsa-key", "--tls-cert",
                       "--tls-key", "--max-connections", "--max-per-address", "--head-timeout",
                       "--body-timeout"},
                      {}, &v, &f, &positional, &error)) {
        return UsageError(error);
    }
    if (!positional.empty()) return UsageError("unexpected argument " + positional[0]);
    service::ServeOptions options;
    if (!v[0].empty()) {
        // The last colon splits host from port: "[::1]:8080" gives "[::1]" and 8080 before the
        // brackets are stripped, while a bare "::1" gives host "::" and port 1.
        size_t colon = v[0].rfind(':');
        char* end = nullptr;
        long port =
            colon == std::string::npos ? -1 : std::strtol(v[0].c_str() + colon + 1, &end, 10);
        // Colon 0 rejects an empty host. An empty port, as in "localhost:", parses as 0 with `end`
        // on the terminator, so it passes as port 0 (any free one). strtol's LONG_MAX on overflow
        // fails the 65535 bound.
        if (colon == std::string::npos || colon == 0 || port < 0 || port > 65535 || *end != '\0') {
            return UsageError("--listen wants HOST:PORT");
        }
        options.host = v[0].substr(0, colon);
        // "[::1]:8080": an IPv6 address in brackets.
        if (options.host.size() > 2 && options.host.front() == '[' && options.host.back() == ']') {
            options.host = options.host.substr(1, options.host.size() - 2);
        }
        options.port = static_cast<int>(port);
    }
    options.db = v[1];
    options.manifest = v[2];
    options.files_dir = v[3];
    options.rsa_key = v[4];
    // --files may be left out; an empty files directory means no files are served.
    if (options.db.empty() || options.manifest.empty() || options.rsa_key.empty()) {
        return UsageError("serve needs --db, --manifest and --rsa-key");
    }
    options.tls_cert = v[5];
    options.tls_key = v[6];
    // Only the pair switches on HTTPS; one without the other is refused.
    if (options.tls_cert.empty() != options.tls_key.empty()) {
        return UsageError("--tls-cert and --tls-key go together");
    }
    // Numbers within [low, high]; false after saying which is wrong.
    auto read_numbers = [&v](std::initializer_list<std::pair<size_t, unsigned*>> fields, long low,
                             long high) {
        // Indexes follow the order of names given to ParseOptions above (7 is --max-connections,
        // 10 is --body-timeout). An empty value keeps the ServeOptions default. "10x" or "abc"
        // fails because `end` stops short of the terminator.
        for (auto [index, field] : fields) {
            if (v[index].empty()) continue;
            char* end = nullptr;
            long n = std::strtol(v[index].c_str(), &end, 10);
            if (n < low || n > high || *end != '\0') return false;
            *field = static_cast<unsigned>(n);
        }
        return true;
    };
    if (!read_numbers({{7, &options.max_connections}, {8, &options.max_per_address}}, 1, 100000)) {
        return UsageError("--max-connections and --max-per-address want 1 to 100000");
    }
    if (!read_numbers({{9, &options.head_timeout_s}, {10, &options.body_timeout_s}}, 1, 3600)) {
        return UsageError("--head-timeout and --body-timeout want 1 to 3600 seconds");
    }
    platform::Status s = service::Serve(options);
    return s.ok() ? 0 : Fail(s.message());
}

int Reports(const std::vector<std::string>& args) {
    std::vector<std::string> v, positional;
    std::vector<bool> f;
    std::string error;
    if (!ParseOptions(args, {"--db"}, {"--json"}, &v, &f, &positional, &error)) {
        return UsageError(error);
    }
    if (v[0].empty() || !positional.empty()) return UsageError("reports needs --db FILE");
    // Only an existing database: a mistyped name must not make a new one.
    std::unique_ptr<service::ReportDatabase> db;
    std::vector<service::Report> reports;
    platform::Status s = service::OpenReportDatabase(v[0], /*create=*/false, &db);
    if (s.ok()) s = db->List(&reports);
    if (!s.ok()) return Fail(s.message());
    // --json is the only flag, so its slot is f[0].
    if (f[0]) {
        std::printf("%s\n", service::ReportsJson(reports).c_str());
        return 0;
    }
    std::printf("id\ttime\tpeer\tuuid\tsoftid\tversion\ttype\tdetail\n");
    for (const service::Report& r : reports) {
        // Only the text columns, which hold what clients sent, pass through Printable; the numbers
        // print as stored.
        std::printf("%lld\t%s\t%s\t%s\t%lld\t%lld\t%lld\t%lld\n", static_cast<long long>(r.id),
                    Printable(r.time).c_str(), Printable(r.peer).c_str(), Printable(r.uuid).c_str(),
                    static_cast<long long>(r.softid), static_cast<long long>(r.version),
                    static_cast<long long>(r.type), static_cast<long long>(r.detail));
    }
    return 0;
}

int Sign(const std::vector<std::string>& args) {
    std::vector<std::string> v, positional;
    std::vector<bool> f;
    std::string error;
    if (!ParseOptions(args, {"--key", "--version"}, {}, &v, &f, &positional, &error)) {
        return UsageError(error);
    }
    // Exactly one positional argument, the file to sign, before or after the options.
    if (v[0].empty() || v[1].empty() || positional.size() != 1) {
        return UsageError("sign needs --key KEY --version N FILE");
    }
    // The updater's version: a decimal number from 0 to 4294967295.
    errno = 0;
    char* end = nullptr;
    unsigned long long version = std::strtoull(v[1].c_str(), &end, 10);
    // The digit-only test is needed because strtoull alone accepts a sign or leading spaces and
    // turns "-1" into its largest value. errno catches a number past that type's range, such as
    // twenty nines. The last test rejects 4294967296.
    if (v[1].find_first_not_of("0123456789") != std::string::npos || errno != 0 || *end != '\0' ||
        version > UINT32_MAX) {
        return UsageError("--version wants a number from 0 to 4294967295");
    }
    platform::Status s =
        service::SignUpdaterFile(v[0], static_cast<uint32_t>(version), positional[0]);
    if (!s.ok()) return Fail(s.message());
    std::printf("signed %s as version %llu\n", positional[0].c_str(), version);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return UsageError("no command");
    std::string command = argv[1];
    // Everything after the command word is handed on, so options belong after "serve", "reports"
    // or "sign".
    std::vector<std::string> args(argv + 2, argv + argc);
    if (command == "serve") return Serve(args);
    if (command == "reports") return Reports(args);
    if (command == "sign") return Sign(args);
    // Help alone prints kUsage to stdout with status 0; every other path to it goes through
    // UsageError, to stderr with status 2.
    if (command == "--help" || command == "help") {
        std::printf("%s", kUsage);
        return 0;
    }
    return UsageError("unknown command " + command);
}
