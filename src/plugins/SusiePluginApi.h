/*
 * The image plug-in interface, for plug-in authors and for the host.
 *
 * A plug-in is a shared object named "*.spi" placed in the folder "PlugIn"
 * beside the executable. The host loads it with dlopen(RTLD_NOW | RTLD_LOCAL)
 * and looks its functions up by the names below. Export them with C linkage
 * (SPI_EXPORT does that). The names, argument order and result codes are those
 * of the published Susie plug-in interface; where that interface squeezes an
 * address into a 32-bit value, this one passes a pointer-sized integer
 * (intptr_t / uintptr_t) or the pointer itself.
 *
 * Texts passed either way are UTF-8 and NUL-terminated.
 *
 * Memory handed to the host
 * -------------------------
 * GetPicture hands over two blocks (the BITMAPINFO and the pixel rows), and
 * GetPictureInfo may hand over a text block (SusiePictureInfo::hInfo). The
 * plug-in allocates each of them with LocalAlloc, declared below. LocalAlloc,
 * LocalSize, LocalLock, LocalUnlock and LocalFree are the host's own: the host
 * program exports them and the dynamic linker binds the plug-in's calls to
 * them when the host loads the plug-in, so a plug-in needs no library for
 * them (and cannot be loaded by a program that does not provide them). The
 * host keeps a record of every block it handed out; a handle it did not make
 * is neither read nor freed, so a picture in memory from malloc, new or a
 * static buffer is refused. A plug-in never frees a block it has handed over.
 *
 * Result codes are the SPI_* values below.
 */
#ifndef QMARU_SUSIE_PLUGIN_API_H
#define QMARU_SUSIE_PLUGIN_API_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#if defined(_WIN32) && !defined(_WIN64)
#define SPI_CALL __stdcall
#else
#define SPI_CALL
#endif

#if defined(_WIN32)
#define SPI_VISIBLE __declspec(dllexport)
#else
#define SPI_VISIBLE __attribute__((visibility("default")))
#endif

#ifdef __cplusplus
#define SPI_EXPORT extern "C" SPI_VISIBLE
#else
#define SPI_EXPORT SPI_VISIBLE
#endif

/* Result codes of every export. */
enum {
    SPI_NO_FUNCTION = -1, /* the function is not implemented */
    SPI_ALL_RIGHT = 0,    /* success */
    SPI_ABORT = 1,        /* the progress callback asked to stop */
    SPI_NOT_SUPPORT = 2,  /* unknown format */
    SPI_OUT_OF_ORDER = 3, /* broken data */
    SPI_NO_MEMORY = 4,    /* a block could not be allocated */
    SPI_MEMORY_ERROR = 5, /* memory error */
    SPI_FILE_READ_ERROR = 6,
    SPI_WINDOW_ERROR = 7, /* a window could not be opened (not used here) */
    SPI_OTHER_ERROR = 8   /* internal error, or a null argument */
};

/* Low bits of the `flag` argument: where the input comes from. */
enum {
    SPI_INPUT_FILE = 0,   /* buf is a path, len the offset of the data in the file */
    SPI_INPUT_MEMORY = 1, /* buf is the address of the data, len its size in bytes */
    SPI_INPUT_MASK = 7
};

/*
 * Bits this host adds to the `flag` of GetPicture and GetPictureInfo when the
 * user has chosen to see pictures as stored. Without them the shipped
 * plug-ins turn a picture upright as its file records (EXIF or TIFF
 * orientation, HEIF transformations) and convert it from its embedded colour
 * profile to sRGB. Other plug-ins may ignore them.
 */
enum {
    SPI_KEEP_ORIENTATION = 0x100, /* hand the pixels over as stored */
    SPI_KEEP_COLOURS = 0x200      /* take the samples as sRGB, profile or not */
};

/* Size of the head buffer that IsSupported receives. */
#define SPI_HEAD_BYTES 2048

/* Handles of local memory: the address of the first usable byte. */
typedef void* HLOCAL;

enum {
    LMEM_FIXED = 0x0000,
    LMEM_MOVEABLE = 0x0002, /* accepted; blocks never move */
    LMEM_ZEROINIT = 0x0040, /* accepted; blocks are always zero-filled */
    LHND = LMEM_MOVEABLE | LMEM_ZEROINIT,
    LPTR = LMEM_FIXED | LMEM_ZEROINIT
};

