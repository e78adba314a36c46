// The image plug-in host: finds the plug-ins in a folder, keeps those that
// read pictures, builds the open dialog's filter text and reads pictures
// through them.
//
// How the window application uses it, once at start:
//
//     thePluginHost.LoadFolder(folderBesideExecutable + "/PlugIn");
//     if (thePluginHost.GetFormatCount() > 0)
//         g_strPluginFilter = thePluginHost.GetFilterString();
//
// (LoadPluginFolder below does exactly that.) g_strPluginFilter then holds
// entries "description (pattern)|pattern|" after a first entry that joins every
// pattern; it ends with "|" so that the caller can append further entries.
// LoadPluginFolder also makes ReadPluginPicture the fallback reader of
// ReadPictureFile (image/ReadPicture.h), for every extension it does not know.
#pragma once

#include "image/Dib.h"
#include "image/PictureRead.h"
#include "image/ReadOptions.h"
#include "plugins/SusiePlugin.h"

#include <string>
#include <vector>

class CSusiePluginHost {
  public:
    CSusiePluginHost() = default;
    // Unloads every plug-in, first entry first.
    virtual ~CSusiePluginHost();
    CSusiePluginHost(const CSusiePluginHost&) = delete;
    CSusiePluginHost& operator=(const CSusiePluginHost&) = delete;

    // Loads every "*.spi" file of `folder` (with or without a trailing '/') in
    // name order and keeps the picture readers whose file name is not in the
    // list yet. Returns how many this call added; 0 when the folder is missing.
    int LoadFolder(const std::string& folder);
    // Number of formats of all enabled plug-ins, asked of each plug-in now.
    int GetFormatCount() const;
    // Appends the plug-ins' entries to the host's filter text (nothing when
    // there are no formats) and returns that text. Call it once.
    const std::string& GetFilterString();
    // Called once for each plug-in LoadFolder keeps; `count` is the size of
    // the list with it. The result is ignored.
    virtual bool OnPluginAdded(const std::string& fileName, const std::string& text, int count);

    // Lets the plug-ins try the file in list order. Result: 0 (both handles
    // set; the caller owns them and frees them with LocalFree, and also
    // info->hInfo when info is given and it is not null), 2 (no plug-in
    // accepted and decoded the file), 6 (the file cannot be read), 8 (a null
    // argument). On any other result than 0 the caller frees nothing. With 2,
    // `refusal` (when given) gets what the first plug-in that recognised the
    // file answered when asked for the picture (SPI_OUT_OF_ORDER for its
    // "not supported" or "cannot read": the file broke off or is broken after
    // a head the plug-in knew; SPI_NOT_SUPPORT when no plug-in recognised
    // it), so the caller can tell a damaged file from a strange one.
    // With `want` and `got`, a plug-in that exports GetPictureRegion is asked
    // for that part only and `got` says what its picture shows; `got` is all
    // zeros when the picture is the whole one at full size. `options` go to
    // the plug-ins as SPI_KEEP_ORIENTATION and SPI_KEEP_COLOURS when they ask
    // for the picture as stored.
    int LoadPicture(const char* path, HLOCAL* phInfo, HLOCAL* phBits, SusiePictureInfo* info,
                    int* refusal = nullptr, const SpiRegionRequest* want = nullptr,
                    SpiRegionAnswer* got = nullptr, ReadOptions options = {});
    // The most memory reading `path` will take, as the first plug-in that
    // accepts the file tells from its header (GetPictureMemory, else twice
    // the picture GetPictureInfo describes); 0 when none can tell.
    uint64_t PictureMemory(const char* path, ReadOptions options = {});

    int GetCount() const { return int(m_aPlugins.size()); }
    const CSusiePlugin& GetAt(int i) const { return m_aPlugins[size_t(i)]; }
    int GetLastUsed() const { return m_nLastUsed; }
    // "path: why" for each "*.spi" file LoadFolder left out unloaded because it
    // is no complete shared object of this machine (a copy cut short, say).
    const std::vector<std::string>& GetDamaged() const { return m_astrDamaged; }

  protected:
    std::vector<CSusiePlugin> m_aPlugins;
    SPI_PROGRESS m_pProgressCallback = nullptr;
    intptr_t m_lCallbackData = 0;
    std::string m_strFilter;
    uint8_t m_byAcceptedKinds = kSusieKindImport;
    int m_nLastUsed = -1;
    std::vector<std::string> m_astrDamaged;
};

// The process-wide host, filled once by the source view.
extern CSusiePluginHost thePluginHost;

// The plug-ins' part of the open dialog's filter ("" when they add none).
extern std::string g_strPluginFilter;

// Fills thePluginHost from `folder` and, when the plug-ins bring formats,
// g_strPluginFilter, and registers ReadPluginPicture as the picture core's
// fallback reader. Returns the number of plug-ins added.
int LoadPluginFolder(const std::string& folder);

// The plug-in branch of the picture reader, through a given host: the first
// plug-in that accepts and decodes the file gives the picture (caller frees
// it with FreeDib), or null.
HDIB ReadPluginPicture(CSusiePluginHost& host, const char* path, ReadOptions options = {});
// The same through thePluginHost.
HDIB ReadPluginPicture(const char* path, ReadOptions options = {});
// The same with the reason when there is no picture: NotAPicture when no
// plug-in recognised the file, Damaged or TooLarge from the plug-in's answer
// when one did, Unreadable when the file cannot be read.
PictureRead ReadPluginPictureWithReason(CSusiePluginHost& host, const char* path,
                                        ReadOptions options);
PictureRead ReadPluginPictureWithReason(const char* path, ReadOptions options);
// The part `want` of the picture through thePluginHost, as LoadPicture asks
// for it; `got` as LoadPicture gives it.
PictureRead ReadPluginPicturePart(const char* path, const SpiRegionRequest& want,
                                  SpiRegionAnswer* got, ReadOptions options = {});
