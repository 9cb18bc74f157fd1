#include "server/face_attributes.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include <opencv2/imgproc.hpp>

namespace velmora::server {
namespace {

constexpr double kUnit = (kAttributeLeftEye.x - kAttributeRightEye.x) / 2;
constexpr double kMidX = (kAttributeLeftEye.x + kAttributeRightEye.x) / 2;
constexpr double kMidY = kAttributeRightEye.y;

// A colour counts as something other than skin this far from it; hair,
// beard and frames all lie well beyond, shading and freckles well within.
constexpr double kNotSkin = 16;
// On the crown the skin lies flat and evenly lit, so fainter hair counts.
constexpr double kNotScalp = 7.5;

// The aligned face in CIELAB, addressed in face units.
class LabFace {
public:
    explicit LabFace(const RgbImage& img) {
        const cv::Mat rgb(img.height, img.width, CV_8UC3, const_cast<std::uint8_t*>(img.rgb.data()));
        cv::Mat scaled;
        rgb.convertTo(scaled, CV_32FC3, 1.0 / 255);
        cv::cvtColor(scaled, lab_, cv::COLOR_RGB2Lab);
    }
    bool Inside(int x, int y) const { return x >= 0 && y >= 0 && x < lab_.cols && y < lab_.rows; }
    LabColour At(int x, int y) const {
        const cv::Vec3f v = lab_.at<cv::Vec3f>(y, x);
        return {v[0], v[1], v[2]};
    }
    // Every pixel of the face-unit box [x0, x1] x [y0, y1].
    template <class Visit>
    void Box(double x0, double y0, double x1, double y1, Visit&& visit) const {
        const int px0 = static_cast<int>(std::lround(kMidX + x0 * kUnit));
        const int px1 = static_cast<int>(std::lround(kMidX + x1 * kUnit));
        const int py0 = static_cast<int>(std::lround(kMidY + y0 * kUnit));
        const int py1 = static_cast<int>(std::lround(kMidY + y1 * kUnit));
        for (int y = py0; y <= py1; ++y)
            for (int x = px0; x <= px1; ++x)
                if (Inside(x, y)) visit(x, y, At(x, y));
    }
    // Both sides: the box and its mirror image across the middle of the face.
    template <class Visit>
    void Pair(double x0, double y0, double x1, double y1, Visit&& visit) const {
        Box(x0, y0, x1, y1, visit);
        Box(-x1, y0, -x0, y1, visit);
    }

private:
    cv::Mat lab_;
};

double Median(std::vector<double>& v) {
    if (v.empty()) return 0;
    auto mid = v.begin() + static_cast<std::ptrdiff_t>(v.size() / 2);
    std::nth_element(v.begin(), mid, v.end());
    return *mid;
}

LabColour MedianColour(const std::vector<LabColour>& colours) {
    std::vector<double> l, a, b;
    for (const LabColour& c : colours) {
        l.push_back(c.l);
        a.push_back(c.a);
        b.push_back(c.b);
    }
    return {Median(l), Median(a), Median(b)};
}

// Cheeks below the eyes and beside the nose (clear of glasses, beard and
// smile lines) and the middle of the forehead (clear of the brows).
LabColour Skin(const LabFace& f) {
    std::vector<LabColour> samples;
    auto keep = [&](int, int, const LabColour& c) { samples.push_back(c); };
    f.Pair(0.75, 0.85, 1.3, 1.15, keep);
    f.Box(-0.35, -1.05, 0.35, -0.85, keep);
    return MedianColour(samples);
}

// The crown above the forehead and both temples: what is not skin there is
// hair (the frame holds the head, so the background does not reach in).
void Hair(const LabFace& f, FaceAttributes& out) {
    std::vector<LabColour> hair;
    int total = 0;
    auto visit = [&](int, int, const LabColour& c) {
        ++total;
        if (DeltaE(c, out.skin) > kNotScalp) hair.push_back(c);
    };
    f.Box(-1.0, -2.5, 1.0, -1.95, visit);
    f.Pair(1.5, -1.2, 1.75, -0.65, visit);
    out.hair_amount = total > 0 ? static_cast<double>(hair.size()) / total : 0;
    out.hair = hair.empty() ? out.skin : MedianColour(hair);
}

// Frames are thin lines: each column of a band that crosses a frame meets
// one. The score is the share of columns whose strongest departure from the
// skin is large, so freckles and single shadows do not count.
double FrameColumns(const LabFace& f, const LabColour& skin, double x0, double y0, double x1, double y1,
                    bool mirror) {
    const int px0 = static_cast<int>(std::lround(kMidX + x0 * kUnit)), px1 = static_cast<int>(std::lround(kMidX + x1 * kUnit));
    const int py0 = static_cast<int>(std::lround(kMidY + y0 * kUnit)), py1 = static_cast<int>(std::lround(kMidY + y1 * kUnit));
    int columns = 0, crossed = 0;
    for (int side = 0; side < (mirror ? 2 : 1); ++side) {
        for (int px = px0; px <= px1; ++px) {
            const int x = side == 0 ? px : static_cast<int>(2 * kMidX) - px;
            double strongest = 0;
            for (int y = py0; y <= py1; ++y)
                if (f.Inside(x, y)) strongest = std::max(strongest, DeltaE(f.At(x, y), skin));
            ++columns;
            crossed += strongest > 17;
        }
    }
    return columns > 0 ? static_cast<double>(crossed) / columns : 0;
}

double Covered(const LabFace& f, const LabColour& skin, double x0, double y0, double x1, double y1, bool pair) {
    int total = 0, covered = 0;
    auto visit = [&](int, int, const LabColour& c) {
        ++total;
        covered += DeltaE(c, skin) > kNotSkin;
    };
    if (pair) f.Pair(x0, y0, x1, y1, visit);
    else f.Box(x0, y0, x1, y1, visit);
    return total > 0 ? static_cast<double>(covered) / total : 0;
}

// Half width of the face below the ears: from the cheek outwards, the first
// run of three pixels that are not skin, on both sides.
double FaceWidth(const LabFace& f, const LabColour& skin) {
    std::vector<double> widths;
    for (double fy : {0.9, 1.0, 1.1}) {
        const int y = static_cast<int>(std::lround(kMidY + fy * kUnit));
        for (int side = -1; side <= 1; side += 2) {
            int run = 0;
            double edge = 3.0;
            for (double fx = 1.2; fx <= 3.0; fx += 1.0 / kUnit) {
                const int x = static_cast<int>(std::lround(kMidX + side * fx * kUnit));
                if (!f.Inside(x, y)) break;
                run = DeltaE(f.At(x, y), skin) > 20 ? run + 1 : 0;
                if (run == 3) {
                    edge = fx - 2.0 / kUnit;
                    break;
                }
            }
            widths.push_back(edge);
        }
    }
    return Median(widths);
}

}  // namespace

double DeltaE(const LabColour& x, const LabColour& y) {
    return std::sqrt((x.l - y.l) * (x.l - y.l) + (x.a - y.a) * (x.a - y.a) + (x.b - y.b) * (x.b - y.b));
}

FaceAttributes MeasureAttributes(const RgbImage& aligned) {
    FaceAttributes out;
    if (aligned.width != kAttributeWidth || aligned.height != kAttributeHeight) return out;
    const LabFace f(aligned);
    out.skin = Skin(f);
    Hair(f, out);
    // The bridge over the nose, and the lower rims below both eyes.
    out.glasses = 0.5 * FrameColumns(f, out.skin, -0.28, -0.32, 0.28, 0.08, false) +
                  0.5 * FrameColumns(f, out.skin, 0.7, 0.3, 1.3, 0.75, true);
    out.beard = Covered(f, out.skin, 0.6, 1.65, 0.85, 2.0, true);
    out.moustache = Covered(f, out.skin, 0.12, 1.88, 0.45, 2.05, true);
    out.face_width = FaceWidth(f, out.skin);
    return out;
}

SkinTone SkinToneOf(const LabColour& skin) {
    if (skin.l >= 71.5) return SkinTone::Light;
    if (skin.l >= 52) return SkinTone::Medium;
    return SkinTone::Dark;
}

HairColour HairColourOf(const LabColour& hair) {
    const double chroma = std::hypot(hair.a, hair.b);
    if (hair.l >= 40 && chroma < 8) return HairColour::Grey;
    if (hair.a > 20 && hair.b < 12) return HairColour::Pink;
    if (hair.a > 20) return HairColour::Red;
    if (hair.l < 40) return HairColour::Dark;
    return HairColour::Fair;
}

bool HasHair(const FaceAttributes& f) { return f.hair_amount >= 0.45; }
bool WearsGlasses(const FaceAttributes& f) { return f.glasses >= 0.5; }
bool HasBeard(const FaceAttributes& f) { return f.beard >= 0.5; }
bool HasMoustache(const FaceAttributes& f) { return f.moustache >= 0.5; }

const char* HairColourWord(HairColour c) {
    switch (c) {
        case HairColour::Dark: return "dark";
        case HairColour::Fair: return "fair";
        case HairColour::Red: return "red";
        case HairColour::Grey: return "grey";
        case HairColour::Pink: return "pink";
    }
    return "dark";
}

}  // namespace velmora::server
