// Opens a path or an address with the desktop's default handler.
#pragma once

#include <functional>
#include <string>

// A local path (starting with "/") opens as a file or folder; anything else is
// taken as an address. Returns whether the desktop accepted. The desktop's
// opener may only find out later that nothing can open the target (xdg-open
// without a browser); `onLateFailure`, when given, is then called on the GUI
// thread.
bool ShellOpen(const std::string& pathOrUrl, std::function<void()> onLateFailure = {});

// Replaces the desktop call (tests record what would be opened); an empty
// function restores it.
void SetShellOpenHandler(std::function<bool(const std::string&)> handler);
