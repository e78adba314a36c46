// The encoded bytes of EncodePng, written through an atomic file.
#include "image/EncodePicture.h"
#include "image/WritePicture.h"
#include "platform/AtomicFile.h"

int WritePngFile(const char* path, HDIB dib) {
    std::vector<uint8_t> bytes;
    if (!EncodePng(dib, &bytes)) return 0;
    return WriteAtomicFile(path, bytes.data(), bytes.size()) ? 1 : 0;
}
