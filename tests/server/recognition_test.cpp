// Face alignment by the pupils, the LBP descriptor and the gallery ranking.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>
#include <numbers>
#include <set>
#include <string>

#include "server/face_align.h"
#include "server/face_normaliser.h"
#include "server/gallery.h"
#include "server/imaging/face_painter.h"
#include "server/imaging/jpeg_codec.h"
#include "server/imaging/star_roster.h"
#include "server/lbp_descriptor.h"
#include "tests/server/server_test_support.h"

extern "C" {
#include <jpeglib.h>
}

namespace vs = velmora::server;
using vs::PointF;

namespace {

// Centre of the dark blob near `guess` in an aligned grey face: the
// darkness-weighted mean of the pixels clearly darker than the skin.
PointF DarkCentre(const vs::GreyImage& face, PointF guess, int reach) {
    double sum = 0, sx = 0, sy = 0;
    for (int y = static_cast<int>(guess.y) - reach; y <= static_cast<int>(guess.y) + reach; ++y) {
        for (int x = static_cast<int>(guess.x) - reach; x <= static_cast<int>(guess.x) + reach; ++x) {
            if (x < 0 || y < 0 || x >= face.width || y >= face.height) continue;
            const double dark = std::max(0.0, 100.0 - face.at(x, y));
            sum += dark;
            sx += dark * x;
            sy += dark * y;
        }
    }
    return sum > 0 ? PointF{sx / sum, sy / sum} : PointF{-1, -1};
}

vs::GreyImage Grey(const vs::RgbImage& img) {
    vs::GreyImage g(img.width, img.height);
    for (int y = 0; y < img.height; ++y)
        for (int x = 0; x < img.width; ++x) {
            const auto* p = img.at(x, y);
            g.at(x, y) = 0.299f * p[0] + 0.587f * p[1] + 0.114f * p[2];
        }
    return g;
}

PointF Rotated(PointF centre, double radius, double degrees) {
    const double a = degrees * std::numbers::pi / 180;
    return {centre.x + radius * std::cos(a), centre.y + radius * std::sin(a)};
}

// The picture as an Adobe-style CMYK JPEG (inks stored inverted, no black
// ink), the way print software writes them.
std::string CmykJpeg(const vs::RgbImage& img) {
    jpeg_compress_struct cinfo;
    jpeg_error_mgr err;
    cinfo.err = jpeg_std_error(&err);
    jpeg_create_compress(&cinfo);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&cinfo, &buffer, &size);
    cinfo.image_width = static_cast<JDIMENSION>(img.width);
    cinfo.image_height = static_cast<JDIMENSION>(img.height);
    cinfo.input_components = 4;
    cinfo.in_color_space = JCS_CMYK;
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, 95, TRUE);
    jpeg_start_compress(&cinfo, TRUE);
    std::vector<unsigned char> row(static_cast<std::size_t>(img.width) * 4);
    while (cinfo.next_scanline < cinfo.image_height) {
        const std::uint8_t* src = img.at(0, static_cast<int>(cinfo.next_scanline));
        for (int x = 0; x < img.width; ++x) {
            row[x * 4] = src[x * 3];
            row[x * 4 + 1] = src[x * 3 + 1];
            row[x * 4 + 2] = src[x * 3 + 2];
            row[x * 4 + 3] = 255;
        }
        JSAMPROW r = row.data();
        jpeg_write_scanlines(&cinfo, &r, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    std::string out(reinterpret_cast<const char*>(buffer), size);
    std::free(buffer);
    return out;
}

}  // namespace

