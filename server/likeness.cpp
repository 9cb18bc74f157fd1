/*
 * Scores an upload against one star, turns that score into the percentage shown, and words what
 * two faces share. LikenessDistance adds w.texture times TextureDistance to AttributeDistance.
 * TextureDistance is the best over the upload's own and jittered descriptors.
 */
#include "server/likeness.h"

#include <algorithm>
#include <cmath>

namespace velmora::server {

const LikenessWeights& DefaultLikenessWeights() {
    static const LikenessWeights weights;
    return weights;
}

// With no jittered descriptors, the plain texture distance is the result.
double TextureDistance(const FaceProfile& upload, const FaceDescriptor& star) {
    double best = FaceDistance(upload.texture, star);
    for (const FaceDescriptor& d : upload.jittered) best = std::min(best, FaceDistance(d, star));
    return best;
}

double AttributeDistance(const FaceAttributes& a, const FaceAttributes& b, const LikenessWeights& w) {
    double d = w.skin * DeltaE(a.skin, b.skin);
    // Hair colour counts as far as both have hair to show it.
    const double shown = std::min(a.hair_amount, b.hair_amount);
    d += w.hair * shown * DeltaE(a.hair, b.hair);
    d += w.hair_amount * std::fabs(a.hair_amount - b.hair_amount);
    d += w.glasses * std::fabs(a.glasses - b.glasses);
    d += w.beard * std::fabs(a.beard - b.beard);
    d += w.moustache * std::fabs(a.moustache - b.moustache);
    d += w.face_width * std::fabs(a.face_width - b.face_width);
    return d;
}

double LikenessDistance(const FaceProfile& upload, const FaceProfile& star, const LikenessWeights& w) {
    return w.texture * TextureDistance(upload, star.texture) + AttributeDistance(upload.attributes, star.attributes, w);
}

int LikenessPercent(double distance) {
    constexpr double kScale = 40.0;
    // The test is written as !(distance >= 0) so that NaN, like a negative distance, gives 0.
    // Distance 0 gives 100, and 40 gives 100 * e^-1, rounded to 37.
    if (!(distance >= 0)) return 0;
    return static_cast<int>(std::lround(100.0 * std::exp(-distance / kScale)));
}

// The face width is left out: where hair or a beard meets the cheek it is
// read too roughly to be named.
std::string Resemblance(const FaceAttributes& you, const FaceAttributes& star) {
    std::vector<std::string> alike;
    if (DeltaE(you.skin, star.skin) < 10) alike.push_back("similar skin tone");
    if (HasHair(you) && HasHair(star)) {
        if (HairColourOf(you.hair) == HairColourOf(star.hair))
            alike.push_back(std::string(HairColourWord(HairColourOf(you.hair))) + " hair");
    } else if (!HasHair(you) && !HasHair(star)) {
        alike.push_back("little hair on top");
    }
    if (WearsGlasses(you) && WearsGlasses(star)) alike.push_back("both wear glasses");
    if (HasBeard(you) && HasBeard(star)) alike.push_back("both have a beard");
    else if (HasMoustache(you) && HasMoustache(star)) alike.push_back("both have a moustache");
    // Beard is checked before moustache, so bearded pairs are not also said to share a moustache.
    // With no shared trait a fixed line is used, and more than three traits are cut to the first
    // three.
    if (alike.empty()) return "alike around the eyes, nose and mouth";
    if (alike.size() > 3) alike.resize(3);
    std::string line;
    for (const std::string& part : alike) line += (line.empty() ? "" : ", ") + part;
    return line;
}

}  // namespace velmora::server
