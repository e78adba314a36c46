#include "mail/MailText.h"

#include "mail/MailAddress.h"
#include "mail/MimeCoder.h"

#include <algorithm>
#include <cerrno>
#include <iconv.h>
#include <utility>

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

bool HasEightBitByte(const std::string& text) {
    return std::any_of(text.begin(), text.end(),
                       [](char c) { return static_cast<unsigned char>(c) >= 0x80; });
}

size_t ShiftJisCharLength(const char* p, size_t left) {
    auto lead = static_cast<unsigned char>(p[0]);
    if (left < 2 || !((lead >= 0x81 && lead <= 0x9F) || (lead >= 0xE0 && lead <= 0xFC))) return 1;
    auto trail = static_cast<unsigned char>(p[1]);
    return (trail >= 0x40 && trail <= 0x7E) || (trail >= 0x80 && trail <= 0xFC) ? 2 : 1;
}

namespace {
// Appends the escape that returns the converter to ASCII, if it left it.
void ShiftToAscii(iconv_t cd, std::string& out) {
    char buf[16];
    char* o = buf;
    size_t oLeft = sizeof buf;
    iconv(cd, nullptr, nullptr, &o, &oLeft);
    out.append(buf, size_t(o - buf));
}

// The ISO-2022-JP bytes of a Shift_JIS text, ending in ASCII so that each
// encoded word stands on its own.
std::string ToIso2022Jp(iconv_t cd, const std::string& sjis) {
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    std::string out;
    char* in = const_cast<char*>(sjis.data());
    size_t inLeft = sjis.size();
    while (inLeft > 0) {
        char buf[256];
        char* o = buf;
        size_t oLeft = sizeof buf;
        size_t r = iconv(cd, &in, &inLeft, &o, &oLeft);
        out.append(buf, size_t(o - buf));
        if (r != size_t(-1) || errno == E2BIG) continue;
        // The "?" must be read as ASCII, not as half of a JIS X 0208 pair.
        ShiftToAscii(cd, out);
        out += '?';
        size_t skip = ShiftJisCharLength(in, inLeft);
        in += skip;
        inLeft -= skip;
    }
    ShiftToAscii(cd, out);
    return out;
}

// Shift_JIS of the full-width forms of the half-width katakana 0xA1 to 0xDF.
const char kFullwidthKana[] =
    "\x81\x42\x81\x75\x81\x76\x81\x41\x81\x45\x83\x92\x83\x40\x83\x42\x83\x44\x83\x46\x83\x48"
    "\x83\x83\x83\x85\x83\x87\x83\x62\x81\x5b\x83\x41\x83\x43\x83\x45\x83\x47\x83\x49\x83\x4a"
    "\x83\x4c\x83\x4e\x83\x50\x83\x52\x83\x54\x83\x56\x83\x58\x83\x5a\x83\x5c\x83\x5e\x83\x60"
    "\x83\x63\x83\x65\x83\x67\x83\x69\x83\x6a\x83\x6b\x83\x6c\x83\x6d\x83\x6e\x83\x71\x83\x74"
    "\x83\x77\x83\x7a\x83\x7d\x83\x7e\x83\x80\x83\x81\x83\x82\x83\x84\x83\x86\x83\x88\x83\x89"
    "\x83\x8a\x83\x8b\x83\x8c\x83\x8d\x83\x8f\x83\x93\x81\x4a\x81\x4b";

// ISO-2022-JP has no half-width katakana; mail programs have always sent their
// full-width forms instead, a following voiced mark joined to its kana.
std::string WidenHalfwidthKana(const std::string& sjis) {
    std::string out;
    for (size_t i = 0; i < sjis.size();) {
        auto c = static_cast<unsigned char>(sjis[i]);
        if (c < 0xA1 || c > 0xDF) {
            size_t n = ShiftJisCharLength(&sjis[i], sjis.size() - i);
            out.append(sjis, i, n);
            i += n;
            continue;
        }
        char lead = kFullwidthKana[2 * (c - 0xA1)];
        auto trail = static_cast<unsigned char>(kFullwidthKana[2 * (c - 0xA1) + 1]);
        unsigned char mark = i + 1 < sjis.size() ? static_cast<unsigned char>(sjis[i + 1]) : 0;
        bool voiceable = c == 0xB3 || (c >= 0xB6 && c <= 0xC4) || (c >= 0xCA && c <= 0xCE);
        bool halfVoiceable = c >= 0xCA && c <= 0xCE;
        if (mark == 0xDE && voiceable) {
            trail = c == 0xB3 ? 0x94 : trail + 1; // ｳﾞ is ヴ, the others the next code
            ++i;
        } else if (mark == 0xDF && halfVoiceable) {
            trail += 2;
            ++i;
        }
        out += lead;
        out += static_cast<char>(trail);
        ++i;
    }
    return out;
}

const char kWordStart[] = "=?iso-2022-jp?B?";
const char kWordEnd[] = "?=";
// RFC 2047 allows 75 characters per word: 57 for the base64, so 42 bytes.
constexpr size_t kMaxWordLength = 75;
constexpr size_t kMaxJisBytesPerWord =
    (kMaxWordLength - (sizeof kWordStart - 1) - (sizeof kWordEnd - 1)) / 4 * 3;

std::string EncodedWord(const std::string& jis) {
    CBase64Coder coder;
    return kWordStart +
           coder.Encode(reinterpret_cast<const unsigned char*>(jis.data()), jis.size()) + kWordEnd;
}
} // namespace

