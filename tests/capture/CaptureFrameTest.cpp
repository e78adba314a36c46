// The capture frame on the offscreen platform: layout, mask, buffer, the
// one-frame rule and the main frame's handling of the capture-done event.
#include "capture/CScreenCapture.h"
#include "capture/CaptureCommands.h"
#include "capture/ScreenGrab.h"

#include <QAction>
#include <QApplication>
#include <QMainWindow>
#include <QToolBar>
#include <QWidget>
#include <gtest/gtest.h>

namespace {

// Closes the frame on each way out of a test, also when a failed ASSERT returns early. Without it
// g_pScreenCapture would stay set, and the next test's OpenScreenCapture would return nullptr. A
// test may still close the frame itself, as closing with none open does nothing.
struct FrameGuard {
    ~FrameGuard() { CloseScreenCapture(); }
};

// RECT's right and bottom lie one past the last pixel while QRect takes a width and a height: {2,
// 28, 170, 241} becomes 168 x 213 at (2, 28).
QRect ToQRect(const RECT& r) {
    return QRect(r.left, r.top, r.right - r.left, r.bottom - r.top);
}

} // namespace

TEST(CaptureFrame, OpensShownOnTopWithItsToolbar) {
    FrameGuard guard;
    QObject mainFrame;
    CScreenCapture* frame = OpenScreenCapture(&mainFrame);
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(g_pScreenCapture, frame);
    EXPECT_TRUE(frame->isVisible());
    EXPECT_TRUE(frame->windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_EQ(frame->windowTitle(), QStringLiteral("外部取り込みキャプチャ"));
    EXPECT_EQ(frame->frameGeometry().size(), QSize(180, 250));

    // findChild matches the object name, so the frame has to name its action and toolbar with
    // these command numbers.
    QAction* capture = frame->findChild<QAction*>(QStringLiteral("32788"));
    ASSERT_NE(capture, nullptr);
    EXPECT_EQ(capture->toolTip(), QStringLiteral("取り込み"));
    EXPECT_EQ(capture->statusTip(), QStringLiteral("現在のフレーム内の表示内容を取り込みます"));
    QToolBar* bar = frame->findChild<QToolBar*>(QStringLiteral("59392"));
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->actions().size(), 1);
    EXPECT_EQ(bar->geometry().top(), 0);
    // QRect::bottom() is the last row inside, hence the + 1: a bar 26 rows high from row 0 has
    // bottom 25 and ToolbarHeight 26.
    EXPECT_EQ(frame->ToolbarHeight(), bar->geometry().bottom() + 1);
}

TEST(CaptureFrame, HoleMaskAndBufferExistOnceShownAndFollowSize) {
    FrameGuard guard;
    CScreenCapture* frame = OpenScreenCapture(nullptr);
    ASSERT_NE(frame, nullptr);
    // The first size is the one the frame opens with; the next is wider but lower, the last
    // smaller both ways, so the buffer has to follow growing and shrinking.
    for (const QSize size : {QSize(180, 250), QSize(320, 200), QSize(100, 90)}) {
        frame->resize(size);
        QApplication::processEvents();
        // No decoration offscreen: the hole is the client below the toolbar less 2.
        const QRect client = frame->geometry();
        const int bar = frame->ToolbarHeight();
        const QRect hole = ToQRect(frame->GetCaptureRect());
        // With a 26-pixel toolbar, the 180 x 250 client leaves a hole of 176 x 220: 180 - 4 and
        // 250 - 26 - 4.
        EXPECT_EQ(hole, QRect(client.left() + 2, client.top() + bar + 2, client.width() - 4,
                              client.height() - bar - 4));
        EXPECT_EQ(frame->BufferSize(), hole.size());

        // The mask is the client with exactly the hole cut out.
        const QRect local = hole.translated(-client.topLeft());
        const QRegion& mask = frame->WindowRegion();
        EXPECT_EQ(mask, QRegion(0, 0, client.width(), client.height()).subtracted(local));
        // topLeft and bottomRight are both pixels inside the hole, so one step diagonally outwards
        // from either must land in the mask again.
        EXPECT_FALSE(mask.contains(local.topLeft()));
        EXPECT_FALSE(mask.contains(local.bottomRight()));
        EXPECT_TRUE(mask.contains(local.topLeft() - QPoint(1, 1)));     // the border
        EXPECT_TRUE(mask.contains(local.bottomRight() + QPoint(1, 1))); // the border
        EXPECT_TRUE(mask.contains(QPoint(0, 0)));                       // the toolbar
        EXPECT_EQ(frame->mask(), mask);
    }
}

TEST(CaptureFrame, TooSmallForAHoleHasNoBuffer) {
    FrameGuard guard;
    CScreenCapture* frame = OpenScreenCapture(nullptr);
    ASSERT_NE(frame, nullptr);
    // A larger minimum size would hold back the resize below.
    frame->setMinimumSize(1, 1);
    // The border takes 4 pixels each way, so 3 columns and 3 rows below the toolbar come out as -1
    // x -1, a rectangle that counts as empty.
    frame->resize(3, frame->ToolbarHeight() + 3);
    QApplication::processEvents();
    EXPECT_TRUE(IsRectEmpty(frame->GetCaptureRect()));
    EXPECT_TRUE(frame->BufferSize().isEmpty());
    // With no hole to cut, the region is the whole client and not an empty one.
    EXPECT_EQ(frame->WindowRegion(), QRegion(frame->rect()));
    frame->OnCapture(); // nothing to copy into; must not fault
    BITMAP bm;
    EXPECT_FALSE(frame->GetCaptureBitmap(bm));
}

