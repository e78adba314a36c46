// SMTP over a connection that pumps the caller's events while it waits.
// It greets with EHLO (falling back to HELO where a server without extensions
// refuses EHLO and none is needed), may start TLS, and logs in with AUTH PLAIN
// or LOGIN, never over an unencrypted connection. 8-bit text goes only to a
// server that announced 8BITMIME; SIZE is honoured where announced. A refused
// sender or recipient ends the transaction before DATA, so a mail goes to all
// of its recipients or to none. Results are bool; after false the facts of
// the failure (GetLastFailure, with the system's or OpenSSL's words in its
// detail) are the one account of what went wrong, from which MailFailureText
// writes the message in the user's terms.
#pragma once

#include "mail/MailMessage.h"
#include "mail/SmtpChannel.h"
#include "mail/SmtpFailure.h"
#include "mail/SmtpSecurity.h"

#include <string>

class CSmtpConnection {
  public:
    static constexpr int kDefaultTimeoutMs = 60000;
    static constexpr int kDefaultFinalReplyTimeoutMs = 600000;
    // Longest reply accepted, all its lines together; a server that keeps
    // talking past it is refused.
    static constexpr size_t kMaxReplyBytes = 65536;

    CSmtpConnection(const std::string& server, unsigned port);
    virtual ~CSmtpConnection();
    CSmtpConnection(const CSmtpConnection&) = delete;
    CSmtpConnection& operator=(const CSmtpConnection&) = delete;

    // Connecting, one whole reply, and a send without progress each end after this long.
    void SetTimeout(int milliseconds) { m_nTimeoutMs = milliseconds > 0 ? milliseconds : 1; }
    void SetPump(CSmtpChannel::PumpCallback pump) { m_channel.SetPump(std::move(pump)); }
    // Everything from Connect on, every step and wait together, ends after
    // this long (0: no such bound).
    void SetOverallTimeout(int milliseconds) { m_nOverallTimeoutMs = milliseconds; }
    // The wait for the reply to the end of the message, which servers may
    // take long to give; the overall bound stretches to cover it.
    void SetFinalReplyTimeout(int milliseconds) {
        m_nFinalReplyTimeoutMs = milliseconds > 0 ? milliseconds : 1;
    }

    // Both are read by Connect. A login needs kStartTls or kTls.
    void SetSecurity(SmtpSecurity security) { m_security = security; }
    void SetLogin(const SmtpLogin& login) { m_login = login; }

    // On a failure after the server greeted, says QUIT before closing while
    // the connection still carries commands.
    bool Connect();
    // Sends QUIT when connected and always ends the connection.
    bool Disconnect();
    // Formats the message and runs one mail transaction.
    bool SendMessage(CMailMessage& message);
    // The last failure's facts; kind kNone while nothing failed.
    const SmtpFailure& GetLastFailure() const { return m_failure; }
    // After EHLO: whether the server takes 8-bit message text (8BITMIME).
    bool Offers8BitMime() const { return m_b8BitMime; }
    bool IsConnected() const { return m_bConnected; }

    // The body with every line that starts with "." given one more ".".
    static std::string CookBody(const CMailMessage& message);

  protected:
    virtual bool PrepareMessage(CMailMessage& message);
    virtual bool TransmitMessage(CMailMessage& message);
    // Reads one whole reply and compares its code with the step's (0 to 3);
    // timeoutMs 0 means the connection's own.
    bool GetReply(int step, int timeoutMs = 0);
    // Reads one whole reply into m_strReply; its code, or 0 on failure (recorded).
    int ReadReply(int timeoutMs = 0);
    // Sends one command or block; a failure is recorded as kSocketError.
    bool Send(const std::string& text);
    // Sends a command line whose reply is read next, remembering its name.
    bool SendCommand(const char* name, const std::string& line);
    void CloseSocket();

  private:
    bool Greet();
    // Records a reply with another code than the step needed, with the
    // server's own words.
    void FailReply(int code);
    // QUIT (its answer briefly waited for) when the connection is still
    // open, keeping the failure that ended the send; then closes.
    void QuitAfterFailure();
    bool StartTls();
    bool Authenticate();
    // Starts a failure record of this kind for this connection.
    SmtpFailure& Fail(SmtpFailureKind kind);
    // The name EHLO gives: the fully qualified host name, else the address literal.
    std::string EhloName() const;

    bool m_bConnected;
    unsigned m_nPort;
    std::string m_strServer;
    int m_nTimeoutMs = kDefaultTimeoutMs;
    int m_nOverallTimeoutMs = 0;
    int m_nFinalReplyTimeoutMs = kDefaultFinalReplyTimeoutMs;
    CSmtpChannel m_channel;
    // Bytes received beyond the end of the last reply.
    std::string m_strPending;
    // The lines of the last reply, without their line ends, joined by "\n".
    std::string m_strReply;
    SmtpSecurity m_security = SmtpSecurity::kNone;
    SmtpLogin m_login;
    SmtpFailure m_failure;
    std::string m_strCommand; // the command whose reply is read next
    bool m_bEhlo = false;     // greeted with EHLO, so extensions are known
    bool m_b8BitMime = false;
    long long m_nSizeLimit = -1; // the SIZE announced: -1 none, 0 no fixed limit
    std::string m_strGreetingName;
};

// True when the text holds a byte that would end a command or header line.
bool HasLineBreak(const std::string& text);
// A server reply as it may be shown: at most 512 bytes, cut between UTF-8
// characters, control characters other than line breaks as "?".
std::string ShownReply(const std::string& reply);
