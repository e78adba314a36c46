/*
 * Brings a plug-in's input into memory, limits picture sizes, and builds 24-bit pictures in two
 * LocalAlloc blocks, one for the header and one for the pixels. A Picture24 owns both blocks, and
 * its destructor frees them, until HandOver passes them to the caller. Filling and turning work on
 * those pixels, so HandOver comes last.
 */
#include "PluginCommon.h"

#include "image/Orientation.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace spi {

// Memory input is borrowed, so the caller's buffer must outlive the use of in.data. For a file,
// buf is the path and len the count of leading bytes to skip.
bool LoadInput(const char* buf, long len, unsigned flag, Input& in) {
    if (!buf) return false;
    if ((flag & SPI_INPUT_MASK) == SPI_INPUT_MEMORY) {
        if (len <= 0) return false;
        in.data = reinterpret_cast<const uint8_t*>(buf);
        in.size = size_t(len);
        return true;
    }
    if (len < 0) return false;
    // O_NONBLOCK keeps a FIFO without a writer from hanging the open; S_ISREG then rejects it.
    const int fd = open(buf, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return false;
    struct stat st;
    bool ok = fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > len &&
              uint64_t(st.st_size - len) <= kMaxInputBytes &&
              lseek(fd, off_t(len), SEEK_SET) == off_t(len);
    if (ok) {
        in.owned.resize(size_t(st.st_size - len));
        size_t got = 0;
        // A read may return less than asked. If the file shrinks or an error comes midway, the
        // bytes already read still count as success.
        while (got < in.owned.size()) {
            const ssize_t n = read(fd, in.owned.data() + got, in.owned.size() - got);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            got += size_t(n);
        }
        in.owned.resize(got);
        ok = got > 0;
    }
    close(fd);
    in.data = in.owned.data();
    in.size = in.owned.size();
    return ok;
}

// Cuts long text to fit its terminator: with buflen 8, ten characters become 7, and 7 is returned.
int AnswerInfo(int infono, char* buf, int buflen, const char* const* texts, int count) {
    if (!buf || buflen <= 0 || infono < 0 || infono >= count) return 0;
    const size_t n = std::min(std::strlen(texts[infono]), size_t(buflen - 1));
    std::memcpy(buf, texts[infono], n);
    buf[n] = '\0';
    return int(n);
}

bool AcceptableSize(int64_t width, int64_t height, int bytesPerPixel) {
    if (width <= 0 || height <= 0 || width > INT32_MAX || height > INT32_MAX) return false;
    const uint64_t stride = (uint64_t(width) * uint64_t(bytesPerPixel) + 3) & ~uint64_t(3);
    return stride * uint64_t(height) <= kMaxPictureBytes;
}

Picture24::Picture24(int width, int height, bool room32) : m_width(width), m_height(height) {
    if (!AcceptableSize(width, height, room32 ? 4 : 3)) return;
    m_stride = (size_t(width) * 3 + 3) & ~size_t(3);
    // The extra room changes neither stride nor header: at width 5, 20 bytes a row are reserved
    // but rows stay 16 bytes apart.
    const size_t rowBytes = room32 ? std::max(m_stride, size_t(width) * 4) : m_stride;
    m_info = LocalAlloc(LHND, sizeof(SpiBitmapInfoHeader));
    m_bits = LocalAlloc(LHND, rowBytes * size_t(height));
    if (!ok()) return;
    SpiBitmapInfoHeader h = {};
    h.biSize = sizeof h;
    h.biWidth = width;
    h.biHeight = height;
    h.biPlanes = 1;
    h.biBitCount = 24;
    h.biSizeImage = uint32_t(m_stride * size_t(height));
    std::memcpy(LocalLock(m_info), &h, sizeof h);
}

Picture24::~Picture24() {
    LocalFree(m_info);
    LocalFree(m_bits);
}

void Picture24::Swap(Picture24& other) {
    std::swap(m_width, other.m_width);
    std::swap(m_height, other.m_height);
    std::swap(m_stride, other.m_stride);
    std::swap(m_info, other.m_info);
    std::swap(m_bits, other.m_bits);
}

uint8_t* Picture24::Row(int y) const {
    // Rows are stored bottom first, so in a picture 3 high, y = 0 starts at 2 * m_stride.
    return static_cast<uint8_t*>(m_bits) + size_t(m_height - 1 - y) * m_stride;
}

void Picture24::Fill(uint8_t r, uint8_t g, uint8_t b) {
    for (int y = 0; y < m_height; ++y) {
        uint8_t* p = Row(y);
        for (int x = 0; x < m_width; ++x, p += 3)
            p[0] = b, p[1] = g, p[2] = r;
    }
}

int Picture24::HandOver(HLOCAL* phInfo, HLOCAL* phBits) {
    if (!ok()) return SPI_NO_MEMORY;
    if (!phInfo || !phBits) return SPI_OTHER_ERROR;
    *phInfo = m_info;
    *phBits = m_bits;
    m_info = m_bits = nullptr;
    return SPI_ALL_RIGHT;
}

void FillInfo(SusiePictureInfo* info, int width, int height) {
    if (!info) return;
    std::memset(info, 0, sizeof *info);
    info->width = width;
    info->height = height;
    info->colorDepth = 24;
}

bool Progress(SPI_PROGRESS callback, int num, int denom, intptr_t data) {
    // A nonzero answer from the callback gives false; having no callback means carry on.
    return !callback || callback(num, denom, data) == 0;
}

bool MakeUpright(Picture24& pic, int orientation) {
    // Orientation 1 succeeds with nothing to turn; 0 or less fails.
    if (orientation < 2 || orientation > 8 || !pic.ok()) return orientation >= 1;
    const bool side = OrientationSwapsSides(orientation);
    Picture24 up(side ? pic.Height() : pic.Width(), side ? pic.Width() : pic.Height());
    if (!up.ok()) return false;
    UprightRows(pic.Rows(), orientation, up.Rows());
    // up now holds the old blocks and frees them on return.
    pic.Swap(up);
    return true;
}

} // namespace spi
