#include "vision/eye_finder.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <optional>
#include <sys/stat.h>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#include <opencv2/objdetect.hpp>

#include "platform/core/jpeg_decode.h"
#include "vision/pupil_centre.h"

namespace velmora::vision {

namespace {

constexpr const char* kFaceCascade = "haarcascade_frontalface_alt2.xml";
constexpr const char* kFaceCascade2 = "haarcascade_frontalface_default.xml";
constexpr const char* kEyeCascade = "haarcascade_eye.xml";
constexpr const char* kGlassesCascade = "haarcascade_eye_tree_eyeglasses.xml";
// The LBP face cascade lies in the haarcascades folder's sibling.
constexpr const char* kLbpFaceCascade = "../lbpcascades/lbpcascade_frontalface_improved.xml";

// The face is looked for in a DCT-scaled decode whose sides are at least
// this long (or the whole photo, when smaller), brought down to at most
// kMaxFaceSearchSide across: the cascades' work stays bounded whatever the
// photo's size.
constexpr int kFaceSearchSide = 480;
constexpr int kMaxFaceSearchSide = 640;
// Smallest face box looked for, in pixels of the face search picture: each
// smaller size costs the cascades more scales, and finds no face the
// preview could mark anyway.
constexpr int kMinFaceSide = 40;
constexpr int kFaceNeighbours = 3;
constexpr double kFaceBlur = 1.8;  // sigma at 480 pixels across
constexpr std::size_t kMaxFaceTries = 4;
// A face box where no eye shows is tried again this much larger.
constexpr double kGrownFaceBox = 1.3;
// Contrast limited equalisation brings out the faces of dark skin and soft light.
constexpr double kClaheClip = 2.0;
constexpr int kClaheTiles = 8;
constexpr double kBrightenGamma = 0.35;
// A head tilted further than the eye cascades bear is searched turned by this much.
constexpr double kTiltDegrees = 12;
// The eyes are looked for in the upper face at this face width.
constexpr int kEyeFaceWidth = 220;
// Parts of the face box (width w, height h, from its top-left corner).
constexpr double kEyeBandTop = 0.12;
constexpr double kEyeBandBottom = 0.62;
constexpr double kExpectedEyeY = 0.38;
constexpr double kExpectedEyeX = 0.30;  // and 1 - this for the other eye
constexpr double kMinEyeSide = 0.12;    // eye box side, as a share of w
constexpr double kMaxEyeSide = 0.45;
constexpr int kEyeNeighbours = 3;
// The pupils must lie this far apart, as a share of the face width.
constexpr double kMinPupilDistance = 0.25;
constexpr double kMaxPupilDistance = 0.65;
// Search radius of the refinement, as a share of the distance of the eye boxes.
constexpr double kRefineRadius = 0.12;
// An eye no cascade found is looked for around the other one mirrored across
// the face's centre line, in this radius as a share of the face width; its
// pupil must then lie within kMaxGuessedMove of that radius from where the
// search began.
constexpr double kGuessRadius = 0.09;
constexpr double kMaxGuessedMove = 0.6;
// For a pair with a guessed eye, how far the pupils' midpoint may lie from
// the face's centre line and how steep their line may be.
constexpr double kMaxGuessedOffCentre = 0.12;
constexpr double kMaxGuessedSlope = 0.35;

bool IsFile(const std::string& path) {
    struct stat st{};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool ReadWholeFile(const std::string& path, std::string& bytes) {
    if (!IsFile(path)) return false;
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return false;
    char buffer[65536];
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) bytes.append(buffer, n);
    const bool ok = !std::ferror(f);
    std::fclose(f);
    return ok;
}

cv::Mat GreyOf(const JpegImage& image) {
    const cv::Mat rgb(image.Height, image.Width, CV_8UC3, const_cast<std::uint8_t*>(image.Rgb.data()));
    cv::Mat grey;
    cv::cvtColor(rgb, grey, cv::COLOR_RGB2GRAY);
    return grey;
}

// An eye box's centre, in the coordinates of the eye band.
struct EyeGuess {
    cv::Point2d Centre;
    double Side = 0;
};

}  // namespace

struct EyeFinderState {
    cv::CascadeClassifier Face;
    cv::CascadeClassifier Face2;
    cv::CascadeClassifier FaceLbp;
    cv::CascadeClassifier Eye;
    cv::CascadeClassifier Glasses;
};

namespace {

// The eye box nearest to where an eye belongs, among those both cascades
// find in one half of the eye band.
std::optional<EyeGuess> FindEyeInHalf(EyeFinderState& state, const cv::Mat& band,
                                      const cv::Rect& half, cv::Point2d expected, double faceWidth,
                                      int neighbours = kEyeNeighbours) {
    const cv::Size minSize(cvRound(kMinEyeSide * faceWidth), cvRound(kMinEyeSide * faceWidth));
    const cv::Size maxSize(cvRound(kMaxEyeSide * faceWidth), cvRound(kMaxEyeSide * faceWidth));
    std::vector<cv::Rect> boxes, more;
    state.Eye.detectMultiScale(band(half), boxes, 1.1, neighbours, 0, minSize, maxSize);
    state.Glasses.detectMultiScale(band(half), more, 1.1, neighbours, 0, minSize, maxSize);
    boxes.insert(boxes.end(), more.begin(), more.end());
    std::optional<EyeGuess> best;
    double bestDistance = 0;
    for (const cv::Rect& b : boxes) {
        const cv::Point2d centre(half.x + b.x + b.width / 2.0, half.y + b.y + b.height / 2.0);
        const double distance = cv::norm(centre - expected);
        if (!best || distance < bestDistance) {
            best = EyeGuess{centre, double(b.width)};
            bestDistance = distance;
        }
    }
    return best;
}

}  // namespace

const std::vector<std::string>& EyeCascadeFolders() {
    static const std::vector<std::string> folders = {
        "/usr/share/opencv4/haarcascades",
        "/usr/local/share/opencv4/haarcascades",
        "/usr/share/opencv/haarcascades",
    };
    return folders;
}

std::string FindEyeCascadeFolder() {
    for (const std::string& folder : EyeCascadeFolders()) {
        if (IsFile(folder + "/" + kFaceCascade) && IsFile(folder + "/" + kFaceCascade2) && IsFile(folder + "/" + kEyeCascade) &&
            IsFile(folder + "/" + kGlassesCascade) && IsFile(folder + "/" + kLbpFaceCascade))
            return folder;
    }
    return {};
}

EyeFinder LoadEyeFinder(const std::string& folder) {
    EyeFinder finder;
    const std::string dir = folder.empty() ? FindEyeCascadeFolder() : folder;
    if (dir.empty()) {
        finder.Error = "no folder with OpenCV's Haar cascades (package opencv-data) in " +
                       EyeCascadeFolders().front();
        return finder;
    }
    auto state = std::make_shared<EyeFinderState>();
    const std::pair<cv::CascadeClassifier*, const char*> files[] = {
        {&state->Face, kFaceCascade}, {&state->Face2, kFaceCascade2}, {&state->FaceLbp, kLbpFaceCascade},
        {&state->Eye, kEyeCascade}, {&state->Glasses, kGlassesCascade}};
    for (const auto& [cascade, name] : files) {
        const std::string path = dir + "/" + name;
        if (!IsFile(path)) {
            finder.Error = "the cascade " + path + " is missing (package opencv-data)";
            return finder;
        }
        bool loaded = false;
        try {
            loaded = cascade->load(path);
        } catch (const cv::Exception&) {
            loaded = false;
        }
        if (!loaded || cascade->empty()) {
            finder.Error = "cannot load the cascade " + path;
            return finder;
        }
    }
    finder.State = std::move(state);
    finder.Ok = true;
    return finder;
}

EyeFinding FindEyes(EyeFinder& finder, const std::string& path) {
    std::string bytes;
    if (!ReadWholeFile(path, bytes)) {
        EyeFinding f;
        f.Status = EyeSearchStatus::Unreadable;
        f.Error = "cannot read " + path;
        return f;
    }
    return FindEyesInJpeg(finder, bytes);
}

namespace {

cv::Mat Clahe(const cv::Mat& grey) {
    cv::Mat out;
    cv::createCLAHE(kClaheClip, cv::Size(kClaheTiles, kClaheTiles))->apply(grey, out);
    return out;
}

// Dark tones spread out (a gamma below one), light ones pressed together.
cv::Mat Brightened(const cv::Mat& grey) {
    cv::Mat table(1, 256, CV_8U);
    for (int i = 0; i < 256; ++i)
        table.at<std::uint8_t>(i) = cv::saturate_cast<std::uint8_t>(255 * std::pow(i / 255.0, kBrightenGamma));
    cv::Mat out;
    cv::LUT(grey, table, out);
    return out;
}

// Where an eye is, in the eye band's pixels: found by a cascade, or only
// guessed from the other eye (then refined in a wider radius and checked
// harder).
struct EyePlace {
    cv::Point2d Centre;
    bool Guessed = false;
};

// The pupils of one face candidate (a box in full-photo pixels), or nothing.
std::optional<EyeFinding> EyesOfFace(EyeFinderState& state, const std::string& bytes, const JpegImage& small,
                                     const cv::Rect2d& faceBox, bool grownBox, EyeFinding& failure) {
    const double faceX = faceBox.x, faceY = faceBox.y, faceW = faceBox.width, faceH = faceBox.height;
    // 2. The eye band of that face, decoded at full resolution.
    JpegRect band;
    band.Left = std::max(0, int(std::floor(faceX)));
    band.Top = std::max(0, int(std::floor(faceY + kEyeBandTop * faceH)));
    band.Width = std::min(small.FullWidth, int(std::ceil(faceX + faceW))) - band.Left;
    band.Height = std::min(small.FullHeight, int(std::ceil(faceY + kEyeBandBottom * faceH))) - band.Top;
    if (band.Width < 8 || band.Height < 8) return std::nullopt;
    const JpegImage full = JpegDecodeRegion(bytes, band);
    if (!full.Ok) {
        failure.Status = EyeSearchStatus::Unreadable;
        failure.Error = full.Error;
        return std::nullopt;
    }
    const cv::Mat fullRgb(full.Height, full.Width, CV_8UC3, const_cast<std::uint8_t*>(full.Rgb.data()));

    // 3. Both eyes, in the band brought to a fixed face width; where the
    // plain equalisation shows no eye, the contrast limited one is tried,
    // and where that shows neither, the same brightened.
    const double toBand = kEyeFaceWidth / faceW;
    cv::Mat bandGrey = GreyOf(full), scaled, eyeBand;
    cv::resize(bandGrey, scaled, cv::Size(), toBand, toBand, toBand < 1 ? cv::INTER_AREA : cv::INTER_LINEAR);
    cv::equalizeHist(scaled, eyeBand);
    // Where the face box lies in the band's pixels.
    const double boxLeft = (faceX - full.Left) * toBand;
    const double boxTop = (faceY - full.Top) * toBand;
    const double boxW = faceW * toBand, boxH = faceH * toBand;
    const double centreLine = boxLeft + boxW / 2;
    const int mid = std::clamp(cvRound(centreLine), 1, eyeBand.cols - 1);
    const cv::Rect leftHalf(0, 0, mid, eyeBand.rows);
    const cv::Rect rightHalf(mid, 0, eyeBand.cols - mid, eyeBand.rows);
    const double expectedY = boxTop + kExpectedEyeY * boxH;
    const cv::Point2d expectedLeft(boxLeft + kExpectedEyeX * boxW, expectedY);
    const cv::Point2d expectedRight(boxLeft + (1 - kExpectedEyeX) * boxW, expectedY);
    auto onLeft = FindEyeInHalf(state, eyeBand, leftHalf, expectedLeft, boxW);
    auto onRight = FindEyeInHalf(state, eyeBand, rightHalf, expectedRight, boxW);
    if (!onLeft || !onRight) {
        const cv::Mat contrasted = Clahe(scaled);
        if (!onLeft) onLeft = FindEyeInHalf(state, contrasted, leftHalf, expectedLeft, boxW);
        if (!onRight) onRight = FindEyeInHalf(state, contrasted, rightHalf, expectedRight, boxW);
    }
    if (!onLeft && !onRight) {
        // Dark skin hides its eyes from the cascades: brightened, they show.
        const cv::Mat brightened = Clahe(Brightened(scaled));
        onLeft = FindEyeInHalf(state, brightened, leftHalf, expectedLeft, boxW);
        onRight = FindEyeInHalf(state, brightened, rightHalf, expectedRight, boxW);
    }
    // A tilted head hides its eyes from the upright cascades: the band is
    // turned both ways about the face's centre and the eyes found there
    // turned back.
    for (const double degrees : {kTiltDegrees, -kTiltDegrees}) {
        if (onLeft && onRight) break;
        const cv::Point2f pivot(float(centreLine), float(boxTop + boxH / 2));
        const cv::Mat turn = cv::getRotationMatrix2D(pivot, degrees, 1.0);
        cv::Mat turned, back;
        cv::warpAffine(eyeBand, turned, turn, eyeBand.size(), cv::INTER_LINEAR, cv::BORDER_REPLICATE);
        cv::invertAffineTransform(turn, back);
        auto turnedBack = [&back](std::optional<EyeGuess> g) {
            if (g) g->Centre = {back.at<double>(0, 0) * g->Centre.x + back.at<double>(0, 1) * g->Centre.y + back.at<double>(0, 2),
                                back.at<double>(1, 0) * g->Centre.x + back.at<double>(1, 1) * g->Centre.y + back.at<double>(1, 2)};
            return g;
        };
        if (!onLeft) onLeft = turnedBack(FindEyeInHalf(state, turned, leftHalf, expectedLeft, boxW));
        if (!onRight) onRight = turnedBack(FindEyeInHalf(state, turned, rightHalf, expectedRight, boxW));
    }
    if (!onLeft && !onRight) return std::nullopt;
    if (grownBox && (!onLeft || !onRight)) return std::nullopt;
    // An eye the cascades missed: the other one mirrored across the face's centre line.
    auto mirrored = [centreLine](const EyeGuess& other) {
        return EyePlace{{2 * centreLine - other.Centre.x, other.Centre.y}, true};
    };
    const EyePlace left = onLeft ? EyePlace{onLeft->Centre} : mirrored(*onRight);
    const EyePlace right = onRight ? EyePlace{onRight->Centre} : mirrored(*onLeft);

    // 4. Each pupil refined in the full-resolution band.
    const double boxDistance = cv::norm(right.Centre - left.Centre) / toBand;
    auto refine = [&](const EyePlace& place) {
        const double radius = place.Guessed ? kGuessRadius * faceW : kRefineRadius * boxDistance;
        const PupilStart start{place.Centre.x / toBand, place.Centre.y / toBand, std::max(2.0, radius)};
        PupilCentre c = RefinePupil(fullRgb, start);
        // A pupil pressed against the edge of its search disc is no pupil
        // found there, but the darkest edge nearby (brow, frame, hair).
        if (place.Guessed && std::hypot(c.X - start.X, c.Y - start.Y) > kMaxGuessedMove * start.Radius)
            c.Found = false;
        return c;
    };
    const PupilCentre viewerLeft = refine(left);
    const PupilCentre viewerRight = refine(right);
    if (!viewerLeft.Found || !viewerRight.Found) return std::nullopt;

    const double dx = viewerRight.X - viewerLeft.X, dy = viewerRight.Y - viewerLeft.Y;
    const double distance = std::hypot(dx, dy);
    if (dx <= 0 || std::abs(dy) > dx || distance < kMinPupilDistance * faceW ||
        distance > kMaxPupilDistance * faceW)
        return std::nullopt;
    if (left.Guessed || right.Guessed || grownBox) {
        // One eye guessed, or the face box itself: the pupils must sit as a face's do.
        const double offCentre = (viewerLeft.X + viewerRight.X) / 2 + full.Left - (faceX + faceW / 2);
        if (std::abs(dy) > kMaxGuessedSlope * dx || std::abs(offCentre) > kMaxGuessedOffCentre * faceW)
            return std::nullopt;
    }
    EyeFinding result;
    result.Status = EyeSearchStatus::Found;
    result.RightX = full.Left + viewerLeft.X;
    result.RightY = full.Top + viewerLeft.Y;
    result.LeftX = full.Left + viewerRight.X;
    result.LeftY = full.Top + viewerRight.Y;
    return result;
}

// Frontal face boxes of the reduced photo, largest first, each once: both
// Haar cascades on the lightly blurred picture (painted and soft faces show
// better so), then all three face cascades on its contrast limited
// equalisation (dark skin, low light).
std::vector<cv::Rect> FindFaces(EyeFinderState& state, const cv::Mat& grey) {
    const cv::Size minSize(kMinFaceSide, kMinFaceSide);
    std::vector<cv::Rect> faces, more;
    auto detect = [&](cv::CascadeClassifier& cascade, const cv::Mat& picture) {
        cascade.detectMultiScale(picture, more, 1.1, kFaceNeighbours, 0, minSize);
        faces.insert(faces.end(), more.begin(), more.end());
    };
    detect(state.Face, grey);
    detect(state.Face2, grey);
    const cv::Mat contrasted = Clahe(grey);
    detect(state.Face, contrasted);
    detect(state.Face2, contrasted);
    detect(state.FaceLbp, contrasted);
    // Largest first: the portrait's subject rather than a face behind it.
    std::stable_sort(faces.begin(), faces.end(), [](const cv::Rect& a, const cv::Rect& b) { return a.area() > b.area(); });
    // The same face from several cascades is tried once.
    std::vector<cv::Rect> distinct;
    for (const cv::Rect& f : faces) {
        const bool seen = std::any_of(distinct.begin(), distinct.end(), [&f](const cv::Rect& d) {
            return (d & f).area() > 0.6 * f.area();
        });
        if (!seen) distinct.push_back(f);
    }
    return distinct;
}

}  // namespace

EyeFinding FindEyesInJpeg(EyeFinder& finder, const std::string& bytes) {
    EyeFinding result;
    const JpegHeader header = JpegReadHeader(bytes);
    if (!header.Ok || header.Width <= 0 || header.Height <= 0) {
        result.Status = EyeSearchStatus::Unreadable;
        result.Error = header.Error.empty() ? "not a JPEG picture" : header.Error;
        return result;
    }
    if (!finder.Ok || !finder.State) {
        result.Status = EyeSearchStatus::Failed;
        result.Error = finder.Error.empty() ? "the eye finder is not loaded" : finder.Error;
        return result;
    }
    EyeFinderState& state = *finder.State;

    JpegDecodeOptions scaled;
    const int side = kFaceSearchSide;
    scaled.MinWidth = std::min(side, header.Width);
    scaled.MinHeight = std::min(side, header.Height);
    const JpegImage small = JpegDecode(bytes, scaled);
    if (!small.Ok) {
        result.Status = EyeSearchStatus::Unreadable;
        result.Error = small.Error;
        return result;
    }

    try {
        // 1. Frontal faces of the reduced photo, at most kMaxFaceSearchSide across.
        cv::Mat grey = GreyOf(small);
        const double shrink = std::min(1.0, double(kMaxFaceSearchSide) / std::max(grey.cols, grey.rows));
        if (shrink < 1) cv::resize(grey, grey, cv::Size(), shrink, shrink, cv::INTER_AREA);
        const double blur = kFaceBlur * std::max(grey.cols, grey.rows) / 480.0;
        if (blur > 0) cv::GaussianBlur(grey, grey, cv::Size(), blur);
        const double toFullX = double(small.FullWidth) / grey.cols;
        const double toFullY = double(small.FullHeight) / grey.rows;
        const std::vector<cv::Rect> faces = FindFaces(state, grey);
        for (std::size_t i = 0; i < faces.size() && i < kMaxFaceTries; ++i) {
            const cv::Rect& f = faces[i];
            const cv::Rect2d box(f.x * toFullX, f.y * toFullY, f.width * toFullX, f.height * toFullY);
            // A box that holds only the middle of a face (glasses, beard)
            // shows no eyes: the same face is searched again in a box
            // grown about its centre, where both eyes must then be seen
            // (mirroring one across a centre guessed so loosely misleads).
            const double grow = kGrownFaceBox;
            const cv::Rect2d grown(box.x - (grow - 1) / 2 * box.width, box.y - (grow - 1) / 2 * box.height,
                                   grow * box.width, grow * box.height);
            for (const cv::Rect2d& tried : {box, grown}) {
                if (auto found = EyesOfFace(state, bytes, small, tried, tried != box, result)) return *found;
                if (result.Status == EyeSearchStatus::Unreadable) return result;
            }
        }
        return result;
    } catch (const cv::Exception& e) {
        result = {};
        result.Status = EyeSearchStatus::Failed;
        result.Error = e.what();
        return result;
    }
}

}  // namespace velmora::vision
