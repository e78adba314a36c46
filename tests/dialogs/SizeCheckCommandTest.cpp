/*
 * Runs CheckPhoneImageSize on pictures and paths that succeed or fail, and compares its return
 * value, the file left on disk and the message box. A ModalScript step copies the box's text,
 * caption and buttons into locals and presses OK, since the box is gone when the call returns.
 */
#include "app/SizeCheckCommand.h"
#include "MadeResult.h"
#include "ModalScript.h"
#include "image/TestDibs.h"
#include "phone/PhoneImageFile.h"
#include "phone/PhoneImageReadout.h"
#include "phone/PhoneProfiles.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QFileInfo>
#include <QMessageBox>
#include <QTemporaryDir>

// The command writes the kept bytes to the temporary file and shows the message
// for what it measured, in the right format, under the application's name.
TEST(SizeCheckCommand, ShowsTheMessageForTheMeasuredFile) {
    QTemporaryDir dir;
    DibPtr image(CoordinateDib(40, 30));
    // Both paths must outlive the table below, which holds references to them.
    const std::string temp = dir.filePath("~kt1.tmp").toStdString();
    // The folders in this path are not created, so the file cannot be opened for writing.
    const std::string missing = dir.filePath("no/such/folder/~kt2.tmp").toStdString();
    struct Case {
        uint16_t flags;
        HDIB picture;
        const std::string& path;
        bool written;
    };
    // The second row adds OF_GRAY to the kind, so the format has to be found through the mask. The
    // last row reuses a path the first two have already written: a leftover file must not be
    // measured when there is no picture.
    const Case cases[] = {
        {OF_KIND_PNG, image.get(), temp, true},
        {OF_KIND_JPEG | OF_GRAY, image.get(), temp, true},
        {OF_KIND_PNG, image.get(), missing, false},
        {OF_KIND_JPEG, nullptr, temp, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.flags);
        QString text, caption;
        QMessageBox::StandardButtons buttons;
        ModalScript script;
        script.Then([&](QWidget* top) {
            auto* box = qobject_cast<QMessageBox*>(top);
            ASSERT_NE(box, nullptr);
            text = box->text();
            caption = box->windowTitle();
            buttons = box->standardButtons();
            box->button(QMessageBox::Ok)->click();
        });
        script.Start();
        const long bytes = CheckPhoneImageSize(nullptr, c.path, MadeResult(c.picture, c.flags));
        EXPECT_TRUE(script.Finished());
        EXPECT_EQ(caption, QStringLiteral("彩替 Ｑ丸"));
        EXPECT_EQ(buttons, QMessageBox::Ok);
        if (c.written) {
            EXPECT_GT(bytes, 0);
            // Reads the size after the call, so the command has to leave its temporary file in
            // place.
            EXPECT_EQ(bytes, QFileInfo(QString::fromStdString(c.path)).size());
            const bool png = (c.flags & OF_KIND_MASK) == OF_KIND_PNG;
            // The wording comes from the same function the command uses; this checks that the
            // right byte count and format reach it.
            EXPECT_EQ(text.toStdString(), SizeCheckMessage(bytes, png));
            EXPECT_TRUE(text.contains(png ? "PNG" : "JPEG"));
        } else {
            EXPECT_EQ(bytes, 0);
            EXPECT_EQ(text, QStringLiteral("なんらかの問題でファイルの保存が出来ません。"));
        }
    }
}
