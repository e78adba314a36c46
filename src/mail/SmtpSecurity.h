// How the mail client protects its connection, and the login it may use.
#pragma once

#include <cstddef>
#include <string>

enum class SmtpSecurity {
    kNone,     // plain SMTP, as mail has always gone out
    kStartTls, // EHLO, STARTTLS, then EHLO again over TLS (submission, port 587)
    kTls,      // TLS from the first byte (port 465)
};

// "none", "starttls" or "tls" (any case); false for anything else.
bool ParseSmtpSecurity(const std::string& text, SmtpSecurity& security);
const char* SmtpSecurityName(SmtpSecurity security);
// The port a server listens on for this kind of connection when none is given.
unsigned DefaultSmtpPort(SmtpSecurity security);

struct SmtpLogin {
    std::string user; // empty: no login
    std::string password;
};

// Environment variable that may carry the login's password.
extern const char* const kSmtpPasswordVariable;
// The longest password a password file may hold on its first line.
constexpr size_t kMaxSmtpPasswordBytes = 4096;
// The password for a login: the first line of `passwordFile` (a regular file;
// the line end, "\n" or "\r\n", is not part of it) when one is named, else the
// environment variable. False, with an English text, when neither gives one
// or the line is longer than kMaxSmtpPasswordBytes or holds a NUL byte.
bool ReadSmtpPassword(const std::string& passwordFile, std::string& password, std::string& error);
