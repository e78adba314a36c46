/*
 * Turns the command line into a ConvertOptions or refuses it with an error text.
 * ParseConvertOptions declares the options on a CLI11 app, which stores simple values straight
 * into the caller's struct and leaves those with a syntax of their own as text in RawOptions.
 * FinishOptions then converts that text and checks what depends on several options together. The
 * parsers for sizes, selections, byte limits and servers therefore run twice: as a check while the
 * line is read, and again to store the value. ConvertUsage uses the same declarations, so the help
 * lists exactly the options that are parsed.
 */
#include "cli/ConvertOptions.h"

#include "cli/OutputNames.h"
#include "cli/ProfileList.h"
#include "mail/PhoneMail.h"
#include "phone/PhoneProfiles.h"
#include "platform/Paths.h"

#include <CLI/CLI.hpp>

#include <charconv>
#include <filesystem>

namespace {

// "median" or "iq".
bool QuantizerFromName(const std::string& name, Quantizer* out) {
    if (name == "median")
        *out = Quantizer::MedianCut;
    else if (name == "iq")
        *out = Quantizer::ImageQuant;
    else
        return false;
    return true;
}

// A byte limit for fitting given as text: IsFitBytes says whether the text is
// meant as one (all digits), ParseFitBytes reads it within 1..kMaxFitBytes.
constexpr int kMaxFitBytes = 100000000;

bool IsFitBytes(const std::string& text) {
    // Range is left out on purpose: "--fit 0" must still count as a byte limit, so that the
    // option's check refuses it instead of "0" being taken for an input file.
    return !text.empty() && text.find_first_not_of("0123456789") == std::string::npos;
}

bool ParseFitBytes(const std::string& text, long* out) {
    // Nine digits hold kMaxFitBytes and fit even a 32-bit long, so stol cannot throw here. Longer
    // text is refused whatever its value, leading zeros included.
    if (!IsFitBytes(text) || text.size() > 9) return false;
    const long v = std::stol(text);
    if (v < 1 || v > kMaxFitBytes) return false;
    *out = v;
    return true;
}

constexpr int kMaxJobs = 256;

// Values that CLI11 hands over as text and that become fields only once the
// whole line is read.
struct RawOptions {
    // The -p items, already split at commas but not yet numbers. Empty means -p was not given,
    // which FinishOptions treats differently from a list that names profile 0.
    std::vector<std::string> profileItems;
    std::string carrier;
    std::string custom;
    std::string select;
    std::string smtp;
    std::string fit; // "auto", or the byte limit
    std::string memory;
};

// 64 bits wide because it is shifted further: kMiB << 10 is one GiB and kMiB << 20 one TiB, the
// upper limit of --memory.
constexpr uint64_t kMiB = uint64_t(1) << 20;

// "512M", "1.5G", "2G" or a number of MiB, with a decimal part if wanted;
// from 1 MiB to 1 TiB.
bool ParseMemory(const std::string& text, uint64_t* bytes) {
    uint64_t whole = 0;
    const char* first = text.data();
    const char* last = first + text.size();
    // from_chars takes no leading blank or sign for an unsigned value and reports overflow through
    // ec, so "-1", " 5" and a number past 64 bits all fail here.
    auto [p, ec] = std::from_chars(first, last, whole);
    if (ec != std::errc() || p == first) return false;
    // Up to nine decimals, as a fraction over `scale`.
    uint64_t part = 0, scale = 1;
    if (p != last && *p == '.') {
        const char* digits = ++p;
        // Stopping at nine digits keeps part below 10^9, so part * unit stays below about 1.1 *
        // 10^18 even for G and cannot overflow 64 bits.
        while (p != last && *p >= '0' && *p <= '9' && p - digits < 9) {
            part = part * 10 + uint64_t(*p - '0');
            scale *= 10;
            ++p;
        }
        // Refuses a point without digits ("1.") and a tenth decimal, which would otherwise be read
        // as a unit letter.
        if (p == digits || (p != last && *p >= '0' && *p <= '9')) return false;
    }
    uint64_t unit = kMiB;
    if (p != last) {
        // The unit is exactly one character at the end, so "2GB" is refused.
        if (p + 1 != last) return false;
        if (*p == 'M' || *p == 'm')
            unit = kMiB;
        else if (*p == 'G' || *p == 'g')
            unit = kMiB << 10;
        else
            return false;
    }
    // Tested before multiplying, so whole * unit cannot wrap around. For G the limit is 1024, for
    // M 1048576.
    if (whole > (kMiB << 20) / unit) return false;
    // "1.5G" gives whole 1, part 5, scale 10: 1073741824 + 5 * 1073741824 / 10 = 1610612736 bytes.
    // Multiplying before dividing keeps the fraction.
    const uint64_t value = whole * unit + part * unit / scale;
    // Still needed after the test above: "1024.5G" passes that one and exceeds the limit only with
    // its fraction, while "0.5" comes to half a MiB and is too small.
    if (value < kMiB || value > (kMiB << 20)) return false;
    *bytes = value;
    return true;
}

// "A<sep>B<sep>..." into exactly `count` integers.
bool ParseList(const std::string& text, char sep, int count, int* out) {
    size_t start = 0;
    for (int i = 0; i < count; ++i) {
        // The last number runs to the end of the text, so a surplus separator lands inside it and
        // fails the p != last test: "1,2,3,4,5" is refused for a count of 4.
        size_t end = i + 1 < count ? text.find(sep, start) : text.size();
        if (end == std::string::npos) return false;
        const char* first = text.data() + start;
        const char* last = text.data() + end;
        // Writes straight into out, so after a failure the earlier numbers may already be stored;
        // callers must look at the result first.
        auto [p, ec] = std::from_chars(first, last, out[i]);
        if (ec != std::errc() || p != last || first == last) return false;
        start = end + 1;
    }
    return true;
}

bool ParseCustom(const std::string& text, int* wh) {
    return ParseList(text, 'x', 2, wh) && wh[0] >= kMinCustomSize && wh[0] <= kMaxCustomSize &&
           wh[1] >= kMinCustomSize && wh[1] <= kMaxCustomSize;
}

bool ParseSelect(const std::string& text, int* r) {
    // Only the order of the edges is tested, as the picture's size is not known yet. "10,10,5,20"
    // fails because right 5 is not beyond left 10; an empty selection fails too.
    return ParseList(text, ',', 4, r) && r[2] > r[0] && r[3] > r[1];
}

// A CLI11 check from a predicate over the text and the error it gives.
CLI::Validator Check(bool (*good)(const std::string&), std::string error) {
    // CLI11 takes an empty string as "passed" and any other as the error to show. `good` is a
    // plain function pointer, so the lambdas handed in cannot capture anything.
    return CLI::Validator(
        [good, error](std::string& text) { return good(text) ? std::string() : error; }, "");
}

// A library check whose range the help text already states in words.
CLI::Validator Quiet(CLI::Validator check) {
    // CLI11 would otherwise add the check's own description to the option's help line.
    return check.description("");
}

// Every option, once, with its help text; the library checks the ranges.
// A new option is one more declaration here and, when it needs more than
// its value, one more line in FinishOptions.
void DeclareOptions(CLI::App& app, ConvertOptions* o, RawOptions* raw) {
    // Removes CLI11's own help flag, which ends parsing with an exception that ParseConvertOptions
    // would report as an error. The -h,--help declared further down merely sets a field.
    app.set_help_flag();
    // A name without dashes makes this the positional argument; being a vector, it collects every
    // input. CLI11 keeps references to the bound fields, so *o and *raw must outlive the parse.
    app.add_option("INPUT", o->inputs,
                   "picture files (BMP, JPEG, PNG, or what a plug-in of\n"
                   "PlugIn beside the program, of the installed plug-in\n"
                   "folder or of --plugin-dir reads)\n"
                   "and folders, whose pictures are all taken (not those\n"
                   "of folders inside)")
        ->type_name("");
    app.add_option("-o,--output", o->output,
                   "one output: the phone image's file, named .png for a\n"
                   "PNG format and .jpg or .jpeg for a JPEG one (the\n"
                   "format decides; it must not replace the input).\n"
                   "Several outputs: the folder they go into (made when\n"
                   "missing)")
        ->type_name("PATH");
    // Without allow_extra_args(false) a vector option would swallow the words after it, and in "-p
    // 22 a.png" the file would be taken as a profile. Commas still split one word into several
    // items.
    app.add_option("-p,--profile", raw->profileItems,
                   "profile list indices: 0 the custom row (default),\n"
                   "1..79 the built-in rows; a list such as 22,23,40-45,\n"
                   "or all (1..79)")
        ->delimiter(',')
        ->allow_extra_args(false)
        ->type_name("LIST")
        ->check(CLI::Validator(
            [](std::string& item) {
                // A throwaway list: this only finds out whether the item is well formed. The real
                // list is built in FinishOptions.
                std::vector<int> ignored;
                return AddProfileItem(item, &ignored);
            },
            ""));
    // With ignore_case, IsMember also rewrites the text to the spelling in its set, so "j" arrives
    // in raw->carrier as "J".
    app.add_option("--carrier", raw->carrier,
                   "only the built-in rows of one carrier: J (J-Sky) or\n"
                   "E (ezweb); without -p, all of that carrier's rows")
        ->type_name("J|E")
        ->check(Quiet(CLI::IsMember({"J", "E"}, CLI::ignore_case)));
    app.add_option("--custom", raw->custom, "custom size, each 20..180; selects profile 0")
        ->type_name("WxH")
        ->check(Check(
            [](const std::string& t) {
                // Scratch space, as the check only judges the text; FinishOptions parses it again
                // for the value.
                int wh[2];
                return ParseCustom(t, wh);
            },
            "--custom must be WxH with each side from 20 to 180"));
    app.add_option("-f,--format", o->formatIndex,
                   "format list index 0..14 (default 3, \"PNG 最適化 12色\")")
        ->type_name("N")
        ->check(Quiet(CLI::Range(0, kOutputFormatCount - 1)));
    // The callback runs after the check, so only the two listed names reach it.
    app.add_option_function<std::string>(
           "--resample", [o](const std::string& name) { ResampleModeFromName(name, &o->resample); },
           "nearest (default): one source pixel per output pixel;\n"
           "smooth: each output pixel the mean of the area it\n"
           "covers, a JPEG decoded at a reduced size when the\n"
           "selection stays at least twice the target, a HEIC\n"
           "read as its thumbnail when that is so large, else\n"
           "only the grid tiles the selection touches")
        ->type_name("MODE")
        ->check(Quiet(CLI::IsMember({"nearest", "smooth"})));
    app.add_flag("--lock", o->ratioLock,
                 "ratio lock on: each output is exactly its target\n"
                 "size, from the largest centred part of the selection\n"
                 "that has the target's ratio");
    app.add_option("--select", raw->select,
                   "selection in picture pixels, right and bottom exclusive\n"
                   "(default: the whole picture)")
        ->type_name("L,T,R,B")
        ->check(Check(
            [](const std::string& t) {
                int r[4];
                return ParseSelect(t, r);
            },
            "--select must be L,T,R,B with R > L and B > T"));
    // Like -p, it takes one value per use, so that an input may follow. Repeated codes are
    // collected in the order given.
    app.add_option("--rotate", o->rotations,
                   "90, 270, 360 (flip) or 450 (mirror), applied to the\n"
                   "source first; may be repeated")
        ->allow_extra_args(false)
        ->type_name("CODE")
        ->check(Quiet(CLI::IsMember({90, 270, 360, 450})));
    app.add_option_function<std::string>(
           "--orientation", [o](const std::string& v) { o->read.orientation = v == "apply"; },
           "apply (default): turn the picture upright as its\n"
           "EXIF orientation says, before --rotate; ignore: as stored")
        ->type_name("apply|ignore")
        ->check(Quiet(CLI::IsMember({"apply", "ignore"})));
    // Stored as a flag: the check lets only "apply" and "ignore" through, so whatever is not
    // "apply" means ignore.
    app.add_option_function<std::string>(
           "--color-profile", [o](const std::string& v) { o->read.colorProfile = v == "apply"; },
           "apply (default): convert a picture with an embedded\n"
           "ICC profile to sRGB; ignore: take its values as sRGB")
        ->type_name("apply|ignore")
        ->check(Quiet(CLI::IsMember({"apply", "ignore"})));
    app.add_option("--brightness", o->brightness, "-255..255, applied to the source picture")
        ->type_name("N")
        ->check(Quiet(CLI::Range(-255, 255)));
    app.add_option("--contrast", o->contrast, "-100..100, applied to the source picture")
        ->type_name("N")
        ->check(Quiet(CLI::Range(-100, 100)));
    // CheckNamePattern's result is used as the validator's own: empty to accept, otherwise the
    // error shown.
    app.add_option("--name", o->namePattern,
                   "file names of several outputs, from the fields\n"
                   "{stem} (the input's name without extension),\n"
                   "{profile} (list index), {w} and {h} (the profile's\n"
                   "size) and {ext} (png or jpg by the format); a fixed\n"
                   "extension must agree with the format; default\n"
                   "{stem}_{profile}.{ext}")
        ->type_name("PATTERN")
        ->check(CLI::Validator([](std::string& p) { return CheckNamePattern(p); }, ""));
    app.add_option("-j,--jobs", o->jobs,
                   "conversions at a time, and pictures held decoded at\n"
                   "most (default: the number of cores; see --memory)")
        ->type_name("N")
        ->check(Quiet(CLI::Range(1, kMaxJobs)));
    app.add_option("--memory", raw->memory,
                   "with several outputs, the decoded pictures held at\n"
                   "once stay within SIZE (512M, 1.5G, 2G; a plain number\n"
                   "is MiB); a picture larger than it is read on its own.\n"
                   "Default: half the memory, at most 1.5G")
        ->type_name("SIZE")
        ->check(Check(
            [](const std::string& t) {
                uint64_t bytes = 0;
                return ParseMemory(t, &bytes);
            },
            "--memory must be a size such as 512M, 1.5G or 2G, from 1M to 1024G"));
    app.add_flag("--json", o->json,
                 "one JSON record per output on standard output\n"
                 "instead of the text lines");
    // QuantizerFromName's result can be dropped, because the check admits just the two names it
    // knows.
    app.add_option_function<std::string>(
           "--quantizer", [o](const std::string& name) { QuantizerFromName(name, &o->quantizer); },
           "median (default) or iq: libimagequant's palette for\n"
           "the optimised and greyscale formats")
        ->type_name("NAME")
        ->check(Quiet(CLI::IsMember({"median", "iq"})));
    // A flag with a default value: bare "--fit" stores "auto" and "--fit=N" stores N. CLI11 does
    // not take a flag's value from the next word, which is why ParseConvertOptions joins the two.
    app.add_flag("--fit{auto}", raw->fit,
                 "the best phone image within BYTES (default: the\n"
                 "limit of the profile's carrier): for PNG the most\n"
                 "colours, for JPEG the highest quality; a whole\n"
                 "number after --fit is taken as BYTES")
        ->type_name("[BYTES]")
        ->check(CLI::Validator(
            [](std::string& t) {
                // Discarded; only the verdict counts. The lambda is not passed through Check
                // because its message is built from kMaxFitBytes.
                long bytes = 0;
                return t == "auto" || ParseFitBytes(t, &bytes)
                           ? std::string()
                           : "--fit takes a whole number from 1 to " + std::to_string(kMaxFitBytes);
            },
            ""));
    app.add_flag("--check", o->check,
                 "write the phone image to a temporary file in the\n"
                 "chosen format and print the size-check message (one\n"
                 "output only)");
    app.add_flag("--list-profiles", o->listProfiles,
                 "print the 80 profile rows with index, text and size");
    app.add_flag("--list-formats", o->listFormats, "print the 15 format rows with index and text");
    app.add_option("--mail-to", o->mailTo,
                   "mail the phone image to these recipients, written as\n"
                   "in the mail dialog: \"name<address>;address;...\"\n"
                   "(one output only)")
        ->type_name("TEXT");
    app.add_option("--mail-from", o->mailFrom,
                   "the sender (needed with --mail-to): ADDR, or\n"
                   "\"NAME <ADDR>\" to show a name")
        ->type_name("ADDR");
    app.add_option("--smtp", raw->smtp,
                   "the SMTP server (needed with --mail-to); without a\n"
                   "port 25, 587 or 465 by --smtp-security;\n"
                   "\"[v6 address]:PORT\" for IPv6")
        ->type_name("HOST[:PORT]")
        ->check(Check(
            [](const std::string& t) {
                std::string host;
                unsigned port = 0;
                return SplitServerAndPort(t, host, port, 0);
            },
            "--smtp must be HOST or HOST:PORT with a port from 1 to 65535"));
    // As with --carrier, any case is accepted and stored in the listed spelling, so "TLS" becomes
    // "tls".
    app.add_option("--smtp-security", o->smtpSecurity,
                   "none (plain SMTP, the default), starttls, or tls from\n"
                   "connect; the server's certificate is checked against\n"
                   "the system's trust store, or against only the one\n"
                   "SSL_CERT_FILE (or SSL_CERT_DIR) names")
        ->type_name("MODE")
        ->check(Quiet(CLI::IsMember({"none", "starttls", "tls"}, CLI::ignore_case)));
    app.add_option("--smtp-user", o->smtpUser,
                   "log in (AUTH PLAIN or LOGIN; needs starttls or tls)\n"
                   "with the password from QMARU_SMTP_PASSWORD")
        ->type_name("NAME");
    app.add_option("--smtp-password-file", o->smtpPasswordFile,
                   "read the password from the first line of FILE instead")
        ->type_name("FILE");
    app.add_option("--body", o->mailBody,
                   "the mail's text (default \"本文を入力してください\").\n"
                   "The mail is the mail dialog's: the fixed subject and\n"
                   "the phone image attached under the -o file's name,\n"
                   "else the picture's with .png or .jpg. Success is\n"
                   "printed; a failure goes to standard error with the\n"
                   "server's reply")
        ->type_name("TEXT");
    app.add_option("--plugin-dir", o->pluginFolders,
                   "also load the plug-ins of this folder, after those of\n"
                   "PlugIn beside the program and of the installed\n"
                   "plug-in folder; may be repeated")
        ->allow_extra_args(false)
        ->type_name("DIR");
    app.add_flag("-h,--help", o->help, "print this text");
    app.add_flag("--version", o->version, "print the version");
}

// The format decides the encoding, so a name must not promise the other one.
bool ExtensionFitsFormat(const std::string& ext, int formatIndex) {
    // formatIndex is used as an array index without a test; the range check on --format keeps it
    // from 0 to kOutputFormatCount - 1.
    const bool png = IsPngFormat(kOutputFormats[formatIndex].itemData);
    return png ? EqualsNoCase(ext, ".png")
               : EqualsNoCase(ext, ".jpg") || EqualsNoCase(ext, ".jpeg");
}

bool PatternFitsFormat(const std::string& pattern, int formatIndex) {
    // Expands the pattern with made-up fields whose ext is the marker "ext". A result ending in
    // ".ext" shows that the extension follows the format by itself; a fixed one such as
    // "{stem}.png" has to agree with it.
    const std::string ext =
        GetExtensionPart(ExpandNamePattern(pattern, NameFields{"x", 1, 1, 1, "ext"}));
    return EqualsNoCase(ext, ".ext") || ExtensionFitsFormat(ext, formatIndex);
}

std::string FormatMismatch(const std::string& what, int formatIndex) {
    const bool png = IsPngFormat(kOutputFormats[formatIndex].itemData);
    return what + " does not end in " + (png ? ".png" : ".jpg or .jpeg") + " as format " +
           std::to_string(formatIndex) + " (" + kOutputFormats[formatIndex].text + ") writes " +
           (png ? "PNG" : "JPEG");
}

bool IsSameFile(const std::string& a, const std::string& b) {
    std::error_code ec;
    // Compares the files themselves, so a link or another spelling of the input is recognised. An
    // output that does not exist yet gives an error or false, and both mean "not the same".
    return std::filesystem::equivalent(a, b, ec) && !ec;
}

bool IsFolder(const std::string& path) {
    // A missing path or a failed query counts as no folder.
    std::error_code ec;
    return std::filesystem::is_directory(path, ec);
}

// What the line asks for as a whole, once every option is read.
bool FinishOptions(const CLI::App& app, const RawOptions& raw, ConvertOptions* o,
                   std::string* error) {
    if (!raw.profileItems.empty() && !ParseProfileList(raw.profileItems, &o->profiles, error))
        return false;
    if (!raw.carrier.empty()) {
        // Without -p the carrier picks from all built-in rows, so the list is replaced before
        // filtering. With -p it narrows the rows given.
        if (raw.profileItems.empty()) {
            o->profiles.clear();
            AddProfileItem("all", &o->profiles);
        }
        o->profiles = ProfilesOfCarrier(o->profiles, raw.carrier[0]);
        if (o->profiles.empty()) {
            *error = "no profile of the list belongs to carrier " + raw.carrier;
            return false;
        }
    }
    if (!raw.custom.empty()) {
        int wh[2];
        // The result is not tested because the option's check has already accepted the same text.
        // The same holds for the select, fit, memory and server texts below.
        ParseCustom(raw.custom, wh);
        o->customWidth = wh[0], o->customHeight = wh[1];
        // Looks at the list after carrier filtering. "-p 22 --custom 100x80" is refused, as no
        // output would use the size, while "-p 0,22" goes through.
        if (!raw.profileItems.empty() &&
            std::find(o->profiles.begin(), o->profiles.end(), 0) == o->profiles.end()) {
            *error = "--custom selects profile 0, which the --profile list does not hold";
            return false;
        }
    }
    if (!raw.select.empty()) {
        int r[4];
        ParseSelect(raw.select, r);
        o->selection = RECT{r[0], r[1], r[2], r[3]};
        o->hasSelection = true;
    }
    // Without a port the mail code takes the usual one of the security mode.
    if (app.count("--fit")) {
        o->fit = true;
        // For "auto" fitBytes keeps its initial value; only an explicit number replaces it.
        if (raw.fit != "auto") ParseFitBytes(raw.fit, &o->fitBytes);
    }
    if (!raw.memory.empty()) ParseMemory(raw.memory, &o->pictureMemory);
    if (!raw.smtp.empty()) SplitServerAndPort(raw.smtp, o->smtpHost, o->smtpPort, 0);
    for (const char* name : {"--mail-to", "--mail-from", "--smtp", "--smtp-security", "--smtp-user",
                             "--smtp-password-file", "--body"})
        if (app.count(name)) o->mail = true;

    // These requests need no input or output, so the remaining checks are skipped. The profile,
    // carrier and custom checks above still apply to them.
    if (o->help || o->version || o->listProfiles || o->listFormats) return true;
    if (o->inputs.empty()) {
        *error = "no input file";
        return false;
    }
    // One output is a batch too when a folder or --name is involved. "a.png -o out/" is a batch
    // even if out does not exist; "a.png -o out" is one only if out is already a folder, and
    // otherwise fails below for lack of an extension.
    o->batch = o->inputs.size() > 1 || o->profiles.size() > 1 || app.count("--name") ||
               IsFolder(o->inputs[0]) || IsFolder(o->output) ||
               (!o->output.empty() && o->output.back() == '/');
    if (o->batch) {
        if (!PatternFitsFormat(o->namePattern, o->formatIndex)) {
            *error = FormatMismatch("--name " + o->namePattern, o->formatIndex);
            return false;
        }
        if (o->output.empty()) {
            *error = "several outputs need -o FOLDER to write into";
            return false;
        }
        if (o->check || o->mail) {
            *error = std::string(o->check ? "--check" : "mailing") +
                     " takes one output: one picture and one profile";
            return false;
        }
        // Clashes between output names and inputs need the full list of files, so PlanBatch looks
        // for them later.
        return true;
    }
    if (o->mail) {
        // Tested in this order, so the error names the first one that is missing.
        for (auto [given, name] : {std::pair{!o->mailTo.empty(), "--mail-to"},
                                   std::pair{!o->mailFrom.empty(), "--mail-from"},
                                   std::pair{!o->smtpHost.empty(), "--smtp"}}) {
            if (!given) {
                *error = std::string("mailing needs ") + name;
                return false;
            }
        }
    }
    // A single output needs at least one use: a file, the size check or a mail. With the latter
    // two, -o may be left out.
    if (o->output.empty() && !o->check && !o->mail) {
        *error = "no output file (-o OUTPUT), no --check and no --mail-to";
        return false;
    }
    if (!o->output.empty()) {
        const std::string ext = GetExtensionPart(o->output);
        // Kept apart from the format test so that an unknown extension gets the list of permitted
        // ones, and a known but wrong one gets the message naming the format.
        if (!EqualsNoCase(ext, ".png") && !EqualsNoCase(ext, ".jpg") &&
            !EqualsNoCase(ext, ".jpeg")) {
            *error = "the output's extension must be .png, .jpg or .jpeg: " + o->output;
            return false;
        }
        if (!ExtensionFitsFormat(ext, o->formatIndex)) {
            *error = FormatMismatch("the output " + o->output, o->formatIndex);
            return false;
        }
        // A batch returned earlier, so inputs[0] is the only input here.
        if (IsSameFile(o->inputs[0], o->output)) {
            *error = "the output " + o->output + " would replace the input picture";
            return false;
        }
    }
    return true;
}

void SetUpApp(CLI::App& app) {
    app.name("qmaru-convert");
    app.description("Turns pictures into phone images: one picture and profile into\n"
                    "one file, or many pictures and profiles into a folder, in\n"
                    "parallel.");
    app.get_formatter()->column_width(24);
    app.footer("Exit status: 0 every output written, 2 usage error, 3 the input\n"
               "cannot be read, 4 the output cannot be made or written (no phone\n"
               "image comes out of the selection, the file cannot be written, or\n"
               "standard output takes no more), 5 the mail was not accepted; with\n"
               "several outputs, 6 when some of them failed (each is named on\n"
               "standard error and in the --json records).");
}

} // namespace

