#include "mail/MimePartWriter.h"

#include "mail/MailText.h"
#include "mail/MimeCoder.h"

#include <algorithm>
#include <vector>

namespace {
const char* TransferEncoding(const std::string& content, const TextPartForm& form) {
    if (!HasEightBitByte(content)) return "7Bit";
    return form.sevenBitOnly ? "base64" : "8bit";
}

std::string PartHeader(const std::string& content, const std::string& parameter,
                       const TextPartForm& form) {
    return "Content-Type: text/plain; charset=" + form.charset + parameter +
           "\r\nContent-Transfer-Encoding: " + TransferEncoding(content, form) + "\r\n\r\n";
}

// Base64 in lines of 76 characters, each ending with CRLF.
std::string Base64Lines(const std::string& bytes) {
    constexpr size_t kBytesPerLine = 57;
    CBase64Coder coder;
    std::string out;
    for (size_t at = 0; at < bytes.size(); at += kBytesPerLine) {
        const size_t n = std::min(kBytesPerLine, bytes.size() - at);
        out += coder.Encode(reinterpret_cast<const unsigned char*>(bytes.data() + at), n);
        out += "\r\n";
    }
    return out;
}
} // namespace

// The text goes out as typed, so the header names its bytes: Shift_JIS, and
// 8bit once a byte is not ASCII.
std::string CTextPartWriter::BuildHeader(const std::string& content, const std::string& parameter) {
    return PartHeader(content, parameter, TextPartForm());
}

bool CTextPartWriter::AppendPart(const std::string& content, const std::string& parameter,
                                 std::string& target) {
    return AppendText(content, parameter, TextPartForm(), target);
}

bool CTextPartWriter::AppendText(const std::string& content, const std::string& parameter,
                                 const TextPartForm& form, std::string& target) const {
    target += PartHeader(content, parameter, form);
    const std::string wrapped = WrapText(content, form.charset == "UTF-8");
    if (HasEightBitByte(content) && form.sevenBitOnly)
        target += Base64Lines(wrapped);
    else
        target += wrapped;
    return true;
}

namespace {
// SMTP refuses lines over 998 bytes (RFC 5321 4.5.3.1.6). A line that starts
// with "." gains one more byte from the transfer's dot-stuffing.
constexpr size_t kMaxLineBytes = 998;

// Appends one wrapped line, broken between Shift_JIS characters wherever it
// would exceed the limit; joined again the pieces are the line.
using CharLength = size_t (*)(const char*, size_t);

void AppendWithinLimit(const std::string& line, std::string& out, CharLength charLength) {
    size_t start = 0;
    auto limitAt = [&](size_t at) { return line[at] == '.' ? kMaxLineBytes - 1 : kMaxLineBytes; };
    while (line.size() - start > limitAt(start)) {
        size_t limit = limitAt(start), end = start;
        for (;;) {
            size_t n = charLength(&line[end], line.size() - end);
            if (end + n - start > limit) break;
            end += n;
        }
        out.append(line, start, end - start);
        out += "\r\n";
        start = end;
    }
    out.append(line, start, std::string::npos);
}

// A run of blanks is a place to break only when it holds a space; a lone tab
// stays part of its word.
struct Piece {
    std::string gap;
    std::string word;
};

std::vector<Piece> SplitAtSpaces(const std::string& line) {
    std::vector<Piece> pieces(1);
    size_t i = 0;
    while (i < line.size()) {
        size_t j = i;
        while (j < line.size() && (line[j] == ' ' || line[j] == '\t'))
            ++j;
        std::string run = line.substr(i, j - i);
        if (run.find(' ') != std::string::npos && !pieces.back().word.empty())
            pieces.push_back({run, std::string()});
        else if (run.find(' ') != std::string::npos)
            pieces.back().gap += run; // leading blanks of the line
        else
            pieces.back().word += run;
        i = j;
        while (j < line.size() && line[j] != ' ' && line[j] != '\t')
            ++j;
        pieces.back().word.append(line, i, j - i);
        i = j;
    }
    return pieces;
}

// Greedy fill of one over-long line: whole words per output line; the blanks
// at a break give way to one CRLF.
void WrapLine(const std::string& line, size_t width, std::string& out, CharLength charLength) {
    std::vector<Piece> pieces = SplitAtSpaces(line);
    std::string current = pieces[0].gap + pieces[0].word;
    for (size_t k = 1; k < pieces.size(); ++k) {
        const Piece& p = pieces[k];
        if (current.size() + p.gap.size() + p.word.size() <= width) {
            current += p.gap + p.word;
        } else if (!p.word.empty()) {
            AppendWithinLimit(current, out, charLength);
            out += "\r\n";
            current = p.word;
        }
    }
    AppendWithinLimit(current, out, charLength);
}
} // namespace

std::string CTextPartWriter::WrapText(const std::string& text, bool utf8) const {
    const CharLength charLength = utf8 ? Utf8CharLength : ShiftJisCharLength;
    size_t width = m_nWrapLength > 0 ? size_t(m_nWrapLength) : 1;
    std::string out;
    size_t start = 0;
    for (;;) {
        size_t eol = text.find("\r\n", start);
        std::string line = text.substr(start, eol == std::string::npos ? eol : eol - start);
        if (line.size() <= width)
            AppendWithinLimit(line, out, charLength);
        else
            WrapLine(line, width, out, charLength);
        if (eol == std::string::npos) return out;
        out += "\r\n";
        start = eol + 2;
    }
}
