// Undo and redo in the window: each step is taken back to the same pixels,
// selection and phone-image bytes, and done again the same way, also when the
// undo is asked for while the step is still running.
#include "AppTestSupport.h"

#include "app/CommandTable.h"
#include "app/DrawDib.h"
#include "app/dialogs/CFilterDlg.h"
#include "app/dialogs/CReleaseSlider.h"
#include "capture/CaptureCommands.h"
#include "dialogs/ModalScript.h"
#include "image/RotateDib.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QPushButton>
#include <QStatusBar>
#include <QTest>

#include <cstring>
#include <functional>
#include <vector>

namespace {

// What the user sees of the picture, what saving writes and the name the
// mail's attachment takes.
struct Snapshot {
    DibPtr picture;
    RECT pictureRect{};
    RECT selection{};
    std::vector<uint8_t> encoded;
    std::string pictureFile;
};

bool SamePixels(HDIB a, HDIB b) {
    if (!a || !b || DibWidth(a) != DibWidth(b) || DibHeight(a) != DibHeight(b)) return false;
    for (int y = 0; y < DibHeight(a); ++y)
        if (std::memcmp(DibPixelPtrTopDown(a, 0, y), DibPixelPtrTopDown(b, 0, y),
                        size_t(DibWidth(a)) * 3) != 0)
            return false;
    return true;
}

class UndoTest : public FrameTest {
  protected:
    void SetUp() override {
        FrameTest::SetUp();
        ASSERT_NO_FATAL_FAILURE(SetViewSize(420, 320));
    }

