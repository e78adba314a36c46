#include "PictureFiles.h"
#include "cli/ConvertOptions.h"
#include "image/DibPtr.h"
#include "image/ReadPicture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sys/wait.h>

namespace {

struct ProgramRun {
    int status;
    std::string text;
};

ProgramRun RunProgram(const std::string& program, const std::vector<std::string>& args) {
    std::string cmd = "'" + program + "'";
    for (const std::string& a : args)
        cmd += " '" + a + "'";
    cmd += " 2>&1";
    ProgramRun r{-1, ""};
    std::FILE* p = popen(cmd.c_str(), "r");
    if (!p) return r;
    char buf[512];
    while (std::fgets(buf, sizeof buf, p))
        r.text += buf;
    const int status = pclose(p);
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

} // namespace

// The converter reads what the shipped plug-ins read: from the PlugIn folder
// beside it, or, for a copy of it elsewhere, from a folder named with
// --plugin-dir.
TEST(ConvertPlugins, ReadsTheShippedPluginsFixtures) {
    ScratchFolder dir;
    const std::string installed = QMARU_CONVERT;
    const std::string pluginFolder =
        std::filesystem::path(installed).parent_path().string() + "/PlugIn";
    const std::string alone = dir.File("qmaru-convert");
    std::filesystem::copy_file(installed, alone);

    const struct {
        const std::string& program;
        std::vector<std::string> extra;
        int status;
    } runs[] = {
        {installed, {}, kExitOk},
        {alone, {}, kExitBadInput},
        {alone, {"--plugin-dir", pluginFolder}, kExitOk},
        {alone, {"--plugin-dir", dir.File("missing")}, kExitUsage},
    };
    for (const char* fixture : {"frame-on-screen.gif", "alpha-zip.tif", "alpha-lossless.webp",
                                "sideways.heic", "blocks-10bit.avif"}) {
        for (const auto& run : runs) {
            SCOPED_TRACE(testing::Message() << fixture << " with " << run.program << " "
                                            << testing::PrintToString(run.extra));
            const std::string out = dir.File("out.png");
            std::filesystem::remove(out);
            std::vector<std::string> args = {std::string(QMARU_FIXTURES "/") + fixture,
                                             "--custom",
                                             "40x40",
                                             "-f",
                                             "10",
                                             "-o",
                                             out};
            args.insert(args.end(), run.extra.begin(), run.extra.end());
            const ProgramRun r = RunProgram(run.program, args);
            EXPECT_EQ(r.status, run.status) << r.text;
            DibPtr written(ReadPngFile(out.c_str()));
            EXPECT_EQ(written != nullptr, run.status == kExitOk);
        }
    }
}
