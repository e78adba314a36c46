// Where the window code meets the plug-in host.
#pragma once

#include <string>

// Loads the plug-ins of the folder (once per process start).
void LoadPlugins(const std::string& folder);
// The plug-in entries for the open dialog ("desc|patterns|" pairs), empty when
// no plug-in supplies a format.
std::string PluginFilterText();
