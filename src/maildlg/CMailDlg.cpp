/*
 * Keeps one set of values in two places, the public fields and the controls, and moves them across
 * with UpdateData. The constructor fills the fields from the profile, the opener may then change
 * them, and the first show copies them into the controls. Sending copies the controls back, checks
 * them, settles the password, blocks in SendPhoneMail while pumping events, then reports and
 * saves. The connection settings take a separate path: OnSmtpSettings edits copies and writes them
 * to the profile and the password store once its dialog is accepted.
 */
#include "maildlg/CMailDlg.h"

#include "mail/PhoneMail.h"
#include "maildlg/CSmtpSettingsDlg.h"
#include "maildlg/SecretServiceStore.h"
#include "ui/AppCaption.h"
#include "ui/AppSettings.h"
#include "ui/DialogParts.h"
#include "ui/FileDialogSize.h"
#include "ui/FileFilters.h"
#include "ui/FileListJapanese.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFileDialog>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

namespace {

QString Q(const std::string& text) {
    return QString::fromStdString(text);
}

// Hands the same widget back, typed, so that a control can be created and named within the
// constructor's initialiser list.
template <class Widget> Widget* Numbered(Widget* widget, const char* id) {
    widget->setObjectName(QString::fromLatin1(id));
    return widget;
}

QLabel* RightLabel(const char* text, QWidget* parent) {
    auto* label = new QLabel(QString::fromUtf8(text), parent);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return label;
}

// Enter in a one-line edit must neither send nor close the dialog: no button
// is a default button.
QPushButton* PlainButton(const char* text, const char* id, QWidget* parent) {
    auto* button = Numbered(new QPushButton(QString::fromUtf8(text), parent), id);
    // A push button inside a QDialog starts out auto-default, and Enter would then press it;
    // clearing the default flag alone would not prevent that.
    button->setAutoDefault(false);
    button->setDefault(false);
    return button;
}

} // namespace

// Creates and wires the controls, then loads the saved values into the fields only. The controls
// stay unfilled until OnInitDialog, which leaves the opener time to set or replace fields between
// construction and showing.
CMailDlg::CMailDlg(QWidget* parent)
    : QDialog(parent), m_toEdit(Numbered(new QLineEdit(this), "1013")),
      m_currentCheck(Numbered(new QCheckBox(QStringLiteral("現在の編集画像を送信"), this), "1022")),
      m_imageEdit(Numbered(new QLineEdit(this), "1016")),
      m_browseButton(PlainButton("参照", "1017", this)),
      m_bodyEdit(Numbered(new QPlainTextEdit(this), "1015")),
      m_fromEdit(Numbered(new QLineEdit(this), "1019")),
      m_serverEdit(Numbered(new QLineEdit(this), "1018")),
      m_settingsButton(PlainButton("送信設定...", "SmtpSettings", this)),
      m_sendButton(PlainButton("送信", "1020", this)),
      m_cancelButton(PlainButton("ｷｬﾝｾﾙ", "2", this)) {
    setWindowTitle(QStringLiteral("Eﾒｰﾙ送信"));
    m_bodyEdit->setLineWrapMode(QPlainTextEdit::NoWrap);
    // Tab leaves the body for the next control instead of typing a tab character; without this the
    // keyboard order set below would stop here.
    m_bodyEdit->setTabChangesFocus(true);

    auto* top = new QGridLayout;
    top->addWidget(RightLabel("宛先： ", this), 0, 0);
    top->addWidget(m_toEdit, 0, 1, 1, 2);
    top->addWidget(RightLabel("画像： ", this), 1, 0);
    top->addWidget(m_currentCheck, 1, 1, 1, 2);
    top->addWidget(m_imageEdit, 2, 1);
    top->addWidget(m_browseButton, 2, 2);
    top->setColumnStretch(1, 1);

    auto* bottom = new QGridLayout;
    bottom->addWidget(RightLabel("FROM： ", this), 0, 0);
    bottom->addWidget(m_fromEdit, 0, 1);
    bottom->addWidget(RightLabel("(SMTP)ﾒｰﾙｻｰﾊﾞｰ： ", this), 1, 0);
    bottom->addWidget(m_serverEdit, 1, 1, 1, 2);
    bottom->addWidget(m_settingsButton, 2, 2);
    bottom->setColumnStretch(1, 3);
    bottom->setColumnStretch(2, 1);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_sendButton);
    buttons->addSpacing(12);
    buttons->addWidget(m_cancelButton);
    buttons->addStretch();

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(m_bodyEdit, 1);
    layout->addWidget(MakeSeparatorLine(this));
    layout->addLayout(bottom);
    layout->addWidget(MakeSeparatorLine(this));
    layout->addLayout(buttons);
    resize(340, 400);

    // Each pair starts with the control that ended the pair before, making one chain; a new
    // control has to be put in by splitting a pair.
    setTabOrder(m_toEdit, m_currentCheck);
    setTabOrder(m_currentCheck, m_imageEdit);
    setTabOrder(m_imageEdit, m_browseButton);
    setTabOrder(m_browseButton, m_bodyEdit);
    setTabOrder(m_bodyEdit, m_fromEdit);
    setTabOrder(m_fromEdit, m_serverEdit);
    setTabOrder(m_serverEdit, m_settingsButton);
    setTabOrder(m_settingsButton, m_sendButton);
    setTabOrder(m_sendButton, m_cancelButton);

    connect(m_browseButton, &QPushButton::clicked, this, &CMailDlg::OnBrowse);
    connect(m_settingsButton, &QPushButton::clicked, this, &CMailDlg::OnSmtpSettings);
    connect(m_sendButton, &QPushButton::clicked, this, &CMailDlg::OnSend);
    connect(m_cancelButton, &QPushButton::clicked, this, &CMailDlg::reject);

    m_strSmtpServer = GetProfileString(kEmailSection, "SMTP", "");
    m_strTo = GetProfileString(kEmailSection, "TO", "");
    m_strFrom = GetProfileString(kEmailSection, "FROM", "");
    m_strImageFile = GetProfileString(kEmailSection, "IMGFILE", "");
    m_strBody = GetProfileString(kEmailSection, "BODY", kDefaultMailBody);
    m_nSmtpPort = unsigned(GetProfileInt(kEmailSection, "PORT", 0));
    // The cast above turns a negative number into a huge one, so this one test catches both ends:
    // a stored -1 becomes 4294967295 and, like 70000, falls back to 0, the usual port.
    if (m_nSmtpPort > 65535) m_nSmtpPort = 0;
    // An unknown name in the profile counts as no encryption, the same as a missing key.
    if (!ParseSmtpSecurity(GetProfileString(kEmailSection, "SECURITY", "none"), m_smtpSecurity))
        m_smtpSecurity = SmtpSecurity::kNone;
    m_strSmtpUser = GetProfileString(kEmailSection, "USER", "");
    m_passwordStore = std::make_shared<CSecretServiceStore>();
}

