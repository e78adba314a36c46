// What made a mail fail, kept as facts (which step, what the server said,
// which addresses it refused) so that a message can be written for the user
// in their terms: MailFailureText.
#pragma once

#include "mail/SmtpSecurity.h"
#include "platform/Socket.h"

#include <string>
#include <vector>

enum class SmtpFailureKind {
    kNone,
    kConnect,           // no TCP connection; connectFailure and detail say why
    kTls,               // the TLS handshake failed; detail is OpenSSL's reason
    kGreeting,          // no 220 greeting: reply holds what came, if anything
    kReply,             // a command got another reply than it needed: command, reply
    kSenderRefused,     // MAIL refused: address, reply
    kRecipientsRefused, // one or more RCPT refused: refused
    kNoStartTls,        // STARTTLS asked for but not offered
    kNoLoginMethod,     // a login asked for, neither PLAIN nor LOGIN offered
    kLoginNeedsTls,     // a login without encryption, refused before connecting
    kTimedOut,          // the server went silent
    kClosed,            // the server hung up
    kSocketError,       // sending or receiving failed
    kReplyTooLong,      // the server kept talking past the reply limit
    kNotConnected,
    kNoRecipients,
    kLineBreak, // a line break in an address or name
    kTooBig,    // the message is larger than the SIZE the server announced
};

struct RefusedAddress {
    std::string address;
    std::string reply;
};

struct SmtpFailure {
    SmtpFailureKind kind = SmtpFailureKind::kNone;
    // The command whose reply failed: "HELO", "EHLO", "STARTTLS", "AUTH",
    // "DATA", "." (the end of the message), "QUIT".
    std::string command;
    // The server's reply as it came, lines joined by "\n", at most 512 bytes.
    std::string reply;
    int code = 0;
    std::string address;                 // the refused sender
    std::vector<RefusedAddress> refused; // the refused recipients, in order
    std::string detail;                  // the system's or OpenSSL's words
    // For kGreeting without a reply: kTimedOut, kClosed, kSocketError or kReplyTooLong.
    SmtpFailureKind cause = SmtpFailureKind::kNone;
    CBlockingSocket::ConnectFailure connectFailure = CBlockingSocket::kNoFailure;
    // Where the client tried to go, for the message.
    std::string host;
    unsigned port = 0;
    SmtpSecurity security = SmtpSecurity::kNone;
    // Set when the whole send ran past its overall deadline: the seconds it had.
    int overallSeconds = 0;
    // The name the client greeted with (EHLO or HELO).
    std::string greetingName;
    // The whole message had gone when the failure came: without a reply
    // (time-out, hang-up) the server may still deliver it.
    bool afterData = false;
    // For kTooBig: the message's size and the server's limit, in bytes.
    long long messageBytes = 0;
    long long sizeLimit = 0;
};

// The message for the user, in Japanese: what failed, the server's own reply
// when there is one, and for common cases what to change.
std::string MailFailureText(const SmtpFailure& failure);
