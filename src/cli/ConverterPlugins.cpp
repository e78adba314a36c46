#include "cli/ConverterPlugins.h"

#include "image/ReadPicture.h"
#include "platform/InstallPaths.h"
#include "plugins/SusiePluginHost.h"

#include <sys/stat.h>

namespace {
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
    // The open dialog's filter text is of no use here, so only the host is filled.
    for (const std::string& folder : PluginFolders())
        thePluginHost.LoadFolder(folder);
    for (const std::string& folder : extraFolders)
        thePluginHost.LoadFolder(folder);
    return true;
}