std::string ConvertUsage() {
    CLI::App app;
    ConvertOptions o;
    RawOptions raw;
    SetUpApp(app);
    // Nothing is parsed here, so o and raw serve only as targets for the declarations.
    DeclareOptions(app, &o, &raw);
    return app.help();
}

bool ParseConvertOptions(const std::vector<std::string>& args, ConvertOptions* o,
                         std::string* error) {
    CLI::App app;
    RawOptions raw;
    SetUpApp(app);
    // Options are bound directly to *o, so when this function returns false part of the line may
    // already be stored there.
    DeclareOptions(app, o, &raw);
    // CLI11 takes the arguments last first, without the program's name.
    // "--fit N" becomes "--fit=N" when N is meant as bytes, as --fit's value
    // is optional and anything else after it is an input or an option.
    std::vector<std::string> reversed;
    // Runs from the last argument down to index 1, which leaves out the program's name; an empty
    // args never enters the loop.
    for (size_t i = args.size(); i-- > 1;) {
        // The test i > 1 keeps the program's name from being read as "--fit". For "--fit 9000
        // a.png" the result is "a.png", "--fit=9000"; the extra --i skips the "--fit" just used
        // up.
        if (args[i - 1] == "--fit" && i > 1 && IsFitBytes(args[i])) {
            reversed.push_back("--fit=" + args[i]);
            --i;
        } else {
            reversed.push_back(args[i]);
        }
    }
    // CLI11 reports unknown options, missing values and failed checks by throwing; they become the
    // same false and error text that FinishOptions gives.
    try {
        app.parse(reversed);
    } catch (const CLI::ParseError& e) {
        *error = e.what();
        return false;
    }
    return FinishOptions(app, raw, o, error);
}
