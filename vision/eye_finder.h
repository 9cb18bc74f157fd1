#pragma once
// Finds the face in a JPEG photo and the centres of both its pupils:
// the face is looked for in a cheap reduced decode, its eyes in a full
// resolution crop of the face brought to a fixed size, and each pupil is
// refined by means of gradients at full resolution. No face, no eyes: a
// photo without a face never yields a proposal.
//
// The detectors are OpenCV's cascades as Debian's opencv-data package
// installs them (two Haar frontal-face cascades and the LBP one from the
// sibling lbpcascades folder, eye, eye with glasses); faces are tried
// largest first, and a face counts only when both its eyes are found (one
// of them, at least, by a cascade; the other may be placed by mirroring it
// and refining the pupil there).
// A finder is not safe to use from two threads at once; make one per thread.
#include <memory>
#include <string>
#include <vector>

#include "vision/eye_finding.h"

namespace velmora::vision {

// Where the cascade files are looked for, in this order, when no folder is
// given: the Debian package's folder first.
const std::vector<std::string>& EyeCascadeFolders();
// The first of those folders holding every cascade the finder needs; empty
// when none does.
std::string FindEyeCascadeFolder();

struct EyeFinderState;

struct EyeFinder {
    bool Ok = false;
    std::string Error;  // when not Ok: which cascade file is missing or broken
    std::shared_ptr<EyeFinderState> State;
};

// Loads the cascades from `folder` (empty: FindEyeCascadeFolder()).
EyeFinder LoadEyeFinder(const std::string& folder = {});

// Looks for the eyes of the JPEG file at `path`.
EyeFinding FindEyes(EyeFinder& finder, const std::string& path);
// The same for JPEG bytes already in memory.
EyeFinding FindEyesInJpeg(EyeFinder& finder, const std::string& bytes);

}  // namespace velmora::vision
