// How much memory a picture will take once decoded, told from its header
// alone, so that a batch can wait before it decodes more than it may hold.
#pragma once

#include <cstdint>
#include <string>

// The bytes of the 24-bit picture that reading `path` in full gives, from
// the file's JPEG, PNG or BMP header; 0 when the header does not say (other
// formats, which plug-ins read, or a damaged file).
uint64_t DecodedPictureBytes(const std::string& path);

// The default budget for the pictures a batch holds decoded: half the
// physical memory, at most 1.5 GiB.
uint64_t DefaultPictureMemory();