TEST(EyeAlignment, CarriesTheTargetPointsOntoThePupilsWithoutMirroring) {
    struct Case {
        PointF right, left;
    };
    const Case cases[] = {
        {{100, 80}, {170, 80}},     // already level, same scale
        {{412, 300}, {908, 410}},   // tilted clockwise, enlarged
        {{60, 95}, {75, 71}},       // strongly tilted, shrunk
        {{300, 200}, {200, 200}},   // upside down
    };
    for (const Case& c : cases) {
        const vs::Similarity s = vs::EyeAlignment(vs::kFaceRightEye, vs::kFaceLeftEye, c.right, c.left);
        const PointF r = s.Apply(vs::kFaceRightEye), l = s.Apply(vs::kFaceLeftEye);
        EXPECT_NEAR(r.x, c.right.x, 1e-9);
        EXPECT_NEAR(r.y, c.right.y, 1e-9);
        EXPECT_NEAR(l.x, c.left.x, 1e-9);
        EXPECT_NEAR(l.y, c.left.y, 1e-9);
        // The mouth, below the eye line in the face, lands on the chin side
        // of the pupils in the photo (a mirrored map would put it above).
        const PointF mouth = s.Apply({65, 120});
        const double ex = c.left.x - c.right.x, ey = c.left.y - c.right.y;
        const double side = ex * (mouth.y - c.right.y) - ey * (mouth.x - c.right.x);
        EXPECT_GT(side, 0);
    }
}

