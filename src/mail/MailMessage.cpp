/*
 * Turns a sender, a subject and recipient lists into a mail's header block and completes its body.
 * FormatMessage calls four virtual steps in a fixed order: the header is emptied, filled, closed
 * with a blank line, and then the body is finished. Header lines pass through AddHeaderLine into
 * m_strHeader, so a derived class can change one step and keep the others. PrepareHeader writes To
 * and Cc but leaves Bcc out, so those addresses do not show in the header.
 */
#include "mail/MailMessage.h"

#include "mail/HeaderFold.h"
#include "mail/MailAddress.h"
#include "mail/MailText.h"

#include <clocale>
#include <locale.h>
#include <utility>

std::string FormatMailDate(std::time_t when) {
    // The process locale may be the user's (Qt sets it); mail dates are English.
    static locale_t cLocale = newlocale(LC_ALL_MASK, "C", locale_t(0));
    std::tm local{};
    if (!localtime_r(&when, &local)) return std::string();
    char buf[128];
    // Without the locale, or when the text does not fit, n is 0 and the result is "", so the
    // buffer's contents are not read then.
    size_t n =
        cLocale ? strftime_l(buf, sizeof buf, "%a, %d %b %Y %H:%M:%S %z", &local, cLocale) : 0;
    return std::string(buf, n);
}

void EnsureTrailingCrlf(std::string& text) {
    // The size test comes first, as size() - 2 would wrap around for a shorter text. "abc\n"
    // becomes "abc\n\r\n": a lone LF does not count as a line end.
    if (text.size() < 2 || text.compare(text.size() - 2, 2, "\r\n") != 0) text += "\r\n";
}

CMailMessage::CMailMessage()
    : m_strMailer("QMARU 0.82B"), m_nWrapLength(76), m_fnClock([] { return std::time(nullptr); }) {}

const std::vector<MailRecipient>* CMailMessage::List(RecipientKind kind) const {
    switch (kind) {
    case 0:
        return &m_to;
    case 1:
        return &m_cc;
    case 2:
        return &m_bcc;
    default:
        return nullptr;
    }
}

std::vector<MailRecipient>* CMailMessage::List(RecipientKind kind) {
    // The cast is allowed because this overload runs only on a non-const message, whose lists are
    // non-const too.
    return const_cast<std::vector<MailRecipient>*>(std::as_const(*this).List(kind));
}

bool CMailMessage::AddRecipient(const std::string& address, const std::string& name,
                                RecipientKind kind) {
    if (auto* list = List(kind)) list->push_back({address, name});
    return true;
}

// Blanks are kept here: "Anna <a@x>;b@y" adds a@x with the name "Anna ", then b@y without a name.
// RecipientEntry trims the name later.
bool CMailMessage::AddMultipleRecipients(const std::string& text, RecipientKind kind) {
    size_t start = 0;
    for (;;) {
        size_t semi = text.find(';', start);
        std::string token = text.substr(start, semi == std::string::npos ? semi : semi - start);
        size_t lt = token.find('<');
        if (lt == std::string::npos) {
            AddRecipient(token, std::string(), kind);
        } else {
            size_t gt = token.find('>', lt);
            // A ">" ahead of the "<" ends the parse too, not only a missing one.
            if (gt == std::string::npos || token.find('>') < lt) return false;
            AddRecipient(token.substr(lt + 1, gt - lt - 1), token.substr(0, lt), kind);
        }
        if (semi == std::string::npos) return true;
        start = semi + 1;
    }
}

int CMailMessage::GetRecipientCount(RecipientKind kind) const {
    const auto* list = List(kind);
    return list ? int(list->size()) : 0;
}

bool CMailMessage::GetRecipient(std::string& address, std::string& name, int index,
                                RecipientKind kind) const {
    const auto* list = List(kind);
    if (!list || index < 0 || size_t(index) >= list->size()) return false;
    address = (*list)[size_t(index)].address;
    name = (*list)[size_t(index)].name;
    return true;
}

namespace {
// Raw Shift_JIS in a header is garbage to a reader; such a name travels as
// encoded words. An ASCII name is a phrase, quoted when it holds a "," or
// another special that would otherwise split or end the mailbox.
std::string RecipientEntry(const MailRecipient& r) {
    const char* blanks = " \t";
    const size_t first = r.name.find_first_not_of(blanks);
    if (first == std::string::npos) return "<" + r.address + ">";
    const std::string name = r.name.substr(first, r.name.find_last_not_of(blanks) - first + 1);
    return (HasEightBitByte(name) ? ToEncodedWords(name) : AsciiDisplayName(name)) + " <" +
           r.address + ">";
}
} // namespace

std::string CMailMessage::RecipientForm(RecipientKind kind) const {
    std::string form;
    // List's result is used unchecked, so kind must be 0, 1 or 2.
    for (const MailRecipient& r : *List(kind)) {
        if (!form.empty()) form += ", ";
        form += RecipientEntry(r);
    }
    return form;
}

void CMailMessage::FormatMessage() {
    StartHeader();
    PrepareHeader();
    EndHeader();
    PrepareBody();
}

void CMailMessage::StartHeader() {
    m_strHeader.clear();
}
void CMailMessage::EndHeader() {
    m_strHeader += "\r\n";
}
void CMailMessage::AddHeaderLine(const std::string& line) {
    m_strHeader += FoldHeaderLine(line) + "\r\n";
}

void CMailMessage::PrepareHeader() {
    // m_strFrom and m_strSubject are written as stored, while names in To and Cc are encoded by
    // RecipientEntry.
    AddHeaderLine("From: " + m_strFrom);
    // A header without a value is refused by strict readers: no empty To or Cc.
    if (GetRecipientCount(0) > 0) AddHeaderLine("To: " + RecipientForm(0));
    if (GetRecipientCount(1) > 0) AddHeaderLine("Cc: " + RecipientForm(1));
    // The time is kept in m_tDate so that it matches the Date line; an empty clock falls back to
    // the system time.
    m_tDate = m_fnClock ? m_fnClock() : std::time(nullptr);
    AddHeaderLine("Date: " + FormatMailDate(m_tDate));
    if (!m_strMessageId.empty()) AddHeaderLine("Message-ID: " + m_strMessageId);
    AddHeaderLine("Subject: " + m_strSubject);
    AddHeaderLine("X-Mailer: " + m_strMailer);
}

void CMailMessage::PrepareBody() {
    EnsureTrailingCrlf(m_strBody);
}
