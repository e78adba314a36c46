#include "AppTestSupport.h"

#include "app/CommandTable.h"
#include "app/DrawDib.h"
#include "app/ZoomWindow.h"
#include "phone/PhoneConversion.h"
#include "phone/PhoneImageFile.h"

#include <QAction>
#include <QApplication>
#include <QDockWidget>
#include <QRadioButton>
#include <QScreen>
#include <QStatusBar>
#include <QTimer>

namespace {
// How many pixels of the pane's screenshot differ from `picture` enlarged by
// `factor` with nearest pixels; -1 when the sizes already disagree.
int EnlargedMismatches(QWidget* pane, HDIB picture, int factor) {
    const QImage shot = pane->grab().toImage();
    const QImage one = DibToImage(picture);
    if (one.isNull() || shot.size() != one.size() * factor) return -1;
    int wrong = 0;
    for (int y = 0; y < shot.height(); ++y)
        for (int x = 0; x < shot.width(); ++x)
            if ((shot.pixel(x, y) & 0xffffff) != (one.pixel(x / factor, y / factor) & 0xffffff))
                ++wrong;
    return wrong;
}

class ZoomWindowTest : public FrameTest {
  protected:
    CZoomWindow* Zoom() const { return m_frame->ZoomWindow(); }
    // The picture the view reduces: the selection at the phone image's size.
    DibPtr BaseImage() const {
        SourceLayout layout;
        layout.source = View()->SourcePicture();
        layout.pictureRect = View()->PictureRect();
        layout.displayScale = View()->DisplayScale();
        layout.selection = View()->Selection();
        layout.ratioLock = View()->RatioLock();
        return DibPtr(MakeBaseImage(layout, Panel()->Settings()));
    }
};
} // namespace

TEST_F(ZoomWindowTest, ShowsBothPicturesEnlargedPixelForPixelAndFollowsRebuilds) {
    EXPECT_FALSE(Zoom()->isVisible());
    m_frame->OnCmdMsg(ID_ZOOM_VIEW);
    ProcessEvents();
    ASSERT_TRUE(Zoom()->isVisible());
    EXPECT_TRUE(m_frame->Action(ID_ZOOM_VIEW)->isChecked());
    // The view's size with the pane beside it: the base image below is
    // worked out for the view as it is when the phone image is built.
    SetViewSize(400, 300);
    OpenPicture(160, 120);

    for (int factor : {2, 4, 3}) {
        SCOPED_TRACE(factor);
        auto* button = Zoom()->findChild<QRadioButton*>(QStringLiteral("zoom%1").arg(factor));
        ASSERT_NE(button, nullptr);
        button->click();
        ProcessEvents();
        EXPECT_EQ(EnlargedMismatches(Zoom()->PhonePane(), Panel()->PhoneImage(), factor), 0);
        DibPtr base = BaseImage();
        EXPECT_EQ(EnlargedMismatches(Zoom()->FullColourPane(), base.get(), factor), 0);
        // The two sides differ: the 12-colour reduction shows.
        EXPECT_NE(Zoom()->PhonePane()->grab().toImage(),
                  Zoom()->FullColourPane()->grab().toImage());
    }

    // A rebuild with another size and format reaches the window; a JPEG
    // phone image is shown as it decodes, artefacts and all.
    ASSERT_EQ(DibWidth(Panel()->PhoneImage()), 80);
    Panel()->SetCustomSize(50, 40);
    ChooseRow(Panel()->FormatList(), 11); // JPEG 60%
    ProcessEvents();
    ASSERT_EQ(DibWidth(Panel()->PhoneImage()), 50);
    DibPtr decoded(DecodedJpegPhoneImage(Panel()->PhoneImage(), Panel()->PhoneJpegSetting()));
    EXPECT_EQ(EnlargedMismatches(Zoom()->PhonePane(), decoded.get(), 3), 0);
    EXPECT_GT(EnlargedMismatches(Zoom()->PhonePane(), Panel()->PhoneImage(), 3), 0);
    DibPtr base = BaseImage();
    EXPECT_EQ(EnlargedMismatches(Zoom()->FullColourPane(), base.get(), 3), 0);
}

TEST_F(ZoomWindowTest, IsKeptInTheSettingsAndGoesWithTheMainWindow) {
    OpenPicture(60, 40);
    m_frame->OnCmdMsg(ID_ZOOM_VIEW);
    Zoom()->SetFactor(4);
    // Closing the main window ends the application, which closes every
    // window: the zoom window goes, and the choice stays.
    QTimer::singleShot(0, m_frame.get(), [this] { m_frame->close(); });
    QTimer hung; // a loop still running after 5 s would never end by itself
    hung.setSingleShot(true);
    QObject::connect(&hung, &QTimer::timeout, [] { QCoreApplication::exit(99); });
    hung.start(5000);
    EXPECT_EQ(QApplication::exec(), 0);
    EXPECT_FALSE(Zoom()->isVisible());
    m_frame.reset();

    MakeFrame();
    EXPECT_TRUE(Zoom()->isVisible());
    EXPECT_EQ(Zoom()->Factor(), 4);
    EXPECT_TRUE(m_frame->Action(ID_ZOOM_VIEW)->isChecked());
    // Hiding the main window takes the zoom window along without changing
    // the choice; the pane's own close button unchecks the command.
    m_frame->hide();
    EXPECT_FALSE(Zoom()->isVisible());
    m_frame->show();
    ProcessEvents();
    EXPECT_TRUE(Zoom()->isVisible());
    Zoom()->Dock()->close();
    EXPECT_FALSE(Zoom()->isVisible());
    EXPECT_FALSE(m_frame->Action(ID_ZOOM_VIEW)->isChecked());
    m_frame.reset();

    MakeFrame();
    EXPECT_FALSE(Zoom()->isVisible());
}

// The pane is laid out by the main window beside the handset: at every
// factor it covers none of the window's controls, and the window stays on
// its screen.
TEST_F(ZoomWindowTest, NeverCoversTheMainWindowsControls) {
    OpenPicture(160, 120);
    ChooseRow(Panel()->ProfileList(), 1); // the largest handset screen, 120 x 160
    m_frame->OnCmdMsg(ID_ZOOM_VIEW);
    ProcessEvents();
    ASSERT_TRUE(Zoom()->isVisible());
    const QRect area = m_frame->screen()->availableGeometry();
    auto inFrame = [this](QWidget* w) {
        return QRect(w->mapTo(m_frame.get(), QPoint()), w->size());
    };
    for (int factor : {2, 3, 4}) {
        SCOPED_TRACE(factor);
        Zoom()->SetFactor(factor);
        ProcessEvents();
        const QRect zoom = inFrame(Zoom()->Dock());
        for (QWidget* control : {static_cast<QWidget*>(Panel()), m_frame->centralWidget(),
                                 static_cast<QWidget*>(m_frame->statusBar()),
                                 m_frame->findChild<QWidget*>(QStringLiteral("59392"))}) {
            ASSERT_NE(control, nullptr);
            EXPECT_FALSE(zoom.intersects(inFrame(control))) << control->objectName().toStdString();
        }
        EXPECT_TRUE(area.contains(m_frame->geometry())) << m_frame->width();
    }
}
