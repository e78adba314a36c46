// Header lines as RFC 5322 wants them on the wire: folded at blanks so that
// a reader's line stays short, and never longer than SMTP carries.
#pragma once

#include <cstddef>
#include <string>

// The width a header line is folded to where a blank allows it.
constexpr size_t kHeaderFoldWidth = 78;
// RFC 5322's hard limit for a line, CRLF not counted.
constexpr size_t kHeaderMaxLineBytes = 998;

// One unfolded header line ("Name: value", no line end) folded: a CRLF goes
// before the blank run where the line would pass kHeaderFoldWidth, so the
// continuation starts with that blank and unfolding gives the line back. A run
// without blanks longer than the width stays whole; only one that would pass
// kHeaderMaxLineBytes is cut, with a space after the cut (a last resort no
// header of this system comes near: addresses and encoded words are short).
std::string FoldHeaderLine(const std::string& line);
