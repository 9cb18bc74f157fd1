// eye_faces OUT_DIR [COUNT_SCALE [SEED]]
// Draws the evaluation set of the eye finder: painted people (every style
// of the star roster, varied) at several eye distances, photo sizes, tilts
// and JPEG qualities, each a .jpg with its true pupils. Writes OUT_DIR/truth.tsv:
//   FILE GROUP RIGHT_X RIGHT_Y LEFT_X LEFT_Y
// (the portrait's right eye first; pixel centres on integers). The set is
// the same on every run: the choices come from a fixed-seed generator.
// With another SEED it is a training set for choosing the finder's
// parameters: other people drawn the same way, and without the stars and
// camera photos, which are the same for every seed.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <string>

#include "server/imaging/face_painter.h"
#include "server/imaging/jpeg_codec.h"
#include "server/imaging/star_roster.h"

using namespace velmora::server;

namespace {

struct Shot {
    const char* group;
    double eyeDistance;  // pixels
    double photoWidthInEyes;  // photo width / eye distance
    double tiltDegrees;
    int quality;
};

bool WriteFile(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: eye_faces OUT_DIR [COUNT_SCALE]\n");
        return 2;
    }
    const std::string out = argv[1];
    const int scale = argc > 2 ? std::max(1, std::atoi(argv[2])) : 1;
    constexpr unsigned kEvaluationSeed = 20261216;
    const unsigned seed = argc > 3 ? static_cast<unsigned>(std::strtoul(argv[3], nullptr, 10)) : kEvaluationSeed;
    std::ofstream truth(out + "/truth.tsv", std::ios::trunc);
    if (!truth) {
        std::fprintf(stderr, "eye_faces: cannot write %s/truth.tsv\n", out.c_str());
        return 1;
    }
    auto record = [&truth](const std::string& name, const char* group, const FacePose& pose) {
        char line[256];
        std::snprintf(line, sizeof line, "%s\t%s\t%.2f\t%.2f\t%.2f\t%.2f\n", name.c_str(), group, pose.right_eye.x,
                      pose.right_eye.y, pose.left_eye.x, pose.left_eye.y);
        truth << line;
    };
    std::mt19937 rng(seed);
    auto uniform = [&rng](double a, double b) { return std::uniform_real_distribution<double>(a, b)(rng); };

    const auto& roster = StarRoster();
    // Rows of the table: each group is drawn once per roster style (times scale).
    const Shot shots[] = {
        {"eyes 40-59 px, upright", 46, 7, 0, 85},
        {"eyes 60-119 px, upright", 85, 6, 0, 85},
        {"eyes 120+ px, upright", 200, 4.5, 0, 90},
        {"eyes 60-119 px, tilt 8-15 deg", 80, 6, 12, 85},
        {"eyes 60-119 px, JPEG quality 30", 80, 6, 0, 30},
        {"eyes 40-59 px, wide photo", 50, 16, 0, 80},
        {"eyes 30 px (under the goal's 40)", 30, 8, 0, 85},
    };
    int n = 0;
    for (const Shot& shot : shots) {
        for (int round = 0; round < scale; ++round) {
            for (std::size_t s = 0; s < roster.size(); ++s) {
                FaceStyle style = roster[s].style;
                if (uniform(0, 1) < 0.2) style.glasses = uniform(0, 1) < 0.5 ? GlassesStyle::Round : GlassesStyle::Square;
                const double d = shot.eyeDistance * uniform(0.9, 1.15);
                const int width = static_cast<int>(std::lround(d * shot.photoWidthInEyes * uniform(0.9, 1.1)));
                const int height = static_cast<int>(std::lround(width * (uniform(0, 1) < 0.5 ? 0.75 : 1.3)));
                const double tilt = shot.tiltDegrees * (uniform(0, 1) < 0.5 ? -1 : 1) * uniform(0.66, 1.25) * M_PI / 180;
                // The face somewhere in the middle half of the photo.
                const double mx = width * uniform(0.35, 0.65);
                const double my = height * uniform(0.35, 0.5);
                const double ux = std::cos(tilt) * d / 2, uy = std::sin(tilt) * d / 2;
                const FacePose pose{{mx - ux, my - uy}, {mx + ux, my + uy}};
                const int supersample = width * height > 4'000'000 ? 1 : 2;
                const RgbImage picture = RenderFace(style, width, height, pose, supersample);
                const std::string name = "face" + std::to_string(n++) + ".jpg";
                const std::string jpeg = EncodeJpeg(picture, shot.quality);
                if (jpeg.empty() || !WriteFile(out + "/" + name, jpeg)) {
                    std::fprintf(stderr, "eye_faces: cannot write %s\n", name.c_str());
                    return 1;
                }
                record(name, shot.group, pose);
            }
        }
    }
    if (seed != kEvaluationSeed) return truth ? 0 : 1;
    // The gallery's own stars, as the server stores them (128 px, eyes 30 px apart).
    for (const StarProfile& star : roster) {
        const RgbImage picture = RenderFace(star.style, kStarPortraitSize, kStarPortraitSize,
                                            FacePose{kStarRightEye, kStarLeftEye});
        const std::string name = std::string("star-") + star.slug + ".jpg";
        if (!WriteFile(out + "/" + name, EncodeJpeg(picture, 90))) return 1;
        record(name, "gallery stars, 128 px (eyes 30 px)", FacePose{kStarRightEye, kStarLeftEye});
    }
    // The same stars drawn at a photo's size.
    for (const StarProfile& star : roster) {
        const double d = 150;
        const FacePose pose{{400 - d / 2, 380}, {400 + d / 2, 380}};
        const RgbImage picture = RenderFace(star.style, 800, 1000, pose, 2);
        const std::string name = std::string("star-large-") + star.slug + ".jpg";
        if (!WriteFile(out + "/" + name, EncodeJpeg(picture, 90))) return 1;
        record(name, "gallery stars, 800 x 1000 (eyes 150 px)", pose);
    }
    // Two 24-megapixel camera photos: the finder's time on the largest case.
    for (int i = 0; i < 2; ++i) {
        const double d = 520;
        const FacePose pose{{3000 - d / 2 + 300 * i, 1700}, {3000 + d / 2 + 300 * i, 1700 + 20 * i}};
        const RgbImage picture = RenderFace(roster[i * 7].style, 6000, 4000, pose, 1);
        const std::string name = "camera" + std::to_string(i) + ".jpg";
        if (!WriteFile(out + "/" + name, EncodeJpeg(picture, 92))) return 1;
        record(name, "24 MP photos (6000 x 4000, eyes 520 px)", pose);
    }
    return truth ? 0 : 1;
}
