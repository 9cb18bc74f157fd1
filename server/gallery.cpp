#include "server/gallery.h"

#include <algorithm>
#include <cmath>

#include "server/face_normaliser.h"
#include "server/gallery_portraits.h"
#include "server/imaging/star_roster.h"

namespace velmora::server {

bool LoadGallery(Gallery& gallery, std::string* error) {
    gallery.stars.clear();
    const auto& roster = StarRoster();
    if (roster.size() != kEmbeddedPortraitCount) {
        if (error) *error = "the compiled-in portraits do not match the star roster";
        return false;
    }
    const EyeMarks marks{static_cast<int>(kStarRightEye.x), static_cast<int>(kStarRightEye.y),
                         static_cast<int>(kStarLeftEye.x), static_cast<int>(kStarLeftEye.y)};
    for (std::size_t i = 0; i < roster.size(); ++i) {
        const EmbeddedPortrait& p = kEmbeddedPortraits[i];
        GalleryStar star;
        star.slug = roster[i].slug;
        star.name = roster[i].name;
        star.gender = roster[i].gender;
        star.jpeg = std::string_view(reinterpret_cast<const char*>(p.jpeg), p.size);
        if (star.slug != p.slug) {
            if (error) *error = "portrait order differs from the roster at " + star.slug;
            return false;
        }
        // The gallery goes through exactly the path of an upload, so a star's
        // own portrait sent as a photo meets its descriptor unchanged.
        const NormalisedFace face = NormalisePhoto(star.jpeg, marks);
        if (face.problem != PhotoProblem::None) {
            if (error) *error = "cannot read the portrait of " + star.slug;
            return false;
        }
        star.descriptor = DescribeFace(face.face);
        gallery.stars.push_back(std::move(star));
    }
    return true;
}

std::vector<StarMatch> RankStars(const Gallery& gallery, const FaceDescriptor& face, int gender,
                                 std::size_t count) {
    std::vector<StarMatch> all;
    for (std::size_t i = 0; i < gallery.stars.size(); ++i)
        if (gallery.stars[i].gender == gender) all.push_back({i, FaceDistance(face, gallery.stars[i].descriptor)});
    // Ties keep gallery order, so the ranking never depends on the sort.
    std::stable_sort(all.begin(), all.end(),
                     [](const StarMatch& a, const StarMatch& b) { return a.distance < b.distance; });
    if (all.size() > count) all.resize(count);
    return all;
}

const GalleryStar* FindStar(const Gallery& gallery, std::string_view slug) {
    for (const auto& s : gallery.stars)
        if (s.slug == slug) return &s;
    return nullptr;
}

int LikenessPercent(double distance) {
    // A new photo of a drawn star lies about 5 to 15 from it, other stars
    // 17 and more; real photos lie further from every drawing.
    constexpr double kScale = 40.0;
    if (!(distance >= 0)) return 0;
    return static_cast<int>(std::lround(100.0 * std::exp(-distance / kScale)));
}

}  // namespace velmora::server
