// Unusual input and surroundings for the converter: names that promise
// another format than the one written, files it must not wait on, standard
// output that takes nothing, signals, names made to upset a terminal, and
// pictures whose headers claim more memory than a batch may hold.
#include "../image/IccTestProfiles.h"
#include "ConvertRun.h"
#include "PictureFiles.h"
#include "TestDibs.h"
#include "cli/BatchJobs.h"
#include "cli/ConverterPlugins.h"
#include "cli/DecodedSize.h"
#include "cli/TerminalText.h"
#include "image/ReadPicture.h"
#include "image/WritePicture.h"
#include "mail/SmtpSecurity.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <png.h>
#include <sstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

void WriteNoise(const std::string& path, int w, int h) {
    DibPtr d(CreateDib(24, w, h));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            SetPx(d.get(), x, y, uint32_t(x * 7919 + y * 104729) & 0xFFFFFF);
    if (path.size() > 4 && path.compare(path.size() - 4, 4, ".png") == 0)
        WritePngFile(path.c_str(), d.get());
    else
        WriteJpegFile(path.c_str(), d.get(), 90);
}

// A JPEG's first 4 KB with its frame header claiming 18000 x 18000: what
// decoding it would allocate is known from the header alone.
void WriteHugeHeaderJpeg(const std::string& path) {
    ScratchFolder scratch;
    WriteNoise(scratch.File("small.jpg"), 96, 96);
    std::vector<uint8_t> bytes = ReadBytes(scratch.File("small.jpg"));
    for (size_t i = 0; i + 9 < bytes.size(); ++i)
        if (bytes[i] == 0xFF && bytes[i + 1] == 0xC0) {
            bytes[i + 5] = bytes[i + 7] = 18000 >> 8;
            bytes[i + 6] = bytes[i + 8] = 18000 & 0xFF;
            break;
        }
    bytes.resize(std::min<size_t>(bytes.size(), 4096));
    WriteBytes(path, bytes);
}

// A grey 16 x 16 PNG carrying `icc` in its iCCP chunk.
void WritePngWithProfile(const std::string& path, const std::vector<uint8_t>& icc) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_init_io(png, f);
    png_set_IHDR(png, info, 16, 16, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_set_iCCP(png, info, "camera", 0, icc.data(), png_uint_32(icc.size()));
    png_write_info(png, info);
    std::vector<uint8_t> row(16 * 3, 128);
    for (int y = 0; y < 16; ++y)
        png_write_row(png, row.data());
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    std::fclose(f);
}

bool HasHiddenTemp(const std::string& folder) {
    for (auto& e : std::filesystem::directory_iterator(folder))
        if (e.path().filename().string().rfind(".~kt", 0) == 0) return true;
    return false;
}

} // namespace

