#include "server/face_align.h"

#include <algorithm>
#include <cmath>

namespace velmora::server {
namespace {

// Bilinear sample of the three channels at (x, y), clamped to the picture.
void SampleRgb(const RgbImage& src, double x, double y, float out[3]) {
    x = std::clamp(x, 0.0, static_cast<double>(src.width - 1));
    y = std::clamp(y, 0.0, static_cast<double>(src.height - 1));
    const int x0 = static_cast<int>(x), y0 = static_cast<int>(y);
    const int x1 = std::min(x0 + 1, src.width - 1), y1 = std::min(y0 + 1, src.height - 1);
    const float fx = static_cast<float>(x - x0), fy = static_cast<float>(y - y0);
    const std::uint8_t* p00 = src.at(x0, y0);
    const std::uint8_t* p10 = src.at(x1, y0);
    const std::uint8_t* p01 = src.at(x0, y1);
    const std::uint8_t* p11 = src.at(x1, y1);
    for (int c = 0; c < 3; ++c) {
        const float top = p00[c] + (p10[c] - p00[c]) * fx;
        const float bottom = p01[c] + (p11[c] - p01[c]) * fx;
        out[c] = top + (bottom - top) * fy;
    }
}

}  // namespace

Similarity EyeAlignment(PointF target_right, PointF target_left, PointF source_right, PointF source_left) {
    // With complex numbers: source = z * target + t, z = (sl - sr) / (tl - tr).
    const double tx = target_left.x - target_right.x, ty = target_left.y - target_right.y;
    const double sx = source_left.x - source_right.x, sy = source_left.y - source_right.y;
    const double n = tx * tx + ty * ty;
    Similarity s;
    s.a = (sx * tx + sy * ty) / n;
    s.b = (sy * tx - sx * ty) / n;
    s.tx = source_right.x - (s.a * target_right.x - s.b * target_right.y);
    s.ty = source_right.y - (s.b * target_right.x + s.a * target_right.y);
    return s;
}

RgbImage WarpRgb(const RgbImage& source, const Similarity& to_source, int width, int height) {
    RgbImage out(width, height);
    if (source.width <= 0 || source.height <= 0) return out;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const PointF p = to_source.Apply({static_cast<double>(x), static_cast<double>(y)});
            float rgb[3];
            SampleRgb(source, p.x, p.y, rgb);
            std::uint8_t* px = out.at(x, y);
            for (int c = 0; c < 3; ++c) px[c] = static_cast<std::uint8_t>(std::lround(rgb[c]));
        }
    }
    return out;
}

GreyImage WarpGrey(const RgbImage& source, const Similarity& to_source, int width, int height) {
    GreyImage out(width, height);
    if (source.width <= 0 || source.height <= 0) return out;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const PointF p = to_source.Apply({static_cast<double>(x), static_cast<double>(y)});
            float rgb[3];
            SampleRgb(source, p.x, p.y, rgb);
            out.at(x, y) = 0.299f * rgb[0] + 0.587f * rgb[1] + 0.114f * rgb[2];
        }
    }
    return out;
}

}  // namespace velmora::server