/* Provided by the host program, bound when the plug-in is loaded. */
#if defined(_WIN32)
#define SPI_HOST_CALL
#else
#define SPI_HOST_CALL __attribute__((visibility("default")))
#endif

/* A zero-filled block of `bytes` bytes, or null. */
SPI_HOST_CALL HLOCAL LocalAlloc(unsigned flags, size_t bytes);
/* Usable size given to LocalAlloc; 0 for null or a block the host did not make. */
SPI_HOST_CALL size_t LocalSize(HLOCAL h);
/* The block's first byte; null for a block the host did not make. */
SPI_HOST_CALL void* LocalLock(HLOCAL h);
/* Always 0; blocks stay where they are. */
SPI_HOST_CALL int LocalUnlock(HLOCAL h);
/* Releases a block; returns null on success and `h` itself when the block is
 * not one the host made (it is then left alone). */
SPI_HOST_CALL HLOCAL LocalFree(HLOCAL h);

/*
 * Picture information. On the original 32-bit platform the record is 26 bytes
 * with a 4-byte handle at offset 22; here the handle is pointer-sized, so the
 * record is 22 + sizeof(void*) bytes (30 on 64-bit systems), packed.
 */
#pragma pack(push, 1)
typedef struct SusiePictureInfo {
    int32_t left, top;     /* position of the picture */
    int32_t width, height; /* size in pixels */
    uint16_t x_density;    /* pixels per metre, 0 if unknown */
    uint16_t y_density;
    int16_t colorDepth; /* bits per pixel */
    HLOCAL hInfo;       /* text information (LocalAlloc), or null; the receiver frees it */
} SusiePictureInfo;

/* The header at the start of the picture block GetPicture hands over: the
 * documented 40-byte Windows BITMAPINFOHEADER, followed by the colour table
 * for depths of 8 bits or fewer. Supported depths: 1, 2, 4, 8, 16, 24, 32;
 * compression 0 (BI_RGB), or 3 (bit fields) for 16 and 32 bits. */
typedef struct SpiBitmapInfoHeader {
    uint32_t biSize; /* 40 */
    int32_t biWidth;
    int32_t biHeight; /* positive: bottom row first; negative: top row first */
    uint16_t biPlanes;
    uint16_t biBitCount;
    uint32_t biCompression;
    uint32_t biSizeImage;
    int32_t biXPelsPerMeter;
    int32_t biYPelsPerMeter;
    uint32_t biClrUsed;
    uint32_t biClrImportant;
} SpiBitmapInfoHeader;
#pragma pack(pop)

/* Progress callback: return non-zero to ask the plug-in to stop. This host
 * passes none (null). */
typedef int(SPI_CALL* SPI_PROGRESS)(int nNum, int nDenom, intptr_t lData);

/*
 * The exports. A plug-in that reads pictures implements at least
 * GetPluginInfo, IsSupported, GetPictureInfo and GetPicture; the others may be
 * left out (the host keeps their addresses and never calls them).
 *
 * GetPluginInfo(infono, buf, buflen): writes a NUL-terminated text of at most
 *   buflen - 1 bytes and returns its length, or 0 when there is no such text.
 *   infono 0: interface version: "00IN" reads single pictures, "00IM" multi-
 *   picture formats (both are kept by the host); "00AM" (archives) and other
 *   kinds are left out. 1: a line about the plug-in. 2n+2: the file pattern
 *   of format n ("*.tif;*.tiff"); 2n+3: its description ("TIFF file").
 *   The host reads at most 64 formats from one plug-in.
 * IsSupported(filename, dw): dw is the address of a SPI_HEAD_BYTES buffer that
 *   holds the first bytes of the file, zero-filled past the end of a shorter
 *   file. Return exactly 1 to accept the file, 0 to refuse.
 * GetPictureInfo(buf, len, flag, lpInfo): fill *lpInfo; SPI_ALL_RIGHT on
 *   success. With flag SPI_INPUT_FILE, len is the offset at which the picture
 *   begins in the file (the host tries 0, then 128).
 * GetPicture(buf, len, flag, pHBInfo, pHBm, callback, lData): decode, store a
 *   LocalAlloc block holding SpiBitmapInfoHeader and colour table in *pHBInfo
 *   and one holding the pixel rows (each padded to 4 bytes) in *pHBm, return
 *   SPI_ALL_RIGHT. On any other result store nothing the host must free.
 */
