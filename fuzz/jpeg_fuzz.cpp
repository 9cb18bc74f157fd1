// Decodes arbitrary bytes as JPEG in every mode the windows use: header only,
// whole, DCT-scaled and a region. Nothing may crash or leak, and every
// success must be consistent with the header and the pixel cap.
#include <cstdint>
#include <string_view>

#include "fuzz/fuzz_check.h"
#include "platform/core/jpeg_decode.h"

namespace {

// Lower than the program's cap so each run stays quick; the refusal path is
// the same code.
constexpr std::uint64_t kFuzzMaxPixels = 1u << 20;

void CheckImage(const JpegImage& img, const JpegHeader& header, std::uint64_t cap) {
    if (!img.Ok) {
        FUZZ_CHECK(!img.Error.empty());
        FUZZ_CHECK(img.Rgb.empty());
        return;
    }
    FUZZ_CHECK(header.Ok);
    FUZZ_CHECK(img.FullWidth == header.Width && img.FullHeight == header.Height);
    FUZZ_CHECK(static_cast<std::uint64_t>(img.FullWidth) * img.FullHeight <= cap);
    FUZZ_CHECK(img.Width > 0 && img.Height > 0);
    FUZZ_CHECK(img.Width <= img.FullWidth && img.Height <= img.FullHeight);
    FUZZ_CHECK(img.Rgb.size() == static_cast<std::size_t>(img.Width) * img.Height * 3);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const JpegHeader header = JpegReadHeader(bytes);
    if (!header.Ok) FUZZ_CHECK(!header.Error.empty());

    JpegDecodeOptions whole;
    whole.MaxPixels = kFuzzMaxPixels;
    const JpegImage full = JpegDecode(bytes, whole);
    CheckImage(full, header, kFuzzMaxPixels);
    if (full.Ok) FUZZ_CHECK(full.Width == header.Width && full.Height == header.Height);
    if (header.Ok && static_cast<std::uint64_t>(header.Width) * header.Height > kFuzzMaxPixels)
        FUZZ_CHECK(!full.Ok);

    // The last bytes pick the thumbnail target and the region, so the fuzzer
    // steers them along with the picture.
    const auto pick = [&](std::size_t back) -> int {
        return size > back ? data[size - 1 - back] : 0;
    };
    JpegDecodeOptions scaled;
    scaled.MaxPixels = kFuzzMaxPixels;
    scaled.MinWidth = 1 + pick(0);
    scaled.MinHeight = 1 + pick(1);
    const JpegImage small = JpegDecode(bytes, scaled);
    CheckImage(small, header, kFuzzMaxPixels);
    if (small.Ok) {
        FUZZ_CHECK(small.ScaleNum >= 1 && small.ScaleNum <= 8);
        FUZZ_CHECK(small.Width == (small.FullWidth * small.ScaleNum + 7) / 8);
    }

    JpegDecodeOptions region;
    region.MaxPixels = kFuzzMaxPixels;
    region.Crop = true;
    region.Region = {pick(2) * 4, pick(3) * 4, 1 + pick(4) * 2, 1 + pick(5) * 2};
    const JpegImage part = JpegDecode(bytes, region);
    CheckImage(part, header, kFuzzMaxPixels);
    if (part.Ok) {
        FUZZ_CHECK(part.Left == region.Region.Left && part.Top == region.Region.Top);
        FUZZ_CHECK(part.Left + part.Width <= part.FullWidth);
        FUZZ_CHECK(part.Top + part.Height <= part.FullHeight);
        FUZZ_CHECK(part.Width <= region.Region.Width && part.Height <= region.Region.Height);
    }
    return 0;
}