TEST(CaptureFrame, SecondOpenMakesNoSecondFrameAndClosingClearsTheGlobal) {
    QObject mainFrame;
    CScreenCapture* first = OpenScreenCapture(&mainFrame);
    ASSERT_NE(first, nullptr);
    const QPoint where = first->pos();
    // A second open returns nullptr and not the open frame; a caller that wants that frame has to
    // take g_pScreenCapture.
    EXPECT_EQ(OpenScreenCapture(&mainFrame), nullptr);
    EXPECT_EQ(g_pScreenCapture, first);
    EXPECT_EQ(first->pos(), where);
    int frames = 0;
    // The list holds hidden top-level widgets too, so a second frame that was made but not shown
    // would be counted.
    for (QWidget* w : QApplication::topLevelWidgets())
        frames += qobject_cast<CScreenCapture*>(w) != nullptr;
    EXPECT_EQ(frames, 1);

    // The close box deletes the frame; a new one may then be opened.
    QPointer<CScreenCapture> watch(first);
    first->close();
    // close() only schedules the deletion, and no event loop is running here to carry it out, so
    // the pending delete is delivered by hand. The QPointer turns null when the object is gone.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(watch.isNull());
    EXPECT_EQ(g_pScreenCapture, nullptr);
    CScreenCapture* again = OpenScreenCapture(&mainFrame);
    EXPECT_NE(again, nullptr);
    CloseScreenCapture();
    EXPECT_EQ(g_pScreenCapture, nullptr);
    CloseScreenCapture(); // with none open: nothing happens
}

TEST(CaptureDone, IgnoredWhileFilterDialogOpenOrWithoutFrameOrCapture) {
    FrameGuard guard;
    CScreenCapture* frame = OpenScreenCapture(nullptr);
    ASSERT_NE(frame, nullptr);
    // Open but never captured: the buffer exists, yet holds no screen pixels.
    EXPECT_FALSE(frame->BufferSize().isEmpty());
    // Here the dialog is closed and a frame exists, so the null picture can only come from the
    // frame having captured nothing. The other three calls add the open dialog, the absent frame,
    // and both.
    EXPECT_EQ(DibFromCapture(CaptureToTake(false, frame)), nullptr);
    EXPECT_EQ(DibFromCapture(CaptureToTake(true, frame)), nullptr);
    EXPECT_EQ(DibFromCapture(CaptureToTake(false, nullptr)), nullptr);
    EXPECT_EQ(DibFromCapture(CaptureToTake(true, nullptr)), nullptr);
}

TEST(CaptureDone, RestoresAMinimisedWindowToItsFormerState) {
    struct Case {
        Qt::WindowStates before;
        Qt::WindowStates after;
    } cases[] = {
        {Qt::WindowMinimized, Qt::WindowNoState},
        {Qt::WindowMinimized | Qt::WindowMaximized, Qt::WindowMaximized},
        {Qt::WindowMaximized, Qt::WindowMaximized},
        {Qt::WindowNoState, Qt::WindowNoState},
    };
    for (const Case& c : cases) {
        QMainWindow window;
        window.show();
        // setWindowState replaces the whole state, so a case can start minimised and maximised
        // together; restoring must drop the minimised bit alone and leave the window maximised.
        window.setWindowState(c.before);
        RestoreMinimizedWindow(&window);
        // Whether the window has the focus is up to the platform, so that bit is left out of the
        // comparison.
        EXPECT_EQ(window.windowState() & ~Qt::WindowActive, c.after);
    }
    RestoreMinimizedWindow(nullptr);
}

TEST(ScreenGrab, WithheldPixelsAreRecognised) {
    // The second image differs from this one by a single step of blue in its last pixel. That must
    // already count as content, so the check may neither sample pixels nor allow a tolerance.
    QImage black(8, 8, QImage::Format_RGB32);
    black.fill(Qt::black);
    QImage content = black;
    content.setPixel(7, 7, qRgb(0, 0, 1));
    struct Case {
        QImage grab;
        bool wayland;
        bool withheld;
    } cases[] = {
        {QImage(), false, true},                      // the Wayland platform's null pixmap
        {QImage(), true, true},  {black, true, true}, // XWayland's black where no X window is
        {black, false, false},                        // on X11 black is what the screen shows
        {content, true, false},  {content, false, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ScreenGrabWithheld(c.grab, c.wayland), c.withheld);
    // A missing screen and a rectangle without width (left and right both 5) each give a null
    // image.
    EXPECT_TRUE(GrabScreenRect(nullptr, RECT{0, 0, 10, 10}).isNull());
    EXPECT_TRUE(GrabScreenRect(QApplication::primaryScreen(), RECT{5, 5, 5, 20}).isNull());
}
