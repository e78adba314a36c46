// The host's side of the local-memory calls that plug-ins use to hand blocks
// over (LocalAlloc and the rest, declared in SusiePluginApi.h and exported by
// every program that links the core).
#pragma once

#include "plugins/SusiePluginApi.h"

// Takes a block out of the host's record and returns it as a memory block of
// platform/MemoryBlock.h (same address, same size), which the caller now owns
// and may resize or free with MemBlock calls. Null for a handle the host did
// not make (nothing happens to it then).
void* TakeLocalBlock(HLOCAL h);

// Number of blocks handed out and not yet freed or taken.
size_t LocalBlockCount();
