// Orientation and colour profiles when reading. ReadJpeg: a 12-megapixel
// photo-like JPEG with neither tag nor profile, read with the recorded look
// applied and ignored (ignored saves no markers: the reader as it was before);
// the two should not differ. WideGamut: the same photo stored in Adobe RGB
// and in ProPhoto RGB, tagged, read back and compared with the photo stored
// as sRGB, as mean CIEDE2000 of the pictures read and of 120 x 160 phone-sized
// shrinks of them (counters: with and without the profile applied).
#include "PhotoLikeDib.h"
#include "image/DibPtr.h"
#include "image/ReadOptions.h"
#include "image/ReadPicture.h"
#include "image/SmoothResampleDib.h"
#include "image/WritePicture.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <jpeglib.h>
#include <lcms2.h>
#include <string>
#include <vector>

namespace {

std::string Scratch(const char* name) {
    return std::string("/tmp/qmaru-bench-") + name;
}

const std::string& PlainJpeg() {
    static const std::string path = [] {
        const std::string p = Scratch("plain.jpg");
        DibPtr photo(MakePhotoLikeDib(3));
        WriteJpegFile(p.c_str(), photo.get(), 90);
        return p;
    }();
    return path;
}

void ReadJpeg(benchmark::State& state) {
    const ReadOptions options{state.range(0) != 0, state.range(0) != 0};
    for (auto _ : state)
        FreeDib(ReadPictureFile(PlainJpeg().c_str(), options));
}
BENCHMARK(ReadJpeg)->Arg(1)->Arg(0)->ArgName("applied")->Unit(benchmark::kMillisecond);

std::vector<uint8_t> SaveProfile(cmsHPROFILE p) {
    cmsUInt32Number size = 0;
    cmsSaveProfileToMem(p, nullptr, &size);
    std::vector<uint8_t> bytes(size);
    cmsSaveProfileToMem(p, bytes.data(), &size);
    cmsCloseProfile(p);
    return bytes;
}

// Adobe RGB (1998) and ProPhoto RGB from their published primaries, white
// points and curves.
std::vector<uint8_t> Profile(bool prophoto) {
    const cmsCIExyY d65 = {0.3127, 0.3290, 1.0};
    const cmsCIExyY d50 = {0.3457, 0.3585, 1.0};
    const cmsCIExyYTRIPLE adobe = {{0.64, 0.33, 1.0}, {0.21, 0.71, 1.0}, {0.15, 0.06, 1.0}};
    const cmsCIExyYTRIPLE pro = {
        {0.7347, 0.2653, 1.0}, {0.1596, 0.8404, 1.0}, {0.0366, 0.0001, 1.0}};
    cmsToneCurve* g = cmsBuildGamma(nullptr, prophoto ? 1.8 : 563.0 / 256.0);
    cmsToneCurve* curves[3] = {g, g, g};
    cmsHPROFILE p = cmsCreateRGBProfile(prophoto ? &d50 : &d65, prophoto ? &pro : &adobe, curves);
    cmsFreeToneCurve(g);
    return SaveProfile(p);
}

// The photo's samples as stored in the profile's space, written as a JPEG of
// quality 95 with the profile in APP2.
void WriteTagged(const std::string& path, HDIB photo, const std::vector<uint8_t>& icc) {
    const int w = DibWidth(photo), h = DibHeight(photo);
    cmsHPROFILE srgb = cmsCreate_sRGBProfile();
    cmsHPROFILE wide = cmsOpenProfileFromMem(icc.data(), cmsUInt32Number(icc.size()));
    cmsHTRANSFORM t =
        cmsCreateTransform(srgb, TYPE_BGR_8, wide, TYPE_RGB_8, INTENT_RELATIVE_COLORIMETRIC, 0);
    jpeg_compress_struct c;
    jpeg_error_mgr err;
    c.err = jpeg_std_error(&err);
    jpeg_create_compress(&c);
    std::FILE* f = std::fopen(path.c_str(), "wb");
    jpeg_stdio_dest(&c, f);
    c.image_width = JDIMENSION(w);
    c.image_height = JDIMENSION(h);
    c.input_components = 3;
    c.in_color_space = JCS_RGB;
    jpeg_set_defaults(&c);
    jpeg_set_quality(&c, 95, TRUE);
    jpeg_start_compress(&c, TRUE);
    jpeg_write_icc_profile(&c, icc.data(), unsigned(icc.size()));
    std::vector<uint8_t> row(size_t(w) * 3);
    while (c.next_scanline < c.image_height) {
        cmsDoTransform(t, DibPixelPtrTopDown(photo, 0, int(c.next_scanline)), row.data(),
                       cmsUInt32Number(w));
        JSAMPROW r = row.data();
        jpeg_write_scanlines(&c, &r, 1);
    }
    jpeg_finish_compress(&c);
    jpeg_destroy_compress(&c);
    std::fclose(f);
    cmsDeleteTransform(t);
    cmsCloseProfile(wide);
    cmsCloseProfile(srgb);
}

double MeanDeltaE2000(HDIB a, HDIB b) {
    cmsHPROFILE srgb = cmsCreate_sRGBProfile();
    cmsHPROFILE lab = cmsCreateLab4Profile(nullptr);
    cmsHTRANSFORM t =
        cmsCreateTransform(srgb, TYPE_BGR_8, lab, TYPE_Lab_DBL, INTENT_RELATIVE_COLORIMETRIC, 0);
    const int w = DibWidth(a), h = DibHeight(a);
    std::vector<cmsCIELab> la(static_cast<size_t>(w)), lb(static_cast<size_t>(w));
    double sum = 0;
    for (int y = 0; y < h; ++y) {
        cmsDoTransform(t, DibPixelPtrTopDown(a, 0, y), la.data(), cmsUInt32Number(w));
        cmsDoTransform(t, DibPixelPtrTopDown(b, 0, y), lb.data(), cmsUInt32Number(w));
        for (int x = 0; x < w; ++x)
            sum += cmsCIE2000DeltaE(&la[size_t(x)], &lb[size_t(x)], 1, 1, 1);
    }
    cmsDeleteTransform(t);
    cmsCloseProfile(lab);
    cmsCloseProfile(srgb);
    return sum / (double(w) * h);
}

DibPtr PhoneSized(HDIB d) {
    DibPtr small(CreateDib(24, 120, 160));
    // The middle 3:4 of the photo, as a standby screen takes it.
    const int h = DibHeight(d), w = h * 3 / 4, left = (DibWidth(d) - w) / 2;
    SmoothResampleDib(small.get(), 0, 0, -1, -1, d, left, 0, w, h);
    return small;
}

void WideGamut(benchmark::State& state) {
    const bool prophoto = state.range(0) != 0;
    DibPtr photo(MakePhotoLikeDib(5));
    const std::string srgbPath = Scratch("srgb.jpg"), widePath = Scratch("wide.jpg");
    WriteTagged(srgbPath, photo.get(), SaveProfile(cmsCreate_sRGBProfile()));
    WriteTagged(widePath, photo.get(), Profile(prophoto));
    const ReadOptions noProfile{true, false};
    DibPtr reference(ReadPictureFile(srgbPath.c_str(), noProfile));
    DibPtr ignored(ReadPictureFile(widePath.c_str(), noProfile));
    DibPtr applied;
    for (auto _ : state)
        applied.reset(ReadPictureFile(widePath.c_str()));
    state.counters["dE_applied"] = MeanDeltaE2000(reference.get(), applied.get());
    state.counters["dE_ignored"] = MeanDeltaE2000(reference.get(), ignored.get());
    DibPtr phoneRef = PhoneSized(reference.get());
    state.counters["dE_phone_applied"] =
        MeanDeltaE2000(phoneRef.get(), PhoneSized(applied.get()).get());
    state.counters["dE_phone_ignored"] =
        MeanDeltaE2000(phoneRef.get(), PhoneSized(ignored.get()).get());
}
BENCHMARK(WideGamut)
    ->Arg(0)
    ->Arg(1)
    ->ArgName("prophoto")
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

} // namespace
