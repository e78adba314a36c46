#include "../image/TestDibs.h"
#include "PluginTestFolder.h"
#include "plugins/LocalMemory.h"
#include "plugins/SusiePluginHost.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <thread>

namespace {

const std::vector<uint32_t> kPixels = {0xFF0000, 0x00FF00, 0x0000FF, 0x102030, 0xFFFFFF, 0x000000};

// Handles a successful LoadPicture hands over, freed when the case ends.
struct Handles {
    HLOCAL info = nullptr, bits = nullptr;
    SusiePictureInfo pic = {};
    ~Handles() {
        LocalFree(info);
        LocalFree(bits);
        LocalFree(pic.hInfo);
    }
};

// Plug-in folders loaded in the given order, one folder each, so that the
// list order is the order given.
struct Host {
    std::vector<std::unique_ptr<TestFolder>> folders;
    CSusiePluginHost host;
    explicit Host(std::initializer_list<const char*> plugins) {
        for (const char* name : plugins) {
            folders.push_back(std::make_unique<TestFolder>());
            folders.back()->AddPlugin(name);
            host.LoadFolder(folders.back()->path());
        }
    }
    std::string Log(int i) const { return CallLog(host.GetAt(i)); }
};

TEST(LoadPicture, ResultCodes) {
    Host h{"tpic"};
    TestFolder files;
    files.Write("good.tpic", TpicBytes(3, 2, kPixels));
    files.Write("other.dat", "nothing any plug-in reads");
    files.Write("empty.dat", "");
    ASSERT_EQ(mkfifo((files / "fifo.tpic").c_str(), 0600), 0);
    const std::string good = files / "good.tpic";

    const struct {
        std::string path;
        bool nullPath, nullInfo, nullBits;
        int result;
    } cases[] = {
        {good, false, false, false, 0},
        {files / "other.dat", false, false, false, 2},
        {files / "empty.dat", false, false, false, 2},
        {files / "missing.tpic", false, false, false, 6},
        {files.path(), false, false, false, 6},        // a folder
        {files / "fifo.tpic", false, false, false, 6}, // must not wait for a writer
        {good, true, false, false, 8},
        {good, false, true, false, 8},
        {good, false, false, true, 8},
    };
    for (const auto& c : cases) {
        Handles out;
        EXPECT_EQ(h.host.LoadPicture(c.nullPath ? nullptr : c.path.c_str(),
                                     c.nullInfo ? nullptr : &out.info,
                                     c.nullBits ? nullptr : &out.bits, &out.pic),
                  c.result)
            << c.path << c.nullPath << c.nullInfo << c.nullBits;
    }
}

TEST(LoadPicture, EmptyListAcceptsNothing) {
    CSusiePluginHost host;
    TestFolder files;
    files.Write("good.tpic", TpicBytes(3, 2, kPixels));
    Handles out;
    EXPECT_EQ(host.LoadPicture((files / "good.tpic").c_str(), &out.info, &out.bits, nullptr), 2);
    EXPECT_EQ(host.GetLastUsed(), -1);
}

TEST(LoadPicture, PictureBehindA128ByteHeaderIsReadAtTheSecondOffset) {
    TestFolder files;
    files.Write("at0.tpic", TpicBytes(3, 2, kPixels));
    files.Write("at128.tpic", TpicBytes(3, 2, kPixels, 128));
    const struct {
        const char* file;
        const char* log;
    } cases[] = {{"at0.tpic", "S;P0;I0;"}, {"at128.tpic", "S;P0;P128;I0;I128;"}};
    for (const auto& c : cases) {
        Host h{"tpic"};
        Handles out;
        ASSERT_EQ(h.host.LoadPicture((files / c.file).c_str(), &out.info, &out.bits, &out.pic), 0);
        EXPECT_EQ(h.Log(0), c.log);
        EXPECT_EQ(out.pic.width, 3);
        EXPECT_EQ(out.pic.height, 2);
        EXPECT_NE(LocalLock(out.pic.hInfo), nullptr); // a block of the host, the caller frees it
        DibPtr dib(ReadPluginPicture(h.host, (files / c.file).c_str()));
        ASSERT_TRUE(dib);
        EXPECT_EQ(Px(dib.get(), 0, 0), 0xFF0000u);
        EXPECT_EQ(Px(dib.get(), 2, 0), 0x0000FFu);
        EXPECT_EQ(Px(dib.get(), 0, 1), 0x102030u);
        EXPECT_EQ(Px(dib.get(), 2, 1), 0x000000u);
    }
}

TEST(LoadPicture, HeadBufferHoldsAShortFileThenZeros) {
    Host h{"tpic"};
    TestFolder files;
    const std::string bytes = "0123456789";
    std::string big(3000, 'b');
    files.Write("short.dat", bytes);
    files.Write("long.dat", big);
    Handles out;
    EXPECT_EQ(h.host.LoadPicture((files / "long.dat").c_str(), &out.info, &out.bits, nullptr), 2);
    EXPECT_EQ(h.host.LoadPicture((files / "short.dat").c_str(), &out.info, &out.bits, nullptr), 2);
    const uint8_t* head = LastHead(h.host.GetAt(0));
    ASSERT_TRUE(head);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(head), bytes.size()), bytes);
    for (size_t i = bytes.size(); i < SPI_HEAD_BYTES; ++i)
        ASSERT_EQ(head[i], 0) << i;
}

