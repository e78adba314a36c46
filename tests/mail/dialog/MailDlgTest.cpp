// The mail dialog driven as a user does: the form's checks, the check box
// with and without a phone image, the picture browser, and sends against a
// scripted SMTP peer on 127.0.0.1.
#include "QtTestSettings.h"
#include "ScriptedSmtpServer.h"
#include "dialogs/ModalScript.h"
#include "mail/TestMail.h"
#include "maildlg/CMailDlg.h"

#include <QCheckBox>
#include <QFileDialog>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSettings>
#include <QTest>

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace testmail;

namespace {

// Drives a real CMailDlg through its controls and checks the form, the mail it sends and the
// settings it leaves behind. A test sets the dialog's members, shows it, fills controls found
// through Control by object name, and sends through SendAndReadMessage, which answers the message
// box that follows. Modal windows block the click that opens them, so a ModalScript has to be
// started before the click. Saved values are read back with Email, where a missing key reads as an
// empty string.
QString Email(const char* key) {
    return AppSettingsFile().value(QStringLiteral("EMAIL/") + QLatin1String(key)).toString();
}

// The widget type must fit as well as the name: "1015" is a QPlainTextEdit and is not found as a
// QLineEdit. EXPECT is used because ASSERT cannot stand in a function that returns a value.
template <class W> W* Control(CMailDlg& dlg, const char* id) {
    W* w = dlg.findChild<W*>(QString::fromLatin1(id));
    EXPECT_NE(w, nullptr) << "control " << id;
    return w;
}

// Clicks 送信 and reads the message box that follows, then presses its OK.
// Returns "" when no box came.
QString SendAndReadMessage(CMailDlg& dlg, QMessageBox::Icon* icon = nullptr) {
    QString text;
    ModalScript script;
    script.Then([&text, icon](QWidget* top) {
        auto* box = qobject_cast<QMessageBox*>(top);
        // ASSERT leaves only this lambda, not the helper or the test, so `text` then stays empty
        // and the caller's comparison fails too.
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->windowTitle(), QStringLiteral("彩替 Ｑ丸"));
        // Text and icon are copied out before OK is clicked, as the box may be gone once it
        // closes.
        text = box->text();
        if (icon) *icon = box->icon();
        box->button(QMessageBox::Ok)->click();
    });
    // Must come before the click: mouseClick returns only after the message box has been closed,
    // and it is the script that closes it.
    script.Start();
    QTest::mouseClick(Control<QPushButton>(dlg, "1020"), Qt::LeftButton);
    return text;
}

class MailDlgTest : public SettingsClearedTest {
  protected:
    ScratchDir m_dir;
};

} // namespace

TEST_F(MailDlgTest, OpensWithTheSavedValuesOrTheDefaultBody) {
    {
        // Its own scope, so that this dialog is gone before the settings are written for the
        // second one.
        CMailDlg dlg;
        dlg.show();
        EXPECT_EQ(Control<QPlainTextEdit>(dlg, "1015")->toPlainText(),
                  QStringLiteral("本文を入力してください"));
        EXPECT_EQ(Control<QLineEdit>(dlg, "1013")->text(), QString());
        EXPECT_EQ(dlg.windowTitle(), QStringLiteral("Eﾒｰﾙ送信"));
    }
    {
        // The scope ends the QSettings object, which writes its values out before the next dialog
        // reads them.
        QSettings s = AppSettingsFile();
        s.setValue("EMAIL/SMTP", "mail.example.com");
        s.setValue("EMAIL/TO", "太郎<taro@example.com>;");
        s.setValue("EMAIL/FROM", "me@example.com");
        s.setValue("EMAIL/IMGFILE", "/pictures/a.png");
        s.setValue("EMAIL/BODY", "こんにちは\nまた");
    }
    CMailDlg dlg;
    dlg.show();
    // Shows which control belongs to which key: 1018 SMTP, 1013 TO, 1019 FROM, 1016 IMGFILE and
    // 1015 BODY. The recipient keeps its name and trailing semicolon, and the body its line break.
    EXPECT_EQ(Control<QLineEdit>(dlg, "1018")->text(), QStringLiteral("mail.example.com"));
    EXPECT_EQ(Control<QLineEdit>(dlg, "1013")->text(), QStringLiteral("太郎<taro@example.com>;"));
    EXPECT_EQ(Control<QLineEdit>(dlg, "1019")->text(), QStringLiteral("me@example.com"));
    EXPECT_EQ(Control<QLineEdit>(dlg, "1016")->text(), QStringLiteral("/pictures/a.png"));
    EXPECT_EQ(Control<QPlainTextEdit>(dlg, "1015")->toPlainText(),
              QStringLiteral("こんにちは\nまた"));
}

