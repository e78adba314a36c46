// The whole mail flow that needs no window: the mail form's checks, the one
// message this system sends (a text and one picture attachment), and sending
// it, for every caller that sends a phone image.
#pragma once

#include "mail/MimeMessage.h"
#include "mail/SmtpChannel.h"
#include "mail/SmtpSecurity.h"

#include <ctime>
#include <functional>
#include <string>

// Shown when the server accepted the mail.
extern const char* const kMailSentText;
// The form's message for an attachment that is missing or cannot be used.
extern const char* const kNoAttachmentText;

// The mail form's fields as typed (UTF-8).
struct MailFormFields {
    std::string to;
    std::string body;
    std::string smtpServer;
    std::string from;
    std::string imageFile;        // a file the user chose
    std::string currentImagePath; // the phone image's temporary file, "" when none
    bool sendCurrentImage = false;
    std::string currentImageName; // the name the phone image is attached under ("photo.png")
};

// The form's checks in order: the message of the first that fails, or "".
std::string CheckMailForm(const MailFormFields& form);
// The file that goes out: the phone image when chosen, else the chosen file.
std::string MailAttachmentPath(const MailFormFields& form);
// Part type for a file by its extension: gif, png, jpg/jpeg, or octet-stream
// for any other extension and for none.
int MailPartTypeFor(const std::string& path);

// The name the phone image is attached under: the file name it was saved as
// (its extension made the format's when it names the other one), else the
// picture's file stem with the format's extension (".png" or ".jpg"), else
// "image" with it. Either path may be "".
std::string PhoneImageAttachmentName(const std::string& savedFile, const std::string& pictureFile,
                                     bool png);

// The mail text a new mail starts with.
inline constexpr const char* kDefaultMailBody = "本文を入力してください";

// One mail to send. Texts are UTF-8 as typed; the body may use any line ends.
struct PhoneMailRequest {
    std::string to; // "name<address>;address;..."
    std::string from;
    std::string body;
    std::string smtpServer;
    unsigned port = 25; // 0: the usual port of `security`
    std::string attachmentPath;
    // The name the attachment shows (UTF-8, "photo.png"); empty: the file's own name.
    std::string attachmentName;
    // Time for the Date line; empty means now.
    std::function<std::time_t()> clock;
    SmtpSecurity security = SmtpSecurity::kNone;
    SmtpLogin login; // no user: no login
    // The Message-ID line's value; empty makes a new unique one.
    std::string messageId;
};

// The request for a form that passed CheckMailForm: its addresses, body,
// server and the file MailAttachmentPath picks. A port written in the server
// field ("host:port", "[v6]:port") wins over `port`.
PhoneMailRequest MailRequestFromForm(const MailFormFields& form, unsigned port);

// The error text when a typed text could inject command or header lines
// (a CR, LF or NUL in an address, the server name or the attachment's name), or "".
std::string CheckMailRequestSafe(const PhoneMailRequest& request);
// The error text for the first sender or recipient that cannot be sent to
// (see CheckMailAddress), or for a recipient list that does not parse; "".
std::string CheckMailAddresses(const PhoneMailRequest& request);
// A new Message-ID value, "<time.random@domain>", for a sender's address.
std::string NewMessageId(const std::string& senderAddress, std::time_t when);
// Fills an unformatted message exactly as it is sent. Texts that fit
// Shift_JIS go in it as always; a body or name that does not goes in UTF-8.
void FillPhoneMail(const PhoneMailRequest& request, CMimeMessage& message);
// The formatted message (header block and body) as it goes out before the
// transfer's dot-stuffing.
std::string ComposePhoneMail(const PhoneMailRequest& request);

struct MailSendResult {
    bool accepted = false; // the server took the mail
    std::string text;      // kMailSentText or the failure's text, in Japanese
};

struct SmtpWaitOptions {
    int timeoutMs = 60000;           // each step
    CSmtpChannel::PumpCallback pump; // called while waiting, may be empty
    int overallTimeoutMs = 300000;   // the whole send, connecting included
    // The reply to the end of the message: servers check the mail before
    // they answer, and RFC 5321 gives them ten minutes. The whole send may
    // take this long after the message went.
    int finalReplyTimeoutMs = 600000;
};

// Checks, builds, connects, sends, and says goodbye; never throws.
MailSendResult SendPhoneMail(const PhoneMailRequest& request, const SmtpWaitOptions& wait = {});

// "host", "host:port" or "[v6 address]:port"; false for an empty host or a
// bad port. Without a port, `port` becomes defaultPort.
bool SplitServerAndPort(const std::string& text, std::string& host, unsigned& port,
                        unsigned defaultPort = 25);
