/*
 * Tests the converter's command line from parsing to the finished file, the printed report and the
 * mail. Most tests go through RunConverter, which parses and converts inside the test process and
 * hands back the exit status and the text of both streams; one starts the real executable.
 * Pictures are built or copied into scratch folders, and results are read back from disk to be
 * compared with the report. The mail tests talk to small servers on the loopback address, whose
 * record of the session is compared with the written file. Environment variables are shared by the
 * whole process, so tests that set one clear it again.
 */
#include "ConvertRun.h"
#include "PictureFiles.h"
#include "ScriptedSmtpServer.h"
#include "TestDibs.h"
#include "image/ReadPicture.h"
#include "image/WritePicture.h"
#include "mail/PhoneMail.h"
#include "mail/TestMail.h"
#include "mail/TlsTestServer.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <sstream>

namespace {

// A 60 x 40 picture: left half red, right half blue.
std::string TwoColourPicture(const ScratchFolder& dir) {
    DibPtr d(CreateDib(24, 60, 40));
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 60; ++x)
            SetPx(d.get(), x, y, x < 30 ? 0xFF0000 : 0x0000FF);
    const std::string path = dir.File("two.png");
    WritePngFile(path.c_str(), d.get());
    return path;
}

} // namespace

// Rows about a single option carry --check, which takes the place of an output, so the missing
// output cannot be the error reported. Several values lie one step past one accepted below:
// profile 80 beside 79, format 15 beside 14, contrast -101 beside the range that reaches 100.
TEST(ConvertOptions, UsageErrorsNameTheProblem) {
    const struct {
        std::vector<std::string> args;
        const char* mention;
    } cases[] = {
        {{}, "no input"},
        {{"in.jpg"}, "no output"},
        {{"in.jpg", "-o", "out.gif"}, "extension"},
        {{"in.jpg", "-o", "out"}, "extension"},
        {{"in.jpg", "-o"}, "--output"},
        {{"in.jpg", "--check", "-p", "80"}, "--profile"},
        {{"in.jpg", "--check", "-p", "x"}, "--profile"},
        {{"in.jpg", "--check", "-f", "15"}, "--format"},
        {{"in.jpg", "--check", "--custom", "19x50"}, "--custom"},
        {{"in.jpg", "--check", "--custom", "50x181"}, "--custom"},
        {{"in.jpg", "--check", "--custom", "50"}, "--custom"},
        {{"in.jpg", "--check", "--custom", "50x50", "-p", "3"}, "--custom"},
        {{"in.jpg", "--check", "--select", "10,10,5,20"}, "--select"},
        {{"in.jpg", "--check", "--select", "1,2,3"}, "--select"},
        {{"in.jpg", "--check", "--rotate", "180"}, "--rotate"},
        {{"in.jpg", "--check", "--brightness", "256"}, "--brightness"},
        {{"in.jpg", "--check", "--contrast", "-101"}, "--contrast"},
        {{"in.jpg", "--check", "--resample", "bilinear"}, "--resample"},
        {{"in.jpg", "--check", "--bogus"}, "--bogus"},
        {{"in.jpg", "--check", "-j", "0"}, "--jobs"},
        {{"in.jpg", "--check", "--carrier", "D"}, "--carrier"},
        {{"in.jpg", "--check", "-p", "0", "--carrier", "J"}, "carrier J"},
        {{"in.jpg", "other.jpg"}, "-o FOLDER"},
        {{"in.jpg", "-p", "1,2", "--check", "-o", "out"}, "--check takes one output"},
        {{"in.jpg", "-p", "1,2", "-o", "out", "--mail-to", "a@x"}, "mailing takes one output"},
        {{"in.jpg", "--mail-to", "a@x", "--mail-from", "b@y"}, "--smtp"},
        {{"in.jpg", "--mail-to", "a@x", "--smtp", "host"}, "--mail-from"},
        {{"in.jpg", "--smtp", "host", "--mail-from", "b@y", "--mail-to", ""}, "--mail-to"},
        {{"in.jpg", "--mail-to", "a@x", "--mail-from", "b@y", "--smtp", "host:0"}, "--smtp"},
        {{"in.jpg", "--mail-to", "a@x", "--mail-from", "b@y", "--smtp", ":25"}, "--smtp"},
        {{"in.jpg", "--check", "--quantizer", "wu"}, "--quantizer"},
        {{"in.jpg", "--check", "--quantizer"}, "--quantizer"},
        {{"in.jpg", "--check", "--fit", "0"}, "--fit"},
        {{"in.jpg", "--check", "--fit", "100000001"}, "--fit"},
    };
    for (auto& c : cases) {
        ConvertOptions o;
        std::string error;
        // The mention is printed on failure, since it identifies the row better than its arguments
        // would.
        EXPECT_FALSE(Parse(c.args, &o, &error)) << c.mention;
        EXPECT_NE(error.find(c.mention), std::string::npos) << error;
    }
}

