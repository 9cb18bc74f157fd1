// Pupil refinement on drawn eyes whose centres are known: from a start a
// few pixels off, the refined centre must land on the true one.
#include "vision/pupil_centre.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <ostream>
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include "server/imaging/face_painter.h"
#include "server/imaging/star_roster.h"

using namespace velmora::vision;

namespace {

// Settings for one drawn eye; irisRadius is in output pixels.
struct EyeDrawing {
    int irisRadius;
    bool lowerLids = false;  // upper lid covers the top third of the iris
    bool brow = false;       // a dark brow bar above the eye
    bool glint = false;      // a white reflection beside the pupil centre
    double noise = 0;        // grey-level standard deviation
};

// A light skin patch with an almond eye, its iris centred at `centre`
// (sub-pixel: the drawing is supersampled eight times).
cv::Mat DrawEye(const EyeDrawing& e, cv::Size size, cv::Point2d centre) {
    // The eye is drawn at eight times the size and then shrunk, so edges come out with sub-pixel
    // accuracy.
    constexpr int kSuper = 8;
    // OpenCV reads drawing coordinates with shift 3 as eighths of a pixel, which is why P and L
    // multiply by kSuper and by 8 again: x 40.3 becomes 40.3 * 64 = 2579.2, rounded to 2579.
    constexpr int kShift = 3;
    // Every colour is given in OpenCV's BGR order, since the matrix is later converted with
    // COLOR_BGR2GRAY.
    cv::Mat big(size * kSuper, CV_8UC3, cv::Scalar(150, 175, 215));
    auto P = [](cv::Point2d p) { return cv::Point(std::lround(p.x * kSuper * 8), std::lround(p.y * kSuper * 8)); };
    auto L = [](double v) { return static_cast<int>(std::lround(v * kSuper * 8)); };
    const double r = e.irisRadius;
    // The eye white is an ellipse 2.6 radii wide and 1.2 radii high on each side of the centre,
    // with the iris and then the dark pupil drawn over it.
    cv::ellipse(big, P(centre), cv::Size(L(2.6 * r), L(1.2 * r)), 0, 0, 360, cv::Scalar(235, 240, 242), cv::FILLED, cv::LINE_AA, kShift);
    cv::circle(big, P(centre), L(r), cv::Scalar(40, 70, 100), cv::FILLED, cv::LINE_AA, kShift);
    cv::circle(big, P(centre), L(0.4 * r), cv::Scalar(15, 15, 15), cv::FILLED, cv::LINE_AA, kShift);
    if (e.glint)
        cv::circle(big, P(centre + cv::Point2d(0.25 * r, -0.25 * r)), L(0.12 * r), cv::Scalar(255, 255, 255), cv::FILLED, cv::LINE_AA, kShift);
    if (e.lowerLids)
        cv::rectangle(big, P({centre.x - 3 * r, centre.y - 3 * r}), P({centre.x + 3 * r, centre.y - 0.35 * r}), cv::Scalar(140, 165, 205), cv::FILLED, cv::LINE_AA, kShift);
    if (e.brow)
        cv::rectangle(big, P({centre.x - 2.8 * r, centre.y - 2.6 * r}), P({centre.x + 2.8 * r, centre.y - 2.0 * r}), cv::Scalar(30, 35, 45), cv::FILLED, cv::LINE_AA, kShift);
    cv::Mat eye;
    // INTER_AREA averages each 8 x 8 block, which turns the large drawing into soft edges at the
    // exact sub-pixel centre.
    cv::resize(big, eye, size, 0, 0, cv::INTER_AREA);
    if (e.noise > 0) {
        cv::Mat n(eye.size(), CV_16SC3);
        // A fixed seed gives the same noise on every run, so the noisy case is repeatable.
        cv::RNG rng(7);
        rng.fill(n, cv::RNG::NORMAL, 0, e.noise);
        cv::Mat wide;
        // Noise is added in signed 16-bit so negative values do not wrap; the conversion back to 8
        // bits clamps to 0..255.
        eye.convertTo(wide, CV_16SC3);
        wide += n;
        wide.convertTo(eye, CV_8UC3);
    }
    return eye;
}

// One parameterised case: the drawing, the image size, the true centre, how far off the start is,
// and the largest error allowed on each axis.
struct RefineCase {
    const char* name;
    EyeDrawing eye;
    cv::Size size;
    cv::Point2d centre;
    cv::Point2d startOffset;
    double tolerance;  // pixels
    // gtest prints a case by its name in failure messages instead of dumping its bytes.
    friend void PrintTo(const RefineCase& c, std::ostream* os) { *os << c.name; }
};

class RefineDrawnEye : public ::testing::TestWithParam<RefineCase> {};

TEST_P(RefineDrawnEye, LandsOnTheIrisCentre) {
    const RefineCase& c = GetParam();
    const cv::Mat eye = DrawEye(c.eye, c.size, c.centre);
    // The start radius is the drawn iris radius.
    const PupilStart start{c.centre.x + c.startOffset.x, c.centre.y + c.startOffset.y,
                           double(c.eye.irisRadius)};
    const PupilCentre found = RefinePupil(eye, start);
    ASSERT_TRUE(found.Found);
    EXPECT_NEAR(found.X, c.centre.x, c.tolerance);
    EXPECT_NEAR(found.Y, c.centre.y, c.tolerance);
    EXPECT_GT(found.Score, 0.2);

    cv::Mat grey;
    // The same eye converted to one channel must refine to the same tolerance as the three-channel
    // picture.
    cv::cvtColor(eye, grey, cv::COLOR_BGR2GRAY);
    const PupilCentre fromGrey = RefinePupil(grey, start);
    ASSERT_TRUE(fromGrey.Found);
    EXPECT_NEAR(fromGrey.X, c.centre.x, c.tolerance);
    EXPECT_NEAR(fromGrey.Y, c.centre.y, c.tolerance);
}

// Each case moves the true centre off whole pixels and starts the search off in a different
// direction, by up to 39 px in the large case.
INSTANTIATE_TEST_SUITE_P(
    Eyes, RefineDrawnEye,
    ::testing::Values(
        RefineCase{"small", {6}, {80, 60}, {40.3, 29.6}, {3, -2}, 0.75},
        RefineCase{"medium", {14}, {160, 120}, {77.5, 61.2}, {-9, 6}, 1.0},
        // Larger than the work size: the search runs on a reduced copy.
        RefineCase{"large", {45}, {520, 400}, {262.4, 197.7}, {30, -25}, 2.5},
        RefineCase{"lidded", {14, true}, {160, 120}, {80.0, 60.0}, {7, 7}, 1.5},
        RefineCase{"brow", {14, false, true}, {160, 120}, {81.2, 64.0}, {-6, -8}, 1.0},
        RefineCase{"glint", {14, false, false, true}, {160, 120}, {79.0, 60.5}, {5, 5}, 1.5},
        RefineCase{"noisy", {14, false, false, false, 12}, {160, 120}, {78.6, 58.3}, {6, -6}, 1.5},
        RefineCase{"near_edge", {10}, {60, 60}, {12.0, 30.0}, {6, 3}, 1.0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(RefinePupil, PlainBufferWithPaddedRowsMatchesTheMatrix) {
    const cv::Mat eye = DrawEye({14}, {160, 120}, {70.7, 55.2});
    const PupilStart start{75, 60, 14};
    // Each row is padded with 13 bytes of 0xEE, so the buffer overload must step by stride and
    // never read the padding as pixels.
    const std::size_t stride = eye.cols * 3 + 13;
    std::vector<std::uint8_t> buffer(stride * eye.rows, 0xEE);
    for (int y = 0; y < eye.rows; ++y) std::memcpy(&buffer[y * stride], eye.ptr(y), eye.cols * 3);
    // The arguments are data, width, height, channels, stride in bytes, and the start.
    const PupilCentre a = RefinePupil(buffer.data(), eye.cols, eye.rows, 3, stride, start);
    const PupilCentre b = RefinePupil(eye, start);
    ASSERT_TRUE(a.Found);
    EXPECT_DOUBLE_EQ(a.X, b.X);
    EXPECT_DOUBLE_EQ(a.Y, b.Y);
    EXPECT_NEAR(a.X, 70.7, 1.0);
    EXPECT_NEAR(a.Y, 55.2, 1.0);
}

TEST(RefinePupil, NothingToFind) {
    const cv::Mat flat(100, 100, CV_8UC1, cv::Scalar(128));
    EXPECT_FALSE(RefinePupil(flat, {50, 50, 10}).Found);
    const cv::Mat eye = DrawEye({10}, {100, 100}, {50, 50});
    // A start at x -1, or at y 100 in a picture 100 rows high, lies outside the picture and gives
    // no result.
    EXPECT_FALSE(RefinePupil(eye, {-1, 50, 10}).Found);
    EXPECT_FALSE(RefinePupil(eye, {50, 100, 10}).Found);
    EXPECT_FALSE(RefinePupil(cv::Mat(), {0, 0, 10}).Found);
    EXPECT_FALSE(RefinePupil(nullptr, 10, 10, 1, 10, {5, 5, 3}).Found);
    std::vector<std::uint8_t> small(30);
    // Ten pixels of three channels need 30 bytes a row, so a stride of 20 is too short.
    EXPECT_FALSE(RefinePupil(small.data(), 10, 3, 3, 20, {5, 1, 3}).Found) << "stride below a row";
    EXPECT_FALSE(RefinePupil(small.data(), 10, 3, 2, 20, {5, 1, 3}).Found) << "two channels";
}

// The server's painted faces: a start a tenth of the eye distance off lands
// within a small share of that distance on both pupils.
TEST(RefinePupil, PaintedFaces) {
    using namespace velmora::server;
    const auto& roster = StarRoster();
    // Every fourth roster style is tried, on one fixed pose with sub-pixel pupil positions.
    for (std::size_t i = 0; i < roster.size(); i += 4) {
        const FacePose pose{{150.3, 180.6}, {229.8, 181.4}};
        const RgbImage picture = RenderFace(roster[i].style, 380, 460, pose, 2);
        const double distance = std::hypot(pose.left_eye.x - pose.right_eye.x, pose.left_eye.y - pose.right_eye.y);
        for (const PointF eye : {pose.right_eye, pose.left_eye}) {
            // The eyes are about 79.5 px apart, so the start is about 5.6 px right of and 4.8 px
            // above the pupil with a radius of 9.5 px, and the result must land within 2.4 px.
            const PupilStart start{eye.x + 0.07 * distance, eye.y - 0.06 * distance, 0.12 * distance};
            // The rendered image is packed RGB, so its stride is exactly three bytes per pixel.
            const PupilCentre found = RefinePupil(picture.rgb.data(), picture.width, picture.height, 3,
                                                  picture.width * 3, start);
            ASSERT_TRUE(found.Found) << roster[i].slug;
            EXPECT_LT(std::hypot(found.X - eye.x, found.Y - eye.y), 0.03 * distance) << roster[i].slug;
        }
    }
}

}  // namespace
