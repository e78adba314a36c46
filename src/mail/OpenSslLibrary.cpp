#include "mail/OpenSslLibrary.h"

#include <cstdlib>
#include <dlfcn.h>

namespace {

struct LoadResult {
    OpenSslFunctions functions;
    bool loaded = false;
    std::string error;
};

LoadResult Load() {
    LoadResult result;
    // The soname of the major version the program was built against: its
    // structures and macros are those of that version.
    const std::string soname = "libssl.so." + std::to_string(OPENSSL_VERSION_MAJOR);
    // Never unloaded: sessions and the socket BIO method live as long as the process.
    void* library = ::dlopen(soname.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        const char* why = ::dlerror();
        result.error = "TLS library cannot be loaded: " + (why ? std::string(why) : soname);
        return result;
    }
    // libssl's handle also finds the libcrypto functions it depends on.
#define QMARU_OPENSSL_RESOLVE(name)                                                                \
    result.functions.name = reinterpret_cast<decltype(&::name)>(::dlsym(library, #name));          \
    if (!result.functions.name) {                                                                  \
        result.error = "TLS library cannot be loaded: " + soname + " lacks " #name;                \
        return result;                                                                             \
    }
    QMARU_OPENSSL_FUNCTIONS(QMARU_OPENSSL_RESOLVE)
#undef QMARU_OPENSSL_RESOLVE
    result.loaded = true;
    return result;
}

const LoadResult& Loaded() {
    static const LoadResult result = Load();
    return result;
}

} // namespace

const OpenSslFunctions* LoadOpenSsl(std::string* error) {
    const LoadResult& result = Loaded();
    if (!result.loaded && error) *error = result.error;
    return result.loaded ? &result.functions : nullptr;
}

const OpenSslFunctions& LoadedOpenSsl() {
    const LoadResult& result = Loaded();
    // A session exists only when loading succeeded; reaching here without
    // one is a programming fault, not a user's situation.
    if (!result.loaded) std::abort();
    return result.functions;
}