// The format decides the encoding, so a name promising the other one is a
// usage error found before anything is read; so is a single output that
// would replace its own input.
TEST(HostileInput, NamesThatContradictTheFormatOrReplaceTheInput) {
    ScratchFolder dir;
    const std::string in = dir.File("photo.jpg");
    WriteNoise(in, 60, 40);
    const std::vector<uint8_t> before = ReadBytes(in);
    const struct {
        std::vector<std::string> args;
        const char* mention;
    } cases[] = {
        {{in, "-f", "12", "--fit", "3000", "--check", "-o", dir.File("x.png")}, "format 12"},
        {{in, "-f", "8", "--fit", "3000", "-o", dir.File("y.jpg")}, "format 8"},
        {{in, "-o", dir.File("z.jpeg")}, "format 3"},
        {{in, in, "-f", "12", "--name", "{stem}_{profile}.png", "-o", dir.File("out")}, "--name"},
        {{in, "-p", "22", "-f", "13", "-o", in}, "replace the input"},
        {{in, "-p", "22", "-f", "13", "-o", dir.File("./photo.jpg")}, "replace the input"},
    };
    for (const auto& c : cases) {
        const RunResult r = RunConverter(c.args);
        EXPECT_EQ(r.status, kExitUsage) << c.mention;
        EXPECT_NE(r.err.find(c.mention), std::string::npos) << r.err;
    }
    EXPECT_EQ(ReadBytes(in), before);
    EXPECT_EQ(dir.Names(), std::vector<std::string>{"photo.jpg"});

    // With the name agreeing, size, verdict and record speak of the file.
    const RunResult r =
        RunConverter({in, "-f", "12", "--fit", "3000", "--json", "-o", dir.File("x.jpeg")});
    ASSERT_EQ(r.status, kExitOk) << r.err;
    const nlohmann::json j = nlohmann::json::parse(r.out);
    const std::vector<uint8_t> written = ReadBytes(dir.File("x.jpeg"));
    ASSERT_GT(written.size(), 2u);
    EXPECT_EQ(written[0], 0xFF);
    EXPECT_EQ(written[1], 0xD8);
    EXPECT_EQ(j["bytes"], written.size());
    EXPECT_EQ(j["fits"], written.size() <= 3000);
    EXPECT_EQ(j["fit_limit"], 3000);
}

// A FIFO blocks a plain open until someone writes to it: as the picture or
// as the password file it is refused at once like any unreadable file.
TEST(HostileInput, SpecialFilesAreNotWaitedOn) {
    ScratchFolder dir;
    const std::string fifo = dir.File("fifo.jpg");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string in = dir.File("in.png");
    WriteNoise(in, 40, 30);
    const std::vector<std::string> mail = {
        "--mail-to",           "a@example.com",   "--mail-from", "b@example.com", "--smtp",
        "127.0.0.1:1",         "--smtp-security", "tls",         "--smtp-user",   "me",
        "--smtp-password-file"};
    std::vector<std::string> fifoPassword = {in};
    fifoPassword.insert(fifoPassword.end(), mail.begin(), mail.end());
    fifoPassword.push_back(fifo);
    const struct {
        std::vector<std::string> args;
        int status;
        const char* mention;
    } cases[] = {
        {{fifo, "-o", dir.File("out.png")}, kExitBadInput, "cannot read the picture"},
        {{"/dev/zero", "-o", dir.File("out.png")}, kExitBadInput, "cannot read the picture"},
        {fifoPassword, kExitUsage, "cannot read the password file"},
    };
    for (const auto& c : cases) {
        const RunResult r = RunConverter(c.args);
        EXPECT_EQ(r.status, c.status) << c.mention;
        EXPECT_NE(r.err.find(c.mention), std::string::npos) << r.err;
    }
}

// The password is the whole first line or nothing: not cut at a length or a
// NUL without a word.
TEST(HostileInput, PasswordFileLineIsTakenWholeOrRefused) {
    ScratchFolder dir;
    const std::string longest(kMaxSmtpPasswordBytes, 'p');
    const struct {
        std::string bytes;
        const char* password; // nullptr: refused
        const char* mention;
    } cases[] = {
        {longest + "\r\nsecond line", longest.c_str(), ""},
        {longest, longest.c_str(), ""},
        {longest + "p\n", nullptr, "longer than 4096 bytes"},
        {longest + "\rp", nullptr, "longer than 4096 bytes"},
        {std::string("pass\0word\n", 10), nullptr, "NUL"},
        {"\n", nullptr, "no password"},
    };
    for (const auto& c : cases) {
        const std::string file = dir.File("pw");
        WriteBytes(file, std::vector<uint8_t>(c.bytes.begin(), c.bytes.end()));
        std::string password, error;
        const bool ok = ReadSmtpPassword(file, password, error);
        EXPECT_EQ(ok, c.password != nullptr) << c.mention;
        if (ok)
            EXPECT_EQ(password, c.password);
        else
            EXPECT_NE(error.find(c.mention), std::string::npos) << error;
    }
}