// Parses one long command line that sets many options at once, with values at or near the ends of
// their ranges, and then checks the fields one by one. The upper-case extension in x.JPEG must be
// recognised too, or the parse would fail as it does for out.gif.
TEST(ConvertOptions, ValuesAreTakenAsGiven) {
    ConvertOptions o;
    std::string error;
    ASSERT_TRUE(Parse({"in.bmp",   "--output",   "x.JPEG",       "--profile", "79",         "-f",
                       "14",       "--lock",     "--select",     "1,2,30,40", "--rotate",   "90",
                       "--rotate", "450",        "--brightness", "-255",      "--contrast", "100",
                       "--check",  "--resample", "smooth"},
                      &o, &error))
        << error;
    EXPECT_EQ(o.inputs, std::vector<std::string>{"in.bmp"});
    EXPECT_EQ(o.output, "x.JPEG");
    EXPECT_EQ(o.profiles, std::vector<int>{79});
    // A single profile is still stored in a list, but does not make the run a batch.
    EXPECT_FALSE(o.batch);
    EXPECT_EQ(o.formatIndex, 14);
    EXPECT_TRUE(o.ratioLock && o.check && o.hasSelection);
    EXPECT_EQ(o.selection, (RECT{1, 2, 30, 40}));
    // Repeated --rotate options add up in the order given, and 450 is stored as it is, not reduced
    // to 90.
    EXPECT_EQ(o.rotations, (std::vector<int>{90, 450}));
    EXPECT_EQ(o.brightness, -255);
    EXPECT_EQ(o.contrast, 100);
    EXPECT_EQ(o.resample, ResampleMode::Smooth);
    // List options need no input.
    EXPECT_TRUE(Parse({"--list-formats"}, &o, &error));

    // --fit takes a whole number after it as its limit, and nothing else.
    const struct {
        std::vector<std::string> args;
        long bytes;
        const char* input;
        Quantizer quantizer;
    } fits[] = {
        {{"--fit", "in.jpg", "--check"}, 0, "in.jpg", Quantizer::MedianCut},
        {{"--fit", "5000", "in.jpg", "--check"}, 5000, "in.jpg", Quantizer::MedianCut},
        {{"in.jpg", "--check", "--quantizer", "iq", "--fit"}, 0, "in.jpg", Quantizer::ImageQuant},
        {{"in.jpg", "--quantizer", "median", "--fit", "7000", "--check"},
         7000,
         "in.jpg",
         Quantizer::MedianCut},
    };
    for (const auto& f : fits) {
        ConvertOptions p;
        ASSERT_TRUE(Parse(f.args, &p, &error)) << error;
        EXPECT_TRUE(p.fit);
        EXPECT_EQ(p.fitBytes, f.bytes);
        EXPECT_EQ(p.inputs, std::vector<std::string>{f.input});
        EXPECT_EQ(p.quantizer, f.quantizer);
    }
}

// --memory: what --help promises, whole or with decimals, within 1M..1024G.
TEST(ConvertOptions, MemorySizes) {
    // A size without a letter counts in M: "1.25" is 1048576 + 262144 = 1310720 bytes. With G,
    // "1.5G" is 1.5 * 1024 = 1536 M.
    constexpr uint64_t M = uint64_t(1) << 20;
    // Zero can stand for a refusal because the smallest size accepted is 1M. Among the refused,
    // 0.9M and 1024.5G lie just outside the range, while "1.G", ".5G" and "1,5G" are wrong in
    // form. The fraction in "1.0000000001G" comes to about a tenth of a byte, and it is refused
    // rather than rounded.
    const struct {
        const char* text;
        uint64_t bytes; // 0: refused
    } cases[] = {
        {"512M", 512 * M}, {"1.5G", 1536 * M},   {"1.5g", 1536 * M},  {"2G", 2048 * M},
        {"0.5G", 512 * M}, {"100", 100 * M},     {"1.25", M + M / 4}, {"1024G", 1024 * 1024 * M},
        {"1M", M},         {"0.9M", 0},          {"1024.5G", 0},      {"1.G", 0},
        {".5G", 0},        {"1.5.5G", 0},        {"1,5G", 0},         {"1.5GB", 0},
        {"1e3M", 0},       {"1.0000000001G", 0}, {"-1G", 0},
    };
    for (const auto& c : cases) {
        ConvertOptions o;
        std::string error;
        const bool ok = Parse({"in.jpg", "--check", "--memory", c.text}, &o, &error);
        EXPECT_EQ(ok, c.bytes != 0) << c.text << ": " << error;
        // The field is compared only after a successful parse; a refusal must name the option
        // instead.
        if (ok)
            EXPECT_EQ(o.pictureMemory, c.bytes) << c.text;
        else
            EXPECT_NE(error.find("--memory"), std::string::npos) << error;
    }
}

