#include "mail/MimePartWriter.h"

#include <vector>

std::string CTextPartWriter::BuildHeader(const std::string&, const std::string& parameter) {
    return "Content-Type: " + GetContentType() + parameter +
           "\r\nContent-Transfer-Encoding: 7Bit\r\n\r\n";
}

bool CTextPartWriter::AppendPart(const std::string& content, const std::string& parameter,
                                 std::string& target) {
    target += BuildHeader(content, parameter);
    target += WrapText(content);
    return true;
}

namespace {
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
void WrapLine(const std::string& line, size_t width, std::string& out) {
    std::vector<Piece> pieces = SplitAtSpaces(line);
    std::string current = pieces[0].gap + pieces[0].word;
    for (size_t k = 1; k < pieces.size(); ++k) {
        const Piece& p = pieces[k];
        if (current.size() + p.gap.size() + p.word.size() <= width) {
            current += p.gap + p.word;
        } else if (!p.word.empty()) {
            out += current + "\r\n";
            current = p.word;
        }
    }
    out += current;
}
} // namespace

std::string CTextPartWriter::WrapText(const std::string& text) const {
    size_t width = m_nWrapLength > 0 ? size_t(m_nWrapLength) : 1;
    std::string out;
    size_t start = 0;
    for (;;) {
        size_t eol = text.find("\r\n", start);
        std::string line = text.substr(start, eol == std::string::npos ? eol : eol - start);
        if (line.size() <= width)
            out += line;
        else
            WrapLine(line, width, out);
        if (eol == std::string::npos) return out;
        out += "\r\n";
        start = eol + 2;
    }
}
