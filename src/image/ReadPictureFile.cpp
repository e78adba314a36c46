/*
 * Picks a reader from a file's first bytes, then has the path opened afresh for the actual read.
 * Built-in formats come first, then the registered fallback, and last the extension, tried only
 * for unknown content. Pictures from each route pass through Widened, and failures travel in the
 * same PictureRead.
 */
#include "image/ReadPicture.h"
#include "image/ReadPictureStream.h"

#include "platform/Paths.h"
#include "platform/RegularFile.h"

#include <string>

namespace {
PictureFileReader g_pfnFallbackReader = nullptr;

// Null means the kind, Unknown included, has no reader here, which sends the caller on to the
// fallback.
StreamReader BuiltInReader(PictureKind kind) {
    switch (kind) {
    case PictureKind::Jpeg:
        return ReadJpegPicture;
    case PictureKind::Png:
        return ReadPngPicture;
    case PictureKind::Bmp:
        return ReadBmpPicture;
    default:
        return nullptr;
    }
}

// The reader a name promises, for content that no signature gave away.
StreamReader ReaderByExtension(const char* path) {
    const char* ext = FindExtension(path);
    if (!ext) return nullptr;
    const std::string e = ext;
    if (EqualsNoCase(e, ".bmp")) return ReadBmpPicture;
    if (EqualsNoCase(e, ".png")) return ReadPngPicture;
    if (EqualsNoCase(e, ".jpg") || EqualsNoCase(e, ".jpeg") || EqualsNoCase(e, ".jfif"))
        return ReadJpegPicture;
    return nullptr;
}

// Only the picture is replaced, so partial survives widening; a null from TakeAs24 becomes
// TooLarge, and a read that already failed keeps its own problem.
PictureRead Widened(PictureRead read) {
    if (!read.picture) return read;
    read.picture = TakeAs24(read.picture);
    if (!read.picture) read.problem = PictureProblem::TooLarge;
    return read;
}
} // namespace

void SetFallbackPictureReader(PictureFileReader reader) {
    g_pfnFallbackReader = reader;
}

PictureRead ReadPictureFileWithReason(const char* path, ReadOptions options) {
    if (!path) return PictureRead::Failed(PictureProblem::Unreadable);
    std::FILE* probe = OpenRegularFile(path);
    if (!probe) return PictureRead::Failed(PictureProblem::Unreadable);
    unsigned char head[64];
    // A file shorter than 64 bytes is no error: got tells the sniffer how much of head was filled,
    // the rest being uninitialised.
    const size_t got = std::fread(head, 1, sizeof head, probe);
    const bool readError = std::ferror(probe) != 0;
    std::fclose(probe);
    if (readError) return PictureRead::Failed(PictureProblem::Unreadable);
    const PictureKind kind = SniffPictureKind(head, got);

    if (StreamReader reader = BuiltInReader(kind))
        return Widened(ReadFileThrough(path, reader, options));
    if (g_pfnFallbackReader) {
        PictureRead read = g_pfnFallbackReader(path, options);
        // Only NotAPicture without a picture lets the search go on; another problem, such as
        // Damaged, is the final answer.
        if (read.picture || read.problem != PictureProblem::NotAPicture) return Widened(read);
    }
    if (kind != PictureKind::Unknown) {
        PictureRead read = PictureRead::Failed(PictureProblem::NoPlugin);
        read.kind = PictureKindName(kind);
        return read;
    }
    if (StreamReader reader = ReaderByExtension(path)) {
        PictureRead read = Widened(ReadFileThrough(path, reader, options));
        // A name is no evidence: what its reader cannot make sense of is
        // simply not a picture.
        if (!read.picture && read.problem == PictureProblem::Damaged)
            read.problem = PictureProblem::NotAPicture;
        // Other problems, such as TooLarge or Unreadable, go back unchanged.
        return read;
    }
    return PictureRead::Failed(PictureProblem::NotAPicture);
}

HDIB ReadPictureFile(const char* path, ReadOptions options) {
    return ReadPictureFileWithReason(path, options).picture;
}
