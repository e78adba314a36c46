// The mail command: the phone image goes into a "~kt" file named by the
// format's kind, the dialog opens on it, and the file is gone afterwards.
#include "AppTestSupport.h"
#include "dialogs/ModalScript.h"
#include "maildlg/CMailDlg.h"

#include <QCheckBox>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

namespace {

// Values copied out while the dialog is open, since the file is expected to be gone once the
// command returns.
struct SeenInDialog {
    std::string path;
    QByteArray head;
    bool checkEnabled = false, checked = false;
    std::string initialFolder;
};

// The script is started before the command because the command does not return until the modal
// dialog closes; the script's step records what it sees and then rejects the dialog.
SeenInDialog RunMailCommand(CMainFrame& frame) {
    SeenInDialog seen;
    ModalScript script;
    script.Then([&seen](QWidget* top) {
        auto* dlg = qobject_cast<CMailDlg*>(top);
        ASSERT_NE(dlg, nullptr);
        seen.path = dlg->m_strCurrentImagePath;
        seen.initialFolder = dlg->m_strInitialFolder;
        QFile file(QString::fromStdString(seen.path));
        // Four bytes cover the longer of the two signatures compared.
        if (!seen.path.empty() && file.open(QIODevice::ReadOnly)) seen.head = file.read(4);
        auto* check = dlg->findChild<QCheckBox*>(QStringLiteral("1022"));
        ASSERT_NE(check, nullptr);
        seen.checkEnabled = check->isEnabled();
        seen.checked = check->isChecked();
        dlg->reject();
    });
    script.Start();
    // The number is ID_MAIL_SEND.
    frame.OnCmdMsg(32792);
    EXPECT_TRUE(script.Finished());
    return seen;
}

} // namespace

using MailCommandTest = FrameTest;

TEST_F(MailCommandTest, PhoneImageTravelsInATemporaryFileByFormatKind) {
    OpenPicture(80, 60);
    // The dialog should start in this folder, which is compared below.
    m_frame->SetSavePath("/saved/folder/");
    const struct {
        int formatRow;
        const char* extension;
        QByteArray magic;
    } cases[] = {{10, ".png", QByteArray("\x89PNG", 4)}, {13, ".jpg", QByteArray("\xFF\xD8", 2)}};
    for (const auto& c : cases) {
        ChooseRow(Panel()->FormatList(), c.formatRow);
        const SeenInDialog seen = RunMailCommand(*m_frame);
        const QFileInfo info(QString::fromStdString(seen.path));
        // The trailing backslash escapes the dot of the extension, so the pattern for the PNG case
        // ends in `\.png$` and a name like `~kt1A2B.png` fits.
        EXPECT_TRUE(info.fileName().contains(
            QRegularExpression(QStringLiteral("^~kt[0-9A-F]+\\") + c.extension + "$")))
            << seen.path;
        EXPECT_TRUE(seen.head.startsWith(c.magic)) << seen.path;
        EXPECT_TRUE(seen.checkEnabled);
        EXPECT_TRUE(seen.checked);
        EXPECT_EQ(seen.initialFolder, "/saved/folder/");
        // The signature check above shows the file existed while the dialog was open, so its
        // absence here means it was removed by the time the command returned.
        EXPECT_FALSE(QFileInfo::exists(info.filePath())) << "left behind: " << seen.path;
    }
}

TEST_F(MailCommandTest, WithoutAPhoneImageOnlyAChosenFileCanGo) {
    // No picture was opened in this new frame, so the path stays empty and the file read is
    // skipped.
    const SeenInDialog seen = RunMailCommand(*m_frame);
    EXPECT_EQ(seen.path, "");
    EXPECT_FALSE(seen.checkEnabled);
    EXPECT_FALSE(seen.checked);
}
