// HEIF files are counted before libheif parses them, whose cost grows with
// the square of the item count.
#include "../image/PictureFiles.h"
#include "../image/TestDibs.h"
#include "HeifItemCount.h"
#include "PluginTestFolder.h"
#include "image/ReadPicture.h"
#include "plugins/SusiePluginHost.h"

#include <cstring>
#include <gtest/gtest.h>

namespace {

// Reads a big-endian number, the byte order of HEIF boxes. There is no bounds check: at + 3 must
// be inside the vector. The casts keep the shift by 24 out of signed int.
uint32_t Get32(const std::vector<uint8_t>& b, size_t at) {
    return uint32_t(b[at]) << 24 | uint32_t(b[at + 1]) << 16 | uint32_t(b[at + 2]) << 8 | b[at + 3];
}
void Set32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
    b[at] = uint8_t(v >> 24), b[at + 1] = uint8_t(v >> 16), b[at + 2] = uint8_t(v >> 8),
    b[at + 3] = uint8_t(v);
}
// Keeps only the low 16 bits, so a count or ID above 65535 would wrap silently.
void Set16(std::vector<uint8_t>& b, size_t at, uint32_t v) {
    b[at] = uint8_t(v >> 8), b[at + 1] = uint8_t(v);
}

// blocks.heic with `extra` more items (empty 'mime' items, as a writer that
// stored many notes would leave): its iinf and iloc grow, and the offsets
// into the media data that follows move with them. Empty when the fixture
// is not laid out as expected (iloc version 1, 4-byte offsets, lengths and
// base offsets).
std::vector<uint8_t> BlocksWithItems(int extra) {
    std::vector<uint8_t> in = ReadBytes(std::string(QMARU_FIXTURES) + "/blocks.heic");
    // The first box's size is also the offset of the second, which has to be meta. The 12 bytes
    // checked next are its size, type, and version with flags.
    const size_t meta = Get32(in, 0);
    if (in.size() < meta + 12 || std::memcmp(&in[meta + 4], "meta", 4) != 0) return {};
    const size_t metaEnd = meta + Get32(in, meta);
    std::vector<uint8_t> infes, locs;
    for (int i = 0; i < extra; ++i) {
        // infe version 2 and iloc version 1 hold 16-bit IDs, so numbering from 1000 leaves room
        // for 64536 extra items.
        const uint32_t id = uint32_t(1000 + i);
        // Version 2: ID, protection index, type, an empty name and content type.
        const uint8_t infe[] = {0, 0, 0, 22, 'i', 'n', 'f', 'e', 2,   0, 0,
                                0, 0, 0, 0,  0,   'm', 'i', 'm', 'e', 0, 0};
        const size_t at = infes.size();
        infes.insert(infes.end(), std::begin(infe), std::end(infe));
        Set16(infes, at + 12, id);
        // Twelve bytes per item: ID, construction method, data reference, base offset and an
        // extent count of zero, so the item owns no data.
        locs.insert(locs.end(), {uint8_t(id >> 8), uint8_t(id), 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
    }
    // Needed before the walk, because iloc may come before iinf yet its offsets must cover the
    // growth of both. Each item adds 22 + 12 bytes, so 10 extra items move the media data by 340.
    const uint32_t delta = uint32_t(infes.size() + locs.size());
    std::vector<uint8_t> out(in.begin(), in.begin() + long(meta) + 12);
    for (size_t at = meta + 12; at + 8 <= metaEnd;) {
        const size_t size = Get32(in, at);
        // A size below 8 cannot cover the box header, and zero would keep the loop from advancing.
        if (size < 8 || at + size > metaEnd) return {};
        std::vector<uint8_t> box(in.begin() + long(at), in.begin() + long(at + size));
        if (std::memcmp(&box[4], "iinf", 4) == 0) {
            if (box[8] != 0) return {};
            Set16(box, 12, uint32_t((box[12] << 8 | box[13]) + extra));
            box.insert(box.end(), infes.begin(), infes.end());
        } else if (std::memcmp(&box[4], "iloc", 4) == 0) {
            if (box[8] != 1 || box[12] != 0x44 || box[13] != 0x40) return {};
            const size_t count = size_t(box[14] << 8 | box[15]);
            size_t e = 16;
            for (size_t i = 0; i < count && e + 12 <= box.size(); ++i) {
                // Construction method 0 counts offsets from the start of the file; the other
                // methods count from elsewhere and do not shift.
                const bool inFile = (box[e + 3] & 0x0F) == 0;
                // Extent offsets are relative to the base offset, so moving the base moves them
                // all.
                if (inFile) Set32(box, e + 6, Get32(box, e + 6) + delta);
                // Each extent is a 4-byte offset and a 4-byte length: an entry with one extent
                // spans 20 bytes.
                e += 12 + size_t(box[e + 10] << 8 | box[e + 11]) * 8;
            }
            Set16(box, 14, uint32_t(count + size_t(extra)));
            box.insert(box.end(), locs.begin(), locs.end());
        }
        Set32(box, 0, uint32_t(box.size()));
        out.insert(out.end(), box.begin(), box.end());
        // Steps by the old size, since at walks the input and box may have grown.
        at += size;
    }
    // The meta size can be set only now that its children have their final sizes.
    Set32(out, meta, uint32_t(out.size() - meta));
    out.insert(out.end(), in.begin() + long(metaEnd), in.end());
    return out;
}

void PutBox(std::vector<uint8_t>& b, const char* type, const std::vector<uint8_t>& payload) {
    const uint32_t size = uint32_t(8 + payload.size());
    b.insert(b.end(),
             {uint8_t(size >> 24), uint8_t(size >> 16), uint8_t(size >> 8), uint8_t(size)});
    b.insert(b.end(), type, type + 4);
    b.insert(b.end(), payload.begin(), payload.end());
}

} // namespace

// What the boxes declare, however they declare it.
TEST(HeifItems, CountedFromTheBoxes) {
    const std::vector<uint8_t> ftyp = {'h', 'e', 'i', 'c', 0, 0, 0, 0, 'm', 'i', 'f', '1'};
    auto meta = [&](const std::vector<std::vector<uint8_t>>& children) {
        std::vector<uint8_t> payload = {0, 0, 0, 0};
        for (const auto& c : children)
            payload.insert(payload.end(), c.begin(), c.end());
        std::vector<uint8_t> file;
        PutBox(file, "ftyp", ftyp);
        PutBox(file, "meta", payload);
        return file;
    };
    auto box = [](const char* type, const std::vector<uint8_t>& payload) {
        std::vector<uint8_t> b;
        PutBox(b, type, payload);
        return b;
    };
    std::vector<uint8_t> dimg;
    PutBox(dimg, "dimg", {0, 1, 0x03, 0xE8}); // from item 1, 1000 references (IDs cut off)
    std::vector<uint8_t> ipma;
    PutBox(ipma, "ipma", {0, 0, 0, 0, 0, 0, 0x30, 0x39}); // 12345 entries
    // The boxes hold counts without the entries they promise, so the expected numbers come from
    // the count fields alone: 0x4E20 is 20000. The last box claims 256 bytes but has 14, and its
    // count must be ignored.
    const struct {
        const char* what;
        std::vector<uint8_t> file;
        uint64_t items, references;
    } cases[] = {
        {"iinf version 0", meta({box("iinf", {0, 0, 0, 0, 0x4E, 0x20})}), 20000, 0},
        {"iinf version 1", meta({box("iinf", {1, 0, 0, 0, 0, 1, 0, 0})}), 65536, 0},
        {"iloc version 1", meta({box("iloc", {1, 0, 0, 0, 0x44, 0, 0x01, 0x00})}), 256, 0},
        {"iloc version 2", meta({box("iloc", {2, 0, 0, 0, 0x44, 0, 0, 1, 0, 0})}), 65536, 0},
        {"iref",
         meta({box("iref",
                   [&] {
                       std::vector<uint8_t> p = {0, 0, 0, 0};
                       p.insert(p.end(), dimg.begin(), dimg.end());
                       p.insert(p.end(), dimg.begin(), dimg.end());
                       return p;
                   }())}),
         0, 2000},
        {"ipma in iprp", meta({box("iprp", ipma)}), 12345, 0},
        {"box longer than the file",
         meta({{0, 0, 1, 0, 'i', 'i', 'n', 'f', 0, 0, 0, 0, 0x4E, 0x20}}), 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const spi::HeifItemCount n = spi::CountHeifItems(c.file.data(), c.file.size());
        EXPECT_EQ(n.items, c.items);
        EXPECT_EQ(n.references, c.references);
    }
}

// A real picture with items up to the limit opens; one more and the file is
// refused before libheif parses it.
TEST(HeifItems, FileBeyondTheLimitIsRefused) {
    CSusiePluginHost host;
    ASSERT_EQ(host.LoadFolder(QMARU_PLUGIN_DIR), 4);
    TestFolder dir;
    const int most = int(spi::kMaxHeifItems);
    for (const int items : {most, most + 1}) {
        SCOPED_TRACE(items);
        // Zero extra items gives the fixture's own count, which is subtracted to land on the
        // target: if it had 3 and the limit were 10, 7 and then 8 would be added.
        const std::vector<uint8_t> plain = BlocksWithItems(0);
        const uint64_t own = spi::CountHeifItems(plain.data(), plain.size()).items;
        const std::vector<uint8_t> heic = BlocksWithItems(items - int(own));
        ASSERT_FALSE(heic.empty());
        const spi::HeifItemCount n = spi::CountHeifItems(heic.data(), heic.size());
        ASSERT_EQ(n.items, uint64_t(items));
        std::FILE* f = std::fopen((dir / "items.heic").c_str(), "wb");
        std::fwrite(heic.data(), 1, heic.size(), f);
        std::fclose(f);
        DibPtr dib(ReadPluginPicture(host, (dir / "items.heic").c_str()));
        // Opening at the limit also depends on the moved iloc offsets still pointing at the coded
        // picture data.
        EXPECT_EQ(dib != nullptr, items <= most);
    }
}
