#pragma once
// JPEG decoding through libjpeg-turbo. Every failure (not a JPEG, corrupt or
// truncated data, an image above the pixel cap) comes back as a result with
// Ok false and an error text; nothing here ends the process or throws.
// Output is always RGB, 3 bytes per pixel, rows packed, whatever the source
// colour space (greyscale, YCbCr, RGB, CMYK or YCCK).
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// Images with more pixels than this (width x height, read from the header)
// are refused before any pixel memory is allocated.
inline constexpr std::uint64_t kJpegMaxPixels = 100'000'000;
// A progressive file may announce any number of scans, each a full pass over
// the image; more than this is treated as corrupt rather than decoded for ages.
inline constexpr int kJpegMaxScans = 500;

struct JpegHeader {
    bool Ok = false;
    std::string Error;
    int Width = 0;
    int Height = 0;
    int Components = 0;  // 1 grey, 3 YCbCr/RGB, 4 CMYK/YCCK
};

// A rectangle in full-size image pixels.
struct JpegRect {
    int Left = 0;
    int Top = 0;
    int Width = 0;
    int Height = 0;
};

struct JpegDecodeOptions {
    // When both are positive, decode with DCT scaling at the smallest N/8 whose
    // result is still at least MinWidth x MinHeight (never above full size).
    int MinWidth = 0;
    int MinHeight = 0;
    // When true, decode only Region (full-size pixels, clipped to the image);
    // the pixels equal those of the same region of a full decode. Cannot be
    // combined with scaling.
    bool Crop = false;
    JpegRect Region;
    std::uint64_t MaxPixels = kJpegMaxPixels;
};

struct JpegImage {
    bool Ok = false;
    std::string Error;
    int Width = 0;   // of the pixels in Rgb
    int Height = 0;
    std::vector<std::uint8_t> Rgb;  // Width * Height * 3 bytes
    int FullWidth = 0;   // of the whole image, from its header
    int FullHeight = 0;
    int Left = 0;  // where Rgb starts in the full image (crop only)
    int Top = 0;
    int ScaleNum = 8;  // output size = full size * ScaleNum / 8, rounded up
};

JpegHeader JpegReadHeader(std::string_view bytes);
JpegHeader JpegReadHeaderFile(const std::string& path);

JpegImage JpegDecode(std::string_view bytes, const JpegDecodeOptions& options = {});
// A region of a file is decoded from a restart marker above it where the
// file has one (JpegDecodeFileFromRestart), else as any other file.
JpegImage JpegDecodeFile(const std::string& path, const JpegDecodeOptions& options = {});
// That decode alone: Ok only where a restart marker served (the same pixels
// a whole decode gives there); otherwise not Ok, and the file is decoded as
// usual.
JpegImage JpegDecodeFileFromRestart(const std::string& path, const JpegDecodeOptions& options);

// Shorthands for the two reduced decodes.
JpegImage JpegDecodeScaled(std::string_view bytes, int minWidth, int minHeight);
JpegImage JpegDecodeRegion(std::string_view bytes, const JpegRect& region);

// The part of a fullWidth x fullHeight image that shows through a boxWidth x
// boxHeight box when the image is drawn at its own size, centred on the box.
JpegRect JpegCentredRegion(int fullWidth, int fullHeight, int boxWidth, int boxHeight);

// The smallest N in 1..8 for which ceil(size * N / 8) is at least the target
// in both directions; 8 when even full size is smaller than the target.
int JpegScaleFor(int fullWidth, int fullHeight, int minWidth, int minHeight);
