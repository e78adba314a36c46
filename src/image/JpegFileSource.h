// A libjpeg data source over an open file that reads it 64 KiB at a time.
// The library's own (jpeg_stdio_src) asks for 4 KiB at a time, one system call
// each: reading a phone's 5 MB photograph that way cost more than its
// half-size decode's colour conversion. It behaves as the library's does
// otherwise: an empty file is an error, and a file that ends early gets the
// library's warning and an end marker, so the decoder keeps what it has.
#pragma once

#include <cstdio>
#include <jpeglib.h>

// Sets `cinfo`'s source to `file`, which stays the caller's to close after
// the decompressor is destroyed. The buffer lives in the decompressor's
// permanent pool.
void UseJpegFileSource(j_decompress_ptr cinfo, std::FILE* file);
