#include "mail/MailText.h"

#include <cerrno>
#include <iconv.h>

// Computed once from the subject text; a test recomputes it with iconv.
const char* const kMailSubject = "=?iso-2022-jp?B?GyRCOkxCWCNRNF0hITJoQXxFOklVJWEhPCVrGyhC?=";

namespace {
// Bytes of the one character to replace: a whole well-formed sequence, or one
// stray byte so that the text after it survives.
size_t CharacterLength(const char* p, size_t left) {
    unsigned char lead = static_cast<unsigned char>(*p);
    size_t n = lead >= 0xF0 && lead < 0xF5   ? 4
               : lead >= 0xE0 && lead < 0xF0 ? 3
               : lead >= 0xC2 && lead < 0xE0 ? 2
                                             : 1;
    if (n > left) return 1;
    for (size_t i = 1; i < n; ++i)
        if ((static_cast<unsigned char>(p[i]) & 0xC0) != 0x80) return 1;
    return n;
}
} // namespace

std::string ToMailCharset(const std::string& utf8) {
    iconv_t cd = iconv_open("CP932", "UTF-8");
    if (cd == iconv_t(-1)) return utf8;
    std::string out;
    out.reserve(utf8.size());
    char* in = const_cast<char*>(utf8.data());
    size_t inLeft = utf8.size();
    char buf[1024];
    while (inLeft > 0) {
        char* o = buf;
        size_t oLeft = sizeof buf;
        size_t r = iconv(cd, &in, &inLeft, &o, &oLeft);
        out.append(buf, size_t(o - buf));
        if (r != size_t(-1)) continue;
        if (errno == E2BIG) continue;
        // EILSEQ or EINVAL: replace one character (or one stray byte) and go on.
        size_t skip = CharacterLength(in, inLeft);
        in += skip;
        inLeft -= skip;
        out += '?';
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
    }
    iconv_close(cd);
    return out;
}

std::string ToCrlfLineEnds(const std::string& text) {
    std::string out;
    out.reserve(text.size() + text.size() / 32);
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c == '\r') {
            out += "\r\n";
            if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
        } else if (c == '\n') {
            out += "\r\n";
        } else {
            out += c;
        }
    }
    return out;
}
