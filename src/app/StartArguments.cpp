/*
 * Handles the command line in two steps. AnswerInfoOptions scans the raw argv for the help and
 * version options and prints to the stream it is given, with -1 as the sign to go on starting.
 * StartFileFromArguments then walks a list of arguments, tells options from paths and hands back
 * the first path. Both begin at index 1, past the program's name, and both take "--" as the end of
 * the options.
 */
#include "app/StartArguments.h"

#include "platform/Version.h"

#include <cstring>

namespace {
const char kHelp[] = "Usage: qmaru [OPTION]... [FILE]...\n"
                     "Turns pictures into the small images that Japanese mobile phones of around\n"
                     "2001 show: pick a handset and an output format, drag a selection, and save,\n"
                     "check, copy or mail the phone image. Opens FILE as the open command does;\n"
                     "of several files the first.\n"
                     "\n"
                     "Options:\n"
                     "  -h, --help       print this text\n"
                     "      --version    print the version\n"
                     "  --               every argument after it is a file\n"
                     "Qt's own options (-platform NAME, -style NAME, ...) are taken as well.\n"
                     "\n"
                     "Pictures are read by what they hold, whatever their names say: BMP, JPEG\n"
                     "or PNG, or through the Susie-style plug-ins of PlugIn beside the program\n"
                     "and of the installed plug-in folder (GIF, HEIF/AVIF, TIFF and WebP come\n"
                     "with the program). qmaru-convert does the same work from the command\n"
                     "line.\n"
                     "\n"
                     "Exit status: 0 after the window is closed, 1 when it cannot start or the\n"
                     "command line holds an unknown option.\n";
} // namespace

// The first match decides: "--version --help" prints the version alone. Unknown arguments are
// passed over here, since StartFileFromArguments reports them.
int AnswerInfoOptions(int argc, char** argv, std::FILE* out) {
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--") == 0) break;
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            std::fputs(kHelp, out);
            return 0;
        }
        if (std::strcmp(argv[i], "--version") == 0) {
            std::fprintf(out, "qmaru (彩替 Ｑ丸) %s\n", QmaruVersion());
            return 0;
        }
    }
    return -1;
}

bool StartFileFromArguments(const QStringList& arguments, QString* file, QString* error) {
    file->clear();
    bool options = true;
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString& a = arguments[i];
        if (options && a == QLatin1String("--")) {
            options = false;
            continue;
        }
        // A lone "-" is a file name, as elsewhere on the command line.
        if (options && a.startsWith(QLatin1Char('-')) && a.size() > 1) {
            *error = QStringLiteral("unknown option ") + a;
            // The walk ends here and `file` may already hold an earlier path, so test the result
            // before using it.
            return false;
        }
        // Later paths are dropped, yet the loop runs on so that an unknown option behind the first
        // path is still reported.
        if (file->isEmpty()) *file = a;
    }
    return true;
}
