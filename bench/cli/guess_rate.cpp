// The offline guessing rate of the vault format on this machine: how many
// candidate passwords one core turns into a vault key (one MD5 each) per
// second, and how many it fully checks against a header's verifier (the key,
// then the verifier: two MD5s). Prints "<keys per second> <checks per second>".
#include <time.h>

#include <cstdio>
#include <string>

#include "vault/keys.h"

namespace {

// Processor time of this thread, so other work on the machine does not
// lower the figure.
double CpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

template <typename F>
double Rate(F guess) {
    const double start = CpuSeconds();
    long n = 0;
    double seconds = 0;
    do {
        for (int i = 0; i < 100000; ++i, ++n) guess(n);
        seconds = CpuSeconds() - start;
    } while (seconds < 2.0);
    return static_cast<double>(n) / seconds;
}

}  // namespace

int main() {
    // Typical guesses: 8 to 12 bytes, each one different.
    char buf[32];
    volatile unsigned char sink = 0;
    const double keys = Rate([&](long n) {
        int len = std::snprintf(buf, sizeof buf, "pass%08ld", n);
        vault::Key k = vault::DeriveKey(std::string_view(buf, static_cast<size_t>(len)));
        sink = sink ^ k[0];
    });
    const double checks = Rate([&](long n) {
        int len = std::snprintf(buf, sizeof buf, "pass%08ld", n);
        vault::Key v = vault::MakeVerifier(vault::DeriveKey(std::string_view(buf, static_cast<size_t>(len))));
        sink = sink ^ v[0];
    });
    std::printf("%.0f %.0f\n", keys, checks);
    return 0;
}
