// GIF pictures through giflib: the first frame on the logical screen, with
// transparent pixels and the area outside the frame in the background colour.

#include "PluginCommon.h"

#include <algorithm>
#include <cstring>
#include <gif_lib.h>
#include <iterator>
#include <memory>
#include <vector>

namespace {

const char* const kInfo[] = {"00IN", "GIF reader (giflib), first frame", "*.gif", "GIF 画像"};

bool IsGif(const uint8_t* p) {
    return std::memcmp(p, "GIF87a", 6) == 0 || std::memcmp(p, "GIF89a", 6) == 0;
}

struct Reader {
    const uint8_t* data;
    size_t size;
    size_t pos;
};

int ReadBytes(GifFileType* gif, GifByteType* out, int n) {
    auto* r = static_cast<Reader*>(gif->UserData);
    const size_t take = std::min(size_t(n), r->size - r->pos);
    std::memcpy(out, r->data + r->pos, take);
    r->pos += take;
    return int(take);
}

struct GifCloser {
    void operator()(GifFileType* gif) const {
        int err;
        DGifCloseFile(gif, &err);
    }
};
using GifPtr = std::unique_ptr<GifFileType, GifCloser>;

GifPtr Open(const spi::Input& in, Reader& reader) {
    if (in.size < 6 || !IsGif(in.data)) return nullptr;
    reader = {in.data, in.size, 0};
    int err = 0;
    return GifPtr(DGifOpen(&reader, ReadBytes, &err));
}

// Skips extension blocks, noting the transparent index of a graphic control
// block; stops at the first image descriptor. False when there is none.
bool FindFirstImage(GifFileType* gif, int& transparent) {
    transparent = -1;
    for (;;) {
        GifRecordType type;
        if (DGifGetRecordType(gif, &type) != GIF_OK) return false;
        if (type == IMAGE_DESC_RECORD_TYPE) return DGifGetImageDesc(gif) == GIF_OK;
        if (type != EXTENSION_RECORD_TYPE) return false;
        int code = 0;
        GifByteType* block = nullptr;
        if (DGifGetExtension(gif, &code, &block) != GIF_OK) return false;
        if (code == GRAPHICS_EXT_FUNC_CODE && block && block[0] >= 4 && (block[1] & 1))
            transparent = block[4];
        while (block)
            if (DGifGetExtensionNext(gif, &block) != GIF_OK) return false;
    }
}

struct Canvas {
    int width, height;
};

// The logical screen, or the frame's extent when the screen size is missing.
Canvas CanvasOf(const GifFileType* gif) {
    const GifImageDesc& d = gif->Image;
    if (gif->SWidth > 0 && gif->SHeight > 0) return {gif->SWidth, gif->SHeight};
    return {d.Left + d.Width, d.Top + d.Height};
}

int Decode(const spi::Input& in, HLOCAL* phInfo, HLOCAL* phBits, SPI_PROGRESS cb, intptr_t data) {
    Reader reader;
    GifPtr gif = Open(in, reader);
    if (!gif) return SPI_NOT_SUPPORT;
    int transparent;
    if (!FindFirstImage(gif.get(), transparent)) return SPI_OUT_OF_ORDER;
    const GifImageDesc& d = gif->Image;
    const ColorMapObject* map = d.ColorMap ? d.ColorMap : gif->SColorMap;
    if (!map || d.Width <= 0 || d.Height <= 0) return SPI_OUT_OF_ORDER;
    const Canvas c = CanvasOf(gif.get());
    spi::Picture24 pic(c.width, c.height);
    if (!pic.ok()) return SPI_NO_MEMORY;

    // Without a global colour table there is no background colour: white.
    GifColorType bg = {255, 255, 255};
    if (gif->SColorMap && gif->SBackGroundColor < gif->SColorMap->ColorCount)
        bg = gif->SColorMap->Colors[gif->SBackGroundColor];
    pic.Fill(bg.Red, bg.Green, bg.Blue);

    std::vector<GifPixelType> line(size_t(d.Width));
    auto putLine = [&](int y) {
        const int cy = d.Top + y;
        if (cy < 0 || cy >= c.height) return;
        uint8_t* row = pic.Row(cy);
        for (int x = 0; x < d.Width; ++x) {
            const int cx = d.Left + x;
            const int i = line[size_t(x)];
            if (cx >= c.width || i == transparent || i >= map->ColorCount) continue;
            const GifColorType& col = map->Colors[i];
            uint8_t* p = row + 3 * cx;
            p[0] = col.Blue, p[1] = col.Green, p[2] = col.Red;
        }
    };
    // Only the frame's rows that land on the screen are decoded: decoding
    // stops after the last of them, and a frame beside or below the screen is
    // not decoded at all (its lines could be 65535 pixels each, to no end).
    int visibleRows = d.Left < c.width ? std::max(0, std::min(d.Height, c.height - d.Top)) : 0;
    static const int kStart[] = {0, 4, 2, 1}, kStep[] = {8, 8, 4, 2};
    const int passes = d.Interlace ? 4 : 1;
    for (int pass = 0; pass < passes && visibleRows > 0; ++pass) {
        if (!spi::Progress(cb, pass, passes, data)) return SPI_ABORT;
        const int start = d.Interlace ? kStart[pass] : 0, step = d.Interlace ? kStep[pass] : 1;
        for (int y = start; y < d.Height && visibleRows > 0; y += step) {
            if (DGifGetLine(gif.get(), line.data(), d.Width) != GIF_OK) return SPI_OUT_OF_ORDER;
            if (d.Top + y < c.height) --visibleRows;
            putLine(y);
        }
    }
    return pic.HandOver(phInfo, phBits);
}

// Opens the file as far as its first frame and hands `answer` what the
// header tells; the plug-in's status otherwise.
template <class Answer> int ReadHeader(const char* buf, long len, unsigned flag, Answer answer) {
    spi::Input in;
    if (!spi::LoadInput(buf, len, flag, in)) return SPI_FILE_READ_ERROR;
    Reader reader;
    GifPtr gif = Open(in, reader);
    if (!gif) return SPI_NOT_SUPPORT;
    int transparent;
    if (!FindFirstImage(gif.get(), transparent)) return SPI_OUT_OF_ORDER;
    answer(in, gif.get(), CanvasOf(gif.get()));
    return SPI_ALL_RIGHT;
}

} // namespace

