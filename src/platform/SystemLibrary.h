// Libraries of the system loaded on first use rather than linked: each one
// linked is mapped and relocated at every start-up, which a short converter
// run that never uses it should not pay for.
#pragma once

#include <string>

// The library with this soname, found on the system's library path and kept
// for the life of the process; null, with `error` set when given, when it
// cannot be loaded.
void* LoadSystemLibrary(const std::string& soname, std::string* error);

// The address of `name` in `library` (or in a library it depends on), or
// null with `error` set when given.
void* SystemLibrarySymbol(void* library, const std::string& soname, const char* name,
                          std::string* error);

// Fills `function` with `name`'s address, typed as the caller's header
// declares it; false (with `error` set) when the library lacks it.
template <class Function>
bool ResolveSystemFunction(void* library, const std::string& soname, const char* name,
                           Function*& function, std::string* error) {
    function = reinterpret_cast<Function*>(SystemLibrarySymbol(library, soname, name, error));
    return function != nullptr;
}
