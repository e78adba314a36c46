#include "cli/RunConvert.h"

#include "cli/OneOutput.h"
#include "cli/OutputRecord.h"
#include "cli/RunBatch.h"
#include "cli/SourcePicture.h"
#include "cli/TerminalText.h"
#include "mail/MailAttachmentFile.h"
#include "mail/PhoneMail.h"
#include "phone/PhoneImageFile.h"
#include "phone/PhoneImageReadout.h"
#include "phone/PhoneImageResultFile.h"
#include "phone/PhoneProfiles.h"
#include "platform/Paths.h"
#include "platform/TempFile.h"
#include "platform/Version.h"

#include <cerrno>
#include <cstdio>
#include <sys/stat.h>

namespace {

void ListProfiles(std::FILE* out) {
    OutputSettings s;
    for (int i = 0; i <= kPhoneProfileCount; ++i) {
        std::string text;
        uint32_t item = 0;
        if (!ProfileRow(s, i, &text, &item)) continue;
        std::fprintf(out, "%d\t%s\t%ux%u\n", i, text.c_str(), item & 0xFFFF, item >> 16);
    }
}

void ListFormats(std::FILE* out) {
    for (int i = 0; i < kOutputFormatCount; ++i)
        std::fprintf(out, "%d\t%s\n", i, kOutputFormats[i].text);
}

// The connection's security and login from the mail options; false with a
// usage error's text.
bool MailAccessFor(const ConvertOptions& o, SmtpSecurity& security, SmtpLogin& login,
                   std::string& error) {
    if (!ParseSmtpSecurity(o.smtpSecurity, security)) {
        error = "--smtp-security must be none, starttls or tls";
        return false;
    }
    login = {};
    if (o.smtpUser.empty()) {
        if (!o.smtpPasswordFile.empty()) error = "--smtp-password-file needs --smtp-user";
        return error.empty();
    }
    if (security == SmtpSecurity::kNone) {
        error = "--smtp-user needs --smtp-security starttls or tls: a password is never sent "
                "in the clear";
        return false;
    }
    login.user = o.smtpUser;
    return ReadSmtpPassword(o.smtpPasswordFile, login.password, error);
}

// Sends the phone image as the mail dialog does with its check box set: the
// same temporary "~kt" file, the same checks, the same message and client.
// `attachedBytes` is the size of the picture that was attached (0 when none).
MailSendResult MailPhoneImage(const ConvertOptions& o, const PhoneImageResult& phone,
                              SmtpSecurity security, const SmtpLogin& login, long* attachedBytes) {
    MailSendResult result;
    *attachedBytes = 0;
    const std::string attachment = CreateMailAttachmentFile(phone.png ? ".png" : ".jpg");
    if (attachment.empty() || !WritePhoneResult(attachment, phone)) {
        result.text = "cannot write the mail's temporary picture";
        if (!attachment.empty()) std::remove(attachment.c_str());
        return result;
    }
    struct stat st;
    if (::stat(attachment.c_str(), &st) == 0) *attachedBytes = static_cast<long>(st.st_size);
    MailFormFields form;
    form.to = o.mailTo;
    form.body = o.mailBody;
    form.smtpServer = o.smtpHost;
    form.from = o.mailFrom;
    form.currentImagePath = attachment;
    form.currentImageName = PhoneImageAttachmentName(o.output, o.inputs.front(), phone.png);
    form.sendCurrentImage = true;
    result.text = CheckMailForm(form);
    if (result.text.empty()) {
        PhoneMailRequest request = MailRequestFromForm(form, o.smtpPort);
        request.security = security;
        request.login = login;
        result = SendPhoneMail(request);
    }
    std::remove(attachment.c_str());
    return result;
}

// One picture, one profile: the file, the size check, the mail, the record.
int RunSingle(const ConvertOptions& o, SmtpSecurity security, const SmtpLogin& login,
              std::FILE* out, std::FILE* err) {
    const std::string& input = o.inputs.front();
    const OutputSettings settings = SettingsFor(o, o.profiles.front());
    const bool png = IsPngFormat(settings.formatFlags);
    OutputRecord record;
    record.input = input;
    record.profile = o.profiles.front();
    record.format = kOutputFormats[settings.formatIndex].text;
    record.output = o.output;
    // Every failure is named on standard error and, with --json, recorded.
    const auto fail = [&](const std::string& error, int status) {
        record.error = error;
        std::fprintf(err, "qmaru-convert: %s\n", TerminalSafe(error).c_str());
        if (o.json) std::fprintf(out, "%s\n", JsonRecord(record).c_str());
        return status;
    };

    std::string error;
    std::vector<std::string> notes;
    SourceScale scale;
    DibPtr source = ReadSourcePicture(input, o, settings.targetWidth, settings.targetHeight, &scale,
                                      &error, &notes);
    if (!source) return fail(error, kExitBadInput);
    for (const std::string& note : notes)
        std::fprintf(err, "%s\n", TerminalSafe(note).c_str());
    OutputFailure failure;
    const PhoneImageResult result =
        MakeOutputImage(source.get(), scale, o, settings, &failure, &error);
    source.reset();
    HDIB phone = result.image.get();
    if (!phone)
        return fail(error,
                    failure == OutputFailure::SelectionOutside ? kExitUsage : kExitBadOutput);
    record.width = DibWidth(phone);
    record.height = DibHeight(phone);
    SetFitChoice(result, &record);
    if (result.fitted && !result.fits)
        std::fprintf(err, "qmaru-convert: nothing fits %ld bytes; the smallest try is kept\n",
                     result.limit);

    if (!o.output.empty()) {
        // The format, not the name, decides the encoding; the options made
        // sure the name agrees with it.
        record.bytes = MeasurePhoneResult(o.output, result);
        if (record.bytes <= 0) return fail(CannotWriteText(o.output, errno), kExitBadOutput);
        if (!o.json) std::fprintf(out, "%s\n", TextRecord(record).c_str());
    }
    if (o.check) {
        const std::string temp = CreateTempFile();
        const long bytes = temp.empty() ? 0 : MeasurePhoneResult(temp, result);
        if (!temp.empty()) std::remove(temp.c_str());
        if (!o.json) std::fprintf(out, "%s\n", SizeCheckMessage(bytes, png).c_str());
        if (bytes <= 0) {
            if (o.json) {
                record.error = "cannot write the size check's temporary file";
                std::fprintf(out, "%s\n", JsonRecord(record).c_str());
            }
            return kExitBadOutput;
        }
        if (o.output.empty()) {
            record.bytes = bytes;
            if (!o.json) std::fprintf(out, "%s\n", TextRecord(record).c_str());
        }
    }
    // The mail goes before the JSON record, whose error it may be. Its
    // success is a result (stdout, without --json); a failure is a message.
    MailSendResult mail;
    if (o.mail) {
        long attached = 0;
        mail = MailPhoneImage(o, result, security, login, &attached);
        // Without -o the record describes the picture that went into the mail.
        if (o.output.empty() && attached > 0) record.bytes = attached;
        record.mailed = mail.accepted ? 1 : 0;
        if (!mail.accepted) {
            record.error = mail.text;
            std::fprintf(err, "qmaru-convert: %s\n", TerminalSafeLines(mail.text).c_str());
        } else if (!o.json) {
            std::fprintf(out, "%s\n", mail.text.c_str());
        }
    }
    if (o.json) {
        if (record.bytes > 0) {
            const SizeVerdict verdict = JudgeSize(record.bytes, png);
            record.jsky = verdict.jsky;
            record.ezweb = verdict.ezweb;
        }
        std::fprintf(out, "%s\n", JsonRecord(record).c_str());
    }
    return o.mail && !mail.accepted ? kExitMailNotSent : kExitOk;
}

int RunConvertOnce(const ConvertOptions& o, std::FILE* out, std::FILE* err) {
    if (o.help) {
        std::fputs(ConvertUsage().c_str(), out);
        return kExitOk;
    }
    if (o.version) {
        std::fprintf(out, "qmaru-convert (彩替 Ｑ丸) %s\n", QmaruVersion());
        return kExitOk;
    }
    if (o.listProfiles || o.listFormats) {
        if (o.listProfiles) ListProfiles(out);
        if (o.listFormats) ListFormats(out);
        return kExitOk;
    }

    // Mail options are checked before any work, as usage errors.
    SmtpSecurity security = SmtpSecurity::kNone;
    SmtpLogin login;
    std::string mailError;
    if (o.mail && !MailAccessFor(o, security, login, mailError)) {
        std::fprintf(err, "qmaru-convert: %s\n", TerminalSafe(mailError).c_str());
        return kExitUsage;
    }
    // Addresses that can never be sent to are a usage error, found before
    // anything is converted or written.
    if (o.mail) {
        PhoneMailRequest addresses;
        addresses.to = o.mailTo;
        addresses.from = o.mailFrom;
        mailError = CheckMailRequestSafe(addresses);
        if (mailError.empty()) mailError = CheckMailAddresses(addresses);
        if (!mailError.empty()) {
            std::fprintf(err, "qmaru-convert: %s\n", TerminalSafe(mailError).c_str());
            return kExitUsage;
        }
    }
    if (o.batch) return RunBatch(o, out, err);
    return RunSingle(o, security, login, out, err);
}

} // namespace

int RunConvert(const ConvertOptions& o, std::FILE* out, std::FILE* err) {
    const int status = RunConvertOnce(o, out, err);
    // Records that never reached standard output (a full disk, a closed
    // stream) must not pass for success.
    if (std::fflush(out) != 0 || std::ferror(out)) {
        std::fprintf(err, "qmaru-convert: cannot write to standard output\n");
        return status == kExitOk ? kExitBadOutput : status;
    }
    return status;
}
