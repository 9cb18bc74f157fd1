#pragma once
// What looking for the eyes of a photo gives: both pupils in photo pixels,
// nothing, or the reason the photo could not be read. Plain data, shared by
// the finder, its plugin loader and the preview.
#include <string>

namespace velmora::vision {

enum class EyeSearchStatus {
    Found,       // a face with both pupils
    NotFound,    // read, but no face with two eyes in it
    Unreadable,  // not a JPEG, corrupt, or cannot be opened
    Failed,      // the finder itself is missing or broken (no cascades, no plugin)
};

struct EyeFinding {
    EyeSearchStatus Status = EyeSearchStatus::NotFound;
    std::string Error;  // for Unreadable and Failed
    // Pupil centres in photo pixels (pixel centres on integers, origin at the
    // top-left pixel). Right is the portrait's right eye: the one on the
    // viewer's left, so RightX < LeftX for an upright face.
    double RightX = 0, RightY = 0;
    double LeftX = 0, LeftY = 0;
};

}  // namespace velmora::vision
