#include "server/face_normaliser.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "server/face_align.h"
#include "server/face_attributes.h"
#include "server/imaging/jpeg_codec.h"
#include "server/imaging/star_roster.h"
#include "vision/pupil_centre.h"

namespace velmora::server {
namespace {

// "You" on the result page stands beside the stars at the same scale.
static_assert(kPortraitSize == kStarPortraitSize && kPortraitRightEye.x == kStarRightEye.x &&
              kPortraitRightEye.y == kStarRightEye.y && kPortraitLeftEye.x == kStarLeftEye.x &&
              kPortraitLeftEye.y == kStarLeftEye.y);

PhotoProblem FromJpeg(JpegStatus status) {
    switch (status) {
        case JpegStatus::Ok: return PhotoProblem::None;
        case JpegStatus::NotJpeg: return PhotoProblem::NotJpeg;
        case JpegStatus::Truncated: return PhotoProblem::Truncated;
        case JpegStatus::Corrupt: return PhotoProblem::Corrupt;
        case JpegStatus::Unsupported: return PhotoProblem::Unsupported;
        case JpegStatus::TooCostly: return PhotoProblem::TooCostly;
    }
    return PhotoProblem::Corrupt;
}

bool Inside(int x, int y, int w, int h) { return x >= 0 && y >= 0 && x < w && y < h; }

// libjpeg can decode at 1/2, 1/4 or 1/8 of the size for a fraction of the
// work. Take the smallest size at which the pupils still lie at least as far
// apart as in the aligned face, so resampling never has to enlarge.
int ChooseScale(double eye_distance) {
    const double target = kFaceLeftEye.x - kFaceRightEye.x;
    for (int denom : {8, 4, 2})
        if (eye_distance / denom >= target) return denom;
    return 1;
}

void Grow(PixelWindow& w, PointF p) {
    w.x0 = std::min(w.x0, static_cast<int>(std::floor(p.x)));
    w.y0 = std::min(w.y0, static_cast<int>(std::floor(p.y)));
    w.x1 = std::max(w.x1, static_cast<int>(std::ceil(p.x)) + 1);
    w.y1 = std::max(w.y1, static_cast<int>(std::ceil(p.y)) + 1);
}

// One output picture: its size and where its pixels come from.
struct Output {
    Similarity map;
    int width, height;
};

// The part of the scaled photo that the outputs read from.
PixelWindow NeededWindow(const std::vector<Output>& outputs) {
    PixelWindow w{1 << 30, 1 << 30, -(1 << 30), -(1 << 30)};
    for (const Output& o : outputs) {
        const double x1 = o.width - 1, y1 = o.height - 1;
        for (PointF corner : {PointF{0, 0}, PointF{x1, 0}, PointF{0, y1}, PointF{x1, y1}}) Grow(w, o.map.Apply(corner));
    }
    constexpr int kMargin = 2;  // room for the bilinear neighbours
    w.x0 -= kMargin;
    w.y0 -= kMargin;
    w.x1 += kMargin;
    w.y1 += kMargin;
    return w;
}

// The pupil centre near a mark, found in the decoded picture; the mark
// itself when no round dark pupil lies within reach.
PointF RefinedPupil(const RgbImage& picture, PointF mark, double reach) {
    const vision::PupilCentre c = vision::RefinePupil(picture.rgb.data(), picture.width, picture.height, 3,
                                                      static_cast<std::size_t>(picture.width) * 3,
                                                      vision::PupilStart{mark.x, mark.y, reach});
    if (!c.Found || std::hypot(c.X - mark.x, c.Y - mark.y) > reach) return mark;
    return {c.X, c.Y};
}

// Every output aligned on the two pupils: the face, the portrait, the
// attribute frame, then the jittered faces.
std::vector<Output> Outputs(PointF right, PointF left) {
    const Similarity face_map = EyeAlignment(kFaceRightEye, kFaceLeftEye, right, left);
    const PointF face_middle{(kFaceRightEye.x + kFaceLeftEye.x) / 2, kFaceRightEye.y};
    std::vector<Output> outputs{{face_map, kFaceWidth, kFaceHeight},
                                {EyeAlignment(kPortraitRightEye, kPortraitLeftEye, right, left), kPortraitSize,
                                 kPortraitSize},
                                {EyeAlignment(kAttributeRightEye, kAttributeLeftEye, right, left), kAttributeWidth,
                                 kAttributeHeight}};
    for (const AlignmentJitter& j : kAlignmentJitters)
        outputs.push_back({face_map.Jittered(face_middle, j.degrees, j.scale, j.dx, j.dy), kFaceWidth, kFaceHeight});
    return outputs;
}

}  // namespace

NormalisedFace NormalisePhoto(std::string_view jpeg, const EyeMarks& eyes, const PhotoLimits& limits) {
    NormalisedFace out;
    const JpegHeader header = ReadJpegHeader(jpeg);
    if (header.status != JpegStatus::Ok) {
        out.problem = FromJpeg(header.status);
        return out;
    }
    out.photo_width = header.width;
    out.photo_height = header.height;
    if (static_cast<long long>(header.width) * header.height > limits.max_pixels) {
        out.problem = PhotoProblem::TooManyPixels;
        return out;
    }
    if (!Inside(eyes.right_x, eyes.right_y, header.width, header.height) ||
        !Inside(eyes.left_x, eyes.left_y, header.width, header.height)) {
        out.problem = PhotoProblem::EyesOutside;
        return out;
    }
    const double distance = std::hypot(eyes.left_x - eyes.right_x, eyes.left_y - eyes.right_y);
    if (distance < limits.min_eye_distance) {
        out.problem = PhotoProblem::EyesTooClose;
        return out;
    }

    // Pixel centres map between the full and the scaled photo as
    // scaled = (full + 0.5) * k - 0.5; libjpeg rounds the scaled size up.
    const int denom = ChooseScale(distance);
    const double kx = std::ceil(static_cast<double>(header.width) / denom) / header.width;
    const double ky = std::ceil(static_cast<double>(header.height) / denom) / header.height;
    auto scaled = [&](int x, int y) { return PointF{(x + 0.5) * kx - 0.5, (y + 0.5) * ky - 0.5}; };
    const PointF right = scaled(eyes.right_x, eyes.right_y), left = scaled(eyes.left_x, eyes.left_y);
    // Refinement moves each pupil by at most kPupilReach of their distance;
    // the decoded window leaves room for what that does to the outputs.
    const double reach = kPupilReach * std::hypot(left.x - right.x, left.y - right.y);
    JpegDecodeOptions options;
    options.scale_denom = denom;
    options.use_window = true;
    options.window = NeededWindow(Outputs(right, left));
    const int room = static_cast<int>(std::ceil(3 * reach));
    options.window.x0 -= room;
    options.window.y0 -= room;
    options.window.x1 += room;
    options.window.y1 += room;
    options.max_scans = limits.max_scans;
    options.max_cpu_seconds = limits.max_cpu_seconds;
    options.abandon = limits.abandon;
    const JpegDecodeResult decoded = DecodeJpeg(jpeg, options);
    if (decoded.status != JpegStatus::Ok) {
        out.problem = FromJpeg(decoded.status);
        return out;
    }
    // The decoded window starts at (origin_x, origin_y) of the scaled photo.
    auto in_window = [&](PointF p) {
        return PointF{p.x - decoded.origin_x, p.y - decoded.origin_y};
    };
    const std::vector<Output> outputs = Outputs(RefinedPupil(decoded.image, in_window(right), reach),
                                                RefinedPupil(decoded.image, in_window(left), reach));
    out.face = WarpGrey(decoded.image, outputs[0].map, kFaceWidth, kFaceHeight);
    out.portrait = WarpRgb(decoded.image, outputs[1].map, kPortraitSize, kPortraitSize);
    out.attributes = WarpRgb(decoded.image, outputs[2].map, kAttributeWidth, kAttributeHeight);
    for (std::size_t i = 3; i < outputs.size(); ++i)
        out.jittered.push_back(WarpGrey(decoded.image, outputs[i].map, kFaceWidth, kFaceHeight));
    return out;
}

const char* PhotoProblemText(PhotoProblem problem) {
    switch (problem) {
        case PhotoProblem::None: return "The photo is fine.";
        case PhotoProblem::NotJpeg: return "The photo is not a JPEG picture.";
        case PhotoProblem::Truncated: return "The JPEG photo is incomplete: it ends before the picture does.";
        case PhotoProblem::Corrupt: return "The JPEG photo is damaged and cannot be decoded.";
        case PhotoProblem::Unsupported: return "The JPEG photo uses a colour model this server cannot read.";
        case PhotoProblem::TooManyPixels: return "The photo is larger than 50 megapixels.";
        case PhotoProblem::EyesOutside: return "An eye mark lies outside the photo.";
        case PhotoProblem::EyesTooClose: return "The two eye marks are closer than 8 pixels.";
        case PhotoProblem::TooCostly: return "The JPEG photo takes too much work to decode.";
    }
    return "The photo cannot be used.";
}

}  // namespace velmora::server
