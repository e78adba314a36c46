// Capture through the real desktop portal on the harness's headless desktop
// (session.sh): the region the user drags on the frozen desktop becomes the
// source picture with exactly the pixels grim sees there, whatever the
// outputs' scales and number; Esc gives up quietly; without a portal the
// user is told so. The layout comes from the environment the test is run
// with: QMARU_WL_RATIO screenshot pixels per logical pixel, QMARU_WL_TIMING
// set to print how long the frozen desktop took to come up.
#include "PortalTestSupport.h"
#include "capture/RegionChooser.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QProcess>
#include <QScreen>
#include <QSet>
#include <QTest>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>

namespace {

QString SessionFile(const QString& name) {
    return qEnvironmentVariable("WL_SESSION_DIR") + QLatin1Char('/') + name;
}

QImage Grim() {
    const QString path = SessionFile(QStringLiteral("grim.png"));
    if (QProcess::execute(QStringLiteral("grim"), {path}) != 0) return QImage();
    return QImage(path).convertToFormat(QImage::Format_RGB32);
}

// Noise as the desktop's wallpaper, in a tile of prime sides, so that a
// region taken from the wrong place, even a pixel off, shows.
bool SetNoiseWallpaper() {
    QImage tile(251, 241, QImage::Format_RGB32);
    uint32_t state = 12345;
    for (int y = 0; y < tile.height(); ++y)
        for (int x = 0; x < tile.width(); ++x) {
            state = state * 1664525u + 1013904223u;
            tile.setPixel(x, y, state >> 8);
        }
    const QString path = SessionFile(QStringLiteral("noise.png"));
    if (!tile.save(path)) return false;
    if (QProcess::execute(QStringLiteral("swaymsg"),
                          {QStringLiteral("output"), QStringLiteral("*"), QStringLiteral("bg"),
                           path, QStringLiteral("tile")}) != 0)
        return false;
    // swaybg starts on its own time: wait until the desktop is no longer plain.
    return QTest::qWaitFor(
        [] {
            const QImage shot = Grim();
            if (shot.width() < 16) return false;
            QSet<QRgb> colours;
            for (int x = 0; x < 16; ++x)
                colours.insert(shot.pixel(x, 3));
            return colours.size() > 8;
        },
        15000);
}

QRect DesktopRect() {
    QRect all;
    for (QScreen* screen : QGuiApplication::screens())
        all |= screen->geometry();
    return all;
}

class PortalCapture : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(UsePortalCapture());
        m_frame = std::make_unique<CMainFrame>();
        m_frame->View()->SetPicture(SmallPicture());
        m_frame->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(m_frame.get()));
        m_frame->PortalCapture()->SetTimeout(10000);
    }
    void TearDown() override { m_frame.reset(); }

    // Presses the toolbar's capture command; true once the frozen desktop
    // shows on every screen.
    // With QMARU_WL_TIMING it prints how long that took.
    bool TriggerAndWaitForOverlays() {
        QElapsedTimer clock;
        clock.start();
        m_frame->Action(32788)->trigger();
        const bool shown = QTest::qWaitFor(
            [&] {
                CRegionChooser* chooser = m_frame->PortalCapture()->Chooser();
                if (!chooser ||
                    qsizetype(chooser->Overlays().size()) != QGuiApplication::screens().size())
                    return false;
                for (CShotOverlay* overlay : chooser->Overlays())
                    if (!overlay->windowHandle() || !overlay->windowHandle()->isExposed())
                        return false;
                return true;
            },
            20000);
        if (qEnvironmentVariableIsSet("QMARU_WL_TIMING"))
            std::printf("click to frozen desktop: %lld ms\n", clock.elapsed());
        return shown;
    }

    std::unique_ptr<CMainFrame> m_frame;
};

// From `from` to `to` in desktop logical coordinates, as the pointer would go
// with the button held: every event goes to the overlay it was pressed on, in
// its own coordinates, even beyond its screen.
void DragOnDesktop(CRegionChooser* chooser, QPoint from, QPoint to) {
    CShotOverlay* pressed = nullptr;
    for (CShotOverlay* overlay : chooser->Overlays())
        if (overlay->screen()->geometry().contains(from)) pressed = overlay;
    ASSERT_NE(pressed, nullptr);
    const QPoint origin = pressed->Origin().toPoint();
    QTest::mousePress(pressed, Qt::LeftButton, Qt::NoModifier, from - origin);
    for (int step = 1; step <= 4; ++step)
        QTest::mouseMove(pressed, from - origin + (to - from) * step / 4);
    QTest::mouseRelease(pressed, Qt::LeftButton, Qt::NoModifier, to - origin);
}