TEST(LoadPicture, OrderOfTrying) {
    TestFolder files;
    files.Write("p.tpic", TpicBytes(3, 2, kPixels));
    const struct {
        std::initializer_list<const char*> plugins;
        int result, lastUsed;
        std::vector<std::string> logs;
    } cases[] = {
        // Only exactly 1 from IsSupported counts as accepting.
        {{"answer2"}, 2, -1, {"S;"}},
        {{"answer2", "tpic"}, 0, 1, {"S;", "S;P0;I0;"}},
        // A plug-in that fails at both offsets does not end the search.
        {{"broken", "tpic"}, 0, 1, {"S;P0;P128;", "S;P0;I0;"}},
        {{"broken"}, 2, -1, {"S;P0;P128;"}},
        // "Stopped by the callback" gets no second try.
        {{"abort", "tpic"}, 0, 1, {"S;P0;", "S;P0;I0;"}},
        // Success without both handles counts as a failure.
        {{"empty", "tpic"}, 0, 1, {"S;P0;", "S;P0;I0;"}},
        // The earlier of two readers wins.
        {{"tpic", "multi"}, 0, 0, {"S;P0;I0;", ""}},
    };
    for (const auto& c : cases) {
        Host h(c.plugins);
        Handles out;
        EXPECT_EQ(h.host.LoadPicture((files / "p.tpic").c_str(), &out.info, &out.bits, &out.pic),
                  c.result);
        EXPECT_EQ(h.host.GetLastUsed(), c.lastUsed);
        for (size_t i = 0; i < c.logs.size(); ++i)
            EXPECT_EQ(h.Log(int(i)), c.logs[i]) << *c.plugins.begin() << " entry " << i;
    }
}

// Blocks the host did not make (from malloc, or at the start of a page whose
// predecessor cannot be read) are neither read nor freed, and half a picture
// is not handed on: its one block is freed by the host. Either way the
// plug-in has failed and the next one gets the file.
TEST(LoadPicture, HandlesTheHostDidNotMakeOrHalfAPicture) {
    TestFolder files;
    files.Write("p.tpic", TpicBytes(3, 2, kPixels));
    const std::string path = files / "p.tpic";
    for (const char* hostile : {"foreign", "pagestart", "infoonly", "bitsonly"}) {
        const size_t blocks = LocalBlockCount();
        {
            Host h{hostile, "tpic"};
            Handles out;
            EXPECT_EQ(h.host.LoadPicture(path.c_str(), &out.info, &out.bits, &out.pic), 0)
                << hostile;
            EXPECT_EQ(h.host.GetLastUsed(), 1) << hostile;
            EXPECT_EQ(h.Log(0), "S;P0;") << hostile;
        }
        EXPECT_EQ(LocalBlockCount(), blocks) << hostile;
        Host alone{hostile};
        HLOCAL info = nullptr, bits = nullptr;
        EXPECT_EQ(alone.host.LoadPicture(path.c_str(), &info, &bits, nullptr), 2) << hostile;
        EXPECT_EQ(ReadPluginPicture(alone.host, path.c_str()), nullptr) << hostile;
        EXPECT_EQ(LocalBlockCount(), blocks) << hostile;
    }
}

