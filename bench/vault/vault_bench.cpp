// vault_bench encrypt MIB      EncryptBuffer over MIB MiB in 16 KiB chunks; prints MB/s (10^6)
// vault_bench digest FILE      UnlockFileDigest of FILE; prints processor seconds
// vault_bench save-index DIR   SaveIndex of a vault with 10,000 entries; prints µs per
//                              save (processor, wall) and the index size
// Times are processor time of this process unless said otherwise.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include "vault/cipher.h"
#include "vault/unlock_digest.h"
#include "vault/vault.h"

namespace {

// Processor time of this process: other programs on a busy machine do not
// count against us, as `openssl speed` (without -elapsed) measures.
struct CpuClock {
    std::clock_t start = std::clock();
    double Seconds() const { return static_cast<double>(std::clock() - start) / CLOCKS_PER_SEC; }
};

int Encrypt(long mib) {
    // A 64 MiB source walked chunk by chunk, as the add job reads a file.
    const size_t source_size = 64u << 20;
    std::vector<uint8_t> source(source_size);
    for (size_t i = 0; i < source.size(); ++i) source[i] = static_cast<uint8_t>(i * 131 + 7);
    std::vector<uint8_t> out(vault::kChunkSize);
    const vault::Key key = vault::Md5("benchmark");
    const size_t chunks = static_cast<size_t>(mib) * (1 << 20) / vault::kChunkSize;
    CpuClock clock;
    uint8_t sink = 0;
    for (size_t c = 0; c < chunks; ++c) {
        size_t at = (c * vault::kChunkSize) % source_size;
        size_t n = out.size();
        if (!vault::EncryptBuffer(key, source.data() + at, vault::kChunkSize, out.data(), &n))
            return 1;
        sink ^= out[c & 1023];
    }
    std::printf("%.1f\n", static_cast<double>(chunks * vault::kChunkSize) / clock.Seconds() / 1e6);
    return sink == 0x5a ? 0 : 0;  // keeps the loop from being optimised away
}

int Digest(const char* path) {
    vault::Key d;
    CpuClock clock;
    platform::Status s = vault::UnlockFileDigest(platform::FileSystem::Default(), path, &d);
    double secs = clock.Seconds();
    if (!s.ok()) {
        std::fprintf(stderr, "%s\n", s.ToString().c_str());
        return 1;
    }
    std::printf("%.3f\n", secs);
    return 0;
}

int SaveIndex(const std::string& dir) {
    vault::Vault v;
    if (!v.Create(dir + "/bench.kdx", "password1") || !v.Load()) {
        std::fprintf(stderr, "%s\n", v.last_error().ToString().c_str());
        return 1;
    }
    // 10,000 entries of about 87 bytes each, added in memory, then saved.
    vault::EntryList& entries = v.mutable_entries();
    for (int i = 0; i < 10000; ++i) {
        vault::PasswordEntry e;
        e.groupId = 1;
        e.title = "entry " + std::to_string(10000 + i) + '\0';
        e.userName.assign(16, 'u');
        e.password.assign(16, 'p');
        entries.push_back(std::move(e));
    }
    if (!v.SaveIndex()) {
        std::fprintf(stderr, "%s\n", v.last_error().ToString().c_str());
        return 1;
    }
    const int saves = 200;
    CpuClock clock;
    auto wall = std::chrono::steady_clock::now();
    for (int i = 0; i < saves; ++i) {
        if (!v.SaveIndex()) return 1;
    }
    double wall_s = std::chrono::duration<double>(std::chrono::steady_clock::now() - wall).count();
    std::printf("%.0f %.0f %d\n", clock.Seconds() / saves * 1e6, wall_s / saves * 1e6,
                80 + v.header().groupBytes + v.header().entryBytes);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::string(argv[1]) == "encrypt") return Encrypt(std::atol(argv[2]));
    if (argc == 3 && std::string(argv[1]) == "digest") return Digest(argv[2]);
    if (argc == 3 && std::string(argv[1]) == "save-index") return SaveIndex(argv[2]);
    std::fprintf(stderr, "usage: vault_bench encrypt MIB | digest FILE | save-index DIR\n");
    return 2;
}
