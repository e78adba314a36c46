// A configurable plug-in for the host's tests. It reads "TPIC" pictures: the
// bytes "TPIC", width and height as 16-bit little-endian numbers, then the
// pixels as red, green, blue, top row first. Compile definitions pick its
// behaviour (see CMakeLists.txt). Every call is written to a log that the
// tests read through TestCallLog.

#include "PluginCommon.h"

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <mutex>
#include <string>
#include <sys/mman.h>
#include <thread>
#include <unistd.h>

#ifndef TP_VERSION
#define TP_VERSION "00IN"
#endif
#ifndef TP_SUPPORTED_ANSWER
#define TP_SUPPORTED_ANSWER 1
#endif
// 0 decodes; 1 fails as broken data; 2 answers "stopped by the callback";
// 3 hands over a header that claims more pixels than its block holds;
// 4 claims success and hands over nothing; 5 hands over blocks from malloc;
// 6 hands over a block that starts a page after an inaccessible one; 7 and 8
// claim success with only the header or only the pixel block.
#ifndef TP_DECODE
#define TP_DECODE 0
#endif
// TP_MEET: each GetPicture waits up to half a second for a second one to be
// running at the same time, and counts the most that ran at once.
// TP_PARALLEL: declares itself safe on several threads at once.

namespace {

std::mutex g_logLock;
std::string g_log;
uint8_t g_head[SPI_HEAD_BYTES];
std::atomic<int> g_inside{0}, g_most{0};

void Log(const std::string& call) {
    std::lock_guard hold(g_logLock);
    g_log += call;
}

// Inside GetPicture while it lives.
class Meeting {
  public:
    Meeting() {
#ifdef TP_MEET
        const int now = ++g_inside;
        int most = g_most;
        while (now > most && !g_most.compare_exchange_weak(most, now)) {
        }
        for (int i = 0; i < 500 && g_inside < 2; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        most = g_most;
        while (g_inside > most && !g_most.compare_exchange_weak(most, g_inside)) {
        }
#endif
    }
    ~Meeting() {
#ifdef TP_MEET
        --g_inside;
#endif
    }
};

#if defined(TP_THREE_FORMATS)
const char* const kInfo[] = {TP_VERSION,     "three formats", "*.gif", "GIF file",
                             "*.tif;*.tiff", "TIFF file",     "*.pic", "PIC file"};
#elif defined(TP_PIPE_TEXT)
const char* const kInfo[] = {TP_VERSION, "pipes", "*.p|p", "Pipe|picture"};
#else
const char* const kInfo[] = {TP_VERSION, "test plug-in", "*.tpic", "Test picture"};
#endif

bool IsTpic(const uint8_t* p) {
    return std::memcmp(p, "TPIC", 4) == 0;
}

struct Tpic {
    int width = 0, height = 0;
    const uint8_t* pixels = nullptr;
};

bool Parse(const spi::Input& in, Tpic& t) {
    if (in.size < 8 || !IsTpic(in.data)) return false;
    t.width = in.data[4] | in.data[5] << 8;
    t.height = in.data[6] | in.data[7] << 8;
    t.pixels = in.data + 8;
    return t.width > 0 && t.height > 0 && in.size - 8 >= size_t(t.width) * size_t(t.height) * 3;
}

// Memory the host did not make, handed over by the hostile variants. The
// plug-in keeps it and frees it itself, on the next call or when unloaded.
void* g_foreign = nullptr;
void* g_pages = nullptr;
size_t g_pagesBytes = 0;

void ReleaseForeign() {
    std::free(g_foreign);
    g_foreign = nullptr;
    if (g_pages) munmap(g_pages, g_pagesBytes);
    g_pages = nullptr;
}

__attribute__((destructor)) void Unloaded() {
    ReleaseForeign();
}

// A picture header that a host reading it would take for a 1x1 picture.
void WriteHeader(void* at) {
    SpiBitmapInfoHeader h = {};
    h.biSize = sizeof h;
    h.biWidth = h.biHeight = 1;
    h.biPlanes = 1;
    h.biBitCount = 24;
    std::memcpy(at, &h, sizeof h);
}

int HandOverForeign(HLOCAL* phInfo, HLOCAL* phBits) {
    ReleaseForeign();
    if (TP_DECODE == 5) {
        g_foreign = std::calloc(1, 64);
        if (!g_foreign) return SPI_NO_MEMORY;
        WriteHeader(g_foreign);
        *phInfo = *phBits = g_foreign;
        return SPI_ALL_RIGHT;
    }
    // Two pages, the first inaccessible: reading anything before the handle faults.
    g_pagesBytes = 2 * size_t(sysconf(_SC_PAGESIZE));
    g_pages =
        mmap(nullptr, g_pagesBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (g_pages == MAP_FAILED) return g_pages = nullptr, SPI_NO_MEMORY;
    mprotect(g_pages, g_pagesBytes / 2, PROT_NONE);
    void* page = static_cast<char*>(g_pages) + g_pagesBytes / 2;
    WriteHeader(page);
    *phInfo = *phBits = page;
    return SPI_ALL_RIGHT;
}

} // namespace

SPI_EXPORT int TestMostAtOnce() {
    return g_most;
}
#ifdef TP_PARALLEL
SPI_EXPORT int GetPluginThreading() {
    return SPI_THREADS_PARALLEL;
}
#endif
SPI_EXPORT const char* TestCallLog() {
    return g_log.c_str();
}
SPI_EXPORT void TestClearLog() {
    g_log.clear();
}
SPI_EXPORT const uint8_t* TestLastHead() {
    return g_head;
}

#ifndef TP_NO_INFO
SPI_EXPORT int GetPluginInfo(int infono, char* buf, int buflen) {
#ifdef TP_ENDLESS
    if (infono > 0) return spi::AnswerInfo(0, buf, buflen, infono % 2 ? kInfo + 3 : kInfo + 2, 1);
#endif
    return spi::AnswerInfo(infono, buf, buflen, kInfo, int(std::size(kInfo)));
}
#endif

SPI_EXPORT int IsSupported(const char*, uintptr_t dw) {
    Log("S;");
    const auto* head = reinterpret_cast<const uint8_t*>(dw);
    std::memcpy(g_head, head, sizeof g_head);
    return IsTpic(head) || IsTpic(head + 128) ? TP_SUPPORTED_ANSWER : 0;
}

SPI_EXPORT int GetPictureInfo(const char* buf, long len, unsigned flag, SusiePictureInfo* info) {
    Log("I" + std::to_string(len) + ";");
    spi::Input in;
    Tpic t;
    if (!spi::LoadInput(buf, len, flag, in) || !Parse(in, t)) return SPI_NOT_SUPPORT;
    spi::FillInfo(info, t.width, t.height);
    static const char kText[] = "TPIC test picture";
    info->hInfo = LocalAlloc(LHND, sizeof kText);
    if (info->hInfo) std::memcpy(info->hInfo, kText, sizeof kText);
    return SPI_ALL_RIGHT;
}

SPI_EXPORT int GetPicture(const char* buf, long len, unsigned flag, HLOCAL* phInfo, HLOCAL* phBits,
                          SPI_PROGRESS, intptr_t) {
    Log("P" + std::to_string(len) + ";");
    const Meeting meeting;
    if (TP_DECODE == 1) return SPI_OUT_OF_ORDER;
    if (TP_DECODE == 2) return SPI_ABORT;
    if (TP_DECODE == 4) return SPI_ALL_RIGHT;
    if (TP_DECODE == 5 || TP_DECODE == 6) return HandOverForeign(phInfo, phBits);
    spi::Input in;
    Tpic t;
    if (!spi::LoadInput(buf, len, flag, in)) return SPI_FILE_READ_ERROR;
    if (!Parse(in, t)) return SPI_NOT_SUPPORT;
    if (TP_DECODE == 3) {
        // The header claims the picture's size, the pixel block holds one byte.
        spi::Picture24 pic(t.width, t.height);
        if (pic.HandOver(phInfo, phBits) != SPI_ALL_RIGHT) return SPI_NO_MEMORY;
        LocalFree(*phBits);
        *phBits = LocalAlloc(LHND, 1);
        return SPI_ALL_RIGHT;
    }
    if (TP_DECODE == 7 || TP_DECODE == 8) {
        // A whole picture is made, then one of its blocks is held back.
        spi::Picture24 pic(t.width, t.height);
        HLOCAL info = nullptr, bits = nullptr;
        if (pic.HandOver(&info, &bits) != SPI_ALL_RIGHT) return SPI_NO_MEMORY;
        *(TP_DECODE == 7 ? phInfo : phBits) = TP_DECODE == 7 ? info : bits;
        LocalFree(TP_DECODE == 7 ? bits : info);
        return SPI_ALL_RIGHT;
    }
    spi::Picture24 pic(t.width, t.height);
    if (!pic.ok()) return SPI_NO_MEMORY;
    for (int y = 0; y < t.height; ++y) {
        const uint8_t* s = t.pixels + size_t(y) * size_t(t.width) * 3;
        uint8_t* d = pic.Row(y);
        for (int x = 0; x < t.width; ++x, s += 3, d += 3)
            d[0] = s[2], d[1] = s[1], d[2] = s[0];
    }
    return pic.HandOver(phInfo, phBits);
}
