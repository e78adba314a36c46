#include "mail/OpenSslLibrary.h"

#include "platform/SystemLibrary.h"

#include <cstdlib>

namespace {

struct LoadResult {
    OpenSslFunctions functions;
    bool loaded = false;
    std::string error;
};

LoadResult Load() {
    LoadResult result;
    // The major version the program was built against: its structures and
    // macros are those of that version. libssl's handle also finds the
    // libcrypto functions it depends on.
    const std::string soname = "libssl.so." + std::to_string(OPENSSL_VERSION_MAJOR);
    std::string why;
    void* library = LoadSystemLibrary(soname, &why);
    bool ok = library != nullptr;
#define QMARU_OPENSSL_RESOLVE(name)                                                                \
    ok = ok && ResolveSystemFunction(library, soname, #name, result.functions.name, &why);
    QMARU_OPENSSL_FUNCTIONS(QMARU_OPENSSL_RESOLVE)
#undef QMARU_OPENSSL_RESOLVE
    result.loaded = ok;
    if (!ok) result.error = "TLS library cannot be loaded: " + why;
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
