#include "mail/MimeMessage.h"

#include "mail/MimePartRegistry.h"

#include <new>
#include <set>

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

bool StartsALine(const std::string& text, const std::string& what) {
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        if (at == 0 || text[at - 1] == '\n' || text[at - 1] == '\r') return true;
    return false;
}

// The preferred boundary, unless a line of the text starts with its delimiter
// and would end the part early; then the preferred one with "-N" appended, the
// smallest N whose delimiter occurs nowhere in the text. Attachments need no
// check: base64 has no "-" and their header lines start with "Content-".
std::string ChooseBoundary(const std::string& preferred, const std::string& text) {
    std::string delimiter = "--" + preferred;
    if (!StartsALine(text, delimiter)) return preferred;
    // "--preferred-123" in the text rules out N = 1, 12 and 123; so at most nine
    // numbers per occurrence are taken and a free one is found in one pass.
    std::set<unsigned long> taken;
    delimiter += '-';
    for (size_t at = text.find(delimiter); at != std::string::npos;
         at = text.find(delimiter, at + 1)) {
        unsigned long n = 0;
        for (size_t i = at + delimiter.size(), digits = 0;
             i < text.size() && digits < 9 && text[i] >= '0' && text[i] <= '9'; ++i, ++digits) {
            n = n * 10 + unsigned(text[i] - '0');
            if (n != 0) taken.insert(n);
        }
    }
    unsigned long n = 1;
    while (taken.count(n))
        ++n;
    return preferred + "-" + std::to_string(n);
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

void CMimeMessage::AppendTextPart(const MimePartEntry& part, std::string& target) const {
    CMimePartWriter* writer = theMimePartRegistry.Find(part.type);
    if (!writer) return;
    // A text writer is told the message's charset and what the transfer
    // allows; any other writer registered for the code writes as it likes.
    if (auto* text = dynamic_cast<CTextPartWriter*>(writer)) {
        TextPartForm form;
        form.charset = m_strTextCharset;
        form.sevenBitOnly = m_bSevenBitOnly;
        text->AppendText(part.content, part.parameter, form, target);
    } else {
        writer->AppendPart(part.content, part.parameter, target);
    }
}

std::string CMimeMessage::TextAsWritten() const {
    std::string text;
    if (!m_strBody.empty()) AppendTextPart({kMimeText, std::string(), Trim(m_strBody)}, text);
    for (const MimePartEntry& part : m_parts)
        if (part.type == kMimeText) {
            text += "\r\n";
            AppendTextPart(part, text);
        }
    return text;
}

void CMimeMessage::PrepareHeader() {
    CMailMessage::PrepareHeader();
    // The header names the boundary before the body is written, so the text
    // parts are looked at as they will be written (wrapped lines included).
    m_strBoundary = ChooseBoundary(m_strBoundary, TextAsWritten());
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
        if (part.type == kMimeText)
            AppendTextPart(part, m_strBody);
        else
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
