/*
 * Turns arbitrary bytes into text that can be shown on a terminal. Escaping and validation both
 * walk the string with one UTF-8 decoder, which yields the length of the sequence at a position or
 * 0, and that length decides how far to step on. The variant for several lines cuts at line feeds
 * first, because the escaper would turn them into \x0A.
 */
#include "cli/TerminalText.h"

#include <cstdio>

namespace {

// The length of the valid UTF-8 sequence at `at` (shortest form, no
// surrogates, at most U+10FFFF), 0 when the bytes there are not one.
size_t Utf8Length(const std::string& s, size_t at, unsigned* codePoint) {
    const auto byte = [&](size_t i) { return static_cast<unsigned char>(s[i]); };
    const unsigned lead = byte(at);
    if (lead < 0x80) {
        *codePoint = lead;
        return 1;
    }
    size_t length;
    unsigned value, min;
    if ((lead & 0xE0) == 0xC0)
        length = 2, value = lead & 0x1F, min = 0x80;
    else if ((lead & 0xF0) == 0xE0)
        length = 3, value = lead & 0x0F, min = 0x800;
    else if ((lead & 0xF8) == 0xF0)
        length = 4, value = lead & 0x07, min = 0x10000;
    else
        return 0;
    // Comes before the continuation bytes are read, so a sequence cut short by the end of the
    // string counts as invalid.
    if (at + length > s.size()) return 0;
    for (size_t i = 1; i < length; ++i) {
        if ((byte(at + i) & 0xC0) != 0x80) return 0;
        value = value << 6 | (byte(at + i) & 0x3F);
    }
    // The minimum rejects overlong forms: C0 AF decodes to 0x2F, which is below 0x80.
    if (value < min || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return 0;
    *codePoint = value;
    return length;
}

bool IsControl(unsigned codePoint) {
    return codePoint < 0x20 || (codePoint >= 0x7F && codePoint <= 0x9F);
}

} // namespace

std::string TerminalSafe(const std::string& text) {
    std::string safe;
    safe.reserve(text.size());
    for (size_t at = 0; at < text.size();) {
        unsigned codePoint = 0;
        size_t length = Utf8Length(text, at, &codePoint);
        if (length && !IsControl(codePoint)) {
            safe.append(text, at, length);
            at += length;
            continue;
        }
        // A C1 control is escaped byte by byte, like a stray byte.
        if (!length) length = 1;
        // U+009B is stored as C2 9B and comes out as \xC2\x9B.
        for (size_t i = 0; i < length; ++i) {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02X", static_cast<unsigned char>(text[at + i]));
            safe += hex;
        }
        at += length;
    }
    return safe;
}

bool IsUtf8(const std::string& text) {
    for (size_t at = 0; at < text.size();) {
        unsigned codePoint = 0;
        const size_t length = Utf8Length(text, at, &codePoint);
        if (!length) return false;
        at += length;
    }
    return true;
}

std::string TerminalSafeLines(const std::string& text) {
    std::string out;
    size_t start = 0;
    for (;;) {
        const size_t end = text.find('\n', start);
        // Without a further line feed, end is npos and the count exceeds what is left, so substr
        // takes the rest.
        out += TerminalSafe(text.substr(start, end - start));
        if (end == std::string::npos) return out;
        out += '\n';
        start = end + 1;
    }
}
