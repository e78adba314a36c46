// Where the programs find what they ship with. In the build tree everything
// lies beside the executable; once installed, the plug-ins and data files are
// in their own folders, found relative to the executable so that the same
// binaries work under any install prefix.
#pragma once

#include <string>
#include <vector>

// The folder of the running executable, with its trailing '/'; "" when the
// system does not say.
std::string ExecutableFolder();

// The plug-in folders that exist, in load order: "PlugIn" beside the
// executable first, then the installed plug-in folder. A folder reached both
// ways is listed once.
std::vector<std::string> PluginFolders();

// A shipped data file: beside the executable when it is there, else its path
// in the installed data folder (whether or not it exists).
std::string DataFilePath(const std::string& name);
