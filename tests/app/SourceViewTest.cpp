#include "AppTestSupport.h"

#include "app/CommandTable.h"

#include <QTest>

namespace {
struct LayoutCase {
    int pictureWidth, pictureHeight;
    RECT expected;
    double scale;
};

class SourceViewTest : public FrameTest {
  protected:
    // A 400 x 300 picture fills the 400 x 300 box of a 420 x 320 view at
    // scale 1: picture rectangle (10, 10)-(410, 310). Target 96 x 130.
    void SetUpDragScene(bool lock) {
        ASSERT_NO_FATAL_FAILURE(SetViewSize(420, 320));
        ChooseRow(Panel()->ProfileList(), 16); // J-SH04(壁紙), 96 x 130
        View()->SetRatioLock(lock);
        ASSERT_NO_FATAL_FAILURE(OpenPicture(400, 300));
        ASSERT_EQ(View()->PictureRect(), (RECT{10, 10, 410, 310}));
    }
    void Drag(QPoint from, QPoint to) {
        QTest::mousePress(View(), Qt::LeftButton, {}, from);
        QTest::mouseMove(View(), (from + to) / 2);
        QTest::mouseMove(View(), to);
        QTest::mouseRelease(View(), Qt::LeftButton, {}, to);
    }
};

TEST_F(SourceViewTest, LaysPicturesOutCentredOrFitted) {
    const LayoutCase cases[] = {
        {100, 80, {150, 110, 250, 190}, 1.0}, // smaller than the box: centred 1:1
        {760, 280, {10, 80, 390, 220}, 0.5},  // wider: fitted to the width
        {380, 100, {10, 100, 390, 200}, 1.0}, // exactly as wide as the box: fit rule
    };
    ASSERT_NO_FATAL_FAILURE(SetViewSize(400, 300));
    for (const LayoutCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.pictureWidth << " x " << c.pictureHeight);
        ASSERT_NO_FATAL_FAILURE(OpenPicture(c.pictureWidth, c.pictureHeight));
        EXPECT_EQ(View()->PictureRect(), c.expected);
        EXPECT_DOUBLE_EQ(View()->DisplayScale(), c.scale);
        EXPECT_EQ(View()->Selection(), c.expected);
    }
}

TEST_F(SourceViewTest, DragWithLockKeepsTheStartCornerAndTargetSize) {
    ASSERT_NO_FATAL_FAILURE(SetUpDragScene(true));
    Drag({100, 100}, {300, 200});
    EXPECT_EQ(View()->Selection(), (RECT{100, 100, 173, 200}));
    ASSERT_NE(Panel()->PhoneImage(), nullptr);
    EXPECT_EQ(DibWidth(Panel()->PhoneImage()), 96);
    EXPECT_EQ(DibHeight(Panel()->PhoneImage()), 130);

    Drag({300, 200}, {100, 100});
    EXPECT_EQ(View()->Selection(), (RECT{226, 100, 299, 200}));
    EXPECT_FALSE(View()->IsDragging());
}

TEST_F(SourceViewTest, DragWithoutLockKeepsTheSelectionRatio) {
    ASSERT_NO_FATAL_FAILURE(SetUpDragScene(false));
    ChooseRow(Panel()->FormatList(), 10); // PNG FullColor keeps the pixels as they are
    Drag({100, 100}, {300, 200});
    EXPECT_EQ(View()->Selection(), (RECT{100, 100, 300, 200}));
    const HDIB phone = Panel()->PhoneImage();
    ASSERT_NE(phone, nullptr);
    EXPECT_EQ(DibWidth(phone), 96);
    EXPECT_EQ(DibHeight(phone), 48);
    // The selected part: its top-left pixel is picture pixel (90, 90).
    EXPECT_EQ(Px(phone, 0, 0), uint32_t(90) << 16 | uint32_t(90) << 8);
}

TEST_F(SourceViewTest, DragLeavingTheViewIsClippedToThePicture) {
    ASSERT_NO_FATAL_FAILURE(SetUpDragScene(false));
    Drag({300, 200}, {600, -50});
    EXPECT_EQ(View()->Selection(), (RECT{300, 10, 410, 200}));
}

// A click makes no rectangle: the dragged selection stays, so a later format
// change rebuilds from it rather than from nothing (or the whole picture).
TEST_F(SourceViewTest, ClickAfterDragKeepsTheSelectionForLaterRebuilds) {
    ASSERT_NO_FATAL_FAILURE(SetUpDragScene(false));
    ChooseRow(Panel()->FormatList(), 10);
    Drag({100, 100}, {300, 200});
    const HDIB dragged = Panel()->PhoneImage();
    ASSERT_NE(dragged, nullptr);
    QTest::mouseClick(View(), Qt::LeftButton, {}, QPoint(200, 150));
    EXPECT_EQ(View()->Selection(), (RECT{100, 100, 300, 200}));
    EXPECT_EQ(Panel()->PhoneImage(), dragged);

    ChooseRow(Panel()->FormatList(), 9); // PNG web-safe
    const HDIB rebuilt = Panel()->PhoneImage();
    ASSERT_NE(rebuilt, nullptr);
    EXPECT_NE(rebuilt, dragged);
    EXPECT_EQ(DibWidth(rebuilt), 96); // 200 x 100 selection, not the 4:3 picture
    EXPECT_EQ(DibHeight(rebuilt), 48);
}

