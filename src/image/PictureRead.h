// What reading a picture file gave: the picture, or why there is none, and
// whether the file held all of it. Every reader fills one, so the window and
// the converter can tell the user why a file did not open.
#pragma once

#include "image/Dib.h"

#include <string>

enum class PictureProblem {
    None,
    Unreadable,  // the file cannot be opened or read: missing, a folder, no permission
    NotAPicture, // nothing that reads pictures recognises its content
    Damaged,     // a reader recognised it, but its data are broken
    TooLarge,    // beyond the picture size cap, or memory ran out while reading
    NoPlugin,    // a kind of picture (PictureRead::kind) that no loaded plug-in reads
};

struct PictureRead {
    HDIB picture = nullptr; // owned by whoever takes it; null on a problem
    PictureProblem problem = PictureProblem::None;
    // The picture was decoded but the file ended early or broke off: the rest
    // of it is filled in by the decoder (grey or black).
    bool partial = false;
    std::string kind; // "GIF", "TIFF", ... with NoPlugin

    static PictureRead Failed(PictureProblem p) {
        PictureRead r;
        r.problem = p;
        return r;
    }
};

// The kinds of picture a file's first bytes show. The built-in readers read
// the first three; the others only plug-ins read.
enum class PictureKind { Unknown, Jpeg, Png, Bmp, Gif, Tiff, Webp, Heif, Avif };

// The kind `head` (the file's first `size` bytes, 32 are enough) begins like.
PictureKind SniffPictureKind(const unsigned char* head, size_t size);
// The kind of the file at `path`; Unknown also when it cannot be read.
PictureKind SniffPictureFile(const char* path);
// "GIF", "TIFF", "WebP", "HEIF", "AVIF", ... ("" for Unknown).
const char* PictureKindName(PictureKind kind);
