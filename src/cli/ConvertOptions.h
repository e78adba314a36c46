// The command line of qmaru-convert, parsed into plain values.
#pragma once

#include "image/ReadOptions.h"
#include "image/ResampleMode.h"
#include "mail/PhoneMail.h"
#include "phone/ReduceStage.h"
#include "platform/WinTypes.h"

#include <cstdint>
#include <string>
#include <vector>

struct ConvertOptions {
    std::vector<std::string> inputs; // picture files and folders, as given
    std::string output;              // a file, or with several outputs a folder; empty: none
    std::vector<int> profiles = {0}; // list indices: 0 the custom row, 1..79 the built-in rows
    int customWidth = 0;             // 0: the default custom size
    int customHeight = 0;
    int formatIndex = 3;
    ResampleMode resample = ResampleMode::Nearest;
    bool ratioLock = false;
    bool hasSelection = false;
    RECT selection{}; // picture pixels, right and bottom exclusive
    std::vector<int> rotations;
    ReadOptions read; // --orientation and --color-profile: apply (true) or ignore
    int brightness = 0;
    int contrast = 0;
    bool check = false;
    Quantizer quantizer = Quantizer::MedianCut;
    bool fit = false;
    long fitBytes = 0; // 0: the limit of the profile's carrier
    bool listProfiles = false;
    bool listFormats = false;
    bool help = false;
    bool version = false;
    // Several outputs: set when the inputs, the profiles, a folder input or
    // output, or --name ask for more than one file. -o is then a folder.
    bool batch = false;
    std::string namePattern = "{stem}_{profile}.{ext}";
    int jobs = 0;               // 0: one per core
    uint64_t pictureMemory = 0; // bytes of decoded pictures a batch holds at once; 0: the default
    bool json = false;
    std::vector<std::string> pluginFolders; // --plugin-dir, in the order given
    // Mailing the phone image: mail is set by any of the mail options.
    bool mail = false;
    std::string mailTo;
    std::string mailFrom;
    std::string smtpHost;
    unsigned smtpPort = 0; // 0: the usual port of smtpSecurity
    std::string smtpSecurity = "none";
    std::string smtpUser;                    // empty: no login
    std::string smtpPasswordFile;            // empty: the password comes from the environment
    std::string mailBody = kDefaultMailBody; // the mail dialog's first body
};

// Exit statuses, as --help documents them.
constexpr int kExitOk = 0;
constexpr int kExitUsage = 2;
constexpr int kExitBadInput = 3;
constexpr int kExitBadOutput = 4; // also: no phone image can be made, standard output failed
constexpr int kExitMailNotSent = 5;
constexpr int kExitSomeFailed = 6;

// Fills `out` from the arguments (argv[0] is skipped). On a usage error
// returns false with `error` naming the problem.
bool ParseConvertOptions(const std::vector<std::string>& args, ConvertOptions* out,
                         std::string* error);

// The --help text.
std::string ConvertUsage();
