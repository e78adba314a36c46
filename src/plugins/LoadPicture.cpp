#include "plugins/SusiePluginHost.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <new>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr long kSecondOffset = 128; // data behind a 128-byte header

// Reads the first bytes of a regular file into `head` (zero-filled past a
// shorter file). False when it cannot be opened or read.
bool ReadHead(const char* path, char* head, size_t bytes) {
    // O_NONBLOCK: opening a FIFO must not wait for a writer.
    const int fd = open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return false;
    struct stat st;
    bool ok = fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    size_t got = 0;
    while (ok && got < bytes) {
        const ssize_t n = read(fd, head + got, bytes - got);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) ok = false;
        if (n <= 0) break;
        got += size_t(n);
    }
    close(fd);
    return ok;
}

// The reader's choice as the plug-ins' flag bits; none by default, so that
// plug-ins which know nothing of them see the flag they always saw.
unsigned LookFlags(ReadOptions use) {
    return (use.orientation ? 0u : unsigned(SPI_KEEP_ORIENTATION)) |
           (use.colorProfile ? 0u : unsigned(SPI_KEEP_COLOURS));
}

} // namespace

int CSusiePluginHost::LoadPicture(const char* path, HLOCAL* phInfo, HLOCAL* phBits,
                                  SusiePictureInfo* info, int* refusal,
                                  const SpiRegionRequest* want, SpiRegionAnswer* got,
                                  ReadOptions options) {
    int firstRefusal = SPI_NOT_SUPPORT;
    if (!path || !phInfo || !phBits) return SPI_OTHER_ERROR;
    std::unique_ptr<char[]> head(new (std::nothrow) char[SPI_HEAD_BYTES]());
    if (!head) return SPI_FILE_READ_ERROR;
    if (!ReadHead(path, head.get(), SPI_HEAD_BYTES)) return SPI_FILE_READ_ERROR;

    const unsigned flag = LookFlags(options);
    for (size_t i = 0; i < m_aPlugins.size(); ++i) {
        const CSusiePlugin& p = m_aPlugins[i];
        const CSusiePlugin::Calling hold(p);
        if (!p.m_pIsSupported || p.m_pIsSupported(path, uintptr_t(head.get())) != 1) continue;
        // One try at `offset`: the part asked for from a plug-in that reads
        // parts, else the whole picture (an answer of zeros says so).
        const auto decode = [&](long offset) {
            // Cleared before each call, so a plug-in that claims success without
            // setting them cannot hand over what an earlier plug-in left there.
            *phInfo = *phBits = nullptr;
            if (got) *got = SpiRegionAnswer{};
            if (want && got && p.m_pGetPictureRegion)
                return p.m_pGetPictureRegion(path, offset, flag, want, got, phInfo, phBits,
                                             m_pProgressCallback, m_lCallbackData);
            return p.m_pGetPicture(path, offset, flag, phInfo, phBits, m_pProgressCallback,
                                   m_lCallbackData);
        };
        int r = SPI_NO_FUNCTION;
        if (p.m_pGetPicture) {
            r = decode(0);
            if (r != SPI_ALL_RIGHT && r != SPI_ABORT) r = decode(kSecondOffset);
        }
        if (r != SPI_ALL_RIGHT) {
            // The head was readable and the plug-in knew it: a file it then
            // calls unknown or unreadable broke off or is broken further in.
            if (firstRefusal == SPI_NOT_SUPPORT)
                firstRefusal =
                    r == SPI_NOT_SUPPORT || r == SPI_FILE_READ_ERROR ? SPI_OUT_OF_ORDER : r;
            continue;
        }
        if (!LocalLock(*phInfo) || !LocalLock(*phBits)) {
            // Success with a handle missing, or one the host did not make, is
            // this plug-in's failure; a block of ours among them is freed here
            // (the caller never sees it), a foreign one is left alone.
            LocalFree(*phInfo);
            if (*phBits != *phInfo) LocalFree(*phBits);
            *phInfo = *phBits = nullptr;
            continue;
        }
        if (info) {
            std::memset(info, 0, sizeof *info);
            if (p.m_pGetPictureInfo && p.m_pGetPictureInfo(path, 0, flag, info) != SPI_ALL_RIGHT &&
                p.m_pGetPictureInfo(path, kSecondOffset, flag, info) != SPI_ALL_RIGHT)
                // Whatever a failed call left there, its handle is not the caller's to free.
                std::memset(info, 0, sizeof *info);
        }
        m_nLastUsed = int(i);
        return SPI_ALL_RIGHT;
    }
    if (refusal) *refusal = firstRefusal;
    return SPI_NOT_SUPPORT;
}

uint64_t CSusiePluginHost::PictureMemory(const char* path, ReadOptions options) {
    if (!path) return 0;
    std::unique_ptr<char[]> head(new (std::nothrow) char[SPI_HEAD_BYTES]());
    if (!head || !ReadHead(path, head.get(), SPI_HEAD_BYTES)) return 0;
    const unsigned flag = LookFlags(options);
    for (const CSusiePlugin& p : m_aPlugins) {
        const CSusiePlugin::Calling hold(p);
        if (!p.m_pIsSupported || p.m_pIsSupported(path, uintptr_t(head.get())) != 1) continue;
        uint64_t bytes = 0;
        if (p.m_pGetPictureMemory &&
            (p.m_pGetPictureMemory(path, 0, flag, &bytes) == SPI_ALL_RIGHT ||
             p.m_pGetPictureMemory(path, kSecondOffset, flag, &bytes) == SPI_ALL_RIGHT))
            return bytes;
        SusiePictureInfo info = {};
        if (!p.m_pGetPictureInfo ||
            (p.m_pGetPictureInfo(path, 0, flag, &info) != SPI_ALL_RIGHT &&
             p.m_pGetPictureInfo(path, kSecondOffset, flag, &info) != SPI_ALL_RIGHT))
            continue;
        // A text block handed over with the answer is not needed here.
        LocalFree(info.hInfo);
        if (info.width <= 0 || info.height <= 0) continue;
        // The plug-in's own picture and the host's copy of it.
        return 2 * (sizeof(BITMAPINFOHEADER) +
                    uint64_t(DibStride(info.width, 24)) * uint64_t(info.height));
    }
    return 0;
}
