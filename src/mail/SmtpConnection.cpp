#include "mail/SmtpConnection.h"

#include "mail/MailText.h"
#include "mail/MimeCoder.h"

#include <algorithm>
#include <netdb.h>
#include <unistd.h>
#include <vector>

namespace {
// The reply code each step of GetReply needs: a command, the greeting, DATA, QUIT.
constexpr int kStepCodes[] = {250, 220, 354, 221};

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

// The lines of an EHLO reply after the first, upper-cased: "250-STARTTLS", ...
std::vector<std::string> ExtensionLines(const std::string& reply) {
    std::vector<std::string> lines;
    size_t start = reply.find('\n');
    while (start != std::string::npos) {
        const size_t end = reply.find('\n', start + 1);
        lines.push_back(
            Upper(reply.substr(start + 1, end == std::string::npos ? end : end - start - 1)));
        start = end;
    }
    return lines;
}

// The keywords of an EHLO reply's lines after the first: "STARTTLS", "AUTH PLAIN LOGIN", ...
bool Offers(const std::string& reply, const std::string& keyword, const std::string& word = "") {
    for (const std::string& line : ExtensionLines(reply)) {
        if (line.size() < 4) continue;
        std::string rest = line.substr(4) + " ";
        if (rest.compare(0, keyword.size() + 1, keyword + " ") != 0) continue;
        if (word.empty()) return true;
        if (rest.find(" " + word + " ", keyword.size()) != std::string::npos) return true;
    }
    return false;
}

// The number after "SIZE" in an EHLO reply: -1 when not announced, 0 for no fixed limit.
long long AnnouncedSize(const std::string& reply) {
    for (const std::string& line : ExtensionLines(reply)) {
        if (line.size() < 8 || line.compare(4, 4, "SIZE") != 0) continue;
        if (line.size() > 8 && line[8] != ' ') continue;
        long long value = 0;
        for (size_t i = 9; i < line.size() && IsDigit(line[i]) && value < (1LL << 50); ++i)
            value = value * 10 + (line[i] - '0');
        return value;
    }
    return -1;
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

// A name fit for EHLO: letters, digits, "-" and at least one ".".
bool IsQualifiedDomain(const std::string& name) {
    if (name.find('.') == std::string::npos || name.front() == '.' || name.back() == '.')
        return false;
    return std::all_of(name.begin(), name.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || IsDigit(c) || c == '-' ||
               c == '.';
    });
}

std::string QualifiedHostName() {
    const std::string name = LocalHostName();
    if (IsQualifiedDomain(name)) return name;
    addrinfo hints{};
    hints.ai_flags = AI_CANONNAME;
    addrinfo* list = nullptr;
    std::string canonical;
    if (::getaddrinfo(name.c_str(), nullptr, &hints, &list) == 0 && list && list->ai_canonname)
        canonical = list->ai_canonname;
    if (list) ::freeaddrinfo(list);
    return IsQualifiedDomain(canonical) ? canonical : std::string();
}
} // namespace

std::string ShownReply(const std::string& reply) {
    constexpr size_t kShownBytes = 512;
    std::string shown = reply.substr(0, kShownBytes);
    // Never end inside a UTF-8 character: drop continuation bytes and their lead.
    if (reply.size() > kShownBytes) {
        size_t end = shown.size();
        while (end > 0 && (static_cast<unsigned char>(shown[end - 1]) & 0xC0) == 0x80)
            --end;
        if (end > 0 && static_cast<unsigned char>(shown[end - 1]) >= 0xC0) shown.resize(end - 1);
    }
    for (char& c : shown)
        if ((static_cast<unsigned char>(c) < 0x20 && c != '\n') || c == 0x7F) c = '?';
    return shown;
}

bool HasLineBreak(const std::string& text) {
    return text.find_first_of(std::string("\r\n\0", 3)) != std::string::npos;
}

CSmtpConnection::CSmtpConnection(const std::string& server, unsigned port)
    : m_bConnected(false), m_nPort(port), m_strServer(server) {}

CSmtpConnection::~CSmtpConnection() {
    Disconnect();
}

void CSmtpConnection::CloseSocket() {
    m_channel.Close();
    m_strPending.clear();
}

