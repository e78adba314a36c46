/*
 * Shows the connection values and hands them back through public fields. The caller sets the
 * fields, calls UpdateData(false), runs the dialog and reads the fields only when it was accepted.
 * OK copies the controls into the fields and checks them before closing; cancelling copies
 * nothing.
 */
#include "maildlg/CSmtpSettingsDlg.h"

#include "ui/AppCaption.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace {
// In the order of SmtpSecurity.
const char* const kSecurityTexts[] = {"なし", "STARTTLS", "SSL/TLS"};
} // namespace

CSmtpSettingsDlg::CSmtpSettingsDlg(QWidget* parent)
    : QDialog(parent), m_portSpin(new QSpinBox(this)), m_securityCombo(new QComboBox(this)),
      m_userEdit(new QLineEdit(this)), m_passwordEdit(new QLineEdit(this)),
      m_saveCheck(new QCheckBox(QStringLiteral("パスワードを保存する"), this)) {
    setWindowTitle(QStringLiteral("送信設定"));
    m_portSpin->setObjectName(QStringLiteral("port"));
    // The minimum has to stay 0, as a spin box shows its special text only at its minimum; 65535
    // is the highest TCP port.
    m_portSpin->setRange(0, 65535);
    // 0 stands for the usual port of the chosen security (25, 587 or 465).
    m_portSpin->setSpecialValueText(QStringLiteral("標準"));
    m_securityCombo->setObjectName(QStringLiteral("security"));
    // The row number doubles as the SmtpSecurity value: UpdateData casts one to the other in both
    // directions. A new security kind therefore needs its text at the matching place in the table.
    for (const char* text : kSecurityTexts)
        m_securityCombo->addItem(QString::fromUtf8(text));
    m_userEdit->setObjectName(QStringLiteral("user"));
    m_passwordEdit->setObjectName(QStringLiteral("password"));
    m_passwordEdit->setEchoMode(QLineEdit::Password);
    m_saveCheck->setObjectName(QStringLiteral("savePassword"));

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("ポート："), m_portSpin);
    form->addRow(QStringLiteral("暗号化："), m_securityCombo);
    form->addRow(QStringLiteral("ユーザー名："), m_userEdit);
    form->addRow(QStringLiteral("パスワード："), m_passwordEdit);
    form->addRow(QString(), m_saveCheck);

    auto* note =
        new QLabel(QStringLiteral("ユーザー名を入れるとログインします（暗号化が必要です）。\n"
                                  "パスワードを保存しないときは送信のたびに尋ねます。"),
                   this);
    note->setWordWrap(true);

    auto* buttons = new QDialogButtonBox(this);
    // The roles, not the texts, decide which signal a button sends: AcceptRole leads to accept()
    // below, RejectRole to a plain close.
    buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
    buttons->addButton(QStringLiteral("ｷｬﾝｾﾙ"), QDialogButtonBox::RejectRole);
    connect(buttons, &QDialogButtonBox::accepted, this, &CSmtpSettingsDlg::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &CSmtpSettingsDlg::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(note);
    layout->addWidget(buttons);
}

// Copies all five values one way. The casts on the security rely on the combo's rows standing in
// enum order, so that row 0 is kNone.
void CSmtpSettingsDlg::UpdateData(bool saveAndValidate) {
    if (saveAndValidate) {
        m_nPort = unsigned(m_portSpin->value());
        m_security = SmtpSecurity(m_securityCombo->currentIndex());
        m_strUser = m_userEdit->text().toStdString();
        m_strPassword = m_passwordEdit->text().toStdString();
        m_bSavePassword = m_saveCheck->isChecked();
    } else {
        m_portSpin->setValue(int(m_nPort));
        m_securityCombo->setCurrentIndex(int(m_security));
        m_userEdit->setText(QString::fromStdString(m_strUser));
        m_passwordEdit->setText(QString::fromStdString(m_strPassword));
        m_saveCheck->setChecked(m_bSavePassword);
    }
}

// Overrides the closing step so that OK can be refused. The fields are filled first because the
// check reads them; on a refusal they keep the new values, but the dialog stays open and the user
// can correct the controls.
void CSmtpSettingsDlg::accept() {
    UpdateData(true);
    // Said here rather than at send: a login over なし would only be refused then.
    if (!m_strUser.empty() && m_security == SmtpSecurity::kNone) {
        QMessageBox::warning(this, AppCaption(),
                             QStringLiteral("ユーザー名を入れたときは、暗号化を STARTTLS か "
                                            "SSL/TLS にしてください。パスワードは暗号化しない"
                                            "接続では送りません。"));
        return;
    }
    QDialog::accept();
}