// Synthetic faces in many poses, through the whole upload path (JPEG decode,
// reduced-scale decoding of big photos, windowed decoding, bilinear warp):
// the pupils must land on the target points of both outputs.
TEST(NormalisePhoto, PutsTheMarkedPupilsOnTheTargetPointsWithinOnePixel) {
    struct Case {
        const char* what;
        int width, height;
        PointF centre;
        double eye_distance, degrees;
        bool progressive = false, greyscale = false, cmyk = false;
    };
    const Case cases[] = {
        {"small, level", 240, 220, {120, 100}, 60, 0},
        {"tilted 25 degrees", 300, 300, {150, 140}, 90, 25},
        {"tilted -35 degrees, enlarged from a tiny face", 160, 160, {80, 80}, 16, -35},
        {"large photo decoded at half size", 900, 700, {430, 330}, 180, 10},
        {"large photo decoded at a quarter size", 1000, 800, {500, 400}, 300, -12},
        {"face near the corner, partly outside", 400, 300, {62, 46}, 70, 5},
        {"progressive JPEG, decoded at half size", 700, 520, {350, 250}, 150, -8, true},
        {"greyscale JPEG", 260, 240, {140, 110}, 64, 14, false, true},
        {"progressive greyscale JPEG", 300, 280, {150, 140}, 80, 3, true, true},
        {"CMYK JPEG", 300, 260, {150, 120}, 90, -20, false, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Pupils on whole pixels, as the client marks them.
        PointF right = Rotated(c.centre, c.eye_distance / 2, 180 + c.degrees);
        PointF left = Rotated(c.centre, c.eye_distance / 2, c.degrees);
        right = {std::round(right.x), std::round(right.y)};
        left = {std::round(left.x), std::round(left.y)};
        vs::JpegEncodeOptions encoding;
        encoding.quality = 95;
        encoding.progressive = c.progressive;
        encoding.greyscale = c.greyscale;
        const vs::RgbImage photo = servertest::PupilPhoto(c.width, c.height, right, left);
        const std::string jpeg = c.cmyk ? CmykJpeg(photo) : vs::EncodeJpeg(photo, encoding);
        const vs::EyeMarks marks{static_cast<int>(right.x), static_cast<int>(right.y), static_cast<int>(left.x),
                                 static_cast<int>(left.y)};
        const vs::NormalisedFace face = vs::NormalisePhoto(jpeg, marks);
        ASSERT_EQ(face.problem, vs::PhotoProblem::None);
        ASSERT_EQ(face.face.width, vs::kFaceWidth);
        ASSERT_EQ(face.face.height, vs::kFaceHeight);
        // Dark pupils in light skin: a blank or inverted picture fails here.
        EXPECT_GT(face.face.at(65, 45), 150);
        EXPECT_GT(face.face.at(30, 60), 150);
        for (const PointF target : {vs::kFaceRightEye, vs::kFaceLeftEye}) {
            EXPECT_LT(face.face.at(static_cast<int>(target.x), static_cast<int>(target.y)), 60);
            const PointF found = DarkCentre(face.face, target, 9);
            EXPECT_NEAR(found.x, target.x, 1.0) << "face pupil near x " << target.x;
            EXPECT_NEAR(found.y, target.y, 1.0) << "face pupil near x " << target.x;
        }
        const vs::GreyImage portrait = Grey(face.portrait);
        ASSERT_EQ(portrait.width, vs::kPortraitSize);
        EXPECT_GT(portrait.at(64, 56), 150);
        for (const PointF target : {vs::kPortraitRightEye, vs::kPortraitLeftEye}) {
            EXPECT_LT(portrait.at(static_cast<int>(target.x), static_cast<int>(std::lround(target.y))), 60);
            const PointF found = DarkCentre(portrait, target, 8);
            EXPECT_NEAR(found.x, target.x, 1.0) << "portrait pupil near x " << target.x;
            EXPECT_NEAR(found.y, target.y, 1.0) << "portrait pupil near x " << target.x;
        }
    }
}

// Pupil marks a few pixels off (within a tenth of the eye distance) are
// drawn onto the pupils before alignment: the aligned face is nearly the one
// that exact marks give. Exact marks stay where they are.
TEST(NormalisePhoto, MovesMarksNearAPupilOntoIt) {
    const vs::FaceStyle style = vs::StarRoster()[0].style;
    const PointF right{150, 210}, left{250, 204};  // 100 px apart, slightly tilted
    const std::string jpeg = servertest::Jpeg(vs::RenderFace(style, 400, 480, vs::FacePose{right, left}, 2), 90);
    const vs::NormalisedFace exact = vs::NormalisePhoto(jpeg, {150, 210, 250, 204});
    ASSERT_EQ(exact.problem, vs::PhotoProblem::None);
    // Mean grey difference over the middle of the face (eyes, nose, mouth).
    auto difference = [&](const vs::GreyImage& a) {
        double sum = 0;
        int n = 0;
        for (int y = 30; y < 130; ++y)
            for (int x = 20; x < 110; ++x, ++n) sum += std::fabs(a.at(x, y) - exact.face.at(x, y));
        return sum / n;
    };
    struct Case {
        const char* what;
        vs::EyeMarks marks;
    };
    const Case cases[] = {
        {"both 3 px to the outside", {147, 210, 253, 204}},
        {"both 3 px up", {150, 207, 250, 201}},
        {"crossed, 2 px each way", {152, 212, 248, 202}},
        {"right 4 px down, left as drawn", {150, 214, 250, 204}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const vs::NormalisedFace off = vs::NormalisePhoto(jpeg, c.marks);
        ASSERT_EQ(off.problem, vs::PhotoProblem::None);
        EXPECT_LT(difference(off.face), 2.5);
    }
    // The true pupils as marks: the aligned pupils are dark on their points.
    for (const PointF target : {vs::kFaceRightEye, vs::kFaceLeftEye})
        EXPECT_LT(exact.face.at(static_cast<int>(target.x), static_cast<int>(target.y)), 40);
}

TEST(NormalisePhoto, RefusesWhatCannotBeAligned) {
    const std::string jpeg = servertest::Jpeg(servertest::PupilPhoto(200, 150, {80, 70}, {120, 70}));
    std::string truncated = jpeg.substr(0, jpeg.size() / 2);
    // A baseline header claiming 8000 x 7000 pixels: refused before decoding.
    std::string huge = jpeg;
    const std::size_t sof = huge.find("\xFF\xC0");
    ASSERT_NE(sof, std::string::npos);
    huge[sof + 5] = static_cast<char>(7000 >> 8);
    huge[sof + 6] = static_cast<char>(7000 & 0xFF);
    huge[sof + 7] = static_cast<char>(8000 >> 8);
    huge[sof + 8] = static_cast<char>(8000 & 0xFF);
    struct Case {
        const char* what;
        std::string photo;
        vs::EyeMarks eyes;
        vs::PhotoProblem expected;
    };
    const Case cases[] = {
        {"PNG signature", "\x89PNG\r\n\x1a\n0000000000", {80, 70, 120, 70}, vs::PhotoProblem::NotJpeg},
        {"empty", "", {80, 70, 120, 70}, vs::PhotoProblem::NotJpeg},
        {"truncated", truncated, {80, 70, 120, 70}, vs::PhotoProblem::Truncated},
        {"over 50 megapixels", huge, {80, 70, 120, 70}, vs::PhotoProblem::TooManyPixels},
        {"x equal to the width", jpeg, {80, 70, 200, 70}, vs::PhotoProblem::EyesOutside},
        {"negative y", jpeg, {80, -1, 120, 70}, vs::PhotoProblem::EyesOutside},
        {"y equal to the height", jpeg, {80, 150, 120, 70}, vs::PhotoProblem::EyesOutside},
        {"eyes 7.6 px apart", jpeg, {80, 70, 87, 73}, vs::PhotoProblem::EyesTooClose},
        {"both eyes on one point", jpeg, {80, 70, 80, 70}, vs::PhotoProblem::EyesTooClose},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(vs::NormalisePhoto(c.photo, c.eyes).problem, c.expected);
    }
    // Exactly 8 px apart is still accepted.
    EXPECT_EQ(vs::NormalisePhoto(jpeg, {80, 70, 88, 70}).problem, vs::PhotoProblem::None);
}

TEST(LbpDescriptor, UniformPatternsGetBinsOfTheirOwnAndAllOthersShareTheLast) {
    const auto& bins = vs::UniformPatternBins();
    std::set<int> uniform_bins;
    int shared = 0;
    for (int code = 0; code < 256; ++code) {
        if (bins[code] == vs::kLbpBins - 1) ++shared;
        else uniform_bins.insert(bins[code]);
    }
    EXPECT_EQ(uniform_bins.size(), 58u);
    EXPECT_EQ(*uniform_bins.rbegin(), 57);
    EXPECT_EQ(shared, 256 - 58);
    EXPECT_EQ(bins[0x00], 0);
    EXPECT_EQ(bins[0xFF], 57);
    EXPECT_NE(bins[0x81], 58);  // 1000 0001: two changes around the circle
    EXPECT_EQ(bins[0x55], 58);  // 0101 0101: eight changes
    EXPECT_EQ(bins[0x05], 58);  // 0000 0101: four changes
}

// On a plain gradient every pixel sees the same pattern: neighbour 0 lies to
// the right, then counter-clockwise (2 up, 4 left, 6 down). A neighbour on
// the bright side or on the same level counts as 1.
TEST(LbpDescriptor, GradientsGiveThePatternOfTheirDirection) {
    struct Case {
        const char* what;
        double gx, gy;  // brightness change per pixel
        int code;
    };
    const Case cases[] = {
        {"brighter to the right", 1, 0, 0b11000111},
        {"brighter to the left", -1, 0, 0b01111100},
        {"brighter downwards", 0, 1, 0b11110001},
        {"brighter upwards", 0, -1, 0b00011111},
        {"flat", 0, 0, 0b11111111},
    };
    const auto& bins = vs::UniformPatternBins();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        vs::GreyImage img(vs::kFaceWidth, vs::kFaceHeight);
        for (int y = 0; y < img.height; ++y)
            for (int x = 0; x < img.width; ++x) img.at(x, y) = static_cast<float>(100 + c.gx * x + c.gy * y * 0.5);
        const vs::FaceDescriptor d = vs::DescribeFace(img);
        for (int cell = 0; cell < vs::kLbpGrid * vs::kLbpGrid; ++cell)
            ASSERT_FLOAT_EQ(d.histograms[cell * vs::kLbpBins + bins[c.code]], 1.0f) << "cell " << cell;
    }
}

// The same small change costs four times as much in an eye cell as between
// the eyes, and nothing in a cheek cell that may hold background. (Unsmoothed
// histograms, so the change stays inside one cell.)
TEST(LbpDescriptor, DistanceWeighsTheEyeCellsMost) {
    vs::GreyImage flat(vs::kFaceWidth, vs::kFaceHeight);
    for (float& v : flat.value) v = 120;
    // Cells are 130/7 wide and 150/7 high: column 1 starts at x 19, column 3
    // at x 56, column 0 at x 0; row 2 starts at y 43, row 3 at y 65.
    auto patched = [&](int x0, int y0) {
        vs::GreyImage img = flat;
        for (int y = 0; y < 6; ++y)
            for (int x = 0; x < 6; ++x) img.at(x0 + 4 + x, y0 + 5 + y) = static_cast<float>(((x * 7 + y * 3) % 5) * 30);
        return vs::LbpHistograms(img);
    };
    const vs::FaceDescriptor base = vs::LbpHistograms(flat);
    const double eye = vs::FaceDistance(base, patched(19, 43));
    const double bridge = vs::FaceDistance(base, patched(56, 43));
    const double cheek = vs::FaceDistance(base, patched(3, 65));
    EXPECT_EQ(vs::FaceDistance(base, base), 0.0);
    ASSERT_GT(bridge, 0.0);
    EXPECT_NEAR(eye / bridge, 4.0, 1e-9);
    EXPECT_EQ(cheek, 0.0);
    EXPECT_DOUBLE_EQ(vs::FaceDistance(patched(19, 43), base), eye);
}

class GalleryTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        std::string error;
        ASSERT_TRUE(vs::LoadGallery(gallery_, &error)) << error;
    }
    static vs::Gallery gallery_;
};
vs::Gallery GalleryTest::gallery_;

