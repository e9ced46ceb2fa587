// The lines of `corvex-cli batch` from arbitrary bytes: each line is applied
// to a new vault, as the command applies standard input; then the batch is
// saved and the vault read back. No input may crash, and whatever a batch
// saves must load again with the same entries and groups.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <string>

#include "cli/batch.h"
#include "cli/commands.h"
#include "vault/vault.h"

namespace cli {
// The command table lives in corvex-cli's main(); the batch needs none.
const std::vector<Command>& Commands() {
    static const std::vector<Command> none;
    return none;
}
}  // namespace cli

namespace {

const std::string& VaultPath() {
    static const std::string path = [] {
        static char dir[] = "/tmp/batch_fuzz.XXXXXX";
        if (!mkdtemp(dir)) std::abort();
        std::atexit([] {
            unlink((std::string(dir) + "/v.kdx").c_str());
            rmdir(dir);
        });
        return std::string(dir) + "/v.kdx";
    }();
    return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    vault::Vault v;
    if (!v.Create(VaultPath(), "password1") || !v.AddDefaults() || !v.Load()) std::abort();
    v.DeferIndexSaves(true);
    cli::BatchLines batch(v);
    const std::string input(reinterpret_cast<const char*>(data), size);
    size_t lines = 0;
    for (size_t at = 0; at <= input.size() && lines < 200; ++lines) {
        size_t end = input.find('\n', at);
        if (end == std::string::npos) end = input.size();
        Json::Value result;
        std::string error;
        if (!batch.Apply(input.substr(at, end - at), &result, &error) && error.empty()) std::abort();
        at = end + 1;
    }
    v.DeferIndexSaves(false);
    if (!v.SaveIndex()) return 0;  // too large for the index: refused, nothing written
    const size_t entries = v.entries().size();
    const size_t groups = v.groups().size();
    if (!v.Attach(VaultPath()) || !v.VerifyPassword("password1") || !v.Load()) std::abort();
    if (v.entries().size() != entries || v.groups().size() != groups) std::abort();
    return 0;
}