TEST_F(MailDlgTest, CheckBoxFollowsThePhoneImage) {
    const struct {
        std::string currentImagePath;
        bool enabled, checked;
    } cases[] = {{"", false, false}, {"/tmp/~kt1A.png", true, true}};
    for (const auto& c : cases) {
        CMailDlg dlg;
        // Set after construction, so the constructor cannot know the path; the check box has to
        // have its state by the time the dialog is shown. No file of this name is made by the
        // test.
        dlg.m_strCurrentImagePath = c.currentImagePath;
        dlg.show();
        auto* check = Control<QCheckBox>(dlg, "1022");
        EXPECT_EQ(check->text(), QStringLiteral("現在の編集画像を送信"));
        EXPECT_EQ(check->isEnabled(), c.enabled) << c.currentImagePath;
        EXPECT_EQ(check->isChecked(), c.checked) << c.currentImagePath;
        // The member must agree with the check box without any click by the user.
        EXPECT_EQ(dlg.m_bSendCurrentImage, c.checked) << c.currentImagePath;
        // The recipient field has the focus in both cases, whether the check box is enabled or
        // not.
        EXPECT_EQ(dlg.focusWidget(), Control<QLineEdit>(dlg, "1013"));
    }
}

TEST_F(MailDlgTest, ChecksRunInOrderAndKeepTheDialogOpen) {
    CMailDlg dlg;
    dlg.show();
    // The body opens with the default text, which would count as filled and hide the check for an
    // empty body.
    Control<QPlainTextEdit>(dlg, "1015")->clear();
    // Each row fills one more control, then sends; a field of blanks counts as filled.
    const struct {
        const char* id;
        const char* text;
        const char* message;
    } steps[] = {
        {nullptr, nullptr, "宛先が未入力です。"},
        {"1013", " ", "本文が未入力です。"},
        {"1015", "本文", "SMTPサーバーが指定されていません。"},
        {"1018", "127.0.0.1", "送信者が未入力です。"},
        {"1019", "me@example.com", "送信画像ファイルが未選択です。"},
        {"1016", "/no/such/folder/a.png", "送信画像ファイルが未選択です。"},
    };
    // The fields stay filled from row to row, so each message names the first one still missing:
    // recipient, body, server, sender, picture. After "1013" is given a blank, for example, the
    // complaint moves on to the body. The last row shows that a path in a folder that does not
    // exist gets the same message as no path.
    for (const auto& step : steps) {
        // The body is the one multi-line control and needs its own type and setter. The first row
        // has no id and changes nothing.
        if (step.id && QByteArray(step.id) == "1015")
            Control<QPlainTextEdit>(dlg, step.id)->setPlainText(QString::fromUtf8(step.text));
        else if (step.id)
            Control<QLineEdit>(dlg, step.id)->setText(QString::fromUtf8(step.text));
        EXPECT_EQ(SendAndReadMessage(dlg), QString::fromUtf8(step.message))
            << (step.id ? step.id : "nothing filled");
        EXPECT_TRUE(dlg.isVisible());
        EXPECT_TRUE(dlg.isEnabled());
    }
    // Typed values are kept in the dialog, but nothing is saved.
    EXPECT_EQ(Control<QLineEdit>(dlg, "1019")->text(), QStringLiteral("me@example.com"));
    // childKeys lists only top-level keys and childGroups only groups such as EMAIL, so both must
    // be empty to show that nothing was stored.
    EXPECT_TRUE(AppSettingsFile().childKeys().isEmpty());
    EXPECT_TRUE(AppSettingsFile().childGroups().isEmpty());
    // Closing the dialog without a send must not save the typed values either.
    dlg.reject();
    EXPECT_TRUE(AppSettingsFile().childGroups().isEmpty());
}

