// The encoded bytes of EncodeJpeg, written through an atomic file.
#include "image/EncodePicture.h"
#include "image/WritePicture.h"
#include "platform/AtomicFile.h"

int WriteJpegFile(const char* path, HDIB dib, int quality) {
    std::vector<uint8_t> bytes;
    if (!EncodeJpeg(dib, JpegSetting{quality}, &bytes)) return 0;
    return WriteAtomicFile(path, bytes.data(), bytes.size()) ? 1 : 0;
}
