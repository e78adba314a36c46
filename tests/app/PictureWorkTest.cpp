// Turns, filters, pastes and captures make the next source picture off the
// window's thread, in the order asked for.
#include "AppTestSupport.h"

#include "app/CommandTable.h"
#include "app/dialogs/CFilterDlg.h"
#include "app/dialogs/CReleaseSlider.h"
#include "dialogs/ModalScript.h"
#include "image/FilterDib.h"
#include "image/PixelFilters.h"

#include <QPushButton>
#include <QTest>

#include <cstring>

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

} // namespace
