/*
 * Maps the kinds of connection encryption to their names and default ports, and fetches the
 * login's password. Parsing compares against the names that SmtpSecurityName gives, so the two
 * cannot drift apart. ReadSmtpPassword uses one source only: a named file that fails is an error
 * and does not lead on to the environment variable.
 */
#include "mail/SmtpSecurity.h"

#include "platform/Paths.h"
#include "platform/RegularFile.h"

#include <cstdio>
#include <cstdlib>

const char* const kSmtpPasswordVariable = "QMARU_SMTP_PASSWORD";

bool ParseSmtpSecurity(const std::string& text, SmtpSecurity& security) {
    // A new kind has to join this list too, or its name is refused; `security` keeps its old value
    // then.
    for (SmtpSecurity s : {SmtpSecurity::kNone, SmtpSecurity::kStartTls, SmtpSecurity::kTls})
        if (EqualsNoCase(text, SmtpSecurityName(s))) {
            security = s;
            return true;
        }
    return false;
}

const char* SmtpSecurityName(SmtpSecurity security) {
    switch (security) {
    case SmtpSecurity::kStartTls:
        return "starttls";
    case SmtpSecurity::kTls:
        return "tls";
    case SmtpSecurity::kNone:
        break;
    }
    return "none";
}

unsigned DefaultSmtpPort(SmtpSecurity security) {
    switch (security) {
    case SmtpSecurity::kStartTls:
        return 587;
    case SmtpSecurity::kTls:
        return 465;
    case SmtpSecurity::kNone:
        break;
    }
    return 25;
}

bool ReadSmtpPassword(const std::string& passwordFile, std::string& password, std::string& error) {
    if (passwordFile.empty()) {
        const char* value = std::getenv(kSmtpPasswordVariable);
        // A variable set to nothing counts as unset.
        if (value && *value) {
            password = value;
            return true;
        }
        error = std::string("a login needs its password in ") + kSmtpPasswordVariable +
                " or --smtp-password-file";
        return false;
    }
    std::FILE* file = OpenRegularFile(passwordFile.c_str());
    if (!file) {
        error = "cannot read the password file " + passwordFile;
        return false;
    }
    // One line; a password file made by an editor ends it with a line break.
    // The whole line or nothing: a password cut short or at a NUL would fail
    // the login with a reason nobody could see.
    password.clear();
    bool ended = false; // by the line end or the file's
    // The two extra bytes leave room for "\r" and for noticing an over-long line. With 4096 bytes
    // and "\r\n", 4097 bytes are stored and the next read finds the "\n"; 4098 bytes without a
    // line end leave `ended` false.
    while (password.size() < kMaxSmtpPasswordBytes + 2) {
        const int c = std::fgetc(file);
        ended = c == EOF || c == '\n';
        if (ended) break;
        password += char(c);
    }
    std::fclose(file);
    // Dropped before the length check, so that "\r" does not count towards the limit.
    if (ended && !password.empty() && password.back() == '\r') password.pop_back();
    if (!ended || password.size() > kMaxSmtpPasswordBytes) {
        password.clear();
        error = "the password in " + passwordFile + " is longer than " +
                std::to_string(kMaxSmtpPasswordBytes) + " bytes";
        return false;
    }
    if (password.find('\0') != std::string::npos) {
        password.clear();
        error = "the password in " + passwordFile + " holds a NUL byte";
        return false;
    }
    // Also reached when the first line is blank, whatever follows it.
    if (password.empty()) {
        error = "the password file " + passwordFile + " holds no password";
        return false;
    }
    return true;
}
