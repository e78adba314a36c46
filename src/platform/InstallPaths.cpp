/*
 * Builds each path by appending to the executable's folder, looking beside the program before
 * trying the installed location. The folder keeps its trailing slash, so names are appended
 * without a separator; if it is empty, they become relative to the current folder.
 */
#include "platform/InstallPaths.h"

#include "platform/Paths.h"

#include <climits>
#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

// QMARU_PLUGIN_FROM_BIN and QMARU_DATA_FROM_BIN come from the install rules:
// the installed folders relative to the folder of the installed executables.

namespace {
bool IsFolder(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::string RealPath(const std::string& path) {
    char resolved[PATH_MAX];
    return ::realpath(path.c_str(), resolved) ? std::string(resolved) : path;
}
} // namespace

std::string ExecutableFolder() {
    char path[PATH_MAX];
    // readlink neither terminates the text nor reports truncation, so the string is built from the
    // returned length.
    const ssize_t n = ::readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0) return std::string();
    return GetFolderPart(std::string(path, size_t(n)));
}

std::vector<std::string> PluginFolders() {
    const std::string exe = ExecutableFolder();
    std::vector<std::string> folders;
    std::vector<std::string> seen;
    for (const std::string& folder : {exe + "PlugIn", exe + QMARU_PLUGIN_FROM_BIN}) {
        if (!IsFolder(folder)) continue;
        // Resolved paths serve only to spot duplicates reached through links or "..", while the
        // caller gets the path as built.
        const std::string real = RealPath(folder);
        bool known = false;
        for (const std::string& s : seen)
            known = known || s == real;
        if (known) continue;
        seen.push_back(real);
        folders.push_back(folder);
    }
    return folders;
}

std::string DataFilePath(const std::string& name) {
    const std::string exe = ExecutableFolder();
    const std::string beside = exe + name;
    if (FileExists(beside)) return beside;
    return exe + QMARU_DATA_FROM_BIN "/" + name;
}
