#include "mail/OpenSslLibrary.h"

#include <cstdlib>

namespace {

// The major version the program was built against: its structures and
// macros are those of that version. libssl's handle also finds the libcrypto
// functions it depends on.
const SystemFunctions<OpenSslFunctions>& Loaded() {
    static const SystemFunctions<OpenSslFunctions> loaded = LoadSystemFunctions<OpenSslFunctions>(
        "libssl.so." + std::to_string(OPENSSL_VERSION_MAJOR),
        [](SystemFunctionResolver& resolve, OpenSslFunctions& table) {
            QMARU_OPENSSL_FUNCTIONS(QMARU_RESOLVE_SYSTEM_FUNCTION)
        });
    return loaded;
}

} // namespace

const OpenSslFunctions* LoadOpenSsl(std::string* error) {
    const SystemFunctions<OpenSslFunctions>& loaded = Loaded();
    if (!loaded.loaded && error) *error = "TLS library cannot be loaded: " + loaded.error;
    return loaded.loaded ? &loaded.functions : nullptr;
}

const OpenSslFunctions& LoadedOpenSsl() {
    const SystemFunctions<OpenSslFunctions>& loaded = Loaded();
    // A session exists only when loading succeeded; reaching here without
    // one is a programming fault, not a user's situation.
    if (!loaded.loaded) std::abort();
    return loaded.functions;
}
