/*
 * Checks the output panel from its lists to its results: choosing a profile or format row changes
 * the settings, the phone image is rebuilt from the view's selection, and preview, readout and
 * window title follow. Most tests work on a live frame with a picture opened at a set view size,
 * and mark selections with Drag. The handset drawing is also tested without a window, by fitting
 * it to the built-in targets and a few extreme sizes. The last tests measure and save the image,
 * with and without fitting it to a byte limit.
 */
#include "AppTestSupport.h"

#include "app/CommandTable.h"
#include "app/DrawDib.h"
#include "app/HandsetDrawing.h"
#include "image/ReadPicture.h"
#include "phone/PhoneImageReadout.h"
#include "phone/ReduceStage.h"
#include "platform/InstallPaths.h"
#include "platform/Paths.h"

#include <QFileInfo>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyleOptionComboBox>
#include <QTest>

namespace {
// Adds selecting with the mouse. Points are in the view's own coordinates, and the selection that
// results also depends on the ratio lock, so tests set the lock before they drag.
class OutputPanelTest : public FrameTest {
  protected:
    void Drag(QPoint from, QPoint to) {
        QTest::mousePress(View(), Qt::LeftButton, {}, from);
        QTest::mouseMove(View(), to);
        QTest::mouseRelease(View(), Qt::LeftButton, {}, to);
    }
};

// Relies on the fixture starting without stored settings. The title is made of the program's name,
// the text of the profile row and the target size in brackets.
TEST_F(OutputPanelTest, FirstStartShowsTheCustomRowAndTwelveColours) {
    EXPECT_EQ(Panel()->ProfileList()->count(), 80);
    EXPECT_EQ(Panel()->FormatList()->count(), 15);
    EXPECT_EQ(Panel()->ProfileList()->currentIndex(), 0);
    EXPECT_EQ(Panel()->ProfileList()->currentText(), QStringLiteral("カスタムサイズ 80x80"));
    EXPECT_EQ(Panel()->FormatList()->currentText(), QStringLiteral("PNG 最適化 12色"));
    EXPECT_EQ(m_frame->windowTitle(), QStringLiteral("彩替 Ｑ丸 カスタムサイズ 80x80  [80 x 80]"));
}

TEST_F(OutputPanelTest, ProfileChangeSetsCaptionResetsSelectionAndRebuilds) {
    ASSERT_NO_FATAL_FAILURE(SetViewSize(420, 320));
    ASSERT_NO_FATAL_FAILURE(OpenPicture(400, 300));
    View()->SetRatioLock(true);
    Drag({100, 100}, {300, 200});
    // Makes sure that the drag really changed the selection; otherwise the check for its reset
    // would pass without proving anything.
    ASSERT_NE(View()->Selection(), View()->PictureRect());
    ChooseRow(Panel()->ProfileList(), 22);
    EXPECT_EQ(m_frame->windowTitle(), QStringLiteral("彩替 Ｑ丸 J-SH05(待受/壁紙)  [120 x 160]"));
    EXPECT_EQ(View()->Selection(), View()->PictureRect());
    ASSERT_NE(Panel()->PhoneImage(), nullptr);
    // With the whole 400 x 300 picture selected and the lock on, the phone image still fills the
    // entire 120 x 160 target.
    EXPECT_EQ(DibWidth(Panel()->PhoneImage()), 120);
    EXPECT_EQ(DibHeight(Panel()->PhoneImage()), 160);
}

TEST_F(OutputPanelTest, FormatSetsThePhoneImageDepth) {
    ASSERT_NO_FATAL_FAILURE(SetViewSize(420, 320));
    ASSERT_NO_FATAL_FAILURE(OpenPicture(400, 300));
    const struct {
        // The row in the format list. The depth is the smallest of 4, 8 and 24 bits that holds the
        // row's colours: 12 fit in 4 bits, 32 already need 8.
        int index;
        int bits;
    } cases[] = {
        {0, 4},   // PNG グレースケール 16色
        {1, 8},   // PNG グレースケール 256色
        {3, 4},   // PNG 最適化 12色
        {5, 8},   // PNG 最適化 32色
        {9, 8},   // PNG WebSafe Color 256色
        {10, 24}, // PNG FullColor
        {13, 24}, // JPEG 80%
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.index);
        // Taken anew for each row: a change of format must leave the selection alone, while a
        // change of profile resets it.
        const RECT selection = View()->Selection();
        ChooseRow(Panel()->FormatList(), c.index);
        ASSERT_NE(Panel()->PhoneImage(), nullptr);
        EXPECT_EQ(DibBitCount(Panel()->PhoneImage()), c.bits);
        EXPECT_EQ(View()->Selection(), selection);
    }
    // The row labelled 80% sets an encoder quality of 75, so the label is not the number in use.
    // The PNG row chosen next sets the colour count and leaves this quality as it was.
    EXPECT_EQ(Panel()->Settings().jpegSetting.quality, 75);
    ChooseRow(Panel()->FormatList(), 5);
    EXPECT_EQ(Panel()->Settings().colorCount, 32);
    EXPECT_EQ(Panel()->Settings().jpegSetting.quality, 75);
}

