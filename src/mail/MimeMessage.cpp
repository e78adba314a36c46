#include "mail/MimeMessage.h"

#include "mail/MimePartRegistry.h"

#include <new>

namespace {
// The writers are shared by every message and live as long as the registry.
// Registering them once keeps the registry from growing with every mail; the
// earliest writer for a code would serve all messages anyway.
void RegisterStandardWriters(int wrapLength) {
    static std::once_flag once;
    std::call_once(once, [wrapLength] {
        theMimePartRegistry.Register(new (std::nothrow) CTextPartWriter(kMimeText, wrapLength));
        theMimePartRegistry.Register(new (std::nothrow) CFilePartWriter(kMimeOctetStream));
        theMimePartRegistry.Register(new (std::nothrow) CImagePartWriter(kMimeJpeg));
        theMimePartRegistry.Register(new (std::nothrow) CImagePartWriter(kMimePng));
        theMimePartRegistry.Register(new (std::nothrow) CImagePartWriter(kMimeGif));
    });
}

std::string Trim(const std::string& text) {
    const char* blanks = " \t\r\n\v\f";
    size_t first = text.find_first_not_of(blanks);
    if (first == std::string::npos) return std::string();
    return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}
} // namespace

CMimeMessage::CMimeMessage()
    : m_strPreamble("This is a multi-part message in MIME format."), m_strBoundary("-abcdefg"),
      m_strContentType("multipart/mixed") {
    RegisterStandardWriters(m_nWrapLength);
}

bool CMimeMessage::AddMimePart(const std::string& content, int type, const std::string& parameter) {
    MimePartEntry entry{type, parameter, Trim(content)};
    if (type == kMimeText)
        m_parts.push_front(std::move(entry));
    else
        m_parts.push_back(std::move(entry));
    return true;
}

void CMimeMessage::PrepareHeader() {
    CMailMessage::PrepareHeader();
    AddHeaderLine("MIME-Version: 1.0");
    AddHeaderLine("Content-Type: " + m_strContentType + "; boundary=\"" + m_strBoundary + "\"");
}

void CMimeMessage::PrepareBody() {
    if (!m_strBody.empty()) AddMimePart(m_strBody, kMimeText, std::string());
    m_strBody = m_strPreamble + "\r\n\r\n";
    AppendParts();
    InsertClosingBoundary();
    CMailMessage::PrepareBody();
}

void CMimeMessage::AppendParts() {
    for (const MimePartEntry& part : m_parts) {
        CMimePartWriter* writer = theMimePartRegistry.Find(part.type);
        if (!writer) continue;
        InsertBoundary();
        writer->AppendPart(part.content, part.parameter, m_strBody);
    }
}

void CMimeMessage::InsertBoundary() {
    EnsureTrailingCrlf(m_strBody);
    m_strBody += "--" + m_strBoundary + "\r\n";
}

void CMimeMessage::InsertClosingBoundary() {
    EnsureTrailingCrlf(m_strBody);
    m_strBody += "--" + m_strBoundary + "--\r\n";
}
