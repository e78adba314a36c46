/*
 * Tests batch conversion at several levels. Option parsing and name patterns are checked through
 * their own functions, while whole runs go through RunConverter on small pictures in a scratch
 * folder and are judged by exit status, printed text and the files left behind. The job scheduler
 * is run by itself, with callbacks that count and sleep in place of real reading, converting and
 * writing. The progress line and the help text are checked as plain strings.
 */
#include "ConvertRun.h"
#include "PictureFiles.h"
#include "TestDibs.h"
#include "cli/BatchJobs.h"
#include "cli/ConverterPlugins.h"
#include "cli/OutputNames.h"
#include "cli/OutputRecord.h"
#include "cli/ProgressBar.h"
#include "image/ReadPicture.h"
#include "image/WritePicture.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <numeric>
#include <sstream>
#include <thread>

namespace {

// Both ends are included, as in the option's own ranges: Range(50, 55) holds six numbers.
std::vector<int> Range(int first, int last) {
    std::vector<int> v(size_t(last - first + 1));
    std::iota(v.begin(), v.end(), first);
    return v;
}

void WriteColourPicture(const std::string& path, int w, int h, uint32_t rgb) {
    DibPtr d(CreateDib(24, w, h));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            SetPx(d.get(), x, y, rgb);
    WritePngFile(path.c_str(), d.get());
}

// parse throws on a line that is not one complete JSON value, so stray text among the records
// fails the test.
std::vector<nlohmann::json> JsonLines(const std::string& text) {
    std::vector<nlohmann::json> records;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);)
        records.push_back(nlohmann::json::parse(line));
    return records;
}

} // namespace

