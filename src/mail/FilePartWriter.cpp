#include "mail/MailAttachmentFile.h"
#include "mail/MimeCoder.h"
#include "mail/MimePartWriter.h"
#include "platform/Paths.h"

#include <memory>
#include <new>

void SplitFileName(const std::string& path, std::string& base, std::string& extension) {
    std::string folder = GetFolderPart(path);
    std::string name = path.substr(folder.size());
    extension = GetExtensionPart(name);
    base = name.substr(0, name.size() - extension.size());
}

std::string CFilePartWriter::BuildHeader(const std::string& content, const std::string&) {
    std::string base, extension;
    SplitFileName(content, base, extension);
    return "Content-Type: " + GetContentType() + "; file=" + base + extension +
           "\r\nContent-Transfer-Encoding: base64\r\n"
           "Content-Disposition: attachment; filename=" +
           base + extension + "\r\n\r\n";
}

bool CFilePartWriter::AppendPart(const std::string& content, const std::string& parameter,
                                 std::string& target) {
    if (content.empty()) return false;
    // The same refusal as before sending: a FIFO or device would block or never end.
    std::FILE* file = OpenMailAttachment(content);
    if (!file) return false;
    target += BuildHeader(content, parameter);
    EncodeFile(file, target);
    std::fclose(file);
    return true;
}

void CFilePartWriter::EncodeFile(std::FILE* file, std::string& target) {
    std::unique_ptr<CMimeCoder> coder(new (std::nothrow) CBase64Coder);
    if (!coder) return;
    // 54 bytes make exactly one 72-character line.
    unsigned char block[54];
    // A file that grows while it is read stops at the cap.
    for (long long total = 0;;) {
        size_t got = std::fread(block, 1, sizeof block, file);
        if (got < sizeof block && std::ferror(file)) break;
        total += static_cast<long long>(got);
        if (total > kMaxMailAttachmentBytes) break;
        target += coder->Encode(block, got);
        target += "\r\n";
        if (got < sizeof block) break;
    }
    target += "\r\n";
}

std::string CImagePartWriter::BuildHeader(const std::string& content, const std::string&) {
    std::string base, extension;
    SplitFileName(content, base, extension);
    const char* subtype = m_nType == kMimePng ? "png" : m_nType == kMimeGif ? "gif" : "jpeg";
    return std::string("Content-Type: image/") + subtype + ";name=\"" + base + "." + subtype +
           "\"\r\nContent-Transfer-Encoding: base64\r\n\r\n";
}
