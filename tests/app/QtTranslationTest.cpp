#include <QFileDialog>
#include <QLabel>

#include <gtest/gtest.h>

#include <cstdlib>

// The test program runs under LANG=C.UTF-8 (see CMakeLists.txt); the
// application object installs Qt's Japanese texts all the same.
TEST(QtTranslation, FileDialogSpeaksJapaneseUnderTheCLocale) {
    ASSERT_STREQ(std::getenv("LANG"), "C.UTF-8");
    QFileDialog dialog(nullptr, QString(), QStringLiteral("/"));
    dialog.setOptions(QFileDialog::DontUseNativeDialog);
    auto* label = dialog.findChild<QLabel*>(QStringLiteral("fileNameLabel"));
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->text(), QStringLiteral("ファイル名(&N):"));
}
