/*
 * Forwards to the plug-in host, keeping its header out of callers.
 */
#include "app/PluginGlue.h"

#include "plugins/SusiePluginHost.h"

void LoadPlugins(const std::string& folder) {
    LoadPluginFolder(folder);
}

std::string PluginFilterText() {
    return g_strPluginFilter;
}
