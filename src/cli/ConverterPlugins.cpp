#include "cli/ConverterPlugins.h"

#include "cli/TerminalText.h"

#include "image/ReadPicture.h"
#include "platform/Paths.h"
#include "plugins/SusiePluginHost.h"

#include <climits>
#include <cstdio>
#include <sys/stat.h>
#include <unistd.h>

namespace {
// The folder of the running executable, with its trailing '/'; "" when the
// system does not say.
std::string ExecutableFolder() {
    char path[PATH_MAX];
    const ssize_t n = ::readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0) return std::string();
    return GetFolderPart(std::string(path, size_t(n)));
}

bool IsFolder(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}
} // namespace

bool LoadConverterPlugins(const std::vector<std::string>& extraFolders, std::string* error) {
    for (const std::string& folder : extraFolders) {
        if (!IsFolder(folder)) {
            *error = "--plugin-dir " + folder + " is not a folder";
            return false;
        }
    }
    // Other extensions than the built-in ones reach the plug-ins through the
    // picture core's fallback reader, as in the window application.
    SetFallbackPictureReader(ReadPluginPicture);
    const std::string beside = ExecutableFolder();
    // The open dialog's filter text is of no use here, so only the host is filled.
    if (!beside.empty()) thePluginHost.LoadFolder(beside + "PlugIn");
    for (const std::string& folder : extraFolders)
        thePluginHost.LoadFolder(folder);
    for (const std::string& damaged : thePluginHost.GetDamaged())
        std::fprintf(stderr, "qmaru-convert: plug-in skipped, %s\n", TerminalSafe(damaged).c_str());
    return true;
}
