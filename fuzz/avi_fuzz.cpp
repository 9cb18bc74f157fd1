// Reads arbitrary bytes as an AVI: no crash, no read outside the input, and
// a success only with frames, a size and a rate the player can use. The
// first frame goes on through the JPEG decoder as the player would send it.
#include <cstdint>
#include <string_view>

#include "fuzz/fuzz_check.h"
#include "platform/core/avi_reader.h"
#include "platform/core/jpeg_decode.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const AviMovie movie = AviRead(bytes);
    if (!movie.Ok) {
        FUZZ_CHECK(!movie.Error.empty());
        FUZZ_CHECK(movie.Frames.empty());
        return 0;
    }
    FUZZ_CHECK(movie.FrameCount() > 0);
    FUZZ_CHECK(movie.Width > 0 && movie.Width <= kAviMaxDimension);
    FUZZ_CHECK(movie.Height > 0 && movie.Height <= kAviMaxDimension);
    FUZZ_CHECK(movie.FramesPerSecond() > 0 && movie.FramesPerSecond() <= 1000);
    bool anyPicture = false;
    for (const AviFrame& f : movie.Frames) {
        FUZZ_CHECK(f.Offset <= size && f.Size <= size - f.Offset);
        anyPicture = anyPicture || f.Size > 0;
    }
    FUZZ_CHECK(anyPicture);
    // Playing time maps to frames monotonically.
    std::int64_t last = 0;
    for (std::int64_t us : {0LL, 1LL, 999999LL, 86400000000LL, 9000000000000000000LL}) {
        const std::int64_t n = movie.FramesAfter(us);
        FUZZ_CHECK(n >= last);
        last = n;
    }
    for (int i = 0; i < movie.FrameCount(); ++i) {
        const std::string_view jpeg = AviFrameBytes(bytes, movie, i);
        if (jpeg.empty()) continue;
        JpegDecodeOptions opt;
        opt.MaxPixels = 1u << 20;
        const JpegImage img = JpegDecode(jpeg, opt);
        if (img.Ok)
            FUZZ_CHECK(img.Rgb.size() == static_cast<std::size_t>(img.Width) * img.Height * 3);
        break;
    }
    return 0;
}
