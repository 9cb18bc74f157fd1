// Proves that a program folder comes with a working eye finder: finds the
// plugin as the program does (beside it, else in <prefix>/lib/velmora),
// opens it, and looks for the eyes of painted people whose pupils are known.
//   packaged_eyes_tool EXE_FOLDER WORK_FOLDER
// Prints the plugin's path and the pupils found; exit 0 when the plugin
// opened and found both pupils of a face within 5 % of their distance,
// 1 otherwise (with the reason).
#include <cmath>
#include <cstdio>
#include <string>

#include "platform/core/file_places.h"
#include "server/imaging/face_painter.h"
#include "server/imaging/jpeg_codec.h"
#include "server/imaging/star_roster.h"
#include "support/test_paths.h"
#include "vision/eye_finder_plugin.h"

namespace server = velmora::server;
using namespace velmora::vision;

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s EXE_FOLDER WORK_FOLDER\n", argv[0]);
        return 2;
    }
    const std::string file = PluginFileFor(argv[1], kEyeFinderPluginName);
    EyeFinderPlugin plugin = OpenEyeFinderPlugin(file);
    if (!plugin.Ok) {
        std::fprintf(stderr, "the eye finder at %s did not open: %s\n", file.c_str(), plugin.Error.c_str());
        return 1;
    }
    // Upright people of the gallery's styles, eyes 70 px apart in a 400 x 520
    // photo: the finder must find one of the first few.
    constexpr double kDistance = 70;
    const server::FacePose pose{{200 - kDistance / 2, 220}, {200 + kDistance / 2, 220}};
    const auto& roster = server::StarRoster();
    for (std::size_t style = 0; style < roster.size() && style < 6; ++style) {
        const std::string photo = std::string(argv[2]) + "/face" + std::to_string(style) + ".jpg";
        const auto picture = server::RenderFace(roster[style].style, 400, 520, pose, 2);
        if (!testsupport::WriteFileBytes(photo, server::EncodeJpeg(picture, 90))) {
            std::fprintf(stderr, "cannot write %s\n", photo.c_str());
            return 1;
        }
        const EyeFinding found = FindEyesWithPlugin(plugin, photo);
        if (found.Status == EyeSearchStatus::Unreadable || found.Status == EyeSearchStatus::Failed) {
            std::fprintf(stderr, "the eye finder at %s failed: %s\n", file.c_str(), found.Error.c_str());
            return 1;
        }
        if (found.Status != EyeSearchStatus::Found) continue;
        const double error = std::max(std::hypot(found.RightX - pose.right_eye.x, found.RightY - pose.right_eye.y),
                                      std::hypot(found.LeftX - pose.left_eye.x, found.LeftY - pose.left_eye.y));
        std::printf("%s: pupils %.1f %.1f %.1f %.1f, off by %.1f px\n", file.c_str(), found.RightX, found.RightY,
                    found.LeftX, found.LeftY, error);
        return error <= 0.05 * kDistance ? 0 : 1;
    }
    std::fprintf(stderr, "the eye finder at %s found no eyes in painted faces\n", file.c_str());
    return 1;
}
