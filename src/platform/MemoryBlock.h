// One contiguous, movable-memory-like block: the caller only ever holds the
// address of the first usable byte, and the block can still be measured,
// resized and released from that address (the size lives in a small header
// just before it). Pictures (HDIB) and plug-in hand-overs use these blocks.
#pragma once

#include <cstddef>

// Zero-filled block of `bytes` usable bytes, or null when it cannot be had.
void* MemBlockAlloc(size_t bytes);
// Usable size of the block that starts at `p`; 0 for null.
size_t MemBlockSize(const void* p);
// Grows or shrinks the block; the new tail is zero-filled. Returns the new
// address (it may move) or null, in which case `p` is untouched and still valid.
void* MemBlockResize(void* p, size_t bytes);
// Releases the block; null is ignored.
void MemBlockFree(void* p);
