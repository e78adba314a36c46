#include "mail/SmtpConnection.h"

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

bool CSmtpConnection::Connect() {
    if (m_bConnected) return true;
    CloseSocket();
    // A server name with a line break could never be right; refuse it whole.
    if (HasLineBreak(m_strServer) || !m_channel.Connect(m_strServer, m_nPort, m_nTimeoutMs)) {
        m_strError = "Unable to connect to server";
        CloseSocket();
        return false;
    }
    if (!GetReply(1)) {
        m_strError = "Server didn't respond.";
        CloseSocket();
        return false;
    }
    if (!Send("HELO " + LocalHostName() + "\r\n") || !GetReply(0)) {
        CloseSocket();
        return false;
    }
    m_bConnected = true;
    return true;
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
            if (IsContinuation(line)) continue;
            break;
        }
        if (taken + m_strPending.size() >= kMaxReplyBytes) {
            m_strError = kTooLong;
            m_channel.Close();
            return false;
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
        return false;
    }
    int code = LineCode(line);
    if (code == expect.code) return true;
    char text[128];
    std::snprintf(text, sizeof text, "%d:%s", code, expect.text);
    m_strError = text;
    return false;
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
