// Running the converter in-process for the tests: parse, run, and the two
// streams' text.
#pragma once

#include "cli/ConvertOptions.h"
#include "cli/RunConvert.h"

#include <cstdio>
#include <string>
#include <vector>

// The parser is given the program name as its first element, as in argv. The list is taken by
// value, so the caller's stays as it was.
inline bool Parse(std::vector<std::string> args, ConvertOptions* o, std::string* error) {
    args.insert(args.begin(), "qmaru-convert");
    return ParseConvertOptions(args, o, error);
}

struct RunResult {
    int status;
    std::string out, err;
};

// Closes f as well, so a stream can be read this way once.
inline std::string Slurp(std::FILE* f) {
    std::rewind(f);
    std::string s;
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0)
        s.append(buf, n);
    std::fclose(f);
    return s;
}

// Arguments that do not parse return before any stream is opened.
inline RunResult RunConverter(std::vector<std::string> args) {
    ConvertOptions o;
    std::string error;
    if (!Parse(args, &o, &error)) return {kExitUsage, "", error};
    std::FILE* out = std::tmpfile();
    std::FILE* err = std::tmpfile();
    int status = RunConvert(o, out, err);
    return {status, Slurp(out), Slurp(err)};
}
