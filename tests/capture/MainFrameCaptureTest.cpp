// Capture from end to end on a real X server: the main frame's command opens
// the frame, its button takes the screen under the hole, and the main frame
// makes that the source picture.
#include "QtTestSettings.h"
#include "app/MainFrame.h"
#include "app/SourceView.h"
#include "capture/CScreenCapture.h"

#include <QAction>
#include <QApplication>
#include <QPainter>
#include <QTest>
#include <QToolBar>
#include <QToolButton>
#include <gtest/gtest.h>

#include <memory>

namespace {

// A frameless window in one colour per quadrant.
class QuadrantWindow : public QWidget {
  public:
    QuadrantWindow() : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint) {
        setGeometry(500, 100, 400, 400);
    }
    static QRgb ColourAt(QPoint local) {
        static const QRgb colours[] = {0xFF2040, 0x20C040, 0x3040E0, 0xF0E020};
        return colours[(local.x() >= 200) + 2 * (local.y() >= 200)];
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        for (int q = 0; q < 4; ++q) {
            const QPoint at(200 * (q & 1), 200 * (q >> 1));
            p.fillRect(QRect(at, QSize(200, 200)), QColor(ColourAt(at)));
        }
    }
};

QRgb SourcePixel(HDIB dib, int x, int y) {
    const uint8_t* p = DibPixelPtrTopDown(dib, x, y);
    return qRgb(p[2], p[1], p[0]) & 0xFFFFFF;
}

} // namespace

TEST(MainFrameCapture, CommandOpensOneFrameWhoseCaptureBecomesTheSourcePicture) {
    ClearSettings();
    QuadrantWindow quadrants;
    quadrants.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&quadrants));

    auto mainFrame = std::make_unique<CMainFrame>();
    mainFrame->setGeometry(20, 40, 400, 300);
    mainFrame->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(mainFrame.get()));

    mainFrame->Action(32788)->trigger();
    CScreenCapture* frame = g_pScreenCapture;
    ASSERT_NE(frame, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(frame));
    mainFrame->Action(32788)->trigger();
    EXPECT_EQ(g_pScreenCapture, frame);

    // Over the middle of the quadrants, so the hole shows all four.
    frame->move(quadrants.geometry().center() - QPoint(90, 125));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return frame->frameGeometry().topLeft() ==
                   quadrants.geometry().center() - QPoint(90, 125);
        },
        5000));
    const QRect hole(frame->GetCaptureRect().left, frame->GetCaptureRect().top,
                     frame->GetCaptureRect().right - frame->GetCaptureRect().left,
                     frame->GetCaptureRect().bottom - frame->GetCaptureRect().top);

    // The capture restores a minimised main window.
    mainFrame->showMinimized();
    ASSERT_TRUE(QTest::qWaitFor([&] { return mainFrame->isMinimized(); }, 5000));

    QToolBar* bar = frame->findChild<QToolBar*>(QStringLiteral("59392"));
    ASSERT_NE(bar, nullptr);
    QWidget* button = bar->widgetForAction(frame->findChild<QAction*>(QStringLiteral("32788")));
    ASSERT_NE(button, nullptr);
    auto matches = [&] {
        HDIB source = mainFrame->View()->SourcePicture();
        if (!source || DibWidth(source) != hole.width() || DibHeight(source) != hole.height())
            return false;
        for (int y = 0; y < hole.height(); y += 7)
            for (int x = 0; x < hole.width(); x += 7)
                if (SourcePixel(source, x, y) !=
                    QuadrantWindow::ColourAt(hole.topLeft() + QPoint(x, y) -
                                             quadrants.geometry().topLeft()))
                    return false;
        return true;
    };
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            QTest::mouseClick(button, Qt::LeftButton);
            QTest::qWait(30);
            return matches();
        },
        5000));
    EXPECT_FALSE(mainFrame->isMinimized());

    // The main frame closes the capture frame when it goes away.
    mainFrame.reset();
    EXPECT_EQ(g_pScreenCapture, nullptr);
}
