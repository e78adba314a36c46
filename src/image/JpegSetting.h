// How a picture is encoded as JPEG: the quality and the departures from the
// library's defaults, as one value.
#pragma once

// What may depart from the library's defaults. Either choice still gives a
// baseline (sequential) file, the only kind old handsets decode.
struct JpegTuning {
    bool optimizeHuffman = false; // tables made for this picture: fewer bytes, same pixels
    bool fullChroma = false;      // 4:4:4 instead of the default 4:2:0
    bool operator==(const JpegTuning&) const = default;
};

// The JPEG encoder's whole setting. Every format of the list writes its
// quality with the default tuning; fitting may change the tuning, which
// changes only how the bytes are made.
struct JpegSetting {
    int quality = 75; // 1..100, the library's quality scaling
    JpegTuning tuning;

    constexpr JpegSetting() = default;
    // A quality alone has the default tuning; no number converts by itself.
    constexpr explicit JpegSetting(int quality) : quality(quality) {}
    constexpr JpegSetting(int quality, JpegTuning tuning) : quality(quality), tuning(tuning) {}
    bool operator==(const JpegSetting&) const = default;
};
