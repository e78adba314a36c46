// How much memory a picture will take once decoded, told from its header
// alone, so that a batch can wait before it decodes more than it may hold.
#pragma once

#include <cstdint>
#include <string>

// The bytes of the 24-bit picture that reading `path` in full gives, from
// the file's JPEG, PNG or BMP header, or for other formats the most a
// plug-in's decoding holds (its GetPictureMemory, else twice the picture its
// GetPictureInfo describes); 0 when nothing tells (a damaged file).
uint64_t DecodedPictureBytes(const std::string& path);

// The default budget for the pictures a batch holds decoded: half the
// physical memory, at most 1.5 GiB.
uint64_t DefaultPictureMemory();
