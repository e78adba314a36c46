/*
 * Replaces three routines of the library's standard error manager. Fatal errors print and jump
 * back; warnings are filtered, and those about missing data are remembered in cutShort for the
 * caller to read after decoding.
 */
#include "image/JpegErrorTrap.h"

#include <jerror.h>

namespace {

void OutputJpegMessage(j_common_ptr cinfo) {
    char text[JMSG_LENGTH_MAX];
    (*cinfo->err->format_message)(cinfo, text);
    std::fputs("[JPEG Library Error] - ", stderr);
    std::fputs(text, stderr);
    std::fputs("\n", stderr);
}

[[noreturn]] void JumpBack(j_common_ptr cinfo) {
    (*cinfo->err->output_message)(cinfo);
    auto* trap = reinterpret_cast<JpegErrorTrap*>(cinfo->err);
    // The caller must have run setjmp on trap->jump, in a function that is still active, before
    // the library can fail.
    std::longjmp(trap->jump, 1);
}

// Warnings (level -1) are counted and the first one printed, as the library
// does; trace messages are dropped.
void EmitJpegMessage(j_common_ptr cinfo, int level) {
    if (level >= 0) return;
    auto* trap = reinterpret_cast<JpegErrorTrap*>(cinfo->err);
    const int code = cinfo->err->msg_code;
    if (code == JWRN_JPEG_EOF || code == JWRN_HIT_MARKER) trap->cutShort = true;
    if (cinfo->err->num_warnings == 0) (*cinfo->err->output_message)(cinfo);
    cinfo->err->num_warnings++;
}

} // namespace

jpeg_error_mgr* InitJpegErrorTrap(JpegErrorTrap* trap) {
    // Fills in every default, so it has to come before the replacements.
    jpeg_error_mgr* err = jpeg_std_error(&trap->pub);
    err->error_exit = JumpBack;
    err->output_message = OutputJpegMessage;
    err->emit_message = EmitJpegMessage;
    trap->cutShort = false;
    return err;
}
