// A mail as header block plus body, with its To, Cc and Bcc lists. All texts
// are byte strings in the mail's own encoding (Shift_JIS for this system);
// lengths count bytes and every line end written here is CRLF.
#pragma once

#include <ctime>
#include <functional>
#include <string>
#include <vector>

struct MailRecipient {
    std::string address;
    std::string name; // may be empty
};

// 0 To, 1 Cc, 2 Bcc.
using RecipientKind = int;

class CMailMessage {
  public:
    CMailMessage();
    virtual ~CMailMessage() = default;

    // Appends to the list of that kind; other kinds store nothing. Always true.
    bool AddRecipient(const std::string& address, const std::string& name, RecipientKind kind);
    // Parses "name<address>;address;..." and adds each entry. False at the first
    // "<" without a later ">": the entries before it stay added.
    bool AddMultipleRecipients(const std::string& text, RecipientKind kind);
    int GetRecipientCount(RecipientKind kind) const;
    bool GetRecipient(std::string& address, std::string& name, int index, RecipientKind kind) const;

    // Builds m_strHeader and turns m_strBody into the whole body. Once per message.
    void FormatMessage();

    virtual void PrepareHeader();
    virtual void PrepareBody();
    virtual void EndHeader();
    virtual void StartHeader();
    // Appends the line folded (FoldHeaderLine) and its CRLF.
    virtual void AddHeaderLine(const std::string& line);

    std::string m_strFrom;
    // The envelope's sender when m_strFrom carries a name; "" means m_strFrom.
    std::string m_strSenderAddress;
    // The Message-ID line's value, "<...>"; "" writes no such line.
    std::string m_strMessageId;
    // Set by the client when the server takes only 7-bit text: a text part
    // with 8-bit bytes is then sent in base64.
    bool m_bSevenBitOnly = false;
    std::string m_strSubject;
    std::string m_strMailer;
    std::string m_strHeader;
    std::time_t m_tDate = 0;
    std::string m_strBody;
    int m_nWrapLength;
    // Where the Date line takes its time from; tests fix it (and the zone by TZ).
    std::function<std::time_t()> m_fnClock;

  protected:
    const std::vector<MailRecipient>* List(RecipientKind kind) const;
    std::vector<MailRecipient>* List(RecipientKind kind);
    // "name <address>" entries joined by ", ": a name that is not ASCII as
    // encoded words, an ASCII one as a phrase (see AsciiDisplayName); without
    // a name "<address>".
    std::string RecipientForm(RecipientKind kind) const;

  private:
    std::vector<MailRecipient> m_to, m_cc, m_bcc;
};

// The Date line's value in RFC 5322's form, "Tue, 15 Dec 2026 15:45:44 +0900":
// strftime "%a, %d %b %Y %H:%M:%S %z" of the local time (the zone from TZ), in
// the C locale whatever the process locale is.
std::string FormatMailDate(std::time_t when);
// Appends CRLF unless the text already ends with one.
void EnsureTrailingCrlf(std::string& text);