TEST_F(GalleryTest, HoldsAtLeastTwelveStarsOfEachGenderWithPlainUniqueNames) {
    int men = 0, women = 0;
    std::set<std::string> names, slugs;
    for (const auto& star : gallery_.stars) {
        (star.gender == vs::kGenderMale ? men : women)++;
        EXPECT_TRUE(names.insert(star.name).second) << star.name;
        EXPECT_TRUE(slugs.insert(star.slug).second) << star.slug;
        // The client shows the alt text as written: no character needs escaping.
        for (char c : star.name)
            EXPECT_TRUE(std::isalpha(static_cast<unsigned char>(c)) || c == ' ' || c == '-') << star.name;
        for (char c : star.slug) EXPECT_TRUE(std::islower(static_cast<unsigned char>(c)) || c == '-') << star.slug;
        const vs::JpegDecodeResult picture = vs::DecodeJpeg(star.jpeg);
        ASSERT_EQ(picture.status, vs::JpegStatus::Ok) << star.slug;
        EXPECT_EQ(picture.image.width, 128);
        EXPECT_EQ(picture.image.height, 128);
    }
    EXPECT_GE(men, 12);
    EXPECT_GE(women, 12);
}

TEST_F(GalleryTest, RanksOnlyTheChosenGenderNearestFirst) {
    const vs::GalleryStar& some_woman = *std::find_if(gallery_.stars.begin(), gallery_.stars.end(),
                                                      [](const auto& s) { return s.gender == vs::kGenderFemale; });
    const auto ranked = vs::RankStars(gallery_, some_woman.profile, vs::kGenderFemale, 3);
    ASSERT_EQ(ranked.size(), 3u);
    EXPECT_EQ(gallery_.stars[ranked[0].star].slug, some_woman.slug);
    EXPECT_EQ(ranked[0].distance, 0.0);
    EXPECT_LE(ranked[1].distance, ranked[2].distance);
    for (const auto& m : ranked) EXPECT_EQ(gallery_.stars[m.star].gender, vs::kGenderFemale);
    for (const auto& m : vs::RankStars(gallery_, some_woman.profile, vs::kGenderMale, 3))
        EXPECT_EQ(gallery_.stars[m.star].gender, vs::kGenderMale);
}