void CMailDlg::showEvent(QShowEvent* event) {
    // Fills the controls once, at the first show the program asks for. Spontaneous shows come from
    // the window system, for instance on restoring a minimised window; filling again then would
    // overwrite what the user has typed.
    if (!m_bInitialized && !event->spontaneous()) {
        m_bInitialized = true;
        OnInitDialog();
    }
    QDialog::showEvent(event);
}

void CMailDlg::OnInitDialog() {
    // With no phone image there is nothing for the check box to send, so it is cleared and locked.
    // This has to come before UpdateData, which copies the flag into the box.
    if (m_strCurrentImagePath.empty()) {
        m_currentCheck->setEnabled(false);
        m_bSendCurrentImage = false;
    }
    UpdateData(false);
    m_toEdit->setFocus();
}

// Moves all six values in one direction. Passing false replaces everything typed since the last
// copy, so it belongs before the user starts editing; passing true has to come before any code
// that reads the fields as the user's current input.
void CMailDlg::UpdateData(bool saveAndValidate) {
    if (saveAndValidate) {
        m_strBody = m_bodyEdit->toPlainText().toStdString();
        m_strFrom = m_fromEdit->text().toStdString();
        m_strImageFile = m_imageEdit->text().toStdString();
        m_strSmtpServer = m_serverEdit->text().toStdString();
        m_strTo = m_toEdit->text().toStdString();
        m_bSendCurrentImage = m_currentCheck->isChecked();
    } else {
        m_bodyEdit->setPlainText(Q(m_strBody));
        m_fromEdit->setText(Q(m_strFrom));
        m_imageEdit->setText(Q(m_strImageFile));
        m_serverEdit->setText(Q(m_strSmtpServer));
        m_toEdit->setText(Q(m_strTo));
        m_currentCheck->setChecked(m_bSendCurrentImage);
    }
}

