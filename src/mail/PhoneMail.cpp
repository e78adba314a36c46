/*
 * Turns a filled-in mail form into one multipart mail and sends it over SMTP. MailRequestFromForm
 * builds the request; SendPhoneMail checks it, has FillPhoneMail fill a CMimeMessage and hands
 * that to a connection, while ComposePhoneMail returns the same message as a string. The checks
 * answer with a text for the user, empty when nothing is wrong. FillPhoneMail reports no bad input
 * itself, so a caller that wants it refused has to run the checks first.
 */
#include "mail/PhoneMail.h"

#include "mail/MailAddress.h"
#include "mail/MailAttachmentFile.h"
#include "mail/MailText.h"
#include "mail/MimePartWriter.h"
#include "mail/SmtpConnection.h"
#include "platform/Paths.h"

#include <cstdio>
#include <random>
#include <vector>

const char* const kMailSentText = "送信完了しました。";
const char* const kNoAttachmentText = "送信画像ファイルが未選択です。";

std::string CheckMailForm(const MailFormFields& form) {
    // A field of spaces counts as filled, as it always has.
    if (form.to.empty()) return "宛先が未入力です。";
    if (form.body.empty()) return "本文が未入力です。";
    if (form.smtpServer.empty()) return "SMTPサーバーが指定されていません。";
    if (form.from.empty()) return "送信者が未入力です。";
    // The current image is not tested at this point; SendPhoneMail tests whichever file is
    // attached.
    if (!form.sendCurrentImage && !IsUsableMailAttachment(form.imageFile)) return kNoAttachmentText;
    return std::string();
}

std::string MailAttachmentPath(const MailFormFields& form) {
    return form.sendCurrentImage ? form.currentImagePath : form.imageFile;
}

// Goes by the extension alone, ignoring case: a PNG named "a.jpg" is sent as kMimeJpeg.
int MailPartTypeFor(const std::string& path) {
    std::string ext = GetExtensionPart(path);
    if (EqualsNoCase(ext, ".gif")) return kMimeGif;
    if (EqualsNoCase(ext, ".png")) return kMimePng;
    if (EqualsNoCase(ext, ".jpg") || EqualsNoCase(ext, ".jpeg")) return kMimeJpeg;
    return kMimeOctetStream;
}

// A saved file keeps its name when the extension suits the format, so "cat.jpeg" stays as it is
// when png is false. Otherwise the extension is replaced: saved "cat.png" becomes "cat.jpg", and
// so does picture "cat.bmp" when nothing was saved.
std::string PhoneImageAttachmentName(const std::string& savedFile, const std::string& pictureFile,
                                     bool png) {
    const char* extension = png ? ".png" : ".jpg";
    const std::string& from = savedFile.empty() ? pictureFile : savedFile;
    const std::string name = from.substr(GetFolderPart(from).size());
    const std::string ext = GetExtensionPart(name);
    std::string stem = name.substr(0, name.size() - ext.size());
    // With both paths empty the name is "image.png" or "image.jpg", not a bare extension.
    if (stem.empty()) stem = "image";
    const bool fits =
        png ? EqualsNoCase(ext, ".png") : EqualsNoCase(ext, ".jpg") || EqualsNoCase(ext, ".jpeg");
    return !savedFile.empty() && fits ? name : stem + extension;
}

// These texts have to stay on one line. The body is left out because line breaks belong in it;
// FillPhoneMail brings them to CRLF.
std::string CheckMailRequestSafe(const PhoneMailRequest& request) {
    if (HasLineBreak(request.to) || HasLineBreak(request.from))
        return "メールアドレスに改行があります。";
    if (HasLineBreak(request.smtpServer)) return "SMTPサーバー名に改行があります。";
    if (HasLineBreak(request.attachmentPath)) return "送信画像ファイルの名前に改行があります。";
    return std::string();
}

namespace {
// The recipients as typed (SplitRecipientList), each split into name and
// address. False with the bad entry when one does not parse.
bool ParseRecipients(const std::string& to, std::vector<MailRecipient>& out, std::string& bad) {
    for (const std::string& entry : SplitRecipientList(to)) {
        std::string name, address;
        if (!SplitNameAndAddress(entry, name, address)) {
            bad = entry;
            return false;
        }
        out.push_back({address, name});
    }
    return true;
}

std::string Unpaired(const char* role, const std::string& text) {
    return std::string(role) + "「" + text +
           "」の「<」と「>」（または「\"」）が対になっていないか、「>」の後ろに文字があります。";
}
} // namespace

// The sender is judged first. All recipients are split before one is judged, so an unpaired
// bracket in the last entry is reported ahead of a bad address in the first.
std::string CheckMailAddresses(const PhoneMailRequest& request) {
    std::string name, address;
    if (!SplitNameAndAddress(request.from, name, address)) return Unpaired("送信者", request.from);
    std::string problem = CheckMailAddress(address, "送信者");
    if (!problem.empty()) return problem;
    std::vector<MailRecipient> recipients;
    std::string bad;
    if (!ParseRecipients(request.to, recipients, bad)) return Unpaired("宛先", bad);
    // CheckMailForm refuses only an empty field, so a text that yields no entry is caught here.
    if (recipients.empty()) return "宛先が未入力です。";
    for (const MailRecipient& r : recipients) {
        problem = CheckMailAddress(r.address, "宛先");
        if (!problem.empty()) return problem;
    }
    return std::string();
}

