// What every shipped plug-in needs around its decoder: reading the input,
// answering GetPluginInfo, and handing a 24-bit picture to the host.
#pragma once

#include "image/BgrRows.h"
#include "plugins/SusiePluginApi.h"

#include <cstdint>
#include <vector>

namespace spi {

// No picture a plug-in hands over may have more pixel bytes than this, and no
// input file larger than kMaxInputBytes is read.
constexpr uint64_t kMaxPictureBytes = uint64_t(1) << 30;
constexpr uint64_t kMaxInputBytes = uint64_t(1) << 29;

// The bytes a call is about: a file from an offset, or a block in memory.
struct Input {
    const uint8_t* data = nullptr;
    size_t size = 0;
    std::vector<uint8_t> owned;
};
// False when the file cannot be read, the offset lies outside it, or the
// input is too large.
bool LoadInput(const char* buf, long len, unsigned flag, Input& in);

// GetPluginInfo over a fixed table: texts[0] the version, texts[1] the about
// line, then pattern and description of each format.
int AnswerInfo(int infono, char* buf, int buflen, const char* const* texts, int count);

// A 24-bit bottom-up picture being handed to the host.
class Picture24 {
  public:
    // Allocates both blocks; ok() is false when the size is refused or memory
    // is short. With `room32` the pixel block holds 4 bytes a pixel, so that
    // a decoder can write 32-bit rows into it and PackFrom32 can turn them
    // into the picture's rows in place, with no second buffer.
    Picture24(int width, int height, bool room32 = false);
    ~Picture24();
    bool ok() const { return m_info && m_bits; }
    int Width() const { return m_width; }
    int Height() const { return m_height; }
    // Exchanges the two pictures, blocks and sizes.
    void Swap(Picture24& other);
    // Row y counted from the top; 3 bytes blue, green, red per pixel.
    uint8_t* Row(int y) const;
    // All rows, for the core's colour and orientation code (qmaru_look); no
    // rows when the picture could not be made.
    BgrRows Rows() const {
        return ok() ? BgrRows{Row(0), -ptrdiff_t(m_stride), m_width, m_height} : BgrRows{};
    }
    void Fill(uint8_t r, uint8_t g, uint8_t b);
    // The pixel block (room32: width x 4 bytes a row, bottom row first).
    uint8_t* Bits() const { return static_cast<uint8_t*>(m_bits); }
    // Turns the 32-bit rows a decoder wrote into Bits() into the picture's
    // 24-bit rows; `pixel(in, out)` gives blue, green, red of one 4-byte
    // pixel. Each 24-bit pixel lies at or before its 32-bit one, and pixels
    // are taken in order, so nothing is overwritten before it is read.
    template <typename F> void PackFrom32(F pixel) {
        const uint8_t* base = Bits();
        for (int r = 0; r < m_height; ++r) {
            const uint8_t* s = base + size_t(r) * size_t(m_width) * 4;
            uint8_t* d = Bits() + size_t(r) * m_stride;
            for (int x = 0; x < m_width; ++x, s += 4, d += 3) {
                uint8_t bgr[3];
                pixel(s, bgr);
                d[0] = bgr[0], d[1] = bgr[1], d[2] = bgr[2];
            }
        }
    }
    // Gives both blocks to the host; the object no longer owns them.
    int HandOver(HLOCAL* phInfo, HLOCAL* phBits);

  private:
    int m_width, m_height;
    size_t m_stride = 0;
    HLOCAL m_info = nullptr;
    HLOCAL m_bits = nullptr;
};

// True when a picture of this size may be made (`bytesPerPixel` 4: also
// with room for 32-bit decoding).
bool AcceptableSize(int64_t width, int64_t height, int bytesPerPixel = 3);

// The pixel block of a 24-bit picture (`room32`: with room for 32-bit
// decoding, as Picture24 makes it).
inline uint64_t PictureBytes(int64_t width, int64_t height, bool room32 = false) {
    const uint64_t stride = (uint64_t(width) * 3 + 3) & ~uint64_t(3);
    const uint64_t row = room32 && uint64_t(width) * 4 > stride ? uint64_t(width) * 4 : stride;
    return row * uint64_t(height);
}

// Whether the host asks for the picture turned and in sRGB as its file
// records (it may ask for it as stored: SPI_KEEP_ORIENTATION,
// SPI_KEEP_COLOURS).
inline bool WantsOrientation(unsigned flag) {
    return (flag & SPI_KEEP_ORIENTATION) == 0;
}
inline bool WantsColours(unsigned flag) {
    return (flag & SPI_KEEP_COLOURS) == 0;
}

// Replaces `pic` with its upright form for orientation 2 to 8 (1 and other
// values leave it). False when the new picture cannot be made; `pic` is then
// as it was.
bool MakeUpright(Picture24& pic, int orientation);

// Fills the picture information of a 24-bit picture.
void FillInfo(SusiePictureInfo* info, int width, int height);

// Asks the callback whether to go on (num of denom done): false to stop.
bool Progress(SPI_PROGRESS callback, int num, int denom, intptr_t data);

// Red, green, blue over white with alpha a (not premultiplied).
inline uint8_t OverWhite(unsigned c, unsigned a) {
    return uint8_t((c * a + 255u * (255u - a) + 127u) / 255u);
}

} // namespace spi