void CMailDlg::OnBrowse() {
    const QString folder = m_strInitialFolder.empty() ? QDir::homePath() : Q(m_strInitialFolder);
    QFileDialog dialog(this, QStringLiteral("携帯画像ファイルの選択"), folder);
    // Qt's own dialog shows each type's description as written.
    dialog.setOptions(QFileDialog::DontUseNativeDialog | QFileDialog::HideNameFilterDetails);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    QStringList filters;
    for (const std::string& f :
         NameFiltersFromText("携帯画像ファイル (*.jpg;*.png)|*.jpg;*.jpeg;*.png|"
                             "JPEG (*.jpg;*.jpeg)|*.jpg;*.jpeg|PNG (*.png)|*.png|"
                             "すべてのファイル (*.*)|*.*||"))
        filters << Q(f);
    dialog.setNameFilters(filters);
    // value(0) gives an empty string for an empty list, where an index would be out of range.
    dialog.selectNameFilter(filters.value(0));
    ListFilesInJapanese(&dialog);
    FitFileDialog(&dialog);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return;
    // Only the picture's edit changes: what the user typed elsewhere stays.
    m_strImageFile = dialog.selectedFiles().first().toStdString();
    m_imageEdit->setText(Q(m_strImageFile));
}

// Goes from cheap checks to the blocking call: copy the controls, check the form, get the
// password, send. A form problem or a cancelled password question returns before anything is sent
// or saved, with the dialog still open.
void CMailDlg::OnSend() {
    // Events are handled during the send, so this slot could be entered again before the first
    // call has returned.
    if (m_bSending) return;
    WaitCursor wait;
    UpdateData(true);

    MailFormFields form;
    form.to = m_strTo;
    form.body = m_strBody;
    form.smtpServer = m_strSmtpServer;
    form.from = m_strFrom;
    form.imageFile = m_strImageFile;
    form.currentImagePath = m_strCurrentImagePath;
    form.currentImageName = m_strCurrentImageName;
    form.sendCurrentImage = m_bSendCurrentImage;
    // An empty text means the form is in order; otherwise the text is the message to show.
    const std::string problem = CheckMailForm(form);
    if (!problem.empty()) {
        ShowMessage(problem, QMessageBox::Warning);
        return;
    }

    // Asked after the form check, so nobody types a password for a form that is then turned down.
    // An empty user name means no login, and the request's login is left as it was made.
    if (!m_strSmtpUser.empty() && !EnsurePassword()) return;
    PhoneMailRequest request = MailRequestFromForm(form, m_nSmtpPort);
    request.security = m_smtpSecurity;
    if (!m_strSmtpUser.empty()) request.login = {m_strSmtpUser, m_strSmtpPassword};

    // Disabled while the client blocks: the pump keeps the window painted,
    // and nothing the user does can start a second send or close the dialog.
    m_bSending = true;
    setEnabled(false);
    SmtpWaitOptions options;
    options.timeoutMs = m_nSmtpTimeoutMs;
    // Handles the events that are waiting, for at most about 20 ms a call, so that control soon
    // returns to the client.
    options.pump = [] { QCoreApplication::processEvents(QEventLoop::AllEvents, 20); };
    const MailSendResult result = SendPhoneMail(request, options);
    // Must come before the message box: it is a child of this dialog, and a child of a disabled
    // widget is disabled too, so its OK button could not be pressed.
    setEnabled(true);
    m_bSending = false;

    // A failed send keeps the dialog and all that was typed (this run's
    // password too), so the user can mend what the message names and retry.
    ShowMessage(result.text, result.accepted ? QMessageBox::Information : QMessageBox::Warning);
    // Runs after a refused mail as well, so the texts survive even if the user then gives up and
    // closes the dialog.
    SaveSettings();
    if (result.accepted) accept();
}

void CMailDlg::reject() {
    // The window's close button still reaches a disabled dialog.
    if (m_bSending) return;
    QDialog::reject();
}

void CMailDlg::ShowMessage(const std::string& text, int icon) {
    // Override cursors form a stack. OnSend's wait cursor is still on it, so an arrow is pushed
    // for the time of the box and popped afterwards; each push needs its own restore.
    QApplication::setOverrideCursor(Qt::ArrowCursor);
    QMessageBox box(QMessageBox::Icon(icon), AppCaption(), Q(text), QMessageBox::Ok, this);
    box.exec();
    QApplication::restoreOverrideCursor();
}