std::string NewMessageId(const std::string& senderAddress, std::time_t when) {
    std::random_device random;
    char id[64];
    std::snprintf(id, sizeof id, "%lld.%08x%08x", static_cast<long long>(when), random(), random());
    // The last "@" counts, since a quoted local part may hold one too. Without a domain after it,
    // "localhost" keeps the right-hand side from being empty.
    const size_t at = senderAddress.rfind('@');
    const std::string domain = at == std::string::npos || at + 1 == senderAddress.size()
                                   ? "localhost"
                                   : senderAddress.substr(at + 1);
    return "<" + std::string(id) + "@" + domain + ">";
}

void FillPhoneMail(const PhoneMailRequest& request, CMimeMessage& message) {
    // Has to precede the message ID, which takes its time from m_fnClock.
    if (request.clock) message.m_fnClock = request.clock;
    std::string senderName, sender;
    // Text that does not split is used whole as the sender. SendPhoneMail has refused such a
    // request by now, but ComposePhoneMail has not.
    if (!SplitNameAndAddress(request.from, senderName, sender)) sender = request.from;
    // A bare address is the From line as typed; a name travels like the recipients'.
    message.m_strFrom = senderName.empty() ? sender : HeaderName(senderName) + " <" + sender + ">";
    message.m_strSenderAddress = sender;
    message.m_strMessageId =
        request.messageId.empty() ? NewMessageId(sender, message.m_fnClock()) : request.messageId;
    message.m_strSubject = kMailSubject;
    const std::string body = ToCrlfLineEnds(request.body);
    // One charset serves the whole body: a single "①" moves all of it to UTF-8 instead of turning
    // into "?". The Shift_JIS branch relies on the message's default charset.
    if (FitsShiftJis(body)) {
        message.m_strBody = ToMailCharset(body);
    } else {
        message.m_strBody = ValidUtf8(body);
        message.m_strTextCharset = "UTF-8";
    }
    std::vector<MailRecipient> recipients;
    std::string bad;
    // The result is not looked at: a bad entry ends the list, and the recipients before it are
    // still added.
    ParseRecipients(request.to, recipients, bad);
    for (const MailRecipient& r : recipients)
        message.AddRecipient(r.address, HeaderName(r.name), 0);
    // Queued ahead of the text yet written after it, because PrepareBody puts the text at the head
    // of the list.
    message.AddMimePart(request.attachmentPath, MailPartTypeFor(request.attachmentPath),
                        request.attachmentName);
}

// Runs none of SendPhoneMail's checks. Without request.messageId each call makes a new random ID,
// so the text differs between calls.
std::string ComposePhoneMail(const PhoneMailRequest& request) {
    CMimeMessage message;
    FillPhoneMail(request, message);
    message.FormatMessage();
    return message.m_strHeader + message.m_strBody;
}

MailSendResult SendPhoneMail(const PhoneMailRequest& request, const SmtpWaitOptions& wait) {
    MailSendResult result;
    result.text = CheckMailRequestSafe(request);
    // Skipped when a line break was found, so the first problem's text is kept.
    if (result.text.empty()) result.text = CheckMailAddresses(request);
    if (!result.text.empty()) return result;
    // The phone image's own file is checked here too: nothing is sent without
    // an attachment that can be read to its end.
    if (!IsUsableMailAttachment(request.attachmentPath)) {
        result.text = kNoAttachmentText;
        return result;
    }
    CMimeMessage message;
    FillPhoneMail(request, message);
    // Port 0 in the request means the default port for its kind of security.
    CSmtpConnection smtp(request.smtpServer,
                         request.port ? request.port : DefaultSmtpPort(request.security));
    smtp.SetSecurity(request.security);
    smtp.SetLogin(request.login);
    smtp.SetTimeout(wait.timeoutMs);
    smtp.SetOverallTimeout(wait.overallTimeoutMs);
    smtp.SetFinalReplyTimeout(wait.finalReplyTimeoutMs);
    smtp.SetPump(wait.pump);
    if (!smtp.Connect()) {
        result.text = MailFailureText(smtp.GetLastFailure());
        return result;
    }
    result.accepted = smtp.SendMessage(message);
    // The failure is read before Disconnect, so trouble while closing cannot replace the reason
    // the mail was refused.
    result.text = result.accepted ? kMailSentText : MailFailureText(smtp.GetLastFailure());
    smtp.Disconnect(); // its answer does not change what happened to the mail
    return result;
}

// "[::1]:587" gives host "::1" and port 587; "::1" or "mail.example.com" gives the default port.
// On false, host and port may already be overwritten, so use them only on true.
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
    // A colon and one to five digits. The length limit keeps value at 99999 or less, so it cannot
    // overflow before the range check; "host:" and "[::1]x" are refused.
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
    // A typed port of 0 is refused by the parser, so 0 as the default can only mean that none was
    // typed. "host:2525" thus overrides the port argument, and "host" keeps it.
    unsigned given = 0;
    // A server text that does not parse goes out as typed and fails to connect.
    if (SplitServerAndPort(form.smtpServer, host, given, 0)) {
        request.smtpServer = host;
        if (given) request.port = given;
    }
    request.attachmentPath = MailAttachmentPath(form);
    // The phone image's file has a made-up name; a chosen file goes by its own.
    if (form.sendCurrentImage) request.attachmentName = form.currentImageName;
    return request;
}