// Every star, drawn again in another photo (tilted, larger, elsewhere, with
// other JPEG noise) and marked on whole pixels as a user would, is still
// recognised as itself.
TEST_F(GalleryTest, RecognisesEachStarInANewPhotoOfIt) {
    for (const auto& profile : vs::StarRoster()) {
        SCOPED_TRACE(profile.slug);
        const PointF right{141, 178}, left{231, 162};  // 91 px apart, tilted by 10 degrees
        const vs::RgbImage photo = vs::RenderFace(profile.style, 380, 440, vs::FacePose{right, left}, 1);
        const std::string jpeg = servertest::Jpeg(photo, 85);
        const vs::NormalisedFace face = vs::NormalisePhoto(jpeg, {141, 178, 231, 162});
        ASSERT_EQ(face.problem, vs::PhotoProblem::None);
        const vs::FaceProfile upload = vs::DescribeProfile(face, true);
        const auto ranked = vs::RankStars(gallery_, upload, profile.gender, 3);
        ASSERT_FALSE(ranked.empty());
        const vs::GalleryStar* itself = vs::FindStar(gallery_, profile.slug);
        EXPECT_EQ(gallery_.stars[ranked[0].star].slug, profile.slug)
            << "distance to itself " << vs::LikenessDistance(upload, itself->profile) << ", to the winner "
            << ranked[0].distance;
    }
}