// A file that cannot be written says why, in the user's words.
TEST(Convert, CannotWriteSaysWhy) {
    ScratchFolder dir;
    const std::string in = dir.File("in.png");
    DibPtr d(CreateDib(24, 40, 30));
    ASSERT_TRUE(WritePngFile(in.c_str(), d.get()));
    // Three different failures of the file system: a folder that does not exist, a name of 304
    // characters where common file systems stop at 255 bytes, and a path that runs through in.png,
    // which is a file and not a folder.
    const struct {
        std::string output;
        const char* why;
    } cases[] = {
        {dir.File("missing/out.png"), "フォルダーがありません"},
        {dir.File(std::string(300, 'n') + ".png"), "ファイル名が長すぎます"},
        {dir.File("in.png/out.png"), "途中の名前がフォルダーではありません"},
    };
    for (const auto& c : cases) {
        const RunResult r = RunConverter({in, "-o", c.output});
        EXPECT_EQ(r.status, kExitBadOutput);
        EXPECT_NE(r.err.find("cannot write"), std::string::npos) << r.err;
        EXPECT_NE(r.err.find(c.why), std::string::npos) << r.err;
    }
    // The same in a batch, whose folder is made but whose names may not fit.
    const RunResult batch =
        RunConverter({in, "-p", "1,2", "--name", std::string(300, 'n') + "{profile}.{ext}", "-o",
                      dir.File("out")});
    EXPECT_NE(batch.err.find("ファイル名が長すぎます"), std::string::npos) << batch.err;
}

