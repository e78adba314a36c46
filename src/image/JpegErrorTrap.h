// The JPEG library's error manager with a way back: a fatal library error
// jumps to the caller's setjmp point instead of ending the process, so the
// C library's jumps never cross C++ frames outside the codec's own file.
#pragma once

#include <csetjmp>
#include <cstdio>

#include <jpeglib.h>

struct JpegErrorTrap {
    jpeg_error_mgr pub; // first, so the library's pointer is also ours
    std::jmp_buf jump;
    // Set by a warning that the data ended or broke off before the picture
    // was complete: the decoder fills in the rest.
    bool cutShort = false;
};

// Installs the trap's routines on `trap` and returns the library's view of it,
// ready for cinfo.err. Warnings go to standard error with the prefix
// "[JPEG Library Error] - "; a fatal error reports its message the same way
// and jumps back with the value 1. Only the first warning is printed.
jpeg_error_mgr* InitJpegErrorTrap(JpegErrorTrap* trap);