// Writes the fields, not the controls, so it saves what OnSend last copied. Port, security and
// user are written by OnSmtpSettings instead, and the check box is not saved at all.
void CMailDlg::SaveSettings() const {
    WriteProfileString(kEmailSection, "BODY", m_strBody);
    WriteProfileString(kEmailSection, "FROM", m_strFrom);
    WriteProfileString(kEmailSection, "IMGFILE", m_strImageFile);
    WriteProfileString(kEmailSection, "SMTP", m_strSmtpServer);
    WriteProfileString(kEmailSection, "TO", m_strTo);
}

// Reads the control rather than m_strSmtpServer, because the settings can be opened before a send
// has copied a newly typed server. The port is dropped, so changing only the port still finds the
// same saved password. Text that cannot be split serves as the key whole.
std::string CMailDlg::PasswordHost() const {
    std::string host;
    unsigned port = 0;
    const std::string server = m_serverEdit->text().toStdString();
    return SplitServerAndPort(server, host, port, 0) ? host : server;
}

// Tries this run's password, then the store, then the user, and leaves the result in
// m_strSmtpPassword for OnSend. An empty password counts as none at each lookup, so an empty
// answer given with OK lets this send go on but is asked for again at the next.
bool CMailDlg::EnsurePassword() {
    if (!m_strSmtpPassword.empty()) return true;
    if (m_passwordStore &&
        m_passwordStore->Load(PasswordHost(), m_strSmtpUser, m_strSmtpPassword) &&
        !m_strSmtpPassword.empty())
        return true;
    QApplication::setOverrideCursor(Qt::ArrowCursor);
    QInputDialog ask(this);
    ask.setWindowTitle(AppCaption());
    ask.setLabelText(Q(m_strSmtpUser + " のパスワード："));
    ask.setTextEchoMode(QLineEdit::Password);
    ask.setOkButtonText(QStringLiteral("OK"));
    ask.setCancelButtonText(QStringLiteral("ｷｬﾝｾﾙ"));
    const bool ok = ask.exec() == QDialog::Accepted;
    // Restored before the answer is looked at, so cancelling leaves the cursor stack balanced too.
    QApplication::restoreOverrideCursor();
    if (!ok) return false;
    // Kept for this run only: saving is the settings dialog's choice.
    m_strSmtpPassword = ask.textValue().toStdString();
    return true;
}

void CMailDlg::OnSmtpSettings() {
    CSmtpSettingsDlg settings(this);
    settings.m_nPort = m_nSmtpPort;
    settings.m_security = m_smtpSecurity;
    settings.m_strUser = m_strSmtpUser;
    std::string saved;
    // Does two jobs: the box starts ticked just when the store holds a password for this user, and
    // the lookup leaves that password in `saved` for the next statement. With no user or no store,
    // `saved` stays empty.
    settings.m_bSavePassword = !m_strSmtpUser.empty() && m_passwordStore &&
                               m_passwordStore->Load(PasswordHost(), m_strSmtpUser, saved) &&
                               !saved.empty();
    settings.m_strPassword = m_strSmtpPassword.empty() ? saved : m_strSmtpPassword;
    settings.UpdateData(false);
    if (settings.exec() != QDialog::Accepted) return;

    // Taken before the fields are overwritten, since the store entry of a replaced user is found
    // by the old name.
    const std::string oldUser = m_strSmtpUser;
    m_nSmtpPort = settings.m_nPort;
    m_smtpSecurity = settings.m_security;
    m_strSmtpUser = settings.m_strUser;
    m_strSmtpPassword = settings.m_strPassword;
    WriteProfileInt(kEmailSection, "PORT", int(m_nSmtpPort));
    WriteProfileString(kEmailSection, "SECURITY", SmtpSecurityName(m_smtpSecurity));
    WriteProfileString(kEmailSection, "USER", m_strSmtpUser);

    // SetPasswordStore may have been given null; the settings are kept by now, and only the
    // password's saving is skipped.
    if (!m_passwordStore) return;
    const std::string host = PasswordHost();
    if (!oldUser.empty() && oldUser != m_strSmtpUser) m_passwordStore->Forget(host, oldUser);
    if (m_strSmtpUser.empty()) return;
    // Unticking the box removes a password saved earlier, as does emptying the password field. If
    // saving fails, the password still serves for this run.
    if (!settings.m_bSavePassword || m_strSmtpPassword.empty()) {
        m_passwordStore->Forget(host, m_strSmtpUser);
    } else if (!m_passwordStore->Save(host, m_strSmtpUser, m_strSmtpPassword)) {
        ShowMessage("パスワードを保存できませんでした。送信のたびに入力してください。",
                    QMessageBox::Warning);
    }
}
