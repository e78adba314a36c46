#include "ui/FileFilters.h"

#include <gtest/gtest.h>

namespace {
// The first entry, which the dialog starts with, takes in every plug-in
// pattern once; the plug-ins' own entries follow the built-in ones.
TEST(FileFiltersTest, FirstEntryHoldsEveryTypeAndPluginEntriesFollowTheBuiltIns) {
    const std::string text = OpenFilterText("全Susieプラグイン対応画像|*.pi;*.mag;*.MKI;*.JPG|"
                                            "Pi (*.pi)|*.pi|MAG (*.mag;*.mki)|*.mag;*.MKI;*.JPG|");
    const std::vector<std::string> filters = NameFiltersFromText(text);
    const std::vector<std::string> expected = {
        "対応画像ファイル (*.jpg *.jpeg *.jfif *.png *.bmp *.pi *.mag *.MKI)",
        "JPEG 画像 (*.jpg;*.jpeg;*.jfif) (*.jpg *.jpeg *.jfif)",
        "PNG 画像 (*.png) (*.png)",
        "ビットマップ (*.bmp) (*.bmp)",
        "全Susieプラグイン対応画像 (*.pi *.mag *.MKI *.JPG)",
        "Pi (*.pi) (*.pi)",
        "MAG (*.mag;*.mki) (*.mag *.MKI *.JPG)",
        "すべてのファイル (*.*) (*.*)",
    };
    EXPECT_EQ(filters, expected);
    EXPECT_EQ(NameFiltersFromText(OpenFilterText("")).front(),
              "対応画像ファイル (*.jpg *.jpeg *.jfif *.png *.bmp)");
    EXPECT_EQ(NameFiltersFromText(OpenFilterText("")).size(), 5u);
}

TEST(FileFiltersTest, MalformedTextGivesWhatIsWhole) {
    EXPECT_TRUE(NameFiltersFromText("").empty());
    EXPECT_TRUE(NameFiltersFromText("no bar at all").empty());
    EXPECT_EQ(NameFiltersFromText("A|*.a|B||C|*.c").size(), 2u); // B has no patterns
}
} // namespace
