#pragma once
// Shared by the face and hair painters: the mapping between face units and
// picture pixels, the face outline, and small shape helpers.
#include <cmath>
#include <cstdint>

#include "server/imaging/canvas.h"
#include "server/imaging/face_painter.h"
#include "server/imaging/face_style.h"

namespace velmora::server::facedraw {

// Picture point = middle + x * u + y * v, where u is one face unit along the
// eye line and v the same length turned a quarter to point down the face.
struct FaceFrame {
    double mx, my;  // midpoint between the pupils, in pixels
    double ux, uy;

    explicit FaceFrame(const FacePose& pose)
        : mx((pose.right_eye.x + pose.left_eye.x) / 2), my((pose.right_eye.y + pose.left_eye.y) / 2),
          ux((pose.left_eye.x - pose.right_eye.x) / 2), uy((pose.left_eye.y - pose.right_eye.y) / 2) {}

    double ToPixelX(double fx, double fy) const { return mx + fx * ux - fy * uy; }
    double ToPixelY(double fx, double fy) const { return my + fx * uy + fy * ux; }
    void ToFace(double px, double py, double& fx, double& fy) const {
        const double dx = px - mx, dy = py - my, n = ux * ux + uy * uy;
        fx = (dx * ux + dy * uy) / n;
        fy = (-dx * uy + dy * ux) / n;
    }
};

// Shades the face-unit box [x0, x1] x [y0, y1]: shader(fx, fy) gives the ink.
template <class Shader>
void Draw(Canvas& canvas, const FaceFrame& frame, double x0, double y0, double x1, double y1,
          Shader&& shader) {
    const double xs[4] = {frame.ToPixelX(x0, y0), frame.ToPixelX(x1, y0), frame.ToPixelX(x0, y1),
                          frame.ToPixelX(x1, y1)};
    const double ys[4] = {frame.ToPixelY(x0, y0), frame.ToPixelY(x1, y0), frame.ToPixelY(x0, y1),
                          frame.ToPixelY(x1, y1)};
    const double px0 = std::fmin(std::fmin(xs[0], xs[1]), std::fmin(xs[2], xs[3]));
    const double px1 = std::fmax(std::fmax(xs[0], xs[1]), std::fmax(xs[2], xs[3]));
    const double py0 = std::fmin(std::fmin(ys[0], ys[1]), std::fmin(ys[2], ys[3]));
    const double py1 = std::fmax(std::fmax(ys[0], ys[1]), std::fmax(ys[2], ys[3]));
    ShadePixels(canvas, px0, py0, px1, py1, [&](double px, double py) {
        double fx, fy;
        frame.ToFace(px, py, fx, fy);
        if (fx < x0 || fx > x1 || fy < y0 || fy > y1) return Ink{};
        return shader(fx, fy);
    });
}

inline double Clamp01(double v) { return v < 0 ? 0 : (v > 1 ? 1 : v); }
inline double SmoothStep(double e0, double e1, double v) {
    const double t = Clamp01((v - e0) / (e1 - e0));
    return t * t * (3 - 2 * t);
}

inline Ink Solid(Colour c, double alpha = 1.0) { return Ink{c, static_cast<float>(alpha)}; }

// Deterministic value noise in [0, 1), for hair strands and stubble.
inline double Hash(std::int64_t x, std::int64_t y) {
    std::uint64_t h = static_cast<std::uint64_t>(x) * 0x9E3779B97F4A7C15ull ^
                      (static_cast<std::uint64_t>(y) + 0x632BE59BD9B4E019ull) * 0xC2B2AE3D27D4EB4Full;
    h ^= h >> 31;
    h *= 0xD6E8FEB86659FD93ull;
    h ^= h >> 32;
    return static_cast<double>(h & 0xFFFFFF) / 16777216.0;
}
inline double Noise(double x, double y) {
    const double fx = std::floor(x), fy = std::floor(y);
    const double tx = x - fx, ty = y - fy;
    const auto ix = static_cast<std::int64_t>(fx), iy = static_cast<std::int64_t>(fy);
    const double a = Hash(ix, iy), b = Hash(ix + 1, iy), c = Hash(ix, iy + 1), d = Hash(ix + 1, iy + 1);
    const double sx = tx * tx * (3 - 2 * tx), sy = ty * ty * (3 - 2 * ty);
    return (a + (b - a) * sx) + ((c + (d - c) * sx) - (a + (b - a) * sx)) * sy;
}

// Distance from (x, y) to the segment (ax, ay)-(bx, by), and where along it.
inline double SegmentDistance(double x, double y, double ax, double ay, double bx, double by, double& t) {
    const double dx = bx - ax, dy = by - ay, len2 = dx * dx + dy * dy;
    t = len2 > 0 ? Clamp01(((x - ax) * dx + (y - ay) * dy) / len2) : 0;
    const double cx = ax + t * dx - x, cy = ay + t * dy - y;
    return std::sqrt(cx * cx + cy * cy);
}

// A quadratic curve from a through control c to b, cut into straight pieces;
// gives the distance to it and the curve parameter of the nearest point.
inline double CurveDistance(double x, double y, double ax, double ay, double cx, double cy, double bx,
                            double by, double& along) {
    constexpr int kPieces = 16;
    double best = 1e9;
    double px = ax, py = ay;
    for (int i = 1; i <= kPieces; ++i) {
        const double t = static_cast<double>(i) / kPieces, s = 1 - t;
        const double qx = s * s * ax + 2 * s * t * cx + t * t * bx;
        const double qy = s * s * ay + 2 * s * t * cy + t * t * by;
        double u;
        const double d = SegmentDistance(x, y, px, py, qx, qy, u);
        if (d < best) {
            best = d;
            along = (i - 1 + u) / kPieces;
        }
        px = qx;
        py = qy;
    }
    return best;
}

// Half width of the face at height y (negative outside the face).
inline double FaceHalfWidth(const FaceStyle& s, double y) {
    constexpr double kTop = -2.95, kCheek = 0.35;
    if (y < kTop || y > s.chin) return -1;
    if (y <= kCheek) {
        const double t = (kCheek - y) / (kCheek - kTop);
        return s.face_width * std::sqrt(std::fmax(0.0, 1 - t * t));
    }
    const double t = (y - kCheek) / (s.chin - kCheek);
    const double base = std::pow(std::fmax(0.0, 1 - std::pow(t, s.jaw)), 1 / s.jaw);
    return s.face_width * base * (1 - s.jaw_taper * t);
}

inline Colour Darker(Colour c, double k) { return Scale(c, static_cast<float>(1 - k)); }
inline Colour Lighter(Colour c, double k) { return Mix(c, Colour{255, 255, 255}, static_cast<float>(k)); }

void PaintHairBack(Canvas& canvas, const FaceFrame& frame, const FaceStyle& s);
void PaintHairLocks(Canvas& canvas, const FaceFrame& frame, const FaceStyle& s);
void PaintHairFront(Canvas& canvas, const FaceFrame& frame, const FaceStyle& s);

}  // namespace velmora::server::facedraw
