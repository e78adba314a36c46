/*
 * Loads one plug-in library, looks up its exported functions, and reads its kind and file formats
 * through its numbered information strings. Load first unloads what was there and fails when the
 * library won't open or lacks GetPluginInfo; the other exports are optional, so their pointers
 * must be tested before a call. The object owns the module handle: a move transfers it and empties
 * the source, and destruction closes it.
 */
#include "plugins/SusiePlugin.h"

#include <cstring>
#include <utility>

// "00IN" gives 0x01 and "00AM" gives 0x82: an M in the fourth place adds bit 0x80 to the kind of
// the matching N. Only the first four characters count, and an unknown combination gives 0.
uint8_t SusieKindFromVersion(const char* v) {
    if (!v || std::strlen(v) < 4 || v[0] != '0' || v[1] != '0') return 0;
    static const struct {
        char a, b;
        uint8_t kind;
    } kKinds[] = {
        {'I', 'N', 0x01}, {'I', 'M', 0x81}, {'A', 'N', 0x02}, {'A', 'M', 0x82},
        {'X', 'N', 0x04}, {'X', 'M', 0x84}, {'C', 'N', 0x10}, {'E', 'N', 0x20},
    };
    for (const auto& k : kKinds)
        if (v[2] == k.a && v[3] == k.b) return k.kind;
    return 0;
}

CSusiePlugin::~CSusiePlugin() {
    Unload();
}

// The assignment unloads this object first, so the members' initial values must already describe
// an empty plug-in.
CSusiePlugin::CSusiePlugin(CSusiePlugin&& other) noexcept {
    *this = std::move(other);
}

CSusiePlugin& CSusiePlugin::operator=(CSusiePlugin&& o) noexcept {
    // Without this test a self-move would unload the very module it is meant to keep.
    if (this == &o) return *this;
    Unload();
    m_bEnabled = o.m_bEnabled;
    m_hModule = std::exchange(o.m_hModule, nullptr);
    m_strPath = std::move(o.m_strPath);
    m_strFileName = std::move(o.m_strFileName);
    m_byKind = o.m_byKind;
    m_nFormatCount = o.m_nFormatCount;
    m_astrPatterns = std::move(o.m_astrPatterns);
    m_astrDescriptions = std::move(o.m_astrDescriptions);
    m_pGetPluginInfo = o.m_pGetPluginInfo;
    m_pIsSupported = o.m_pIsSupported;
    m_pGetPictureInfo = o.m_pGetPictureInfo;
    m_pGetPicture = o.m_pGetPicture;
    m_pGetPreview = o.m_pGetPreview;
    m_pGetArchiveInfo = o.m_pGetArchiveInfo;
    m_pGetFileInfo = o.m_pGetFileInfo;
    m_pGetFile = o.m_pGetFile;
    m_pConfigurationDlg = o.m_pConfigurationDlg;
    m_pGetPictureMemory = o.m_pGetPictureMemory;
    m_pGetPictureRegion = o.m_pGetPictureRegion;
    m_pSerial = std::move(o.m_pSerial);
    // The function pointers were copied, not moved; clearing them keeps the source from calling
    // into a module it no longer holds.
    o.Clear();
    return *this;
}

// m_bEnabled is not reset, so it keeps its value through an Unload or a fresh Load.
void CSusiePlugin::Clear() {
    m_hModule = nullptr;
    m_strPath.clear();
    m_strFileName.clear();
    m_byKind = 0;
    m_nFormatCount = 0;
    m_astrPatterns.clear();
    m_astrDescriptions.clear();
    m_pGetPluginInfo = nullptr;
    m_pIsSupported = nullptr;
    m_pGetPictureInfo = nullptr;
    m_pGetPicture = nullptr;
    m_pGetPreview = nullptr;
    m_pGetArchiveInfo = nullptr;
    m_pGetFileInfo = nullptr;
    m_pGetFile = nullptr;
    m_pConfigurationDlg = nullptr;
    m_pGetPictureMemory = nullptr;
    m_pGetPictureRegion = nullptr;
    m_pSerial.reset();
}

void CSusiePlugin::Unload() {
    // The close must come before Clear, which forgets the handle.
    DynLibClose(m_hModule);
    Clear();
}