bool CSmtpConnection::Send(const std::string& text) {
    if (m_channel.SendAll(text, m_nTimeoutMs) == CSmtpChannel::kOk) return true;
    Fail(SmtpFailureKind::kSocketError);
    return false;
}

bool CSmtpConnection::SendCommand(const char* name, const std::string& line) {
    m_strCommand = name;
    return Send(line);
}

SmtpFailure& CSmtpConnection::Fail(SmtpFailureKind kind) {
    m_failure = SmtpFailure();
    m_failure.kind = kind;
    m_failure.command = m_strCommand;
    m_failure.host = m_strServer;
    m_failure.port = m_nPort;
    m_failure.security = m_security;
    m_failure.greetingName = m_strGreetingName;
    if (m_channel.HitOverallDeadline())
        m_failure.overallSeconds = (m_nOverallTimeoutMs + 999) / 1000;
    return m_failure;
}

std::string CSmtpConnection::EhloName() const {
    std::string name = QualifiedHostName();
    if (name.empty()) name = m_channel.LocalAddressLiteral();
    return name.empty() ? "[127.0.0.1]" : name;
}

bool CSmtpConnection::Connect() {
    if (m_bConnected) return true;
    CloseSocket();
    m_bEhlo = m_b8BitMime = false;
    m_nSizeLimit = -1;
    m_strGreetingName.clear();
    m_strCommand.clear();
    m_channel.SetOverallDeadline(
        m_nOverallTimeoutMs > 0 ? CSmtpChannel::NowMs() + m_nOverallTimeoutMs : 0);
    // Refused before connecting: a password never travels in the clear.
    if (!m_login.user.empty() && m_security == SmtpSecurity::kNone) {
        Fail(SmtpFailureKind::kLoginNeedsTls);
        return false;
    }
    // A server name with a line break could never be right; refuse it whole.
    if (HasLineBreak(m_strServer)) {
        Fail(SmtpFailureKind::kLineBreak);
        return false;
    }
    if (!m_channel.Connect(m_strServer, m_nPort, m_nTimeoutMs)) {
        SmtpFailure& failure = Fail(SmtpFailureKind::kConnect);
        failure.connectFailure = m_channel.GetConnectFailure();
        failure.detail = m_channel.GetConnectFailureText();
        CloseSocket();
        return false;
    }
    std::string tlsDetail;
    if (m_security == SmtpSecurity::kTls &&
        !m_channel.StartTls(m_strServer, m_nTimeoutMs, tlsDetail)) {
        Fail(SmtpFailureKind::kTls).detail = tlsDetail;
        CloseSocket();
        return false;
    }
    if (!GetReply(1)) {
        // The reason the greeting failed (silence, hang-up, another code) stays in the record.
        const SmtpFailureKind cause =
            m_failure.kind == SmtpFailureKind::kReply ? SmtpFailureKind::kNone : m_failure.kind;
        SmtpFailure& failure = Fail(SmtpFailureKind::kGreeting);
        failure.reply = ShownReply(m_strReply);
        failure.code = LineCode(m_strReply);
        failure.cause = cause;
        QuitAfterFailure();
        return false;
    }
    if (!Greet()) {
        QuitAfterFailure();
        return false;
    }
    m_bConnected = true;
    return true;
}

bool CSmtpConnection::Greet() {
    // A fully qualified name or an address literal: servers refuse a bare host name.
    m_strGreetingName = EhloName();
    const std::string ehlo = "EHLO " + m_strGreetingName + "\r\n";
    if (!SendCommand("EHLO", ehlo)) return false;
    const int code = ReadReply();
    if (code == 0 && !m_channel.IsOpen()) return false;
    if (code != kStepCodes[0]) {
        // A server that knows no extensions says so; HELO then does, unless
        // STARTTLS or a login needs them.
        const bool notKnown = code == 500 || code == 502 || code == 504;
        if (!notKnown || m_security == SmtpSecurity::kStartTls || !m_login.user.empty()) {
            FailReply(code);
            return false;
        }
        return SendCommand("HELO", "HELO " + m_strGreetingName + "\r\n") && GetReply(0);
    }
    if (m_security == SmtpSecurity::kStartTls) {
        if (!StartTls()) return false;
        // What the server offered before TLS may have been forged: ask again.
        if (!SendCommand("EHLO", ehlo) || !GetReply(0)) return false;
    }
    m_bEhlo = true;
    m_b8BitMime = Offers(m_strReply, "8BITMIME");
    m_nSizeLimit = AnnouncedSize(m_strReply);
    return m_login.user.empty() || Authenticate();
}

