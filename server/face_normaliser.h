#pragma once
// From an uploaded JPEG and its two marked pupils to the aligned grey face
// the descriptor reads and the colour portrait the user is shown, with every
// check an untrusted upload needs on the way.
#include <atomic>
#include <string_view>
#include <vector>

#include "server/imaging/image.h"
#include "server/imaging/jpeg_codec.h"

namespace velmora::server {

// Pupil marks in photo pixels, as the client sends them.
struct EyeMarks {
    int right_x = 0;
    int right_y = 0;
    int left_x = 0;
    int left_y = 0;
};

struct PhotoLimits {
    long long max_pixels = 50'000'000;
    double min_eye_distance = 8;
    // Work one photo may cost: a normal photo of 50 megapixels decodes well
    // within it; a file built to be slow to decode does not.
    int max_scans = kMaxJpegScans;
    double max_cpu_seconds = 1.0;
    const std::atomic<bool>* abandon = nullptr;  // set when the server stops
};

enum class PhotoProblem {
    None,
    NotJpeg,
    Truncated,
    Corrupt,
    Unsupported,
    TooManyPixels,
    EyesOutside,
    EyesTooClose,
    TooCostly,
};

struct NormalisedFace {
    PhotoProblem problem = PhotoProblem::None;
    int photo_width = 0;
    int photo_height = 0;
    GreyImage face;     // kFaceWidth x kFaceHeight
    // The same face aligned a little off: turned, scaled and moved by about
    // what a pupil mark placed a few pixels off does (kAlignmentJitters).
    std::vector<GreyImage> jittered;
    RgbImage portrait;    // kPortraitSize x kPortraitSize
    RgbImage attributes;  // kAttributeWidth x kAttributeHeight, colour
};

// Each marked pupil is moved to the pupil centre found within this share of
// the distance between the marks.
constexpr double kPupilReach = 0.1;

// Turn (degrees), scale and shift (face pixels) of each jittered alignment.
struct AlignmentJitter {
    double degrees, scale, dx, dy;
};
inline constexpr AlignmentJitter kAlignmentJitters[] = {
    {0, 1, 2, 0}, {0, 1, -2, 0}, {0, 1, 0, 2}, {0, 1, 0, -2},
    {5, 1, 0, 0}, {-5, 1, 0, 0}, {0, 1.05, 0, 0}, {0, 0.95, 0, 0},
};

NormalisedFace NormalisePhoto(std::string_view jpeg, const EyeMarks& eyes, const PhotoLimits& limits = {});

// One sentence for the user, in plain English.
const char* PhotoProblemText(PhotoProblem problem);

}  // namespace velmora::server
