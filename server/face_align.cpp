/*
 * Computes similarity transforms that map output-picture coordinates back into a photo, and
 * resamples the photo through them with OpenCV. EyeAlignment solves the map from two point pairs,
 * and Jittered composes a small turn, scale and shift in output space before an existing map.
 * WarpRgb and WarpGrey both go through Resample, which wraps the source bytes in a cv::Mat without
 * copying them and lets warpAffine sample bilinearly.
 */
#include "server/face_align.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include <opencv2/imgproc.hpp>

namespace velmora::server {
namespace {

// OpenCV reads the map as source = M * (x, y, 1) with WARP_INVERSE_MAP;
// pixels beyond the photo repeat its edge.
cv::Mat Resample(const RgbImage& source, const Similarity& s, int width, int height) {
    const cv::Mat src(source.height, source.width, CV_8UC3, const_cast<std::uint8_t*>(source.rgb.data()));
    // The rows [a -b tx; b a ty] are the same map as Similarity::Apply. Because of
    // WARP_INVERSE_MAP, OpenCV uses it as output-to-source directly, so no inverse is needed.
    const cv::Matx23d m(s.a, -s.b, s.tx, s.b, s.a, s.ty);
    cv::Mat out;
    cv::warpAffine(src, out, m, cv::Size(width, height), cv::INTER_LINEAR | cv::WARP_INVERSE_MAP,
                   cv::BORDER_REPLICATE);
    return out;
}

}  // namespace

Similarity Similarity::Jittered(PointF centre, double degrees, double scale, double dx, double dy) const {
    // target' = R * S * (target - centre) + centre + d, then source = this(target').
    const double r = degrees * std::numbers::pi / 180;
    // The jitter written as a complex factor: degrees 90 with scale 1 gives ja ≈ 0 and jb = 1.
    const double ja = scale * std::cos(r), jb = scale * std::sin(r);
    // The offset is chosen so that the centre lands on centre + d: ja*cx - jb*cy + jtx = cx + dx.
    const double jtx = centre.x + dx - (ja * centre.x - jb * centre.y);
    const double jty = centre.y + dy - (jb * centre.x + ja * centre.y);
    Similarity out;
    // Complex product (a + bi)(ja + jb i): the jitter acts first, and this map is applied to its
    // result.
    out.a = a * ja - b * jb;
    out.b = a * jb + b * ja;
    out.tx = a * jtx - b * jty + tx;
    out.ty = b * jtx + a * jty + ty;
    return out;
}

Similarity EyeAlignment(PointF target_right, PointF target_left, PointF source_right, PointF source_left) {
    // With complex numbers: source = z * target + t, z = (sl - sr) / (tl - tr).
    const double tx = target_left.x - target_right.x, ty = target_left.y - target_right.y;
    const double sx = source_left.x - source_right.x, sy = source_left.y - source_right.y;
    // n is the squared distance between the target points. It is nonzero only while they differ,
    // as the header requires.
    const double n = tx * tx + ty * ty;
    Similarity s;
    // Example: targets (30,45) and (100,45) with sources (10,20) and (80,20) give a = 1, b = 0, tx
    // = -20 and ty = -25, so (30,45) maps to (10,20).
    s.a = (sx * tx + sy * ty) / n;
    s.b = (sy * tx - sx * ty) / n;
    s.tx = source_right.x - (s.a * target_right.x - s.b * target_right.y);
    s.ty = source_right.y - (s.b * target_right.x + s.a * target_right.y);
    return s;
}

RgbImage WarpRgb(const RgbImage& source, const Similarity& to_source, int width, int height) {
    RgbImage out(width, height);
    if (source.width <= 0 || source.height <= 0) return out;
    const cv::Mat warped = Resample(source, to_source, width, height);
    // The copy goes row by row, so it does not depend on how the warped Mat lays out its rows.
    for (int y = 0; y < height; ++y) std::copy_n(warped.ptr<std::uint8_t>(y), width * 3, out.at(0, y));
    return out;
}

GreyImage WarpGrey(const RgbImage& source, const Similarity& to_source, int width, int height) {
    GreyImage out(width, height);
    if (source.width <= 0 || source.height <= 0) return out;
    cv::Mat grey;
    cv::cvtColor(Resample(source, to_source, width, height), grey, cv::COLOR_RGB2GRAY);
    // The header wraps out.value. convertTo writes into that buffer because its size and type
    // already match, so no new buffer is allocated.
    const cv::Mat target(height, width, CV_32F, out.value.data());
    grey.convertTo(target, CV_32F);
    return out;
}

}  // namespace velmora::server