// First, while the desktop is still plain.
TEST_F(PortalCapture, EscapeGivesUpQuietlyAndKeepsThePicture) {
    MessageBoxAnswerer answerer;
    HDIB before = m_frame->View()->SourcePicture();
    ASSERT_TRUE(TriggerAndWaitForOverlays());
    QTest::keyClick(m_frame->PortalCapture()->Chooser()->Overlays().front(), Qt::Key_Escape);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !m_frame->PortalCapture()->IsRunning(); }, 5000));
    EXPECT_TRUE(QTest::qWaitFor([&] { return m_frame->isVisible(); }, 5000));
    QTest::qWait(200);
    EXPECT_EQ(m_frame->View()->SourcePicture(), before);
    EXPECT_TRUE(answerer.texts.isEmpty());
}

TEST_F(PortalCapture, DraggedRegionBecomesTheSourcePictureWithGrimsPixels) {
    const int ratio = qEnvironmentVariableIntValue("QMARU_WL_RATIO");
    ASSERT_GT(ratio, 0) << "QMARU_WL_RATIO names the screenshot's pixels per logical pixel";
    // The frame is hidden while the desktop is taken; grim sees the same
    // desktop before it is shown.
    m_frame->hide();
    ASSERT_TRUE(SetNoiseWallpaper());
    const QImage reference = Grim();
    ASSERT_FALSE(reference.isNull());
    const QRect desktop = DesktopRect();
    ASSERT_EQ(reference.size(), desktop.size() * ratio);
    m_frame->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(m_frame.get()));

    if (qEnvironmentVariableIsSet("QMARU_WL_TIMING")) {
        // The portal's own share: the request and reading its picture.
        CPortalScreenshot portal;
        QElapsedTimer clock;
        bool done = false;
        QObject::connect(&portal, &CPortalScreenshot::finished, [&] { done = true; });
        clock.start();
        portal.Request(10000);
        ASSERT_TRUE(QTest::qWaitFor([&] { return done; }, 15000));
        std::printf("portal screenshot, read: %lld ms\n", clock.elapsed());
    }
    ASSERT_TRUE(TriggerAndWaitForOverlays());
    EXPECT_FALSE(m_frame->isVisible());

    // Across the seam between two screens where there are two, pressed on the
    // second and dragged up into the first; else down and right in the middle.
    // Odd corners, so that a half-pixel slip would show.
    const QRect first = QGuiApplication::screens().front()->geometry();
    const bool two = QGuiApplication::screens().size() > 1;
    const QSize size(223, 157);
    const QPoint from = two ? QPoint(first.right() + 1 + 126, 198)
                            : QPoint(first.width() / 3 + 1, first.height() / 4 + 3);
    const QPoint to = two ? from - QPoint(size.width(), size.height())
                          : from + QPoint(size.width(), size.height());
    DragOnDesktop(m_frame->PortalCapture()->Chooser(), from, to);

    const QPoint corner(std::min(from.x(), to.x()), std::min(from.y(), to.y()));
    const QRect expected((corner - desktop.topLeft()) * ratio, size * ratio);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            HDIB source = m_frame->View()->SourcePicture();
            return source && DibWidth(source) == expected.width();
        },
        10000));
    HDIB source = m_frame->View()->SourcePicture();
    ASSERT_EQ(DibHeight(source), expected.height());
    int different = 0;
    for (int y = 0; y < expected.height(); ++y)
        for (int x = 0; x < expected.width(); ++x)
            different += SourcePixel(source, x, y) !=
                         (reference.pixel(expected.topLeft() + QPoint(x, y)) & 0xFFFFFF);
    EXPECT_EQ(different, 0) << "of " << expected.width() * expected.height() << " pixels";
    std::printf("pixels different from grim's: %d of %d\n", different,
                expected.width() * expected.height());
    EXPECT_TRUE(QTest::qWaitFor([&] { return m_frame->isVisible(); }, 5000));
    EXPECT_FALSE(m_frame->PortalCapture()->IsRunning());
}

TEST(NoPortal, CaptureTellsTheUserAndKeepsThePicture) {
    CMainFrame frame;
    frame.View()->SetPicture(SmallPicture());
    HDIB before = frame.View()->SourcePicture();
    frame.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&frame));
    MessageBoxAnswerer answerer;
    frame.Action(32788)->trigger();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !answerer.texts.isEmpty(); }, 10000));
    EXPECT_TRUE(answerer.texts.front().contains(QStringLiteral("xdg-desktop-portal")))
        << answerer.texts.front().toStdString();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !frame.PortalCapture()->IsRunning(); }, 5000));
    EXPECT_TRUE(frame.isVisible());
    EXPECT_EQ(frame.View()->SourcePicture(), before);
}

} // namespace
