// "送信設定...": port, security and user in the EMAIL section, the password
// only in the secret store (a stand-in here) or asked for at send, and a send
// from the window through a STARTTLS submission server with a login.
#include "QtTestSettings.h"
#include "ScriptedSmtpServer.h"
#include "TlsTestServer.h"
#include "dialogs/ModalScript.h"
#include "mail/TestMail.h"
#include "maildlg/CMailDlg.h"
#include "maildlg/CSmtpSettingsDlg.h"
#include "maildlg/PasswordStore.h"

#include <QCheckBox>
#include <QComboBox>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSettings>
#include <QSpinBox>
#include <QTest>

#include <gtest/gtest.h>

#include <map>

using namespace testmail;

namespace {

// Entries are keyed by server and user together, so one user name on two servers keeps two
// separate passwords. The tests hold the store through a shared_ptr, which lets them inspect
// `saved` after the dialog that filled it is gone.
class MemoryPasswordStore : public IPasswordStore {
  public:
    // A miss returns false and leaves `password` as the caller passed it, so the return value is
    // what tells a missing entry from a saved empty password.
    bool Load(const std::string& server, const std::string& user, std::string& password) override {
        auto it = saved.find({server, user});
        if (it == saved.end()) return false;
        password = it->second;
        return true;
    }
    bool Save(const std::string& server, const std::string& user,
              const std::string& password) override {
        saved[{server, user}] = password;
        return true;
    }
    // Erasing by key does nothing when the pair was never saved, so this may be called for an
    // unknown user.
    void Forget(const std::string& server, const std::string& user) override {
        saved.erase({server, user});
    }
    std::map<std::pair<std::string, std::string>, std::string> saved;
};

// Opens the settings anew on each call, so the value comes from the stored settings and not from a
// dialog's members. A missing key reads as an empty string.
QString Email(const char* key) {
    return AppSettingsFile().value(QStringLiteral("EMAIL/") + QLatin1String(key)).toString();
}

// The sync writes out pending changes first. Searching the raw bytes finds a leaked plain-text
// password under whatever key it was written.
std::string SettingsFileBytes() {
    QSettings s = AppSettingsFile();
    s.sync();
    return ReadFileBytes(s.fileName().toStdString());
}

// The search covers nested children too, so callers need only the object name and not the layout.
// The template type must match the widget's class, or the lookup counts as missing.
template <class W> W* Child(QWidget* parent, const char* name) {
    W* w = parent->findChild<W*>(QString::fromLatin1(name));
    EXPECT_NE(w, nullptr) << name;
    return w;
}

// Opens "送信設定..." and runs `edit` on the settings dialog, then presses OK.
void EditSettings(CMailDlg& dlg, std::function<void(CSmtpSettingsDlg*)> edit) {
    // The script is started before the click because the settings dialog is handled while
    // `mouseClick` is still running. Capturing `edit` by reference works for the same reason: the
    // steps run before this function returns.
    ModalScript script;
    script.Then([&](QWidget* top) {
        auto* settings = qobject_cast<CSmtpSettingsDlg*>(top);
        // A failed ASSERT here leaves only this lambda, not the test, so the dialog is then
        // neither edited nor accepted by this step.
        ASSERT_NE(settings, nullptr);
        edit(settings);
        settings->accept();
    });
    script.Start();
    QTest::mouseClick(Child<QPushButton>(&dlg, "SmtpSettings"), Qt::LeftButton);
    EXPECT_TRUE(script.Finished());
}

class SmtpSettingsTest : public SettingsClearedTest {
  protected:
    ScratchDir m_dir;
};

} // namespace

