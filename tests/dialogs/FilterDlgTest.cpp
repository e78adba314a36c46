#include "ModalScript.h"
#include "app/dialogs/CFilterDlg.h"
#include "app/dialogs/CReleaseSlider.h"
#include "app/dialogs/RunBrightnessContrast.h"
#include "image/PixelFilters.h"
#include "image/TestDibs.h"

#include <gtest/gtest.h>

#include <QPushButton>
#include <QSpinBox>
#include <QStyleOptionSlider>
#include <QTest>

#include <cstring>
#include <functional>

namespace {

// Stands in for the source view: it owns the picture it holds before and
// after the dialog and counts the rebuilds it is asked for.
struct FakeView {
    HDIB source = nullptr;
    int rebuilds = 0;
    FilterViewAccess access;
    // The callbacks capture this, so a FakeView must stay where it was built and not be copied.
    // Setting a picture just replaces the pointer: freeing the one it replaces is left to the
    // dialog's side, and the destructor frees whichever is held last.
    FakeView() {
        access.sourcePicture = [this] { return source; };
        access.setSourcePicture = [this](HDIB dib, const QImage&) { source = dib; };
        access.rebuildPhoneImage = [this] { ++rebuilds; };
    }
    ~FakeView() { FreeDib(source); }
};

// No channel wraps: the largest values are 15 x 16 = 240 and 7 x 30 = 210, and red falls from 200
// to 125. Every call yields the same pixels, so a test can make a second one as reference after
// the first was freed. The caller owns the result.
HDIB GradientDib() {
    HDIB dib = CreateDib(24, 16, 8);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 16; ++x) {
            uint8_t* p = DibPixelPtrTopDown(dib, x, y);
            p[0] = uint8_t(x * 16), p[1] = uint8_t(y * 30), p[2] = uint8_t(200 - x * 5);
        }
    return dib;
}

// Both pictures must be 24-bit. Sizes are compared first, so memcmp never runs over buffers of
// different length. Whole rows are compared, padding included; a 16-pixel gradient row is 48
// bytes, a multiple of four, and has none.
bool SamePixels(HDIB a, HDIB b) {
    return DibWidth(a) == DibWidth(b) && DibHeight(a) == DibHeight(b) &&
           std::memcmp(DibBits(a), DibBits(b), size_t(DibStride(DibWidth(a), 24) * DibHeight(a))) ==
               0;
}

// What the view should show for the given slider positions: always the
// original filtered once.
HDIB Expected(HDIB original, int brightness, int contrast) {
    // Filters from the original into a copy, so no pixel is filtered twice. The caller owns the
    // copy.
    HDIB want = CopyDib(original);
    const int32_t param = BrightnessContrastParam(brightness, contrast);
    for (int y = 0; y < DibHeight(want); ++y)
        for (int x = 0; x < DibWidth(want); ++x)
            BrightnessContrastPixel(original, x, y, DibPixelPtrTopDown(want, x, y), param);
    return want;
}

CReleaseSlider* Slider(QWidget* dlg, const char* id) {
    return dlg->findChild<CReleaseSlider*>(QString::fromLatin1(id));
}

// Asks the style where it draws the handle, since that depends on style, size and value. The
// option is filled by hand because QSlider's own initStyleOption is protected.
QPoint HandleCentre(QSlider* slider) {
    QStyleOptionSlider opt;
    opt.initFrom(slider);
    opt.orientation = slider->orientation();
    opt.minimum = slider->minimum();
    opt.maximum = slider->maximum();
    opt.sliderPosition = slider->sliderPosition();
    opt.sliderValue = slider->value();
    opt.tickPosition = slider->tickPosition();
    opt.tickInterval = slider->tickInterval();
    return slider->style()
        ->subControlRect(QStyle::CC_Slider, &opt, QStyle::SC_SliderHandle, slider)
        .center();
}

