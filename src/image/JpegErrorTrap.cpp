#include "image/JpegErrorTrap.h"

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
    std::longjmp(trap->jump, 1);
}

} // namespace

jpeg_error_mgr* InitJpegErrorTrap(JpegErrorTrap* trap) {
    jpeg_error_mgr* err = jpeg_std_error(&trap->pub);
    err->error_exit = JumpBack;
    err->output_message = OutputJpegMessage;
    return err;
}