TEST_F(OutputPanelTest, CustomSizeReplacesAndSelectsRowZero) {
    // Starts away from row 0, so that ending there is the work of SetCustomSize. The count stays
    // at 80 because the custom row is rewritten, not added.
    ChooseRow(Panel()->ProfileList(), 16);
    Panel()->SetCustomSize(120, 90);
    EXPECT_EQ(Panel()->ProfileList()->count(), 80);
    EXPECT_EQ(Panel()->ProfileList()->currentIndex(), 0);
    EXPECT_EQ(Panel()->ProfileList()->itemText(0), QStringLiteral("カスタムサイズ 120x90"));
    EXPECT_EQ(Panel()->Settings().targetWidth, 120);
    EXPECT_EQ(Panel()->Settings().targetHeight, 90);
    EXPECT_EQ(m_frame->windowTitle(),
              QStringLiteral("彩替 Ｑ丸 カスタムサイズ 120x90  [120 x 90]"));
}

// The red frame marks the target inside the handset's screen; the phone image
// is centred in the screen area.
TEST_F(OutputPanelTest, PreviewDrawsTargetFrameAndCentredPhoneImage) {
    EXPECT_EQ(Panel()->Preview()->Backdrop().size(),
              QSize(kPhoneBackdropWidth, kPhoneBackdropHeight));
    ChooseRow(Panel()->ProfileList(), 16); // 96 x 130
    // The pixel checks below need the whole handset in view, so the test stops here if the preview
    // is too short.
    ASSERT_GE(Panel()->Preview()->contentsRect().height(), kPhoneBackdropHeight);
    QPoint o = Panel()->Preview()->BackdropOrigin();
    QImage shot = Panel()->Preview()->grab().toImage();
    const QColor red(255, 0, 0);
    EXPECT_EQ(shot.pixelColor(o + QPoint(46, 135)), red);
    // The frame's last pixel: 96 x 130 starting at (46, 135) ends 95 to the right and 129 down.
    // The next check, one pixel inside the first corner, shows that the line is a single pixel
    // wide.
    EXPECT_EQ(shot.pixelColor(o + QPoint(46 + 95, 135 + 129)), red);
    EXPECT_NE(shot.pixelColor(o + QPoint(47, 136)), red);

    // Lock off and a wide selection: a 96 x 48 image at (46, 176).
    ChooseRow(Panel()->FormatList(), 10);
    ASSERT_NO_FATAL_FAILURE(SetViewSize(420, 320));
    ASSERT_NO_FATAL_FAILURE(OpenPicture(400, 300));
    View()->SetRatioLock(false);
    // A selection of 200 x 100 is 2:1, so with the lock off a width of 96 gives a height of 48.
    // Centred in 130 rows that leaves (130 - 48) / 2 = 41 above, and 135 + 41 = 176.
    Drag({100, 100}, {300, 200});
    ASSERT_EQ(DibHeight(Panel()->PhoneImage()), 48);
    ASSERT_NO_FATAL_FAILURE(SetViewSize(420, 600)); // room for the whole handset again
    o = Panel()->Preview()->BackdropOrigin();       // centred: moves with the scroll bar
    shot = Panel()->Preview()->grab().toImage();
    const uint32_t first = Px(Panel()->PhoneImage(), 0, 0);
    // rgb() carries alpha in its top byte and Px does not, so the mask keeps just the colour.
    EXPECT_EQ(shot.pixelColor(o + QPoint(46, 176)).rgb() & 0xFFFFFF, first);
    EXPECT_EQ(shot.pixelColor(o + QPoint(46, 135)), red); // the frame shows above it
}

