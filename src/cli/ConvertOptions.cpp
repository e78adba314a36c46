#include "cli/ConvertOptions.h"

#include "mail/PhoneMail.h"
#include "phone/PhoneProfiles.h"
#include "platform/Paths.h"

#include <charconv>
#include <cstdio>

namespace {

constexpr int kMinCustomSide = 20;
constexpr int kMaxCustomSide = 180;

bool ParseInt(const std::string& text, int lo, int hi, int* out) {
    int v = 0;
    const char* end = text.data() + text.size();
    auto [p, ec] = std::from_chars(text.data(), end, v);
    if (ec != std::errc() || p != end || v < lo || v > hi) return false;
    *out = v;
    return true;
}

// "A<sep>B<sep>..." into exactly `count` integers.
bool ParseList(const std::string& text, char sep, int count, int* out) {
    size_t start = 0;
    for (int i = 0; i < count; ++i) {
        size_t end = i + 1 < count ? text.find(sep, start) : text.size();
        if (end == std::string::npos) return false;
        if (!ParseInt(text.substr(start, end - start), INT32_MIN, INT32_MAX, &out[i])) return false;
        start = end + 1;
    }
    return true;
}

std::string Range(const char* what, int lo, int hi) {
    char text[160];
    std::snprintf(text, sizeof text, "%s must be a whole number from %d to %d", what, lo, hi);
    return text;
}

} // namespace

const char* ConvertUsage() {
    return "usage: qmaru-convert INPUT [-o OUTPUT] [options]\n"
           "Turns a picture (BMP, JPEG, PNG, or any format a plug-in of the folder\n"
           "PlugIn beside the program reads) into a phone image.\n"
           "\n"
           "  -o, --output FILE      write the phone image; .png writes PNG, .jpg and .jpeg\n"
           "                         write JPEG with the format's quality\n"
           "  -p, --profile N        profile list index: 0 the custom row (default),\n"
           "                         1..79 the built-in rows\n"
           "      --custom WxH       custom size, each 20..180; selects profile 0\n"
           "  -f, --format N         format list index 0..14 (default 3, \"PNG 最適化 12色\")\n"
           "      --resample MODE    nearest (default): one source pixel per output pixel;\n"
           "                         smooth: each output pixel the mean of the area it\n"
           "                         covers, a JPEG decoded at a reduced size when the\n"
           "                         selection stays at least twice the target\n"
           "      --lock             ratio lock on: the output is exactly the target size\n"
           "      --select L,T,R,B   selection in picture pixels, right and bottom exclusive\n"
           "                         (default: the whole picture)\n"
           "      --rotate CODE      90, 270, 360 (flip) or 450 (mirror), applied to the\n"
           "                         source first; may be repeated\n"
           "      --brightness N     -255..255, applied to the source picture\n"
           "      --contrast N       -100..100, applied to the source picture\n"
           "      --check            write the phone image to a temporary file in the chosen\n"
           "                         format and print the size-check message\n"
           "      --quantizer NAME   median (default) or iq: libimagequant's palette for the\n"
           "                         optimised and greyscale formats\n"
           "      --fit [BYTES]      the best phone image within BYTES (default: the limit\n"
           "                         of the profile's carrier): for PNG the most colours,\n"
           "                         for JPEG the highest quality; a whole number after\n"
           "                         --fit is taken as BYTES\n"
           "      --list-profiles    print the 80 profile rows with index, text and size\n"
           "      --list-formats     print the 15 format rows with index and text\n"
           "      --mail-to TEXT     mail the phone image to these recipients, written as\n"
           "                         in the mail dialog: \"name<address>;address;...\"\n"
           "      --mail-from ADDR   the sender's address (needed with --mail-to)\n"
           "      --smtp HOST[:PORT] the SMTP server (needed with --mail-to); without a port\n"
           "                         25, 587 or 465 by --smtp-security; \"[v6 address]:PORT\"\n"
           "                         for IPv6\n"
           "      --smtp-security none|starttls|tls\n"
           "                         plain SMTP (default), STARTTLS, or TLS from connect; the\n"
           "                         server's certificate is checked against the system's\n"
           "                         trust store (SSL_CERT_FILE names another)\n"
           "      --smtp-user NAME   log in (AUTH PLAIN or LOGIN; needs starttls or tls) with\n"
           "                         the password from QMARU_SMTP_PASSWORD\n"
           "      --smtp-password-file FILE\n"
           "                         read the password from the first line of FILE instead\n"
           "      --body TEXT        the mail's text (default \"本文を入力してください\")\n"
           "                         The mail is the mail dialog's: the fixed subject and\n"
           "                         the phone image attached as ~kt<hex>.png or .jpg by\n"
           "                         the format. The server's answer is printed.\n"
           "      --plugin-dir DIR   also load the plug-ins of this folder, after those of\n"
           "                         PlugIn; may be repeated\n"
           "  -h, --help             print this text\n"
           "\n"
           "Exit status: 0 success, 2 usage error, 3 the input cannot be read,\n"
           "4 the output cannot be written, 5 the mail was not accepted.\n";
}

