/*
 * Turns an errno value into a fixed Japanese sentence, or the C library's wording for the rest.
 * The number is a parameter, so a caller can save errno at the failure and ask for the text after
 * clean-up.
 */
#include "platform/FileErrorText.h"

#include <cerrno>
#include <cstring>

std::string FileErrorText(int error) {
    switch (error) {
    case 0:
        return "";
    case EACCES:
    case EPERM:
        return "書き込む権限がありません";
    case ENAMETOOLONG:
        return "ファイル名が長すぎます";
    case EROFS:
        return "読み取り専用の場所です";
    case ENOSPC:
        return "ディスクに空きがありません";
    case EDQUOT:
        return "ディスクの使用量の上限を超えています";
    case ENOENT:
        return "フォルダーがありません";
    case ENOTDIR:
        return "途中の名前がフォルダーではありません";
    case EISDIR:
        return "同じ名前のフォルダーがあります";
    case EFBIG:
        return "ファイルが大きすぎます";
    case EIO:
        return "ディスクの読み書きに失敗しました";
    case ENOMEM:
        return "メモリーが足りません";
    default: {
        // Needs to live only until the return, which copies the text into the string.
        char buf[256];
        // The GNU strerror_r returns its text, which need not be in buf.
        return strerror_r(error, buf, sizeof buf);
    }
    }
}
