// Temporary files named "~kt<hex>.tmp" in the system's temporary folder.
#pragma once

#include <string>

// Creates a new, empty, uniquely named file atomically and returns its path,
// or "" when none could be made. The caller deletes it when done.
std::string CreateTempFile();
// The system's temporary folder, with a trailing separator.
std::string TempFolder();