/*
 * Optional exports this host asks for when a plug-in has them (they are no
 * part of the published interface; other hosts never call them):
 *
 * GetPictureMemory(buf, len, flag, bytes): the most bytes GetPicture holds at
 *   once for this file (its decoder's buffers and the blocks it hands over),
 *   told from the file's header without decoding it; SPI_ALL_RIGHT when
 *   *bytes is set. A batch counts it against its memory budget; without it
 *   the host counts twice the picture's size from GetPictureInfo.
 * GetPictureRegion(buf, len, flag, want, got, pHBInfo, pHBm, callback, lData):
 *   as GetPicture, for a caller that needs only the part `want` of the picture
 *   (in pixels of the picture GetPicture would hand over; it may reach past
 *   the picture's edges) and that part no larger than minWidth x minHeight:
 *   the plug-in may hand over a smaller picture (a thumbnail the file holds)
 *   or only a part of the picture (the tiles the part touches), as long as
 *   it shows all of `want` that lies in the picture. *got says which part of
 *   the full picture the handed-over picture shows (scaled to its size) and
 *   the full picture's size.
 * GetPluginThreading(): SPI_THREADS_PARALLEL when the plug-in's exports may
 *   run on several threads at once, each for its own file. Without it, or
 *   with any other answer, the host calls the plug-in from one thread at a
 *   time.
 */
enum { SPI_THREADS_PARALLEL = 1 };

typedef struct SpiRegionRequest {
    int32_t left, top, right, bottom; /* the part needed */
    int32_t minWidth, minHeight;      /* the least size it may come at (0: full size) */
} SpiRegionRequest;

typedef struct SpiRegionAnswer {
    int32_t left, top, right, bottom; /* the part the picture shows */
    int32_t fullWidth, fullHeight;    /* the whole picture's size */
} SpiRegionAnswer;

typedef int(SPI_CALL* SPI_GetPluginInfo)(int infono, char* buf, int buflen);
typedef int(SPI_CALL* SPI_IsSupported)(const char* filename, uintptr_t dw);
typedef int(SPI_CALL* SPI_GetPictureInfo)(const char* buf, long len, unsigned flag,
                                          SusiePictureInfo* lpInfo);
typedef int(SPI_CALL* SPI_GetPicture)(const char* buf, long len, unsigned flag, HLOCAL* pHBInfo,
                                      HLOCAL* pHBm, SPI_PROGRESS lpPrgressCallback, intptr_t lData);
typedef int(SPI_CALL* SPI_GetPreview)(const char* buf, long len, unsigned flag, HLOCAL* pHBInfo,
                                      HLOCAL* pHBm, SPI_PROGRESS lpPrgressCallback, intptr_t lData);
typedef int(SPI_CALL* SPI_GetArchiveInfo)(const char* buf, long len, unsigned flag, HLOCAL* lphInf);
typedef int(SPI_CALL* SPI_GetFileInfo)(const char* buf, long len, const char* filename,
                                       unsigned flag, void* lpInfo);
typedef int(SPI_CALL* SPI_GetFile)(const char* src, long len, char* dest, unsigned flag,
                                   SPI_PROGRESS prgressCallback, intptr_t lData);
typedef int(SPI_CALL* SPI_ConfigurationDlg)(void* parent, int fnc);
typedef int(SPI_CALL* SPI_GetPictureMemory)(const char* buf, long len, unsigned flag,
                                            uint64_t* bytes);
typedef int(SPI_CALL* SPI_GetPluginThreading)(void);
typedef int(SPI_CALL* SPI_GetPictureRegion)(const char* buf, long len, unsigned flag,
                                            const SpiRegionRequest* want, SpiRegionAnswer* got,
                                            HLOCAL* pHBInfo, HLOCAL* pHBm,
                                            SPI_PROGRESS lpPrgressCallback, intptr_t lData);

#ifdef __cplusplus
}
#endif

#endif /* QMARU_SUSIE_PLUGIN_API_H */
