// Clipboard exchange of pictures. A copy offers the packed picture as
// "image/bmp" (a 14-byte file header before it) together with a plain image
// for other programs; a paste takes "image/bmp" first, else any image.
#pragma once

#include "image/Dib.h"

#include <QByteArray>
#include <QImage>

class QWidget;

// The picture as the bytes of a BMP file; empty for a null picture.
QByteArray DibToBmpBytes(HDIB dib);
// A new picture (owned by the caller) from the bytes of a BMP file, or null
// when they are not one. Depths of 8 bits or fewer come out 24-bit.
HDIB DibFromBmpBytes(const QByteArray& bytes);
// A new 24-bit picture (owned by the caller) from an image, or null.
HDIB DibFromImage(const QImage& image);

// What the clipboard holds of a picture, taken on the window's thread and
// turned into a picture on any thread (DibFromClipboardPicture).
struct ClipboardPicture {
    QByteArray bmp;     // "image/bmp"
    QByteArray encoded; // a file in another format (PNG from most programs)
    QImage image;       // an image only this program's clipboard holds as such

    bool IsEmpty() const { return bmp.isEmpty() && encoded.isEmpty() && image.isNull(); }
};

// Reads the clipboard without decoding what it holds; empty when it holds no
// picture.
ClipboardPicture TakeClipboardPicture();
// A new picture (owned by the caller), or null when nothing held can be
// read: "image/bmp" first, else the file, else the image.
HDIB DibFromClipboardPicture(const ClipboardPicture& held);
// The size DibFromClipboardPicture will make, from headers alone; invalid
// when they tell none.
QSize ClipboardPictureSize(const ClipboardPicture& held);

// Puts a copy on the clipboard; 1 when the clipboard holds it, else 0. The
// picture is neither changed nor freed.
int CopyDibToClipboard(HDIB dib, QWidget* window);
// A new picture owned by the caller, or null when the clipboard has none.
HDIB PasteDibFromClipboard(QWidget* window);
