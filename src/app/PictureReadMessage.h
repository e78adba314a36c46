// What the window tells the user about a picture file it read: why one did
// not open, or that one opened with part of it missing.
#pragma once

#include "image/PictureRead.h"

#include <QString>

// The reason for `read.problem`, one or two sentences in Japanese.
QString PictureProblemText(const PictureRead& read);
// The message box text for a file at `path` that gave no picture: the
// file's name, then the reason.
QString UnreadablePictureMessage(const QString& path, const PictureRead& read);
// The status-bar note for a picture that opened with its end missing.
QString PartialPictureNote(const QString& path);
