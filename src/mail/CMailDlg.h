// "Eﾒｰﾙ送信" (dialog 138): recipients, body, SMTP server and sender, and the
// picture to attach, either the current phone image or a chosen file. The
// send button checks the form, sends one mail through SendPhoneMail, shows the
// result, saves the texts in the EMAIL section and closes the dialog.
//
// The opener sets m_strCurrentImagePath (a file it owns and deletes after the
// dialog has closed; "" when there is no phone image) and m_strInitialFolder
// before running the dialog.
#pragma once

#include <QDialog>

#include <string>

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
    std::string m_strInitialFolder;
    std::string m_strBody;           // edit 1015
    std::string m_strFrom;           // edit 1019
    std::string m_strImageFile;      // edit 1016
    std::string m_strSmtpServer;     // edit 1018
    std::string m_strTo;             // edit 1013
    bool m_bSendCurrentImage = true; // check box 1022
    // Not a control: the mail always goes to port 25; tests point it elsewhere.
    unsigned m_nSmtpPort = 25;
    // Longest wait for the connection and for each reply.
    int m_nSmtpTimeoutMs = 60000;

    // Controls to fields (true) or fields to controls (false).
    void UpdateData(bool saveAndValidate);
    void OnBrowse();
    void OnSend();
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

    QLineEdit* m_toEdit;
    QCheckBox* m_currentCheck;
    QLineEdit* m_imageEdit;
    QPushButton* m_browseButton;
    QPlainTextEdit* m_bodyEdit;
    QLineEdit* m_fromEdit;
    QLineEdit* m_serverEdit;
    QPushButton* m_sendButton;
    QPushButton* m_cancelButton;
    bool m_bInitialized = false;
    bool m_bSending = false;
};
