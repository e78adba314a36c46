#include "ui/FileDialogSize.h"

#include "ui/AppSettings.h"

#include <QAbstractFileIconProvider>
#include <QDateTime>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QHeaderView>
#include <QLocale>
#include <QScreen>
#include <QTreeView>

namespace {
// Smaller than this the dialog's own parts overlap; a hand-edited setting
// cannot make it unusable.
constexpr int kMinWidth = 480;
constexpr int kMinHeight = 320;

void WidenColumns(QFileDialog* dialog) {
    auto* tree = dialog->findChild<QTreeView*>(QStringLiteral("treeView"));
    if (!tree || tree->header()->count() < 4) return;
    const QFontMetrics fm(tree->font());
    // The list formats with the system's locale, whatever the program's is.
    const QLocale locale = QLocale::system();
    auto widest = [&fm](const QStringList& texts) {
        int w = 0;
        for (const QString& t : texts)
            w = qMax(w, fm.horizontalAdvance(t));
        return w;
    };
    // The longest texts the list shows: sizes just under a unit step, the
    // types of pictures and folders, a date with two-digit fields everywhere.
    QStringList sizes;
    for (qint64 bytes : {qint64(1023), qint64(1023) * 1024 - 1, qint64(1023) << 30})
        sizes << locale.formattedDataSize(bytes);
    QStringList types;
    if (const QAbstractFileIconProvider* icons = dialog->iconProvider()) {
        for (const char* name : {"a.jpeg", "a.png", "a.bmp", "a.webp", "a.tiff"})
            types << icons->type(QFileInfo(QDir::temp(), QString::fromLatin1(name)));
        types << icons->type(QFileInfo(QDir::tempPath()));
    }
    const QDateTime date(QDate(2026, 12, 28), QTime(23, 58, 58));
    // Room for the header's sort arrow and the cell margins.
    const int pad = 2 * fm.averageCharWidth() + 16;
    QHeaderView* header = tree->header();
    header->resizeSection(1, qMax(header->sectionSize(1), widest(sizes) + pad));
    header->resizeSection(2, qMax(header->sectionSize(2), widest(types) + pad));
    header->resizeSection(3, qMax(header->sectionSize(3),
                                  widest({locale.toString(date, QLocale::ShortFormat)}) + pad));
}
} // namespace

void FitFileDialog(QFileDialog* dialog) {
    QSize size(GetProfileInt(kSettingSection, "FILEDLG_WIDTH", kFileDialogWidth),
               GetProfileInt(kSettingSection, "FILEDLG_HEIGHT", kFileDialogHeight));
    size = size.expandedTo(QSize(kMinWidth, kMinHeight));
    const QWidget* anchor = dialog->parentWidget() ? dialog->parentWidget() : dialog;
    if (const QScreen* screen = anchor->screen())
        size = size.boundedTo(screen->availableGeometry().size());
    dialog->resize(size);
    WidenColumns(dialog);
    QObject::connect(dialog, &QDialog::finished, dialog, [dialog] {
        WriteProfileInt(kSettingSection, "FILEDLG_WIDTH", dialog->width());
        WriteProfileInt(kSettingSection, "FILEDLG_HEIGHT", dialog->height());
    });
}
