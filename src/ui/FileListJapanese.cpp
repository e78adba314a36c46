/*
 * A proxy between Qt's file model and the dialog's list rewrites the display text of the type and
 * date columns and passes all other data through unchanged.
 */
#include "ui/FileListJapanese.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QIdentityProxyModel>
#include <QLocale>

namespace {

// The model's columns: name, size, type, date modified.
constexpr int kTypeColumn = 2;
constexpr int kDateColumn = 3;

class CJapaneseFileList : public QIdentityProxyModel {
  public:
    using QIdentityProxyModel::QIdentityProxyModel;

    QVariant data(const QModelIndex& index, int role) const override {
        if (role != Qt::DisplayRole ||
            (index.column() != kTypeColumn && index.column() != kDateColumn))
            return QIdentityProxyModel::data(index, role);
        // Only the file system model can give the QFileInfo; over another source the proxy's plain
        // text stands.
        const auto* files = qobject_cast<const QFileSystemModel*>(sourceModel());
        if (!files) return QIdentityProxyModel::data(index, role);
        const QFileInfo info = files->fileInfo(mapToSource(index));
        if (index.column() == kDateColumn)
            return QLocale(QLocale::Japanese, QLocale::Japan)
                .toString(info.lastModified(), QStringLiteral("yyyy/MM/dd H:mm"));
        // Folders are tested first, or one named `old.png` would read as a PNG file.
        if (info.isDir()) return QStringLiteral("フォルダー");
        // suffix() is what follows the last dot, so `a.tar.gz` shows as GZ.
        const QString suffix = info.suffix().toUpper();
        return suffix.isEmpty() ? QStringLiteral("ファイル") : suffix + QStringLiteral(" ファイル");
    }
};

} // namespace

void ListFilesInJapanese(QFileDialog* dialog) {
    // The dialog, as parent, deletes the proxy.
    dialog->setProxyModel(new CJapaneseFileList(dialog));
}
