/*
 * Lends the stream it opens to the given reader and closes it whether or not a picture resulted.
 */
#include "image/ReadPictureStream.h"
#include "platform/RegularFile.h"

PictureRead ReadFileThrough(const char* path, StreamReader readStream, ReadOptions options) {
    std::FILE* f = OpenRegularFile(path);
    if (!f) return PictureRead::Failed(PictureProblem::Unreadable);
    PictureRead read = readStream(f, kMaxDibImageBytes, options);
    std::fclose(f);
    return read;
}
