// The temporary file that carries the current phone image into a mail.
#pragma once

#include <cstdio>
#include <string>

// Creates a new, empty file "~kt<hex><extension>" (extension with its dot) in
// the temporary folder and returns its path, or "" when none could be made.
// An existing file of that name is never replaced. The caller deletes it.
std::string CreateMailAttachmentFile(const char* extension);

// Far above any phone image, far below what would strain memory when encoded.
constexpr long long kMaxMailAttachmentBytes = 16LL << 20;

// Opens a file to attach for reading, or returns null. Only a regular file of
// at most kMaxMailAttachmentBytes is accepted; the open never blocks, so a
// FIFO, a device or a folder named by a setting is refused instead of waited on.
std::FILE* OpenMailAttachment(const std::string& path);
// True when OpenMailAttachment would accept the path.
bool IsUsableMailAttachment(const std::string& path);