SPI_EXPORT int GetPluginInfo(int infono, char* buf, int buflen) {
    return spi::AnswerInfo(infono, buf, buflen, kInfo, int(std::size(kInfo)));
}

SPI_EXPORT int IsSupported(const char*, uintptr_t dw) {
    return dw && IsGif(reinterpret_cast<const uint8_t*>(dw)) ? 1 : 0;
}

SPI_EXPORT int GetPictureInfo(const char* buf, long len, unsigned flag, SusiePictureInfo* info) {
    if (!info) return SPI_OTHER_ERROR;
    return ReadHeader(buf, len, flag, [info](const spi::Input&, GifFileType*, const Canvas& c) {
        spi::FillInfo(info, c.width, c.height);
    });
}

// The file, the screen-sized picture and one line of the first frame.
SPI_EXPORT int GetPictureMemory(const char* buf, long len, unsigned flag, uint64_t* bytes) {
    if (!bytes) return SPI_OTHER_ERROR;
    return ReadHeader(
        buf, len, flag, [bytes](const spi::Input& in, GifFileType* gif, const Canvas& c) {
            *bytes = in.size + spi::PictureBytes(c.width, c.height) + uint64_t(gif->Image.Width);
        });
}

SPI_EXPORT int GetPluginThreading() {
    return SPI_THREADS_PARALLEL;
}

SPI_EXPORT int GetPicture(const char* buf, long len, unsigned flag, HLOCAL* phInfo, HLOCAL* phBits,
                          SPI_PROGRESS cb, intptr_t data) {
    if (!phInfo || !phBits) return SPI_OTHER_ERROR;
    spi::Input in;
    if (!spi::LoadInput(buf, len, flag, in)) return SPI_FILE_READ_ERROR;
    return Decode(in, phInfo, phBits, cb, data);
}
