#pragma once
// JPEG reading and writing through libjpeg-turbo, with the checks an upload
// server needs: size limits before decoding, truncation (also as libjpeg's
// warnings about missing data) treated as an error, bounded work per picture,
// and decoding at a reduced scale or of a window only.
#include <atomic>
#include <cstddef>
#include <string>
#include <string_view>

#include "server/imaging/image.h"

namespace velmora::server {

enum class JpegStatus {
    Ok,
    NotJpeg,      // no JPEG start marker, or the header cannot be read
    Truncated,    // the data ends before the picture does
    Corrupt,      // libjpeg gave up while decoding
    Unsupported,  // a JPEG whose colour model is not handled
    TooCostly,    // more scans or more processor time than the limits allow
};

// A progressive picture needs about ten scans; each further scan costs a
// pass over every coefficient, so a file that repeats scans is cheap to send
// and dear to decode.
constexpr int kMaxJpegScans = 200;

struct JpegHeader {
    JpegStatus status = JpegStatus::NotJpeg;
    int width = 0;
    int height = 0;
};

// Reads only the header: the picture's size, or why it is no JPEG.
JpegHeader ReadJpegHeader(std::string_view bytes);

// A rectangle in the pixels of the scaled picture; x1 and y1 are excluded.
struct PixelWindow {
    int x0 = 0;
    int y0 = 0;
    int x1 = 0;
    int y1 = 0;
};

struct JpegDecodeOptions {
    // 1, 2, 4 or 8: the picture is decoded at 1/scale_denom of its size
    // (libjpeg's DCT scaling, much cheaper than decoding and shrinking).
    int scale_denom = 1;
    // When set, only this part of the scaled picture is kept in memory; the
    // whole stream is still read, so a truncated file is still noticed.
    bool use_window = false;
    PixelWindow window;
    // libjpeg's working memory (progressive pictures hold all coefficients).
    std::size_t max_memory = 512u * 1024 * 1024;
    // Refused as TooCostly beyond this many scans, or once the decoding
    // thread has spent this much processor time (0: no time limit).
    int max_scans = kMaxJpegScans;
    double max_cpu_seconds = 0;
    // When set and it becomes true, decoding stops as TooCostly.
    const std::atomic<bool>* abandon = nullptr;
};

struct JpegDecodeResult {
    JpegStatus status = JpegStatus::NotJpeg;
    RgbImage image;       // the window (or the whole scaled picture)
    int scaled_width = 0;   // size of the whole picture at the chosen scale
    int scaled_height = 0;
    int origin_x = 0;     // where image's top-left pixel lies in the scaled picture
    int origin_y = 0;
};

JpegDecodeResult DecodeJpeg(std::string_view bytes, const JpegDecodeOptions& options = {});

struct JpegEncodeOptions {
    int quality = 90;
    bool progressive = false;
    bool greyscale = false;  // one luminance channel only
};

// JPEG of an RGB picture (baseline 4:2:0 unless told otherwise); empty on failure.
std::string EncodeJpeg(const RgbImage& image, int quality = 90);
std::string EncodeJpeg(const RgbImage& image, const JpegEncodeOptions& options);

// A short English description for messages ("not a JPEG picture").
const char* JpegStatusText(JpegStatus status);

}  // namespace velmora::server
