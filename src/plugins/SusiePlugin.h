// One loaded image plug-in: its module, what it says about itself, and the
// addresses of its exports.
#pragma once

#include "platform/DynamicLibrary.h"
#include "plugins/SusiePluginApi.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

// Kind flags decoded from the plug-in's interface version text ("00IN", ...).
constexpr uint8_t kSusieKindImport = 0x01;
constexpr uint8_t kSusieKindArchive = 0x02;
constexpr uint8_t kSusieKindExport = 0x04; // "XN"
constexpr uint8_t kSusieKindConfig = 0x10; // "CN"
constexpr uint8_t kSusieKindEffect = 0x20; // "EN"
constexpr uint8_t kSusieKindMulti = 0x80;  // the M variant of a kind

// Kind of a version text: 0 unless it is at least 4 characters, starts with
// "00" and names a known kind.
uint8_t SusieKindFromVersion(const char* version);

// No plug-in gets more formats than this read from it: a plug-in that answers
// every information number would otherwise be asked forever.
constexpr int kMaxFormatsPerPlugin = 64;

class CSusiePlugin {
  public:
    CSusiePlugin() = default;
    // Unloads the module.
    virtual ~CSusiePlugin();
    CSusiePlugin(CSusiePlugin&& other) noexcept;
    CSusiePlugin& operator=(CSusiePlugin&& other) noexcept;
    CSusiePlugin(const CSusiePlugin&) = delete;
    CSusiePlugin& operator=(const CSusiePlugin&) = delete;

    // Loads the shared object at `path` and fills the entry. Fails (FALSE) when
    // it does not load or lacks GetPluginInfo. The kind is not judged here.
    bool Load(const char* path);
    // Frees the module, if any, and clears the entry. Harmless when cleared.
    void Unload();

    // Formats as the plug-in answers now (not the lists read at load time),
    // at most kMaxFormatsPerPlugin. Each pair is (pattern, description).
    std::vector<std::pair<std::string, std::string>> QueryFormats() const;

    int m_bEnabled = 1;
    HMODULE m_hModule = nullptr;
    std::string m_strPath;     // full path of the loaded file
    std::string m_strFileName; // name and extension only, e.g. "qmgif.spi"
    uint8_t m_byKind = 0;
    int m_nFormatCount = 0;
    std::vector<std::string> m_astrPatterns;
    std::vector<std::string> m_astrDescriptions;

    SPI_GetPluginInfo m_pGetPluginInfo = nullptr;
    SPI_IsSupported m_pIsSupported = nullptr;
    SPI_GetPictureInfo m_pGetPictureInfo = nullptr;
    SPI_GetPicture m_pGetPicture = nullptr;
    SPI_GetPreview m_pGetPreview = nullptr;
    SPI_GetArchiveInfo m_pGetArchiveInfo = nullptr;
    SPI_GetFileInfo m_pGetFileInfo = nullptr;
    SPI_GetFile m_pGetFile = nullptr;
    SPI_ConfigurationDlg m_pConfigurationDlg = nullptr;
    SPI_GetPictureMemory m_pGetPictureMemory = nullptr;
    SPI_GetPictureRegion m_pGetPictureRegion = nullptr;
    // Held around every call into a plug-in that did not declare itself
    // safe on several threads at once; null for one that did.
    std::shared_ptr<std::mutex> m_pSerial;

    // Holds the plug-in's lock, if it has one, while it lives.
    class Calling {
      public:
        explicit Calling(const CSusiePlugin& p) : m_pLock(p.m_pSerial.get()) {
            if (m_pLock) m_pLock->lock();
        }
        ~Calling() {
            if (m_pLock) m_pLock->unlock();
        }
        Calling(const Calling&) = delete;
        Calling& operator=(const Calling&) = delete;

      private:
        std::mutex* m_pLock;
    };

  private:
    // One text from GetPluginInfo, or "" when the plug-in has none for `number`.
    std::string QueryInfo(int number) const;
    void Clear();
};