// Records that cannot reach standard output must not pass for success, and a
// failure in single mode still gives its record.
TEST(HostileInput, LostRecordsAndFailuresAreReported) {
    ScratchFolder dir;
    const std::string in = dir.File("in.png");
    WriteNoise(in, 40, 30);
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{in, "--json", "-o", dir.File("one.png")},
          std::vector<std::string>{in, "-p", "1,2", "--json", "-o", dir.File("many")}}) {
        ConvertOptions o;
        std::string error;
        ASSERT_TRUE(Parse(args, &o, &error)) << error;
        std::FILE* full = std::fopen("/dev/full", "w");
        ASSERT_TRUE(full);
        std::FILE* err = std::tmpfile();
        const int status = RunConvert(o, full, err);
        std::fclose(full);
        EXPECT_EQ(status, kExitBadOutput);
        EXPECT_NE(Slurp(err).find("cannot write to standard output"), std::string::npos);
    }
    // Standard output closed altogether, as a script's ">&-" leaves it.
    const std::string command = std::string(QMARU_CONVERT) + " '" + in + "' -o '" +
                                dir.File("closed.png") + "' >&- 2>/dev/null";
    const int raw = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(raw));
    EXPECT_EQ(WEXITSTATUS(raw), kExitBadOutput);

    const struct {
        std::vector<std::string> args;
        int status;
        const char* error;
    } failures[] = {
        {{dir.File("gone.png"), "--json", "-o", dir.File("a.png")}, kExitBadInput, "cannot read"},
        {{in, "--select", "500,500,510,510", "--json", "-o", dir.File("a.png")},
         kExitUsage,
         "outside"},
    };
    for (const auto& c : failures) {
        const RunResult r = RunConverter(c.args);
        EXPECT_EQ(r.status, c.status) << c.error;
        const nlohmann::json j = nlohmann::json::parse(r.out);
        EXPECT_NE(j["error"].get<std::string>().find(c.error), std::string::npos) << r.out;
        EXPECT_TRUE(j["bytes"].is_null());
    }

    // A batch's fitting says in each record whether the choice fits.
    const RunResult r = RunConverter(
        {in, "-p", "1,2", "-f", "13", "--fit", "1", "--json", "-o", dir.File("fitted")});
    ASSERT_EQ(r.status, kExitOk) << r.err;
    std::istringstream lines(r.out);
    int records = 0;
    for (std::string line; std::getline(lines, line); ++records) {
        const nlohmann::json j = nlohmann::json::parse(line);
        EXPECT_EQ(j["fits"], false) << line;
        EXPECT_EQ(j["fit_limit"], 1) << line;
    }
    EXPECT_EQ(records, 2);
}

// An interrupted batch leaves only complete outputs: no hidden temporary
// file, written in part or whole.
TEST(HostileInput, InterruptedBatchLeavesNoTemporaryFiles) {
    ScratchFolder dir;
    std::filesystem::create_directories(dir.File("in"));
    for (int i = 0; i < 6; ++i)
        WriteNoise(dir.File("in/p" + std::to_string(i) + ".png"), 400, 300);
    const std::string out = dir.File("out");
    for (int signal : {SIGINT, SIGTERM}) {
        std::filesystem::remove_all(out);
        const pid_t child = ::fork();
        if (child == 0) {
            const int null = ::open("/dev/null", O_WRONLY);
            ::dup2(null, 1);
            ::dup2(null, 2);
            ::execl(QMARU_CONVERT, QMARU_CONVERT, dir.File("in").c_str(), "-p", "all", "-j", "2",
                    "-o", out.c_str(), static_cast<char*>(nullptr));
            ::_exit(127);
        }
        ASSERT_GT(child, 0);
        // Signalled once outputs are being written, so writes are under way.
        std::error_code ec;
        for (int wait = 0; wait < 3000; ++wait) {
            if (std::filesystem::exists(out, ec) && !std::filesystem::is_empty(out, ec)) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        ::kill(child, signal);
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal) << status;
        EXPECT_FALSE(HasHiddenTemp(out));
    }
}

