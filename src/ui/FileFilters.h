// Filter texts of the file dialogs. They are written as "description|patterns|"
// pairs (patterns separated by ";") and turned into Qt's name filters for the
// dialog, which shows each description exactly as written.
#pragma once

#include <string>
#include <vector>

// The open dialog's filter: first every type the program reads (the built-in
// ones and the plug-ins'), then the built-in types one by one, the plug-in
// entries, and "すべてのファイル (*.*)".
std::string OpenFilterText(const std::string& pluginFilter);

// Qt name filters ("description (p1 p2)") from "description|patterns|" pairs;
// an empty description ends the list, and a pair without patterns is dropped.
std::vector<std::string> NameFiltersFromText(const std::string& filterText);