// Fitting in the converter: the file fits, the summary names the choice, and
// a limit nothing meets keeps the smallest try with a warning.
TEST(Convert, FitWritesTheChosenImageAndNamesIt) {
    ScratchFolder dir;
    // The limit is what the file is measured against, also where --fit has no number: those rows
    // expect 6000 bytes. The text in names shows which setting was varied, colours for the PNG
    // formats and quality for the JPEG ones.
    const struct {
        std::vector<std::string> args;
        const char* file;
        long limit;
        const char* names;
        bool warns;
    } cases[] = {
        {{"-p", "22", "-f", "3", "--lock", "--fit"}, "a.png", 6000, " colours", false},
        {{"-p", "22", "-f", "3", "--quantizer", "iq", "--fit", "4000"},
         "b.png",
         4000,
         " colours",
         false},
        {{"-p", "64", "-f", "11", "--fit"}, "c.jpg", 6000, "quality ", false},
        {{"-p", "22", "-f", "11", "--fit", "100"}, "d.jpg", 100, "quality 1 does not fit", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        std::vector<std::string> args = c.args;
        // The sample goes in front and -o at the end, so a --fit that closes the list is followed
        // by "-o", which is no number and leaves the limit unset.
        args.insert(args.begin(), QMARU_SAMPLE);
        const std::string out = dir.File(c.file);
        args.insert(args.end(), {"-o", out});
        const RunResult r = RunConverter(args);
        ASSERT_EQ(r.status, kExitOk) << r.err;
        const long bytes = long(ReadBytes(out).size());
        // The equality works both ways: without a warning the file must be within the limit, and
        // in the last row it must be larger than 100 bytes, or the warning would be untrue.
        EXPECT_EQ(bytes <= c.limit, !c.warns) << bytes;
        EXPECT_NE(r.out.find(c.names), std::string::npos) << r.out;
        // The size in the summary is compared with the file on disk, not with a fixed number, so a
        // change in the encoder does not break the test.
        EXPECT_NE(r.out.find(std::to_string(bytes) + " bytes"), std::string::npos) << r.out;
        EXPECT_EQ(r.err.find("nothing fits") != std::string::npos, c.warns) << r.err;
    }
}

TEST(Convert, WritesThePhoneImageAndSummary) {
    ScratchFolder dir;
    const std::string out = dir.File("out.png");
    RunResult r = RunConverter({QMARU_SAMPLE, "-p", "22", "-f", "8", "--lock", "-o", out});
    ASSERT_EQ(r.status, kExitOk) << r.err;
    DibPtr png(ReadPngFile(out.c_str()));
    ASSERT_TRUE(png);
    EXPECT_EQ(DibBitCount(png.get()), 8);
    // The expected line is built from the written file, because with the lock on the size depends
    // on the shape of the sample.
    std::ostringstream want;
    want << DibWidth(png.get()) << "x" << DibHeight(png.get()) << ", PNG 最適化 256色, "
         << ReadBytes(out).size() << " bytes";
    // rfind with position 0 can match only at the very start, so this asks whether the output
    // begins with the wanted line.
    EXPECT_EQ(r.out.rfind(want.str(), 0), 0u) << r.out;

    // A JPEG format into a .jpeg name, and a custom size with the lock on.
    const std::string jpg = dir.File("out.jpeg");
    r = RunConverter({QMARU_SAMPLE, "--custom", "40x60", "--lock", "-f", "14", "-o", jpg});
    ASSERT_EQ(r.status, kExitOk) << r.err;
    DibPtr jpeg(ReadJpegFile(jpg.c_str()));
    ASSERT_TRUE(jpeg);
    // The lock must not change the size of the output: 40x60 was asked for and 40x60 is written,
    // whatever the shape of the sample.
    EXPECT_EQ(DibWidth(jpeg.get()), 40);
    EXPECT_EQ(DibHeight(jpeg.get()), 60);
    EXPECT_NE(r.out.find("JPEG 90%"), std::string::npos) << r.out;
}

TEST(Convert, SelectionRotationAndBrightnessReachThePicture) {
    ScratchFolder dir;
    const std::string in = TwoColourPicture(dir), out = dir.File("o.png");
    // Two opposite corners are enough to tell the cases apart. The selection 35..55 lies wholly in
    // the blue half, which begins at x = 30. Two turns of 90 add up to 180 and swap the halves;
    // 450 is a full turn and a quarter, which brings the blue half to the top. In the last row a
    // stretched selection would still hold the blue columns 30..39, and the bottom right corner
    // would be blue.
    const struct {
        std::vector<std::string> extra;
        uint32_t topLeft, bottomRight;
    } cases[] = {
        {{}, 0xFF0000, 0x0000FF},
        {{"--select", "35,5,55,30"}, 0x0000FF, 0x0000FF},
        {{"--rotate", "90", "--rotate", "90"}, 0x0000FF, 0xFF0000},
        {{"--rotate", "450"}, 0x0000FF, 0xFF0000},
        {{"--brightness", "-255"}, 0x000000, 0x000000},
        // Locked, the selection shrinks to its centred part of the target's
        // ratio (x 10..30 here) instead of being stretched.
        {{"--select", "0,0,40,40", "--custom", "20x40", "--lock"}, 0xFF0000, 0xFF0000},
    };
    for (auto& c : cases) {
        // Format 10 is full colour and PNG loses nothing, so the corners can be compared exactly.
        std::vector<std::string> args = {in, "-f", "10", "-o", out};
        args.insert(args.end(), c.extra.begin(), c.extra.end());
        RunResult r = RunConverter(args);
        ASSERT_EQ(r.status, kExitOk) << r.err;
        DibPtr p(ReadPictureFile(out.c_str()));
        ASSERT_TRUE(p);
        EXPECT_EQ(Px(p.get(), 0, 0), c.topLeft) << c.extra.size();
        // The far corner is taken from the size of the result, since the rows do not all give the
        // same size.
        EXPECT_EQ(Px(p.get(), DibWidth(p.get()) - 1, DibHeight(p.get()) - 1), c.bottomRight);
    }
}

TEST(Convert, CheckPrintsTheMessageAndCleansUp) {
    // The second folder serves as TMPDIR during the three runs, so a temporary file left there by
    // --check shows up in temp.Names() at the end.
    ScratchFolder dir, temp;
    ::setenv("TMPDIR", temp.File("").c_str(), 1);
    RunResult png = RunConverter({QMARU_SAMPLE, "--check", "-f", "2"});
    RunResult jpeg = RunConverter({QMARU_SAMPLE, "--check", "-f", "11"});
    RunResult big = RunConverter({QMARU_SAMPLE, "--check", "-p", "79", "--lock", "-f", "10"});
    ::unsetenv("TMPDIR");
    // The checks wait until TMPDIR is cleared: a failed ASSERT leaves the test at once, and the
    // variable would otherwise still point at a deleted folder in later tests.
    ASSERT_EQ(png.status, kExitOk) << png.err;
    EXPECT_EQ(png.out.rfind("PNG ", 0), 0u) << png.out;
    EXPECT_NE(png.out.find(" バイト OK !\n"), std::string::npos) << png.out;
    EXPECT_EQ(jpeg.out.rfind("JPEG ", 0), 0u) << jpeg.out;
    // A full-colour picture of the largest profile is over both limits.
    EXPECT_EQ(big.out.rfind("[PNG ", 0), 0u) << big.out;
    EXPECT_NE(big.out.find("eZweb : NG !!"), std::string::npos) << big.out;
    // None of the three runs may leave anything behind, including the one whose picture is over
    // the limits.
    EXPECT_TRUE(temp.Names().empty());
}

TEST(Convert, ExitStatuses) {
    ScratchFolder dir;
    const std::string in = TwoColourPicture(dir);
    // The three bytes are the JPEG start marker and the first byte of the next one, so the file
    // looks like a JPEG but holds no picture.
    WriteBytes(dir.File("broken.jpg"), {0xFF, 0xD8, 0xFF});
    // The selection from 100,100 is well formed but lies outside the 60 x 40 picture, which can be
    // known only once the picture has been read; it still counts as a usage error. The missing
    // folder is a fault of the output, the missing picture one of the input.
    const struct {
        std::vector<std::string> args;
        int status;
    } cases[] = {
        {{dir.File("missing.png"), "-o", dir.File("a.png")}, kExitBadInput},
        {{dir.File("broken.jpg"), "-o", dir.File("a.png")}, kExitBadInput},
        {{in, "-o", dir.File("no/folder/a.png")}, kExitBadOutput},
        {{in, "--select", "100,100,200,200", "-o", dir.File("a.png")}, kExitUsage},
        {{in, "-o", dir.File("a.bmp")}, kExitUsage},
        {{"--help"}, kExitOk},
    };
    for (auto& c : cases)
        EXPECT_EQ(RunConverter(c.args).status, c.status) << c.args[0];
}

// A file that breaks off still converts, and standard error says that part of
// the picture is missing, however it is read: whole, decoded smaller, or in
// a batch. A whole file gets no such line.
TEST(Convert, PartlyReadPictureIsNoted) {
    ScratchFolder dir;
    DibPtr picture(CreateDib(24, 160, 160));
    // The colour changes from pixel to pixel, for example 0x010203 at (1, 0) and 0x030100 at (0,
    // 1). This gives the JPEG plenty of picture data; a flat picture could compress so far that
    // the cut below fell into the headers.
    for (int y = 0; y < 160; ++y)
        for (int x = 0; x < 160; ++x)
            SetPx(picture.get(), x, y, uint32_t(x * 0x010203 + y * 0x030100) & 0xFFFFFF);
    const std::string whole = dir.File("whole.jpg");
    ASSERT_TRUE(WriteJpegFile(whole.c_str(), picture.get(), 90));
    const std::vector<uint8_t> bytes = ReadBytes(whole);
    std::filesystem::create_directory(dir.File("in"));
    const std::string cut = dir.File("in/cut.jpg");
    // Two thirds of the bytes keep the headers and the first part of the picture data, so there is
    // something to convert and something missing.
    WriteBytes(cut, std::vector<uint8_t>(bytes.begin(), bytes.begin() + bytes.size() * 2 / 3));
    const std::string said = ": part of the picture is missing";
    // The first row reads the picture whole, the second lets it be decoded smaller, and the third
    // finds it through its folder, which makes a batch. The output folder lies beside "in", not
    // inside it.
    const struct {
        std::vector<std::string> args;
        bool noted;
    } cases[] = {
        {{cut, "--custom", "20x20", "-o", dir.File("a.png")}, true},
        {{cut, "--custom", "20x20", "--resample", "smooth", "-o", dir.File("b.png")}, true},
        {{dir.File("in"), "--custom", "20x20", "-o", dir.File("out")}, true},
        {{whole, "--custom", "20x20", "-o", dir.File("c.png")}, false},
    };
    for (const auto& c : cases) {
        const RunResult r = RunConverter(c.args);
        SCOPED_TRACE(c.args.back());
        EXPECT_EQ(r.status, kExitOk) << r.err;
        // The line must name the picture itself, also in the batch, where only the folder was
        // given. For the whole file the same line is built with its own path and must be absent.
        EXPECT_EQ(r.err.find("qmaru-convert: " + (c.noted ? cut : whole) + said) !=
                      std::string::npos,
                  c.noted)
            << r.err;
    }
}

TEST(Convert, ExecutableReportsUsageErrors) {
    // Standard error is merged into the pipe, because popen reads only standard output.
    const std::string cmd = std::string(QMARU_CONVERT) + " --format 99 x.jpg 2>&1";
    std::FILE* p = popen(cmd.c_str(), "r");
    ASSERT_TRUE(p);
    char buf[512] = {};
    std::string text;
    while (std::fgets(buf, sizeof buf, p))
        text += buf;
    const int status = pclose(p);
    EXPECT_EQ(WEXITSTATUS(status), kExitUsage);
    EXPECT_NE(text.find("--format"), std::string::npos) << text;
}

// Sends one picture to two recipients through a scripted server, then compares what the server
// received with the file written by the same run.
TEST(Convert, MailsThePhoneImageAsTheMailDialogDoes) {
    ScratchFolder dir;
    const std::string in = TwoColourPicture(dir);
    const std::string written = dir.File("written.png");
    // The script follows the order of an SMTP session: greeting, hello, MAIL, two RCPT, DATA, the
    // message, QUIT. The server offers 8BITMIME in its second reply, which is why the MAIL command
    // below carries BODY=8BITMIME. A further recipient would need one more Hear and Say before the
    // 354.
    ScriptedSmtpServer server({Say("220 hi\r\n"), Hear(), Say("250-hello\r\n250 8BITMIME\r\n"),
                               Hear(), Say("250 ok\r\n"), Hear(), Say("250 ok\r\n"), Hear(),
                               Say("250 ok\r\n"), Hear(), Say("354 go\r\n"), HearData(),
                               Say("250 queued\r\n"), Hear(), Say("221 bye\r\n")});
    RunResult r =
        RunConverter({in, "-o", written, "--mail-to", "Taro<taro@example.com>;hana@example.com",
                      "--mail-from", "me@example.com", "--smtp",
                      "127.0.0.1:" + std::to_string(server.Port()), "--body", "一行目\n二行目"});
    // The session is brought to its end before heard and data are read.
    server.Finish();
    EXPECT_EQ(r.status, kExitOk) << r.err;
    EXPECT_NE(r.out.find(std::string(kMailSentText) + "\n"), std::string::npos) << r.out;
    // An ASSERT, because entries 1 to 3 are read next. Entry 0 is the client's hello.
    ASSERT_GE(server.heard.size(), 4u);
    EXPECT_EQ(server.heard[1], "MAIL From: <me@example.com> BODY=8BITMIME");
    // Only the address in the angle brackets goes into the command; the display name Taro does
    // not.
    EXPECT_EQ(server.heard[2], "RCPT TO: <taro@example.com>");
    EXPECT_EQ(server.heard[3], "RCPT TO: <hana@example.com>");

    // The attachment is the phone image, byte for byte, under the name it
    // was saved as; the body went out in CP932 with CRLF line ends.
    const std::string head = "Content-Disposition: attachment; filename=\"written.png\"\r\n\r\n";
    // The image part is found first and the search for the header goes on from there, so nothing
    // in the earlier text part can match.
    const size_t name = server.data.find("Content-Type: image/png; name=\"written.png\"");
    ASSERT_NE(name, std::string::npos) << server.data;
    const size_t start = server.data.find(head, name) + head.size();
    // Base64 lines follow one another without an empty line, so the first empty line marks the end
    // of the attachment.
    const size_t end = server.data.find("\r\n\r\n", start);
    ASSERT_NE(end, std::string::npos);
    EXPECT_EQ(testmail::DecodeBase64(server.data.substr(start, end - start)),
              testmail::ReadFileBytes(written));
    EXPECT_NE(server.data.find("\x88\xEA\x8D\x73\x96\xDA\r\n\x93\xF1\x8D\x73\x96\xDA"),
              std::string::npos);
}

// Covers two ways for a mail to fail, a server that refuses and a form that is incomplete. Both
// end with the same status and leave standard output empty.
TEST(Convert, MailNotAcceptedExitsWithFive) {
    ScratchFolder dir;
    const std::string in = TwoColourPicture(dir);
    // The refusal comes in place of the greeting, so the client gets no further than its farewell
    // and no address is sent.
    ScriptedSmtpServer refusing({Say("554 go away\r\n"), Hear(), Say("221 bye\r\n")});
    RunResult r = RunConverter({in, "--mail-to", "a@example.com", "--mail-from", "b@example.com",
                                "--smtp", "127.0.0.1:" + std::to_string(refusing.Port())});
    refusing.Finish();
    EXPECT_EQ(r.status, kExitMailNotSent);
    EXPECT_EQ(r.out, "");
    // The whole message is compared, including the port chosen for this run and the server's own
    // reply.
    EXPECT_EQ(r.err, "qmaru-convert: メールサーバー 127.0.0.1（ポート " +
                         std::to_string(refusing.Port()) +
                         "）が送信を受け付けませんでした。\nサーバーの応答: 554 go away\n");

    // The form's own checks, in the dialog's words; nothing is sent.
    r = RunConverter({in, "--mail-to", "a@example.com", "--mail-from", "b@example.com", "--smtp",
                      "127.0.0.1:1", "--body", ""});
    EXPECT_EQ(r.status, kExitMailNotSent);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "qmaru-convert: 本文が未入力です。\n");
}

