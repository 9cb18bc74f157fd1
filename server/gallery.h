#pragma once
// The star gallery: the fictional stars with their portraits (compiled into
// the server) and face profiles (measured once at start-up from a larger
// drawing of each), and the ranking of stars by likeness to a face.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "server/face_normaliser.h"
#include "server/likeness.h"

namespace velmora::server {

struct GalleryStar {
    std::string slug;  // picture served as /stars/<slug>.jpg
    std::string name;
    int gender = 0;
    std::string_view jpeg;     // 128 x 128 portrait, pupils at known points
    std::string_view drawing;  // the larger drawing, pupils at known points
    FaceProfile profile;
};

struct Gallery {
    std::vector<GalleryStar> stars;
};

// Builds the gallery from the compiled-in portraits; false (with a reason) if
// a portrait cannot be read, which means a broken build.
bool LoadGallery(Gallery& gallery, std::string* error);

struct StarMatch {
    std::size_t star = 0;  // index into Gallery::stars
    double distance = 0;
};

// The `count` stars of the gender nearest to the face, nearest first.
std::vector<StarMatch> RankStars(const Gallery& gallery, const FaceProfile& face, int gender, std::size_t count,
                                 const LikenessWeights& weights = DefaultLikenessWeights());

// The profile of an aligned face; an upload's profile also holds the
// jittered alignments.
FaceProfile DescribeProfile(const NormalisedFace& face, bool with_jitter);

const GalleryStar* FindStar(const Gallery& gallery, std::string_view slug);

}  // namespace velmora::server
