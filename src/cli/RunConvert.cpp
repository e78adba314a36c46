#include "cli/RunConvert.h"

#include "cli/ShrinkOnLoad.h"

#include "image/DibPtr.h"
#include "image/FilterDib.h"
#include "image/PixelFilters.h"
#include "image/ReadPicture.h"
#include "image/RotateDib.h"
#include "mail/MailAttachmentFile.h"
#include "mail/PhoneMail.h"
#include "phone/PhoneConversion.h"
#include "phone/PhoneImageFile.h"
#include "phone/PhoneProfiles.h"
#include "phone/ReduceStage.h"
#include "platform/TempFile.h"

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

OutputSettings SettingsFor(const ConvertOptions& o) {
    OutputSettings s;
    if (o.customWidth)
        SetCustomSize(s, o.customWidth, o.customHeight);
    else
        SelectProfile(s, o.profileIndex);
    SelectFormat(s, o.formatIndex);
    s.resample = o.resample;
    return s;
}

// Rotations first, then brightness and contrast, as the window application
// applies them to its source picture.
DibPtr AdjustSource(DibPtr source, const ConvertOptions& o) {
    for (int code : o.rotations) {
        DibPtr turned(RotateDib(code, source.get()));
        if (!turned) return nullptr;
        source = std::move(turned);
    }
    if (o.brightness || o.contrast) {
        DibPtr filtered(FilterDib(source.get(), nullptr, BrightnessContrastPixel,
                                  BrightnessContrastParam(o.brightness, o.contrast)));
        if (!filtered) return nullptr;
        source = std::move(filtered);
    }
    return source;
}

long FileSize(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 ? long(st.st_size) : 0;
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
int MailPhoneImage(const ConvertOptions& o, const PhoneImageResult& phone, SmtpSecurity security,
                   const SmtpLogin& login, std::FILE* out, std::FILE* err) {
    const std::string attachment = CreateMailAttachmentFile(phone.png ? ".png" : ".jpg");
    if (attachment.empty() || !WritePhoneImage(attachment, phone.image.get(), phone.jpegQuality)) {
        std::fprintf(err, "qmaru-convert: cannot write the mail's temporary picture\n");
        if (!attachment.empty()) std::remove(attachment.c_str());
        return kExitMailNotSent;
    }
    MailFormFields form;
    form.to = o.mailTo;
    form.body = o.mailBody;
    form.smtpServer = o.smtpHost;
    form.from = o.mailFrom;
    form.currentImagePath = attachment;
    form.sendCurrentImage = true;
    MailSendResult result;
    result.text = CheckMailForm(form);
    if (result.text.empty()) {
        PhoneMailRequest request = MailRequestFromForm(form, o.smtpPort);
        request.security = security;
        request.login = login;
        result = SendPhoneMail(request);
    }
    std::remove(attachment.c_str());
    std::fprintf(out, "%s\n", result.text.c_str());
    return result.accepted ? kExitOk : kExitMailNotSent;
}

ReduceStageOptions ReduceOptionsFor(const ConvertOptions& o) {
    ReduceStageOptions r;
    r.quantizer = o.quantizer;
    r.fit = o.fit;
    r.fitLimit = o.fitBytes;
    return r;
}

// What fitting chose, for the summary line: ", 23 colours fit 6000 bytes".
std::string FitSummary(const PhoneImageResult& r) {
    if (!r.fitted) return "";
    char text[128];
    if (r.png)
        std::snprintf(text, sizeof text, ", %d colours%s %s %ld bytes",
                      DibColorCount(r.image.get()), r.dithered ? " diffused" : "",
                      r.fits ? "fit" : "do not fit", r.limit);
    else
        std::snprintf(text, sizeof text, ", quality %d %s %ld bytes", r.jpegQuality,
                      r.fits ? "fits" : "does not fit", r.limit);
    return text;
}

} // namespace

int RunConvert(const ConvertOptions& o, std::FILE* out, std::FILE* err) {
    if (o.help) {
        std::fputs(ConvertUsage(), out);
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
        std::fprintf(err, "qmaru-convert: %s\n", mailError.c_str());
        return kExitUsage;
    }

    const OutputSettings settings = SettingsFor(o);
    ConversionSource loaded = ReadConversionSource(o, settings.targetWidth, settings.targetHeight);
    if (!loaded.picture) {
        std::fprintf(err, "qmaru-convert: cannot read the picture %s\n", o.input.c_str());
        return kExitBadInput;
    }
    DibPtr source = AdjustSource(std::move(loaded.picture), o);
    if (!source) {
        std::fprintf(err, "qmaru-convert: not enough memory to adjust the picture\n");
        return kExitBadInput;
    }

    // The selection is given in pixels of the full-size picture; a picture
    // decoded smaller stands behind it as a view shown at that reduction.
    SourceLayout layout;
    layout.source = source.get();
    layout.pictureRect = RECT{0, 0, loaded.fullWidth, loaded.fullHeight};
    layout.displayScale = loaded.scaleDenom;
    layout.ratioLock = o.ratioLock;
    layout.selection = layout.pictureRect;
    if (o.hasSelection) {
        layout.selection = IntersectRect(o.selection, layout.pictureRect);
        if (IsRectEmpty(layout.selection)) {
            std::fprintf(err, "qmaru-convert: the selection lies outside the %dx%d picture\n",
                         loaded.fullWidth, loaded.fullHeight);
            return kExitUsage;
        }
    }

    DibPtr base(MakeBaseImage(layout, settings));
    if (!base) {
        std::fprintf(err, "qmaru-convert: no phone image can be made from this selection\n");
        return kExitBadOutput;
    }
    const PhoneImageResult phone = ReduceAndEncode(base.get(), settings, ReduceOptionsFor(o));
    if (!phone.image) {
        std::fprintf(err, "qmaru-convert: not enough memory for the phone image\n");
        return kExitBadOutput;
    }
    HDIB image = phone.image.get();
    const char* formatText = kOutputFormats[settings.formatIndex].text;
    const std::string fitText = FitSummary(phone);
    const int w = DibWidth(image), h = DibHeight(image);
    if (phone.fitted && !phone.fits)
        std::fprintf(err, "qmaru-convert: nothing fits %ld bytes; the smallest try is kept\n",
                     phone.limit);

    if (!o.output.empty()) {
        if (!WritePhoneImage(o.output, image, phone.jpegQuality)) {
            std::fprintf(err, "qmaru-convert: cannot write %s\n", o.output.c_str());
            return kExitBadOutput;
        }
        std::fprintf(out, "%dx%d, %s%s, %ld bytes: %s\n", w, h, formatText, fitText.c_str(),
                     FileSize(o.output), o.output.c_str());
    }
    if (o.check) {
        const std::string temp = CreateTempFile();
        const long bytes =
            temp.empty() ? 0 : MeasurePhoneImage(temp, image, phone.png, phone.jpegQuality);
        if (!temp.empty()) std::remove(temp.c_str());
        std::fprintf(out, "%s\n", SizeCheckMessage(bytes, phone.png).c_str());
        if (bytes <= 0) return kExitBadOutput;
        if (o.output.empty())
            std::fprintf(out, "%dx%d, %s%s, %ld bytes\n", w, h, formatText, fitText.c_str(), bytes);
    }
    if (o.mail) return MailPhoneImage(o, phone, security, login, out, err);
    return kExitOk;
}
