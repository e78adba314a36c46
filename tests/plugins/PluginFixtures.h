// Pictures for the shipped plug-ins' tests, made by the libraries (or bit by
// bit) in the test, since the interesting ones are large when decoded.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <gif_lib.h>
#include <iterator>
#include <string>
#include <tiffio.h>
#include <vector>
#include <zlib.h>

// An uncompressed RGB TIFF of `tile` x `tile` tiles; pixel (x, y) is
// (5x, 7y, 100).
inline bool WriteTiledTiff(const std::string& path, int w, int h, int tile) {
    TIFF* t = TIFFOpen(path.c_str(), "w");
    if (!t) return false;
    TIFFSetField(t, TIFFTAG_IMAGEWIDTH, uint32_t(w));
    TIFFSetField(t, TIFFTAG_IMAGELENGTH, uint32_t(h));
    TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, 3);
    TIFFSetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
    TIFFSetField(t, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(t, TIFFTAG_COMPRESSION, COMPRESSION_NONE);
    TIFFSetField(t, TIFFTAG_TILEWIDTH, uint32_t(tile));
    TIFFSetField(t, TIFFTAG_TILELENGTH, uint32_t(tile));
    std::vector<uint8_t> buf(size_t(TIFFTileSize(t)));
    bool ok = true;
    for (int y0 = 0; y0 < h; y0 += tile)
        for (int x0 = 0; x0 < w; x0 += tile) {
            for (int y = 0; y < tile; ++y)
                for (int x = 0; x < tile; ++x) {
                    uint8_t* p = &buf[size_t(y * tile + x) * 3];
                    p[0] = uint8_t(5 * (x0 + x)), p[1] = uint8_t(7 * (y0 + y)), p[2] = 100;
                }
            ok = ok && TIFFWriteTile(t, buf.data(), uint32_t(x0), uint32_t(y0), 0, 0) > 0;
        }
    TIFFClose(t);
    return ok;
}

inline void Put16(std::string& s, uint32_t v) {
    s += char(v & 255), s += char(v >> 8 & 255);
}
inline void Put32(std::string& s, uint32_t v) {
    Put16(s, v & 0xFFFF), Put16(s, v >> 16);
}

// A grey TIFF whose one deflate strip claims w x h pixels but holds only the
// first row: a few hundred bytes whatever the size it claims. The first
// error comes once that row is decoded.
inline std::string TruncatedTiff(uint32_t w, uint32_t h) {
    std::vector<uint8_t> row(w, 0x80);
    std::vector<uint8_t> packed(compressBound(uLong(w)));
    uLongf packedSize = uLongf(packed.size());
    compress(packed.data(), &packedSize, row.data(), uLong(w));
    std::string s = "II*";
    s += '\0';
    Put32(s, 8);
    const struct {
        uint16_t tag, type;
        uint32_t value;
    } entries[] = {{256, 4, w}, {257, 4, h}, {258, 3, 8},
                   {259, 3, 8}, {262, 3, 1}, {273, 4, 134},
                   {277, 3, 1}, {278, 4, h}, {279, 4, uint32_t(packedSize)},
                   {284, 3, 1}};
    Put16(s, uint16_t(std::size(entries)));
    for (const auto& e : entries) {
        Put16(s, e.tag), Put16(s, e.type), Put32(s, 1);
        Put32(s, e.value);
    }
    Put32(s, 0);
    s.append(packed.begin(), packed.begin() + long(packedSize));
    return s;
}

// A GIF with a 4 x 3 screen and a `fw` x `fh` frame at (left, top) whose
// first two rows are colour 1 and the rest colour 2. Only the first half of
// the file is kept: the frame's later rows are cut off.
inline std::string GifWithLargeFrame(const std::string& path, int left, int top, int fw, int fh) {
    GifColorType colours[4] = {{10, 20, 30}, {200, 0, 0}, {0, 200, 0}, {0, 0, 0}};
    ColorMapObject* map = GifMakeMapObject(4, colours);
    int err = 0;
    GifFileType* gif = EGifOpenFileName(path.c_str(), false, &err);
    if (!gif || !map) return "";
    // Written with a screen that holds the frame; the real one is set below.
    EGifPutScreenDesc(gif, left + fw, top + fh, 8, 0, map);
    EGifPutImageDesc(gif, left, top, fw, fh, false, nullptr);
    std::vector<GifPixelType> line(static_cast<size_t>(fw));
    for (int y = 0; y < fh; ++y) {
        std::fill(line.begin(), line.end(), GifPixelType(y < 2 ? 1 : 2));
        EGifPutLine(gif, line.data(), fw);
    }
    EGifCloseFile(gif, &err);
    GifFreeMapObject(map);
    std::string bytes;
    if (FILE* f = std::fopen(path.c_str(), "rb")) {
        char buf[65536];
        for (size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;)
            bytes.append(buf, n);
        std::fclose(f);
    }
    if (bytes.size() < 13) return "";
    bytes[6] = 4, bytes[7] = 0, bytes[8] = 3, bytes[9] = 0;
    return bytes.substr(0, bytes.size() / 2);
}

