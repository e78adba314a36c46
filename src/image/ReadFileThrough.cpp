#include "image/ReadPictureStream.h"
#include "platform/RegularFile.h"

PictureRead ReadFileThrough(const char* path, PictureRead (*readStream)(std::FILE*, uint64_t)) {
    std::FILE* f = OpenRegularFile(path);
    if (!f) return PictureRead::Failed(PictureProblem::Unreadable);
    PictureRead read = readStream(f, kMaxDibImageBytes);
    std::fclose(f);
    return read;
}
