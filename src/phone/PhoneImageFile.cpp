/*
 * Turns a phone image into PNG or JPEG bytes in memory and, where asked, puts those bytes in a
 * file. The file writers go through EncodePhoneImage first and touch the disk only once it has
 * succeeded, so a failed encoding leaves an existing file alone. The decoded JPEG picture takes
 * the same encoding path but needs no file.
 */
#include "phone/PhoneImageFile.h"

#include "image/DibPtr.h"
#include "image/EncodePicture.h"
#include "image/ReadPictureStream.h"
#include "platform/AtomicFile.h"
#include "platform/Paths.h"

#include <cerrno>

bool EncodePhoneImage(HDIB phoneImage, bool png, JpegSetting jpegSetting,
                      std::vector<uint8_t>* out) {
    if (png) return EncodePng(phoneImage, out);
    // JPEG needs 24-bit rows; a palette phone image is widened for it rather
    // than handed over as bytes of the wrong depth.
    DibPtr wide;
    return EncodeJpeg(As24(phoneImage, wide), jpegSetting, out);
}

HDIB DecodeJpegBytes(const std::vector<uint8_t>& bytes) {
    if (bytes.empty()) return nullptr;
    // Mode "rb" only reads, which is why the const_cast is acceptable. The stream works on the
    // storage of `bytes` itself, so it is closed before returning.
    std::FILE* stream = ::fmemopen(const_cast<uint8_t*>(bytes.data()), bytes.size(), "rb");
    if (!stream) return nullptr;
    HDIB decoded = ReadJpegStream(stream, kMaxDibImageBytes, kReadAsStored);
    std::fclose(stream);
    return decoded;
}

HDIB DecodedJpegPhoneImage(HDIB phoneImage, JpegSetting jpegSetting) {
    std::vector<uint8_t> bytes;
    if (!EncodePhoneImage(phoneImage, false, jpegSetting, &bytes)) return nullptr;
    return DecodeJpegBytes(bytes);
}

int WritePhoneImage(const std::string& path, HDIB phoneImage, JpegSetting jpegSetting) {
    const std::string ext = GetExtensionPart(path);
    const bool png = EqualsNoCase(ext, ".png");
    // Without this test an unknown extension would be encoded as JPEG, since `png` is merely false
    // for it.
    if (!png && !EqualsNoCase(ext, ".jpg") && !EqualsNoCase(ext, ".jpeg")) return 0;
    std::vector<uint8_t> bytes;
    if (!EncodePhoneImage(phoneImage, png, jpegSetting, &bytes)) return 0;
    return WriteAtomicFile(path.c_str(), bytes.data(), bytes.size()) ? 1 : 0;
}

long MeasurePhoneImage(const std::string& tempPath, HDIB phoneImage, bool png,
                       JpegSetting jpegSetting) {
    std::vector<uint8_t> bytes;
    if (!EncodePhoneImage(phoneImage, png, jpegSetting, &bytes)) {
        // Clears a stale errno, so that a caller seeing 0 does not blame the file system for a
        // failed encoding.
        errno = 0;
        return 0;
    }
    if (!WriteAtomicFile(tempPath.c_str(), bytes.data(), bytes.size())) return 0;
    return long(bytes.size());
}