TEST(HostileInput, TerminalSafeText) {
    const struct {
        std::string raw;
        std::string shown;
    } cases[] = {
        {"写真 1.jpg", "写真 1.jpg"},
        {"a\x1b]0;owned\x07.png", "a\\x1B]0;owned\\x07.png"},
        {"tab\there\nline", "tab\\x09here\\x0Aline"},
        {"c1\xc2\x9b"
         "31m",
         "c1\\xC2\\x9B31m"},
        {"raw\x9b"
         "31m\xff",
         "raw\\x9B31m\\xFF"},
        {"cut\xe5\x86", "cut\\xE5\\x86"},
        {"del\x7f", "del\\x7F"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TerminalSafe(c.raw), c.shown);
    // A message of several lines keeps its breaks, and only them.
    EXPECT_EQ(TerminalSafeLines("refused\n550 \x1b[2Jno\r\n"), "refused\n550 \\x1B[2Jno\\x0D\n");

    // The names reach neither stream raw.
    ScratchFolder dir;
    const std::string in = dir.File("in\x1b[2J.png");
    WriteNoise(in, 40, 30);
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{in, "-o", dir.File("out\x1b[2J.png")},
          std::vector<std::string>{in, "-p", "1,2", "-o", dir.File("many\x1b[2J")},
          std::vector<std::string>{dir.File("gone\x1b[2J.png"), "-o", dir.File("x.png")}}) {
        const RunResult r = RunConverter(args);
        EXPECT_EQ((r.out + r.err).find('\x1b'), std::string::npos) << r.out << r.err;
        EXPECT_NE((r.out + r.err).find("\\x1B[2J"), std::string::npos) << r.out << r.err;
    }
}

// The batch holds decoded pictures within its budget by its own count: a
// picture waits while the held ones and its size, known from its header,
// would pass the budget; one alone is always read.
TEST(HostileInput, BatchKeepsDecodedPicturesWithinTheBudget) {
    ScratchFolder dir;
    WriteHugeHeaderJpeg(dir.File("huge.jpg"));
    EXPECT_LE(ReadBytes(dir.File("huge.jpg")).size(), 4096u);
    const uint64_t huge = DecodedPictureBytes(dir.File("huge.jpg"));
    EXPECT_EQ(huge, sizeof(BITMAPINFOHEADER) + 54000ull * 18000);
    WriteNoise(dir.File("small.png"), 33, 20);
    EXPECT_EQ(DecodedPictureBytes(dir.File("small.png")), sizeof(BITMAPINFOHEADER) + 100u * 20);
    EXPECT_EQ(DecodedPictureBytes(dir.File("nothing.png")), 0u);

    // Stand-ins of 200 x 100, each 60 KB, for pictures like the huge one.
    const uint64_t each = DibBlockSize(DibPtr(CreateDib(24, 200, 100)).get());
    const std::vector<int> outputsOf(8, 2);
    const struct {
        uint64_t budget;
        int mostHeld;
    } cases[] = {
        {each * 5 / 2, 2}, // two fit, a third would not
        {each / 2, 1},     // none fits: one at a time, still all of them
        {UINT64_MAX, 8},   // no budget: the workers bound it
    };
    for (const auto& c : cases) {
        std::atomic<int> reads{0}, outputs{0};
        BatchJobCalls calls;
        calls.size = [&](int) { return each; };
        calls.read = [&](int, std::string*) {
            ++reads;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
            return DibPtr(CreateDib(24, 200, 100));
        };
        calls.convert = [&](int, HDIB) {
            std::this_thread::sleep_for(std::chrono::milliseconds(3));
            return std::string();
        };
        calls.done = [&](int, const std::string& error, bool) {
            EXPECT_EQ(error, "");
            ++outputs;
        };
        const BatchMemory memory = RunBatchJobs(outputsOf, 8, c.budget, calls);
        EXPECT_EQ(reads, 8);
        EXPECT_EQ(outputs, 16);
        EXPECT_LE(memory.mostHeld, c.mostHeld) << c.budget;
        EXPECT_GE(memory.mostHeld, std::min(c.mostHeld, 2)) << "never read side by side";
        EXPECT_LE(memory.mostBytes, std::max(c.budget, each)) << c.budget;
    }
}