std::string ToEncodedWords(const std::string& mailCharsetText) {
    iconv_t cd = iconv_open("ISO-2022-JP", "CP932");
    if (cd == iconv_t(-1)) return mailCharsetText;
    const std::string text = WidenHalfwidthKana(mailCharsetText);
    std::string words;
    size_t start = 0;
    while (start < text.size()) {
        // Whole characters while the word stays within its limit; at least one.
        size_t end = start + ShiftJisCharLength(&text[start], text.size() - start);
        std::string jis = ToIso2022Jp(cd, text.substr(start, end - start));
        while (end < text.size()) {
            size_t next = end + ShiftJisCharLength(&text[end], text.size() - end);
            std::string longer = ToIso2022Jp(cd, text.substr(start, next - start));
            if (longer.size() > kMaxJisBytesPerWord) break;
            jis = std::move(longer);
            end = next;
        }
        if (!words.empty()) words += ' ';
        words += EncodedWord(jis);
        start = end;
    }
    iconv_close(cd);
    return words;
}

size_t Utf8CharLength(const char* p, size_t left) {
    const size_t n = CharacterLength(p, left);
    if (n == 1) return 1;
    // Overlong forms, surrogates and code points past U+10FFFF.
    const auto lead = static_cast<unsigned char>(*p);
    const auto second = static_cast<unsigned char>(p[1]);
    if ((lead == 0xE0 && second < 0xA0) || (lead == 0xED && second >= 0xA0) ||
        (lead == 0xF0 && second < 0x90) || (lead == 0xF4 && second >= 0x90))
        return 1;
    return n;
}

namespace {
bool IsWellFormedAt(const std::string& text, size_t at, size_t n) {
    return n > 1 || static_cast<unsigned char>(text[at]) < 0x80;
}

// The bytes iconv makes of one character, or false when it has none.
bool ConvertOne(iconv_t cd, const char* p, size_t n, std::string& out) {
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    char buf[16];
    char* in = const_cast<char*>(p);
    char* o = buf;
    size_t inLeft = n, oLeft = sizeof buf;
    if (iconv(cd, &in, &inLeft, &o, &oLeft) == size_t(-1) || inLeft != 0) return false;
    out.assign(buf, size_t(o - buf));
    return true;
}
} // namespace

std::string ValidUtf8(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        const size_t n = Utf8CharLength(&text[i], text.size() - i);
        if (IsWellFormedAt(text, i, n))
            out.append(text, i, n);
        else
            out += "\xEF\xBF\xBD";
        i += n;
    }
    return out;
}

bool FitsShiftJis(const std::string& utf8) {
    iconv_t strict = iconv_open("SHIFT_JIS", "UTF-8");
    iconv_t windows = iconv_open("CP932", "UTF-8");
    bool fits = strict != iconv_t(-1) && windows != iconv_t(-1);
    for (size_t i = 0; fits && i < utf8.size();) {
        const size_t n = Utf8CharLength(&utf8[i], utf8.size() - i);
        if (static_cast<unsigned char>(utf8[i]) >= 0x80) {
            // The bytes sent are CP932's, as always; they must mean the same
            // character to a reader that knows only Shift_JIS. "¥" and "‾"
            // would share their byte with "\\" and "~", which readers take as ASCII.
            std::string sjis, cp932;
            fits = IsWellFormedAt(utf8, i, n) && ConvertOne(strict, &utf8[i], n, sjis) &&
                   ConvertOne(windows, &utf8[i], n, cp932) && sjis == cp932 &&
                   static_cast<unsigned char>(sjis[0]) >= 0x80;
        }
        i += n;
    }
    if (strict != iconv_t(-1)) iconv_close(strict);
    if (windows != iconv_t(-1)) iconv_close(windows);
    return fits;
}

std::string ToUtf8EncodedWords(const std::string& utf8) {
    static const char start[] = "=?UTF-8?B?";
    // 75 characters per word: the base64 of at most 45 bytes fits.
    constexpr size_t kMaxBytes =
        (kMaxWordLength - (sizeof start - 1) - (sizeof kWordEnd - 1)) / 4 * 3;
    const std::string text = ValidUtf8(utf8);
    CBase64Coder coder;
    std::string words;
    for (size_t at = 0; at < text.size();) {
        size_t end = at;
        while (end < text.size()) {
            const size_t n = Utf8CharLength(&text[end], text.size() - end);
            if (end + n - at > kMaxBytes && end > at) break;
            end += n;
        }
        if (!words.empty()) words += ' ';
        words += start;
        words += coder.Encode(reinterpret_cast<const unsigned char*>(text.data() + at), end - at);
        words += kWordEnd;
        at = end;
    }
    return words;
}

std::string HeaderName(const std::string& utf8) {
    if (!HasEightBitByte(utf8)) return AsciiDisplayName(utf8);
    const char* blanks = " \t";
    const size_t first = utf8.find_first_not_of(blanks);
    const size_t last = utf8.find_last_not_of(blanks);
    const std::string name = utf8.substr(first, last - first + 1);
    return FitsShiftJis(name) ? ToEncodedWords(ToMailCharset(name)) : ToUtf8EncodedWords(name);
}
