#include "app/PluginGlue.h"

// The plug-in host is not part of the build yet: no plug-in, no extra formats.
void LoadPlugins(const std::string&) {}

std::string PluginFilterText() {
    return std::string();
}
