// "Eﾒｰﾙ送信" (dialog 138): recipients, body, SMTP server and sender, and the
// picture to attach, either the current phone image or a chosen file. The
// send button checks the form, sends one mail through SendPhoneMail, shows the
// result and saves the texts in the EMAIL section; it closes the dialog only
// when the mail was accepted.
//
// "送信設定..." opens the connection settings (port, security, login); they
// live in the EMAIL section, a saved password in the desktop's secret store.
// Without a saved one, a login's password is asked for at send.
//
// The opener sets m_strCurrentImagePath (a file it owns and deletes after the
// dialog has closed; "" when there is no phone image), m_strCurrentImageName
// (the name the phone image is attached under) and m_strInitialFolder before
// running the dialog.
#pragma once

#include "mail/SmtpSecurity.h"

#include <QDialog>

#include <memory>
#include <string>

class IPasswordStore;
class QCheckBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

class CMailDlg : public QDialog {
    Q_OBJECT
  public:
    // Reads the EMAIL values; the check box starts set.
    explicit CMailDlg(QWidget* parent = nullptr);

    std::string m_strCurrentImagePath;
    std::string m_strCurrentImageName;
    std::string m_strInitialFolder;
    std::string m_strBody;           // edit 1015
    std::string m_strFrom;           // edit 1019
    std::string m_strImageFile;      // edit 1016
    std::string m_strSmtpServer;     // edit 1018
    std::string m_strTo;             // edit 1013
    bool m_bSendCurrentImage = true; // check box 1022
    // From "送信設定" (EMAIL keys PORT, SECURITY, USER). Port 0: the usual
    // port of the security; a port in the server field wins over both.
    unsigned m_nSmtpPort = 0;
    SmtpSecurity m_smtpSecurity = SmtpSecurity::kNone;
    std::string m_strSmtpUser;
    // The password of this run: typed in the settings or at send, or loaded
    // from the store. Never written to the settings file.
    std::string m_strSmtpPassword;
    // Longest wait for the connection and for each reply.
    int m_nSmtpTimeoutMs = 60000;

    // Controls to fields (true) or fields to controls (false).
    void UpdateData(bool saveAndValidate);
    void OnBrowse();
    void OnSend();
    void OnSmtpSettings();
    // The store for saved passwords; the desktop's own unless a test sets another.
    void SetPasswordStore(std::shared_ptr<IPasswordStore> store) {
        m_passwordStore = std::move(store);
    }
    bool IsSending() const { return m_bSending; }

  public slots:
    void reject() override;

  protected:
    void showEvent(QShowEvent* event) override;

  private:
    void OnInitDialog();
    // A box with the application's title, an OK button and a QMessageBox::Icon.
    void ShowMessage(const std::string& text, int icon);
    void SaveSettings() const;
    // The server field's host, the key of a saved password.
    std::string PasswordHost() const;
    // The password for a login: this run's, the saved one, or asked for;
    // false when the user cancels the question.
    bool EnsurePassword();

    QLineEdit* m_toEdit;
    QCheckBox* m_currentCheck;
    QLineEdit* m_imageEdit;
    QPushButton* m_browseButton;
    QPlainTextEdit* m_bodyEdit;
    QLineEdit* m_fromEdit;
    QLineEdit* m_serverEdit;
    QPushButton* m_settingsButton;
    QPushButton* m_sendButton;
    QPushButton* m_cancelButton;
    bool m_bInitialized = false;
    bool m_bSending = false;
    std::shared_ptr<IPasswordStore> m_passwordStore;
};