// A lossless WebP of one colour in a few dozen bytes whatever its size: every
// prefix code has a single symbol, so no pixel takes a bit.
inline std::string FlatLosslessWebp(int w, int h, uint8_t r, uint8_t g, uint8_t b) {
    std::vector<uint8_t> bits;
    int used = 0;
    auto put = [&](uint32_t v, int n) {
        for (int i = 0; i < n; ++i, ++used) {
            if (used % 8 == 0) bits.push_back(0);
            bits.back() |= uint8_t((v >> i & 1) << (used % 8));
        }
    };
    put(0x2F, 8), put(uint32_t(w - 1), 14), put(uint32_t(h - 1), 14), put(0, 1), put(0, 3);
    put(0, 1), put(0, 1), put(0, 1); // no transform, no colour cache, one set of codes
    for (uint32_t symbol : {uint32_t(g), uint32_t(r), uint32_t(b), 255u, 0u})
        put(1, 1), put(0, 1), put(1, 1), put(symbol, 8); // simple code, one 8-bit symbol
    if (bits.size() % 2) bits.push_back(0);
    std::string s = "RIFF";
    Put32(s, uint32_t(4 + 8 + bits.size()));
    s += "WEBPVP8L";
    Put32(s, uint32_t(bits.size()));
    s.append(bits.begin(), bits.end());
    return s;
}

// A strip RGB TIFF of interleaved samples with an Orientation tag (0: none).
inline bool WriteOrientedTiff(const std::string& path, int w, int h,
                              const std::vector<uint8_t>& rgb, int orientation) {
    TIFF* t = TIFFOpen(path.c_str(), "w");
    if (!t) return false;
    TIFFSetField(t, TIFFTAG_IMAGEWIDTH, uint32_t(w));
    TIFFSetField(t, TIFFTAG_IMAGELENGTH, uint32_t(h));
    TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, 3);
    TIFFSetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
    TIFFSetField(t, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, uint32_t(h));
    if (orientation) TIFFSetField(t, TIFFTAG_ORIENTATION, uint16_t(orientation));
    bool ok = true;
    for (int y = 0; y < h; ++y)
        ok = ok && TIFFWriteScanline(t, const_cast<uint8_t*>(&rgb[size_t(y) * w * 3]), uint32_t(y),
                                     0) == 1;
    TIFFClose(t);
    return ok;
}

// A strip TIFF of `channels` (1: grey, black at 0; 3: RGB) interleaved
// 8-bit samples with an embedded ICC profile.
inline bool WriteTiffWithProfile(const std::string& path, int w, int h, int channels,
                                 const std::vector<uint8_t>& samples,
                                 const std::vector<uint8_t>& icc) {
    TIFF* t = TIFFOpen(path.c_str(), "w");
    if (!t) return false;
    TIFFSetField(t, TIFFTAG_IMAGEWIDTH, uint32_t(w));
    TIFFSetField(t, TIFFTAG_IMAGELENGTH, uint32_t(h));
    TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, channels);
    TIFFSetField(t, TIFFTAG_PHOTOMETRIC, channels == 1 ? PHOTOMETRIC_MINISBLACK : PHOTOMETRIC_RGB);
    TIFFSetField(t, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, uint32_t(h));
    TIFFSetField(t, TIFFTAG_ICCPROFILE, uint32_t(icc.size()), icc.data());
    bool ok = true;
    for (int y = 0; y < h; ++y)
        ok = ok && TIFFWriteScanline(t, const_cast<uint8_t*>(&samples[size_t(y) * w * channels]),
                                     uint32_t(y), 0) == 1;
    TIFFClose(t);
    return ok;
}
