/*
 * Runs SavePhoneImageAs against real files in a temporary folder while a ModalScript works the
 * file dialog it opens. Each test queues its steps and starts the script before the call, because
 * the call blocks until the dialog is gone. The steps run inside that blocked call and leave what
 * they saw in captured locals, which the assertions read afterwards. Results are judged by the
 * return value, by the first bytes of the written file and by the folder string passed in and out.
 */
#include "MadeResult.h"
#include "ModalScript.h"
#include "app/SavePhoneImageCommand.h"
#include "image/TestDibs.h"
#include "phone/PhoneProfiles.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QComboBox>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTest>

#include <fstream>
#include <iterator>

namespace {

// Returns at most n bytes. Cutting to gcount makes a file that cannot be opened give an empty
// string and a short file its whole content.
std::string Head(const std::string& path, size_t n) {
    std::ifstream in(path, std::ios::binary);
    std::string bytes(n, '\0');
    in.read(bytes.data(), std::streamsize(n));
    bytes.resize(size_t(in.gcount()));
    return bytes;
}

// The length of each signature also sets how many bytes the test reads back: four for PNG, two for
// JPEG.
const std::string kPngMagic("\x89PNG", 4);
const std::string kJpegMagic("\xFF\xD8", 2);

// Picks the filter the way a user does, through the list of types, then
// types the name and presses Return.
void ChooseAndType(QWidget* top, int filterIndex, const QString& name) {
    // These are the object names inside Qt's own file dialog, so a native dialog would fail here.
    // ASSERT leaves this function alone; the calling step carries on after it.
    auto* types = top->findChild<QComboBox*>("fileTypeCombo");
    ASSERT_NE(types, nullptr);
    types->setFocus();
    // One key press moves one entry, so the index must exist in the list: at the last entry Down
    // changes nothing and the loop would not end.
    while (types->currentIndex() < filterIndex)
        QTest::keyClick(types, Qt::Key_Down);
    while (types->currentIndex() > filterIndex)
        QTest::keyClick(types, Qt::Key_Up);
    auto* edit = top->findChild<QLineEdit*>("fileNameEdit");
    ASSERT_NE(edit, nullptr);
    edit->setFocus();
    // The commit event delivers the whole name at once, as an input method would, without a key
    // press per character.
    QInputMethodEvent commit;
    commit.setCommitString(name);
    QApplication::sendEvent(edit, &commit);
    // Return accepts the dialog, so whatever a step needs from its opening state has to be read
    // before this.
    QTest::keyClick(edit, Qt::Key_Return);
}

// Each test gets its own folder, removed with the fixture, and its own 12 × 10 picture. folder()
// ends in a slash, the form in which savePath goes in and is expected back.
struct SaveFixture : testing::Test {
    QTemporaryDir dir;
    DibPtr image{CoordinateDib(12, 10)};
    std::string folder() const { return dir.path().toStdString() + "/"; }
};

} // namespace

