#include "image/ReadPictureStream.h"

HDIB ReadFileThrough(const char* path, HDIB (*readStream)(std::FILE*, uint64_t)) {
    std::FILE* f = path ? std::fopen(path, "rb") : nullptr;
    if (!f) return nullptr;
    HDIB dib = readStream(f, kMaxDibImageBytes);
    std::fclose(f);
    return dib;
}
