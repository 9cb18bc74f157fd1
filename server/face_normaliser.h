#pragma once
// From an uploaded JPEG and its two marked pupils to the aligned grey face
// the descriptor reads and the colour portrait the user is shown, with every
// check an untrusted upload needs on the way.
#include <string_view>

#include "server/imaging/image.h"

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
};

struct NormalisedFace {
    PhotoProblem problem = PhotoProblem::None;
    int photo_width = 0;
    int photo_height = 0;
    GreyImage face;     // kFaceWidth x kFaceHeight
    RgbImage portrait;  // kPortraitSize x kPortraitSize
};

NormalisedFace NormalisePhoto(std::string_view jpeg, const EyeMarks& eyes, const PhotoLimits& limits = {});

// One sentence for the user, in plain English.
const char* PhotoProblemText(PhotoProblem problem);

}  // namespace velmora::server
