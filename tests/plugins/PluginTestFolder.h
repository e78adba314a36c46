// Helpers for the plug-in host's tests: temporary plug-in folders filled with
// copies of the test plug-ins, "TPIC" picture files, and the test plug-ins'
// call logs.
#pragma once

#include "platform/DynamicLibrary.h"
#include "platform/TempFile.h"
#include "plugins/SusiePlugin.h"

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

// A fresh folder that is removed with everything in it.
class TestFolder {
  public:
    TestFolder() {
        std::string pattern = TempFolder() + "spitest-XXXXXX";
        if (mkdtemp(pattern.data())) m_path = pattern;
    }
    ~TestFolder() {
        std::error_code ec;
        if (!m_path.empty()) std::filesystem::remove_all(m_path, ec);
    }
    const std::string& path() const { return m_path; }
    std::string operator/(const std::string& name) const { return m_path + "/" + name; }

    // Copies test plug-in `name` in as `as` (default "<name>.spi").
    void AddPlugin(const std::string& name, std::string as = "") {
        if (as.empty()) as = name + ".spi";
        std::filesystem::copy_file(std::string(TEST_SPI_DIR) + "/" + name + ".spi", *this / as);
    }
    void Write(const std::string& name, const std::string& bytes) const {
        std::ofstream(*this / name, std::ios::binary) << bytes;
    }

  private:
    std::string m_path;
};

// A TPIC file's bytes: `lead` filler bytes, then the picture. Pixels are
// 0xRRGGBB, top row first.
inline std::string TpicBytes(int w, int h, const std::vector<uint32_t>& px, size_t lead = 0) {
    std::string s(lead, 'x');
    s += "TPIC";
    s += char(w & 255), s += char(w >> 8), s += char(h & 255), s += char(h >> 8);
    for (uint32_t c : px)
        s += char(c >> 16), s += char(c >> 8), s += char(c);
    return s;
}

// The test plug-in's own record of the calls made to it ("S;P0;P128;I0;").
inline std::string CallLog(const CSusiePlugin& p) {
    HMODULE m = DynLibOpen(p.m_strPath);
    auto log = reinterpret_cast<const char* (*)()>(DynLibSymbol(m, "TestCallLog"));
    std::string s = log ? log() : "no log";
    DynLibClose(m);
    return s;
}

inline const uint8_t* LastHead(const CSusiePlugin& p) {
    HMODULE m = DynLibOpen(p.m_strPath);
    auto head = reinterpret_cast<const uint8_t* (*)()>(DynLibSymbol(m, "TestLastHead"));
    const uint8_t* h = head ? head() : nullptr;
    DynLibClose(m); // the host still holds the module, so `h` stays valid
    return h;
}
