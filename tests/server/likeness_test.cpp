// What the likeness sees of a face (skin, hair, glasses, beard), the line
// that explains a match, and matches that survive pupil marks a little off.
#include <gtest/gtest.h>

#include <string>

#include "server/face_align.h"
#include "server/face_attributes.h"
#include "server/face_normaliser.h"
#include "server/gallery.h"
#include "server/imaging/face_painter.h"
#include "server/imaging/jpeg_codec.h"
#include "server/imaging/star_roster.h"
#include "server/likeness.h"
#include "tests/server/server_test_support.h"

namespace vs = velmora::server;
using vs::PointF;

namespace {

// The face is drawn at the attribute frame's size, with its pupils at that frame's eye positions,
// so the measurement skips alignment.
vs::FaceAttributes Measured(const vs::FaceStyle& style) {
    // Drawn straight into the attribute frame, as alignment would leave it.
    return vs::MeasureAttributes(vs::RenderFace(style, vs::kAttributeWidth, vs::kAttributeHeight,
                                                vs::FacePose{vs::kAttributeRightEye, vs::kAttributeLeftEye}, 2));
}

// Only skin, hair, the three style choices and lips are set here. Lips are the skin colour mixed
// with a fixed red by 0.45, and frames are set by the test loop.
vs::FaceStyle Look(unsigned skin, unsigned hair, vs::HairStyle hair_style, vs::GlassesStyle glasses,
                   vs::BeardStyle beard) {
    vs::FaceStyle s;
    s.skin = vs::Hex(skin);
    s.hair = vs::Hex(hair);
    s.hair_style = hair_style;
    s.glasses = glasses;
    s.beard = beard;
    s.lips = vs::Mix(s.skin, vs::Hex(0xB04850), 0.45f);
    return s;
}

}  // namespace