TEST_F(MailDlgTest, BrowsingFillsOnlyThePictureEdit) {
    // Not a real picture: browsing only has to deliver the path.
    const std::string picture = m_dir.Write("chosen.jpg", "\xFF\xD8 not really");
    CMailDlg dlg;
    // The file is later typed as a bare name, so the browser has to open in this folder to find
    // it.
    dlg.m_strInitialFolder = m_dir.path.string();
    dlg.show();
    Control<QLineEdit>(dlg, "1013")->setText("typed@example.com");

    ModalScript script;
    script.Then([](QWidget* top) {
        auto* files = qobject_cast<QFileDialog*>(top);
        ASSERT_NE(files, nullptr);
        EXPECT_EQ(files->windowTitle(), QStringLiteral("携帯画像ファイルの選択"));
        EXPECT_EQ(files->nameFilters().size(), 4);
        // The object name Qt gives the name field in its own file dialog; a native dialog of the
        // platform would have no such child.
        auto* name = files->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        ASSERT_NE(name, nullptr);
        name->setFocus();
        // Enters the name as an input method does, whole and in one event, instead of setting the
        // text from code. Return then accepts the dialog.
        QInputMethodEvent commit;
        commit.setCommitString(QStringLiteral("chosen.jpg"));
        QApplication::sendEvent(name, &commit);
        QTest::keyClick(name, Qt::Key_Return);
    });
    script.Start();
    QTest::mouseClick(Control<QPushButton>(dlg, "1017"), Qt::LeftButton);
    // Tells a file dialog that never opened from one that was answered; without it, only the empty
    // path below would hint at the cause.
    EXPECT_TRUE(script.Finished());
    EXPECT_EQ(dlg.m_strImageFile, picture);
    EXPECT_EQ(Control<QLineEdit>(dlg, "1016")->text().toStdString(), picture);
    EXPECT_EQ(Control<QLineEdit>(dlg, "1013")->text(), QStringLiteral("typed@example.com"));
}

TEST_F(MailDlgTest, SendIsDisabledMeanwhileAndSavesTheValues) {
    // The server pauses before answering EHLO, so the dialog is seen while it waits.
    ScriptedSmtpServer server({Say("220 hi\r\n"), Hear(), Silence(300), Say("250 hello\r\n"),
                               Hear(), Say("250 ok\r\n"), Hear(), Say("250 ok\r\n"), Hear(),
                               Say("354 go\r\n"), HearData(), Say("250 queued\r\n"), Hear(),
                               Say("221 bye\r\n")});
    const std::string phone = m_dir.Write("~kt1F.png", "\x89PNG phone image");

    CMailDlg dlg;
    dlg.m_strCurrentImagePath = phone;
    // The name the recipient should see, kept apart from the temporary file's path.
    dlg.m_strCurrentImageName = "夕焼け.png";
    dlg.m_nSmtpPort = server.Port();
    // Well above the server's pause of 300 ms, so the pause cannot end the send.
    dlg.m_nSmtpTimeoutMs = 5000;
    dlg.show();
    Control<QLineEdit>(dlg, "1013")->setText("taro@example.com");
    Control<QPlainTextEdit>(dlg, "1015")->setPlainText("line 1\nline 2");
    Control<QLineEdit>(dlg, "1018")->setText("127.0.0.1");
    Control<QLineEdit>(dlg, "1019")->setText("me@example.com");
    // Only remembered: the check box is set, so the phone image goes out.
    Control<QLineEdit>(dlg, "1016")->setText("/pictures/other.gif");

    int sendingSeen = 0, enabledWhileSending = 0;
    QTimer watch;
    watch.setInterval(10);
    // The timer can fire during the send only if the dialog keeps handling events, so any count in
    // `sendingSeen` proves that it does. At 10 ms, the pause of 300 ms leaves room for about 30
    // ticks.
    QObject::connect(&watch, &QTimer::timeout, [&] {
        // Without this test, reject() would also run outside a send and close the dialog there.
        if (!dlg.IsSending()) return;
        ++sendingSeen;
        if (dlg.isEnabled()) ++enabledWhileSending;
        dlg.reject(); // the close button must not end a send
    });
    watch.start();
    EXPECT_EQ(SendAndReadMessage(dlg), QStringLiteral("送信完了しました。"));
    watch.stop();
    // The server's script must be through before `data` is read below.
    server.Finish();

    EXPECT_GT(sendingSeen, 0);
    EXPECT_EQ(enabledWhileSending, 0);
    EXPECT_TRUE(dlg.isEnabled());
    EXPECT_FALSE(dlg.isVisible());
    // Accepted, despite the reject() calls made while sending: they must neither close the dialog
    // nor change its result.
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    // The phone image goes by the picture's name, not its temporary file's.
    EXPECT_NE(server.data.find("Content-Disposition: attachment;\r\n"
                               " filename*=UTF-8''%E5%A4%95%E7%84%BC%E3%81%91.png"),
              std::string::npos)
        << server.data;
    // The typed "\n" goes out as CRLF, while the saved body below keeps the plain "\n".
    EXPECT_NE(server.data.find("line 1\r\nline 2"), std::string::npos);
    EXPECT_EQ(Email("BODY"), QStringLiteral("line 1\nline 2"));
    EXPECT_EQ(Email("FROM"), QStringLiteral("me@example.com"));
    // The path in the picture edit is saved although the phone image was the one sent.
    EXPECT_EQ(Email("IMGFILE"), QStringLiteral("/pictures/other.gif"));
    EXPECT_EQ(Email("SMTP"), QStringLiteral("127.0.0.1"));
    EXPECT_EQ(Email("TO"), QStringLiteral("taro@example.com"));
}

