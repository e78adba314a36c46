/*
 * Runs the built converter as a separate process and judges it by its exit status, its printed
 * text and the file it leaves. Both tests set the installed executable against a copy in a scratch
 * folder, which has no PlugIn folder beside it, so the place it starts from decides which formats
 * it can read. RunProgram builds the shell command and collects the result. The old output is
 * deleted before a run, so a file found afterwards must come from that run.
 */
#include "PictureFiles.h"
#include "cli/ConvertOptions.h"
#include "image/DibPtr.h"
#include "image/ReadPicture.h"
#include "image/WritePicture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sys/wait.h>

namespace {

struct ProgramRun {
    int status;
    std::string text;
};

// Single quotes keep spaces and shell characters in an argument literal, so no argument may
// contain a single quote itself.
ProgramRun RunProgram(const std::string& program, const std::vector<std::string>& args) {
    std::string cmd = "'" + program + "'";
    for (const std::string& a : args)
        cmd += " '" + a + "'";
    // popen reads only standard output, so standard error is merged in and text holds the messages
    // of both streams.
    cmd += " 2>&1";
    // If the pipe cannot be opened, the status stays -1, which no exit status (0 to 255) equals.
    ProgramRun r{-1, ""};
    std::FILE* p = popen(cmd.c_str(), "r");
    if (!p) return r;
    char buf[512];
    while (std::fgets(buf, sizeof buf, p))
        r.text += buf;
    const int status = pclose(p);
    // pclose gives a wait status, not an exit status; a shell ended by a signal has none and is
    // reported as -1.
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

    // The copy fails alone and succeeds once told the folder, so the picture files themselves are
    // not the cause. A folder that does not exist is a usage error, not bad input.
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
            // One comparison covers both directions: a successful run must leave a readable PNG, a
            // refused one must not.
            DibPtr written(ReadPngFile(out.c_str()));
            EXPECT_EQ(written != nullptr, run.status == kExitOk);
        }
    }
}

// The converter takes a named file by its content, whatever its name says,
// and names the reason for one it cannot read.
TEST(ConvertPlugins, NamesLieContentDecides) {
    ScratchFolder dir;
    DibPtr picture(CreateDib(24, 64, 48));
    ASSERT_TRUE(WritePngFile(dir.File("png.jpg").c_str(), picture.get()));
    ASSERT_TRUE(WriteJpegFile(dir.File("photo.jfif").c_str(), picture.get(), 90));
    std::filesystem::copy_file(dir.File("photo.jfif"), dir.File("photo"));
    std::filesystem::copy_file(QMARU_FIXTURES "/alpha-lossless.webp", dir.File("webp.jpg"));
    std::filesystem::copy_file(QMARU_FIXTURES "/sideways.heic", dir.File("heic.jpg"));
    std::filesystem::copy_file(QMARU_FIXTURES "/frame-on-screen.gif", dir.File("anim"));
    WriteBytes(dir.File("text.jpg"), std::vector<uint8_t>(200, 'x'));
    const std::vector<uint8_t> jpeg = ReadBytes(dir.File("photo"));
    // Thirty bytes keep the JPEG's opening signature but no whole picture, so the file must be
    // called damaged rather than unknown, unlike text.jpg.
    WriteBytes(dir.File("cut.jpg"), std::vector<uint8_t>(jpeg.begin(), jpeg.begin() + 30));
    const std::string alone = dir.File("qmaru-convert");
    std::filesystem::copy_file(QMARU_CONVERT, alone); // no plug-ins beside it

    // The reason also sets the expected outcome: null asks for kExitOk and an output file, text
    // asks for kExitBadInput and no file.
    const struct {
        const char* file;
        std::vector<std::string> extra;
        bool withPlugins;
        const char* reason; // null: converted
    } cases[] = {
        {"png.jpg", {}, true, nullptr},
        {"photo.jfif", {}, true, nullptr},
        {"photo", {"--resample", "smooth"}, true, nullptr}, // decoded smaller, as a JPEG
        {"webp.jpg", {}, true, nullptr},
        {"heic.jpg", {}, true, nullptr},
        {"anim", {}, true, nullptr},
        {"anim", {}, false, "no plug-in reads this kind of picture (GIF)"},
        {"text.jpg", {}, true, "not a picture this program reads"},
        {"cut.jpg", {}, true, "the picture is damaged"},
        {"missing.jpg", {}, true, "the file cannot be read"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.file << (c.withPlugins ? "" : " without plug-ins"));
        const std::string out = dir.File("out.png");
        std::filesystem::remove(out);
        std::vector<std::string> args = {dir.File(c.file), "-p", "22", "-f", "8", "-o", out};
        args.insert(args.end(), c.extra.begin(), c.extra.end());
        const ProgramRun r = RunProgram(c.withPlugins ? QMARU_CONVERT : alone, args);
        EXPECT_EQ(r.status, c.reason ? kExitBadInput : kExitOk) << r.text;
        EXPECT_EQ(std::filesystem::exists(out), !c.reason);
        if (c.reason) {
            // Path and reason are searched for as one string, so the message must name the very
            // file it is about.
            EXPECT_NE(r.text.find(dir.File(c.file) + ": " + c.reason), std::string::npos) << r.text;
        }
    }
}