// The record says what happened to the picture and, apart, to the mail: a
// refused mail does not unmake the written file, and without -o the record
// describes the picture that was attached.
TEST(Convert, JsonRecordsAroundAMailAreTrue) {
    ScratchFolder dir;
    const std::string in = TwoColourPicture(dir);
    // The first recipient is accepted and the second refused with 550. The client then resets the
    // session and says goodbye without DATA, so the accepted recipient gets nothing either. A
    // lambda, because two cases need a script of their own.
    const auto refusing = [] {
        return std::vector<ServerStep>{Say("220 hi\r\n"),
                                       Hear(),
                                       Say("250 hello\r\n"),
                                       Hear(),
                                       Say("250 ok\r\n"),
                                       Hear(),
                                       Say("250 ok\r\n"),
                                       Hear(),
                                       Say("550 5.1.1 <gone@example.com>: User unknown\r\n"),
                                       Hear(),
                                       Say("250 reset\r\n"),
                                       Hear(),
                                       Say("221 bye\r\n")};
    };
    const auto accepting = [] {
        return std::vector<ServerStep>{
            Say("220 hi\r\n"),     Hear(), Say("250 hello\r\n"), Hear(),
            Say("250 ok\r\n"),     Hear(), Say("250 ok\r\n"),    Hear(),
            Say("250 ok\r\n"),     Hear(), Say("354 go\r\n"),    HearData(),
            Say("250 queued\r\n"), Hear(), Say("221 bye\r\n")};
    };
    const std::string written = dir.File("written.png");
    // The case that writes the file must stay first: its size is what the two cases without a file
    // are compared with.
    const struct {
        const char* name;
        std::vector<ServerStep> script;
        bool withOutput;
        bool mailed;
    } cases[] = {
        {"refused, file written", refusing(), true, false},
        {"refused, no file", refusing(), false, false},
        {"sent, no file", accepting(), false, true},
    };
    // Kept outside the loop so that the size found in the first round carries over to the later
    // ones.
    long fileBytes = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedSmtpServer server(c.script);
        std::vector<std::string> args = {in,
                                         "--json",
                                         "--mail-to",
                                         "taro@example.com;gone@example.com",
                                         "--mail-from",
                                         "me@example.com",
                                         "--smtp",
                                         "127.0.0.1:" + std::to_string(server.Port())};
        if (c.withOutput) args.insert(args.end(), {"-o", written});
        RunResult r = RunConverter(args);
        server.Finish();
        EXPECT_EQ(r.status, c.mailed ? kExitOk : kExitMailNotSent) << r.err;
        // One line feed means one record and nothing else; a summary line mixed into standard
        // output would fail here or in the parser.
        ASSERT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 1) << r.out;
        const nlohmann::json record = nlohmann::json::parse(r.out);
        if (c.withOutput) fileBytes = long(testmail::ReadFileBytes(written).size());
        ASSERT_GT(fileBytes, 0);
        // The same picture, whether written or only attached.
        EXPECT_EQ(record.at("bytes"), fileBytes);
        // The width is that of the phone image, 80 pixels, not the 60 of the source picture.
        EXPECT_EQ(record.at("width"), 80);
        EXPECT_EQ(record.at("jsky"), "OK");
        EXPECT_EQ(record.at("ezweb"), "OK");
        // The size and the two carrier verdicts above are expected in all three cases; only this
        // field and the error depend on the mail.
        EXPECT_EQ(record.at("mailed"), c.mailed);
        if (c.mailed) {
            EXPECT_TRUE(record.at("error").is_null());
            continue;
        }
        EXPECT_EQ(server.data, ""); // nobody got it
        const std::string error = record.at("error").get<std::string>();
        EXPECT_NE(error.find("550 5.1.1 <gone@example.com>: User unknown"), std::string::npos);
        // The record and standard error must tell the same reason, word for word.
        EXPECT_EQ(r.err, "qmaru-convert: " + error + "\n");
    }
}