// Every target, the built-in profiles' and the largest custom ones, lies on
// the handset's drawn screen: the pixels under its corners are the screen's
// white, not the bezel. Targets the screen holds get the drawing unchanged.
TEST(HandsetDrawing, EveryTargetLiesOnTheDrawnScreen) {
    DibPtr loaded(ReadBmpFile(DataFilePath("handset.bmp").c_str()));
    const QImage drawing = DibToImage(loaded.get());
    ASSERT_FALSE(drawing.isNull());
    const RECT& r = kPhoneScreenRect;
    const QRect screen(r.left, r.top, r.right - r.left, r.bottom - r.top);
    // Sizes no profile needs to have: large squares, strips that are long in one direction only,
    // and a pair one pixel apart each way. The profiles' own targets are added below.
    std::vector<QSize> sizes = {{180, 180}, {180, 20}, {20, 180}, {131, 141}, {130, 140}};
    OutputSettings settings;
    // Row 0 is the custom size, so the profiles start at 1; ProfileRow returns false past the last
    // one and ends the loop.
    for (int i = 1;; ++i) {
        std::string text;
        uint32_t item = 0;
        if (!ProfileRow(settings, i, &text, &item)) break;
        SelectProfile(settings, i);
        sizes.emplace_back(settings.targetWidth, settings.targetHeight);
    }
    // Guards against the loop ending early, which would leave few sizes and let the test pass on
    // them.
    ASSERT_GT(sizes.size(), 70u);
    for (const QSize& size : sizes) {
        SCOPED_TRACE(testing::Message() << size.width() << " x " << size.height());
        const HandsetDrawing fitted = FitHandset(drawing, screen, size);
        ASSERT_FALSE(fitted.image.isNull());
        EXPECT_TRUE(fitted.image.rect().contains(fitted.screen));
        const QRect& s = fitted.screen;
        // Centres the target in the fitted screen with whole-number halves, as the preview test
        // below does; an odd remainder puts the extra pixel on the right or at the bottom.
        const QRect target(s.left() + (s.width() - size.width()) / 2,
                           s.top() + (s.height() - size.height()) / 2, size.width(), size.height());
        EXPECT_TRUE(s.contains(target));
        for (QPoint corner :
             {target.topLeft(), target.topRight(), target.bottomLeft(), target.bottomRight()})
            EXPECT_GE(qGray(fitted.image.pixel(corner)), 192) << corner.x() << ", " << corner.y();
        if (size.width() <= screen.width() && size.height() <= screen.height()) {
            EXPECT_EQ(fitted.image, drawing);
            EXPECT_EQ(fitted.screen, screen);
        }
    }
}

// The preview draws the taller J-SH05 target and the largest custom one with
// their red frames inside the screen, scrolling the handset when the panel
// is shorter than it.
TEST_F(OutputPanelTest, PreviewHoldsTheLargestTargetsInsideTheScreen) {
    CPhonePreview* preview = Panel()->Preview();
    // 0 is not a size: it selects the profile row in place of a custom target.
    for (int custom : {0, 180}) {
        if (custom)
            Panel()->SetCustomSize(custom, custom);
        else
            ChooseRow(Panel()->ProfileList(), 22); // 120 x 160
        ProcessEvents();
        const QSize target(Panel()->Settings().targetWidth, Panel()->Settings().targetHeight);
        SCOPED_TRACE(target.width());
        // The screen's rectangle is given within the drawing, so it is moved by the drawing's
        // origin to get positions in the widget.
        const QRect screen = preview->Drawing().screen.translated(preview->BackdropOrigin());
        const QImage shot = preview->grab().toImage();
        const qreal dpr = shot.devicePixelRatio(); // 2 at QT_SCALE_FACTOR=2
        const QPoint frame(screen.left() + (screen.width() - target.width()) / 2,
                           screen.top() + (screen.height() - target.height()) / 2);
        // Positions are in logical points while the grabbed image is in device pixels: at scale 2
        // the point (10, 20) is pixel (20, 40).
        EXPECT_EQ(shot.pixelColor(frame * dpr), QColor(255, 0, 0));
        EXPECT_EQ(shot.pixelColor((frame + QPoint(target.width() - 1, target.height() - 1)) * dpr),
                  QColor(255, 0, 0));
        EXPECT_TRUE(screen.contains(QRect(frame, target)));
        EXPECT_GE(preview->height(), preview->Drawing().image.height());
    }
    auto* scroll = Panel()->findChild<QScrollArea*>(QStringLiteral("previewScroll"));
    ASSERT_NE(scroll, nullptr);
    // Makes the window too low for the handset. The preview keeps its height and scrolls, and the
    // readout has to stay inside the panel and not be pushed out.
    m_frame->resize(m_frame->width(), 480);
    ProcessEvents();
    EXPECT_LT(scroll->viewport()->height(), preview->height());
    EXPECT_TRUE(scroll->verticalScrollBar()->isVisible());
    EXPECT_TRUE(Panel()->rect().contains(Panel()->Readout()->geometry()));
}

