// The temporary file that carries the current phone image into a mail.
#pragma once

#include <string>

// Creates a new, empty file "~kt<hex><extension>" (extension with its dot) in
// the temporary folder and returns its path, or "" when none could be made.
// An existing file of that name is never replaced. The caller deletes it.
std::string CreateMailAttachmentFile(const char* extension);