// A profile that would cost the colour engine minutes is set aside with a
// word on standard error, alone and in a batch; the picture is still made.
TEST(HostileInput, CostlyColourProfileIsIgnoredWithANote) {
    ScratchFolder dir;
    WritePngWithProfile(dir.File("chain.png"), icctest::MatrixChainProfile(100000));
    const RunResult one = RunConverter({dir.File("chain.png"), "-o", dir.File("one.png")});
    EXPECT_EQ(one.status, kExitOk) << one.err;
    EXPECT_NE(one.err.find("chain.png: its colour profile is ignored"), std::string::npos)
        << one.err;
    EXPECT_NE(one.err.find("100000 processing elements"), std::string::npos) << one.err;
    const RunResult batch =
        RunConverter({dir.File("chain.png"), "-p", "1,2", "-o", dir.File("out") + "/"});
    EXPECT_EQ(batch.status, kExitOk) << batch.err;
    const size_t first = batch.err.find("its colour profile is ignored");
    EXPECT_NE(first, std::string::npos) << batch.err;
    EXPECT_EQ(batch.err.find("its colour profile is ignored", first + 1), std::string::npos)
        << "said once for the picture, not for each output";
}

// Plug-in pictures are counted from their headers too: a 35-byte GIF whose
// logical screen makes a large picture is not admitted as nothing.
TEST(HostileInput, PluginPicturesCountAgainstTheBudget) {
    std::string error;
    ASSERT_TRUE(LoadConverterPlugins({}, &error)) << error;
    ScratchFolder dir;
    const uint8_t side[2] = {2000 & 0xFF, 2000 >> 8};
    const std::vector<uint8_t> gif = {'G',     'I',  'F', '8', '9',  'a', side[0], side[1], side[0],
                                      side[1], 0x80, 0,   0,   0,    0,   0,       255,     255,
                                      255,     0x2C, 0,   0,   0,    0,   1,       0,       1,
                                      0,       0,    2,   2,   0x44, 1,   0,       0x3B};
    ASSERT_EQ(gif.size(), 35u);
    std::vector<std::string> paths;
    for (int i = 0; i < 4; ++i) {
        paths.push_back(dir.File("screen" + std::to_string(i) + ".gif"));
        WriteBytes(paths.back(), gif);
    }
    const uint64_t each = DecodedPictureBytes(paths[0]);
    EXPECT_GE(each, uint64_t(DibStride(2000, 24)) * 2000);
    const uint64_t budget = each * 5 / 2;
    BatchJobCalls calls;
    calls.size = [&](int p) { return DecodedPictureBytes(paths[size_t(p)]); };
    calls.read = [&](int p, std::string*) {
        return DibPtr(ReadPictureFile(paths[size_t(p)].c_str()));
    };
    calls.convert = [](int, HDIB picture) {
        return DibWidth(picture) == 2000 ? std::string() : std::string("wrong size");
    };
    std::atomic<int> done{0};
    calls.done = [&](int, const std::string& e, bool) {
        EXPECT_EQ(e, "");
        ++done;
    };
    const BatchMemory memory = RunBatchJobs(std::vector<int>(4, 1), 4, budget, calls);
    EXPECT_EQ(done, 4);
    EXPECT_LE(memory.mostBytes, budget);
    EXPECT_LE(memory.mostHeld, 2);
}
