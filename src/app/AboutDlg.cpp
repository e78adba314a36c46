#include "app/AboutDlg.h"

#include "platform/Version.h"

#include <QGridLayout>
#include <QIcon>
#include <QLabel>
#include <QPushButton>

CAboutDlg::CAboutDlg(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("100"));
    setWindowTitle(QStringLiteral("彩替 Ｑ丸 のﾊﾞｰｼﾞｮﾝ情報"));
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);

    auto* icon = new QLabel(this);
    icon->setPixmap(QIcon(QStringLiteral(":/qmaru/qmaru.png")).pixmap(32, 32));
    icon->setFixedSize(32, 32);
    auto* version =
        new QLabel(QStringLiteral("彩替 Ｑ丸 Ver ") + QString::fromUtf8(QmaruVersion()), this);
    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setObjectName(QStringLiteral("1"));
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);

    auto* layout = new QGridLayout(this);
    layout->setContentsMargins(18, 16, 10, 10);
    layout->setHorizontalSpacing(16);
    layout->addWidget(icon, 0, 0, Qt::AlignTop);
    layout->addWidget(version, 0, 1, Qt::AlignTop | Qt::AlignLeft);
    layout->setRowStretch(1, 1);
    layout->setRowMinimumHeight(1, 40);
    layout->addWidget(ok, 2, 1, Qt::AlignRight);
    setFixedSize(sizeHint().expandedTo(QSize(260, 140)));
}