// The extension follows the filter chosen at closing, not the image's format.
TEST_F(SaveFixture, NameWithoutExtensionGetsTheFiltersExtension) {
    struct Case {
        uint16_t kind;
        const char* initialFilter; // as the list of types shows it
        // Position in the list of types: 0 PNG, 1 JPEG, 2 all files.
        int chooseFilter;
        const char* name;
        const char* written;
        const std::string& magic;
        QStringList listed; // the patterns the dialog lists files by
    };
    // Without an extension the filter decides, and "all files" gives .png even for a JPEG result
    // (row 3). A typed extension beats the filter: d.jpeg under PNG is written as JPEG, and e.PNG
    // shows that case does not matter. The listed patterns still follow the filter, not the name.
    const Case cases[] = {
        {OF_KIND_JPEG, "JPEG (*.jpg;*.jpeg)", 0, "a", "a.png", kPngMagic, {"*.png"}},
        {OF_KIND_PNG, "PNG (*.png)", 1, "b", "b.jpg", kJpegMagic, {"*.jpg", "*.jpeg"}},
        {OF_KIND_JPEG, "JPEG (*.jpg;*.jpeg)", 2, "c", "c.png", kPngMagic, {"*"}},
        {OF_KIND_PNG, "PNG (*.png)", 0, "d.jpeg", "d.jpeg", kJpegMagic, {"*.png"}},
        {OF_KIND_PNG, "PNG (*.png)", 1, "e.PNG", "e.PNG", kPngMagic, {"*.jpg", "*.jpeg"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string savePath = folder();
        QString openedIn, firstFilter, title;
        QStringList listed;
        ModalScript script;
        script.Then([&](QWidget* top) {
            auto* dlg = qobject_cast<QFileDialog*>(top);
            ASSERT_NE(dlg, nullptr);
            title = dlg->windowTitle();
            openedIn = dlg->directory().absolutePath();
            if (auto* types = top->findChild<QComboBox*>("fileTypeCombo"))
                firstFilter = types->currentText();
            // Title, folder and first filter are taken before this line, since it changes the
            // filter and closes the dialog. The name patterns are read after it, so they show the
            // chosen filter.
            ChooseAndType(top, c.chooseFilter, QString::fromLatin1(c.name));
            if (auto* model = dlg->findChild<QFileSystemModel*>()) listed = model->nameFilters();
        });
        script.Start();
        const int written = SavePhoneImageAs(nullptr, &savePath, MadeResult(image.get(), c.kind));
        EXPECT_TRUE(script.Finished());
        EXPECT_EQ(title, QStringLiteral("画像ファイルの書き込み"));
        // absolutePath drops the trailing slash that savePath carries, hence dir.path() here and
        // folder() for savePath below.
        EXPECT_EQ(openedIn, dir.path());
        EXPECT_EQ(firstFilter, QString::fromLatin1(c.initialFilter));
        EXPECT_EQ(listed, c.listed);
        EXPECT_EQ(written, 1);
        EXPECT_EQ(Head(folder() + c.written, c.magic.size()), c.magic);
        EXPECT_EQ(savePath, folder());
    }
}

// The order counts as much as the wording, because the other tests pick a type by its position.
TEST_F(SaveFixture, TheListOfTypesReadsAsWritten) {
    std::string savePath = folder();
    QStringList shown;
    ModalScript script;
    script.Then([&](QWidget* top) {
        if (auto* types = top->findChild<QComboBox*>("fileTypeCombo"))
            for (int i = 0; i < types->count(); ++i)
                shown << types->itemText(i);
        qobject_cast<QDialog*>(top)->reject();
    });
    script.Start();
    SavePhoneImageAs(nullptr, &savePath, MadeResult(image.get(), OF_KIND_PNG));
    EXPECT_TRUE(script.Finished());
    EXPECT_EQ(shown, (QStringList{"PNG (*.png)", "JPEG (*.jpg;*.jpeg)",
                                  QStringLiteral("すべてのファイル (*.*)")}));
}

TEST_F(SaveFixture, AnUnknownExtensionWritesNothingAndCancelKeepsTheFolder) {
    std::string savePath = folder();
    ModalScript script;
    // One step is enough: a further modal would find no step left, stay open until the watchdog
    // fired and make Finished false.
    script.Then([&](QWidget* top) { ChooseAndType(top, 2, "f.gif"); });
    script.Start();
    EXPECT_EQ(SavePhoneImageAs(nullptr, &savePath, MadeResult(image.get(), OF_KIND_PNG)), 0);
    EXPECT_TRUE(script.Finished());
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("f.gif")));

    // Starts from another folder than the fixture's, so a cancelled dialog has a distinct value to
    // preserve.
    std::string elsewhere = "/";
    // A new script is needed because the first has used up its step and its position does not go
    // back.
    ModalScript cancel;
    cancel.Then([](QWidget* top) { qobject_cast<QDialog*>(top)->reject(); });
    cancel.Start();
    EXPECT_EQ(SavePhoneImageAs(nullptr, &elsewhere, MadeResult(image.get(), OF_KIND_PNG)), 0);
    EXPECT_TRUE(cancel.Finished());
    EXPECT_EQ(elsewhere, "/");
}

// "g" under the JPEG filter becomes g.jpg, which exists: the user is asked
// about the final name, and declining leaves the old file as it was.
TEST_F(SaveFixture, AppendedExtensionNeverReplacesAFileSilently) {
    const std::string existing = folder() + "g.jpg";
    // The temporary stream closes at the end of this statement, so the text is on disk before the
    // dialog opens.
    std::ofstream(existing) << "keep me";
    std::string savePath = folder();
    QString question;
    ModalScript script;
    // Three modals in turn: the file dialog, the question, then whatever is on top once No has
    // closed the question. Each step waits for a top widget that differs from the previous one.
    script.Then([&](QWidget* top) { ChooseAndType(top, 1, "g"); })
        .Then([&](QWidget* top) {
            auto* box = qobject_cast<QMessageBox*>(top);
            ASSERT_NE(box, nullptr);
            question = box->text();
            box->button(QMessageBox::No)->click();
        })
        .Then([](QWidget* top) {
            // Still in the file dialog (or back at it): give up.
            if (auto* dlg = qobject_cast<QDialog*>(top)) dlg->reject();
        });
    script.Start();
    EXPECT_EQ(SavePhoneImageAs(nullptr, &savePath, MadeResult(image.get(), OF_KIND_PNG)), 0);
    EXPECT_TRUE(script.Finished()) << "steps run: " << script.StepsRun();
    EXPECT_TRUE(question.contains("g.jpg")) << question.toStdString();
    // Asking for 100 bytes where 7 are expected also catches anything appended to the old text.
    EXPECT_EQ(Head(existing, 100), "keep me");
}