// The brightness/contrast dialog sits along the top of the window: the
// handset's screen stays in sight while the sliders move.
TEST_F(OutputPanelTest, FilterDialogLeavesTheHandsetScreenInSight) {
    ASSERT_NO_FATAL_FAILURE(OpenPicture(200, 100));
    ChooseRow(Panel()->ProfileList(), 22);
    CPhonePreview* preview = Panel()->Preview();
    const QRect screen = preview->Drawing().screen.translated(preview->BackdropOrigin());
    // The dialog's geometry is in screen coordinates, so the handset's screen is converted to them
    // before the two are compared.
    const QRect onScreen(preview->mapToGlobal(screen.topLeft()), screen.size());
    QRect dialog;
    WithModal([&] { m_frame->OnCmdMsg(ID_FILTER); },
              [&](QWidget* modal) {
                  dialog = modal->frameGeometry();
                  modal->close();
              });
    // An empty rectangle intersects nothing, so without this check the next one would pass even if
    // no dialog had opened.
    ASSERT_TRUE(dialog.isValid());
    EXPECT_FALSE(dialog.intersects(onScreen));
    EXPECT_TRUE(m_frame->screen()->availableGeometry().contains(dialog));
}

// Closed, the lists show each row whole; the fitted choice and the readout
// show their longest texts whole.
TEST_F(OutputPanelTest, ListsAndLabelsShowWholeTexts) {
    ProcessEvents();
    for (QComboBox* list : {Panel()->FormatList(), Panel()->ProfileList()}) {
        for (int i = 0; i < list->count(); ++i) {
            list->setCurrentIndex(i);
            QStyleOptionComboBox option;
            option.initFrom(list);
            option.currentText = list->itemText(i);
            // Asks the style for the part of the closed box left for text, once arrow and borders
            // are taken off; each row's text must fit in that width.
            const QRect field = list->style()->subControlRect(QStyle::CC_ComboBox, &option,
                                                              QStyle::SC_ComboBoxEditField, list);
            EXPECT_GE(field.width(), list->fontMetrics().horizontalAdvance(list->itemText(i)))
                << list->itemText(i).toStdString();
        }
    }

    // Results filled in by hand to give long texts, with a five-digit byte count and a quality of
    // 100, without having to find pictures that produce them.
    PhoneImageResult jpeg;
    jpeg.png = false;
    jpeg.fitted = true;
    jpeg.bytes = 99999;
    jpeg.jpegSetting = {100, {.optimizeHuffman = true, .fullChroma = true}};
    PhoneImageResult png;
    png.fitted = true;
    png.bytes = 99999;
    // Eight bits is the deepest format with a palette; the 2 x 2 size plays no part in the text.
    png.image.reset(CreateDib(8, 2, 2));
    QLabel* fitted = Panel()->FittedChoice();
    QLabel* readout = Panel()->Readout();
    const std::string readouts[] = {PhoneImageReadout(jpeg), PhoneImageReadout(png),
                                    SizeReadout(99999, true), SizeReadout(99999, false)};
    for (const PhoneImageResult* r : {&jpeg, &png}) {
        // The fitted choice is a single line, so its width alone decides. The readout wraps at
        // words, so the text is laid out in the label's width with ample height, and the space it
        // needs is compared with the label.
        const QString text = QString::fromStdString(FittedChoice(*r));
        EXPECT_GE(fitted->contentsRect().width(), fitted->fontMetrics().horizontalAdvance(text))
            << text.toStdString();
    }
    for (const std::string& line : readouts) {
        const QString text = QString::fromStdString(line);
        const QRect need = readout->fontMetrics().boundingRect(
            QRect(0, 0, readout->contentsRect().width(), 1000), Qt::TextWordWrap, text);
        EXPECT_LE(need.height(), readout->contentsRect().height()) << line;
        EXPECT_LE(need.width(), readout->contentsRect().width()) << line;
    }
}

