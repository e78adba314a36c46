/*
 * Checks the Japanese texts of Qt's own file dialog, first on a label and then on the cells of a
 * temporary folder, read through the proxy model the dialog has after ListFilesInJapanese.
 */
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QLabel>
#include <QSortFilterProxyModel>
#include <QTemporaryDir>
#include <QTest>

#include "ui/FileListJapanese.h"

#include <gtest/gtest.h>

#include <cstdlib>

// The test program runs under LANG=C.UTF-8 (see CMakeLists.txt); the
// application object installs Qt's Japanese texts all the same.
TEST(QtTranslation, FileDialogSpeaksJapaneseUnderTheCLocale) {
    // Under a Japanese locale the label could pass without the installed texts, so another LANG,
    // or none, ends the test here.
    ASSERT_STREQ(std::getenv("LANG"), "C.UTF-8");
    QFileDialog dialog(nullptr, QString(), QStringLiteral("/"));
    // Only Qt's own dialog has child widgets to find; a native one would leave the label null.
    dialog.setOptions(QFileDialog::DontUseNativeDialog);
    auto* label = dialog.findChild<QLabel*>(QStringLiteral("fileNameLabel"));
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->text(), QStringLiteral("ファイル名(&N):"));
}

// The file list's type and date columns, as the open dialog shows a folder
// and a file in it.
TEST(QtTranslation, FileListTypesAndDatesAreJapanese) {
    QTemporaryDir dir;
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("sub")));
    QFile file(dir.filePath(QStringLiteral("a.png")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // setFileTime needs the file open. The one-digit hour shows that 9:05 gets no leading zero.
    ASSERT_TRUE(file.setFileTime(QDateTime(QDate(2021, 10, 24), QTime(9, 5)),
                                 QFileDevice::FileModificationTime));
    file.close();
    QFileDialog dialog(nullptr, QString(), dir.path());
    dialog.setOptions(QFileDialog::DontUseNativeDialog);
    ListFilesInJapanese(&dialog);
    auto* files = dialog.findChild<QFileSystemModel*>();
    ASSERT_NE(files, nullptr);
    const QModelIndex root = files->index(dir.path());
    // The model lists folders asynchronously, so events must run; this gives up after about 2 s
    // (100 x 20 ms).
    for (int i = 0; i < 100 && files->rowCount(root) < 2; ++i)
        QTest::qWait(20);
    ASSERT_EQ(files->rowCount(root), 2);
    auto shown = [&](const char* name, int column) {
        const QModelIndex index = files->index(dir.filePath(QString::fromLatin1(name)), column);
        // The index belongs to the source model and must be mapped before the proxy can take it.
        return dialog.proxyModel()->data(dialog.proxyModel()->mapFromSource(index)).toString();
    };
    EXPECT_EQ(shown("sub", 2), QStringLiteral("フォルダー"));
    EXPECT_EQ(shown("a.png", 2), QStringLiteral("PNG ファイル"));
    EXPECT_EQ(shown("a.png", 3), QStringLiteral("2021/10/24 9:05"));
}
