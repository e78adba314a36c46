/*
 * Saves or measures a finished result from its kept encoded bytes. Saving encodes anew only when
 * the path asks for the other kind or no bytes were kept; measuring never encodes.
 */
#include "phone/PhoneImageResultFile.h"

#include <cerrno>

#include "phone/PhoneImageFile.h"
#include "platform/AtomicFile.h"
#include "platform/Paths.h"

int WritePhoneResult(const std::string& path, const PhoneImageResult& result) {
    if (!result.image) return 0;
    const std::string ext = GetExtensionPart(path);
    const bool png = EqualsNoCase(ext, ".png");
    const bool jpeg = EqualsNoCase(ext, ".jpg") || EqualsNoCase(ext, ".jpeg");
    // For ".gif" `png` is false, which equals a JPEG result's flag; (png || jpeg) stops the bytes
    // from landing there, and WritePhoneImage then returns 0.
    if (png == result.png && (png || jpeg) && !result.encoded.empty())
        return WriteAtomicFile(path.c_str(), result.encoded.data(), result.encoded.size()) ? 1 : 0;
    return WritePhoneImage(path, result.image.get(), result.jpegSetting);
}

long MeasurePhoneResult(const std::string& tempPath, const PhoneImageResult& result) {
    if (!result.image || result.encoded.empty()) {
        errno = 0; // nothing to write, rather than a file that could not be
        return 0;
    }
    if (!WriteAtomicFile(tempPath.c_str(), result.encoded.data(), result.encoded.size())) return 0;
    return long(result.encoded.size());
}