void DragHandle(QSlider* slider, int dx) {
    // Worked out once, before the press: the handle moves during the drag, while the later
    // positions are all offsets from the starting point.
    const QPoint from = HandleCentre(slider);
    QTest::mousePress(slider, Qt::LeftButton, {}, from);
    QTest::mouseMove(slider, from + QPoint(dx / 2, 0));
    QTest::mouseMove(slider, from + QPoint(dx, 0));
    QTest::mouseRelease(slider, Qt::LeftButton, {}, from + QPoint(dx, 0));
}

void ClickTrack(QSlider* slider, bool right) {
    // Three pixels in from the chosen end, at the height of the handle, so that the click falls on
    // the track.
    const QPoint at(right ? slider->width() - 3 : 3, HandleCentre(slider).y());
    QTest::mouseClick(slider, Qt::LeftButton, {}, at);
}

QSpinBox* ValueBox(QWidget* dlg, const char* name) {
    return dlg->findChild<QSpinBox*>(QString::fromLatin1(name));
}

void Click(QWidget* dlg, const char* id) {
    QTest::mouseClick(dlg->findChild<QPushButton*>(QString::fromLatin1(id)), Qt::LeftButton);
}

} // namespace

TEST(FilterDlg, OkWithoutTouchingKeepsThePictureAndRebuildsNothing) {
    FakeView view;
    view.source = GradientDib();
    const HDIB original = view.source;
    DibPtr before(CopyDib(original));
    // Starts at -1 so that a step that never ran can't pass for sliders standing at 0.
    int brightness = -1, contrast = -1;
    ModalScript script;
    script.Then([&](QWidget* dlg) {
        brightness = Slider(dlg, "1008")->value();
        contrast = Slider(dlg, "1010")->value();
        Click(dlg, "1");
    });
    script.Start();
    EXPECT_TRUE(RunBrightnessContrast(nullptr, view.access));
    EXPECT_TRUE(script.Finished());
    EXPECT_EQ(brightness, 0);
    EXPECT_EQ(contrast, 0);
    // The same handle shows that no copy was swapped in, and the pixel comparison that the
    // original was not altered in place.
    EXPECT_EQ(view.source, original);
    EXPECT_TRUE(SamePixels(view.source, before.get()));
    EXPECT_EQ(view.rebuilds, 0);
}

// Each release filters the original afresh (no piling up), the view shows it
// at once, and Cancel brings the original back; every copy made on the way is
// freed (the sanitizer build reports any that is not).
TEST(FilterDlg, CancelAfterSeveralReleasesRestoresTheOriginal) {
    FakeView view;
    view.source = GradientDib();
    const HDIB original = view.source;
    DibPtr before(CopyDib(original));
    std::vector<bool> showsFilter;
    std::vector<bool> sourceChanged;
    ModalScript script;
    script.Then([&](QWidget* dlg) {
        CReleaseSlider* brightness = Slider(dlg, "1008");
        CReleaseSlider* contrast = Slider(dlg, "1010");
        // Run after each mouse action, while the original is still alive. It notes whether the
        // view shows the original filtered once with the current slider values, and whether it
        // does so in a separate picture.
        auto check = [&] {
            DibPtr want(Expected(original, brightness->value(), contrast->value()));
            showsFilter.push_back(SamePixels(view.source, want.get()));
            sourceChanged.push_back(view.source != original);
        };
        DragHandle(brightness, 40);
        check();
        ClickTrack(contrast, true);
        check();
        ClickTrack(contrast, true);
        check();
        DragHandle(brightness, -80);
        check();
        Click(dlg, "2");
    });
    script.Start();
    EXPECT_FALSE(RunBrightnessContrast(nullptr, view.access));
    EXPECT_TRUE(script.Finished());
    EXPECT_EQ(showsFilter, std::vector<bool>(4, true));
    EXPECT_EQ(sourceChanged, std::vector<bool>(4, true));
    EXPECT_EQ(view.source, original);
    EXPECT_TRUE(SamePixels(view.source, before.get()));
    EXPECT_EQ(view.rebuilds, 5); // four releases and the restore
}