void CSmtpConnection::QuitAfterFailure() {
    if (m_channel.IsOpen()) {
        const SmtpFailure failure = m_failure;
        const std::string command = m_strCommand;
        // The answer changes nothing; it is only waited for briefly.
        if (SendCommand("QUIT", "QUIT\r\n")) ReadReply(std::min(m_nTimeoutMs, 5000));
        m_failure = failure;
        m_strCommand = command;
    }
    CloseSocket();
}

bool CSmtpConnection::StartTls() {
    if (!Offers(m_strReply, "STARTTLS")) {
        Fail(SmtpFailureKind::kNoStartTls);
        return false;
    }
    if (!SendCommand("STARTTLS", "STARTTLS\r\n")) return false;
    const int code = ReadReply();
    if (code == 0 && !m_channel.IsOpen()) return false;
    if (code != 220) {
        FailReply(LineCode(m_strReply)); // the code of the reply's first line
        return false;
    }
    // Whatever arrived after the 220 came unencrypted, perhaps from someone in
    // between: it must never be read as a reply over TLS.
    m_strPending.clear();
    std::string detail;
    if (m_channel.StartTls(m_strServer, m_nTimeoutMs, detail)) return true;
    Fail(SmtpFailureKind::kTls).detail = detail;
    return false;
}

bool CSmtpConnection::Authenticate() {
    if (!m_channel.IsEncrypted()) {
        Fail(SmtpFailureKind::kLoginNeedsTls);
        return false;
    }
    m_strCommand = "AUTH";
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
        Fail(SmtpFailureKind::kNoLoginMethod);
        return false;
    }
    if (code == 0 && !m_channel.IsOpen()) return false;
    if (code == 235) return true;
    FailReply(LineCode(m_strReply)); // the code of the reply's first line
    return false;
}

bool CSmtpConnection::Disconnect() {
    if (!m_bConnected) return true;
    // After a lost connection there is nobody to say goodbye to, and the
    // failure that lost it stays the one recorded.
    bool ok = m_channel.IsOpen() && SendCommand("QUIT", "QUIT\r\n") && GetReply(3);
    CloseSocket();
    m_bConnected = false;
    return ok;
}

bool CSmtpConnection::SendMessage(CMailMessage& message) {
    if (!m_bConnected) {
        Fail(SmtpFailureKind::kNotConnected);
        return false;
    }
    if (!PrepareMessage(message)) return false;
    return TransmitMessage(message);
}

bool CSmtpConnection::PrepareMessage(CMailMessage& message) {
    if (message.GetRecipientCount(0) == 0) {
        Fail(SmtpFailureKind::kNoRecipients);
        return false;
    }
    // Addresses go into command lines and names into header lines: a line
    // break in either would let typed text add commands or headers.
    bool unsafe = HasLineBreak(message.m_strFrom) || HasLineBreak(message.m_strSubject) ||
                  HasLineBreak(message.m_strSenderAddress) || HasLineBreak(message.m_strMessageId);
    for (RecipientKind kind = 0; kind <= 2; ++kind)
        for (int i = 0; i < message.GetRecipientCount(kind); ++i) {
            std::string address, name;
            message.GetRecipient(address, name, i, kind);
            unsafe = unsafe || HasLineBreak(address) || HasLineBreak(name);
        }
    if (unsafe) {
        Fail(SmtpFailureKind::kLineBreak);
        return false;
    }
    // 8-bit text goes only where 8BITMIME was announced; after HELO nothing was.
    message.m_bSevenBitOnly = !m_b8BitMime;
    message.FormatMessage();
    return true;
}

