// Rebuilds run off the window's thread: the newest request wins, the event
// loop keeps running under a slow job, the commands take the image that is
// about to be on screen, and the readout never moves the panel.
#include "AppTestSupport.h"

#include "app/CommandTable.h"
#include "app/PhoneImageBuilder.h"
#include "dialogs/ModalScript.h"
#include "image/ReadPicture.h"

#include <QFileInfo>
#include <QInputMethodEvent>
#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTest>
#include <QTimer>

#include <chrono>
#include <thread>

namespace {

class RebuildTest : public FrameTest {
  protected:
    void SetUp() override {
        FrameTest::SetUp();
        ASSERT_NO_FATAL_FAILURE(SetViewSize(420, 320));
        ASSERT_NO_FATAL_FAILURE(OpenPicture(400, 300));
        ChooseRow(Panel()->FormatList(), 10); // PNG FullColor: the pixels as they are
        m_frame->FinishWork();
    }
    void SlowJobs(int ms) {
        m_frame->Builder()->SetStepHook(
            [ms] { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); });
    }
    // Top-left pixel of the phone image after a selection of the picture
    // from (x, y) in view coordinates: the picture starts at (10, 10), 1:1.
    static uint32_t CornerOf(int x, int y) {
        return uint32_t(x - 10) << 16 | uint32_t(y - 10) << 8;
    }
    void Select(int x, int y) {
        QTest::mousePress(m_frame->View(), Qt::LeftButton, {}, QPoint(x, y));
        QTest::mouseMove(m_frame->View(), QPoint(x + 200, y + 100));
        QTest::mouseRelease(m_frame->View(), Qt::LeftButton, {}, QPoint(x + 200, y + 100));
    }
};

// Two requests in a row: the first is cancelled or dropped, only the second
// reaches the screen, and nothing of the first is shown afterwards.
TEST_F(RebuildTest, TwoRequestsInARowShowOnlyTheNewest) {
    SlowJobs(30);
    QSignalSpy shown(m_frame.get(), &CMainFrame::phoneImageShown);
    Select(100, 100);
    Select(60, 40);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !m_frame->Builder()->IsBusy(); }, 5000));
    QTest::qWait(50); // anything late would arrive now
    ASSERT_EQ(shown.count(), 1);
    const HDIB phone = m_frame->Panel()->PhoneImage();
    EXPECT_EQ(shown.first().at(0).value<HDIB>(), phone);
    EXPECT_EQ(Px(phone, 0, 0), CornerOf(60, 40));
    ASSERT_NE(shown.first().at(1).value<HDIB>(), nullptr);
    EXPECT_EQ(DibBitCount(shown.first().at(1).value<HDIB>()), 24);
}

// A job slower than the busy delay: timers keep firing meanwhile, the
// readout says so and the preview keeps the last image until the new one.
TEST_F(RebuildTest, ASlowJobLeavesTheEventLoopRunning) {
    const HDIB before = Panel()->PhoneImage();
    const QString readout = Panel()->Readout()->text();
    SlowJobs(120);
    int ticks = 0;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] { ++ticks; });
    timer.start(10);
    Select(100, 100);
    EXPECT_EQ(m_frame->Panel()->PhoneImage(), before);
    EXPECT_EQ(m_frame->Panel()->Readout()->text(), readout); // no flicker under the delay
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return m_frame->Panel()->Readout()->text() == QStringLiteral("計算中…"); }, 5000));
    EXPECT_EQ(m_frame->Panel()->PhoneImage(), before);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !m_frame->Builder()->IsBusy(); }, 5000));
    EXPECT_GE(ticks, 5); // the job's three steps take 360 ms at least
    EXPECT_NE(m_frame->Panel()->Readout()->text(), QStringLiteral("計算中…"));
    EXPECT_EQ(Px(m_frame->Panel()->PhoneImage(), 0, 0), CornerOf(100, 100));
}

// Saving while a rebuild runs writes the image being made, not the one it
// replaces; the size check measures those same bytes.
TEST_F(RebuildTest, SaveDuringARebuildWritesTheMatchingImage) {
    SlowJobs(60);
    Select(100, 100);
    ASSERT_TRUE(m_frame->Builder()->IsBusy());
    const std::string path = m_dir.filePath(QStringLiteral("during.png")).toStdString();
    ModalScript script;
    script.Then([&](QWidget* top) {
        auto* name = top->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        ASSERT_NE(name, nullptr);
        QInputMethodEvent commit;
        commit.setCommitString(QString::fromStdString(path));
        QApplication::sendEvent(name, &commit);
        QTest::keyClick(name, Qt::Key_Return);
    });
    script.Start();
    EXPECT_TRUE(m_frame->OnCmdMsg(ID_FILE_SAVE));
    EXPECT_TRUE(script.Finished());
    DibPtr saved(ReadPictureFile(path.c_str()));
    ASSERT_TRUE(saved);
    EXPECT_EQ(Px(saved.get(), 0, 0), CornerOf(100, 100));
    EXPECT_EQ(QFileInfo(QString::fromStdString(path)).size(),
              m_frame->Panel()->MeasurePhoneImage());
}

// Opening reads off the window's thread: of two opens in a row the second
// is shown, and a file that cannot be read leaves the picture in place.
TEST_F(RebuildTest, NewestOpenWinsAndAFailedOneKeepsThePicture) {
    DibPtr wide(CoordinateDib(60, 20)), tall(CoordinateDib(20, 60));
    m_frame->OpenPictureInBackground(WriteFixtureBmp(m_dir, "wide.bmp", wide.get()));
    m_frame->OpenPictureInBackground(WriteFixtureBmp(m_dir, "tall.bmp", tall.get()));
    EXPECT_TRUE(m_frame->IsWorking());
    ASSERT_EQ(DibWidth(View()->SourcePicture()), 20);
    const HDIB phone = Panel()->PhoneImage();
    ASSERT_NE(phone, nullptr);
    EXPECT_EQ(DibHeight(phone), 80); // the custom 80 x 80, kept in the 1:3 ratio
    const HDIB source = View()->SourcePicture();

    const std::string bad = m_dir.filePath(QStringLiteral("broken.bmp")).toStdString();
    FILE* f = std::fopen(bad.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fputs("BM not a picture", f);
    std::fclose(f);
    QString said;
    WithModal(
        [&] {
            m_frame->OpenPictureInBackground(bad);
            m_frame->FinishWork();
            ProcessEvents();
        },
        [&](QWidget* box) {
            said = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"))->text();
            box->close();
        });
    EXPECT_TRUE(said.contains(QStringLiteral("broken.bmp"))) << said.toStdString();
    EXPECT_EQ(View()->SourcePicture(), source);
    EXPECT_EQ(Panel()->PhoneImage(), phone);
}

// Readouts of every length leave the panel, and so the view, where they are.
TEST_F(RebuildTest, PanelWidthDoesNotFollowTheReadout) {
    const int width = Panel()->width();
    const int viewWidth = View()->width();
    for (const char* text : {"", "計算中…", "PNG 4072 バイト  J-Sky OK / eZweb OK",
                             "256色 123456789 バイト  J-Sky NG / eZweb NG and a good deal more"}) {
        m_frame->Panel()->Readout()->setText(QString::fromUtf8(text));
        ProcessEvents();
        EXPECT_EQ(m_frame->Panel()->width(), width) << text;
        EXPECT_EQ(m_frame->View()->width(), viewWidth) << text;
    }
}

} // namespace
