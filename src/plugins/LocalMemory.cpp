// The blocks plug-ins hand over are made here, in the host, so the host knows
// each one it gave out and its size: it never has to look inside memory a
// plug-in made some other way to find out what it is.
#include "plugins/LocalMemory.h"

#include "platform/MemoryBlock.h"

#include <mutex>
#include <unordered_set>

namespace {

struct Record {
    std::mutex lock;
    std::unordered_set<const void*> blocks;
};

// Never destroyed: a plug-in's static destructor may still free a block while
// the program exits.
Record& Blocks() {
    static Record* record = new Record;
    return *record;
}

bool Known(Record& r, const void* h) {
    return h && r.blocks.count(h) != 0;
}

} // namespace

extern "C" HLOCAL LocalAlloc(unsigned, size_t bytes) {
    void* p = MemBlockAlloc(bytes);
    if (!p) return nullptr;
    Record& r = Blocks();
    std::lock_guard<std::mutex> hold(r.lock);
    try {
        r.blocks.insert(p);
    } catch (...) {
        MemBlockFree(p);
        return nullptr;
    }
    return p;
}

extern "C" size_t LocalSize(HLOCAL h) {
    Record& r = Blocks();
    std::lock_guard<std::mutex> hold(r.lock);
    return Known(r, h) ? MemBlockSize(h) : 0;
}

extern "C" void* LocalLock(HLOCAL h) {
    Record& r = Blocks();
    std::lock_guard<std::mutex> hold(r.lock);
    return Known(r, h) ? h : nullptr;
}

extern "C" int LocalUnlock(HLOCAL) {
    return 0;
}

extern "C" HLOCAL LocalFree(HLOCAL h) {
    if (!h) return nullptr;
    Record& r = Blocks();
    std::lock_guard<std::mutex> hold(r.lock);
    if (r.blocks.erase(h) == 0) return h;
    MemBlockFree(h);
    return nullptr;
}

void* TakeLocalBlock(HLOCAL h) {
    Record& r = Blocks();
    std::lock_guard<std::mutex> hold(r.lock);
    return h && r.blocks.erase(h) != 0 ? h : nullptr;
}

size_t LocalBlockCount() {
    Record& r = Blocks();
    std::lock_guard<std::mutex> hold(r.lock);
    return r.blocks.size();
}
