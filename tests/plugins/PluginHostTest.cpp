/*
 * Tests how the host turns folders of plug-ins into a list and a file-dialog filter. Most cases
 * fill a temporary folder with test plug-ins or junk files, run LoadFolder on it, and compare its
 * return value, the entries read through GetAt and the filter string. Two go below that level: one
 * checks the decoding of the version text that gives a plug-in its kind, the other loads and
 * unloads a single CSusiePlugin directly. The last case builds damaged shared objects from the
 * bytes of a working one and expects each to be reported, not loaded.
 */
#include "PluginTestFolder.h"
#include "plugins/SusiePluginHost.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <elf.h>
#include <fstream>
#include <iterator>
#include <link.h>

namespace {

TEST(SusieKindFromVersion, DecodesTheKindTable) {
    // Only the first four characters count, so "00INxyz" reads like "00IN", while a shorter,
    // lower-case or null text gives 0. A final M instead of N adds 0x80 to the kind: "00IN" is
    // 0x01 and "00IM" is 0x81.
    const struct {
        const char* version;
        uint8_t kind;
    } cases[] = {
        {"00IN", 0x01},    {"00IM", 0x81}, {"00AN", 0x02}, {"00AM", 0x82},
        {"00XN", 0x04},    {"00XM", 0x84}, {"00CN", 0x10}, {"00EN", 0x20},
        {"00INxyz", 0x01}, {"00I", 0},     {"01IN", 0},    {"0IN0", 0},
        {"00QN", 0},       {"00in", 0},    {"", 0},        {nullptr, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SusieKindFromVersion(c.version), c.kind) << (c.version ? c.version : "null");
}

// Keeps the arguments of each callback as "name|text|count". Its false answer does not keep a
// plug-in off the list: the test below still counts one entry.
class RecordingHost : public CSusiePluginHost {
  public:
    bool OnPluginAdded(const std::string& name, const std::string& text, int count) override {
        added.push_back(name + "|" + text + "|" + std::to_string(count));
        return false;
    }
    std::vector<std::string> added;
};

TEST(LoadFolder, KeepsPictureReadersOnlyAndBuildsTheFilterText) {
    TestFolder dir;
    dir.AddPlugin("three");
    dir.AddPlugin("archive");
    dir.AddPlugin("export");
    dir.AddPlugin("noinfo");
    dir.Write("junk.spi", "not a shared object");
    dir.Write("three.txt", "no plug-in extension");
    std::filesystem::create_directory(dir / "folder.spi");

    RecordingHost host;
    EXPECT_EQ(host.LoadFolder(dir.path()), 1);
    ASSERT_EQ(host.GetCount(), 1);
    EXPECT_EQ(host.GetAt(0).m_strFileName, "three.spi");
    EXPECT_EQ(host.added, std::vector<std::string>{"three.spi||1"});
    EXPECT_EQ(host.GetAt(0).m_nFormatCount, 3);
    EXPECT_EQ(host.GetAt(0).m_astrPatterns,
              (std::vector<std::string>{"*.gif", "*.tif;*.tiff", "*.pic"}));
    EXPECT_EQ(host.GetFormatCount(), 3);
    // The first entry joins the patterns of all formats with semicolons; then each format adds its
    // own text and pattern. Every field ends with a separator, the last one included.
    const std::string expected = "全Susieプラグイン対応画像|*.gif;*.tif;*.tiff;*.pic|"
                                 "GIF file (*.gif)|*.gif|TIFF file (*.tif;*.tiff)|*.tif;*.tiff|"
                                 "PIC file (*.pic)|*.pic|";
    EXPECT_EQ(host.GetFilterString(), expected);

    // A second scan of the same folder finds every name in the list already.
    EXPECT_EQ(host.LoadFolder(dir.path()), 0);
    EXPECT_EQ(host.GetCount(), 1);
    EXPECT_EQ(host.added.size(), 1u);
}

TEST(LoadFolder, NameAlreadyInTheListIsLeftOutWhateverItsCase) {
    TestFolder first, second;
    first.AddPlugin("tpic", "reader.spi");
    second.AddPlugin("three", "READER.SPI");
    second.AddPlugin("multi");
    CSusiePluginHost host;
    EXPECT_EQ(host.LoadFolder(first.path()), 1);
    // The folder holds two plug-ins but the result is 1: READER.SPI clashes with reader.spi, so
    // only multi.spi is added. The *.tpic pattern below shows that the entry loaded first is the
    // one kept.
    EXPECT_EQ(host.LoadFolder(second.path()), 1);
    ASSERT_EQ(host.GetCount(), 2);
    EXPECT_EQ(host.GetAt(0).m_astrPatterns, std::vector<std::string>{"*.tpic"});
    EXPECT_EQ(host.GetAt(1).m_strFileName, "multi.spi");
    EXPECT_EQ(host.GetAt(1).m_byKind, 0x81); // 00IM stays like 00IN
}

TEST(LoadFolder, FolderWithOrWithoutTrailingSeparator) {
    TestFolder dir;
    dir.AddPlugin("tpic");
    char real[PATH_MAX];
    // The host stores a resolved path, so the expected one is resolved too; otherwise a symbolic
    // link in the temporary folder's path would make the comparison fail.
    ASSERT_TRUE(realpath(dir.path().c_str(), real));
    for (const std::string& folder : {dir.path(), dir.path() + "/"}) {
        CSusiePluginHost host;
        EXPECT_EQ(host.LoadFolder(folder), 1) << folder;
        ASSERT_EQ(host.GetCount(), 1);
        EXPECT_EQ(host.GetAt(0).m_strPath, std::string(real) + "/tpic.spi") << folder;
    }
}

TEST(LoadFolder, MissingOrEmptyFolderAddsNothing) {
    TestFolder dir;
    CSusiePluginHost host;
    EXPECT_EQ(host.LoadFolder(dir / "missing"), 0);
    EXPECT_EQ(host.LoadFolder(dir.path()), 0);
    EXPECT_EQ(host.GetFormatCount(), 0);
    // With no formats, even the entry for all of them is left out.
    EXPECT_EQ(host.GetFilterString(), "");
}

TEST(LoadFolder, PluginOrderIsByNameAndFollowsEveryFormat) {
    TestFolder dir;
    dir.AddPlugin("three", "b.spi");
    dir.AddPlugin("tpic", "A.spi");
    CSusiePluginHost host;
    EXPECT_EQ(host.LoadFolder(dir.path()), 2);
    EXPECT_EQ(host.GetAt(0).m_strFileName, "A.spi");
    // One format from A.spi and three from b.spi, in list order although b.spi was copied in
    // first.
    EXPECT_EQ(host.GetFormatCount(), 4);
    // Cutting at "|Test", where the text of the first plug-in's own format begins, leaves just the
    // entry that joins all patterns.
    EXPECT_EQ(host.GetFilterString().substr(0, host.GetFilterString().find("|Test")),
              "全Susieプラグイン対応画像|*.tpic;*.gif;*.tif;*.tiff;*.pic");
}

TEST(LoadFolder, FormatsReadFromOnePluginAreCapped) {
    TestFolder dir;
    dir.AddPlugin("endless");
    CSusiePluginHost host;
    EXPECT_EQ(host.LoadFolder(dir.path()), 1);
    EXPECT_EQ(host.GetAt(0).m_nFormatCount, kMaxFormatsPerPlugin);
    EXPECT_EQ(host.GetFormatCount(), kMaxFormatsPerPlugin);
    const std::string& filter = host.GetFilterString();
    size_t entries = 0;
    // Stepping one past each match keeps find from returning the same entry again.
    for (size_t at = 0; (at = filter.find("Test picture (*.tpic)|", at)) != std::string::npos; ++at)
        ++entries;
    EXPECT_EQ(entries, size_t(kMaxFormatsPerPlugin));
}

TEST(LoadFolder, SeparatorInAPluginTextCannotSplitTheFilter) {
    TestFolder dir;
    dir.AddPlugin("pipe");
    CSusiePluginHost host;
    EXPECT_EQ(host.LoadFolder(dir.path()), 1);
    // The separator is dropped from the plug-in's text. Left in, it would add a field and shift
    // every text and pattern after it.
    EXPECT_EQ(host.GetFilterString(), "全Susieプラグイン対応画像|*.pp|Pipepicture (*.pp)|*.pp|");
}

TEST(CSusiePlugin, LoadAndUnload) {
    TestFolder dir;
    dir.AddPlugin("tpic");
    dir.AddPlugin("noinfo");
    CSusiePlugin p;
    EXPECT_FALSE(p.Load(nullptr));
    EXPECT_FALSE(p.Load((dir / "noinfo.spi").c_str()));
    // A rejected file must not leave its module handle behind in the object.
    EXPECT_EQ(p.m_hModule, nullptr);
    EXPECT_FALSE(p.Load((dir / "missing.spi").c_str()));
    ASSERT_TRUE(p.Load((dir / "tpic.spi").c_str()));
    EXPECT_EQ(p.m_byKind, kSusieKindImport);
    EXPECT_NE(p.m_pIsSupported, nullptr);
    EXPECT_NE(p.m_pGetPicture, nullptr);
    EXPECT_EQ(p.m_pGetArchiveInfo, nullptr); // not exported: stays null
    p.Unload();
    EXPECT_EQ(p.m_hModule, nullptr);
    EXPECT_EQ(p.m_pGetPluginInfo, nullptr);
    EXPECT_TRUE(p.m_strFileName.empty());
    EXPECT_EQ(p.m_nFormatCount, 0);
    p.Unload(); // harmless when cleared
}

} // namespace

// A plug-in copy cut short (an interrupted copy into the folder) would be
// mapped by the loader past the file's end, and the first touch of such a
// page kills the process; it, and a file of another machine, are named and
// left out before anything is loaded, while the whole copy loads.
TEST(LoadFolder, DamagedSharedObjectsAreSkippedWithAReason) {
    const std::string built = std::string(TEST_SPI_DIR) + "/tpic.spi";
    std::ifstream in(built, std::ios::binary);
    const std::string whole((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_GT(whole.size(), 8192u);
    // Inside the last loadable segment: the loader maps it all the same.
    ElfW(Ehdr) header;
    std::memcpy(&header, whole.data(), sizeof header);
    size_t segmentCut = 0;
    for (int i = 0; i < header.e_phnum; ++i) {
        ElfW(Phdr) ph;
        // Copied out because the string's buffer need not be aligned for a program header.
        std::memcpy(&ph, whole.data() + header.e_phoff + size_t(i) * sizeof ph, sizeof ph);
        // Each match overwrites the one before, so the last loadable segment with bytes in the
        // file wins. With an offset of 8192 and 1024 bytes in the file, the cut falls at 8704.
        if (ph.p_type == PT_LOAD && ph.p_filesz > 0)
            segmentCut = size_t(ph.p_offset + ph.p_filesz / 2);
    }
    // The ELF header must survive the cut, or the file would be refused for a different reason
    // than the one expected.
    ASSERT_GT(segmentCut, sizeof header);
    std::string otherClass = whole;
    // Flips only the class byte to the word size this build does not use; the length and all other
    // bytes stay right.
    otherClass[EI_CLASS] = sizeof(void*) == 8 ? ELFCLASS32 : ELFCLASS64;
    // The cuts range from half a segment to a single byte. The 40-byte piece is shorter than an
    // ELF header, which takes 52 bytes in the 32-bit form and 64 in the 64-bit one.
    const struct {
        std::string bytes;
        const char* reason;
    } cases[] = {
        {whole.substr(0, segmentCut), "cut short"},
        {whole.substr(0, whole.size() - 1), "cut short"},
        {whole.substr(0, 40), "not an ELF"},
        {otherClass, "another kind of machine"},
    };
    for (const auto& c : cases) {
        TestFolder dir;
        dir.Write("damaged.spi", c.bytes);
        dir.AddPlugin("tpic", "whole.spi");
        CSusiePluginHost host;
        EXPECT_EQ(host.LoadFolder(dir.path()), 1) << c.reason;
        ASSERT_EQ(host.GetCount(), 1);
        EXPECT_EQ(host.GetAt(0).m_strFileName, "whole.spi");
        ASSERT_EQ(host.GetDamaged().size(), 1u) << c.reason;
        // rfind from position 0 can match only at the start, so this checks that the message
        // begins with the file's full path.
        EXPECT_EQ(host.GetDamaged()[0].rfind(dir / "damaged.spi: ", 0), 0u) << host.GetDamaged()[0];
        EXPECT_NE(host.GetDamaged()[0].find(c.reason), std::string::npos) << host.GetDamaged()[0];
        // Opening the file directly is refused as well, so the protection does not depend on going
        // through LoadFolder.
        EXPECT_EQ(DynLibOpen(dir / "damaged.spi"), nullptr);
    }
}
