/*
 * Builds the Japanese texts from the read's problem and the file's name without its folder.
 */
#include "app/PictureReadMessage.h"

#include <QFileInfo>

QString PictureProblemText(const PictureRead& read) {
    switch (read.problem) {
    case PictureProblem::Unreadable:
        return QStringLiteral("ファイルを読めません。見つからないか、読む権限がありません。");
    case PictureProblem::NotAPicture:
        return QStringLiteral("画像ファイルではないか、この種類の画像は読めません。");
    case PictureProblem::Damaged:
        return QStringLiteral("画像ファイルが壊れています。");
    case PictureProblem::TooLarge:
        return QStringLiteral("画像が大きすぎて読み込めません。");
    case PictureProblem::NoPlugin:
        // With kind "X" the text begins "X 画像を"; an empty kind puts in a general phrase.
        return QStringLiteral("%1 画像を読むプラグインがありません。"
                              "「プラグインフォルダを開く」から追加できます。")
            .arg(read.kind.empty() ? QStringLiteral("この種類の")
                                   : QString::fromStdString(read.kind));
    case PictureProblem::None:
        break;
    }
    // A read that names no problem is reported as out of memory.
    return QStringLiteral("メモリが足りません。");
}

QString UnreadablePictureMessage(const QString& path, const PictureRead& read) {
    // Both markers are filled in one call, so a "%2" inside a file name stays as it is.
    return QStringLiteral("「%1」を開けませんでした。\n\n%2")
        .arg(QFileInfo(path).fileName(), PictureProblemText(read));
}

QString PartialPictureNote(const QString& path) {
    return QStringLiteral("「%1」は途中で切れているため、画像の一部が欠けています")
        .arg(QFileInfo(path).fileName());
}
