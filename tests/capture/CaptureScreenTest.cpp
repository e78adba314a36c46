// The capture frame on a real X server (Xvfb): screen pixels seen through
// the hole, the posted event, sizes, and the main frame's handling.
#include "capture/CScreenCapture.h"
#include "capture/CaptureCommands.h"

#include <QApplication>
#include <QPainter>
#include <QScreen>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// A frameless window whose pixel (x, y) is red x, green y, blue 0x80, so a
// captured pixel tells exactly where on the window it came from.
class PatternWindow : public QWidget {
  public:
    PatternWindow() : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint) {
        m_image = QImage(500, 500, QImage::Format_RGB32);
        for (int y = 0; y < 500; ++y)
            for (int x = 0; x < 500; ++x)
                m_image.setPixel(x, y, qRgb(x & 255, y & 255, 0x80));
        setGeometry(60, 80, 500, 500);
    }
    QRgb At(QPoint screenPoint) const {
        return m_image.pixel(screenPoint - geometry().topLeft()) & 0xFFFFFF;
    }

  protected:
    void paintEvent(QPaintEvent*) override { QPainter(this).drawImage(0, 0, m_image); }

  private:
    QImage m_image;
};

class EventCounter : public QObject {
  public:
    int count = 0;
    bool event(QEvent* e) override {
        if (e->type() == WM_CAPTURE_DONE) {
            ++count;
            return true;
        }
        return QObject::event(e);
    }
};

QRect ToQRect(const RECT& r) {
    return QRect(r.left, r.top, r.right - r.left, r.bottom - r.top);
}

QRgb DibPixel(HDIB dib, int x, int y) {
    const uint8_t* p = DibPixelPtrTopDown(dib, x, y);
    return qRgb(p[2], p[1], p[0]) & 0xFFFFFF;
}

bool HasDecoration(const QWidget& w) {
    return w.frameGeometry() != w.geometry();
}

class CaptureScreen : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
        m_pattern.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&m_pattern));
        m_frame = OpenScreenCapture(&m_mainFrame);
        ASSERT_NE(m_frame, nullptr);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(m_frame));
        if (qgetenv("QMARU_TEST_WM") == "openbox") {
            ASSERT_TRUE(QTest::qWaitFor([&] { return HasDecoration(*m_frame); }, 5000));
        }
    }
    void TearDown() override { CloseScreenCapture(); }

    // Places the frame's outer top-left corner and waits until the server has it.
    void MoveFrame(QPoint where) {
        m_frame->move(where);
        ASSERT_TRUE(
            QTest::qWaitFor([&] { return m_frame->frameGeometry().topLeft() == where; }, 5000));
    }
    void ResizeFrame(QSize client) {
        m_frame->resize(client);
        ASSERT_TRUE(QTest::qWaitFor([&] { return m_frame->size() == client; }, 5000));
    }
    // Captures until the pattern shows through the whole hole (the pattern
    // window may still be repainting where the frame was), then hands the
    // picture over.
    HDIB CaptureAndTake() {
        HDIB dib = nullptr;
        // A timeout leaves the last picture for the caller's pixel checks.
        (void)QTest::qWaitFor(
            [&] {
                FreeDib(dib);
                const int before = m_mainFrame.count;
                m_frame->OnCapture();
                // Posted, not sent: nothing has arrived before the loop runs.
                EXPECT_EQ(m_mainFrame.count, before);
                QTest::qWait(20);
                EXPECT_EQ(m_mainFrame.count, before + 1);
                dib = DibFromCapture(CaptureToTake(false, g_pScreenCapture));
                return WrongPixels(dib) == 0;
            },
            3000);
        return dib;
    }
    // Pixels of `dib` that differ from the pattern under the hole; -1 when
    // the sizes differ.
    int WrongPixels(HDIB dib) const {
        const QRect hole = ToQRect(m_frame->GetCaptureRect());
        if (!dib || DibWidth(dib) != hole.width() || DibHeight(dib) != hole.height()) return -1;
        int wrong = 0;
        for (int y = 0; y < hole.height(); ++y)
            for (int x = 0; x < hole.width(); ++x)
                wrong += DibPixel(dib, x, y) != m_pattern.At(hole.topLeft() + QPoint(x, y));
        return wrong;
    }
    void ExpectPatternUnderHole(HDIB dib) {
        ASSERT_NE(dib, nullptr);
        const QRect hole = ToQRect(m_frame->GetCaptureRect());
        EXPECT_EQ(DibWidth(dib), hole.width());
        EXPECT_EQ(DibHeight(dib), hole.height());
        EXPECT_EQ(WrongPixels(dib), 0);
    }

    PatternWindow m_pattern;
    EventCounter m_mainFrame;
    CScreenCapture* m_frame = nullptr;
};

} // namespace