bool CSmtpConnection::TransmitMessage(CMailMessage& message) {
    if (!m_bConnected) {
        Fail(SmtpFailureKind::kNotConnected);
        return false;
    }
    const std::string sender =
        message.m_strSenderAddress.empty() ? message.m_strFrom : message.m_strSenderAddress;
    // RFC 1870 counts the message as written, before dot-stuffing.
    const long long size =
        static_cast<long long>(message.m_strHeader.size() + message.m_strBody.size());
    if (m_nSizeLimit > 0 && size > m_nSizeLimit) {
        SmtpFailure& failure = Fail(SmtpFailureKind::kTooBig);
        failure.messageBytes = size;
        failure.sizeLimit = m_nSizeLimit;
        return false;
    }
    std::string mail = "MAIL From: <" + sender + ">";
    if (m_b8BitMime && (HasEightBitByte(message.m_strHeader) || HasEightBitByte(message.m_strBody)))
        mail += " BODY=8BITMIME";
    if (m_nSizeLimit >= 0) mail += " SIZE=" + std::to_string(size);
    if (!SendCommand("MAIL", mail + "\r\n")) return false;
    if (!GetReply(0)) {
        if (!m_channel.IsOpen()) return false;
        m_failure.kind = SmtpFailureKind::kSenderRefused;
        m_failure.address = sender;
        return false;
    }
    // Every recipient is asked, so that the message can name all who were
    // refused; then a single refusal ends the transaction before DATA.
    std::vector<RefusedAddress> refused;
    for (RecipientKind kind = 0; kind <= 2; ++kind)
        for (int i = 0; i < message.GetRecipientCount(kind); ++i) {
            std::string address, name;
            message.GetRecipient(address, name, i, kind);
            if (!SendCommand("RCPT", "RCPT TO: <" + address + ">\r\n")) return false;
            const int code = ReadReply();
            if (code == 0 && !m_channel.IsOpen()) return false;
            if (code == 250 || code == 251) continue;
            refused.push_back({address, ShownReply(m_strReply)});
        }
    if (!refused.empty()) {
        // Undo the accepted recipients; the caller's QUIT ends the session.
        if (SendCommand("RSET", "RSET\r\n")) ReadReply();
        Fail(SmtpFailureKind::kRecipientsRefused).refused = std::move(refused);
        return false;
    }
    if (!SendCommand("DATA", "DATA\r\n") || !GetReply(2)) return false;
    m_strCommand = ".";
    if (!Send(message.m_strHeader) || !Send(CookBody(message)) || !Send("\r\n.\r\n")) return false;
    // The whole send may run as long as this wait needs.
    const long long finalDeadline = CSmtpChannel::NowMs() + m_nFinalReplyTimeoutMs;
    const long long overall = m_channel.GetOverallDeadline();
    if (overall && overall < finalDeadline) m_channel.SetOverallDeadline(finalDeadline);
    if (GetReply(0, m_nFinalReplyTimeoutMs)) return true;
    m_failure.afterData = true;
    return false;
}

bool CSmtpConnection::GetReply(int step, int timeoutMs) {
    // A failed read has set its own text; a reply without a code counts as 0.
    const int code = ReadReply(timeoutMs);
    if (code == 0 && !m_channel.IsOpen()) return false;
    if (code == kStepCodes[step]) return true;
    FailReply(code);
    return false;
}

void CSmtpConnection::FailReply(int code) {
    SmtpFailure& failure = Fail(SmtpFailureKind::kReply);
    failure.reply = ShownReply(m_strReply);
    failure.code = code;
}

int CSmtpConnection::ReadReply(int timeoutMs) {
    m_strReply.clear();
    // Collect lines until the last line of the reply (a code then a space, or a
    // bare code); replies may arrive in any number of pieces. The whole reply
    // shares one deadline and one size limit, so a server that talks forever
    // is cut off as surely as a silent one.
    const long long deadline = CSmtpChannel::NowMs() + (timeoutMs > 0 ? timeoutMs : m_nTimeoutMs);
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
            Fail(SmtpFailureKind::kReplyTooLong);
            m_channel.Close();
            return 0;
        }
        const size_t room = kMaxReplyBytes - taken - m_strPending.size();
        switch (m_channel.Receive(m_strPending, room, deadline)) {
        case CSmtpChannel::kOk:
            continue;
        case CSmtpChannel::kClosed:
            Fail(SmtpFailureKind::kClosed);
            break;
        case CSmtpChannel::kTimedOut:
            Fail(SmtpFailureKind::kTimedOut);
            break;
        case CSmtpChannel::kFailed:
            Fail(SmtpFailureKind::kSocketError);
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
