/*
 * Checks the platform layer against literal expected values: bitmap header layout, rectangle
 * intersection, resizable memory blocks, path splitting and temporary files. The tests share no
 * state, so they can run in any order. Inside the memory block test one pointer passes from
 * allocation through two resizes to the free, so its steps depend on each other. The last test
 * works on real files in the temporary directory and removes them itself.
 */
#include "platform/MemoryBlock.h"
#include "platform/Paths.h"
#include "platform/TempFile.h"
#include "platform/WinTypes.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>

TEST(WinTypes, FieldOffsetsMatchTheFileLayout) {
    EXPECT_EQ(offsetof(BITMAPINFOHEADER, biWidth), 4u);
    EXPECT_EQ(offsetof(BITMAPINFOHEADER, biPlanes), 12u);
    EXPECT_EQ(offsetof(BITMAPINFOHEADER, biBitCount), 14u);
    EXPECT_EQ(offsetof(BITMAPINFOHEADER, biSizeImage), 20u);
    EXPECT_EQ(offsetof(BITMAPINFOHEADER, biClrUsed), 32u);
    EXPECT_EQ(offsetof(BITMAPFILEHEADER, bfSize), 2u);
    EXPECT_EQ(offsetof(BITMAPFILEHEADER, bfOffBits), 10u);
    // "BM" reads as 0x4D42 from the first two bytes of a file.
    const unsigned char file[14] = {'B', 'M', 0x36, 0x01, 0, 0, 0, 0, 0, 0, 0x36, 0, 0, 0};
    BITMAPFILEHEADER fh;
    // The copy takes sizeof fh bytes, which must be 14: padding after bfType would make the struct
    // 16 bytes, shift the later fields and read past the array.
    std::memcpy(&fh, file, sizeof fh);
    EXPECT_EQ(+fh.bfType, 0x4D42); // unary plus: no reference to a packed field
    EXPECT_EQ(+fh.bfSize, 0x136u);
    EXPECT_EQ(+fh.bfOffBits, 54u);
}

TEST(WinTypes, IntersectRectEmptyIsAllZero) {
    EXPECT_EQ(IntersectRect({0, 0, 10, 10}, {5, 5, 20, 20}), (RECT{5, 5, 10, 10}));
    // Right and bottom are exclusive, so rectangles that only touch at x = 10 share nothing; the
    // result is zeroed instead of the zero-width {10, 0, 10, 10}.
    EXPECT_EQ(IntersectRect({0, 0, 10, 10}, {10, 0, 20, 10}), (RECT{0, 0, 0, 0}));
}

TEST(MemoryBlock, ZeroFilledMeasurableResizable) {
    auto* p = static_cast<unsigned char*>(MemBlockAlloc(100));
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % 16, 0u);
    EXPECT_EQ(MemBlockSize(p), 100u);
    for (int i = 0; i < 100; ++i)
        ASSERT_EQ(p[i], 0);
    // A nonzero fill tells bytes kept by the resize (p[99]) from the newly added ones (p[100]).
    std::memset(p, 0xAB, 100);
    p = static_cast<unsigned char*>(MemBlockResize(p, 200));
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(MemBlockSize(p), 200u);
    EXPECT_EQ(p[99], 0xAB);
    EXPECT_EQ(p[100], 0); // grown tail is zero
    p = static_cast<unsigned char*>(MemBlockResize(p, 10));
    EXPECT_EQ(MemBlockSize(p), 10u);
    MemBlockFree(p);
    MemBlockFree(nullptr);
    EXPECT_EQ(MemBlockSize(nullptr), 0u);
    EXPECT_EQ(MemBlockAlloc(SIZE_MAX), nullptr);
}

TEST(Paths, ExtensionAndFolder) {
    struct Case {
        const char* path;
        const char* ext;
        const char* folder;
    } cases[] = {
        {"/home/u/写真.JPG", ".JPG", "/home/u/"},
        {"/home/u.d/写真", "", "/home/u.d/"}, // a dot in a folder is no extension
        {"/home/u/a.tar.gz", ".gz", "/home/u/"},
        {"/home/u/.hidden", ".hidden", "/home/u/"},
        {"name.png", ".png", ""},
        {"/ディレクトリ.old/ファイル。名前.bmp", ".bmp", "/ディレクトリ.old/"},
        {"/tmp/dir/", "", "/tmp/dir/"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(GetExtensionPart(c.path), c.ext) << c.path;
        EXPECT_EQ(GetFolderPart(c.path), c.folder) << c.path;
    }
    EXPECT_EQ(FindExtension("/a.b/c"), nullptr);
    const char* p = "/x/y.png";
    // The result points into the caller's own string, at the dot at index 4.
    EXPECT_EQ(FindExtension(p), p + 4);
    EXPECT_TRUE(EqualsNoCase(".JpEg", ".jpeg"));
    EXPECT_FALSE(EqualsNoCase(".jpg", ".jpeg"));
}

TEST(Paths, FileExistsAndTempFile) {
    std::string t = CreateTempFile();
    ASSERT_FALSE(t.empty());
    EXPECT_NE(t.find("/~kt"), std::string::npos);
    EXPECT_EQ(GetExtensionPart(t), ".tmp");
    EXPECT_TRUE(FileExists(t));
    std::string other = CreateTempFile();
    EXPECT_NE(t, other);
    std::remove(t.c_str());
    std::remove(other.c_str());
    EXPECT_FALSE(FileExists(t));
    EXPECT_FALSE(FileExists(""));

    auto dir = std::filesystem::temp_directory_path() / "日本語.フォルダ";
    std::filesystem::create_directories(dir);
    std::string jp = (dir / "画像.テスト.png").string();
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file before it is looked up.
    std::ofstream(jp) << "x";
    EXPECT_TRUE(FileExists(jp));
    EXPECT_EQ(GetExtensionPart(jp), ".png");
    std::filesystem::remove_all(dir);
}
