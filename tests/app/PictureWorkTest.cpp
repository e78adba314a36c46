// Turns, filters, pastes and captures make the next source picture off the
// window's thread, in the order asked for.
#include "AppTestSupport.h"

#include "app/CommandTable.h"
#include "app/dialogs/CFilterDlg.h"
#include "app/dialogs/CReleaseSlider.h"
#include "capture/PortalCapture.h"
#include "dialogs/ModalScript.h"
#include "image/FilterDib.h"
#include "image/PixelFilters.h"

#include <QBuffer>
#include <QFile>
#include <QPushButton>
#include <QTest>

#include <atomic>
#include <chrono>
#include <cstring>
#include <memory>
#include <thread>

namespace {

class PictureWorkTest : public FrameTest {
  protected:
    void SetUp() override {
        FrameTest::SetUp();
        ASSERT_NO_FATAL_FAILURE(SetViewSize(420, 320));
    }
};

bool SamePixels(HDIB a, HDIB b) {
    if (!a || !b || DibWidth(a) != DibWidth(b) || DibHeight(a) != DibHeight(b)) return false;
    for (int y = 0; y < DibHeight(a); ++y)
        if (std::memcmp(DibPixelPtrTopDown(a, 0, y), DibPixelPtrTopDown(b, 0, y),
                        size_t(DibWidth(a)) * 3) != 0)
            return false;
    return true;
}

// A turn asked for while the picture is still being read turns that picture,
// and a second turn asked for before the first is shown turns it again.
TEST_F(PictureWorkTest, TurnsFollowTheOpenAndEachOther) {
    ASSERT_NO_FATAL_FAILURE(OpenPicture(30, 40));
    const HDIB first = View()->SourcePicture();
    DibPtr wide(CoordinateDib(60, 20));
    m_frame->OpenPictureInBackground(WriteFixtureBmp(m_dir, "wide.bmp", wide.get()));
    EXPECT_TRUE(m_frame->OnCmdMsg(ID_ROTATE_CW));
    EXPECT_TRUE(m_frame->OnCmdMsg(ID_ROTATE_CW));
    EXPECT_EQ(m_frame->View()->SourcePicture(), first); // nothing waited for
    EXPECT_TRUE(m_frame->IsWorking());
    const HDIB turned = View()->SourcePicture();
    ASSERT_NE(turned, nullptr);
    ASSERT_EQ(DibWidth(turned), 60);
    ASSERT_EQ(DibHeight(turned), 20);
    // Half a turn: the original bottom-right pixel is now top-left.
    EXPECT_EQ(Px(turned, 0, 0), Px(wide.get(), 59, 19));
    EXPECT_EQ(View()->Selection(), View()->PictureRect());
    EXPECT_NE(Panel()->PhoneImage(), nullptr);
}

// Slider releases filter off the window's thread; OK keeps what the sliders
// say once the filtering asked for last has arrived, Cancel forgets the
// filtering still running and brings the picture back.
TEST_F(PictureWorkTest, FilterDialogWaitsOnlyWhenItEnds) {
    ASSERT_NO_FATAL_FAILURE(OpenPicture(200, 100));
    DibPtr original(CopyDib(View()->SourcePicture()));
    for (const bool ok : {true, false}) {
        const HDIB before = View()->SourcePicture();
        bool waited = true;
        ModalScript script;
        script.Then([&](QWidget* modal) {
            auto* dlg = qobject_cast<CFilterDlg*>(modal);
            ASSERT_NE(dlg, nullptr);
            auto* brightness = dlg->findChild<CReleaseSlider*>(QStringLiteral("1008"));
            brightness->setValue(40);
            dlg->OnSliderReleased();
            brightness->setValue(-30);
            dlg->OnSliderReleased();
            waited = m_frame->View()->SourcePicture() != before;
            QTest::mouseClick(dlg->findChild<QPushButton*>(QString::fromLatin1(ok ? "1" : "2")),
                              Qt::LeftButton);
        });
        script.Start();
        m_frame->OnCmdMsg(ID_FILTER);
        EXPECT_TRUE(script.Finished());
        EXPECT_FALSE(waited) << ok;
        DibPtr want(ok ? FilterDib(original.get(), nullptr, BrightnessContrastPixel,
                                   BrightnessContrastParam(-30, 0))
                       : CopyDib(original.get()));
        EXPECT_TRUE(SamePixels(View()->SourcePicture(), want.get())) << ok;
        if (ok) {
            // Back to the original for the Cancel round.
            m_frame->View()->SetPicture(CopyDib(original.get()));
        }
    }
}

// A capture that arrives while the brightness/contrast dialog is open is
// dropped: the dialog still filters from and shows the pictures a new source
// picture would free. Once the dialog has closed, a capture is taken again.
TEST_F(PictureWorkTest, CaptureIsDroppedWhileTheFilterDialogIsOpen) {
    ASSERT_NO_FATAL_FAILURE(OpenPicture(200, 100));
    QImage capture(30, 20, QImage::Format_RGB32);
    capture.fill(Qt::green);
    ModalScript script;
    script.Then([&](QWidget* dlg) {
        emit m_frame->PortalCapture()->captured(capture);
        // OK without a slider moved: the view keeps whatever it holds.
        QTest::mouseClick(dlg->findChild<QPushButton*>(QStringLiteral("1")), Qt::LeftButton);
    });
    script.Start();
    m_frame->OnCmdMsg(ID_FILTER);
    EXPECT_TRUE(script.Finished());
    EXPECT_EQ(DibWidth(View()->SourcePicture()), 200);
    emit m_frame->PortalCapture()->captured(capture);
    EXPECT_EQ(DibWidth(View()->SourcePicture()), 30);
}

// A JPEG file of `stored` size whose EXIF orientation (6) says it is to be
// turned a quarter clockwise to stand upright.
std::string WriteSidewaysJpeg(const QTemporaryDir& dir, const char* name, QSize stored) {
    QImage picture(stored, QImage::Format_RGB32);
    picture.fill(Qt::darkCyan);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "JPEG");
    // APP1: "Exif", a little-endian TIFF header and one IFD entry,
    // Orientation (0x0112), SHORT, 1, value 6.
    const char app1[] = "\xFF\xE1\x00\x22"
                        "Exif\0\0"
                        "II\x2A\x00\x08\x00\x00\x00"
                        "\x01\x00"
                        "\x12\x01\x03\x00\x01\x00\x00\x00\x06\x00\x00\x00"
                        "\x00\x00\x00\x00";
    bytes.insert(2, app1, sizeof app1 - 1); // after the start-of-image marker
    const QString path = dir.filePath(QString::fromLatin1(name));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) return {};
    return path.toStdString();
}

