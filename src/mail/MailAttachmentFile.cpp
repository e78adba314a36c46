#include "mail/MailAttachmentFile.h"

#include "platform/TempFile.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

std::string CreateMailAttachmentFile(const char* extension) {
    // The unique "~kt<hex>.tmp" is ours; its new name may still belong to
    // someone else (another run's attachment), so the move must not replace
    // it. Such a clash is retried with a fresh name.
    for (int attempt = 0; attempt < 10; ++attempt) {
        const std::string temp = CreateTempFile();
        if (temp.empty()) return std::string();
        const size_t dot = temp.rfind('.');
        const size_t slash = temp.rfind('/');
        const bool hasDot = dot != std::string::npos && (slash == std::string::npos || dot > slash);
        const std::string renamed = (hasDot ? temp.substr(0, dot) : temp) + extension;
        if (::renameat2(AT_FDCWD, temp.c_str(), AT_FDCWD, renamed.c_str(), RENAME_NOREPLACE) == 0)
            return renamed;
        // A file system without that kind of move: a hard link also fails on
        // an existing name.
        if ((errno == EINVAL || errno == ENOSYS) && ::link(temp.c_str(), renamed.c_str()) == 0) {
            std::remove(temp.c_str());
            return renamed;
        }
        std::remove(temp.c_str());
    }
    return std::string();
}

std::FILE* OpenMailAttachment(const std::string& path) {
    if (path.empty()) return nullptr;
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return nullptr;
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size > kMaxMailAttachmentBytes) {
        ::close(fd);
        return nullptr;
    }
    std::FILE* file = ::fdopen(fd, "rb");
    if (!file) ::close(fd);
    return file;
}

bool IsUsableMailAttachment(const std::string& path) {
    std::FILE* file = OpenMailAttachment(path);
    if (!file) return false;
    std::fclose(file);
    return true;
}