// Lists keep the order given and add up over repeated options; a number met again is dropped, so
// "22,20-23" gives 22, 20, 21, 23. "all" leaves out 0, which must be asked for by number. A
// carrier stands for all its profiles when alone and narrows a given list otherwise: 50-60 with J
// leaves 50-55. Numbers above 79, falling ranges and open ranges are refused.
TEST(BatchOptions, ProfileLists) {
    const struct {
        std::vector<std::string> args;
        std::vector<int> profiles; // empty: a usage error
    } cases[] = {
        {{"-p", "22,23,40-45"}, {22, 23, 40, 41, 42, 43, 44, 45}},
        {{"-p", "all"}, Range(1, 79)},
        {{"-p", "0"}, {0}},
        {{"-p", "5", "-p", "3-4"}, {5, 3, 4}},
        {{"-p", "22,20-23"}, {22, 20, 21, 23}},
        {{"--carrier", "e"}, Range(56, 79)},
        {{"-p", "50-60", "--carrier", "J"}, Range(50, 55)},
        {{"-p", "80"}, {}},
        {{"-p", "5-3"}, {}},
        {{"-p", "1-"}, {}},
        {{"-p", "-3"}, {}},
        {{"-p", "all-2"}, {}},
        {{"-p", "x"}, {}},
    };
    for (auto& c : cases) {
        // Input and output are valid in each case, so a refusal can only come from the profile
        // arguments.
        std::vector<std::string> args = {"in.png", "-o", "out/"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        ConvertOptions o;
        std::string error;
        const bool ok = Parse(args, &o, &error);
        EXPECT_EQ(ok, !c.profiles.empty()) << c.args.back() << ": " << error;
        if (ok) {
            EXPECT_EQ(o.profiles, c.profiles) << c.args.back();
        } else {
            // The message has to use the long option name even though the cases pass -p.
            EXPECT_NE(error.find("--profile"), std::string::npos) << error;
        }
    }
}

TEST(BatchOptions, NamePatterns) {
    const NameFields fields{"写真", 22, 120, 160, "png"};
    EXPECT_EQ(ExpandNamePattern("{stem}_{profile}.{ext}", fields), "写真_22.png");
    // A pattern need not use every field; here the literal ".jpg" stands although the ext field
    // says png.
    EXPECT_EQ(ExpandNamePattern("{w}x{h}-{stem}.jpg", fields), "120x160-写真.jpg");
    const struct {
        const char* pattern;
        const char* mention; // nullptr: usable
    } cases[] = {
        {"{stem}_{profile}.{ext}", nullptr},   {"p{profile}.JPEG", nullptr},
        {"{stem}_{label}.{ext}", "fields"},    {"{stem.{ext}", "fields"},
        {"sub/{stem}.{ext}", "without \"/\""}, {"{stem}_{profile}", "must end in"},
        {"{stem}.gif", "must end in"},
    };
    // An empty result means the pattern is usable. Endings are accepted in any case, as in
    // ".JPEG", while an unknown field and an unclosed brace get the same kind of message.
    for (auto& c : cases) {
        const std::string error = CheckNamePattern(c.pattern);
        if (!c.mention)
            EXPECT_EQ(error, "") << c.pattern;
        else
            EXPECT_NE(error.find(c.mention), std::string::npos) << c.pattern << ": " << error;
    }
}

TEST(Batch, NameClashesAreRefusedBeforeWriting) {
    ScratchFolder dir;
    std::filesystem::create_directories(dir.File("a"));
    std::filesystem::create_directories(dir.File("b"));
    WriteColourPicture(dir.File("a/x.png"), 30, 20, 0xFF0000);
    WriteColourPicture(dir.File("b/x.png"), 30, 20, 0x00FF00);
    const std::string out = dir.File("out");
    // Two folders each holding x.png clash within every profile. One picture with two profiles
    // clashes when the pattern lacks {profile}, as both outputs are x.png. The last case writes
    // x.png back into the input's own folder.
    const struct {
        std::vector<std::string> args;
        const char* mention;
    } cases[] = {
        {{dir.File("a/x.png"), dir.File("b/x.png"), "-p", "1,2", "-o", out}, "two outputs"},
        {{dir.File("a"), "-p", "1,2", "--name", "{stem}.{ext}", "-o", out}, "two outputs"},
        {{dir.File("a"), "--name", "{stem}.{ext}", "-o", dir.File("a")}, "replace an input"},
    };
    for (auto& c : cases) {
        RunResult r = RunConverter(c.args);
        EXPECT_EQ(r.status, kExitUsage);
        EXPECT_NE(r.err.find(c.mention), std::string::npos) << r.err;
        // The check comes before the output folder is made, so a refused run leaves no empty
        // folder either.
        EXPECT_FALSE(std::filesystem::exists(out));
    }
    // Only the input is in its folder still, unchanged.
    DibPtr kept(ReadPngFile(dir.File("a/x.png").c_str()));
    ASSERT_TRUE(kept);
    EXPECT_EQ(DibWidth(kept.get()), 30);
}

// A folder of two pictures, a file that is no picture, a missing file: the
// good outputs are written with every single-conversion option applied, the
// others fail each with its record, and the status says some failed.
TEST(Batch, MixedBatchWritesWhatItCanAndRecordsTheRest) {
    ScratchFolder dir;
    // The picture placed in here must not turn up among the outputs: a folder's subfolders are not
    // entered.
    std::filesystem::create_directories(dir.File("in/deeper"));
    WriteColourPicture(dir.File("in/b.png"), 40, 30, 0xFFFFFF);
    WriteColourPicture(dir.File("in/a.png"), 40, 30, 0x00FF00);
    WriteColourPicture(dir.File("in/deeper/c.png"), 40, 30, 0xFFFFFF);
    WriteBytes(dir.File("in/notes.txt"), {'h', 'i'});
    // The name passes for a picture but the three bytes do not make one, so this fails on reading
    // and not on its ending.
    WriteBytes(dir.File("broken.jpg"), {0xFF, 0xD8, 0xFF});
    // Neither "out" nor "new" exists yet; the run has to make both.
    const std::string out = dir.File("out/new");
    // Brightness -255 turns the white and the green picture black, which makes it visible in each
    // output that the option was applied.
    RunResult r = RunConverter({dir.File("in"), dir.File("broken.jpg"), dir.File("gone.png"), "-p",
                                "22,56", "-f", "10", "--brightness", "-255", "--lock", "--resample",
                                "smooth", "--json", "-j", "2", "-o", out});
    EXPECT_EQ(r.status, kExitSomeFailed) << r.err;

    const std::vector<nlohmann::json> records = JsonLines(r.out);
    // The folder gives a.png and b.png, the arguments add two more, and each has two profiles: 4 x
    // 2 = 8 records, failed outputs included.
    ASSERT_EQ(records.size(), 8u) << r.out;
    int written = 0;
    for (const auto& rec : records) {
        const std::string input = rec["input"];
        // The two bad inputs lie directly in the scratch folder, so only the folder's own pictures
        // have "/in/" in their path.
        const bool good = input.find("/in/") != std::string::npos;
        EXPECT_EQ(rec["error"].is_null(), good) << rec.dump();
        if (!good) continue;
        ++written;
        DibPtr p(ReadPngFile(rec["output"].get<std::string>().c_str()));
        ASSERT_TRUE(p) << rec.dump();
        EXPECT_EQ(DibWidth(p.get()), rec["width"].get<int>());
        EXPECT_EQ(DibHeight(p.get()), rec["height"].get<int>());
        EXPECT_EQ(Px(p.get(), 0, 0), 0x000000u);
    }
    EXPECT_EQ(written, 4);
    std::vector<std::string> names;
    for (auto& e : std::filesystem::directory_iterator(out))
        names.push_back(e.path().filename().string());
    // Directory order is not fixed, so the names are sorted first. Comparing the whole list also
    // catches leftovers and outputs nobody asked for.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"a_22.png", "a_56.png", "b_22.png", "b_56.png"}));
    // Each unreadable picture is named once, not once per profile.
    for (const char* name : {"broken.jpg", "gone.png"}) {
        const size_t first = r.err.find(name);
        EXPECT_NE(first, std::string::npos) << r.err;
        EXPECT_EQ(r.err.find(name, first + 1), std::string::npos) << r.err;
    }
    // Unreadable pictures count in both totals, with the outputs they would have given.
    EXPECT_NE(r.err.find("4 of 8 outputs written from 4 pictures"), std::string::npos) << r.err;
}

// A folder's pictures are those the readers know, the loaded plug-ins' too.
TEST(Batch, FoldersGiveWhatTheReadersAndPluginsRead) {
    std::string error;
    // The plug-ins have to be loaded before the run, because the folder listing depends on which
    // endings can be read.
    ASSERT_TRUE(LoadConverterPlugins({}, &error)) << error;
    ScratchFolder dir;
    std::filesystem::create_directories(dir.File("in"));
    // The upper-case ending checks that case does not matter when a folder's files are picked.
    std::filesystem::copy_file(QMARU_FIXTURES "/frame-on-screen.gif", dir.File("in/a.GIF"));
    WriteColourPicture(dir.File("in/b.png"), 40, 30, 0x00FF00);
    WriteBytes(dir.File("in/c.txt"), {'h', 'i'});
    RunResult r = RunConverter({dir.File("in"), "-p", "1", "-o", dir.File("out")});
    EXPECT_EQ(r.status, kExitOk) << r.err;
    EXPECT_TRUE(std::filesystem::exists(dir.File("out/a_1.png")));
    EXPECT_TRUE(std::filesystem::exists(dir.File("out/b_1.png")));
    // The text file is passed over silently: it counts neither as a picture nor as a failure.
    EXPECT_NE(r.err.find("2 of 2 outputs"), std::string::npos) << r.err;
}

TEST(Batch, JsonRecordFields) {
    ScratchFolder dir;
    WriteColourPicture(dir.File("a.png"), 40, 30, 0x336699);
    RunResult r = RunConverter(
        {dir.File("a.png"), "-p", "22", "-f", "13", "--lock", "--json", "-o", dir.File("out/")});
    ASSERT_EQ(r.status, kExitOk) << r.err;
    const std::vector<nlohmann::json> records = JsonLines(r.out);
    ASSERT_EQ(records.size(), 1u);
    const nlohmann::json& j = records[0];
    // The ending follows the format chosen with -f, not the input's ending.
    const std::string path = dir.File("out/a_22.jpg");
    EXPECT_EQ(j["input"], dir.File("a.png"));
    EXPECT_EQ(j["profile"], 22);
    EXPECT_EQ(j["width"], 120);
    EXPECT_EQ(j["height"], 160);
    EXPECT_EQ(j["format"], "JPEG 80%");
    // The size must be that of the file on disk.
    EXPECT_EQ(j["bytes"], ReadBytes(path).size());
    EXPECT_EQ(j["jsky"], "OK");
    EXPECT_TRUE(j["ezweb"].is_null()); // eZweb's limit is for PNG only
    // A field that does not apply is still present, as null, so a script can rely on the key.
    EXPECT_TRUE(j["colours"].is_null() && j["quality"].is_null());
    EXPECT_EQ(j["output"], path);
    EXPECT_TRUE(j["error"].is_null());

    // A file name that is not UTF-8 still gives a record that parses.
    OutputRecord odd;
    // Neither 0xFF nor 0xFE can occur in UTF-8. Each becomes one replacement character in "input",
    // after which the two can no longer be told apart.
    odd.input = "bad\xFF\xFEname.png";
    odd.error = "cannot read the picture";
    const nlohmann::json parsed = nlohmann::json::parse(JsonRecord(odd));
    EXPECT_EQ(parsed["input"], "bad\xEF\xBF\xBD\xEF\xBF\xBDname.png");
    EXPECT_TRUE(parsed["bytes"].is_null());
    // ... and its exact bytes, so that a script can find the file.
    EXPECT_EQ(parsed["input_bytes"], "YmFk//5uYW1lLnBuZw==");
    // The extra field belongs only to a path that is not valid UTF-8; the ordinary record j has
    // none.
    EXPECT_FALSE(parsed.contains("output_bytes"));
    EXPECT_FALSE(j.contains("input_bytes"));
}

// However the work falls between the threads, every picture is read once,
// every output made and written once, and no more pictures are held than
// there are workers: when a read starts, the pictures begun and not yet
// converted in full number at most the workers.
TEST(BatchJobs, EachPictureOnceAndAtMostOneHeldPerWorker) {
    // Entry p is the number of outputs of picture p. Outputs are numbered through, picture by
    // picture: picture 0 has 0 to 2, picture 1 has 3, picture 2 has 4 to 7, picture 3 has 8, and
    // picture 4 has 9 to 13.
    const std::vector<int> outputsOf = {3, 1, 4, 1, 5, 2, 6, 1, 1, 2};
    const int total = std::accumulate(outputsOf.begin(), outputsOf.end(), 0);
    std::vector<int> pictureOf;
    for (size_t p = 0; p < outputsOf.size(); ++p)
        pictureOf.insert(pictureOf.end(), size_t(outputsOf[p]), int(p));
    for (int workers : {1, 2, 3}) {
        // Pictures held are begun less converted; mostHeld keeps the highest such count seen when
        // a read starts. All counters are made anew for each number of workers.
        std::atomic<int> begun{0}, converted{0}, mostHeld{0};
        std::vector<std::atomic<int>> reads(outputsOf.size()), left(outputsOf.size());
        std::vector<std::atomic<int>> made(static_cast<size_t>(total));
        std::vector<std::atomic<int>> written(static_cast<size_t>(total));
        for (size_t p = 0; p < outputsOf.size(); ++p)
            left[p] = outputsOf[p];
        std::vector<int> reported(size_t(total), 0);
        BatchJobCalls calls;
        calls.read = [&](int p, std::string* error) -> DibPtr {
            ++reads[size_t(p)];
            const int now = ++begun - converted;
            // Raises mostHeld to now without a lock. A failed exchange loads the current value
            // into m, so the loop ends once now is stored or another thread has stored at least as
            // much.
            for (int m = mostHeld; now > m && !mostHeld.compare_exchange_weak(m, now);) {
            }
            // The uneven short sleeps, here and in the other callbacks, make the threads
            // interleave differently from picture to picture.
            std::this_thread::sleep_for(std::chrono::milliseconds(p % 3));
            if (p == 3) {
                *error = "unreadable";
                ++converted; // nothing of it is held
                return nullptr;
            }
            return DibPtr(CreateDib(24, 1, 1));
        };
        // Called only with a picture that was read. The returned text is the error, and an empty
        // one means success.
        calls.convert = [&](int output, HDIB picture) {
            EXPECT_TRUE(picture);
            ++made[size_t(output)];
            std::this_thread::sleep_for(std::chrono::milliseconds(output % 4));
            // The atomic decrement gives zero to exactly one thread, so a picture is counted as
            // converted once even when its outputs are spread over several workers.
            if (--left[size_t(pictureOf[size_t(output)])] == 0) ++converted;
            return std::string(output == 5 ? "no phone image" : "");
        };
        calls.write = [&](int output) {
            ++written[size_t(output)];
            std::this_thread::sleep_for(std::chrono::milliseconds(output % 5));
            return std::string(output == 6 ? "cannot write" : "");
        };
        // Called once for every output, good or failed; unread tells a failed read from a failed
        // conversion or write.
        calls.done = [&](int output, const std::string& error, bool unread) {
            // Picture 3 holds output 8 alone; it fails with the read's error.
            EXPECT_EQ(unread, output == 8);
            const char* want = output == 8   ? "unreadable"
                               : output == 5 ? "no phone image"
                               : output == 6 ? "cannot write"
                                             : "";
            EXPECT_EQ(error, want) << output;
            ++reported[size_t(output)];
        };
        RunBatchJobs(outputsOf, workers, UINT64_MAX, calls);
        for (auto& n : reads)
            EXPECT_EQ(n, 1);
        // Output 8 is neither made nor written because its picture could not be read. Output 5 is
        // made but not written, as its conversion failed. Output 6 counts as written because the
        // write was tried. All three are still reported.
        for (int i = 0; i < total; ++i) {
            EXPECT_EQ(made[size_t(i)], i == 8 ? 0 : 1) << i;
            EXPECT_EQ(written[size_t(i)], i == 8 || i == 5 ? 0 : 1) << i;
            EXPECT_EQ(reported[size_t(i)], 1) << i;
        }
        EXPECT_LE(mostHeld, workers);
        // Keeps the upper limit from being met by simply working one picture at a time: with two
        // or three workers, at least two pictures must have been held together.
        EXPECT_GE(mostHeld, std::min(workers, 2)) << "the workers never read side by side";
    }
}

TEST(Batch, ProgressLineFitsTheTerminal) {
    // Half done after 10 s: 10 s left; the name is cut between whole
    // characters to keep the line within 60 columns.
    const std::string line = ProgressBar::Line(5, 10, "とても長い名前の写真ファイル.jpg", 10, 60);
    // rfind with position 0 can match only at the start of the line. Half of the 20 cells are
    // filled for 5 of 10.
    EXPECT_EQ(line.rfind("[##########..........] 5/10 ", 0), 0u) << line;
    EXPECT_NE(line.find("0:10, 0:10 left"), std::string::npos) << line;
    // The start takes 28 columns, seven wide characters 14, the gap 2 and the times 15, which
    // makes 59; an eighth character would need 61.
    EXPECT_NE(line.find(" とても長い名前  0:10"), std::string::npos) << line;
    int columns = 0;
    // Counts columns from UTF-8 bytes: ASCII takes one, the lead byte of a three-byte character
    // two, and continuation bytes none. This suits the kana and kanji used here, not text in
    // general.
    for (size_t i = 0; i < line.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(line[i]);
        if (c < 0x80)
            columns += 1;
        else if (c >= 0xE0)
            columns += 2;
    }
    // One less than the 60 columns given, so the last column stays free.
    EXPECT_LE(columns, 59) << line;
}

TEST(ConvertOptions, HelpNamesEveryOption) {
    const std::string help = ConvertUsage();
    // This list is kept by hand and searched for as plain text, so a new option or pattern field
    // has to be added here to be checked.
    for (const char* option : {"INPUT",
                               "--output",
                               "--profile",
                               "--carrier",
                               "--custom",
                               "--format",
                               "--lock",
                               "--select",
                               "--rotate",
                               "--brightness",
                               "--contrast",
                               "--name",
                               "--jobs",
                               "--memory",
                               "--json",
                               "--check",
                               "--list-profiles",
                               "--list-formats",
                               "--mail-to",
                               "--mail-from",
                               "--smtp",
                               "--body",
                               "--plugin-dir",
                               "--smtp-security",
                               "--smtp-user",
                               "--smtp-password-file",
                               "--quantizer",
                               "--fit",
                               "--resample",
                               "--help",
                               "{stem}",
                               "{profile}",
                               "{w}",
                               "{h}",
                               "{ext}",
                               "6 when"})
        EXPECT_NE(help.find(option), std::string::npos) << option;
}