TEST_F(SmtpSettingsTest, SettingsGoToTheEmailSectionAndThePasswordToTheStore) {
    auto store = std::make_shared<MemoryPasswordStore>();
    {
        CMailDlg dlg;
        dlg.SetPasswordStore(store);
        dlg.show();
        // The field carries port 587 while the dialog below sets 2525. The differing numbers show
        // that the PORT setting comes from the spin box.
        Child<QLineEdit>(&dlg, "1018")->setText("mail.example.com:587");
        EditSettings(dlg, [](CSmtpSettingsDlg* s) {
            EXPECT_EQ(s->windowTitle(), QStringLiteral("送信設定"));
            Child<QSpinBox>(s, "port")->setValue(2525);
            Child<QComboBox>(s, "security")->setCurrentIndex(1);
            Child<QLineEdit>(s, "user")->setText("me");
            Child<QLineEdit>(s, "password")->setText("pa55word");
            auto* save = Child<QCheckBox>(s, "savePassword");
            EXPECT_EQ(save->text(), QStringLiteral("パスワードを保存する"));
            save->setChecked(true);
        });
        EXPECT_EQ(dlg.m_nSmtpPort, 2525u);
        EXPECT_EQ(dlg.m_smtpSecurity, SmtpSecurity::kStartTls);
    }
    // The first dialog has been destroyed by the end of the scope above, so these checks see only
    // what it left in the settings.
    EXPECT_EQ(Email("PORT"), QStringLiteral("2525"));
    EXPECT_EQ(Email("SECURITY"), QStringLiteral("starttls"));
    EXPECT_EQ(Email("USER"), QStringLiteral("me"));
    EXPECT_EQ(SettingsFileBytes().find("pa55word"), std::string::npos);
    // Kept under the server's host, without the port the field carries.
    EXPECT_EQ(store->saved, (decltype(store->saved){{{"mail.example.com", "me"}, "pa55word"}}));

    // The next dialog reads them back; leaving "save" off forgets the password.
    CMailDlg dlg;
    dlg.SetPasswordStore(store);
    dlg.show();
    // No port is given this time, yet the password must still be found, which works only because
    // the store's key is the bare host name.
    Child<QLineEdit>(&dlg, "1018")->setText("mail.example.com");
    EditSettings(dlg, [](CSmtpSettingsDlg* s) {
        EXPECT_EQ(Child<QSpinBox>(s, "port")->value(), 2525);
        EXPECT_EQ(Child<QComboBox>(s, "security")->currentIndex(), 1);
        EXPECT_EQ(Child<QLineEdit>(s, "user")->text(), QStringLiteral("me"));
        EXPECT_EQ(Child<QLineEdit>(s, "password")->text(), QStringLiteral("pa55word"));
        EXPECT_TRUE(Child<QCheckBox>(s, "savePassword")->isChecked());
        // The password field stays filled here. Clearing the box alone must remove the stored
        // entry when OK is pressed, or an old password would outlive the user's choice.
        Child<QCheckBox>(s, "savePassword")->setChecked(false);
    });
    EXPECT_TRUE(store->saved.empty());
    EXPECT_EQ(SettingsFileBytes().find("pa55word"), std::string::npos);
}

TEST_F(SmtpSettingsTest, AUserWithoutEncryptionIsRefusedAtOk) {
    CMailDlg dlg;
    dlg.SetPasswordStore(std::make_shared<MemoryPasswordStore>());
    dlg.show();
    QString warning;
    bool stillOpen = false;
    // The steps follow the windows as they come to the top: the settings dialog, the warning
    // raised by its OK, then the settings dialog again because that OK was refused.
    ModalScript script;
    script
        .Then([](QWidget* top) {
            auto* settings = qobject_cast<CSmtpSettingsDlg*>(top);
            ASSERT_NE(settings, nullptr);
            Child<QComboBox>(settings, "security")->setCurrentIndex(0); // なし
            Child<QLineEdit>(settings, "user")->setText("me");
            settings->accept();
        })
        .Then([&warning](QWidget* top) {
            auto* box = qobject_cast<QMessageBox*>(top);
            ASSERT_NE(box, nullptr);
            EXPECT_EQ(box->icon(), QMessageBox::Warning);
            warning = box->text();
            box->button(QMessageBox::Ok)->click();
        })
        .Then([&stillOpen](QWidget* top) {
            auto* settings = qobject_cast<CSmtpSettingsDlg*>(top);
            ASSERT_NE(settings, nullptr);
            stillOpen = settings->isVisible();
            // Only the encryption is corrected. The user name typed in the first step must survive
            // the refusal, which the check of `m_strSmtpUser` at the end confirms.
            Child<QComboBox>(settings, "security")->setCurrentIndex(1);
            settings->accept();
        });
    script.Start();
    QTest::mouseClick(Child<QPushButton>(&dlg, "SmtpSettings"), Qt::LeftButton);
    EXPECT_TRUE(script.Finished());
    EXPECT_TRUE(stillOpen);
    EXPECT_TRUE(warning.contains(QStringLiteral("暗号化を STARTTLS か SSL/TLS にしてください")))
        << warning.toStdString();
    EXPECT_EQ(dlg.m_smtpSecurity, SmtpSecurity::kStartTls);
    EXPECT_EQ(dlg.m_strSmtpUser, "me");
}

