// Writes a photo for the installed-program test: the portrait of the
// gallery's first male star, enlarged two times, as a JPEG file. Prints the
// photo's size, the pupils (right eye first, photo pixels) and the star's
// name: "W H RX RY LX LY NAME".
#include <cstdio>
#include <string>
#include <vector>

#include "platform/core/jpeg_decode.h"
#include "platform/core/jpeg_encode.h"
#include "server/gallery.h"
#include "server/imaging/star_roster.h"
#include "support/test_paths.h"

namespace vs = velmora::server;

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUT.jpg\n", argv[0]);
        return 2;
    }
    vs::Gallery gallery;
    std::string error;
    if (!vs::LoadGallery(gallery, &error)) {
        std::fprintf(stderr, "gallery: %s\n", error.c_str());
        return 1;
    }
    const vs::GalleryStar* star = nullptr;
    for (const vs::GalleryStar& s : gallery.stars)
        if (s.gender == 0) {
            star = &s;
            break;
        }
    if (!star) return 1;

    constexpr int kEnlarge = 2;
    const JpegImage small = JpegDecode(star->jpeg);
    if (!small.Ok) return 1;
    const int w = small.Width * kEnlarge, h = small.Height * kEnlarge;
    std::vector<std::uint8_t> rgb(static_cast<std::size_t>(w) * h * 3);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            for (int c = 0; c < 3; ++c)
                rgb[(static_cast<std::size_t>(y) * w + x) * 3 + c] =
                    small.Rgb[(static_cast<std::size_t>(y / kEnlarge) * small.Width + x / kEnlarge) * 3 + c];
    JpegEncodeOptions options;
    options.Quality = 95;
    const JpegEncoded photo = JpegEncodeRgb(rgb.data(), w, h, options);
    if (!photo.Ok || !testsupport::WriteFileBytes(argv[1], photo.Bytes)) return 1;

    // A pixel of the small portrait to the centre of its block in the enlarged one.
    auto enlarged = [](double v) { return static_cast<int>(v) * kEnlarge + kEnlarge / 2; };
    std::printf("%d %d %d %d %d %d %s\n", w, h, enlarged(vs::kStarRightEye.x), enlarged(vs::kStarRightEye.y),
                enlarged(vs::kStarLeftEye.x), enlarged(vs::kStarLeftEye.y), star->name.c_str());
    return 0;
}
