/*
 * Splits paths by byte scans, looks files up with stat, and compares ASCII text without regard to
 * case. The folder and extension helpers share one separator test, which also accepts a backslash
 * on Windows, and work on the string alone.
 */
#include "platform/Paths.h"

#include <cstring>
#include <sys/stat.h>

namespace {
bool IsSeparator(char c) {
#ifdef _WIN32
    return c == '/' || c == '\\';
#else
    return c == '/';
#endif
}
} // namespace

const char* FindExtension(const char* path) {
    if (!path) return nullptr;
    const char* dot = nullptr;
    // A separator cancels a dot found earlier, so "a.b/c" yields null while "a/b.tar.gz" yields
    // ".gz".
    for (const char* p = path; *p; ++p) {
        if (IsSeparator(*p))
            dot = nullptr;
        else if (*p == '.')
            dot = p;
    }
    return dot;
}

std::string GetExtensionPart(const std::string& path) {
    const char* ext = FindExtension(path.c_str());
    return ext ? std::string(ext) : std::string();
}

std::string GetFolderPart(const std::string& path) {
    for (size_t i = path.size(); i > 0; --i)
        if (IsSeparator(path[i - 1])) return path.substr(0, i);
    return std::string();
}

bool FileExists(const std::string& path) {
    struct stat st;
    return !path.empty() && ::stat(path.c_str(), &st) == 0;
}

long FileSize(const std::string& path) {
    struct stat st;
    // An empty file gives 0 as well, so a caller that must tell it from a missing one needs
    // FileExists.
    return ::stat(path.c_str(), &st) == 0 ? long(st.st_size) : 0;
}

bool EqualsNoCase(const std::string& a, const char* b) {
    size_t n = std::strlen(b);
    if (a.size() != n) return false;
    for (size_t i = 0; i < n; ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z') x = char(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = char(y - 'A' + 'a');
        if (x != y) return false;
    }
    return true;
}
