// What the converter reports about one output, as a text line or as a JSON
// record.
#pragma once

#include <string>

struct OutputRecord {
    std::string input;
    int profile = 0;
    int width = 0;
    int height = 0;
    std::string format; // the format list's text
    long bytes = 0;
    std::string jsky;    // "OK", "NG", or "" when nothing was written
    std::string ezweb;   // likewise; "" for JPEG
    int fitColours = 0;  // the count fitting chose; 0 when not fitting
    int fitQuality = 0;  // the JPEG quality fitting chose; 0 when not fitting
    std::string fitNote; // ", 23 colours fit 6000 bytes"; "" when not fitting
    int fits = -1;       // with fitting: 1 when the choice is within fitLimit, else 0; -1 without
    long fitLimit = 0;   // the byte limit fitting aimed at
    std::string output;
    std::string error; // "" when the output was written (and mailed, when asked)
    int mailed = -1;   // with a mail: 1 when the server took it, else 0; -1 without
};

// One line of JSON, without the line end. Width, height and bytes are
// there whenever a file was written (or attached to a mail), even when
// something after it failed; "mailed" says whether the mail went (null
// without one). Names that are not valid UTF-8
// come out with U+FFFD in place of the bad bytes, and their exact bytes
// follow in base64 as "input_bytes" or "output_bytes".
std::string JsonRecord(const OutputRecord& r);

// "120x160, PNG 最適化 12色, 4072 bytes: out/a_22.png", the name escaped for
// the terminal.
std::string TextRecord(const OutputRecord& r);
