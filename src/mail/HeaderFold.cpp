#include "mail/HeaderFold.h"

#include <vector>

namespace {
bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

// Appends a finished line, cut where it would pass the hard limit.
void AppendLine(const std::string& line, std::string& out) {
    size_t start = 0;
    while (line.size() - start > kHeaderMaxLineBytes) {
        out.append(line, start, kHeaderMaxLineBytes - 1);
        out += "\r\n ";
        start += kHeaderMaxLineBytes - 1;
    }
    out.append(line, start, std::string::npos);
}
} // namespace

std::string FoldHeaderLine(const std::string& line) {
    if (line.size() <= kHeaderFoldWidth) return line;
    // The line as pieces of a blank run and the word after it; the first piece has no run.
    struct Piece {
        std::string gap, word;
    };
    std::vector<Piece> pieces(1);
    for (size_t i = 0; i < line.size();) {
        const bool blank = IsBlank(line[i]);
        size_t j = i;
        while (j < line.size() && IsBlank(line[j]) == blank)
            ++j;
        if (blank)
            pieces.push_back({line.substr(i, j - i), std::string()});
        else
            pieces.back().word += line.substr(i, j - i);
        i = j;
    }
    std::string out, current = pieces[0].word;
    for (size_t k = 1; k < pieces.size(); ++k) {
        const Piece& p = pieces[k];
        // A trailing blank run stays on its line: a line of blanks alone would end the header.
        if (!p.word.empty() && !current.empty() &&
            current.size() + p.gap.size() + p.word.size() > kHeaderFoldWidth) {
            AppendLine(current, out);
            out += "\r\n";
            current = p.gap + p.word;
        } else {
            current += p.gap + p.word;
        }
    }
    AppendLine(current, out);
    return out;
}
