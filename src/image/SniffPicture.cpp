/*
 * Tells a picture's format from its leading bytes; the path's extension plays no part.
 * SniffPictureFile reads the head of a file and passes it to SniffPictureKind, which tries fixed
 * signatures one after another and leaves the brand search for HEIF and AVIF to the end.
 * PictureKindName turns the result into text to show. Nothing is kept between calls.
 */
#include "image/PictureRead.h"

#include "platform/RegularFile.h"

#include <cstring>

namespace {

bool Starts(const unsigned char* head, size_t size, const char* magic, size_t at = 0) {
    // strlen ends at the first zero byte, so a signature holding one cannot be passed here; the
    // TIFF tests compare their zero byte separately.
    const size_t n = std::strlen(magic);
    return size >= at + n && std::memcmp(head + at, magic, n) == 0;
}

uint32_t U32le(const unsigned char* p) {
    // Each byte is widened before its shift: as a plain int, a top byte of 0x80 or more would
    // overflow at << 24.
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
uint32_t U32be(const unsigned char* p) {
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | uint32_t(p[3]);
}

// "BM" alone begins many a text; the info header's own length, which follows
// the 14-byte file header, is one of the few that Windows and OS/2 defined.
bool LooksLikeBmp(const unsigned char* head, size_t size) {
    // 18 is the 14-byte file header plus the four length bytes read next. Bytes 28 00 00 00 there
    // give 40, an accepted length.
    if (!Starts(head, size, "BM") || size < 18) return false;
    switch (U32le(head + 14)) {
    case 12:
    case 16:
    case 40:
    case 52:
    case 56:
    case 64:
    case 108:
    case 124:
        return true;
    default:
        return false;
    }
}

// An ISO base media file ("....ftyp") whose brands name HEIF or AVIF.
PictureKind HeifBrand(const unsigned char* head, size_t size) {
    if (!Starts(head, size, "ftyp", 4)) return PictureKind::Unknown;
    const uint32_t boxSize = U32be(head);
    const size_t end = boxSize < 16 ? 16 : (boxSize < size ? boxSize : size);
    // Only remembered, not returned at once: a file may list "mif1" first and "avif" later, and
    // must then come out as Avif.
    bool heif = false;
    // The major brand at 8, then the minor version, then the compatible brands.
    for (size_t at = 8; at + 4 <= end; at += at == 8 ? 8 : 4) {
        const unsigned char* b = head + at;
        if (!std::memcmp(b, "avif", 4) || !std::memcmp(b, "avis", 4)) return PictureKind::Avif;
        for (const char* brand : {"heic", "heix", "hevc", "hevx", "heim", "heis", "mif1", "msf1"})
            if (!std::memcmp(b, brand, 4)) heif = true;
    }
    return heif ? PictureKind::Heif : PictureKind::Unknown;
}

} // namespace

PictureKind SniffPictureKind(const unsigned char* head, size_t size) {
    if (size >= 3 && head[0] == 0xFF && head[1] == 0xD8 && head[2] == 0xFF)
        return PictureKind::Jpeg;
    if (Starts(head, size, "\x89PNG\r\n\x1a\n")) return PictureKind::Png;
    if (LooksLikeBmp(head, size)) return PictureKind::Bmp;
    if (Starts(head, size, "GIF87a") || Starts(head, size, "GIF89a")) return PictureKind::Gif;
    if (Starts(head, size, "II*") && size >= 4 && head[3] == 0) return PictureKind::Tiff;
    if (Starts(head, size, "MM") && size >= 4 && head[2] == 0 && head[3] == '*')
        return PictureKind::Tiff;
    // RIFF also wraps sound and video, so the form type after the four length bytes decides.
    if (Starts(head, size, "RIFF") && Starts(head, size, "WEBP", 8)) return PictureKind::Webp;
    return HeifBrand(head, size);
}

PictureKind SniffPictureFile(const char* path) {
    std::FILE* f = path ? OpenRegularFile(path) : nullptr;
    if (!f) return PictureKind::Unknown;
    unsigned char head[64];
    // A short file is fine, since only the count read is passed on. The 64 bytes have room for the
    // major brand and 12 compatible ones (offsets 16 to 60).
    const size_t got = std::fread(head, 1, sizeof head, f);
    std::fclose(f);
    return SniffPictureKind(head, got);
}

const char* PictureKindName(PictureKind kind) {
    switch (kind) {
    case PictureKind::Jpeg:
        return "JPEG";
    case PictureKind::Png:
        return "PNG";
    case PictureKind::Bmp:
        return "BMP";
    case PictureKind::Gif:
        return "GIF";
    case PictureKind::Tiff:
        return "TIFF";
    case PictureKind::Webp:
        return "WebP";
    case PictureKind::Heif:
        return "HEIF";
    case PictureKind::Avif:
        return "AVIF";
    case PictureKind::Unknown:
        break;
    }
    return "";
}
