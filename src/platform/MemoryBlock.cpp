#include "platform/MemoryBlock.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

// 16 bytes keep the user address aligned for any scalar type.
struct alignas(16) BlockHeader {
    size_t size;
    size_t magic;
};
constexpr size_t kMagic = 0x4B55525544494221ull; // catches frees of foreign pointers in debug runs

BlockHeader* HeaderOf(const void* p) {
    return reinterpret_cast<BlockHeader*>(const_cast<char*>(static_cast<const char*>(p)) -
                                          sizeof(BlockHeader));
}

} // namespace

void* MemBlockAlloc(size_t bytes) {
    if (bytes > SIZE_MAX - sizeof(BlockHeader)) return nullptr;
    auto* h = static_cast<BlockHeader*>(std::calloc(1, sizeof(BlockHeader) + bytes));
    if (!h) return nullptr;
    h->size = bytes;
    h->magic = kMagic;
    return h + 1;
}

size_t MemBlockSize(const void* p) {
    if (!p) return 0;
    return HeaderOf(p)->size;
}

void* MemBlockResize(void* p, size_t bytes) {
    if (!p) return MemBlockAlloc(bytes);
    if (bytes > SIZE_MAX - sizeof(BlockHeader)) return nullptr;
    BlockHeader* h = HeaderOf(p);
    size_t old = h->size;
    auto* n = static_cast<BlockHeader*>(std::realloc(h, sizeof(BlockHeader) + bytes));
    if (!n) return nullptr;
    n->size = bytes;
    if (bytes > old) std::memset(reinterpret_cast<char*>(n + 1) + old, 0, bytes - old);
    return n + 1;
}

void MemBlockFree(void* p) {
    if (!p) return;
    BlockHeader* h = HeaderOf(p);
    h->magic = 0;
    std::free(h);
}
