#include "mail/SmtpConnection.h"

#include "mail/MimeCoder.h"

#include <algorithm>
#include <cstdio>
#include <unistd.h>

namespace {
struct ReplyStep {
    int code;
    const char* text;
};
constexpr ReplyStep kSteps[] = {
    {250, "SMTP server error"},
    {220, "SMTP server not available"},
    {354, "SMTP server not ready for data"},
    {221, "SMTP server didn't terminate session"},
};

const char* const kSocketError = "Socket Error";
const char* const kTimedOut = "SMTP server did not answer in time";
const char* const kClosed = "Connection closed by SMTP server";
const char* const kTooLong = "SMTP server reply too long";
const char* const kLineBreak = "Line break in a mail address";
const char* const kLoginNeedsTls = "Login refused: the password is only sent over STARTTLS or TLS";
const char* const kNoStartTls = "SMTP server does not offer STARTTLS";
const char* const kNoLoginMethod = "SMTP server offers no login by PLAIN or LOGIN";
// Longest server text shown after a refused login.
constexpr size_t kShownReplyBytes = 512;

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// Code of a reply line ("250 ok", "250-more", "250"), or 0 when it has none.
int LineCode(const std::string& line) {
    if (line.size() < 3 || !IsDigit(line[0]) || !IsDigit(line[1]) || !IsDigit(line[2])) return 0;
    return (line[0] - '0') * 100 + (line[1] - '0') * 10 + (line[2] - '0');
}

bool IsContinuation(const std::string& line) {
    return LineCode(line) != 0 && line.size() > 3 && line[3] == '-';
}

std::string Upper(std::string text) {
    for (char& c : text)
        if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
    return text;
}

// The keywords of an EHLO reply's lines after the first: "STARTTLS", "AUTH PLAIN LOGIN", ...
bool Offers(const std::string& reply, const std::string& keyword, const std::string& word = "") {
    size_t start = reply.find('\n');
    while (start != std::string::npos) {
        const size_t end = reply.find('\n', start + 1);
        const std::string line =
            Upper(reply.substr(start + 1, end == std::string::npos ? end : end - start - 1));
        start = end;
        if (line.size() < 4) continue;
        std::string rest = line.substr(4) + " ";
        if (rest.compare(0, keyword.size() + 1, keyword + " ") != 0) continue;
        if (word.empty()) return true;
        if (rest.find(" " + word + " ", keyword.size()) != std::string::npos) return true;
    }
    return false;
}

std::string Base64(const std::string& bytes) {
    CBase64Coder coder;
    return coder.Encode(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
}

std::string LocalHostName() {
    char name[80] = {};
    if (::gethostname(name, sizeof name - 1) != 0 || !name[0] || HasLineBreak(name))
        return "localhost";
    return name;
}
} // namespace

bool HasLineBreak(const std::string& text) {
    return text.find_first_of(std::string("\r\n\0", 3)) != std::string::npos;
}

CSmtpConnection::CSmtpConnection(const std::string& server, unsigned port)
    : m_strError("OK"), m_bConnected(false), m_nPort(port), m_strServer(server) {}

CSmtpConnection::~CSmtpConnection() {
    Disconnect();
}

void CSmtpConnection::CloseSocket() {
    m_channel.Close();
    m_strPending.clear();
}

bool CSmtpConnection::Send(const std::string& text) {
    if (m_channel.SendAll(text, m_nTimeoutMs) == CSmtpChannel::kOk) return true;
    m_strError = kSocketError;
    return false;
}

std::string CSmtpConnection::GetLastErrorText() const {
    if (m_strError.empty() || !m_channel.HitOverallDeadline()) return m_strError;
    char text[160];
    std::snprintf(text, sizeof text,
                  "SMTP server did not finish the send within %g seconds; the mail was given up",
                  m_nOverallTimeoutMs / 1000.0);
    return text;
}

bool CSmtpConnection::Connect() {
    if (m_bConnected) return true;
    CloseSocket();
    m_channel.SetOverallDeadline(
        m_nOverallTimeoutMs > 0 ? CSmtpChannel::NowMs() + m_nOverallTimeoutMs : 0);
    // Refused before connecting: a password never travels in the clear.
    if (!m_login.user.empty() && m_security == SmtpSecurity::kNone) {
        m_strError = kLoginNeedsTls;
        return false;
    }
    // A server name with a line break could never be right; refuse it whole.
    if (HasLineBreak(m_strServer) || !m_channel.Connect(m_strServer, m_nPort, m_nTimeoutMs)) {
        m_strError = "Unable to connect to server";
        CloseSocket();
        return false;
    }
    if (m_security == SmtpSecurity::kTls &&
        !m_channel.StartTls(m_strServer, m_nTimeoutMs, m_strError)) {
        CloseSocket();
        return false;
    }
    if (!GetReply(1)) {
        m_strError = "Server didn't respond.";
        CloseSocket();
        return false;
    }
    if (!Greet()) {
        CloseSocket();
        return false;
    }
    m_bConnected = true;
    return true;
}

bool CSmtpConnection::Greet() {
    // The plain conversation stays exactly what it always was.
    if (m_security == SmtpSecurity::kNone && m_login.user.empty())
        return Send("HELO " + LocalHostName() + "\r\n") && GetReply(0);
    const std::string ehlo = "EHLO " + LocalHostName() + "\r\n";
    if (!Send(ehlo) || !GetReply(0)) return false;
    if (m_security == SmtpSecurity::kStartTls) {
        if (!StartTls()) return false;
        // What the server offered before TLS may have been forged: ask again.
        if (!Send(ehlo) || !GetReply(0)) return false;
    }
    return m_login.user.empty() || Authenticate();
}

bool CSmtpConnection::StartTls() {
    if (!Offers(m_strReply, "STARTTLS")) {
        m_strError = kNoStartTls;
        return false;
    }
    if (!Send("STARTTLS\r\n")) return false;
    const int code = ReadReply();
    if (code == 0 && !m_channel.IsOpen()) return false;
    if (code != 220) {
        SetErrorFromReply();
        return false;
    }
    // Whatever arrived after the 220 came unencrypted, perhaps from someone in
    // between: it must never be read as a reply over TLS.
    m_strPending.clear();
    return m_channel.StartTls(m_strServer, m_nTimeoutMs, m_strError);
}

bool CSmtpConnection::Authenticate() {
    if (!m_channel.IsEncrypted()) {
        m_strError = kLoginNeedsTls;
        return false;
    }
    int code;
    if (Offers(m_strReply, "AUTH", "PLAIN")) {
        const std::string token =
            Base64(std::string(1, '\0') + m_login.user + '\0' + m_login.password);
        if (!Send("AUTH PLAIN " + token + "\r\n")) return false;
        code = ReadReply();
    } else if (Offers(m_strReply, "AUTH", "LOGIN")) {
        if (!Send("AUTH LOGIN\r\n")) return false;
        code = ReadReply();
        if (code == 334) {
            if (!Send(Base64(m_login.user) + "\r\n")) return false;
            code = ReadReply();
        }
        if (code == 334) {
            if (!Send(Base64(m_login.password) + "\r\n")) return false;
            code = ReadReply();
        }
    } else {
        m_strError = kNoLoginMethod;
        return false;
    }
    if (code == 0 && !m_channel.IsOpen()) return false;
    if (code == 235) return true;
    SetErrorFromReply();
    return false;
}

void CSmtpConnection::SetErrorFromReply() {
    m_strError = m_strReply.substr(0, kShownReplyBytes);
}

bool CSmtpConnection::Disconnect() {
    if (!m_bConnected) return true;
    // After a lost connection there is nobody to say goodbye to, and the
    // failure that lost it stays the error text.
    bool ok = m_channel.IsOpen() && Send("QUIT\r\n") && GetReply(3);
    CloseSocket();
    m_bConnected = false;
    return ok;
}

bool CSmtpConnection::SendMessage(CMailMessage& message) {
    if (!m_bConnected) {
        m_strError = "Must be connected";
        return false;
    }
    if (!PrepareMessage(message)) return false;
    return TransmitMessage(message);
}

bool CSmtpConnection::PrepareMessage(CMailMessage& message) {
    if (message.GetRecipientCount(0) == 0) {
        m_strError = "No Recipients";
        return false;
    }
    // Addresses go into command lines and names into header lines: a line
    // break in either would let typed text add commands or headers.
    bool unsafe = HasLineBreak(message.m_strFrom) || HasLineBreak(message.m_strSubject);
    for (RecipientKind kind = 0; kind <= 2; ++kind)
        for (int i = 0; i < message.GetRecipientCount(kind); ++i) {
            std::string address, name;
            message.GetRecipient(address, name, i, kind);
            unsafe = unsafe || HasLineBreak(address) || HasLineBreak(name);
        }
    if (unsafe) {
        m_strError = kLineBreak;
        return false;
    }
    message.FormatMessage();
    return true;
}

bool CSmtpConnection::TransmitMessage(CMailMessage& message) {
    if (!m_bConnected) {
        m_strError = "Must be connected";
        return false;
    }
    if (!Send("MAIL From: <" + message.m_strFrom + ">\r\n") || !GetReply(0)) return false;
    for (RecipientKind kind = 0; kind <= 2; ++kind)
        for (int i = 0; i < message.GetRecipientCount(kind); ++i) {
            std::string address, name;
            message.GetRecipient(address, name, i, kind);
            if (!Send("RCPT TO: <" + address + ">\r\n")) return false;
            // A refused recipient leaves its text behind; the others still get the mail.
            if (!GetReply(0) && !m_channel.IsOpen()) return false;
        }
    if (!Send("DATA\r\n") || !GetReply(2)) return false;
    if (!Send(message.m_strHeader) || !Send(CookBody(message)) || !Send("\r\n.\r\n")) return false;
    return GetReply(0);
}

bool CSmtpConnection::GetReply(int step) {
    const ReplyStep& expect = kSteps[step];
    // A failed read has set its own text; a reply without a code counts as 0.
    const int code = ReadReply();
    if (code == 0 && !m_channel.IsOpen()) return false;
    if (code == expect.code) return true;
    char text[128];
    std::snprintf(text, sizeof text, "%d:%s", code, expect.text);
    m_strError = text;
    return false;
}

int CSmtpConnection::ReadReply() {
    m_strReply.clear();
    // Collect lines until the last line of the reply (a code then a space, or a
    // bare code); replies may arrive in any number of pieces. The whole reply
    // shares one deadline and one size limit, so a server that talks forever
    // is cut off as surely as a silent one.
    const long long deadline = CSmtpChannel::NowMs() + m_nTimeoutMs;
    size_t taken = 0;
    std::string line;
    for (;;) {
        size_t eol = m_strPending.find('\n');
        if (eol != std::string::npos && taken + eol + 1 <= kMaxReplyBytes) {
            line = m_strPending.substr(0, eol);
            if (!line.empty() && line.back() == '\r') line.pop_back();
            m_strPending.erase(0, eol + 1);
            taken += eol + 1;
            if (!m_strReply.empty()) m_strReply += '\n';
            m_strReply += line;
            if (IsContinuation(line)) continue;
            break;
        }
        if (taken + m_strPending.size() >= kMaxReplyBytes) {
            m_strError = kTooLong;
            m_channel.Close();
            return 0;
        }
        const size_t room = kMaxReplyBytes - taken - m_strPending.size();
        switch (m_channel.Receive(m_strPending, room, deadline)) {
        case CSmtpChannel::kOk:
            continue;
        case CSmtpChannel::kClosed:
            m_strError = kClosed;
            break;
        case CSmtpChannel::kTimedOut:
            m_strError = kTimedOut;
            break;
        case CSmtpChannel::kFailed:
            m_strError = kSocketError;
            break;
        }
        // Nothing more can come that would belong to this conversation.
        m_channel.Close();
        return 0;
    }
    return LineCode(line);
}

std::string CSmtpConnection::CookBody(const CMailMessage& message) {
    const std::string& body = message.m_strBody;
    std::string cooked;
    cooked.reserve(body.size() + 16);
    // Lines end with CRLF only: the server counts a bare LF as part of a line.
    bool lineStart = true;
    char previous = 0;
    for (char c : body) {
        if (lineStart && c == '.') cooked += '.';
        cooked += c;
        lineStart = previous == '\r' && c == '\n';
        previous = c;
    }
    return cooked;
}
