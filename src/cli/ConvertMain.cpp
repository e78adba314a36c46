// qmaru-convert: the phone-image conversion from a file, without a window.
#include "cli/ConvertOptions.h"
#include "cli/ConverterPlugins.h"
#include "cli/RunConvert.h"
#include "platform/AtomicFile.h"

#include <cstdio>

int main(int argc, char** argv) {
    // An interrupted run must not leave half-written pictures behind.
    RemovePendingAtomicFilesOnSignal();
    std::vector<std::string> args(argv, argv + argc);
    ConvertOptions options;
    std::string error;
    if (!ParseConvertOptions(args, &options, &error)) {
        std::fprintf(stderr, "qmaru-convert: %s\n(qmaru-convert --help lists the options)\n",
                     error.c_str());
        return kExitUsage;
    }
    if (!LoadConverterPlugins(options.pluginFolders, &error)) {
        std::fprintf(stderr, "qmaru-convert: %s\n", error.c_str());
        return kExitUsage;
    }
    return RunConvert(options, stdout, stderr);
}
