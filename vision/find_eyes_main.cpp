// velmora-find-eyes [--cascades DIR] PHOTO.jpg
// Prints the two pupils of the face in the photo as
// "RIGHT_X RIGHT_Y LEFT_X LEFT_Y" (photo pixels, the portrait's right eye
// first: the one on the viewer's left) or "none"; exit 0 either way.
// Exit 2 for a photo that cannot be read (or a wrong command line), exit 1
// when the finder itself cannot be loaded.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "vision/eye_finder.h"

using namespace velmora::vision;

int main(int argc, char** argv) {
    std::string cascades, photo;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--cascades") == 0 && i + 1 < argc) {
            cascades = argv[++i];
        } else if (photo.empty() && argv[i][0] != '-') {
            photo = argv[i];
        } else {
            photo.clear();
            break;
        }
    }
    if (photo.empty()) {
        std::fprintf(stderr, "usage: velmora-find-eyes [--cascades DIR] PHOTO.jpg\n");
        return 2;
    }

    EyeFinder finder = LoadEyeFinder(cascades);
    const EyeFinding found = FindEyes(finder, photo);
    switch (found.Status) {
    case EyeSearchStatus::Found:
        std::printf("%ld %ld %ld %ld\n", std::lround(found.RightX), std::lround(found.RightY),
                    std::lround(found.LeftX), std::lround(found.LeftY));
        return 0;
    case EyeSearchStatus::NotFound:
        std::printf("none\n");
        return 0;
    case EyeSearchStatus::Unreadable:
        std::fprintf(stderr, "velmora-find-eyes: cannot read %s as a JPEG photo: %s\n", photo.c_str(),
                     found.Error.c_str());
        return 2;
    case EyeSearchStatus::Failed:
        break;
    }
    std::fprintf(stderr, "velmora-find-eyes: %s\n", found.Error.c_str());
    return 1;
}