// 撮影時の向きと色を使う applies from the next open on: one toggled while an
// open waits behind running work leaves that open as it was asked for.
TEST_F(PictureWorkTest, RecordedLookToggledAfterAnOpenLeavesThatOpenAlone) {
    const std::string path = WriteSidewaysJpeg(m_dir, "sideways.jpg", QSize(40, 20));
    ASSERT_FALSE(path.empty());
    // On at first; each open toggles it once it has been asked for.
    const struct {
        bool uprightWhenAsked;
        QSize shown;
    } cases[] = {{true, QSize(20, 40)}, {false, QSize(40, 20)}};
    for (const auto& c : cases) {
        ASSERT_EQ(m_frame->PictureReadOptions().orientation, c.uprightWhenAsked);
        // Work the open waits behind, held until the toggle is done; it
        // makes no picture.
        // Shared with the job, which may outlive this round if it fails.
        struct Gate {
            std::atomic<bool> running{false}, released{false};
        };
        auto gate = std::make_shared<Gate>();
        m_frame->ReplaceSourceInBackground([gate](HDIB) -> HDIB {
            gate->running = true;
            for (int i = 0; i < 5000 && !gate->released; ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            return nullptr;
        });
        for (int i = 0; i < 5000 && !gate->running; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        ASSERT_TRUE(gate->running) << "the work the open waits behind never started";
        m_frame->OpenPictureInBackground(path);
        m_frame->OnCmdMsg(ID_RECORDED_LOOK);
        EXPECT_TRUE(m_frame->IsWorking()) << c.uprightWhenAsked;
        gate->released = true;
        const HDIB shown = View()->SourcePicture();
        ASSERT_NE(shown, nullptr) << c.uprightWhenAsked;
        EXPECT_EQ(DibWidth(shown), c.shown.width()) << c.uprightWhenAsked;
        EXPECT_EQ(DibHeight(shown), c.shown.height()) << c.uprightWhenAsked;
    }
}

} // namespace
