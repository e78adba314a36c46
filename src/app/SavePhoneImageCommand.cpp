#include "app/SavePhoneImageCommand.h"

#include "phone/PhoneImageResultFile.h"
#include "platform/Paths.h"
#include "ui/AppCaption.h"
#include "ui/FileDialogSize.h"
#include "ui/FileListJapanese.h"

#include <QDir>
#include <QFileDialog>
#include <QMessageBox>

namespace {

// The dialog shows each description exactly as written and lists files by
// the patterns in the hidden last pair of parentheses. "*" rather than "*.*"
// lists names without a dot too, and keeps the dialog from turning a typed
// "a.png" into "a.*" when the last entry is picked.
const QString kJpegLabel = QStringLiteral("JPEG (*.jpg;*.jpeg)");
const QString kPngFilter = QStringLiteral("PNG (*.png) (*.png)");
const QString kJpegFilter = kJpegLabel + QStringLiteral(" (*.jpg *.jpeg)");
const QString kAllFilter = QStringLiteral("すべてのファイル (*.*) (*)");

// Qt reports the chosen filter either whole or as the list shows it.
bool IsJpegFilter(const QString& filter) {
    return filter == kJpegFilter || filter == kJpegLabel;
}

QString SuffixForFilter(const QString& filter) {
    return IsJpegFilter(filter) ? QStringLiteral("jpg") : QStringLiteral("png");
}

bool ConfirmReplace(QWidget* parent, const std::string& path) {
    const QString text = QStringLiteral("%1 は既に存在します。\n上書きしますか?")
                             .arg(QDir::toNativeSeparators(QString::fromStdString(path)));
    return QMessageBox::warning(parent, AppCaption(), text, QMessageBox::Yes | QMessageBox::No,
                                QMessageBox::No) == QMessageBox::Yes;
}

} // namespace

int SavePhoneImageAs(QWidget* parent, std::string* savePath, const PhoneImageResult& phoneImage,
                     std::string* savedFile) {
    const QString folder = savePath->empty() ? QDir::homePath() : QString::fromStdString(*savePath);
    QFileDialog dlg(parent, QStringLiteral("画像ファイルの書き込み"), folder);
    // Qt's own dialog: a platform dialog may show the patterns instead.
    dlg.setOptions(QFileDialog::DontUseNativeDialog | QFileDialog::HideNameFilterDetails);
    dlg.setAcceptMode(QFileDialog::AcceptSave);
    dlg.setFileMode(QFileDialog::AnyFile);
    dlg.setNameFilters({kPngFilter, kJpegFilter, kAllFilter});
    const QString first = phoneImage.png ? kPngFilter : kJpegFilter;
    dlg.selectNameFilter(first);
    // Where the dialog supports it, it appends the extension itself, so its
    // own overwrite prompt sees the final name.
    dlg.setDefaultSuffix(SuffixForFilter(first));
    QObject::connect(&dlg, &QFileDialog::filterSelected, &dlg, [&dlg](const QString& filter) {
        dlg.setDefaultSuffix(SuffixForFilter(filter));
    });
    ListFilesInJapanese(&dlg);
    FitFileDialog(&dlg);
    if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty()) return 0;

    std::string path = dlg.selectedFiles().first().toStdString();
    if (GetExtensionPart(path).empty()) {
        // A dialog that ignored the default suffix asked about the bare name
        // only; ask again for the name that will really be written.
        path += IsJpegFilter(dlg.selectedNameFilter()) ? ".jpg" : ".png";
        if (FileExists(path) && !ConfirmReplace(parent, path)) return 0;
    }
    *savePath = GetFolderPart(path);
    const int written = WritePhoneResult(path, phoneImage);
    if (written && savedFile) *savedFile = path;
    return written;
}
