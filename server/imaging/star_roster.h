#pragma once
// The fictional stars of the gallery: names and the look of each face.
// Every name and face is made up for this project.
#include <vector>

#include "server/imaging/face_style.h"
#include "server/imaging/image.h"

namespace velmora::server {

// Gender numbers as the client sends them.
constexpr int kGenderMale = 0;
constexpr int kGenderFemale = 1;

// Star portraits are square and pre-aligned: both pupils at known points.
constexpr int kStarPortraitSize = 128;
constexpr PointF kStarRightEye{49, 56};
constexpr PointF kStarLeftEye{79, 56};

// The larger drawing of each star that the server measures the face from:
// pupils 74 px apart, with room for the whole head and the chin.
constexpr int kStarDrawingWidth = 272;
constexpr int kStarDrawingHeight = 304;
constexpr PointF kStarDrawingRightEye{99, 128};
constexpr PointF kStarDrawingLeftEye{173, 128};

struct StarProfile {
    const char* slug;  // file name of the picture, without ".jpg"
    const char* name;  // shown as it is; plain letters, blanks and hyphens only
    int gender;
    FaceStyle style;
};

const std::vector<StarProfile>& StarRoster();

}  // namespace velmora::server
