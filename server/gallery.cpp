/*
 * Builds the star gallery from the compiled-in portraits and the star roster, and ranks stars by
 * likeness to a face profile. LoadGallery checks that the portrait count and order match the
 * roster. It then sends each star's drawing through NormalisePhoto and DescribeProfile, as an
 * upload would go. RankStars and FindStar only read gallery.stars, so they see stars only after a
 * load has filled it.
 */
#include "server/gallery.h"

#include <algorithm>
#include <cmath>

#include "server/face_normaliser.h"
#include "server/gallery_portraits.h"
#include "server/imaging/star_roster.h"

namespace velmora::server {

bool LoadGallery(Gallery& gallery, std::string* error) {
    // Cleared first so that a repeated load does not mix in earlier stars. On failure the gallery
    // keeps the stars that were loaded before the failing one.
    gallery.stars.clear();
    const auto& roster = StarRoster();
    if (roster.size() != kEmbeddedPortraitCount) {
        if (error) *error = "the compiled-in portraits do not match the star roster";
        return false;
    }
    // EyeMarks holds integers, so the drawing's eye points are truncated toward zero.
    const EyeMarks marks{static_cast<int>(kStarDrawingRightEye.x), static_cast<int>(kStarDrawingRightEye.y),
                         static_cast<int>(kStarDrawingLeftEye.x), static_cast<int>(kStarDrawingLeftEye.y)};
    for (std::size_t i = 0; i < roster.size(); ++i) {
        const EmbeddedPortrait& p = kEmbeddedPortraits[i];
        GalleryStar star;
        star.slug = roster[i].slug;
        star.name = roster[i].name;
        star.gender = roster[i].gender;
        // Both views point into the compiled-in arrays; no bytes are copied.
        star.jpeg = std::string_view(reinterpret_cast<const char*>(p.jpeg), p.size);
        star.drawing = std::string_view(reinterpret_cast<const char*>(p.drawing), p.drawing_size);
        if (star.slug != p.slug) {
            if (error) *error = "portrait order differs from the roster at " + star.slug;
            return false;
        }
        // The drawing goes through exactly the path of an upload, so the
        // drawing sent as a photo meets the star's profile unchanged.
        const NormalisedFace face = NormalisePhoto(star.drawing, marks);
        if (face.problem != PhotoProblem::None) {
            if (error) *error = "cannot read the drawing of " + star.slug;
            return false;
        }
        // No jitter for stars: only an upload's profile carries the jittered descriptors.
        star.profile = DescribeProfile(face, false);
        gallery.stars.push_back(std::move(star));
    }
    return true;
}

FaceProfile DescribeProfile(const NormalisedFace& face, bool with_jitter) {
    FaceProfile p;
    p.texture = DescribeFace(face.face);
    if (with_jitter)
        for (const GreyImage& g : face.jittered) p.jittered.push_back(DescribeFace(g));
    p.attributes = MeasureAttributes(face.attributes);
    return p;
}

std::vector<StarMatch> RankStars(const Gallery& gallery, const FaceProfile& face, int gender, std::size_t count,
                                 const LikenessWeights& weights) {
    std::vector<StarMatch> all;
    // Each match keeps the star's index, so callers can reach the star in gallery.stars. Stars of
    // any other gender are left out.
    for (std::size_t i = 0; i < gallery.stars.size(); ++i)
        if (gallery.stars[i].gender == gender)
            all.push_back({i, LikenessDistance(face, gallery.stars[i].profile, weights)});
    // Ties keep gallery order, so the ranking never depends on the sort.
    std::stable_sort(all.begin(), all.end(),
                     [](const StarMatch& a, const StarMatch& b) { return a.distance < b.distance; });
    // If there are fewer matches than count, all of them are returned; a count of zero returns
    // none.
    if (all.size() > count) all.resize(count);
    return all;
}

const GalleryStar* FindStar(const Gallery& gallery, std::string_view slug) {
    // Linear search; if two stars share a slug, the first one is returned.
    for (const auto& s : gallery.stars)
        if (s.slug == slug) return &s;
    return nullptr;
}

}  // namespace velmora::server