TEST_F(SourceViewTest, ResizeResetsTheSelectionWithoutRebuilding) {
    ASSERT_NO_FATAL_FAILURE(SetUpDragScene(false));
    Drag({100, 100}, {300, 200});
    const HDIB phone = Panel()->PhoneImage();
    ASSERT_NO_FATAL_FAILURE(SetViewSize(520, 420));
    EXPECT_EQ(View()->Selection(), View()->PictureRect());
    EXPECT_EQ(Panel()->PhoneImage(), phone);
}

TEST_F(SourceViewTest, FailedOpenLeavesTheViewEmptyAndKeepsThePhoneImage) {
    ASSERT_NO_FATAL_FAILURE(SetViewSize(400, 300));
    ASSERT_NO_FATAL_FAILURE(OpenPicture(100, 80));
    const HDIB phone = Panel()->PhoneImage();
    ASSERT_NE(phone, nullptr);
    const std::string bad = m_dir.filePath(QStringLiteral("broken.bmp")).toStdString();
    FILE* f = std::fopen(bad.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fputs("BM not a picture", f);
    std::fclose(f);
    EXPECT_FALSE(View()->OpenPictureFile(bad.c_str()));
    EXPECT_EQ(View()->SourcePicture(), nullptr);
    EXPECT_EQ(Panel()->PhoneImage(), phone);
    EXPECT_TRUE(m_frame->IsCommandEnabled(ID_FILE_SAVE));
    // Rotation has nothing to turn and changes nothing.
    m_frame->OnCmdMsg(ID_ROTATE_CW);
    EXPECT_EQ(Panel()->PhoneImage(), phone);
}

TEST_F(SourceViewTest, SetPictureWidensToTwentyFourBits) {
    ASSERT_NO_FATAL_FAILURE(SetViewSize(400, 300));
    HDIB eight = CreateDib(8, 20, 10);
    ASSERT_NE(eight, nullptr);
    EXPECT_TRUE(View()->SetPicture(eight));
    EXPECT_EQ(DibBitCount(View()->SourcePicture()), 24);
    EXPECT_FALSE(View()->SetPicture(nullptr));
    EXPECT_EQ(View()->SourcePicture(), nullptr);
}

TEST_F(SourceViewTest, PaintShowsPictureAndRedSelectionFrame) {
    ASSERT_NO_FATAL_FAILURE(SetViewSize(400, 300));
    OpenPicture(100, 80); // drawn at (150, 110)-(250, 190), 1:1
    const QImage shot = View()->grab().toImage();
    EXPECT_EQ(shot.pixelColor(5, 5), QColor(Qt::black));
    EXPECT_EQ(shot.pixelColor(150, 110), QColor(255, 0, 0)); // frame corner
    EXPECT_EQ(shot.pixelColor(249, 189), QColor(255, 0, 0));
    // Inside the frame the picture itself: pixel (x, y) holds x in red, y in green.
    EXPECT_EQ(shot.pixelColor(150 + 40, 110 + 30), QColor(40, 30, 0));
}

TEST_F(SourceViewTest, RotationTurnsTheSourceAndRebuilds) {
    ASSERT_NO_FATAL_FAILURE(SetViewSize(400, 300));
    ASSERT_NO_FATAL_FAILURE(OpenPicture(100, 80));
    const struct {
        int id, width, height;
    } cases[] = {{ID_ROTATE_CW, 80, 100},
                 {ID_ROTATE_CCW, 100, 80},
                 {ID_FLIP_TOP_BOTTOM, 100, 80},
                 {ID_MIRROR_LEFT_RIGHT, 100, 80}};
    for (const auto& c : cases) {
        EXPECT_TRUE(m_frame->OnCmdMsg(c.id));
        EXPECT_EQ(DibWidth(View()->SourcePicture()), c.width);
        EXPECT_EQ(DibHeight(View()->SourcePicture()), c.height);
        EXPECT_EQ(View()->Selection(), View()->PictureRect());
    }
    // Flipped then mirrored: the original bottom-right pixel is now top-left.
    EXPECT_EQ(Px(View()->SourcePicture(), 0, 0), uint32_t(99) << 16 | uint32_t(79) << 8);
}
} // namespace