TEST_F(MailDlgTest, FailedSendWarnsInJapaneseAndKeepsEverythingTyped) {
    const std::string chosen = m_dir.Write("a.bmp", "BM");
    CMailDlg dlg;
    // A port where nothing listens, so connecting is refused at once and the time limit plays no
    // part.
    dlg.m_nSmtpPort = UnusedLoopbackPort();
    dlg.m_nSmtpTimeoutMs = 2000;
    dlg.m_strSmtpPassword = "typed this run";
    dlg.show();
    Control<QLineEdit>(dlg, "1013")->setText("taro@example.com");
    Control<QLineEdit>(dlg, "1018")->setText("127.0.0.1");
    Control<QLineEdit>(dlg, "1019")->setText("名前 <me@example.com>");
    // The file has to exist, or the form's own check would stop the send before it tried to
    // connect. No phone image is set, so this is the picture to send.
    Control<QLineEdit>(dlg, "1016")->setText(QString::fromStdString(chosen));
    Control<QPlainTextEdit>(dlg, "1015")->setPlainText("①の本文");
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    // The port differs from run to run, so it is filled into the expected text from the dialog.
    EXPECT_EQ(SendAndReadMessage(dlg, &icon),
              QStringLiteral("メールサーバー 127.0.0.1（ポート %1）に接続できませんでした: "
                             "接続を拒否されました（Connection refused）")
                  .arg(dlg.m_nSmtpPort));
    EXPECT_EQ(icon, QMessageBox::Warning);
    // Still open, every field as typed, ready for another try.
    EXPECT_TRUE(dlg.isVisible());
    EXPECT_TRUE(dlg.isEnabled());
    EXPECT_EQ(Control<QLineEdit>(dlg, "1013")->text(), QStringLiteral("taro@example.com"));
    EXPECT_EQ(Control<QLineEdit>(dlg, "1019")->text(), QStringLiteral("名前 <me@example.com>"));
    EXPECT_EQ(Control<QLineEdit>(dlg, "1016")->text().toStdString(), chosen);
    EXPECT_EQ(Control<QPlainTextEdit>(dlg, "1015")->toPlainText(), QStringLiteral("①の本文"));
    // The password is kept as well, so another try does not need it typed again.
    EXPECT_EQ(dlg.m_strSmtpPassword, "typed this run");
    // Saved even though the send failed, whereas a form that fails its checks saves nothing.
    // Saving therefore depends on passing the checks, not on the mail being accepted.
    EXPECT_EQ(Email("IMGFILE").toStdString(), chosen);
    EXPECT_EQ(Email("BODY"), QStringLiteral("①の本文"));
    dlg.reject();
}
