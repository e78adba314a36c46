// Small helpers shared by the mail tests.
#pragma once

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace testmail {

// The Date line's clock in every test: 2001-09-09 01:46:40 UTC.
constexpr std::time_t kFixedTime = 1000000000;

// Date lines are local time; the tests pin the zone so they read the same anywhere.
inline void UseZone(const char* tz) {
    setenv("TZ", tz, 1);
    tzset();
}
inline void UseUtc() {
    UseZone("UTC");
}

// A fresh folder per call, removed by the caller's ScratchDir.
struct ScratchDir {
    std::filesystem::path path;
    ScratchDir() {
        static int serial = 0;
        path = std::filesystem::temp_directory_path() /
               ("qmaru-mail-" + std::to_string(::getpid()) + "-" + std::to_string(++serial));
        std::filesystem::create_directories(path);
    }
    ~ScratchDir() {
        std::error_code ec;
        std::filesystem::remove_all(path, ec);
    }
    std::string Write(const std::string& name, const std::string& bytes) const {
        std::string file = (path / name).string();
        std::ofstream(file, std::ios::binary) << bytes;
        return file;
    }
};

inline std::string ReadFileBytes(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Decodes base64, skipping CR and LF; other foreign bytes make it return "!".
inline std::string DecodeBase64(const std::string& text) {
    static const std::string alphabet =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    unsigned long bits = 0;
    int count = 0;
    for (char c : text) {
        if (c == '\r' || c == '\n' || c == '=') continue;
        size_t v = alphabet.find(c);
        if (v == std::string::npos) return "!";
        bits = (bits << 6) | v;
        count += 6;
        if (count >= 8) {
            count -= 8;
            out += char((bits >> count) & 0xFF);
        }
    }
    return out;
}

// `unit` written `times` times over: long lines and long names.
inline std::string Repeat(const std::string& unit, int times) {
    std::string out;
    for (int i = 0; i < times; ++i)
        out += unit;
    return out;
}

inline std::string BytesFrom(int first, int count) {
    std::string bytes;
    for (int i = 0; i < count; ++i)
        bytes += char((first + i) & 0xFF);
    return bytes;
}

} // namespace testmail
