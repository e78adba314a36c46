/*
 * Drives the frame as a user would, with key clicks, drops, hovering, clipboard contents and modal
 * dialogs, then reads the outcome from the view's source picture, the panel's phone image, the
 * status bar or the window's geometry. Setting a source picture makes the panel build a phone
 * image, and that image in turn enables commands such as copying and saving. A command that opens
 * a dialog does not return until the dialog is closed, so those tests use WithModal: its first
 * callable starts the command, its second works on the open dialog and closes it. Pictures are
 * mostly told apart by width, so the sizes within a test differ on purpose.
 */
#include "AppTestSupport.h"

#include "app/AboutDlg.h"
#include "app/CommandTable.h"
#include "app/DibClipboard.h"
#include "app/PluginGlue.h"
#include "app/ShellOpen.h"
#include "app/WebPages.h"
#include "image/WritePicture.h"
#include "platform/Paths.h"
#include "ui/FileDialogSize.h"
#include "ui/FileFilters.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QDropEvent>
#include <QEvent>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QTest>
#include <QTextLayout>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QUrl>

#include <functional>
#include <iterator>
#include <set>
#include <vector>

namespace {
// Adds dropping to the shared fixture, which supplies the frame, its view and panel and the
// temporary folder m_dir. The fatal assertion inside Drop leaves only Drop itself, so callers wrap
// it in ASSERT_NO_FATAL_FAILURE to stop the test too.
class MainFrameTest : public FrameTest {
  protected:
    // A drop as the desktop delivers it: the drag enters the frame, which
    // makes it the drop target, then the drop.
    void Drop(const QStringList& paths) {
        // Both events keep a pointer to this object without owning it, so it has to outlive them.
        QMimeData mime;
        QList<QUrl> urls;
        for (const QString& p : paths)
            urls << QUrl::fromLocalFile(p);
        mime.setUrls(urls);
        QDragEnterEvent enter(QPoint(200, 200), Qt::CopyAction, &mime, Qt::LeftButton, {});
        // QApplication delivers a drop to the widget that accepted the drag before it; without
        // this event the drop would reach no widget.
        QApplication::sendEvent(m_frame.get(), &enter);
        ASSERT_TRUE(enter.isAccepted());
        QDropEvent drop(QPointF(200, 200), Qt::CopyAction, &mime, Qt::LeftButton, {});
        QApplication::sendEvent(m_frame.get(), &drop);
        // Expected of a dropped folder as well: ignoring a folder means that nothing opens, not
        // that the event is refused.
        EXPECT_TRUE(drop.isAccepted());
    }
};

// A picture opened in the view is enough to enable the first group, because the panel builds the
// phone image without a further command. The second group is checked before and after, so that
// tying one of its commands to the picture by mistake shows up.
TEST_F(MainFrameTest, EnabledStatesFollowThePhoneImage) {
    const std::vector<int> needPhone = {57603, 32779, 32775, 32776, 32777, 32778, 32786, 32790};
    const std::vector<int> always = {57601, 32791, 32788, 32792, 32780, 32783,
                                     32784, 32785, 32787, 57664, 57665, 32772};
    // The checks do not stop at the first failure, and the streamed id tells which command was
    // wrong.
    for (int id : needPhone)
        EXPECT_FALSE(m_frame->Action(id)->isEnabled()) << id;
    for (int id : always)
        EXPECT_TRUE(m_frame->Action(id)->isEnabled()) << id;

    ASSERT_NO_FATAL_FAILURE(SetViewSize(400, 300));
    ASSERT_NO_FATAL_FAILURE(OpenPicture(100, 80));
    for (int id : needPhone)
        EXPECT_TRUE(m_frame->Action(id)->isEnabled()) << id;
    for (int id : always)
        EXPECT_TRUE(m_frame->Action(id)->isEnabled()) << id;
}

// Checks each shortcut twice over: the key sequence and menu text on the action, then a real key
// click with its effect. The clicks build on each other, since rotating needs the opened picture
// and saving needs the phone image that the paste leaves behind.
TEST_F(MainFrameTest, ShortcutsReachTheirCommands) {
    // Qt runs window shortcuts in the active window only, so the key clicks below would do nothing
    // before the frame is active.
    QApplication::setActiveWindow(m_frame.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(m_frame.get()));
    const struct {
        int id;
        Qt::Key key;
        const char* shown;
    } keys[] = {{ID_FILE_OPEN, Qt::Key_O, "Ctrl+O"},  {ID_FILE_SAVE, Qt::Key_S, "Ctrl+S"},
                {ID_COPY_PHONE, Qt::Key_C, "Ctrl+C"}, {ID_PASTE_SOURCE, Qt::Key_V, "Ctrl+V"},
                {ID_ROTATE_CW, Qt::Key_R, "Ctrl+R"},  {ID_RATIO_LOCK, Qt::Key_L, "Ctrl+L"}};
    for (const auto& k : keys) {
        QAction* action = m_frame->Action(k.id);
        EXPECT_EQ(action->shortcut(), QKeySequence(k.key | Qt::ControlModifier)) << k.shown;
        // The menu says what the key is.
        EXPECT_TRUE(action->text().endsWith(QLatin1Char('\t') + QLatin1String(k.shown)))
            << action->text().toStdString();
    }

    QAction* lock = m_frame->Action(ID_RATIO_LOCK);
    // The second click takes the lock off again, which shows a toggle and leaves the view unlocked
    // for the steps that follow.
    QTest::keyClick(m_frame.get(), Qt::Key_L, Qt::ControlModifier);
    EXPECT_TRUE(View()->RatioLock());
    EXPECT_TRUE(lock->isChecked());
    QTest::keyClick(m_frame.get(), Qt::Key_L, Qt::ControlModifier);
    EXPECT_FALSE(View()->RatioLock());

    ASSERT_NO_FATAL_FAILURE(SetViewSize(400, 300));
    ASSERT_NO_FATAL_FAILURE(OpenPicture(100, 80));
    QTest::keyClick(m_frame.get(), Qt::Key_R, Qt::ControlModifier);
    // A quarter turn swaps the sides: 100 x 80 becomes 80 x 100, so the width tells that the
    // picture was rotated.
    EXPECT_EQ(DibWidth(View()->SourcePicture()), 80);

    // Emptied first, so that the image read back can only come from this copy.
    QApplication::clipboard()->clear();
    QTest::keyClick(m_frame.get(), Qt::Key_C, Qt::ControlModifier);
    const QImage copied = QApplication::clipboard()->image();
    EXPECT_EQ(copied.width(), DibWidth(Panel()->PhoneImage()));

    // 7 x 5 matches neither the 100 x 80 picture nor its rotated form, so a width of 7 proves that
    // the paste replaced the source.
    QImage pasted(7, 5, QImage::Format_RGB32);
    pasted.fill(QColor(10, 200, 30));
    QApplication::clipboard()->setImage(pasted);
    QTest::keyClick(m_frame.get(), Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(DibWidth(View()->SourcePicture()), 7);

    ASSERT_NE(Panel()->PhoneImage(), nullptr); // saving needs one
    // A disabled action does not answer its shortcut, so the enabled states are brought up to date
    // before Ctrl+S is pressed.
    m_frame->UpdateCommandUI();
    for (Qt::Key key : {Qt::Key_O, Qt::Key_S}) {
        // Stays empty when no dialog comes up, and the title check then fails. The dialogs are
        // closed without a choice, so no file is read or written here.
        QString title;
        SCOPED_TRACE(key == Qt::Key_O ? "Ctrl+O" : "Ctrl+S");
        QApplication::setActiveWindow(m_frame.get()); // back from the dialog before
        WithModal([&] { QTest::keyClick(m_frame.get(), key, Qt::ControlModifier); },
                  [&](QWidget* dialog) {
                      title = dialog->windowTitle();
                      dialog->close();
                  });
        EXPECT_EQ(title, key == Qt::Key_O ? QStringLiteral("画像ファイルの読み込み")
                                          : QStringLiteral("画像ファイルの書き込み"));
    }
}

TEST_F(MainFrameTest, MenusToolbarAndStatusBarDrawFromTheCommandTable) {
    // Toolbar: thirteen buttons in order with five separators, text under icons.
    QToolBar* toolbar = m_frame->findChild<QToolBar*>(QStringLiteral("59392"));
    // Toolbar, buttons and status panes are looked up by object name, which is their numeric id
    // written as text.
    ASSERT_NE(toolbar, nullptr);
    EXPECT_EQ(toolbar->toolButtonStyle(), Qt::ToolButtonTextUnderIcon);
    QStringList layout;
    // Names and separators are joined into one string, so a single comparison covers order,
    // grouping and missing or extra buttons.
    for (QAction* a : toolbar->actions())
        layout << (a->isSeparator() ? QStringLiteral("|") : a->objectName());
    EXPECT_EQ(layout.join(QLatin1Char(' ')),
              QStringLiteral(
                  "32779 | 57601 57603 32792 32788 | 32772 | 32776 32775 32778 32777 | 32786 | "
                  "57643 57644"));
    auto* sizeCheck = toolbar->findChild<QToolButton*>(QStringLiteral("32779"));
    ASSERT_NE(sizeCheck, nullptr);
    EXPECT_EQ(sizeCheck->text(), QStringLiteral("ｻｲｽﾞﾁｪｯｸ"));
    EXPECT_FALSE(sizeCheck->icon().isNull());

    // Menu texts, prompts and tips.
    QAction* rotate = m_frame->Action(ID_ROTATE_CW);
    EXPECT_EQ(rotate->text(), QStringLiteral("時計周りに90度\tCtrl+R"));
    EXPECT_EQ(m_frame->Action(32780)->statusTip(),
              QStringLiteral("カスタム画像サイズを設定します。カスタムサイズ設定"));

    // Status bar: the idle text, and a command's prompt while it is hovered.
    auto* message = m_frame->statusBar()->findChild<QLabel*>(QStringLiteral("0"));
    ASSERT_NE(message, nullptr);
    EXPECT_EQ(message->text(), QStringLiteral("ﾚﾃﾞｨ"));
    for (const char* id : {"59142", "59137", "59138", "59139"})
        EXPECT_NE(m_frame->statusBar()->findChild<QLabel*>(QString::fromLatin1(id)), nullptr) << id;
    // Sent straight to the button, so the test does not depend on where the real pointer is.
    QEvent enter(QEvent::Enter), leave(QEvent::Leave);
    QApplication::sendEvent(sizeCheck, &enter);
    EXPECT_EQ(m_frame->statusBar()->currentMessage(),
              QStringLiteral("携帯に利用可能かファイルサイズをテストします"));
    // A QStatusBar hides its ordinary widgets while a temporary message is shown and brings them
    // back when it is cleared. The idle label must therefore vanish on entering and return on
    // leaving.
    EXPECT_FALSE(message->isVisible());
    QApplication::sendEvent(sizeCheck, &leave);
    EXPECT_TRUE(m_frame->statusBar()->currentMessage().isEmpty());
    EXPECT_TRUE(message->isVisible());
}

// Only the first dropped entry counts. The widths 30 and 50 tell which file was opened, and a
// folder in first place ends the matter even when a readable file follows it.
TEST_F(MainFrameTest, DropOpensTheFirstFileAndIgnoresFolders) {
    ASSERT_NO_FATAL_FAILURE(SetViewSize(400, 300));
    DibPtr small(CoordinateDib(30, 20)), other(CoordinateDib(50, 40));
    const QString first = QString::fromStdString(WriteFixtureBmp(m_dir, "first.bmp", small.get()));
    const QString second =
        QString::fromStdString(WriteFixtureBmp(m_dir, "second.bmp", other.get()));
    // Kept for comparison: a drop must leave the remembered load folder alone, whereas choosing a
    // file in the open dialog changes it.
    const std::string loadPath = m_frame->LoadPath();

    ASSERT_NO_FATAL_FAILURE(Drop({m_dir.path()}));
    EXPECT_EQ(View()->SourcePicture(), nullptr);

    ASSERT_NO_FATAL_FAILURE(Drop({first, second, second}));
    ASSERT_NE(View()->SourcePicture(), nullptr);
    EXPECT_EQ(DibWidth(View()->SourcePicture()), 30);
    EXPECT_EQ(m_frame->LoadPath(), loadPath);

    ASSERT_NO_FATAL_FAILURE(Drop({m_dir.path(), second})); // a folder first: ignored
    EXPECT_EQ(DibWidth(View()->SourcePicture()), 30);
}

// Covers both ways an image can come off the clipboard: the program's own "image/bmp" data, which
// must come back pixel for pixel, and a plain image set by other means. Either way the result
// becomes the view's source picture.
TEST_F(MainFrameTest, CopyAndPasteRoundTrip) {
    ASSERT_NO_FATAL_FAILURE(SetViewSize(400, 300));
    QApplication::clipboard()->clear();
    EXPECT_FALSE(m_frame->OnCmdMsg(ID_COPY_PHONE)); // disabled without a phone image
    m_frame->OnCmdMsg(ID_PASTE_SOURCE);
    EXPECT_EQ(View()->SourcePicture(), nullptr); // empty clipboard: nothing

    ASSERT_NO_FATAL_FAILURE(OpenPicture(100, 80));
    ChooseRow(Panel()->FormatList(), 2); // PNG 最適化 8色: a 4-bit phone image
    const HDIB phone = Panel()->PhoneImage();
    ASSERT_NE(phone, nullptr);
    // Read before the paste, because pasting sets a new source picture and the panel then builds a
    // new phone image; the old handle is not used after that point. The 24-bit copy to compare
    // with is made before the paste for the same reason.
    const int w = DibWidth(phone), h = DibHeight(phone);
    EXPECT_TRUE(m_frame->OnCmdMsg(ID_COPY_PHONE));
    EXPECT_TRUE(QApplication::clipboard()->mimeData()->hasFormat(QStringLiteral("image/bmp")));

    // Paste it back as the source picture: same size, same colours, 24 bits.
    DibPtr expected(ConvertDibTo24(phone));
    EXPECT_TRUE(m_frame->OnCmdMsg(ID_PASTE_SOURCE));
    HDIB source = View()->SourcePicture();
    ASSERT_NE(source, nullptr);
    // The copied image had 4 bits per pixel, so the paste must have widened it, palette colours
    // turned into direct ones.
    EXPECT_EQ(DibBitCount(source), 24);
    // Fatal, because the loops below read pixels by these bounds.
    ASSERT_EQ(DibWidth(source), w);
    ASSERT_EQ(DibHeight(source), h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            ASSERT_EQ(Px(source, x, y), Px(expected.get(), x, y));

    // Another program's image (no "image/bmp"): taken as well.
    QImage foreign(7, 5, QImage::Format_ARGB32);
    foreign.fill(QColor(10, 200, 30));
    QApplication::clipboard()->setImage(foreign);
    EXPECT_TRUE(m_frame->OnCmdMsg(ID_PASTE_SOURCE));
    ASSERT_NE(View()->SourcePicture(), nullptr);
    EXPECT_EQ(DibWidth(View()->SourcePicture()), 7);
    // The fill colour 10, 200, 30 is 0A, C8, 1E in hex, and Px gives it as 0xRRGGBB. The pixel (3,
    // 2) is the middle one of 7 x 5.
    EXPECT_EQ(Px(View()->SourcePicture(), 3, 2), 0x0AC81Eu);
}

TEST_F(MainFrameTest, OpenDialogListsTypesAndRemembersTheFolder) {
    DibPtr dib(CoordinateDib(30, 20));
    const std::string path = WriteFixtureBmp(m_dir, "chosen.bmp", dib.get());
    QStringList filters;
    QString title;
    // The command runs the dialog to its end, so the second callable has to fill in the name and
    // confirm it before OnCmdMsg returns and the picture can be checked.
    WithModal([&] { m_frame->OnCmdMsg(ID_FILE_OPEN); },
              [&](QWidget* modal) {
                  auto* dialog = qobject_cast<QFileDialog*>(modal);
                  ASSERT_NE(dialog, nullptr);
                  title = dialog->windowTitle();
                  filters = dialog->nameFilters();
                  // This is the name Qt gives the file name field in its own dialog; the lookup
                  // relies on that dialog being used and not a native one.
                  auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
                  ASSERT_NE(name, nullptr);
                  // Committing the path as input method text enters it in one piece, not key by
                  // key.
                  QInputMethodEvent commit;
                  commit.setCommitString(QString::fromStdString(path));
                  QApplication::sendEvent(name, &commit);
                  QTest::keyClick(name, Qt::Key_Return);
              });
    EXPECT_EQ(title, QStringLiteral("画像ファイルの読み込み"));
    // The first entry, chosen at start, shows the plug-ins' types too; their
    // own entries sit between "ビットマップ (*.bmp)" and the last entry.
    const std::vector<std::string> plugins = NameFiltersFromText(PluginFilterText());
    // Five entries are fixed: indexes 0 to 3 and the last one. With two plug-in filters there are
    // 7 entries, the plug-ins' at 4 and 5 and "すべてのファイル" at 6.
    ASSERT_EQ(filters.size(), qsizetype(5 + plugins.size()));
    EXPECT_TRUE(filters.first().startsWith(QStringLiteral("対応画像ファイル (*.jpg ")));
    if (PluginFilterText().find("*.heic") != std::string::npos) {
        EXPECT_TRUE(filters.first().contains(QStringLiteral(" *.heic")))
            << filters.first().toStdString();
    }
    EXPECT_TRUE(filters[3].startsWith(QStringLiteral("ビットマップ (*.bmp)")));
    for (size_t i = 0; i < plugins.size(); ++i)
        EXPECT_EQ(filters[qsizetype(4 + i)].toStdString(), plugins[i]);
    EXPECT_TRUE(filters.last().startsWith(QStringLiteral("すべてのファイル (*.*)")));
    ASSERT_NE(View()->SourcePicture(), nullptr);
    EXPECT_EQ(DibWidth(View()->SourcePicture()), 30);
    // Unlike a drop, a choice in the dialog moves the load folder to that of the chosen file.
    EXPECT_EQ(m_frame->LoadPath(), GetFolderPart(path));
}

// The plug-ins beside the executable are loaded at start and read what the
// built-in readers do not.
TEST_F(MainFrameTest, OpensPicturesThroughThePluginsBesideTheExecutable) {
    // Plug-ins are optional in a build, so the test is skipped, not failed, when no loaded plug-in
    // lists GIF.
    if (PluginFilterText().find("*.gif") == std::string::npos)
        GTEST_SKIP() << "no GIF plug-in in " << View()->PluginFolder();
    ASSERT_NO_FATAL_FAILURE(SetViewSize(400, 300));
    const std::string gif = std::string(QMARU_FIXTURES) + "/rows-interlaced.gif";
    ASSERT_TRUE(View()->OpenPictureFile(gif.c_str()));
    // A GIF holds palette indexes of at most 8 bits, so 24 shows that the source picture is kept
    // in direct colour whatever the file used.
    EXPECT_EQ(DibBitCount(View()->SourcePicture()), 24);
    EXPECT_NE(Panel()->PhoneImage(), nullptr);
}

// Files whose names lie, or that have none, open by what they hold, through
// the window's open path.
TEST_F(MainFrameTest, OpensFilesByWhatTheyHold) {
    DibPtr dib(CoordinateDib(30, 20));
    // PNG data under a JPEG name. The two files after it hold JPEG data, one with the extension
    // .jfif and one with no extension at all.
    const QString png = m_dir.filePath(QStringLiteral("png.jpg"));
    const QString jfif = m_dir.filePath(QStringLiteral("photo.jfif"));
    ASSERT_TRUE(WritePngFile(png.toUtf8().constData(), dib.get()));
    ASSERT_TRUE(WriteJpegFile(jfif.toUtf8().constData(), dib.get(), 90));
    ASSERT_TRUE(QFile::copy(jfif, m_dir.filePath(QStringLiteral("photo"))));
    struct Case {
        QString file;
        // 0 means that the width is not compared, as for the fixtures whose sizes are not given
        // here.
        int width;
    };
    std::vector<Case> cases = {
        {png, 30}, {jfif, 30}, {m_dir.filePath(QStringLiteral("photo")), 30}};
    // The HEIC entry in the plug-in filters decides for both fixtures, the WebP one included. Each
    // is copied under an added .jpg, so its name is wrong about its content.
    if (PluginFilterText().find("*.heic") != std::string::npos) {
        const QString fixtures = QStringLiteral(QMARU_FIXTURES "/");
        for (const char* fixture : {"alpha-lossless.webp", "blocks.heic"}) {
            const QString as =
                m_dir.filePath(QString::fromLatin1(fixture) + QStringLiteral(".jpg"));
            ASSERT_TRUE(QFile::copy(fixtures + QString::fromLatin1(fixture), as));
            cases.push_back({as, 0});
        }
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file.toStdString());
        m_frame->OpenPictureInBackground(c.file.toStdString());
        ASSERT_NE(View()->SourcePicture(), nullptr);
        if (c.width) {
            EXPECT_EQ(DibWidth(View()->SourcePicture()), c.width);
        }
        // Each opens in place of the one before.
        DibPtr none(CoordinateDib(9, 9));
        // The known widths are all 30, so a file that failed to open would pass unnoticed if the
        // previous picture were still there; against this 9 x 9 one it shows. release() gives the
        // DIB up to the view, and the DibPtr no longer frees it.
        ASSERT_TRUE(View()->SetPicture(none.release()));
    }
}

// A picture that cannot be read is named in a message box with the reason;
// the picture on screen stays. One that broke off opens with a note.
TEST_F(MainFrameTest, UnreadablePictureSaysWhyAndKeepsThePicture) {
    // Goes from files that cannot be opened at all, which bring up a message box and leave the 40
    // x 30 picture in place, to one cut off late, which opens with a note in the status bar. A
    // whole picture opened last has to clear that note.
    OpenPicture(40, 30);
    const HDIB before = View()->SourcePicture();
    // Noise, so that most of the file is image data and a cut lands there.
    DibPtr dib(CreateDib(24, 64, 48));
    // Multiplies the index by a large odd constant and keeps bits 24 to 31 of the product, so
    // neighbouring bytes differ widely: index 1 gives 158, 2 gives 60, 3 gives 218. Such data
    // compresses badly, and the bytes are the same on every run. A row of 64 pixels takes 192
    // bytes, so 9216 are filled.
    for (int64_t i = 0; i < DibStride(64, 24) * 48; ++i)
        DibBits(dib.get())[i] = uint8_t(i * 2654435761u >> 24);
    const std::string jpeg = m_dir.filePath(QStringLiteral("good.jpg")).toStdString();
    ASSERT_TRUE(WriteJpegFile(jpeg.c_str(), dib.get(), 90));
    QFile good(QString::fromStdString(jpeg));
    ASSERT_TRUE(good.open(QIODevice::ReadOnly));
    const QByteArray bytes = good.readAll();
    // Writes one damaged file and returns its path. The QFile is closed by its destructor on
    // return, so the content is on disk before the frame opens it.
    auto write = [&](const char* name, const QByteArray& content) {
        QFile f(m_dir.filePath(QString::fromLatin1(name)));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(content);
        return f.fileName().toStdString();
    };
    // One case for each reason: no such file, 300 bytes that are no picture format, and a JPEG cut
    // after 40 bytes. That last one still begins like a JPEG but ends within the headers, before
    // any image data, so nothing can be shown.
    const struct {
        std::string path;
        QString reason;
    } cases[] = {
        {m_dir.filePath(QStringLiteral("missing.jpg")).toStdString(),
         QStringLiteral("ファイルを読めません")},
        {write("notes.jpg", QByteArray(300, 'x')), QStringLiteral("画像ファイルではない")},
        {write("cut.jpg", bytes.left(40)), QStringLiteral("壊れています")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        QString said;
        // The box may come up during any of the three calls in the first callable; the second one
        // reads its text and closes it, which lets them go on.
        WithModal(
            [&] {
                m_frame->OpenPictureInBackground(c.path);
                m_frame->FinishWork();
                ProcessEvents();
            },
            [&](QWidget* box) {
                // Qt's own object name for the text label of a QMessageBox.
                said = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"))->text();
                box->close();
            });
        EXPECT_TRUE(said.contains(QFileInfo(QString::fromStdString(c.path)).fileName()))
            << said.toStdString();
        EXPECT_TRUE(said.contains(c.reason)) << said.toStdString();
        // The same handle and the same width: the failed open neither replaced the picture nor
        // changed its size.
        EXPECT_EQ(View()->SourcePicture(), before);
        EXPECT_EQ(DibWidth(View()->SourcePicture()), 40);
    }

    auto* pane = m_frame->statusBar()->findChild<QLabel*>(QStringLiteral("0"));
    ASSERT_NE(pane, nullptr);
    // Two thirds of the file keep the headers and part of the noise, so the picture opens at its
    // full width of 64, and the pane names the file and says that some of it is missing.
    m_frame->OpenPictureInBackground(write("half.jpg", bytes.left(bytes.size() * 2 / 3)));
    ASSERT_NE(View()->SourcePicture(), nullptr);
    EXPECT_EQ(DibWidth(View()->SourcePicture()), 64);
    EXPECT_TRUE(pane->text().contains(QStringLiteral("half.jpg"))) << pane->text().toStdString();
    EXPECT_TRUE(pane->text().contains(QStringLiteral("欠けて")));
    m_frame->OpenPictureInBackground(jpeg);
    ASSERT_NE(View()->SourcePicture(), nullptr);
    EXPECT_FALSE(pane->text().contains(QStringLiteral("欠けて")));
}

// The web commands open documents that come with the program, unless the
// settings name another page; a setting that names no page is ignored.
TEST_F(MainFrameTest, WebPagesAndPluginFolderGoToTheDesktop) {
    // Collects what would go to the desktop, in order: three default pages, five answers to a
    // changed setting, then the plug-in folder. The checks afterwards rely on these positions.
    std::vector<std::string> opened;
    SetShellOpenHandler([&](const std::string& s) {
        opened.push_back(s);
        // Tells the frame that the page was opened, though nothing is started.
        return true;
    });
    const int commands[] = {ID_WEB_PLUGIN, ID_WEB_REGIST, ID_WEB_UPDATE};
    for (int id : commands)
        m_frame->OnCmdMsg(id);
    const struct {
        const char* setting;
        bool taken;
    } settings[] = {
        {"https://example.org/qmaru/new.html", true},
        {"file:///usr/share/doc/qmaru/page.html", true},
        {"file:///bin/sh", false},
        {"javascript:alert(1)", false},
        {"/usr/share/doc/qmaru/page.html", false},
    };
    for (const auto& c : settings) {
        // Written while the frame is already running, so the command has to read the setting each
        // time it is used and not once at start.
        QSettings(QStringLiteral("KURU"), QStringLiteral("彩替 Ｑ丸"))
            .setValue(QStringLiteral("SETTING/VERUP_URL"), QString::fromLatin1(c.setting));
        m_frame->OnCmdMsg(ID_WEB_UPDATE);
    }
    m_frame->OnCmdMsg(ID_PLUGIN_FOLDER);
    // The handler refers to the local vector `opened`, so it must be removed before the test
    // returns.
    SetShellOpenHandler(nullptr);

    // 3 defaults, 5 settings and 1 folder. Fatal, because fixed indexes up to 8 are read below.
    ASSERT_EQ(opened.size(), 9u);
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(opened[size_t(i)]);
        EXPECT_EQ(opened[size_t(i)], DefaultWebPage(commands[i]));
        const QUrl url(QString::fromStdString(opened[size_t(i)]));
        EXPECT_TRUE(url.isLocalFile());
        EXPECT_TRUE(QFileInfo(url.toLocalFile()).isFile());
        EXPECT_TRUE(url.toLocalFile().endsWith(QStringLiteral(".html")));
    }
    // A set drops duplicates, so a size of 3 means that no two commands share a page.
    EXPECT_EQ(std::set<std::string>(opened.begin(), opened.begin() + 3).size(), 3u);
    for (size_t i = 0; i < std::size(settings); ++i)
        EXPECT_EQ(opened[3 + i], settings[i].taken ? settings[i].setting : opened[2])
            << settings[i].setting;
    EXPECT_EQ(opened[8], View()->PluginFolder());
    EXPECT_TRUE(FileExists(View()->PluginFolder()));
    EXPECT_EQ(View()->PluginFolder(),
              QCoreApplication::applicationDirPath().toStdString() + "/PlugIn");
}

TEST_F(MainFrameTest, AboutBoxShowsTitleVersionLicenceAndItsText) {
    QString title, licenceText;
    QStringList texts;
    WithModal([&] { m_frame->OnCmdMsg(ID_APP_ABOUT); },
              [&](QWidget* modal) {
                  title = modal->windowTitle();
                  for (QLabel* label : modal->findChildren<QLabel*>())
                      texts << label->text();
                  auto* show = modal->findChild<QPushButton*>(QStringLiteral("showLicence"));
                  ASSERT_NE(show, nullptr);
                  // The licence text opens over the box; read it and close it.
                  QTimer::singleShot(50, [&] {
                      QWidget* text = QApplication::activeModalWidget();
                      // If no licence window came up, the active modal widget is the about box
                      // itself. Returning then leaves licenceText empty, and the last check of the
                      // test reports it.
                      if (!text || text == modal) return;
                      if (auto* edit = text->findChild<QPlainTextEdit*>())
                          licenceText = edit->toPlainText();
                      text->close();
                  });
                  show->click();
                  auto* ok = modal->findChild<QPushButton*>(QStringLiteral("1"));
                  ASSERT_NE(ok, nullptr);
                  ok->click();
              });
    EXPECT_EQ(title, QStringLiteral("彩替 Ｑ丸 のﾊﾞｰｼﾞｮﾝ情報"));
    // The version is the build's project version.
    EXPECT_TRUE(texts.contains(QStringLiteral("彩替 Ｑ丸 Ver " QMARU_PROJECT_VERSION)));
    // Joined, so that a phrase is found whichever label holds it.
    const QString all = texts.join(QLatin1Char('\n'));
    EXPECT_TRUE(all.contains(QStringLiteral("GPL-3.0-or-later"))) << all.toStdString();
    EXPECT_TRUE(all.contains(QStringLiteral("Copyright")));
    EXPECT_TRUE(all.contains(QStringLiteral("libimagequant")));
    // The text comes from inside the program, so an installed copy has it too.
    EXPECT_TRUE(
        licenceText.startsWith(QStringLiteral("                    GNU GENERAL PUBLIC LICENSE\n"
                                              "                       Version 3")));
}

// Qt's own dialog would start at its size hint, too narrow for its columns;
// the size the user leaves it at is the next one's.
TEST_F(MainFrameTest, FileDialogsStartWideAndKeepTheLastSize) {
    QSize first, second;
    WithModal([&] { m_frame->OnCmdMsg(ID_FILE_OPEN); },
              [&](QWidget* modal) {
                  first = modal->size();
                  // Stands for the user's resizing. The dialog is then cancelled, so the size has
                  // to be kept even when no file is chosen.
                  modal->resize(720, 450);
                  static_cast<QDialog*>(modal)->reject();
              });
    WithModal([&] { m_frame->OnCmdMsg(ID_FILE_OPEN); },
              [&](QWidget* modal) {
                  second = modal->size();
                  static_cast<QDialog*>(modal)->reject();
              });
    EXPECT_EQ(first, QSize(kFileDialogWidth, kFileDialogHeight));
    EXPECT_EQ(second, QSize(720, 450));
}

// Without a Japanese font the texts would come out as empty boxes (glyph 0).
TEST_F(MainFrameTest, EveryCommandTextHasGlyphs) {
    // Lays out each text of the command table in the frame's font and looks at the glyphs that
    // come out. Fonts that Qt substitutes count as well, since each glyph run carries the indexes
    // of its own font.
    for (int i = 0; i < kCommandCount; ++i) {
        for (const char* text : {kCommands[i].menuText, kCommands[i].prompt, kCommands[i].tip}) {
            if (!text) continue;
            // The tab between a menu text and its shortcut is not a character to be drawn, so it
            // is left out of the check.
            QTextLayout layout(QString::fromUtf8(text).remove(QLatin1Char('\t')), m_frame->font());
            layout.beginLayout();
            // A QTextLayout has no glyph runs until a line has been created between beginLayout
            // and endLayout; without one the loops would find nothing and pass.
            layout.createLine();
            layout.endLayout();
            for (const QGlyphRun& run : layout.glyphRuns())
                for (quint32 glyph : run.glyphIndexes())
                    EXPECT_NE(glyph, 0u) << text;
        }
    }
}
} // namespace

// On a laptop's screen, and on 1920 x 1080 at scale 2 (tests/app/screens),
// the first window is wide enough for every toolbar button: none is tucked
// behind the overflow button.
TEST_F(MainFrameTest, FirstStartShowsEveryToolbarButton) {
    const QRect area = m_frame->screen()->availableGeometry();
    if (area.width() < 960) GTEST_SKIP() << "needs a screen at least 960 points wide";
    QToolBar* toolbar = m_frame->findChild<QToolBar*>(QStringLiteral("59392"));
    ASSERT_NE(toolbar, nullptr);
    for (QAction* action : toolbar->actions()) {
        if (!action->isSeparator()) {
            EXPECT_TRUE(toolbar->widgetForAction(action)->isVisible())
                << action->iconText().toStdString() << " in " << m_frame->width();
        }
    }
    for (QToolButton* button : toolbar->findChildren<QToolButton*>()) {
        // The name Qt gives a toolbar's overflow button. It can exist while hidden, so its
        // visibility is checked and not its absence.
        if (button->objectName() == QLatin1String("qt_toolbar_ext_button")) {
            EXPECT_FALSE(button->isVisible());
        }
    }
}

// At first start the window fits the screen's free area; afterwards it comes
// back at the size and place the user left it.
TEST_F(MainFrameTest, FitsTheScreenAndKeepsItsPlace) {
    const QRect area = m_frame->screen()->availableGeometry();
    EXPECT_TRUE(area.contains(m_frame->geometry()))
        << m_frame->width() << "x" << m_frame->height() << " in " << area.width() << "x"
        << area.height();
    // A little larger than the first size, so that coming back at the default size would be
    // noticed. The next line limits it to the free area for screens where the window already fills
    // it.
    const QSize larger = m_frame->size() + QSize(7, 5);
    const QSize chosen = larger.boundedTo(area.size());
    m_frame->resize(chosen);
    m_frame->move(area.topLeft() + QPoint(3, 4));
    ProcessEvents();
    // Read after the events have run and not taken from the requested values, as the window system
    // may have adjusted them.
    const QRect left = m_frame->geometry();
    // The old frame has to be gone before the new one is made: what it stored is the new one's
    // only source for the size and place.
    m_frame.reset();
    MakeFrame();
    EXPECT_EQ(m_frame->geometry(), left);
}