// What the calls answer for blocks the host made and for anything else.
TEST(LocalMemory, OnlyTheHostsOwnBlocksAreReadOrFreed) {
    const size_t blocks = LocalBlockCount();
    HLOCAL mine = LocalAlloc(LHND, 10);
    ASSERT_NE(mine, nullptr);
    EXPECT_EQ(LocalSize(mine), 10u);
    EXPECT_EQ(LocalLock(mine), mine);
    EXPECT_EQ(static_cast<uint8_t*>(mine)[9], 0);
    char other[32] = {};
    for (HLOCAL foreign : {HLOCAL(other + 16), HLOCAL(static_cast<char*>(mine) + 1), HLOCAL()}) {
        EXPECT_EQ(LocalSize(foreign), 0u);
        EXPECT_EQ(LocalLock(foreign), nullptr);
        EXPECT_EQ(LocalFree(foreign), foreign);
    }
    EXPECT_EQ(LocalBlockCount(), blocks + 1);
    EXPECT_EQ(LocalFree(mine), nullptr);
    EXPECT_EQ(LocalBlockCount(), blocks);
    EXPECT_EQ(LocalFree(mine), mine); // a second free is refused, not repeated
}

TEST(ReadPluginPicture, PictureLargerThanItsBlocksIsRefused) {
    Host h{"liar"};
    TestFolder files;
    files.Write("p.tpic", TpicBytes(3, 2, kPixels));
    Handles out;
    EXPECT_EQ(h.host.LoadPicture((files / "p.tpic").c_str(), &out.info, &out.bits, &out.pic), 0);
    EXPECT_EQ(ReadPluginPicture(h.host, (files / "p.tpic").c_str()), nullptr);
}

TEST(ReadPluginPicture, NothingReadsTheFile) {
    Host h{"tpic"};
    TestFolder files;
    files.Write("p.tpic", "TPIC but truncated");
    EXPECT_EQ(ReadPluginPicture(h.host, (files / "p.tpic").c_str()), nullptr);
    EXPECT_EQ(ReadPluginPicture(h.host, (files / "missing").c_str()), nullptr);
}

} // namespace

// A plug-in that declares itself safe on several threads decodes two
// pictures at once; one that does not keeps to one at a time.
TEST(LoadPicture, PluginsDeclaredParallelDecodeSideBySide) {
    for (const char* name : {"meet", "meetalone"}) {
        SCOPED_TRACE(name);
        Host h{name};
        TestFolder files;
        files.Write("a.tpic", TpicBytes(3, 2, kPixels));
        files.Write("b.tpic", TpicBytes(3, 2, kPixels));
        DibPtr a, b;
        std::thread other([&] { a.reset(ReadPluginPicture(h.host, (files / "a.tpic").c_str())); });
        b.reset(ReadPluginPicture(h.host, (files / "b.tpic").c_str()));
        other.join();
        EXPECT_TRUE(a && b);
        HMODULE m = DynLibOpen(h.host.GetAt(0).m_strPath);
        auto most = reinterpret_cast<int (*)()>(DynLibSymbol(m, "TestMostAtOnce"));
        ASSERT_NE(most, nullptr);
        EXPECT_EQ(most(), std::string(name) == "meet" ? 2 : 1);
        DynLibClose(m);
    }
}