    Snapshot Take() const {
        Snapshot s;
        s.picture.reset(CopyDib(View()->SourcePicture()));
        s.pictureRect = View()->PictureRect();
        s.selection = View()->Selection();
        s.encoded = Panel()->Result().encoded;
        s.pictureFile = m_frame->PictureFile();
        return s;
    }
    void ExpectSame(const Snapshot& want, const char* what) const {
        const Snapshot now = Take();
        EXPECT_TRUE(SamePixels(now.picture.get(), want.picture.get())) << what;
        EXPECT_EQ(now.pictureRect, want.pictureRect) << what;
        EXPECT_EQ(now.selection, want.selection) << what;
        EXPECT_FALSE(now.encoded.empty()) << what;
        EXPECT_TRUE(now.encoded == want.encoded) << what;
        EXPECT_EQ(now.pictureFile, want.pictureFile) << what;
    }
    // A selection that is not the whole picture, as a drag makes it.
    void DragSelection(QPoint from, QPoint to) {
        QTest::mousePress(View(), Qt::LeftButton, {}, from);
        QTest::mouseMove(View(), to);
        QTest::mouseRelease(View(), Qt::LeftButton, {}, to);
        m_frame->FinishWork();
    }
    QString Prompt(int id) const { return m_frame->Action(id)->statusTip(); }
    bool Enabled(int id) const {
        m_frame->UpdateCommandUI();
        return m_frame->Action(id)->isEnabled();
    }
    // The brightness/contrast dialog: one slider release, then OK.
    void FilterOk(int brightness) {
        ModalScript script;
        script.Then([&](QWidget* modal) {
            auto* dlg = qobject_cast<CFilterDlg*>(modal);
            ASSERT_NE(dlg, nullptr);
            dlg->findChild<CReleaseSlider*>(QStringLiteral("1008"))->setValue(brightness);
            dlg->OnSliderReleased();
            QTest::mouseClick(dlg->findChild<QPushButton*>(QStringLiteral("1")), Qt::LeftButton);
        });
        script.Start();
        m_frame->OnCmdMsg(ID_FILTER);
        EXPECT_TRUE(script.Finished());
    }
};

TEST_F(UndoTest, EachStepIsUndoneAndRedoneExactly) {
    DibPtr start(CoordinateDib(90, 60));
    const std::string startPath = WriteFixtureBmp(m_dir, "start.bmp", start.get());
    DibPtr other(CoordinateDib(50, 70));
    const std::string otherPath = WriteFixtureBmp(m_dir, "other.bmp", other.get());
    QImage capture(44, 33, QImage::Format_RGB32);
    capture.fill(QColor(30, 60, 90));
    struct Case {
        const char* name;
        std::function<void()> act;
    };
    const Case cases[] = {
        {"右回転", [&] { m_frame->OnCmdMsg(ID_ROTATE_CW); }},
        {"左回転", [&] { m_frame->OnCmdMsg(ID_ROTATE_CCW); }},
        {"水平反転", [&] { m_frame->OnCmdMsg(ID_FLIP_TOP_BOTTOM); }},
        {"垂直反転", [&] { m_frame->OnCmdMsg(ID_MIRROR_LEFT_RIGHT); }},
        {"明るさ・コントラストの調整", [&] { FilterOk(40); }},
        {"ペースト",
         [&] {
             QApplication::clipboard()->setImage(DibToImage(other.get()));
             m_frame->OnCmdMsg(ID_PASTE_SOURCE);
         }},
        // The capture-done event's own path, without a screen to grab.
        {"取り込み",
         [&] {
             m_frame->ReplaceSourceInBackground([capture](HDIB) { return DibFromCapture(capture); },
                                                "取り込み");
         }},
        {"画像の読み込み", [&] { m_frame->OpenPictureInBackground(otherPath); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_frame->OpenPictureInBackground(startPath); // named, as the mail names it
        m_frame->FinishWork();
        ASSERT_EQ(m_frame->PictureFile(), startPath);
        m_frame->History()->Clear();
        DragSelection(QPoint(180, 140), QPoint(230, 170));
        const Snapshot before = Take();
        ASSERT_NE(before.selection, before.pictureRect);
        EXPECT_FALSE(Enabled(ID_EDIT_UNDO));

        c.act();
        m_frame->FinishWork();
        const Snapshot after = Take();
        ASSERT_FALSE(SamePixels(after.picture.get(), before.picture.get()));
        EXPECT_TRUE(Enabled(ID_EDIT_UNDO));
        EXPECT_FALSE(Enabled(ID_EDIT_REDO));
        EXPECT_EQ(Prompt(ID_EDIT_UNDO),
                  QString::fromUtf8(c.name) + QStringLiteral("を元に戻します"));

        EXPECT_TRUE(m_frame->OnCmdMsg(ID_EDIT_UNDO));
        m_frame->FinishWork();
        ExpectSame(before, "undone");
        EXPECT_FALSE(Enabled(ID_EDIT_UNDO));
        EXPECT_EQ(Prompt(ID_EDIT_REDO),
                  QString::fromUtf8(c.name) + QStringLiteral("をやり直します"));

        EXPECT_TRUE(m_frame->OnCmdMsg(ID_EDIT_REDO));
        m_frame->FinishWork();
        ExpectSame(after, "redone");
        EXPECT_FALSE(Enabled(ID_EDIT_REDO));
    }
}

// Keys as the user presses them, and a new step after an undo drops what could
// have been redone.
TEST_F(UndoTest, KeysAndANewStepDropTheRedo) {
    ASSERT_NO_FATAL_FAILURE(OpenPicture(90, 60));
    const Snapshot start = Take();
    m_frame->OnCmdMsg(ID_ROTATE_CW);
    m_frame->OnCmdMsg(ID_MIRROR_LEFT_RIGHT);
    m_frame->FinishWork();
    const Snapshot turned = Take();
    m_frame->activateWindow();
    QTest::keyClick(m_frame.get(), Qt::Key_Z, Qt::ControlModifier);
    m_frame->FinishWork();
    QTest::keyClick(m_frame.get(), Qt::Key_Y, Qt::ControlModifier);
    m_frame->FinishWork();
    ExpectSame(turned, "Ctrl+Y");
    QTest::keyClick(m_frame.get(), Qt::Key_Z, Qt::ControlModifier);
    QTest::keyClick(m_frame.get(), Qt::Key_Z, Qt::ControlModifier);
    m_frame->FinishWork();
    ExpectSame(start, "Ctrl+Z twice");
    QTest::keyClick(m_frame.get(), Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    m_frame->FinishWork();
    EXPECT_EQ(Prompt(ID_EDIT_UNDO), QStringLiteral("右回転を元に戻します"));

    m_frame->OnCmdMsg(ID_FLIP_TOP_BOTTOM);
    EXPECT_FALSE(Enabled(ID_EDIT_REDO));
    EXPECT_FALSE(m_frame->OnCmdMsg(ID_EDIT_REDO));
    EXPECT_EQ(Prompt(ID_EDIT_UNDO), QStringLiteral("水平反転を元に戻します"));
    m_frame->OnCmdMsg(ID_EDIT_UNDO);
    m_frame->OnCmdMsg(ID_EDIT_UNDO);
    m_frame->FinishWork();
    ExpectSame(start, "the flip and the turn undone");
}

// Undo asked for while an open and a turn are still running takes back that
// turn, then that open, in the order asked for; nothing waits for them.
TEST_F(UndoTest, UndoFollowsTheStepsStillRunning) {
    ASSERT_NO_FATAL_FAILURE(OpenPicture(30, 40));
    DragSelection(QPoint(200, 150), QPoint(215, 170));
    const Snapshot start = Take();
    const HDIB shown = m_frame->View()->SourcePicture();
    DibPtr wide(CoordinateDib(60, 20));
    m_frame->OpenPictureInBackground(WriteFixtureBmp(m_dir, "wide.bmp", wide.get()));
    m_frame->OnCmdMsg(ID_ROTATE_CW);
    m_frame->OnCmdMsg(ID_EDIT_UNDO);
    EXPECT_EQ(m_frame->View()->SourcePicture(), shown); // nothing waited for
    EXPECT_TRUE(SamePixels(View()->SourcePicture(), wide.get()));
    EXPECT_EQ(Prompt(ID_EDIT_UNDO), QStringLiteral("画像の読み込みを元に戻します"));

    m_frame->OnCmdMsg(ID_EDIT_UNDO);
    m_frame->OnCmdMsg(ID_EDIT_REDO);
    m_frame->OnCmdMsg(ID_EDIT_REDO);
    m_frame->OnCmdMsg(ID_EDIT_UNDO);
    m_frame->OnCmdMsg(ID_EDIT_UNDO);
    EXPECT_TRUE(m_frame->IsWorking());
    ExpectSame(start, "both undone");
}

// A picture that cannot be read is no step, and the turn asked for before it
// is not lost: it shows, and undo takes it back.
TEST_F(UndoTest, AFailedOpenIsNoStep) {
    ASSERT_NO_FATAL_FAILURE(OpenPicture(30, 40));
    const Snapshot start = Take();
    DibPtr mirrored(RotateDib(MIRROR_LEFT_RIGHT, start.picture.get()));
    m_frame->OnCmdMsg(ID_MIRROR_LEFT_RIGHT);
    WithModal(
        [&] {
            m_frame->OpenPictureInBackground(
                m_dir.filePath(QStringLiteral("missing.bmp")).toStdString());
            m_frame->FinishWork();
            ProcessEvents(); // the message box that says why
        },
        [](QWidget* box) { box->close(); });
    EXPECT_TRUE(SamePixels(View()->SourcePicture(), mirrored.get()));
    EXPECT_EQ(Prompt(ID_EDIT_UNDO), QStringLiteral("垂直反転を元に戻します"));
    m_frame->OnCmdMsg(ID_EDIT_UNDO);
    ExpectSame(start, "the mirror undone");
}

// The budget set in the settings: pictures beyond it drop the oldest steps.
TEST_F(UndoTest, HistoryKeepsToTheBudgetSetting) {
    QSettings settings = AppSettingsFile();
    settings.setValue(QStringLiteral("SETTING/UNDO_MEMORY_MB"), 1);
    settings.sync();
    MakeFrame();
    ASSERT_NO_FATAL_FAILURE(SetViewSize(420, 320));
    EXPECT_EQ(m_frame->History()->Budget(), size_t(1) << 20);
    ASSERT_NO_FATAL_FAILURE(OpenPicture(300, 300)); // 270 KB each
    std::vector<Snapshot> states;
    for (int i = 0; i < 5; ++i) {
        FilterOk(10 + i);
        states.push_back(Take());
    }
    EXPECT_EQ(m_frame->History()->UndoCount(), 3u);
    EXPECT_LE(m_frame->History()->HeldBytes(), size_t(1) << 20);
    // The three newest are kept: back to the state after the second.
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(m_frame->OnCmdMsg(ID_EDIT_UNDO));
    EXPECT_FALSE(Enabled(ID_EDIT_UNDO));
    ExpectSame(states[1], "the oldest kept step undone");
}

} // namespace
