#include "image/ReadPictureStream.h"
#include "platform/RegularFile.h"

HDIB ReadFileThrough(const char* path, HDIB (*readStream)(std::FILE*, uint64_t)) {
    std::FILE* f = OpenRegularFile(path);
    if (!f) return nullptr;
    HDIB dib = readStream(f, kMaxDibImageBytes);
    std::fclose(f);
    return dib;
}
