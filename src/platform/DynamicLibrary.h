// Loading shared objects at run time (the stand-in for DLL loading).
#pragma once

#include <string>

using HMODULE = void*;

// Loads the shared object at `path` with every symbol resolved now and kept
// local to it; null when it cannot be loaded. A path without a separator is
// taken relative to the current folder, never searched for on the library path.
HMODULE DynLibOpen(const std::string& path);
// Address of the exported symbol `name`, or null.
void* DynLibSymbol(HMODULE module, const char* name);
// The full path of the file the module was loaded from, or "" when the system
// does not tell.
std::string DynLibPath(HMODULE module);
// Releases one reference to the module; null is ignored.
void DynLibClose(HMODULE module);