TEST_F(OutputPanelTest, WritesByExtensionAndMeasuresIntoItsTemporaryFile) {
    // A copy of the path, so it can still be checked after the frame is gone.
    const std::string temp = Panel()->TempFilePath();
    ASSERT_FALSE(temp.empty());
    EXPECT_TRUE(FileExists(temp));
    EXPECT_NE(temp.find("~kt"), std::string::npos);
    EXPECT_EQ(Panel()->MeasurePhoneImage(), 0); // no phone image yet

    ASSERT_NO_FATAL_FAILURE(SetViewSize(400, 300));
    ASSERT_NO_FATAL_FAILURE(OpenPicture(100, 80));
    // Measuring writes the phone image to the temporary file and returns the size, which is why
    // file and result must agree.
    const long bytes = Panel()->MeasurePhoneImage();
    EXPECT_GT(bytes, 0);
    EXPECT_EQ(QFileInfo(QString::fromStdString(temp)).size(), bytes);
    const struct {
        const char* name;
        int written;
    } cases[] = {{"a.png", 1}, {"b.JPG", 1}, {"c.gif", 0}};
    // The extension picks the format regardless of case, as b.JPG shows. For one it does not
    // write, such as .gif, WritePhoneImage returns 0 and leaves no file behind.
    for (const auto& c : cases) {
        const std::string path = m_dir.filePath(QString::fromLatin1(c.name)).toStdString();
        EXPECT_EQ(Panel()->WritePhoneImage(path) != 0, c.written != 0) << c.name;
        EXPECT_EQ(FileExists(path), c.written != 0) << c.name;
    }

    // Destroying the frame must also remove the panel's temporary file.
    m_frame.reset();
    EXPECT_FALSE(FileExists(temp));
}
// The readout under the preview follows every rebuild, and with fitting on
// it names the choice; saving then writes exactly the measured bytes.
TEST_F(OutputPanelTest, ReadoutFollowsRebuildsAndFitting) {
    EXPECT_EQ(Panel()->Readout()->text(), QString());
    ASSERT_NO_FATAL_FAILURE(SetViewSize(420, 320));
    ASSERT_NO_FATAL_FAILURE(OpenPicture(400, 300));
    ChooseRow(Panel()->ProfileList(), 22);
    const long bytes = Panel()->MeasurePhoneImage();
    // The limits are 6000 bytes for J-Sky and 7000 for eZweb, both inclusive: 6500 bytes would
    // read "J-Sky NG / eZweb OK".
    EXPECT_EQ(Panel()->Readout()->text().toStdString(),
              "PNG " + std::to_string(bytes) + " バイト  J-Sky " + (bytes <= 6000 ? "OK" : "NG") +
                  " / eZweb " + (bytes <= 7000 ? "OK" : "NG"));
    ChooseRow(Panel()->FormatList(), 14); // JPEG 90%
    EXPECT_TRUE(Panel()->Readout()->text().startsWith(QStringLiteral("JPEG ")));

    // Turning fitting on rebuilds the image at once, with no new choice in the lists. The quality
    // then comes from the fitting and not from the 90% row, so PhoneJpegSetting has to differ from
    // 90.
    m_frame->OnCmdMsg(ID_FIT_SIZE);
    EXPECT_TRUE(m_frame->Action(ID_FIT_SIZE)->isChecked());
    const QString fitted = Panel()->Readout()->text();
    EXPECT_TRUE(fitted.startsWith(QStringLiteral("画質 "))) << fitted.toStdString();
    EXPECT_TRUE(fitted.endsWith(QStringLiteral("J-Sky OK"))) << fitted.toStdString();
    EXPECT_LE(Panel()->MeasurePhoneImage(), 6000);
    EXPECT_NE(Panel()->PhoneJpegSetting().quality, 90);
    const std::string saved = m_dir.filePath(QStringLiteral("fit.jpg")).toStdString();
    ASSERT_TRUE(Panel()->WritePhoneImage(saved));
    // The saved file has to use the fitted quality too; writing with the row's own setting would
    // give another size.
    EXPECT_EQ(QFileInfo(QString::fromStdString(saved)).size(), Panel()->MeasurePhoneImage());

    ChooseRow(Panel()->FormatList(), 3);
    // Counted from the fitted image itself, since fitting may end with a number of colours other
    // than the row's 12. Both services read OK because an image within 6000 bytes is also within
    // 7000.
    const std::string colours = std::to_string(DibColorCount(Panel()->PhoneImage())) + "色";
    EXPECT_EQ(Panel()->Readout()->text().toStdString(),
              colours + " " + std::to_string(Panel()->MeasurePhoneImage()) +
                  " バイト  J-Sky OK / eZweb OK");
    // The format list says 12 colours; beside it, what fitting made.
    EXPECT_EQ(Panel()->FittedChoice()->text().toStdString(), colours);
    EXPECT_LE(Panel()->MeasurePhoneImage(), 6000);
}
} // namespace