TEST_F(SmtpSettingsTest, SendsThroughStartTlsAskingForThePasswordAtSend) {
    TestCertificates certs;
    ASSERT_TRUE(certs.ok);
    // The certificates, the trust setting and the server are declared before the dialog, so they
    // are destroyed after it and stay valid for both send attempts.
    TrustOnly trust(certs.caFile);
    // The port is picked up front because the server and the dialog's server field must be given
    // the same number.
    const unsigned port = UnusedLoopbackPort();
    const std::string prefix = (m_dir.path / "got").string();
    TlsSmtpServer server("starttls", port, certs.serverCert, certs.serverKey, "me", "secret",
                         prefix);
    ASSERT_TRUE(server.WaitUntilReady());
    {
        // These values have to be stored before the dialog is constructed, so that it starts with
        // a user and STARTTLS. With a user set and an empty store, sending has to ask for the
        // password.
        QSettings s = AppSettingsFile();
        s.setValue(QStringLiteral("EMAIL/SECURITY"), QStringLiteral("starttls"));
        s.setValue(QStringLiteral("EMAIL/USER"), QStringLiteral("me"));
        s.sync();
    }
    auto store = std::make_shared<MemoryPasswordStore>(); // nothing saved
    // The bytes are only a stub and no full image. The test looks for the file's name in the
    // received mail, not for its picture.
    const std::string phone = m_dir.Write("~kt2A.png", "\x89PNG phone image");
    CMailDlg dlg;
    dlg.SetPasswordStore(store);
    dlg.m_strCurrentImagePath = phone;
    dlg.m_nSmtpTimeoutMs = 10000;
    dlg.show();
    Child<QLineEdit>(&dlg, "1013")->setText("taro@example.com");
    Child<QLineEdit>(&dlg, "1019")->setText("me@example.com");
    // The port in the server field wins over the security's usual 587.
    Child<QLineEdit>(&dlg, "1018")
        ->setText(QString::fromStdString("127.0.0.1:" + std::to_string(port)));

    // Cancelling the question sends nothing and leaves the dialog open.
    ModalScript cancel;
    cancel.Then([](QWidget* top) {
        auto* ask = qobject_cast<QInputDialog*>(top);
        ASSERT_NE(ask, nullptr);
        EXPECT_EQ(ask->textEchoMode(), QLineEdit::Password);
        ask->reject();
    });
    cancel.Start();
    QTest::mouseClick(Child<QPushButton>(&dlg, "1020"), Qt::LeftButton);
    EXPECT_TRUE(cancel.Finished());
    EXPECT_TRUE(dlg.isVisible());
    // The server's `.auth` file is the evidence of a login, so its absence shows that the
    // cancelled attempt stopped before authenticating.
    EXPECT_FALSE(std::filesystem::exists(prefix + ".auth"));

    QString result;
    // The same dialog is used again. The question must come back, since the cancelled attempt left
    // no password behind, and the result box follows it once the mail is sent.
    ModalScript answer;
    answer
        .Then([](QWidget* top) {
            auto* ask = qobject_cast<QInputDialog*>(top);
            ASSERT_NE(ask, nullptr);
            ask->setTextValue(QStringLiteral("secret"));
            ask->accept();
        })
        .Then([&result](QWidget* top) {
            auto* box = qobject_cast<QMessageBox*>(top);
            ASSERT_NE(box, nullptr);
            result = box->text();
            box->button(QMessageBox::Ok)->click();
        });
    answer.Start();
    QTest::mouseClick(Child<QPushButton>(&dlg, "1020"), Qt::LeftButton);
    EXPECT_TRUE(answer.Finished());
    EXPECT_EQ(result, QStringLiteral("送信完了しました。"));
    // A successful send closes the dialog, in contrast to the cancelled one above, which had to
    // leave it visible.
    EXPECT_FALSE(dlg.isVisible());
    // The whole file must equal this one line, so a second login or another mechanism would fail
    // the comparison.
    EXPECT_EQ(ReadFileBytes(prefix + ".auth"), "PLAIN\n");
    EXPECT_NE(ReadFileBytes(prefix + ".content").find("~kt2A.png"), std::string::npos);
    EXPECT_TRUE(store->saved.empty()); // asked for at send, never saved unasked
    EXPECT_EQ(SettingsFileBytes().find("secret"), std::string::npos);
}