TEST(FaceAttributes, ReadSkinHairGlassesAndBeardAsDrawn) {
    using H = vs::HairStyle;
    using G = vs::GlassesStyle;
    using B = vs::BeardStyle;
    struct Case {
        const char* what;
        vs::FaceStyle style;
        vs::SkinTone skin;
        bool hair;
        vs::HairColour colour;
        bool glasses, beard, moustache;
    };
    const Case cases[] = {
        {"fair skin, blond crop", Look(0xEBC2A4, 0xD8B46E, H::Crop, G::None, B::None), vs::SkinTone::Light, true,
         vs::HairColour::Fair, false, false, false},
        {"deep skin, black curls, round glasses, full beard", Look(0x6E4329, 0x1D1714, H::Curly, G::Round, B::Full),
         vs::SkinTone::Dark, true, vs::HairColour::Dark, true, true, true},
        {"tan skin, red side part, square red frames, moustache",
         Look(0xB9865C, 0xB9602E, H::SidePart, G::Square, B::Moustache), vs::SkinTone::Medium, true,
         vs::HairColour::Red, true, false, true},
        {"olive skin, bald with a grey fringe", Look(0xCDA27A, 0x9C9893, H::Bald, G::None, B::None),
         vs::SkinTone::Medium, false, vs::HairColour::Grey, false, false, false},
        {"porcelain skin, long silver hair, gold frames", Look(0xF2D4C2, 0xD6D4D0, H::LongStraight, G::Round, B::None),
         vs::SkinTone::Light, true, vs::HairColour::Grey, true, false, false},
        {"brown skin, pink bob", Look(0x95603E, 0xD98BA6, H::Bob, G::None, B::None), vs::SkinTone::Dark, true,
         vs::HairColour::Pink, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        vs::FaceStyle style = c.style;
        // Glasses get a frame colour chosen by the expected skin tone, matching the cases' gold
        // frames on light skin and red frames otherwise.
        if (style.glasses != G::None) style.frame = vs::Hex(c.skin == vs::SkinTone::Light ? 0xC9A227 : 0xB23A48);
        const vs::FaceAttributes a = Measured(style);
        EXPECT_EQ(vs::SkinToneOf(a.skin), c.skin) << "L* " << a.skin.l;
        EXPECT_EQ(vs::HasHair(a), c.hair) << "hair amount " << a.hair_amount;
        // Hair colour is checked only where hair is expected, so the Grey given for the bald case
        // is never compared.
        if (c.hair) {
            EXPECT_EQ(vs::HairColourOf(a.hair), c.colour) << "hair L* " << a.hair.l << " a* " << a.hair.a << " b* " << a.hair.b;
        }
        EXPECT_EQ(vs::WearsGlasses(a), c.glasses) << "glasses " << a.glasses;
        EXPECT_EQ(vs::HasBeard(a), c.beard) << "beard " << a.beard;
        EXPECT_EQ(vs::HasMoustache(a), c.moustache) << "moustache " << a.moustache;
    }
}

TEST(Resemblance, NamesWhatBothFacesShareAndNothingElse) {
    vs::FaceAttributes dark_glasses;
    // These are L*, a*, b* values, the same fields that the attribute test prints.
    dark_glasses.skin = {45, 18, 28};
    dark_glasses.hair = {12, 2, 3};
    dark_glasses.hair_amount = 0.9;
    dark_glasses.glasses = 1;
    dark_glasses.face_width = 1.6;
    // pale_blond starts as a copy, so it keeps hair_amount 0.9 and changes skin, hair, glasses,
    // beard, moustache and face width.
    vs::FaceAttributes pale_blond = dark_glasses;
    pale_blond.skin = {86, 7, 13};
    pale_blond.hair = {72, 3, 36};
    pale_blond.glasses = 0;
    pale_blond.beard = pale_blond.moustache = 1;
    pale_blond.face_width = 2.3;
    vs::FaceAttributes bald_beard = pale_blond;
    bald_beard.hair_amount = 0.05;
    vs::FaceAttributes near_dark = dark_glasses;
    // near_dark differs from dark_glasses only by a few units of skin colour (45, 18, 28 against
    // 48, 17, 26), so the skin counts as shared.
    near_dark.skin = {48, 17, 26};
    struct Case {
        const char* what;
        vs::FaceAttributes you, star;
        std::string line;
    };
    // The expected lines put skin first, then hair, then glasses or beard. When nothing is shared,
    // a fixed line about the eyes, nose and mouth is given. pale_blond also has a moustache, yet
    // its line names only the beard.
    const Case cases[] = {
        {"skin, hair and glasses shared", dark_glasses, near_dark, "similar skin tone, dark hair, both wear glasses"},
        {"hair and beard shared", pale_blond, pale_blond, "similar skin tone, fair hair, both have a beard"},
        {"nothing shared", dark_glasses, bald_beard, "alike around the eyes, nose and mouth"},
        {"both nearly bald", bald_beard, bald_beard, "similar skin tone, little hair on top, both have a beard"},
    };
    for (const Case& c : cases) EXPECT_EQ(vs::Resemblance(c.you, c.star), c.line) << c.what;
}

TEST(LikenessPercent, FallsSteadilyWithDistanceTheSameForEveryUpload) {
    EXPECT_EQ(vs::LikenessPercent(0), 100);
    int last = 100;
    // A clearly larger distance gives a clearly lower figure.
    for (double d = 10; d <= 100; d += 10) {
        const int p = vs::LikenessPercent(d);
        EXPECT_LE(p, last - 2) << d;
        last = p;
    }
    EXPECT_EQ(vs::LikenessPercent(-1), 0);
}

class LikenessGalleryTest : public ::testing::Test {
protected:
    // The gallery is loaded once for the whole suite and shared by every test in it.
    static void SetUpTestSuite() {
        std::string error;
        ASSERT_TRUE(vs::LoadGallery(gallery_, &error)) << error;
    }
    static vs::Gallery gallery_;
};
vs::Gallery LikenessGalleryTest::gallery_;

// A star's own 128 px portrait with both pupil marks 3 px off: still that
// star first, and still clearly alike.
TEST_F(LikenessGalleryTest, AStarsPortraitMarkedThreePixelsOffStillFindsTheStar) {
    struct Offset {
        int rx, ry, lx, ly;
    };
    // The first three offsets move the two marks in opposite directions, changing the distance
    // between them by 6 px or tilting the line between them. The last two shift both marks the
    // same way.
    const Offset offsets[] = {{3, 0, -3, 0}, {0, 3, 0, -3}, {-2, -2, 2, 2}, {3, 0, 3, 0}, {0, -3, 0, -3}};
    // Every fifth star is tried (indices 0, 5, 10, and so on), each with all five offsets.
    for (std::size_t i = 0; i < gallery_.stars.size(); i += 5) {
        const vs::GalleryStar& star = gallery_.stars[i];
        for (const Offset& o : offsets) {
            SCOPED_TRACE(star.slug + " offset " + std::to_string(o.rx) + "," + std::to_string(o.ry) + " " +
                         std::to_string(o.lx) + "," + std::to_string(o.ly));
            const vs::EyeMarks marks{static_cast<int>(vs::kStarRightEye.x) + o.rx,
                                     static_cast<int>(vs::kStarRightEye.y) + o.ry,
                                     static_cast<int>(vs::kStarLeftEye.x) + o.lx,
                                     static_cast<int>(vs::kStarLeftEye.y) + o.ly};
            const vs::NormalisedFace face = vs::NormalisePhoto(star.jpeg, marks);
            ASSERT_EQ(face.problem, vs::PhotoProblem::None);
            const auto ranked = vs::RankStars(gallery_, vs::DescribeProfile(face, true), star.gender, 3);
            ASSERT_EQ(ranked.size(), 3u);
            EXPECT_EQ(gallery_.stars[ranked[0].star].slug, star.slug);
            // The best match's distance must still convert to at least 60 percent.
            EXPECT_GE(vs::LikenessPercent(ranked[0].distance), 60);
        }
    }
}
