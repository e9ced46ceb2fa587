// vault_bench encrypt MIB      EncryptBuffer over MIB MiB in 16 KiB chunks; prints MB/s (10^6)
// vault_bench digest FILE      UnlockFileDigest of FILE; prints processor seconds
// vault_bench save-index DIR   SaveIndex of a vault with 10,000 entries; prints µs per
//                              save (processor, wall) and the index size
// vault_bench entry-save DIR   AddEntry and EditEntry in a vault with 10,000 entries, each
//                              save durable (journal and syncs); prints the median and the
//                              90th percentile in ms (wall), the mean processor ms per
//                              save, and the index size
// vault_bench sync-floor DIR   the floor of a durable save on this disk: 4 KiB pwrite +
//                              fdatasync of one file in DIR, 50 times; prints the median ms
// Times are processor time of this process unless said otherwise.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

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

// A vault in `dir` with 10,000 entries of about 87 bytes each, added in
// memory and saved once.
bool MakeVaultOf10000(vault::Vault& v, const std::string& dir) {
    if (!v.Create(dir + "/bench.kdx", "password1") || !v.Load()) {
        std::fprintf(stderr, "%s\n", v.last_error().ToString().c_str());
        return false;
    }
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
        return false;
    }
    return true;
}

int SaveIndex(const std::string& dir) {
    vault::Vault v;
    if (!MakeVaultOf10000(v, dir)) return 1;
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

// One entry save as the windows make them: alternately a new entry at the
// end and an edit of an entry in the middle (which shifts every later one).
int EntrySave(const std::string& dir) {
    vault::Vault v;
    if (!MakeVaultOf10000(v, dir)) return 1;
    const vault::PasswordEntry* middle = nullptr;
    int i = 0;
    for (const vault::PasswordEntry& e : v.entries())
        if (i++ == 5000) middle = &e;
    std::vector<double> ms;
    CpuClock clock;
    for (int n = 0; n < 100; ++n) {
        auto start = std::chrono::steady_clock::now();
        bool ok = n % 2 ? v.EditEntry(middle, "edited " + std::to_string(n), "user", "secret",
                                      "https://example.com", std::string(n % 7, 'n'))
                        : v.AddEntry(1, "new " + std::to_string(n), "user", "secret",
                                     "https://example.com", "") != nullptr;
        if (!ok) {
            std::fprintf(stderr, "%s\n", v.last_error().ToString().c_str());
            return 1;
        }
        ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() -
                                                               start)
                         .count());
    }
    const double cpu_ms = clock.Seconds() / static_cast<double>(ms.size()) * 1e3;
    std::sort(ms.begin(), ms.end());
    std::printf("%.2f %.2f %.2f %d\n", ms[ms.size() / 2], ms[ms.size() * 9 / 10], cpu_ms,
                80 + v.header().groupBytes + v.header().entryBytes);
    return 0;
}

// What one synced page costs on this disk, so a save's figures can be read
// against it on a busy machine.
int SyncFloor(const std::string& dir) {
    const std::string path = dir + "/sync-floor.tmp";
    int fd = ::open(path.c_str(), O_CREAT | O_RDWR | O_TRUNC, 0600);
    if (fd < 0) return 1;
    std::vector<char> page(4096, 'x');
    std::vector<double> ms;
    for (int i = 0; i < 50; ++i) {
        auto start = std::chrono::steady_clock::now();
        if (::pwrite(fd, page.data(), page.size(), (i % 8) * 4096) != 4096 || ::fdatasync(fd) != 0)
            return 1;
        ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() -
                                                               start)
                         .count());
    }
    ::close(fd);
    ::unlink(path.c_str());
    std::sort(ms.begin(), ms.end());
    std::printf("%.2f\n", ms[ms.size() / 2]);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::string(argv[1]) == "encrypt") return Encrypt(std::atol(argv[2]));
    if (argc == 3 && std::string(argv[1]) == "digest") return Digest(argv[2]);
    if (argc == 3 && std::string(argv[1]) == "save-index") return SaveIndex(argv[2]);
    if (argc == 3 && std::string(argv[1]) == "entry-save") return EntrySave(argv[2]);
    if (argc == 3 && std::string(argv[1]) == "sync-floor") return SyncFloor(argv[2]);
    std::fprintf(stderr, "usage: vault_bench encrypt MIB | digest FILE | save-index DIR | entry-save DIR | "
                 "sync-floor DIR\n");
    return 2;
}
