// Path helpers over native UTF-8 paths. Separators and dots are ASCII bytes,
// which never occur inside a UTF-8 multibyte sequence, so a byte scan can never
// split a Japanese character.
#pragma once

#include <string>

// Address of the last '.' after the last separator, or null.
const char* FindExtension(const char* path);
// The extension with its dot ("" when there is none).
std::string GetExtensionPart(const std::string& path);
// The path up to and including its last separator ("" when there is none).
std::string GetFolderPart(const std::string& path);
// True when the path names something whose attributes can be read.
bool FileExists(const std::string& path);
// The size of the file in bytes, 0 when it cannot be looked at.
long FileSize(const std::string& path);
// Case-insensitive ASCII comparison, for extensions like ".JPG".
bool EqualsNoCase(const std::string& a, const char* b);