bool ParseConvertOptions(const std::vector<std::string>& args, ConvertOptions* o,
                         std::string* error) {
    bool profileGiven = false;
    for (size_t i = 1; i < args.size(); ++i) {
        const std::string& a = args[i];
        auto value = [&](std::string* v) {
            if (i + 1 >= args.size()) {
                *error = a + " needs a value";
                return false;
            }
            *v = args[++i];
            return true;
        };
        std::string v;
        if (a == "-h" || a == "--help") {
            o->help = true;
        } else if (a == "-o" || a == "--output") {
            if (!value(&o->output)) return false;
        } else if (a == "-p" || a == "--profile") {
            if (!value(&v)) return false;
            if (!ParseInt(v, 0, kPhoneProfileCount, &o->profileIndex)) {
                *error = Range("--profile", 0, kPhoneProfileCount);
                return false;
            }
            profileGiven = true;
        } else if (a == "--custom") {
            if (!value(&v)) return false;
            int wh[2];
            if (!ParseList(v, 'x', 2, wh) || wh[0] < kMinCustomSide || wh[0] > kMaxCustomSide ||
                wh[1] < kMinCustomSide || wh[1] > kMaxCustomSide) {
                *error = "--custom must be WxH with each side from 20 to 180";
                return false;
            }
            o->customWidth = wh[0], o->customHeight = wh[1];
        } else if (a == "-f" || a == "--format") {
            if (!value(&v)) return false;
            if (!ParseInt(v, 0, kOutputFormatCount - 1, &o->formatIndex)) {
                *error = Range("--format", 0, kOutputFormatCount - 1);
                return false;
            }
        } else if (a == "--resample") {
            if (!value(&v)) return false;
            if (!ResampleModeFromName(v, &o->resample)) {
                *error = "--resample must be nearest or smooth";
                return false;
            }
        } else if (a == "--lock") {
            o->ratioLock = true;
        } else if (a == "--select") {
            if (!value(&v)) return false;
            int r[4];
            if (!ParseList(v, ',', 4, r) || r[2] <= r[0] || r[3] <= r[1]) {
                *error = "--select must be L,T,R,B with R > L and B > T";
                return false;
            }
            o->selection = RECT{r[0], r[1], r[2], r[3]};
            o->hasSelection = true;
        } else if (a == "--rotate") {
            if (!value(&v)) return false;
            int code = 0;
            if (!ParseInt(v, 0, 1000, &code) ||
                (code != 90 && code != 270 && code != 360 && code != 450)) {
                *error = "--rotate must be 90, 270, 360 or 450";
                return false;
            }
            o->rotations.push_back(code);
        } else if (a == "--brightness") {
            if (!value(&v)) return false;
            if (!ParseInt(v, -255, 255, &o->brightness)) {
                *error = Range("--brightness", -255, 255);
                return false;
            }
        } else if (a == "--contrast") {
            if (!value(&v)) return false;
            if (!ParseInt(v, -100, 100, &o->contrast)) {
                *error = Range("--contrast", -100, 100);
                return false;
            }
        } else if (a == "--check") {
            o->check = true;
        } else if (a == "--quantizer") {
            if (!value(&v)) return false;
            if (!QuantizerFromName(v, &o->quantizer)) {
                *error = "--quantizer must be median or iq";
                return false;
            }
        } else if (a == "--fit") {
            o->fit = true;
            if (i + 1 < args.size() && IsFitBytes(args[i + 1]) &&
                !ParseFitBytes(args[++i], &o->fitBytes)) {
                *error = Range("--fit", 1, kMaxFitBytes);
                return false;
            }
        } else if (a == "--mail-to") {
            if (!value(&o->mailTo)) return false;
            o->mail = true;
        } else if (a == "--mail-from") {
            if (!value(&o->mailFrom)) return false;
            o->mail = true;
        } else if (a == "--smtp") {
            if (!value(&v)) return false;
            if (!SplitServerAndPort(v, o->smtpHost, o->smtpPort, 0)) {
                *error = "--smtp must be HOST or HOST:PORT with a port from 1 to 65535";
                return false;
            }
            o->mail = true;
        } else if (a == "--smtp-security") {
            if (!value(&o->smtpSecurity)) return false;
            o->mail = true;
        } else if (a == "--smtp-user") {
            if (!value(&o->smtpUser)) return false;
            o->mail = true;
        } else if (a == "--smtp-password-file") {
            if (!value(&o->smtpPasswordFile)) return false;
            o->mail = true;
        } else if (a == "--body") {
            if (!value(&o->mailBody)) return false;
            o->mail = true;
        } else if (a == "--plugin-dir") {
            if (!value(&v)) return false;
            o->pluginFolders.push_back(v);
        } else if (a == "--list-profiles") {
            o->listProfiles = true;
        } else if (a == "--list-formats") {
            o->listFormats = true;
        } else if (!a.empty() && a[0] == '-' && a != "-") {
            *error = "unknown option " + a;
            return false;
        } else if (o->input.empty()) {
            o->input = a;
        } else {
            *error = "more than one input file: " + a;
            return false;
        }
    }
    if (o->help || o->listProfiles || o->listFormats) return true;
    if (o->customWidth && profileGiven && o->profileIndex != 0) {
        *error = "--custom selects profile 0 and cannot be used with --profile " +
                 std::to_string(o->profileIndex);
        return false;
    }
    if (o->input.empty()) {
        *error = "no input file";
        return false;
    }
    if (o->mail) {
        for (auto [given, name] : {std::pair{!o->mailTo.empty(), "--mail-to"},
                                   std::pair{!o->mailFrom.empty(), "--mail-from"},
                                   std::pair{!o->smtpHost.empty(), "--smtp"}}) {
            if (!given) {
                *error = std::string("mailing needs ") + name;
                return false;
            }
        }
    }
    if (o->output.empty() && !o->check && !o->mail) {
        *error = "no output file (-o OUTPUT), no --check and no --mail-to";
        return false;
    }
    if (!o->output.empty()) {
        const std::string ext = GetExtensionPart(o->output);
        if (!EqualsNoCase(ext, ".png") && !EqualsNoCase(ext, ".jpg") &&
            !EqualsNoCase(ext, ".jpeg")) {
            *error = "the output's extension must be .png, .jpg or .jpeg: " + o->output;
            return false;
        }
    }
    return true;
}
