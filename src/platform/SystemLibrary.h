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

// A table of functions from one library, filled from an X-macro list of
// their names: `functions` is complete when `loaded`, else `error` says why.
template <class Functions> struct SystemFunctions {
    Functions functions;
    bool loaded = false;
    std::string error;
};

// Resolves one function after another, stopping at the first one missing.
struct SystemFunctionResolver {
    void* library;
    const std::string& soname;
    std::string* error;
    bool ok = true;
    template <class Function> void operator()(const char* name, Function*& function) {
        ok = ok && ResolveSystemFunction(library, soname, name, function, error);
    }
};

// A table member typed as the library's header declares the function it names.
#define QMARU_SYSTEM_FUNCTION_MEMBER(name) decltype(&::name) name = nullptr;
// For `resolveAll` below: fills `table`'s member of that name through `resolve`.
#define QMARU_RESOLVE_SYSTEM_FUNCTION(name) resolve(#name, table.name);

// Loads `soname` and fills the table with
// `resolveAll(SystemFunctionResolver& resolve, Functions& table)`, which
// expands the library's list with QMARU_RESOLVE_SYSTEM_FUNCTION.
template <class Functions, class ResolveAll>
SystemFunctions<Functions> LoadSystemFunctions(const std::string& soname, ResolveAll resolveAll) {
    SystemFunctions<Functions> result;
    void* library = LoadSystemLibrary(soname, &result.error);
    if (!library) return result;
    SystemFunctionResolver resolve{library, soname, &result.error};
    resolveAll(resolve, result.functions);
    result.loaded = resolve.ok;
    return result;
}
