#include "platform/DynamicLibrary.h"

#include <climits>
#include <cstdlib>
#include <dlfcn.h>
#include <link.h>

HMODULE DynLibOpen(const std::string& path) {
    if (path.empty()) return nullptr;
    // dlopen searches the library path for names without a '/'.
    const std::string name = path.find('/') == std::string::npos ? "./" + path : path;
    return dlopen(name.c_str(), RTLD_NOW | RTLD_LOCAL);
}

void* DynLibSymbol(HMODULE module, const char* name) {
    if (!module || !name) return nullptr;
    return dlsym(module, name);
}

std::string DynLibPath(HMODULE module) {
    if (!module) return "";
    link_map* map = nullptr;
    if (dlinfo(module, RTLD_DI_LINKMAP, &map) != 0 || !map || !map->l_name || !*map->l_name)
        return "";
    char full[PATH_MAX];
    if (!realpath(map->l_name, full)) return map->l_name;
    return full;
}

void DynLibClose(HMODULE module) {
    if (module) dlclose(module);
}
