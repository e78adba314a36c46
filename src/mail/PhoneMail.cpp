#include "mail/PhoneMail.h"

#include "mail/MailAttachmentFile.h"
#include "mail/MailText.h"
#include "mail/MimePartWriter.h"
#include "mail/SmtpConnection.h"
#include "platform/Paths.h"

const char* const kMailSentText = "送信完了しました。";
const char* const kNoAttachmentText = "送信画像ファイルが未選択です。";

std::string CheckMailForm(const MailFormFields& form) {
    // A field of spaces counts as filled, as it always has.
    if (form.to.empty()) return "宛先が未入力です。";
    if (form.body.empty()) return "本文が未入力です。";
    if (form.smtpServer.empty()) return "SMTPサーバーが指定されていません。";
    if (form.from.empty()) return "送信者が未入力です。";
    if (!form.sendCurrentImage && !IsUsableMailAttachment(form.imageFile)) return kNoAttachmentText;
    return std::string();
}

std::string MailAttachmentPath(const MailFormFields& form) {
    return form.sendCurrentImage ? form.currentImagePath : form.imageFile;
}

int MailPartTypeFor(const std::string& path) {
    std::string ext = GetExtensionPart(path);
    if (EqualsNoCase(ext, ".gif")) return kMimeGif;
    if (EqualsNoCase(ext, ".png")) return kMimePng;
    if (EqualsNoCase(ext, ".jpg") || EqualsNoCase(ext, ".jpeg")) return kMimeJpeg;
    return kMimeOctetStream;
}

std::string CheckMailRequestSafe(const PhoneMailRequest& request) {
    if (HasLineBreak(request.to) || HasLineBreak(request.from))
        return "Line break in a mail address";
    if (HasLineBreak(request.smtpServer)) return "Line break in the server name";
    if (HasLineBreak(request.attachmentPath)) return "Line break in the attachment name";
    return std::string();
}

void FillPhoneMail(const PhoneMailRequest& request, CMimeMessage& message) {
    if (request.clock) message.m_fnClock = request.clock;
    message.m_strFrom = ToMailCharset(request.from);
    message.m_strSubject = kMailSubject;
    message.m_strBody = ToMailCharset(ToCrlfLineEnds(request.body));
    // A malformed list keeps the recipients before the fault; none at all is
    // reported by the client as "No Recipients".
    message.AddMultipleRecipients(ToMailCharset(request.to), 0);
    message.AddMimePart(request.attachmentPath, MailPartTypeFor(request.attachmentPath),
                        std::string());
}

std::string ComposePhoneMail(const PhoneMailRequest& request) {
    CMimeMessage message;
    FillPhoneMail(request, message);
    message.FormatMessage();
    return message.m_strHeader + message.m_strBody;
}

MailSendResult SendPhoneMail(const PhoneMailRequest& request, const SmtpWaitOptions& wait) {
    MailSendResult result;
    result.text = CheckMailRequestSafe(request);
    if (!result.text.empty()) return result;
    // The phone image's own file is checked here too: nothing is sent without
    // an attachment that can be read to its end.
    if (!IsUsableMailAttachment(request.attachmentPath)) {
        result.text = kNoAttachmentText;
        return result;
    }
    CMimeMessage message;
    FillPhoneMail(request, message);
    CSmtpConnection smtp(request.smtpServer,
                         request.port ? request.port : DefaultSmtpPort(request.security));
    smtp.SetSecurity(request.security);
    smtp.SetLogin(request.login);
    smtp.SetTimeout(wait.timeoutMs);
    smtp.SetOverallTimeout(wait.overallTimeoutMs);
    smtp.SetPump(wait.pump);
    if (!smtp.Connect()) {
        result.text = smtp.GetLastErrorText();
        return result;
    }
    result.accepted = smtp.SendMessage(message);
    result.text = result.accepted ? kMailSentText : smtp.GetLastErrorText();
    smtp.Disconnect(); // its answer does not change what happened to the mail
    return result;
}

bool SplitServerAndPort(const std::string& text, std::string& host, unsigned& port,
                        unsigned defaultPort) {
    std::string rest;
    if (!text.empty() && text[0] == '[') {
        size_t close = text.find(']');
        if (close == std::string::npos) return false;
        host = text.substr(1, close - 1);
        rest = text.substr(close + 1);
    } else {
        size_t colon = text.find(':');
        if (colon != std::string::npos && text.find(':', colon + 1) != std::string::npos) {
            host = text; // a bare IPv6 address has no port
        } else {
            host = text.substr(0, colon);
            if (colon != std::string::npos) rest = text.substr(colon);
        }
    }
    if (host.empty()) return false;
    port = defaultPort;
    if (rest.empty()) return true;
    if (rest[0] != ':' || rest.size() < 2 || rest.size() > 6) return false;
    unsigned value = 0;
    for (size_t i = 1; i < rest.size(); ++i) {
        if (rest[i] < '0' || rest[i] > '9') return false;
        value = value * 10 + unsigned(rest[i] - '0');
    }
    if (value == 0 || value > 65535) return false;
    port = value;
    return true;
}

PhoneMailRequest MailRequestFromForm(const MailFormFields& form, unsigned port) {
    PhoneMailRequest request;
    request.to = form.to;
    request.from = form.from;
    request.body = form.body;
    request.smtpServer = form.smtpServer;
    request.port = port;
    std::string host;
    unsigned given = 0;
    // A server text that does not parse goes out as typed and fails to connect.
    if (SplitServerAndPort(form.smtpServer, host, given, 0)) {
        request.smtpServer = host;
        if (given) request.port = given;
    }
    request.attachmentPath = MailAttachmentPath(form);
    return request;
}
