// The pictures opened lately: order, cap, the settings, and a file that has
// gone.
#include "AppTestSupport.h"

#include "app/RecentFiles.h"

#include <QAction>
#include <QFile>
#include <QMenu>
#include <QStatusBar>

namespace {

class RecentFilesTest : public FrameTest {
  protected:
    QMenu* Find() const {
        for (QMenu* menu : m_frame->findChildren<QMenu*>())
            if (menu->title().startsWith(QStringLiteral("最近使ったファイル"))) return menu;
        return nullptr;
    }
    QStringList Texts() const {
        QStringList texts;
        for (QAction* a : Find()->actions())
            texts << a->text();
        return texts;
    }
};

TEST_F(RecentFilesTest, NewestFirstCappedAndKept) {
    CRecentFiles list;
    EXPECT_TRUE(list.Paths().empty());
    for (int i = 1; i <= 10; ++i)
        list.Add("/p/" + std::to_string(i) + ".jpg");
    list.Add("/p/5.jpg"); // listed already: moves to the front
    const std::vector<std::string> want = {"/p/5.jpg", "/p/10.jpg", "/p/9.jpg", "/p/8.jpg",
                                           "/p/7.jpg", "/p/6.jpg",  "/p/4.jpg", "/p/3.jpg"};
    EXPECT_EQ(list.Paths(), want);
    EXPECT_TRUE(list.Remove("/p/9.jpg"));
    EXPECT_FALSE(list.Remove("/p/9.jpg"));
    CRecentFiles again; // what the next start reads
    std::vector<std::string> left = want;
    left.erase(left.begin() + 2);
    EXPECT_EQ(again.Paths(), left);
}

// Opens through the window add the file; choosing one that has gone takes
// it off the list with a note.
TEST_F(RecentFilesTest, MenuOpensAndPrunes) {
    QMenu* menu = Find();
    ASSERT_NE(menu, nullptr);
    EXPECT_FALSE(menu->isEnabled());
    DibPtr a(CoordinateDib(20, 10)), b(CoordinateDib(30, 10));
    const std::string pa = WriteFixtureBmp(m_dir, "a&b.bmp", a.get());
    const std::string pb = WriteFixtureBmp(m_dir, "b.bmp", b.get());
    m_frame->OpenPictureInBackground(pa);
    m_frame->OpenPictureInBackground(pb); // hides the first: only b is opened
    m_frame->FinishWork();
    EXPECT_EQ(Texts(), QStringList{QStringLiteral("&1 ") + QString::fromStdString(pb)});
    m_frame->OpenDroppedPath(pa);
    m_frame->FinishWork();
    m_frame->OpenPictureInBackground(
        m_dir.filePath(QStringLiteral("none.bmp")).toStdString()); // unread: not listed
    m_frame->FinishWork();
    QString escaped = QString::fromStdString(pa);
    escaped.replace(QStringLiteral("&"), QStringLiteral("&&"));
    EXPECT_EQ(Texts(), (QStringList{QStringLiteral("&1 ") + escaped,
                                    QStringLiteral("&2 ") + QString::fromStdString(pb)}));

    // The second entry, b, is opened from the menu.
    Find()->actions().at(1)->trigger();
    EXPECT_EQ(DibWidth(View()->SourcePicture()), 30);
    EXPECT_EQ(m_frame->RecentFiles().Paths().front(), pb);

    ASSERT_TRUE(QFile::remove(QString::fromStdString(pa)));
    Find()->actions().at(1)->trigger();
    EXPECT_EQ(m_frame->RecentFiles().Paths(), std::vector<std::string>{pb});
    EXPECT_TRUE(m_frame->statusBar()->currentMessage().contains(QString::fromStdString(pa)));
    EXPECT_EQ(DibWidth(View()->SourcePicture()), 30);
}

} // namespace
