/*
 * Asks for a custom width and height and hands them back once both are valid. RunCustomSizeDialog
 * puts the starting numbers into the dialog's members, showEvent writes them into the edits, and
 * accept reads them back through UpdateData. Each side is parsed and range-checked by
 * ExchangeSide, which reports a problem and returns the user to the field at fault. The caller's
 * numbers change only after an accepted dialog.
 */
#include "app/dialogs/CCustomSizeDlg.h"
#include "ui/DialogParts.h"

#include "app/dialogs/CUpDownCtrl.h"
#include "ui/AppCaption.h"

#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QShowEvent>

namespace {

QLineEdit* MakeSideEdit(const char* id, QWidget* parent) {
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(QString::fromLatin1(id));
    edit->setFixedWidth(70);
    return edit;
}

// Digits only, with blanks around them allowed; a sign or any other character
// is not an unsigned number. A number too long for 32 bits still counts as a
// number, so that it draws the range message rather than the parse message.
enum class SideText { NotNumber, Number };
SideText ParseUnsigned(const QString& text, unsigned long long* value) {
    const QString t = text.trimmed();
    if (t.isEmpty()) return SideText::NotNumber;
    unsigned long long v = 0;
    for (QChar c : t) {
        if (c < u'0' || c > u'9') return SideText::NotNumber;
        // Stops growing once past 32 bits, so a long run of digits cannot wrap round to a small
        // number that passes the range check. The largest value reached is 4294967295 * 10 + 9,
        // which fits 64 bits. The remaining characters are still tested for being digits.
        v = v > 0xFFFFFFFFull ? v : v * 10 + (c.unicode() - u'0');
    }
    *value = v;
    return SideText::Number;
}

} // namespace

CCustomSizeDlg::CCustomSizeDlg(QWidget* parent)
    : QDialog(parent), m_widthEdit(MakeSideEdit("1004", this)),
      m_heightEdit(MakeSideEdit("1005", this)), m_widthUpDown(new CUpDownCtrl(m_widthEdit, this)),
      m_heightUpDown(new CUpDownCtrl(m_heightEdit, this)) {
    setWindowTitle(QStringLiteral("カスタムサイズの定義"));
    m_widthUpDown->setObjectName(QStringLiteral("1006"));
    m_heightUpDown->setObjectName(QStringLiteral("1007"));
    // The range goes to the up-down controls; typed text is checked against the same limits in
    // ExchangeSide.
    m_widthUpDown->SetRange(kMinSide, kMaxSide);
    m_heightUpDown->SetRange(kMinSide, kMaxSide);

    auto* fields = new QHBoxLayout;
    fields->addWidget(new QLabel(QStringLiteral("幅："), this));
    fields->addWidget(m_widthEdit);
    fields->addWidget(m_widthUpDown);
    fields->addSpacing(12);
    fields->addWidget(new QLabel(QStringLiteral("高さ："), this));
    fields->addWidget(m_heightEdit);
    fields->addWidget(m_heightUpDown);

    QFrame* line = MakeSeparatorLine(this);

    setTabOrder(m_widthEdit, m_heightEdit);
    QHBoxLayout* buttons = MakeOkCancelRow(this, m_heightEdit);

    auto* layout = new QVBoxLayout(this);
    layout->addSpacing(10);
    layout->addLayout(fields);
    layout->addSpacing(20);
    layout->addWidget(line);
    layout->addLayout(buttons);
}

void CCustomSizeDlg::showEvent(QShowEvent* event) {
    // Spontaneous show events come from the window system, as when a minimized window is restored.
    // Filling the edits then would throw away what the user has typed.
    if (!event->spontaneous()) {
        m_widthEdit->setText(QString::number(m_nWidth));
        m_heightEdit->setText(QString::number(m_nHeight));
        m_widthEdit->setFocus();
        m_widthEdit->selectAll();
    }
    QDialog::showEvent(event);
}

// Writes `value` only when the text passes. Otherwise it shows the message and, once that is
// closed, selects the whole text so that typing replaces it.
bool CCustomSizeDlg::ExchangeSide(QLineEdit* edit, unsigned int* value) {
    unsigned long long v = 0;
    QString problem;
    if (ParseUnsigned(edit->text(), &v) == SideText::NotNumber)
        problem = QStringLiteral("正の整数を入力してください。");
    else if (v < kMinSide || v > kMaxSide)
        problem =
            QStringLiteral("%1 から %2 までの整数を入力してください。").arg(kMinSide).arg(kMaxSide);
    if (problem.isEmpty()) {
        *value = unsigned(v);
        return true;
    }
    QMessageBox box(QMessageBox::Warning, AppCaption(), problem, QMessageBox::Ok, this);
    box.exec();
    edit->setFocus();
    edit->selectAll();
    return false;
}

bool CCustomSizeDlg::UpdateData() {
    unsigned int width = 0;
    unsigned int height = 0;
    // The width is checked first and a failure skips the height, so one message appears at a time.
    // The locals keep the members unchanged until both sides pass.
    if (!ExchangeSide(m_widthEdit, &width) || !ExchangeSide(m_heightEdit, &height)) return false;
    m_nWidth = width;
    m_nHeight = height;
    return true;
}

// The dialog stays open while a side is invalid, because the base accept, which closes it, is not
// reached.
void CCustomSizeDlg::accept() {
    if (UpdateData()) QDialog::accept();
}

bool RunCustomSizeDialog(QWidget* parent, int* width, int* height) {
    CCustomSizeDlg dlg(parent);
    // Negative input becomes 0 before the cast; -5 would otherwise appear in the edit as
    // 4294967291.
    dlg.m_nWidth = unsigned(std::max(*width, 0));
    dlg.m_nHeight = unsigned(std::max(*height, 0));
    if (dlg.exec() != QDialog::Accepted) return false;
    *width = int(dlg.m_nWidth);
    *height = int(dlg.m_nHeight);
    return true;
}
