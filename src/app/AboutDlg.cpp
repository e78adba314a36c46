/*
 * Builds two dialogs: the About box, put together entirely in the CAboutDlg constructor, and a
 * licence viewer that ShowLicenceText creates, runs and destroys in one call. The constructor
 * fills its credits label from CreditsText, which turns the kCredits table into text. The button
 * for the full licence calls ShowLicenceText with the About box as parent, so the viewer opens on
 * top and control returns to the box once it closes.
 */
#include "app/AboutDlg.h"

#include "platform/Version.h"

#include <QDialog>
#include <QFile>
#include <QFontDatabase>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
// What the program and its shipped plug-ins link, with the licence of each.
// A library added to the build gets a line here.
struct Credit {
    const char* name;
    const char* licence;
};
constexpr Credit kCredits[] = {
    {"libimagequant", "GPL-3.0-or-later"},
    {"libjpeg-turbo", "IJG, BSD-3-Clause, Zlib"},
    {"libpng", "libpng License"},
    {"zlib", "Zlib"},
    {"OpenSSL 3", "Apache-2.0"},
    {"libsecret", "LGPL-2.1-or-later"},
    {"libexif", "LGPL-2.1-or-later"},
    {"Little CMS 2", "MIT"},
    {"libgomp (GCC)", "GPL-3.0-or-later WITH GCC-exception-3.1"},
    {"giflib (GIF プラグイン)", "MIT"},
    {"libtiff (TIFF プラグイン)", "libtiff License"},
    {"libwebp (WebP プラグイン)", "BSD-3-Clause"},
    {"libheif (HEIC/AVIF プラグイン)", "LGPL-3.0-or-later"},
};

QString CreditsText() {
    // qVersion() reports the Qt loaded at run time, which can be newer than the one the program
    // was built against.
    QString text = QStringLiteral("使用しているライブラリ:\n  Qt %1 — LGPL-3.0-only")
                       .arg(QString::fromLatin1(qVersion()));
    // Each entry brings its own leading line break, so the text ends without an empty line. The
    // zlib row, for example, adds a new line reading "  zlib — Zlib".
    for (const Credit& c : kCredits)
        text += QStringLiteral("\n  %1 — %2")
                    .arg(QString::fromUtf8(c.name), QString::fromUtf8(c.licence));
    return text;
}
} // namespace

void ShowLicenceText(QWidget* parent) {
    QDialog dialog(parent);
    dialog.setObjectName(QStringLiteral("LicenceText"));
    dialog.setWindowTitle(QStringLiteral("使用許諾 (GPL-3.0-or-later)"));
    dialog.setWindowFlags(dialog.windowFlags() & ~Qt::WindowContextHelpButtonHint);
    auto* text = new QPlainTextEdit(&dialog);
    text->setReadOnly(true);
    text->setLineWrapMode(QPlainTextEdit::NoWrap);
    // The width worked out below counts on every character being as wide as an M, which holds only
    // for a fixed-pitch font.
    text->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    QFile file(QStringLiteral(":/qmaru/LICENSE"));
    if (file.open(QIODevice::ReadOnly))
        text->setPlainText(QString::fromUtf8(file.readAll()));
    else
        text->setPlainText(
            QStringLiteral("使用許諾書を読み込めませんでした。\n"
                           "https://www.gnu.org/licenses/gpl-3.0.html をご覧ください。"));
    auto* closeButton = new QPushButton(QStringLiteral("閉じる"), &dialog);
    closeButton->setDefault(true);
    QObject::connect(closeButton, &QPushButton::clicked, &dialog, &QDialog::accept);
    auto* layout = new QVBoxLayout(&dialog);
    layout->addWidget(text);
    layout->addWidget(closeButton, 0, Qt::AlignRight);
    // Wide enough for the licence's 80-column lines.
    const int columns = text->fontMetrics().horizontalAdvance(QString(82, QLatin1Char('M')));
    dialog.resize(columns + 60, 560);
    // Blocks until the viewer is closed; only then may the dialog on the stack, and the child
    // widgets it owns, go away.
    dialog.exec();
}

CAboutDlg::CAboutDlg(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("100"));
    setWindowTitle(QStringLiteral("彩替 Ｑ丸 のﾊﾞｰｼﾞｮﾝ情報"));
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);

    auto* icon = new QLabel(this);
    icon->setPixmap(QIcon(QStringLiteral(":/qmaru/qmaru.png")).pixmap(32, 32));
    icon->setFixedSize(32, 32);
    auto* version =
        new QLabel(QStringLiteral("彩替 Ｑ丸 Ver ") + QString::fromUtf8(QmaruVersion()), this);
    auto* copyright = new QLabel(QStringLiteral("Copyright (C) 2026 彩替 Ｑ丸 の開発者"), this);
    auto* licence =
        new QLabel(QStringLiteral("このプログラムはフリーソフトウェアです。GNU 一般公衆利用許諾書 "
                                  "バージョン 3 またはそれ以降 (GPL-3.0-or-later) の条件の下で"
                                  "再頒布・改変できます。無保証です。使用許諾書の全文は"
                                  "「使用許諾」ボタンで表示できます。"),
                   this);
    licence->setObjectName(QStringLiteral("licence"));
    licence->setWordWrap(true);
    auto* credits = new QLabel(CreditsText(), this);
    credits->setObjectName(QStringLiteral("credits"));
    credits->setTextInteractionFlags(Qt::TextSelectableByMouse);

    auto* showLicence = new QPushButton(QStringLiteral("使用許諾(&L)..."), this);
    showLicence->setObjectName(QStringLiteral("showLicence"));
    // Push buttons in a dialog are auto-default, so Enter would press this one while it has the
    // focus. Without that, Enter goes to OK.
    showLicence->setAutoDefault(false);
    connect(showLicence, &QPushButton::clicked, this, [this] { ShowLicenceText(this); });
    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setObjectName(QStringLiteral("1"));
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);

    // Created without a parent; addLayout below hands it to the grid.
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(showLicence);
    buttons->addStretch(1);
    buttons->addWidget(ok);

    auto* layout = new QGridLayout(this);
    layout->setContentsMargins(18, 16, 12, 12);
    layout->setHorizontalSpacing(16);
    layout->setVerticalSpacing(8);
    layout->addWidget(icon, 0, 0, 2, 1, Qt::AlignTop);
    layout->addWidget(version, 0, 1, Qt::AlignTop | Qt::AlignLeft);
    layout->addWidget(copyright, 1, 1, Qt::AlignTop | Qt::AlignLeft);
    layout->addWidget(licence, 2, 1);
    layout->addWidget(credits, 3, 1, Qt::AlignTop | Qt::AlignLeft);
    // Row 4 holds no widget and serves only as a gap above the buttons.
    layout->setRowMinimumHeight(4, 6);
    layout->addLayout(buttons, 5, 0, 1, 2);
    // The wrapped notice takes the credits' width, so the box stays compact.
    licence->setMinimumWidth(qMax(credits->sizeHint().width(), 360));
    // Keeps the dialog at the layout's size hint, so the user cannot resize it.
    layout->setSizeConstraint(QLayout::SetFixedSize);
}