// An address that could never be sent to is a usage error, found before
// the picture is converted or anything is written.
TEST(Convert, BadMailAddressesStopBeforeAnyWork) {
    ScratchFolder dir;
    const std::string in = TwoColourPicture(dir);
    // The faults lie in the recipient in the first five rows and in the sender in the last two.
    // One good address does not excuse a bad one after it, and a display name does not hide a bad
    // address in its brackets. The line feed in the last row would otherwise start a new header
    // line, here a Bcc.
    const struct {
        const char* to;
        const char* from;
    } cases[] = {
        {"(c)tanaka@example.test", "me@example.com"},
        {".a@b", "me@example.com"},
        {"a..b@c", "me@example.com"},
        {"a@b.", "me@example.com"},
        {"ok@example.com;a@-", "me@example.com"},
        {"ok@example.com", "Doe, John <me@x.>"},
        {"ok@example.com", "me@example.com\nBcc: x@y"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.to + std::string(" / ") + c.from);
        const std::string out = dir.File("never.png");
        // Nothing has to listen at this port. A run that got as far as the mail would end with
        // another status than kExitUsage.
        RunResult r = RunConverter(
            {in, "-o", out, "--mail-to", c.to, "--mail-from", c.from, "--smtp", "127.0.0.1:1"});
        EXPECT_EQ(r.status, kExitUsage);
        EXPECT_EQ(r.out, "");
        EXPECT_NE(r.err.find("メールアドレス"), std::string::npos) << r.err;
        // An output file would show that the conversion ran before the addresses were checked.
        EXPECT_FALSE(std::filesystem::exists(out));
    }
}

