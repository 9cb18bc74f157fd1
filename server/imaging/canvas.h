#pragma once
// A supersampled painting surface: shapes are painted sample by sample and
// the picture is boxed down at the end, which gives smooth edges for free.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

#include "server/imaging/image.h"

namespace velmora::server {

struct Colour {
    float r = 0;
    float g = 0;
    float b = 0;
};

inline Colour Mix(Colour a, Colour b, float t) {
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}
inline Colour Scale(Colour a, float k) { return {a.r * k, a.g * k, a.b * k}; }
inline Colour Hex(unsigned rgb) {
    return {static_cast<float>((rgb >> 16) & 0xFF), static_cast<float>((rgb >> 8) & 0xFF),
            static_cast<float>(rgb & 0xFF)};
}

// What a shader gives for one sample: a colour laid over with an opacity
// (0 leaves the sample as it is).
struct Ink {
    Colour colour;
    float alpha = 0;
};

struct Canvas {
    int width = 0;       // final picture size
    int height = 0;
    int supersample = 1;  // samples per pixel along each axis
    std::vector<float> rgb;

    Canvas(int w, int h, int ss, Colour fill);
    int samples_x() const { return width * supersample; }
    int samples_y() const { return height * supersample; }
    float* sample(int sx, int sy) {
        return &rgb[(static_cast<std::size_t>(sy) * samples_x() + sx) * 3];
    }
    // Picture coordinates (integers name pixel centres) of a sample's centre.
    double PixelX(int sx) const { return (sx + 0.5) / supersample - 0.5; }
    double PixelY(int sy) const { return (sy + 0.5) / supersample - 0.5; }
};

// Lays each sample inside the pixel box [x0, x1] x [y0, y1] under the ink
// that shader(px, py) gives for its picture coordinates.
template <class Shader>
void ShadePixels(Canvas& canvas, double x0, double y0, double x1, double y1, Shader&& shader) {
    const int ss = canvas.supersample;
    const int sx0 = std::max(0, static_cast<int>(std::floor((x0 + 0.5) * ss)));
    const int sy0 = std::max(0, static_cast<int>(std::floor((y0 + 0.5) * ss)));
    const int sx1 = std::min(canvas.samples_x() - 1, static_cast<int>(std::ceil((x1 + 0.5) * ss)));
    const int sy1 = std::min(canvas.samples_y() - 1, static_cast<int>(std::ceil((y1 + 0.5) * ss)));
    for (int sy = sy0; sy <= sy1; ++sy) {
        const double py = canvas.PixelY(sy);
        for (int sx = sx0; sx <= sx1; ++sx) {
            const Ink ink = shader(canvas.PixelX(sx), py);
            if (ink.alpha <= 0) continue;
            const float a = std::min(ink.alpha, 1.0f);
            float* s = canvas.sample(sx, sy);
            s[0] += (ink.colour.r - s[0]) * a;
            s[1] += (ink.colour.g - s[1]) * a;
            s[2] += (ink.colour.b - s[2]) * a;
        }
    }
}

// Averages each pixel's samples into an 8-bit picture.
RgbImage Resolve(const Canvas& canvas);

}  // namespace velmora::server
