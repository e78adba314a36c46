#include "mail/SmtpSecurity.h"

#include "platform/Paths.h"

#include <cstdio>
#include <cstdlib>

const char* const kSmtpPasswordVariable = "QMARU_SMTP_PASSWORD";

bool ParseSmtpSecurity(const std::string& text, SmtpSecurity& security) {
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
        if (value && *value) {
            password = value;
            return true;
        }
        error = std::string("a login needs its password in ") + kSmtpPasswordVariable +
                " or --smtp-password-file";
        return false;
    }
    std::FILE* file = std::fopen(passwordFile.c_str(), "rb");
    if (!file) {
        error = "cannot read the password file " + passwordFile;
        return false;
    }
    // One line; a password file made by an editor ends it with a line break.
    char line[1024];
    const bool got = std::fgets(line, sizeof line, file) != nullptr;
    std::fclose(file);
    password = got ? line : "";
    while (!password.empty() && (password.back() == '\n' || password.back() == '\r'))
        password.pop_back();
    if (password.empty()) {
        error = "the password file " + passwordFile + " holds no password";
        return false;
    }
    return true;
}
