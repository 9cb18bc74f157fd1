// The eye finder, its command-line tool and its plugin, on painted people
// whose pupils are known, on pictures without a face and on files that are
// no photos.
#include "vision/eye_finder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#include <sys/wait.h>

#include "server/imaging/face_painter.h"
#include "server/imaging/jpeg_codec.h"
#include "server/imaging/star_roster.h"
#include "support/test_paths.h"
#include "vision/eye_finder_plugin.h"

using namespace velmora::vision;
namespace server = velmora::server;

namespace {

// A painted JPEG on disk together with the pupil positions it was painted with, which are the
// ground truth for the checks.
struct PaintedFace {
    std::string path;
    server::FacePose pose;
    // The distance between the two painted pupils; errors are measured as a share of it.
    double distance() const {
        return std::hypot(pose.left_eye.x - pose.right_eye.x, pose.left_eye.y - pose.right_eye.y);
    }
};

// Paints the roster style at the given size, its eyes eyeDistance apart and turned by tiltDegrees,
// and writes it as a JPEG of the given quality.
PaintedFace Paint(const testsupport::TempDir& dir, int style, int width, int height, double eyeDistance,
                  double tiltDegrees, int quality) {
    // The eye midpoint sits at 47 % of the width and 42 % of the height; for 400 x 520 that is
    // (188, 218.4).
    const double t = tiltDegrees * M_PI / 180, mx = width * 0.47, my = height * 0.42;
    // Half the eye distance along the tilt direction; with 60 px and no tilt that is (30, 0),
    // putting the pupils at x 158 and 218.
    const double ux = std::cos(t) * eyeDistance / 2, uy = std::sin(t) * eyeDistance / 2;
    PaintedFace face;
    face.pose = {{mx - ux, my - uy}, {mx + ux, my + uy}};
    // Pictures above three million pixels are rendered with the last argument at 1 instead of 2,
    // so the 2400 x 1600 case gets 1 and the smaller ones get 2.
    const auto picture = server::RenderFace(server::StarRoster()[style].style, width, height, face.pose,
                                            width * height > 3'000'000 ? 1 : 2);
    // The name depends only on style and width, so painting the same style and width again within
    // one test overwrites the earlier file.
    face.path = dir.file("face" + std::to_string(style) + "-" + std::to_string(width) + ".jpg");
    EXPECT_TRUE(testsupport::WriteFileBytes(face.path, server::EncodeJpeg(picture, quality)));
    return face;
}

// A landscape: sky, sun, hills, a lake, a tree; no face anywhere.
std::string PaintLandscape(const testsupport::TempDir& dir) {
    // OpenCV rows go from top to bottom, so the sky colour changes gradually with y before the
    // shapes are drawn over it.
    cv::Mat rgb(600, 800, CV_8UC3);
    for (int y = 0; y < rgb.rows; ++y)
        rgb.row(y).setTo(cv::Scalar(120 + y / 6, 170 + y / 10, 235));
    cv::circle(rgb, {620, 120}, 50, cv::Scalar(255, 230, 120), cv::FILLED, cv::LINE_AA);
    cv::ellipse(rgb, {250, 600}, {420, 260}, 0, 180, 360, cv::Scalar(70, 140, 60), cv::FILLED, cv::LINE_AA);
    cv::ellipse(rgb, {650, 620}, {380, 220}, 0, 180, 360, cv::Scalar(50, 115, 45), cv::FILLED, cv::LINE_AA);
    cv::ellipse(rgb, {400, 520}, {160, 30}, 0, 0, 360, cv::Scalar(60, 110, 190), cv::FILLED, cv::LINE_AA);
    cv::rectangle(rgb, {140, 330}, {156, 420}, cv::Scalar(90, 60, 35), cv::FILLED);
    cv::circle(rgb, {148, 310}, 45, cv::Scalar(40, 100, 40), cv::FILLED, cv::LINE_AA);
    cv::Mat noise(rgb.size(), CV_8UC3);
    // Gaussian noise with a deviation of 6 grey levels is added to the picture; the += on 8-bit
    // matrices saturates instead of wrapping.
    cv::randn(noise, cv::Scalar::all(0), cv::Scalar::all(6));
    rgb += noise;
    server::RgbImage image(rgb.cols, rgb.rows);
    // A continuous CV_8UC3 matrix holds three bytes per pixel row after row, so one memcpy fills
    // the image buffer of the same width and height.
    std::memcpy(image.rgb.data(), rgb.data, image.rgb.size());
    const std::string path = dir.file("landscape.jpg");
    EXPECT_TRUE(testsupport::WriteFileBytes(path, server::EncodeJpeg(image, 85)));
    return path;
}

// The worse of the two pupil errors, relative to the eye distance: with eyes 60 px apart, a pupil
// 3 px off gives 0.05, the largest the tests accept.
double Error(const EyeFinding& f, const PaintedFace& face) {
    return std::max(std::hypot(f.RightX - face.pose.right_eye.x, f.RightY - face.pose.right_eye.y),
                    std::hypot(f.LeftX - face.pose.left_eye.x, f.LeftY - face.pose.left_eye.y)) /
           face.distance();
}

struct ToolRun {
    int status = -1;
    std::string out;
};

// Runs the built tool through the shell with stderr merged into stdout, so messages and results
// both land in out.
ToolRun RunTool(const std::string& arguments) {
    ToolRun run;
    const std::string command = std::string(VELMORA_BIN_DIR) + "/velmora-find-eyes " + arguments + " 2>&1";
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe) return run;
    char buffer[512];
    while (std::fgets(buffer, sizeof buffer, pipe)) run.out += buffer;
    const int status = ::pclose(pipe);
    // status stays -1 when popen fails or the tool does not exit normally, so such runs never
    // match an expected exit code.
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

class EyeFinderTest : public ::testing::Test {
protected:
    // A roster style the finder finds at 400 x 520 with eyes 60 px apart.
    int FoundStyle() {
        // The style index is cached in a static, so only the first test that asks paints and
        // searches styles; later tests paint that style again in their own folder.
        static int known = -1;
        if (known >= 0) return known;
        for (int style = 0; style < static_cast<int>(server::StarRoster().size()); ++style) {
            const PaintedFace face = Paint(dir_, style, 400, 520, 60, 0, 85);
            if (FindEyes(*finder_, face.path).Status == EyeSearchStatus::Found) return known = style;
        }
        // With no style found the failure is recorded and style 0 is returned, so the calling test
        // goes on and its own checks fail.
        ADD_FAILURE() << "no painted face found at all";
        return 0;
    }

