// Loading shared objects at run time (the stand-in for DLL loading).
#pragma once

#include <string>

using HMODULE = void*;

// Loads the shared object at `path` with every symbol resolved now and kept
// local to it; null when it cannot be loaded or SharedObjectProblem finds
// fault with it. A path without a separator is taken relative to the current
// folder, never searched for on the library path.
HMODULE DynLibOpen(const std::string& path);
// Why the file at `path` is no complete shared object for this machine ("" when
// it is one): not a regular file, no ELF header of this machine's class, byte
// order and architecture, or a program header, loadable segment or the
// section table reaching past the file's end. The loader maps segments
// without reading them, and touching a page past the end of a file cut short
// kills the process with SIGBUS, so a file must pass this before it is loaded.
std::string SharedObjectProblem(const std::string& path);
// Address of the exported symbol `name`, or null.
void* DynLibSymbol(HMODULE module, const char* name);
// The full path of the file the module was loaded from, or "" when the system
// does not tell.
std::string DynLibPath(HMODULE module);
// Releases one reference to the module; null is ignored.
void DynLibClose(HMODULE module);
