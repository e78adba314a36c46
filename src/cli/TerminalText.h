// Names from the file system shown on a terminal or recorded as text: a file
// name may hold any byte but '/' and NUL, escape sequences included.
#pragma once

#include <string>

// `text` with every control character (C0, DEL, C1) and every byte that is
// not part of valid UTF-8 written as "\xNN", so that printing it cannot move
// the cursor, recolour or retitle the terminal.
std::string TerminalSafe(const std::string& text);

// Whether `text` is valid UTF-8 throughout.
bool IsUtf8(const std::string& text);

// TerminalSafe for a message of several lines: the line breaks stay.
std::string TerminalSafeLines(const std::string& text);