// Starts from a complete set of mail options and adds one faulty set of login options at a time,
// so the error can only come from the login.
TEST(Convert, MailLoginOptionsAreCheckedBeforeAnyWork) {
    ScratchFolder dir;
    const std::string in = TwoColourPicture(dir);
    const std::vector<std::string> mail = {
        in, "--mail-to", "a@example.com", "--mail-from", "b@example.com", "--smtp", "127.0.0.1:1"};
    // A password inherited from the environment would satisfy the third case, which expects it to
    // be missing.
    unsetenv(kSmtpPasswordVariable);
    // The fourth case names a password file that does not exist either, yet the error must be
    // about the missing --smtp-user, so that check comes before the file is read. The second shows
    // that a login without an encrypted connection is refused outright.
    const struct {
        std::vector<std::string> more;
        const char* names;
    } cases[] = {
        {{"--smtp-security", "ssl"}, "--smtp-security"},
        {{"--smtp-user", "me"}, "never sent in the clear"},
        {{"--smtp-security", "tls", "--smtp-user", "me"}, "QMARU_SMTP_PASSWORD"},
        {{"--smtp-security", "tls", "--smtp-password-file", dir.File("pw")}, "--smtp-user"},
        {{"--smtp-security", "tls", "--smtp-user", "me", "--smtp-password-file", dir.File("none")},
         "cannot read the password file"},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args = mail;
        args.insert(args.end(), c.more.begin(), c.more.end());
        RunResult r = RunConverter(args);
        EXPECT_EQ(r.status, kExitUsage) << c.names;
        EXPECT_NE(r.err.find(c.names), std::string::npos) << r.err;
        EXPECT_EQ(r.out, "") << c.names;
    }
}

