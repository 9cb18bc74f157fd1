#pragma once
// Eye-based alignment: a similarity transform (rotation, scale, translation)
// that carries two target points onto the marked pupils, and bilinear
// resampling of a picture through it.
#include "server/imaging/image.h"

namespace velmora::server {

// The grey face the descriptor reads: 130 x 150 with the pupils on one row.
constexpr int kFaceWidth = 130;
constexpr int kFaceHeight = 150;
constexpr PointF kFaceRightEye{30, 45};
constexpr PointF kFaceLeftEye{100, 45};

// The colour portrait shown to the user, framed like the star portraits:
// pupils 30 px apart on the same row as theirs.
constexpr int kPortraitSize = 128;
constexpr PointF kPortraitRightEye{49, 56};
constexpr PointF kPortraitLeftEye{79, 56};

// source = [a -b; b a] * target + (tx, ty)
struct Similarity {
    double a = 1;
    double b = 0;
    double tx = 0;
    double ty = 0;

    PointF Apply(PointF p) const { return {a * p.x - b * p.y + tx, b * p.x + a * p.y + ty}; }
    // This map after turning the target by `degrees` and scaling it by
    // `scale` about `centre`, then moving it by (dx, dy).
    Similarity Jittered(PointF centre, double degrees, double scale, double dx, double dy) const;
};

// The transform that sends target_right to source_right and target_left to
// source_left. The two target points must differ.
Similarity EyeAlignment(PointF target_right, PointF target_left, PointF source_right, PointF source_left);

// Samples the source at the transformed centre of each output pixel; points
// outside the source take the nearest edge pixel.
RgbImage WarpRgb(const RgbImage& source, const Similarity& to_source, int width, int height);
GreyImage WarpGrey(const RgbImage& source, const Similarity& to_source, int width, int height);

}  // namespace velmora::server