    // One finder is shared by every test of the suite; it is loaded before the first test and
    // deleted after the last.
    static void SetUpTestSuite() { finder_ = new EyeFinder(LoadEyeFinder()); }
    static void TearDownTestSuite() { delete finder_; }
    static EyeFinder* finder_;
    testsupport::TempDir dir_;
};
EyeFinder* EyeFinderTest::finder_ = nullptr;

TEST_F(EyeFinderTest, CascadesComeFromTheSystemFolder) {
    ASSERT_TRUE(finder_->Ok) << finder_->Error;
    // With no argument the finder must have taken the first of the listed cascade folders.
    EXPECT_EQ(FindEyeCascadeFolder(), EyeCascadeFolders().front());
}

// Painted faces are harder for detectors trained on photos than real ones:
// most styles (three in four at least, dark skin and glasses among them),
// not all, are found (bench/eyes.sh has the figures). Every
// face found must be found accurately, the portrait's right eye first.
TEST_F(EyeFinderTest, FindsThePupilsOfPaintedPeople) {
    struct Case {
        int width, height;
        double eyeDistance, tilt;
        int quality;
    };
    // The second case is larger, tilted by 8 degrees and saved at a lower JPEG quality than the
    // first.
    const Case cases[] = {{400, 520, 60, 0, 85}, {640, 480, 90, 8, 60}};
    for (const Case& c : cases) {
        int found = 0;
        const int styles = static_cast<int>(server::StarRoster().size());
        int tried = 0;
        // Every second roster style is tried, and tried counts them; with 12 styles that is 6.
        for (int style = 0; style < styles; style += 2, ++tried) {
            const PaintedFace face = Paint(dir_, style, c.width, c.height, c.eyeDistance, c.tilt, c.quality);
            const EyeFinding f = FindEyes(*finder_, face.path);
            if (f.Status != EyeSearchStatus::Found) continue;
            ++found;
            // The portrait's right eye appears on the image's left, so its x must be smaller.
            EXPECT_LT(f.RightX, f.LeftX) << "the portrait's right eye is on the viewer's left";
            EXPECT_LE(Error(f, face), 0.05) << face.path;
        }
        // found * 4 >= tried * 3 asks for at least three in four: with 6 styles tried, 5 must be
        // found, since 4 * 4 = 16 falls short of 18.
        EXPECT_GE(found * 4, tried * 3) << found << " of " << tried << " found in " << c.width << " x " << c.height;
    }
    // A large photo, searched at a reduced scale and refined at full size.
    const PaintedFace face = Paint(dir_, FoundStyle(), 2400, 1600, 240, 0, 90);
    const EyeFinding f = FindEyes(*finder_, face.path);
    ASSERT_EQ(f.Status, EyeSearchStatus::Found);
    EXPECT_LE(Error(f, face), 0.05);
}

TEST_F(EyeFinderTest, NoFaceNoEyes) {
    EXPECT_EQ(FindEyes(*finder_, PaintLandscape(dir_)).Status, EyeSearchStatus::NotFound);
    // A plain, faintly patterned picture.
    server::RgbImage blank(400, 300);
    // i % 7 shifts neighbouring bytes by up to 6 levels, a faint texture with no shapes in it.
    for (std::size_t i = 0; i < blank.rgb.size(); ++i) blank.rgb[i] = static_cast<std::uint8_t>(200 + (i % 7));
    const std::string path = dir_.file("blank.jpg");
    ASSERT_TRUE(testsupport::WriteFileBytes(path, server::EncodeJpeg(blank, 90)));
    EXPECT_EQ(FindEyes(*finder_, path).Status, EyeSearchStatus::NotFound);
}

TEST_F(EyeFinderTest, FilesThatAreNoPhotos) {
    const std::string text = dir_.file("text.jpg");
    ASSERT_TRUE(testsupport::WriteFileBytes(text, "no photo here\n"));
    const PaintedFace face = Paint(dir_, 0, 400, 520, 60, 0, 85);
    const std::string whole = testsupport::ReadFileBytes(face.path);
    const std::string cut = dir_.file("cut.jpg");
    // The first half of a valid JPEG: its header reads, but its data stops short.
    ASSERT_TRUE(testsupport::WriteFileBytes(cut, whole.substr(0, whole.size() / 2)));
    // The folder's own path is passed too, so a directory must also come back as Unreadable with a
    // message.
    for (const std::string& path : {text, cut, dir_.file("missing.jpg"), dir_.path()}) {
        const EyeFinding found = FindEyes(*finder_, path);
        EXPECT_EQ(found.Status, EyeSearchStatus::Unreadable) << path;
        EXPECT_FALSE(found.Error.empty()) << path;
    }
}

TEST_F(EyeFinderTest, WithoutCascadesTheFinderFailsAndSaysWhy) {
    // The test's empty folder is given as the cascade folder, so loading fails and the message
    // must name that folder.
    EyeFinder none = LoadEyeFinder(dir_.path());
    EXPECT_FALSE(none.Ok);
    EXPECT_NE(none.Error.find(dir_.path()), std::string::npos) << none.Error;
    const PaintedFace face = Paint(dir_, 0, 400, 520, 60, 0, 85);
    // A finder that did not load gives Failed, kept apart from Unreadable, which is about the
    // photo.
    EXPECT_EQ(FindEyes(none, face.path).Status, EyeSearchStatus::Failed);
}

TEST_F(EyeFinderTest, CommandLineTool) {
    const PaintedFace face = Paint(dir_, FoundStyle(), 400, 520, 60, 0, 85);
    const ToolRun found = RunTool(face.path);
    EXPECT_EQ(found.status, 0) << found.out;
    int rx = 0, ry = 0, lx = 0, ly = 0;
    // The tool prints four integers, right pupil first and then left, as x y pairs.
    ASSERT_EQ(std::sscanf(found.out.c_str(), "%d %d %d %d", &rx, &ry, &lx, &ly), 4) << found.out;
    EXPECT_LE(std::hypot(rx - face.pose.right_eye.x, ry - face.pose.right_eye.y), 0.05 * face.distance());
    EXPECT_LE(std::hypot(lx - face.pose.left_eye.x, ly - face.pose.left_eye.y), 0.05 * face.distance());

    const ToolRun none = RunTool(PaintLandscape(dir_));
    // A picture without a face still exits with 0 and prints only none.
    EXPECT_EQ(none.status, 0);
    EXPECT_EQ(none.out, "none\n");

    const std::string text = dir_.file("text.jpg");
    ASSERT_TRUE(testsupport::WriteFileBytes(text, "no photo here\n"));
    const ToolRun bad = RunTool(text);
    // An unreadable photo and a run without arguments both exit with 2, while missing cascades
    // exit with 1.
    EXPECT_EQ(bad.status, 2);
    EXPECT_NE(bad.out.find("cannot read " + text), std::string::npos) << bad.out;
    EXPECT_EQ(RunTool("").status, 2);

    const ToolRun noCascades = RunTool("--cascades " + dir_.path() + " " + face.path);
    EXPECT_EQ(noCascades.status, 1);
    EXPECT_NE(noCascades.out.find("cascade"), std::string::npos) << noCascades.out;
}

TEST_F(EyeFinderTest, PluginGivesWhatTheLibraryGives) {
    // The plugin is loaded from the build's binary folder by its library name.
    EyeFinderPlugin plugin = OpenEyeFinderPlugin(std::string(VELMORA_BIN_DIR) + "/" + kEyeFinderPluginName);
    ASSERT_TRUE(plugin.Ok) << plugin.Error;
    const PaintedFace face = Paint(dir_, FoundStyle(), 400, 520, 60, 0, 85);
    const EyeFinding direct = FindEyes(*finder_, face.path);
    const EyeFinding viaPlugin = FindEyesWithPlugin(plugin, face.path);
    ASSERT_EQ(viaPlugin.Status, EyeSearchStatus::Found);
    // The plugin must give exactly the same numbers as the library called directly, not merely
    // close ones.
    EXPECT_DOUBLE_EQ(viaPlugin.RightX, direct.RightX);
    EXPECT_DOUBLE_EQ(viaPlugin.LeftY, direct.LeftY);
    EXPECT_EQ(FindEyesWithPlugin(plugin, PaintLandscape(dir_)).Status, EyeSearchStatus::NotFound);
    EXPECT_EQ(FindEyesWithPlugin(plugin, dir_.file("missing.jpg")).Status, EyeSearchStatus::Unreadable);

    // Opening a library that does not exist must report an error, and searching through it must
    // give Failed.
    EyeFinderPlugin missing = OpenEyeFinderPlugin(dir_.file("libnothing.so"));
    EXPECT_FALSE(missing.Ok);
    EXPECT_FALSE(missing.Error.empty());
    EXPECT_EQ(FindEyesWithPlugin(missing, face.path).Status, EyeSearchStatus::Failed);
}

}  // namespace
