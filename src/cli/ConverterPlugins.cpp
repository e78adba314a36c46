#include "cli/ConverterPlugins.h"

#include "cli/TerminalText.h"

#include "image/ReadPicture.h"
#include "platform/InstallPaths.h"
#include "plugins/SusiePluginHost.h"

#include <cstdio>
#include <mutex>
#include <sys/stat.h>

namespace {
bool IsFolder(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::vector<std::string> theExtraFolders;
std::once_flag theLoad;

// The fallback reader: the plug-ins come in with the first picture that
// needs them. Batch workers read at the same time: a plug-in that does not
// declare itself safe so is held to one thread by the host's lock of its own.
PictureRead ReadThroughPlugins(const char* path, ReadOptions options) {
    EnsureConverterPluginsLoaded();
    return ReadPluginPictureWithReason(path, options);
}
} // namespace

void EnsureConverterPluginsLoaded() {
    std::call_once(theLoad, [] {
        // The open dialog's filter text is of no use here, so only the host is filled.
        for (const std::string& folder : PluginFolders())
            thePluginHost.LoadFolder(folder);
        for (const std::string& folder : theExtraFolders)
            thePluginHost.LoadFolder(folder);
        for (const std::string& damaged : thePluginHost.GetDamaged())
            std::fprintf(stderr, "qmaru-convert: plug-in skipped, %s\n",
                         TerminalSafe(damaged).c_str());
    });
}

PictureRead ReadPluginPart(const std::string& path, const SpiRegionRequest& want,
                           SpiRegionAnswer* got, ReadOptions options) {
    EnsureConverterPluginsLoaded();
    return ReadPluginPicturePart(path.c_str(), want, got, options);
}

bool LoadConverterPlugins(const std::vector<std::string>& extraFolders, std::string* error) {
    for (const std::string& folder : extraFolders) {
        if (!IsFolder(folder)) {
            *error = "--plugin-dir " + folder + " is not a folder";
            return false;
        }
    }
    // Other extensions than the built-in ones reach the plug-ins through the
    // picture core's fallback reader, as in the window application. Loading
    // them costs more than a phone image from a JPEG takes, so a run whose
    // pictures the built-in readers read never loads them.
    theExtraFolders = extraFolders;
    SetFallbackPictureReader(ReadThroughPlugins);
    return true;
}
