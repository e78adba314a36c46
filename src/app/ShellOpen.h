// Opens a path or an address with the desktop's default handler.
#pragma once

#include <functional>
#include <string>

// A local path (starting with "/") opens as a file or folder; anything else is
// taken as an address. Returns whether the desktop accepted; callers ignore it.
bool ShellOpen(const std::string& pathOrUrl);

// Replaces the desktop call (tests record what would be opened); an empty
// function restores it.
void SetShellOpenHandler(std::function<bool(const std::string&)> handler);
