#include "ui/FileFilters.h"

#include <gtest/gtest.h>

namespace {
TEST(FileFiltersTest, PluginEntriesSitBetweenBitmapAndAllFiles) {
    const std::string text = OpenFilterText("Pi (*.pi)|*.pi|MAG (*.mag;*.mki)|*.mag;*.mki|");
    const std::vector<std::string> filters = NameFiltersFromText(text);
    const std::vector<std::string> expected = {
        "対応画像ファイル (*.jpg;*.png;*.bmp) (*.jpg *.jpeg *.png *.bmp)",
        "JPEG (*.jpg;*.jpeg) (*.jpg *.jpeg)",
        "PNG (*.png) (*.png)",
        "Bitmap (*.bmp) (*.bmp)",
        "Pi (*.pi) (*.pi)",
        "MAG (*.mag;*.mki) (*.mag *.mki)",
        "すべてのファイル (*.*) (*.*)",
    };
    EXPECT_EQ(filters, expected);
    EXPECT_EQ(NameFiltersFromText(OpenFilterText("")).size(), 5u);
}

TEST(FileFiltersTest, MalformedTextGivesWhatIsWhole) {
    EXPECT_TRUE(NameFiltersFromText("").empty());
    EXPECT_TRUE(NameFiltersFromText("no bar at all").empty());
    EXPECT_EQ(NameFiltersFromText("A|*.a|B||C|*.c").size(), 2u); // B has no patterns
}
} // namespace
