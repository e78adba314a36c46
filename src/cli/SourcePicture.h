// The converter's source picture: read once, then rotated and adjusted as the
// options say, before any profile's conversion reads it.
#pragma once

#include "cli/ConvertOptions.h"
#include "image/DibPtr.h"
#include "image/PictureRead.h"

#include <string>
#include <vector>

// Where a decoded picture stands in the full-size picture that selections
// are given in: a picture read for smooth shrinking may be `denom` times
// smaller, and a plug-in may have read only a part of it.
struct SourceScale {
    int fullWidth = 0;
    int fullHeight = 0;
    double denom = 1;
    RECT shown{}; // the part of the full picture it shows; empty: all of it
};

// Reads the file, at a reduced size when --resample smooth allows it for
// targets up to `targetWidth` x `targetHeight`, and applies the rotations,
// brightness and contrast. Null with `error` set when the picture cannot be
// read or adjusted. `notes`, when given, gets the lines to say on standard
// error about a picture that was read: its colour profile set aside, part
// of it missing. Safe to call from several threads at once: plug-ins that
// are not safe so are held to one thread by the host.
DibPtr ReadSourcePicture(const std::string& path, const ConvertOptions& o, int targetWidth,
                         int targetHeight, SourceScale* scale, std::string* error,
                         std::vector<std::string>* notes = nullptr);

// The line that says the colour profile of `path` was set aside and why.
std::string IgnoredProfileText(const std::string& path, const std::string& note);
// The line that says the file `path` broke off and the picture is partly
// filled in.
std::string PartialPictureText(const std::string& path);

// Why a picture could not be read, in the converter's words.
std::string ReadProblemText(PictureProblem problem, const std::string& kind);

// The extensions, with their dot and in lower case, that a folder's files
// are taken for: the built-in readers' and those of the loaded plug-ins.
std::vector<std::string> PictureExtensions();
