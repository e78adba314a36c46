#include "AppTestSupport.h"

#include "app/CommandTable.h"
#include "capture/CScreenCapture.h"

#include <QApplication>
#include <QTimer>

// Closing the main window with the capture frame open ends the application's
// loop, takes the capture frame with it and leaves the session's settings in
// the file, before the frame object is even destroyed.
TEST_F(FrameTest, ClosingWithTheCaptureFrameOpenEndsTheApplicationAndWritesSettings) {
    m_frame->SetSavePath("/tmp/saved-here/");
    m_frame->OnCmdMsg(ID_RATIO_LOCK);
    ChooseRow(Panel()->FormatList(), 10);
    m_frame->OnCmdMsg(ID_CAPTURE);
    ASSERT_NE(g_pScreenCapture, nullptr);
    ProcessEvents();

    QTimer::singleShot(0, m_frame.get(), [this] { m_frame->close(); });
    QTimer hung; // a loop still running after 5 s would never end by itself
    hung.setSingleShot(true);
    QObject::connect(&hung, &QTimer::timeout, [] { QCoreApplication::exit(99); });
    hung.start(5000);
    EXPECT_EQ(QApplication::exec(), 0);
    EXPECT_EQ(g_pScreenCapture, nullptr);

    QSettings settings(QStringLiteral("KURU"), QStringLiteral("彩替 Ｑ丸"));
    EXPECT_EQ(settings.value("SETTING/SAVE_PATH").toString(), QStringLiteral("/tmp/saved-here/"));
    EXPECT_EQ(settings.value("SETTING/HV_LOCK").toInt(), 1);
    EXPECT_EQ(settings.value("SETTING/SELECT_FFORMAT").toInt(), 10);
}
