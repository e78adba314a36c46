// "送信設定": how the mail dialog reaches its server (port, security) and the
// login it uses. Only a form: the mail dialog reads and keeps the values.
#pragma once

#include "mail/SmtpSecurity.h"

#include <QDialog>

#include <string>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QSpinBox;

class CSmtpSettingsDlg : public QDialog {
    Q_OBJECT
  public:
    explicit CSmtpSettingsDlg(QWidget* parent = nullptr);

    unsigned m_nPort = 0; // 0: the security's usual port
    SmtpSecurity m_security = SmtpSecurity::kNone;
    std::string m_strUser;
    std::string m_strPassword;
    bool m_bSavePassword = false;

    // Controls to fields (true) or fields to controls (false).
    void UpdateData(bool saveAndValidate);

  public slots:
    void accept() override;

  private:
    QSpinBox* m_portSpin;
    QComboBox* m_securityCombo;
    QLineEdit* m_userEdit;
    QLineEdit* m_passwordEdit;
    QCheckBox* m_saveCheck;
};
