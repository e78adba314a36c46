#include "platform/SystemLibrary.h"

#include <dlfcn.h>

void* LoadSystemLibrary(const std::string& soname, std::string* error) {
    // Never closed: what the library hands out (sessions, methods, palettes)
    // may live as long as the process.
    void* library = ::dlopen(soname.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!library && error) {
        const char* why = ::dlerror();
        *error = why ? std::string(why) : soname + " cannot be loaded";
    }
    return library;
}

void* SystemLibrarySymbol(void* library, const std::string& soname, const char* name,
                          std::string* error) {
    void* address = library ? ::dlsym(library, name) : nullptr;
    if (!address && error) *error = soname + " lacks " + name;
    return address;
}
