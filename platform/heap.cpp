#include "platform/heap.h"

#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>

namespace platform {

void PrepareHeapForShortRun() {
    constexpr size_t kGrowth = size_t{64} << 20;
    constexpr uintptr_t kHugePage = uintptr_t{2} << 20;
    // One heap for every thread: a job's thread reuses what the main
    // thread freed (reading the vault) instead of faulting in its own.
    mallopt(M_ARENA_MAX, 1);
    mallopt(M_MMAP_THRESHOLD, 32 << 20);  // the largest glibc takes
    mallopt(M_TRIM_THRESHOLD, 1 << 30);
    mallopt(M_TOP_PAD, static_cast<int>(kGrowth));
    // Grow the heap now, by a block larger than any room left in it plus
    // kGrowth, and mark that stretch for huge pages; nothing is touched, so
    // nothing is spent until it is used.
    const auto before = reinterpret_cast<uintptr_t>(sbrk(0));
    void* volatile block = std::malloc(16 << 20);  // volatile: not optimised away
    std::free(block);
    const auto after = reinterpret_cast<uintptr_t>(sbrk(0));
    const uintptr_t from = (before + kHugePage - 1) & ~(kHugePage - 1);
    const uintptr_t to = after & ~(kHugePage - 1);
    if (before != static_cast<uintptr_t>(-1) && to > from)
        madvise(reinterpret_cast<void*>(from), to - from, MADV_HUGEPAGE);
}

}  // namespace platform
