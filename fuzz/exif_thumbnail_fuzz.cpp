// Looks for an EXIF thumbnail in arbitrary bytes, as in the start of a photo
// the user picks. Nothing may crash or read outside the input, and a found
// thumbnail lies inside the input and begins like a JPEG.
#include <cstdint>
#include <string_view>

#include "fuzz/fuzz_check.h"
#include "platform/core/exif_thumbnail.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const ExifThumbnail found = FindExifThumbnail(bytes);
    if (!found.Found) {
        FUZZ_CHECK(found.Jpeg.empty());
        return 0;
    }
    FUZZ_CHECK(found.Jpeg.size() >= 4);
    FUZZ_CHECK(found.Jpeg.data() >= bytes.data());
    FUZZ_CHECK(found.Jpeg.data() + found.Jpeg.size() <= bytes.data() + bytes.size());
    FUZZ_CHECK(static_cast<unsigned char>(found.Jpeg[0]) == 0xFF && static_cast<unsigned char>(found.Jpeg[1]) == 0xD8);
    FUZZ_CHECK(found.PhotoOrientation >= 0 && found.PhotoOrientation <= 0xFFFF);
    FUZZ_CHECK(found.ThumbnailOrientation >= 0 && found.ThumbnailOrientation <= 0xFFFF);
    return 0;
}