template <typename F> static F Resolve(HMODULE module, const char* name) {
    return reinterpret_cast<F>(DynLibSymbol(module, name));
}

bool CSusiePlugin::Load(const char* path) {
    Unload();
    if (!path) return false;
    HMODULE module = DynLibOpen(path);
    if (!module) return false;
    auto getInfo = Resolve<SPI_GetPluginInfo>(module, "GetPluginInfo");
    // The handle is still local here, so a library without this export leaves the object empty.
    if (!getInfo) {
        DynLibClose(module);
        return false;
    }
    m_hModule = module;
    m_pGetPluginInfo = getInfo;

    char version[10] = {};
    // The plug-in is offered nine of the ten zeroed bytes, which keeps a terminator for the string
    // scan. An answer shorter than four characters leaves the kind at 0.
    m_byKind = getInfo(0, version, 9) < 4 ? 0 : SusieKindFromVersion(version);

    m_strPath = DynLibPath(module);
    if (m_strPath.empty()) m_strPath = path;
    const size_t slash = m_strPath.rfind('/');
    m_strFileName = slash == std::string::npos ? m_strPath : m_strPath.substr(slash + 1);

    m_pIsSupported = Resolve<SPI_IsSupported>(module, "IsSupported");
    m_pGetPictureInfo = Resolve<SPI_GetPictureInfo>(module, "GetPictureInfo");
    m_pGetPicture = Resolve<SPI_GetPicture>(module, "GetPicture");
    m_pGetPreview = Resolve<SPI_GetPreview>(module, "GetPreview");
    m_pGetArchiveInfo = Resolve<SPI_GetArchiveInfo>(module, "GetArchiveInfo");
    m_pGetFileInfo = Resolve<SPI_GetFileInfo>(module, "GetFileInfo");
    m_pGetFile = Resolve<SPI_GetFile>(module, "GetFile");
    m_pConfigurationDlg = Resolve<SPI_ConfigurationDlg>(module, "ConfigurationDlg");
    m_pGetPictureMemory = Resolve<SPI_GetPictureMemory>(module, "GetPictureMemory");
    m_pGetPictureRegion = Resolve<SPI_GetPictureRegion>(module, "GetPictureRegion");
    const auto threading = Resolve<SPI_GetPluginThreading>(module, "GetPluginThreading");
    // Only a plug-in that declares itself parallel goes without a mutex; one lacking the export
    // counts as serial.
    if (!threading || threading() != SPI_THREADS_PARALLEL)
        m_pSerial = std::make_shared<std::mutex>();

    // Format k has its pattern at number 2k+2 and its description at 2k+3, so the first uses 2 and
    // 3, the second 4 and 5. Counting stops at the first empty pattern.
    while (m_nFormatCount < kMaxFormatsPerPlugin && !QueryInfo(2 * m_nFormatCount + 2).empty())
        ++m_nFormatCount;
    for (int k = 0; k < m_nFormatCount; ++k) {
        m_astrPatterns.push_back(QueryInfo(2 * k + 2));
        m_astrDescriptions.push_back(QueryInfo(2 * k + 3));
    }
    return true;
}

std::string CSusiePlugin::QueryInfo(int number) const {
    if (!m_pGetPluginInfo) return "";
    char buf[257] = {};
    // The result serves only as a yes or no; the length comes from the bounded scan below, so an
    // overstated count cannot lengthen the text.
    if (m_pGetPluginInfo(number, buf, 256) <= 0) return "";
    std::string text(buf, strnlen(buf, 256));
    // A '|' would split the open dialog's filter entries apart.
    std::erase(text, '|');
    return text;
}

// Asks the plug-in anew instead of using the lists Load stored, and gives pattern first,
// description second. Here an empty description ends the list, so a format with an empty pattern
// is still included.
std::vector<std::pair<std::string, std::string>> CSusiePlugin::QueryFormats() const {
    std::vector<std::pair<std::string, std::string>> formats;
    for (int k = 0; k < kMaxFormatsPerPlugin; ++k) {
        std::string description = QueryInfo(2 * k + 3);
        if (description.empty()) break;
        formats.emplace_back(QueryInfo(2 * k + 2), std::move(description));
    }
    return formats;
}
