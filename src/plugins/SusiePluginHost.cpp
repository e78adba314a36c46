/*
 * Builds a list of loaded plug-ins from a folder and turns the formats they report into filter
 * text for an open dialog. Candidate names are listed and sorted first, then each file is checked,
 * loaded and judged by kind and name before it joins the list. The format count and the filter
 * text both walk that list and ask the enabled plug-ins afresh, so loading has to come first.
 * LoadPluginFolder runs these steps in order on the global host.
 */
#include "plugins/SusiePluginHost.h"

#include "image/ReadPicture.h"
#include "platform/DynamicLibrary.h"

#include <algorithm>
#include <dirent.h>
#include <strings.h>

CSusiePluginHost thePluginHost;
std::string g_strPluginFilter;

namespace {

bool HasSpiExtension(const std::string& name) {
    // The length test keeps the pointer from landing before the start of a short name. Case is
    // ignored, so "A.SPI" passes.
    return name.size() >= 4 && strcasecmp(name.c_str() + name.size() - 4, ".spi") == 0;
}

// Names of the "*.spi" files of a folder. The file system's own order differs
// from machine to machine on Linux, so they are sorted as the original
// platform's file system lists them: by name, without regard to case.
std::vector<std::string> ListPluginFiles(const std::string& folder) {
    std::vector<std::string> names;
    DIR* dir = opendir(folder.empty() ? "." : folder.c_str());
    if (!dir) return names;
    while (const dirent* e = readdir(dir)) {
        std::string name = e->d_name;
        if (HasSpiExtension(name)) names.push_back(std::move(name));
    }
    closedir(dir);
    // Names equal but for case fall back to a byte comparison, so "A.spi" comes before "a.spi"
    // whatever order readdir gave.
    std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
        const int c = strcasecmp(a.c_str(), b.c_str());
        return c != 0 ? c < 0 : a < b;
    });
    return names;
}

} // namespace

CSusiePluginHost::~CSusiePluginHost() {
    // The explicit loop fixes the unload order, which clearing the vector alone would not promise.
    for (CSusiePlugin& p : m_aPlugins)
        p.Unload();
    m_aPlugins.clear();
}

int CSusiePluginHost::LoadFolder(const std::string& folder) {
    const size_t oldCount = m_aPlugins.size();
    std::string prefix = folder;
    if (!prefix.empty() && prefix.back() != '/') prefix += '/';
    int added = 0;
    for (const std::string& name : ListPluginFiles(prefix)) {
        const std::string path = prefix + name;
        // A FIFO or device named *.spi would block or misbehave in dlopen, and
        // a file cut short would kill the process there.
        if (const std::string problem = SharedObjectProblem(path); !problem.empty()) {
            m_astrDamaged.push_back(path + ": " + problem);
            continue;
        }
        // A local entry: each `continue` below destroys it, which unloads the module again.
        CSusiePlugin plugin;
        if (!plugin.Load(path.c_str())) continue;
        const uint8_t kept = plugin.m_byKind & m_byAcceptedKinds;
        // The multi flag alone names no kind: with a mask of 0x81, a kind of 0x82 leaves just 0x80
        // and is dropped.
        if (kept == 0 || kept == kSusieKindMulti) continue;
        // Compares only with entries from before this call, hence the bound `oldCount`.
        const bool known =
            std::any_of(m_aPlugins.begin(), m_aPlugins.begin() + oldCount, [&](const auto& p) {
                return strcasecmp(p.m_strFileName.c_str(), plugin.m_strFileName.c_str()) == 0;
            });
        if (known) continue;
        // Copied first, because the move on the next line may empty the plug-in's own string.
        const std::string fileName = plugin.m_strFileName;
        m_aPlugins.push_back(std::move(plugin));
        ++added;
        OnPluginAdded(fileName, "", int(oldCount) + added);
    }
    // Entries may move here, as in push_back, so a reference from GetAt must not be kept across a
    // call.
    m_aPlugins.shrink_to_fit();
    return added;
}

bool CSusiePluginHost::OnPluginAdded(const std::string&, const std::string&, int) {
    return true;
}

int CSusiePluginHost::GetFormatCount() const {
    int count = 0;
    for (const CSusiePlugin& p : m_aPlugins)
        if (p.m_bEnabled) count += int(p.QueryFormats().size());
    return count;
}

const std::string& CSusiePluginHost::GetFilterString() {
    if (GetFormatCount() == 0) return m_strFilter;
    std::vector<std::pair<std::string, std::string>> formats;
    for (const CSusiePlugin& p : m_aPlugins) {
        if (!p.m_bEnabled) continue;
        for (auto& f : p.QueryFormats())
            formats.push_back(std::move(f));
    }
    // Patterns "*.gif" and "*.tif;*.tiff" make the first entry's pattern "*.gif;*.tif;*.tiff"; the
    // second format then adds "TIFF file (*.tif;*.tiff)|*.tif;*.tiff|".
    m_strFilter += "全Susieプラグイン対応画像|";
    for (size_t i = 0; i < formats.size(); ++i) {
        if (i > 0) m_strFilter += ';';
        m_strFilter += formats[i].first;
    }
    m_strFilter += '|';
    for (const auto& [pattern, description] : formats)
        m_strFilter += description + " (" + pattern + ")|" + pattern + "|";
    return m_strFilter;
}

int LoadPluginFolder(const std::string& folder) {
    SetFallbackPictureReader(ReadPluginPictureWithReason);
    const int added = thePluginHost.LoadFolder(folder);
    // With no formats the global text keeps its previous value.
    if (thePluginHost.GetFormatCount() > 0) g_strPluginFilter = thePluginHost.GetFilterString();
    return added;
}
