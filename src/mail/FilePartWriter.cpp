#include "mail/HeaderFold.h"
#include "mail/MailAttachmentFile.h"
#include "mail/MailText.h"
#include "mail/MimeCoder.h"
#include "mail/MimePartWriter.h"
#include "platform/Paths.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

void SplitFileName(const std::string& path, std::string& base, std::string& extension) {
    std::string folder = GetFolderPart(path);
    std::string name = path.substr(folder.size());
    extension = GetExtensionPart(name);
    base = name.substr(0, name.size() - extension.size());
}

namespace {
// RFC 2231's attribute-char: what a parameter value may hold unencoded.
bool IsAttributeChar(unsigned char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
           (c != 0 && std::strchr("!#$&+-.^_`|~", c) != nullptr);
}

// Longest value of one parameter piece, so that a folded line holding it
// stays within the header width.
constexpr size_t kPieceChars = 56;

// The name the part shows: the one asked for, else the file's own.
std::string ShownName(const std::string& path, const std::string& asked) {
    if (!asked.empty()) return asked;
    std::string base, extension;
    SplitFileName(path, base, extension);
    return base + extension;
}
} // namespace

std::string FileNameParameter(const std::string& attribute, const std::string& name) {
    const bool plain = !name.empty() && name.size() <= kPieceChars &&
                       std::all_of(name.begin(), name.end(), [](char c) {
                           return static_cast<unsigned char>(c) >= 0x20 &&
                                  static_cast<unsigned char>(c) < 0x7F && c != '"' && c != '\\';
                       });
    if (plain) return attribute + "=\"" + name + "\"";
    // RFC 2231: UTF-8 in percent-encoding, in numbered pieces, each cut
    // between characters so that no reader sees half of one.
    const std::string text = ValidUtf8(name);
    std::vector<std::string> pieces(1, "UTF-8''");
    for (size_t i = 0; i < text.size();) {
        const size_t n = Utf8CharLength(&text[i], text.size() - i);
        std::string encoded;
        for (size_t k = i; k < i + n; ++k) {
            const auto c = static_cast<unsigned char>(text[k]);
            char hex[4];
            std::snprintf(hex, sizeof hex, "%%%02X", c);
            encoded += IsAttributeChar(c) ? std::string(1, char(c)) : std::string(hex);
        }
        if (pieces.back().size() + encoded.size() > kPieceChars && pieces.back() != "UTF-8''")
            pieces.emplace_back();
        pieces.back() += encoded;
        i += n;
    }
    if (pieces.size() == 1) return attribute + "*=" + pieces[0];
    std::string out;
    for (size_t k = 0; k < pieces.size(); ++k)
        out += (k ? "; " : "") + attribute + "*" + std::to_string(k) + "*=" + pieces[k];
    return out;
}

std::string CFilePartWriter::BuildHeader(const std::string& content, const std::string& parameter) {
    const std::string name = ShownName(content, parameter);
    return FoldHeaderLine("Content-Type: " + GetContentType() + "; " +
                          FileNameParameter("name", name)) +
           "\r\nContent-Transfer-Encoding: base64\r\n" +
           FoldHeaderLine("Content-Disposition: attachment; " +
                          FileNameParameter("filename", name)) +
           "\r\n\r\n";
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

std::string CImagePartWriter::BuildHeader(const std::string& content,
                                          const std::string& parameter) {
    const char* subtype = m_nType == kMimePng ? "png" : m_nType == kMimeGif ? "gif" : "jpeg";
    const std::string name = ShownName(content, parameter);
    return FoldHeaderLine(std::string("Content-Type: image/") + subtype + "; " +
                          FileNameParameter("name", name)) +
           "\r\nContent-Transfer-Encoding: base64\r\n" +
           FoldHeaderLine("Content-Disposition: attachment; " +
                          FileNameParameter("filename", name)) +
           "\r\n\r\n";
}