// Keys move a slider without filtering: what the view shows, and keeps after
// OK, is the state of the last mouse release.
TEST(FilterDlg, KeyboardMovesDoNotRefilter) {
    FakeView view;
    view.source = GradientDib();
    const HDIB original = view.source;
    // The count starts at -1, so the 0 expected below can't come from a step that was skipped.
    int atRelease = 0, afterKeys = 0, rebuildsAfterKeys = -1;
    ModalScript script;
    script.Then([&](QWidget* dlg) {
        CReleaseSlider* brightness = Slider(dlg, "1008");
        DragHandle(brightness, 30);
        atRelease = brightness->value();
        const int rebuilds = view.rebuilds;
        brightness->setFocus();
        QTest::keyClick(brightness, Qt::Key_Right);
        QTest::keyClick(brightness, Qt::Key_PageUp);
        QTest::keyClick(Slider(dlg, "1010"), Qt::Key_End);
        afterKeys = brightness->value();
        rebuildsAfterKeys = view.rebuilds - rebuilds;
        Click(dlg, "1");
    });
    script.Start();
    EXPECT_TRUE(RunBrightnessContrast(nullptr, view.access));
    EXPECT_TRUE(script.Finished());
    ASSERT_NE(atRelease, 0) << "the drag did not move the slider";
    // Right adds 1 and Page Up adds 10. The End key on the contrast slider isn't filtered either,
    // hence the contrast of 0 in the expected picture.
    EXPECT_EQ(afterKeys, atRelease + 11);
    EXPECT_EQ(rebuildsAfterKeys, 0);
    // The view keeps the copy of the release; the original was freed.
    DibPtr reference(GradientDib());
    DibPtr want(Expected(reference.get(), atRelease, 0));
    EXPECT_NE(view.source, original);
    EXPECT_TRUE(SamePixels(view.source, want.get()));
}

// Without a release the original stays the view's picture after OK, even
// when the keys moved both sliders.
TEST(FilterDlg, KeyboardOnlyThenOkKeepsTheOriginal) {
    FakeView view;
    view.source = GradientDib();
    const HDIB original = view.source;
    DibPtr before(CopyDib(original));
    ModalScript script;
    script.Then([&](QWidget* dlg) {
        QTest::keyClick(Slider(dlg, "1008"), Qt::Key_Home);
        QTest::keyClick(Slider(dlg, "1010"), Qt::Key_PageDown);
        Click(dlg, "1");
    });
    script.Start();
    EXPECT_TRUE(RunBrightnessContrast(nullptr, view.access));
    EXPECT_TRUE(script.Finished());
    EXPECT_EQ(view.source, original);
    EXPECT_TRUE(SamePixels(view.source, before.get()));
    EXPECT_EQ(view.rebuilds, 0);
}

// Brightness takes the high 16 bits and contrast the low 16, each in two's complement. At Home,
// -255 is 0xFF01 and -100 is 0xFF9C; at End, 255 is 0x00FF and 100 is 0x0064.
TEST(FilterDlg, SlidersPackIntoTheParameterHalves) {
    CFilterDlg dlg;
    dlg.show();
    struct Case {
        Qt::Key key;
        uint32_t want;
    };
    for (const Case& c : {Case{Qt::Key_Home, 0xFF01FF9Cu}, Case{Qt::Key_End, 0x00FF0064u}}) {
        QTest::keyClick(Slider(&dlg, "1008"), c.key);
        QTest::keyClick(Slider(&dlg, "1010"), c.key);
        EXPECT_EQ(uint32_t(dlg.Parameter()), c.want);
    }
}

