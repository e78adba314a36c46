// Fitting a phone image under a carrier's byte limit, and the live size
// readout, on photo-like pictures at 120 x 160 (J-SH05 standby).
//
// Timing: BM_Fit (one whole fit) and BM_Readout (the reduce-and-encode stage
// of one rebuild without fitting). Quality: BM_FitQuality reports, per
// picture, PSNR after a Gaussian blur of σ = 1 on both images against the
// full-colour phone image, for
//   a  the best format of the list that fits 6000 bytes (a_png: the best PNG
//      one, 0 when none fits; JPEG entries are judged as decoded),
//   b  fitting with the median cut,
//   c  fitting with libimagequant,
//   d  the pngquant program at the largest colour count that fits (d1: the
//      same at --speed 1, its most thorough),
//   e  JPEG fitting, as decoded (e_q: its quality, plus 1000 for 4:4:4),
//   m  ImageMagick's JPEG fitting, -define jpeg:extent, as decoded;
// and the colour counts and sizes behind them. Pictures come from
// QMARU_FIT_PICTURES (paths separated by ':'), else the sample picture;
// bench/fit-quality.sh makes a set and runs this.
#include "image/BlurredPsnr.h"
#include "image/DibPtr.h"
#include "image/ReadPicture.h"
#include "phone/PhoneConversion.h"
#include "phone/PhoneImageFile.h"
#include "phone/PhoneImageReadout.h"
#include "phone/ReduceStage.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr int kProfile = 22; // J-SH05(待受/壁紙), 120 x 160, J-Sky: 6000 bytes
constexpr long kLimit = 6000;

std::vector<std::string> PicturePaths() {
    std::vector<std::string> paths;
    const char* list = std::getenv("QMARU_FIT_PICTURES");
    std::string text = list && *list ? list : QMARU_SAMPLE;
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find(':', start);
        if (end == std::string::npos) end = text.size();
        if (end > start) paths.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return paths;
}

OutputSettings Settings(int format) {
    OutputSettings s;
    SelectProfile(s, kProfile);
    SelectFormat(s, format);
    return s;
}

// The whole picture, stretched to the profile's size: the full-colour base.
DibPtr BaseImage(const std::string& path, int format) {
    DibPtr source(ReadPictureFile(path.c_str()));
    if (!source) return nullptr;
    SourceLayout layout;
    layout.source = source.get();
    layout.pictureRect = RECT{0, 0, DibWidth(source.get()), DibHeight(source.get())};
    layout.selection = layout.pictureRect;
    layout.ratioLock = true;
    return DibPtr(MakeBaseImage(layout, Settings(format)));
}

const std::vector<DibPtr>& Bases() {
    static std::vector<DibPtr> bases = [] {
        std::vector<DibPtr> v;
        for (const std::string& p : PicturePaths())
            v.push_back(BaseImage(p, 10));
        return v;
    }();
    return bases;
}

