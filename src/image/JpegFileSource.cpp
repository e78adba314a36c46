/*
 * Feeds the JPEG decoder from an open FILE through a fixed buffer. UseJpegFileSource installs the
 * callbacks; the library then calls InitSource once per picture and FillInputBuffer whenever the
 * buffer runs dry. The file is neither opened nor closed here.
 */
#include "image/JpegFileSource.h"

#include <jerror.h>

namespace {

constexpr size_t kBufferBytes = size_t(64) << 10;

struct FileSource {
    // Must stay first: SourceOf casts the library's pointer back to the whole struct.
    jpeg_source_mgr pub;
    std::FILE* file;
    JOCTET* buffer;
    bool atStart; // nothing read yet: an empty file is an error, not a cut-short one
};

FileSource* SourceOf(j_decompress_ptr cinfo) {
    return reinterpret_cast<FileSource*>(cinfo->src);
}

void InitSource(j_decompress_ptr cinfo) {
    SourceOf(cinfo)->atStart = true;
}

boolean FillInputBuffer(j_decompress_ptr cinfo) {
    FileSource* src = SourceOf(cinfo);
    size_t got = std::fread(src->buffer, 1, kBufferBytes, src->file);
    if (got == 0) {
        // Does not return; the error manager's error_exit takes over.
        if (src->atStart) ERREXIT(cinfo, JERR_INPUT_EMPTY);
        WARNMS(cinfo, JWRN_JPEG_EOF);
        // An end-of-image marker, so the decoder finishes with what it has.
        src->buffer[0] = 0xFF;
        src->buffer[1] = JPEG_EOI;
        got = 2;
    }
    src->pub.next_input_byte = src->buffer;
    src->pub.bytes_in_buffer = got;
    src->atStart = false;
    return TRUE;
}

void SkipInputData(j_decompress_ptr cinfo, long count) {
    if (count <= 0) return;
    jpeg_source_mgr* src = cinfo->src;
    // With 100 bytes buffered, skipping 250 drops those 100, refills and moves 150 into the new
    // data. Past the file's end each refill supplies two bytes, so the loop still finishes.
    while (size_t(count) > src->bytes_in_buffer) {
        count -= long(src->bytes_in_buffer);
        FillInputBuffer(cinfo); // never suspends: at the file's end it supplies a marker
    }
    src->next_input_byte += count;
    src->bytes_in_buffer -= size_t(count);
}

void TermSource(j_decompress_ptr) {}

} // namespace

void UseJpegFileSource(j_decompress_ptr cinfo, std::FILE* file) {
    // The permanent pool lives as long as cinfo, so later pictures reuse the struct and buffer. A
    // source already set must therefore be one of this kind.
    if (!cinfo->src) {
        auto* src = static_cast<FileSource*>(
            (*cinfo->mem->alloc_small)(j_common_ptr(cinfo), JPOOL_PERMANENT, sizeof(FileSource)));
        src->buffer = static_cast<JOCTET*>(
            (*cinfo->mem->alloc_small)(j_common_ptr(cinfo), JPOOL_PERMANENT, kBufferBytes));
        cinfo->src = &src->pub;
    }
    FileSource* src = SourceOf(cinfo);
    src->pub.init_source = InitSource;
    src->pub.fill_input_buffer = FillInputBuffer;
    src->pub.skip_input_data = SkipInputData;
    src->pub.resync_to_restart = jpeg_resync_to_restart;
    src->pub.term_source = TermSource;
    src->file = file;
    // An empty buffer makes the decoder's first read call FillInputBuffer and drops leftovers of
    // an earlier file.
    src->pub.bytes_in_buffer = 0;
    src->pub.next_input_byte = nullptr;
}
