// The file dialogs' list in Japanese whatever Qt's translation and the
// system's locale hold: Qt's file model names a folder's type and formats
// dates after the system locale, which under C gives "Folder" and
// "24 Oct 2021".
#pragma once

class QFileDialog;

// Gives `dialog` (Qt's own, not a native one) a list whose type column says
// "フォルダー" or "PNG ファイル" and whose date column reads "2021/10/24 9:05".
void ListFilesInJapanese(QFileDialog* dialog);