TEST_F(CaptureScreen, CapturesWhatLiesUnderTheHole) {
    MoveFrame(QPoint(150, 160));
    HDIB dib = CaptureAndTake();
    ExpectPatternUnderHole(dib);
    FreeDib(dib);

    // The hole is where GetCaptureRect says: inside the client, below the
    // toolbar, framed by the 2-pixel border.
    const QRect hole = ToQRect(m_frame->GetCaptureRect());
    const QRect client = m_frame->geometry();
    EXPECT_EQ(hole, QRect(client.left() + 2, client.top() + m_frame->ToolbarHeight() + 2,
                          client.width() - 4, client.height() - m_frame->ToolbarHeight() - 4));

    // A move changes what is captured without re-making the buffer.
    BITMAP before;
    ASSERT_TRUE(m_frame->GetCaptureBitmap(before));
    MoveFrame(QPoint(230, 200));
    BITMAP after;
    ASSERT_TRUE(m_frame->GetCaptureBitmap(after));
    EXPECT_EQ(after.bmBits, before.bmBits);
    dib = CaptureAndTake();
    ExpectPatternUnderHole(dib);
    FreeDib(dib);
}

TEST_F(CaptureScreen, ResizingChangesHoleAndCaptureSize) {
    MoveFrame(QPoint(100, 120));
    QSize last;
    for (const QSize client : {QSize(300, 260), QSize(120, 100), QSize(181, 333)}) {
        ResizeFrame(client);
        const QRect hole = ToQRect(m_frame->GetCaptureRect());
        EXPECT_NE(hole.size(), last);
        last = hole.size();
        EXPECT_EQ(m_frame->BufferSize(), hole.size());
        // A fresh buffer holds no capture until the next press.
        EXPECT_EQ(DibFromCapture(CaptureToTake(false, m_frame)), nullptr);
        HDIB dib = CaptureAndTake();
        ExpectPatternUnderHole(dib);
        FreeDib(dib);
    }
}

TEST_F(CaptureScreen, DroppedWhileFilterDialogOpen) {
    MoveFrame(QPoint(150, 160));
    HDIB dib = CaptureAndTake();
    ASSERT_NE(dib, nullptr);
    FreeDib(dib);
    EXPECT_EQ(DibFromCapture(CaptureToTake(true, g_pScreenCapture)), nullptr);
    // The frame keeps its capture: a later event, with the dialog gone, takes it.
    dib = DibFromCapture(CaptureToTake(false, g_pScreenCapture));
    ExpectPatternUnderHole(dib);
    FreeDib(dib);
}

TEST_F(CaptureScreen, MinimisedFrameTakesNothing) {
    MoveFrame(QPoint(150, 160));
    m_frame->showMinimized();
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_frame->isMinimized(); }, 5000));
    const int before = m_mainFrame.count;
    m_frame->OnCapture();
    QTest::qWait(50);
    EXPECT_EQ(m_mainFrame.count, before);
    EXPECT_EQ(DibFromCapture(CaptureToTake(false, m_frame)), nullptr);

    m_frame->showNormal();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !m_frame->isMinimized(); }, 5000));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(m_frame));
    EXPECT_EQ(m_frame->BufferSize(), ToQRect(m_frame->GetCaptureRect()).size());
    HDIB dib = CaptureAndTake();
    ExpectPatternUnderHole(dib);
    FreeDib(dib);
}

TEST_F(CaptureScreen, DecoratedWindowMeasuresOuterSize) {
    if (!HasDecoration(*m_frame)) GTEST_SKIP() << "no window manager";
    // The frame is 180 x 250 including the window manager's decoration.
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return m_frame->frameGeometry().size() == QSize(180, 250); }, 5000));
    const QRect outer = m_frame->frameGeometry();
    const QRect inner = m_frame->geometry();
    EXPECT_GT(inner.top() - outer.top(), 0); // a title bar
}