// Logs in to a real TLS server, both with STARTTLS and with TLS from the first byte, and checks
// two successes and two failures.
TEST(Convert, MailsThroughASubmissionServerWithALogin) {
    testmail::TestCertificates certs;
    ASSERT_TRUE(certs.ok);
    ScratchFolder dir;
    const std::string in = TwoColourPicture(dir);
    const std::string written = dir.File("written.png");
    // The file ends with a line feed, as an editor would leave it, while the server expects plain
    // "secret"; the login works only if the line end is dropped.
    WriteBytes(dir.File("password"), {'s', 'e', 'c', 'r', 'e', 't', '\n'});
    // The mode drives the server and the login options drive the client, so the two must agree
    // within a row. "TLS" in capitals must be understood like "tls". The last row has the right
    // password but trusts a different authority, so it must fail on the certificate.
    const struct {
        const char* name;
        const char* mode;
        std::string trusted;
        std::vector<std::string> login;
        const char* envPassword;
        int status;
        const char* out;
    } cases[] = {
        {"password from a file",
         "starttls",
         certs.caFile,
         {"--smtp-security", "starttls", "--smtp-user", "me", "--smtp-password-file",
          dir.File("password")},
         "",
         kExitOk,
         kMailSentText},
        {"password from the environment",
         "tls",
         certs.caFile,
         {"--smtp-security", "TLS", "--smtp-user", "me"},
         "secret",
         kExitOk,
         kMailSentText},
        {"wrong password",
         "starttls",
         certs.caFile,
         {"--smtp-security", "starttls", "--smtp-user", "me"},
         "guess",
         kExitMailNotSent,
         "535 5.7.8 Authentication credentials invalid"},
        {"untrusted certificate",
         "tls",
         certs.otherCaFile,
         {"--smtp-security", "tls", "--smtp-user", "me"},
         "secret",
         kExitMailNotSent,
         "Certificate not trusted: unable to get local issuer certificate"},
    };
    int serial = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Made anew in each round, so the trust chosen for one case does not reach the next.
        testmail::TrustOnly trust(c.trusted);
        // Set in each round, even to an empty string, so that a password from the round before is
        // not picked up by mistake.
        setenv(kSmtpPasswordVariable, c.envPassword, 1);
        const unsigned port = UnusedLoopbackPort();
        // The serial number gives each round its own file names; content stored by an earlier
        // round cannot pass for this one's.
        const std::string prefix = dir.File("got" + std::to_string(++serial));
        testmail::TlsSmtpServer server(c.mode, port, certs.serverCert, certs.serverKey, "me",
                                       "secret", prefix);
        // Connecting before the server listens would fail and look like a refused mail.
        ASSERT_TRUE(server.WaitUntilReady());
        std::vector<std::string> args = {in,
                                         "-o",
                                         written,
                                         "--mail-to",
                                         "a@example.com",
                                         "--mail-from",
                                         "b@example.com",
                                         "--smtp",
                                         "127.0.0.1:" + std::to_string(port)};
        args.insert(args.end(), c.login.begin(), c.login.end());
        RunResult r = RunConverter(args);
        EXPECT_EQ(r.status, c.status) << r.err;
        // Results on stdout, failures on stderr.
        const std::string& said = c.status == kExitOk ? r.out : r.err;
        EXPECT_NE(said.find(std::string(c.out)), std::string::npos) << said;
        // Only a mail that was accepted has content to compare.
        if (c.status != kExitOk) continue;
        const std::string content = testmail::ReadFileBytes(prefix + ".content");
        const std::string head = "filename=\"written.png\"\r\n\r\n";
        // If the image part is missing, the inner find gives npos, the outer search from there
        // finds nothing either, and the ASSERT below stops the test.
        const size_t start = content.find(head, content.find("image/png; name=\"written.png\""));
        ASSERT_NE(start, std::string::npos) << content;
        // The search begins behind the header, because the header text itself ends in an empty
        // line and would be found first.
        const size_t end = content.find("\r\n\r\n", start + head.size());
        EXPECT_EQ(
            testmail::DecodeBase64(content.substr(start + head.size(), end - start - head.size())),
            testmail::ReadFileBytes(written));
    }
    // Cleared so that later tests do not find the last password in the environment.
    unsetenv(kSmtpPasswordVariable);
}