std::string Name(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

void BM_Fit(benchmark::State& state) {
    const auto& bases = Bases();
    const size_t i = size_t(state.range(1));
    if (i >= bases.size() || !bases[i]) {
        state.SkipWithError("no such picture");
        return;
    }
    ReduceStageOptions o;
    o.fit = true;
    o.quantizer = state.range(0) ? Quantizer::ImageQuant : Quantizer::MedianCut;
    const OutputSettings s = Settings(3);
    state.SetLabel(Name(PicturePaths()[i]) + (state.range(0) ? " iq" : " median"));
    for (auto _ : state) {
        PhoneImageResult r = ReduceAndEncode(bases[i].get(), s, o);
        benchmark::DoNotOptimize(r.bytes);
    }
}
BENCHMARK(BM_Fit)
    ->MeasureProcessCPUTime()
    ->ArgsProduct({{0, 1}, {0, 1, 2, 3, 4, 5, 6}})
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

// One rebuild's second stage without fitting, with the default format ("PNG
// 最適化 12色"), 256 colours and a JPEG one: reduction, encoding, readout text.
void BM_ReduceStage(benchmark::State& state) {
    const auto& bases = Bases();
    if (bases.empty() || !bases[0]) {
        state.SkipWithError("no picture");
        return;
    }
    const OutputSettings s = Settings(int(state.range(0)));
    state.SetLabel(kOutputFormats[state.range(0)].text);
    for (auto _ : state) {
        PhoneImageResult r = ReduceAndEncode(bases[0].get(), s, {});
        std::string text = PhoneImageReadout(r);
        benchmark::DoNotOptimize(text);
    }
}
BENCHMARK(BM_ReduceStage)
    ->Arg(3)
    ->Arg(8)
    ->Arg(13)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

// What the live readout adds to a rebuild: encoding the phone image in its
// format and the line's text.
void BM_Readout(benchmark::State& state) {
    const auto& bases = Bases();
    if (bases.empty() || !bases[0]) {
        state.SkipWithError("no picture");
        return;
    }
    const OutputSettings s = Settings(int(state.range(0)));
    const PhoneImageResult reduced = ReduceAndEncode(bases[0].get(), s, {});
    state.SetLabel(kOutputFormats[state.range(0)].text);
    std::vector<uint8_t> bytes;
    for (auto _ : state) {
        EncodePhoneImage(reduced.image.get(), reduced.png, reduced.jpegSetting, &bytes);
        std::string text = SizeReadout(long(bytes.size()), reduced.png);
        benchmark::DoNotOptimize(text);
    }
}
BENCHMARK(BM_Readout)
    ->Arg(3)
    ->Arg(8)
    ->Arg(10)
    ->Arg(13)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

long FileBytes(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    return long(std::distance(std::istreambuf_iterator<char>(f), {}));
}

// Runs a program to make `out`; the file's size, or -1.
long RunTool(const std::vector<std::string>& args, const std::string& out) {
    std::remove(out.c_str());
    const pid_t pid = fork();
    if (pid == 0) {
        std::vector<char*> argv;
        for (const std::string& a : args)
            argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execvp(argv[0], argv.data());
        _exit(127);
    }
    int status = 0;
    if (pid < 0 || waitpid(pid, &status, 0) < 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return -1;
    return FileBytes(out);
}

// pngquant with n colours (its default dithering) at `speed` (0: its default).
long RunPngquant(const std::string& in, const std::string& out, int n, int speed) {
    std::vector<std::string> args{"pngquant", "--force", "--output", out};
    if (speed > 0) args.insert(args.end(), {"--speed", std::to_string(speed)});
    args.insert(args.end(), {std::to_string(n), in});
    return RunTool(args, out);
}

struct Figures {
    double psnr = 0;
    long bytes = 0;
    int colors = 0;
};

// (a): every PNG palette entry and JPEG entry of the list, as the plain
// conversion makes it, best blurred PSNR among those that fit.
Figures BestListFormat(const std::string& path, const BlurredPicture& reference, bool pngOnly) {
    Figures best;
    for (int f = 0; f < kOutputFormatCount; ++f) {
        if (f == 0 || f == 1) continue; // grey is no answer for a colour photograph
        if (pngOnly && f > 10) break;
        DibPtr base = BaseImage(path, f);
        const OutputSettings s = Settings(f);
        PhoneImageResult r = ReduceAndEncode(base.get(), s, {});
        if (!r.image || r.bytes <= 0 || r.bytes > kLimit) continue;
        // A JPEG entry is judged by what its file decodes to.
        DibPtr shown;
        if (!r.png) {
            const std::string temp = "/tmp/qmaru-fit-a.jpg";
            if (!WritePhoneImage(temp, r.image.get(), r.jpegSetting)) continue;
            shown.reset(ReadPictureFile(temp.c_str()));
            std::remove(temp.c_str());
            if (!shown) continue;
        }
        BlurredPicture look;
        BlurPicture(shown ? shown.get() : r.image.get(), &look);
        const double psnr = BlurredPsnr(reference, look);
        if (psnr > best.psnr) best = Figures{psnr, r.bytes, f};
    }
    return best;
}

Figures Fitted(HDIB base, Quantizer q, const BlurredPicture& reference) {
    ReduceStageOptions o;
    o.fit = true;
    o.quantizer = q;
    PhoneImageResult r = ReduceAndEncode(base, Settings(3), o);
    if (!r.image || !r.fits) return {};
    BlurredPicture look;
    BlurPicture(r.image.get(), &look);
    return Figures{BlurredPsnr(reference, look), r.bytes, DibColorCount(r.image.get())};
}

// (d): the largest count from 2 to 256 whose pngquant file fits, by halving
// as the fitting does.
Figures Pngquant(HDIB base, const BlurredPicture& reference, int speed) {
    char dir[] = "/tmp/qmaru-fit-XXXXXX";
    if (!mkdtemp(dir)) return {};
    const std::string in = std::string(dir) + "/in.png", out = std::string(dir) + "/out.png";
    Figures f;
    if (WritePhoneImage(in, base, JpegSetting{75})) {
        int lo = 2, hi = 256;
        long sizeHi = RunPngquant(in, out, hi, speed);
        int best = -1;
        if (sizeHi > 0 && sizeHi <= kLimit) {
            best = hi;
        } else if (long s = RunPngquant(in, out, lo, speed); s > 0 && s <= kLimit) {
            best = lo;
            while (hi - lo > 1) {
                const int mid = (lo + hi) / 2;
                const long sm = RunPngquant(in, out, mid, speed);
                if (sm > 0 && sm <= kLimit)
                    lo = best = mid;
                else
                    hi = mid;
            }
        }
        if (best > 0 && RunPngquant(in, out, best, speed) > 0) {
            DibPtr result(ReadPictureFile(out.c_str()));
            BlurredPicture look;
            if (result && BlurPicture(result.get(), &look))
                f = Figures{BlurredPsnr(reference, look), FileBytes(out), best};
        }
    }
    std::remove(in.c_str());
    std::remove(out.c_str());
    rmdir(dir);
    return f;
}

// JPEG fitting, as decoded; `quality` gets the quality chosen.
Figures FittedJpeg(HDIB base, const BlurredPicture& reference) {
    ReduceStageOptions o;
    o.fit = true;
    PhoneImageResult r = ReduceAndEncode(base, Settings(13), o);
    if (!r.image || !r.fits) return {};
    const std::string temp = "/tmp/qmaru-fit-e.jpg";
    Figures f;
    if (WritePhoneImage(temp, r.image.get(), r.jpegSetting)) {
        DibPtr shown(ReadPictureFile(temp.c_str()));
        BlurredPicture look;
        if (shown && BlurPicture(shown.get(), &look))
            f = Figures{BlurredPsnr(reference, look), FileBytes(temp),
                        r.jpegSetting.quality + (r.jpegSetting.tuning.fullChroma ? 1000 : 0)};
    }
    std::remove(temp.c_str());
    return f;
}

// ImageMagick's own fitting, -define jpeg:extent, from the same base.
Figures MagickExtent(HDIB base, const BlurredPicture& reference) {
    char dir[] = "/tmp/qmaru-fit-XXXXXX";
    if (!mkdtemp(dir)) return {};
    const std::string in = std::string(dir) + "/in.png", out = std::string(dir) + "/out.jpg";
    Figures f;
    if (WritePhoneImage(in, base, JpegSetting{75})) {
        const long bytes =
            RunTool({"convert", in, "-define", "jpeg:extent=" + std::to_string(kLimit), out}, out);
        DibPtr shown(bytes > 0 ? ReadPictureFile(out.c_str()) : nullptr);
        BlurredPicture look;
        if (shown && BlurPicture(shown.get(), &look))
            f = Figures{BlurredPsnr(reference, look), bytes, 0};
    }
    std::remove(in.c_str());
    std::remove(out.c_str());
    rmdir(dir);
    return f;
}

// The picture a quality benchmark measures, and its blurred look to compare against; false (and
// the benchmark skipped) when there is no such picture.
bool QualityBase(benchmark::State& state, size_t i, HDIB* base, BlurredPicture* reference) {
    if (i >= Bases().size() || !Bases()[i]) {
        state.SkipWithError("no such picture");
        return false;
    }
    *base = Bases()[i].get();
    BlurPicture(*base, reference);
    return true;
}

void BM_FitQuality(benchmark::State& state) {
    const size_t i = size_t(state.range(0));
    const std::vector<std::string> paths = PicturePaths();
    HDIB base = nullptr;
    BlurredPicture reference;
    if (!QualityBase(state, i, &base, &reference)) return;
    Figures a, aPng, b, c, d, d1, e, m;
    for (auto _ : state) {
        a = BestListFormat(paths[i], reference, false);
        aPng = BestListFormat(paths[i], reference, true);
        b = Fitted(base, Quantizer::MedianCut, reference);
        c = Fitted(base, Quantizer::ImageQuant, reference);
        d = Pngquant(base, reference, 0);
        d1 = Pngquant(base, reference, 1);
        e = FittedJpeg(base, reference);
        m = MagickExtent(base, reference);
    }
    state.SetLabel(Name(paths[i]) + " a=format " + std::to_string(a.colors) + " a_png=format " +
                   std::to_string(aPng.colors));
    state.counters["a_dB"] = a.psnr;
    state.counters["a_png_dB"] = aPng.psnr;
    state.counters["b_dB"] = b.psnr;
    state.counters["c_dB"] = c.psnr;
    state.counters["d_dB"] = d.psnr;
    state.counters["d1_dB"] = d1.psnr;
    state.counters["e_dB"] = e.psnr;
    state.counters["m_dB"] = m.psnr;
    state.counters["e_q"] = e.colors;
    state.counters["b_colors"] = b.colors;
    state.counters["c_colors"] = c.colors;
    state.counters["d_colors"] = d.colors;
    state.counters["c_bytes"] = double(c.bytes);
    state.counters["d_bytes"] = double(d.bytes);
}
BENCHMARK(BM_FitQuality)->DenseRange(0, 12)->Iterations(1)->Unit(benchmark::kMillisecond);

// (c) against (d1) alone, the comparison the palette fitting is held to:
// c_minus_d1_dB is the fitting's lead (negative: it trails pngquant --speed 1).
void BM_FitAgainstPngquant(benchmark::State& state) {
    const size_t i = size_t(state.range(0));
    const std::vector<std::string> paths = PicturePaths();
    HDIB base = nullptr;
    BlurredPicture reference;
    if (!QualityBase(state, i, &base, &reference)) return;
    Figures c, d1;
    for (auto _ : state) {
        c = Fitted(base, Quantizer::ImageQuant, reference);
        d1 = Pngquant(base, reference, 1);
    }
    state.SetLabel(Name(paths[i]));
    state.counters["c_dB"] = c.psnr;
    state.counters["d1_dB"] = d1.psnr;
    state.counters["c_minus_d1_dB"] = c.psnr - d1.psnr;
    state.counters["c_colors"] = c.colors;
    state.counters["d1_colors"] = d1.colors;
    state.counters["c_bytes"] = double(c.bytes);
    state.counters["d1_bytes"] = double(d1.bytes);
}
BENCHMARK(BM_FitAgainstPngquant)->DenseRange(0, 12)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace
