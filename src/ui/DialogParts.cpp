/*
 * Shared pieces for laying out dialogs: a wait cursor tied to a scope, a sunken rule, and a button
 * row whose clicks end the dialog.
 */
#include "ui/DialogParts.h"

#include <QApplication>
#include <QDialog>
#include <QFrame>
#include <QHBoxLayout>
#include <QPushButton>

WaitCursor::WaitCursor() {
    // Qt stacks override cursors, so each set needs its own restore, and nested objects unwind in
    // order.
    QApplication::setOverrideCursor(Qt::WaitCursor);
}
WaitCursor::~WaitCursor() {
    QApplication::restoreOverrideCursor();
}

QFrame* MakeSeparatorLine(QWidget* parent) {
    auto* line = new QFrame(parent);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    return line;
}

QHBoxLayout* MakeOkCancelRow(QDialog* dialog, QWidget* lastField) {
    auto* ok = new QPushButton(QStringLiteral("OK"), dialog);
    ok->setObjectName(QStringLiteral("1"));
    ok->setDefault(true);
    auto* cancel = new QPushButton(QStringLiteral("ｷｬﾝｾﾙ"), dialog);
    cancel->setObjectName(QStringLiteral("2"));
    QObject::connect(ok, &QPushButton::clicked, dialog, &QDialog::accept);
    QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    buttons->addStretch();
    // Both ends of a tab link must share a window, so `lastField` has to be inside `dialog`
    // already.
    QWidget::setTabOrder(lastField, ok);
    QWidget::setTabOrder(ok, cancel);
    return buttons;
}
