// The converter's picture plug-ins: the same folders the window program loads,
// plus the folders named on the command line.
#pragma once

#include "image/PictureRead.h"
#include "image/ReadOptions.h"
#include "plugins/SusiePluginApi.h"

#include <string>
#include <vector>

// Makes the plug-ins of "PlugIn" beside the executable and of the installed
// plug-in folder (silently nothing when they are missing), then those of each
// extra folder in the order given, the picture core's fallback reader; a
// plug-in whose file name is already loaded is skipped. They are loaded when
// first needed: by the first picture no built-in reader takes, or
// EnsureConverterPluginsLoaded. False, with `error` naming the folder, when an
// extra folder does not exist: a mistyped folder would otherwise only show up
// as an unreadable picture.
bool LoadConverterPlugins(const std::vector<std::string>& extraFolders, std::string* error);

// Loads the plug-ins LoadConverterPlugins named, once; for callers that ask
// the plug-in host directly. Safe from several threads.
void EnsureConverterPluginsLoaded();

// The part `want` of the picture at `path` through the plug-ins (loaded
// first): `got` says what the picture shows, all zeros for the whole picture
// at full size (a plug-in that reads no parts, or kept it whole).
PictureRead ReadPluginPart(const std::string& path, const SpiRegionRequest& want,
                           SpiRegionAnswer* got, ReadOptions options);
