// The converter at scale: 20 photo-like 4000 x 3000 JPEGs into all 79
// profiles, run as the real program so that its wall time and peak memory
// are the user's; and what one more profile costs once a picture is decoded.
#include "PhotoLikeDib.h"
#include "cli/OneOutput.h"
#include "cli/SourcePicture.h"
#include "image/WritePicture.h"
#include "phone/PhoneImageFile.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr int kPictures = 20;
constexpr int kProfiles = 79;
constexpr double kDecodedMiB = kWidth * kHeight * 3 / 1048576.0;

// The pictures are made once per machine and kept: making them takes far
// longer than converting them.
std::string PhotoFolder() {
    static const std::string folder = [] {
        const fs::path dir = fs::temp_directory_path() / "qmaru-bench-photos";
        fs::create_directories(dir);
        for (int i = 0; i < kPictures; ++i) {
            char name[32];
            std::snprintf(name, sizeof name, "photo%02d.jpg", i);
            const fs::path path = dir / name;
            if (fs::exists(path)) continue;
            HDIB photo = MakePhotoLikeDib(1000u + unsigned(i));
            WriteJpegFile(path.c_str(), photo, 90);
            FreeDib(photo);
        }
        return dir.string();
    }();
    return folder;
}

struct ChildRun {
    double seconds = 0;
    long peakKiB = 0;
    int status = -1;
};

// Runs the program with its output thrown away and reads its peak resident
// memory from the kernel's accounting of the child.
ChildRun RunProgram(const std::vector<std::string>& args) {
    std::vector<char*> argv;
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = ::fork();
    if (pid == 0) {
        const int null = ::open("/dev/null", O_WRONLY);
        ::dup2(null, 1);
        ::dup2(null, 2);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    ChildRun run;
    int status = 0;
    rusage usage{};
    if (pid > 0 && ::wait4(pid, &status, 0, &usage) == pid) {
        run.seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        run.peakKiB = usage.ru_maxrss;
        run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    return run;
}

// `qmaru-convert photos/ -p all -o out/ -j N`: outputs per second, and the
// peak memory against the goal of N decoded pictures plus 64 MiB.
void BM_BatchAllProfiles(benchmark::State& state) {
    const int jobs = int(state.range(0));
    const std::string photos = PhotoFolder();
    double seconds = 0;
    long peakKiB = 0;
    for (auto _ : state) {
        const fs::path out = fs::temp_directory_path() / "qmaru-bench-batch-out";
        fs::remove_all(out);
        const ChildRun run = RunProgram(
            {QMARU_CONVERT, photos, "-p", "all", "-o", out.string(), "-j", std::to_string(jobs)});
        fs::remove_all(out);
        if (run.status != 0) state.SkipWithError("qmaru-convert failed");
        state.SetIterationTime(run.seconds);
        seconds += run.seconds;
        peakKiB = std::max(peakKiB, run.peakKiB);
    }
    const double outputs = double(kPictures) * kProfiles * double(state.iterations());
    state.counters["outputs_per_s"] = seconds > 0 ? outputs / seconds : 0;
    state.counters["peak_MiB"] = double(peakKiB) / 1024;
    state.counters["goal_MiB"] = jobs * kDecodedMiB + 64;
}
BENCHMARK(BM_BatchAllProfiles)
    ->Arg(1)
    ->Arg(2)
    ->Iterations(1)
    ->Repetitions(3)
    ->UseManualTime()
    ->Unit(benchmark::kSecond);

// One more profile of a picture already decoded: the conversion into
// 120 x 160 (profile 22), and with the second argument 1 the atomic write
// too, as each batch output costs (its wall time is mostly the flush to the
// disk, which the batch overlaps on its writer threads).
void BM_ExtraProfile(benchmark::State& state) {
    const bool write = state.range(1) != 0;
    ConvertOptions o;
    o.formatIndex = int(state.range(0));
    o.ratioLock = true;
    std::string error;
    const OutputSettings settings = SettingsFor(o, 22);
    SourceScale scale;
    DibPtr source = ReadSourcePicture(PhotoFolder() + "/photo00.jpg", o, settings.targetWidth,
                                      settings.targetHeight, &scale, &error);
    if (!source) {
        state.SkipWithError(error.c_str());
        return;
    }
    const std::string path = (fs::temp_directory_path() / "qmaru-bench-extra.png").string();
    const std::string jpegPath = path.substr(0, path.size() - 4) + ".jpg";
    const std::string& target = IsPngFormat(settings.formatFlags) ? path : jpegPath;
    state.SetLabel(kOutputFormats[o.formatIndex].text);
    for (auto _ : state) {
        OutputFailure failure;
        const PhoneImageResult phone =
            MakeOutputImage(source.get(), scale, o, settings, &failure, &error);
        if (!phone.image ||
            (write && !WritePhoneImage(target, phone.image.get(), phone.jpegSetting)))
            state.SkipWithError("no output");
    }
    std::remove(target.c_str());
}
// The default "PNG 最適化 12色", "PNG 最適化 256色" and "JPEG 90%".
BENCHMARK(BM_ExtraProfile)
    ->ArgsProduct({{3, 8, 14}, {0, 1}})
    ->ArgNames({"format", "write"})
    ->Unit(benchmark::kMillisecond);

// The decoding that the extra profiles share, for scale.
void BM_DecodeSource(benchmark::State& state) {
    ConvertOptions o;
    const std::string photo = PhotoFolder() + "/photo00.jpg";
    for (auto _ : state) {
        std::string error;
        SourceScale scale;
        DibPtr source = ReadSourcePicture(photo, o, 120, 160, &scale, &error);
        if (!source) state.SkipWithError(error.c_str());
    }
}
BENCHMARK(BM_DecodeSource)->Unit(benchmark::kMillisecond);

} // namespace