// The box beside each slider shows its value after every kind of move, and a
// drag moves it about a step per pixel rather than several.
TEST(FilterDlg, ValueBoxesFollowTheSliders) {
    CFilterDlg dlg;
    dlg.show();
    struct Case {
        const char* slider;
        const char* box;
        std::function<void(QSlider*)> move;
    };
    // Makes a move out of a key. The key is captured by value because the move runs after this
    // call has returned.
    auto key = [](Qt::Key k) { return [k](QSlider* s) { QTest::keyClick(s, k); }; };
    // The rows share one dialog, so each starts where the one before it stopped. Their order
    // matters: a move that met a slider already at that end would change nothing and fail the
    // check below.
    const Case cases[] = {
        {"1008", "brightnessValue", [](QSlider* s) { DragHandle(s, 40); }},
        {"1008", "brightnessValue", key(Qt::Key_Right)},
        {"1008", "brightnessValue", key(Qt::Key_PageDown)},
        {"1008", "brightnessValue", key(Qt::Key_Home)},
        {"1010", "contrastValue", [](QSlider* s) { DragHandle(s, -25); }},
        {"1010", "contrastValue", key(Qt::Key_End)},
        {"1010", "contrastValue", [](QSlider* s) { ClickTrack(s, false); }},
    };
    for (const Case& c : cases) {
        CReleaseSlider* slider = Slider(&dlg, c.slider);
        const int before = slider->value();
        c.move(slider);
        EXPECT_NE(slider->value(), before) << c.slider;
        EXPECT_EQ(ValueBox(&dlg, c.box)->value(), slider->value()) << c.slider;
    }

    CReleaseSlider* brightness = Slider(&dlg, "1008");
    QTest::keyClick(brightness, Qt::Key_End);
    QTest::keyClick(brightness, Qt::Key_PageDown);
    QTest::keyClick(brightness, Qt::Key_PageDown);
    // End gives 255 and two pages of 10 bring it to 235, which leaves room for the drag to the
    // left. The limit of 100 steps for 75 pixels allows about 1.3 steps a pixel.
    ASSERT_EQ(brightness->value(), 235);
    DragHandle(brightness, -75);
    const int moved = 235 - brightness->value();
    EXPECT_GT(moved, 0);
    EXPECT_LE(moved, 100) << "a 75 px drag should not sweep most of the range";
}

// A value typed into a box moves its slider and is filtered at once; OK
// keeps it.
TEST(FilterDlg, TypedValueFilters) {
    FakeView view;
    view.source = GradientDib();
    int slider = 0;
    ModalScript script;
    script.Then([&](QWidget* dlg) {
        QSpinBox* box = ValueBox(dlg, "contrastValue");
        box->setFocus();
        // Selecting the old text lets the typed number replace it, and Tab then leaves the box,
        // which completes the entry.
        box->selectAll();
        QTest::keyClicks(box, "-40");
        QTest::keyClick(box, Qt::Key_Tab);
        slider = Slider(dlg, "1010")->value();
        Click(dlg, "1");
    });
    script.Start();
    EXPECT_TRUE(RunBrightnessContrast(nullptr, view.access));
    EXPECT_TRUE(script.Finished());
    EXPECT_EQ(slider, -40);
    DibPtr reference(GradientDib());
    DibPtr want(Expected(reference.get(), 0, -40));
    EXPECT_TRUE(SamePixels(view.source, want.get()));
    // One rebuild for the whole entry: the -4 passed through while typing -40 must not be filtered
    // on its own.
    EXPECT_EQ(view.rebuilds, 1);
}

TEST(FilterDlg, DoesNothingWithoutASourcePicture) {
    // The source stays null and no script is queued, because the call has to return false without
    // opening a dialog.
    FakeView view;
    EXPECT_FALSE(RunBrightnessContrast(nullptr, view.access));
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    EXPECT_EQ(view.rebuilds, 0);
}

// A picture the filter refuses leaves the view's picture alone, but the phone
// image is rebuilt all the same.
TEST(FilterDlg, FailedFilteringKeepsThePicture) {
    FakeView view;
    // An 8-bit picture is what the filter refuses here. Accepting the dialog still returns true,
    // and the one rebuild comes from the slider release.
    view.source = CreateDib(8, 4, 4);
    const HDIB original = view.source;
    ModalScript script;
    script.Then([&](QWidget* dlg) {
        DragHandle(Slider(dlg, "1008"), 30);
        Click(dlg, "1");
    });
    script.Start();
    EXPECT_TRUE(RunBrightnessContrast(nullptr, view.access));
    EXPECT_TRUE(script.Finished());
    EXPECT_EQ(view.source, original);
    EXPECT_EQ(view.rebuilds, 1);
}
