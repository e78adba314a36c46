#include "image/AdviseLargePixels.h"

#include <cstdint>
#if defined(__linux__)
#include <sys/mman.h>
#endif

void AdviseLargePixels(void* pixels, size_t bytes) {
#if defined(MADV_HUGEPAGE)
    constexpr uintptr_t kHugePage = uintptr_t(1) << 21;
    if (!pixels || bytes < 2 * kHugePage) return;
    const uintptr_t start = reinterpret_cast<uintptr_t>(pixels);
    const uintptr_t begin = (start + kHugePage - 1) & ~(kHugePage - 1);
    const uintptr_t end = (start + bytes) & ~(kHugePage - 1);
    // Only a hint: where it is refused, the pages come one by one as before.
    if (end > begin) ::madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
#else
    (void)pixels;
    (void)bytes;
#endif
}
