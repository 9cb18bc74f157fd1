/*
 * Builds random drawn faces for testing and tuning the likeness, along with the classes a person
 * would name for each face, and turns them into JPEG photos with known pupil positions. Generator
 * owns one mt19937, so for a given seed the order of its calls fixes every face and photo it
 * makes. NewPerson draws faces until one differs from every star of the same gender in skin class,
 * hair class, hair style, glasses and beard. ClassOf sorts a colour into a class by finding the
 * nearest listed tone in CIELAB. Shoot places the pupils, renders the style and encodes it.
 */
#pragma once
// Drawn people for judging and tuning the likeness: random faces that are
// none of the stars, with the classes a person would name (skin tone, hair
// colour, glasses) known from how each face was drawn.
#include <algorithm>
#include <cmath>
#include <numbers>
#include <random>
#include <string>
#include <vector>

#include "server/face_attributes.h"
#include "server/imaging/face_painter.h"
#include "server/imaging/face_style.h"
#include "server/imaging/jpeg_codec.h"
#include "server/imaging/star_roster.h"

namespace synthetic {

namespace vs = velmora::server;

// cls is the index into kSkinClassNames or kHairClassNames, depending on which list the tone
// belongs to.
struct Tone {
    unsigned hex;
    int cls;
};

// The skin tones the stars are drawn with and their class: 0 light, 1 medium, 2 dark.
inline const std::vector<Tone>& SkinTones() {
    // The function-local static is built once, on first call, and every caller shares that one
    // vector.
    static const std::vector<Tone> t = {{0xF2D4C2, 0}, {0xEBC2A4, 0}, {0xE0AE8A, 0}, {0xCDA27A, 1},
                                        {0xB9865C, 1}, {0x95603E, 2}, {0x6E4329, 2}, {0x573420, 2}};
    return t;
}
// Hair colours: 0 dark, 1 fair, 2 red, 3 grey, 4 pink (vs::HairColour order).
inline const std::vector<Tone>& HairTones() {
    // Draw's weighted hair tables name tones by their index in this list, so reordering it changes
    // which colours those weights pick.
    static const std::vector<Tone> t = {{0x1D1714, 0}, {0x3A2518, 0}, {0x6B4529, 0}, {0x8A3A20, 2},
                                        {0xB9602E, 2}, {0xD8B46E, 1}, {0xEADFC6, 1}, {0x9C9893, 3},
                                        {0xD6D4D0, 3}, {0xD98BA6, 4}, {0xA88A5A, 1}};
    return t;
}
inline const char* const kSkinClassNames[] = {"light", "medium", "dark"};
inline const char* const kHairClassNames[] = {"dark", "fair", "red", "grey", "pink"};

// Converts sRGB to CIELAB: it undoes the gamma, goes through XYZ with X and Z divided by the white
// point, then applies the Lab curve. For example, 255,255,255 becomes L 100 with a and b near 0.
inline vs::LabColour LabOf(vs::Colour c) {
    auto lin = [](double v) {
        v /= 255;
        return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    };
    const double r = lin(c.r), g = lin(c.g), b = lin(c.b);
    const double x = (0.412453 * r + 0.357580 * g + 0.180423 * b) / 0.950456;
    const double y = 0.212671 * r + 0.715160 * g + 0.072169 * b;
    const double z = (0.019334 * r + 0.119193 * g + 0.950227 * b) / 1.088754;
    // The linear branch below the threshold avoids the cube root's steep slope near zero.
    auto f = [](double t) { return t > 0.008856 ? std::cbrt(t) : 7.787 * t + 16.0 / 116; };
    return {116 * f(y) - 16, 500 * (f(x) - f(y)), 200 * (f(y) - f(z))};
}

// The class of the named tone nearest to a drawn colour.
inline int ClassOf(vs::Colour c, const std::vector<Tone>& tones) {
    // On a tie the earlier tone wins, because the test is strict. An empty list yields class 0.
    double best = 1e9;
    int cls = 0;
    for (const Tone& t : tones) {
        const double d = vs::DeltaE(LabOf(c), LabOf(vs::Hex(t.hex)));
        if (d < best) best = d, cls = t.cls;
    }
    return cls;
}

inline int SkinClass(const vs::FaceStyle& s) { return ClassOf(s.skin, SkinTones()); }
inline int HairClass(const vs::FaceStyle& s) { return ClassOf(s.hair, HairTones()); }
inline bool Glasses(const vs::FaceStyle& s) { return s.glasses != vs::GlassesStyle::None; }

struct Person {
    vs::FaceStyle style;
    int gender = 0;
};

class Generator {
public:
    // The same seed always replays the same faces, as long as the calls come in the same order.
    explicit Generator(unsigned seed) : rng_(seed) {}

    double Uniform(double a, double b) { return std::uniform_real_distribution<double>(a, b)(rng_); }
    int Int(int a, int b) { return std::uniform_int_distribution<int>(a, b)(rng_); }
    bool Chance(double p) { return Uniform(0, 1) < p; }
    // The weights do not need to sum to 1. With {a,1},{b,3}, r lies in [0,4); r=2.5 leaves 1.5
    // after a and -1.5 after b, so b is returned. back() covers rounding that keeps r above zero.
    template <class T>
    T Pick(const std::vector<std::pair<T, double>>& weighted) {
        double total = 0;
        for (const auto& [v, w] : weighted) total += w;
        double r = Uniform(0, total);
        for (const auto& [v, w] : weighted)
            if ((r -= w) <= 0) return v;
        return weighted.back().first;
    }
    // Each channel moves by a whole number in [-by, by] and is clamped to 0..255.
    vs::Colour Jitter(vs::Colour c, int by) {
        auto j = [&](float v) { return std::clamp(v + static_cast<float>(Int(-by, by)), 0.0f, 255.0f); };
        return {j(c.r), j(c.g), j(c.b)};
    }
    vs::Colour RandomColour(int lo, int hi) {
        return {static_cast<float>(Int(lo, hi)), static_cast<float>(Int(lo, hi)), static_cast<float>(Int(lo, hi))};
    }

    // A new face whose look (skin, hair colour, hair style, glasses, beard)
    // matches no star of the same gender.
    Person NewPerson() {
        for (;;) {
            Person p = Draw();
            bool taken = false;
            for (const auto& star : vs::StarRoster()) {
                const vs::FaceStyle& s = star.style;
                // The check compares classes rather than exact colours, so a slightly different
                // skin or hair shade of the same class still counts as taken.
                taken |= star.gender == p.gender && SkinClass(s) == SkinClass(p.style) &&
                         HairClass(s) == HairClass(p.style) && s.hair_style == p.style.hair_style &&
                         s.glasses == p.style.glasses && s.beard == p.style.beard;
            }
            if (!taken) return p;
        }
    }

private:
    Person Draw() {
        Person p;
        p.gender = Int(0, 1);
        vs::FaceStyle& s = p.style;
        // The hair weighting uses the class of the listed tone before jitter, while NewPerson
        // classifies the jittered colour.
        const int tone = Int(0, static_cast<int>(SkinTones().size()) - 1);
        s.skin = Jitter(vs::Hex(SkinTones()[tone].hex), 5);
        const int skin_class = SkinTones()[tone].cls;
        // Hair colour goes with skin tone as it does among people.
        std::vector<std::pair<int, double>> hair;
        // The first number of each pair is an index into HairTones, and the second is its weight.
        if (skin_class == 2) hair = {{0, 5}, {1, 3}, {2, 1}, {7, 1}};
        else if (skin_class == 1) hair = {{0, 3.5}, {1, 2.5}, {2, 1.5}, {7, 1}, {3, 0.5}, {5, 0.5}, {8, 0.5}};
        else hair = {{0, 1}, {1, 2}, {2, 1.5}, {3, 1}, {4, 1}, {5, 1.5}, {6, 0.5}, {7, 0.5}, {8, 0.5}, {10, 0.5}};
        // Only gender 1 can get the pink tone, index 9.
        if (p.gender == 1) hair.push_back({9, 0.3});
        s.hair = Jitter(vs::Hex(HairTones()[Pick(hair)].hex), 6);
        const vs::Colour irises[] = {vs::Hex(0x5B3A1E), vs::Hex(0x35210F), vs::Hex(0x80652E), vs::Hex(0x4E7B45),
                                     vs::Hex(0x4A7DB5), vs::Hex(0x7C8B98), vs::Hex(0xA16E26)};
        s.iris = irises[Int(0, 6)];
        s.lips = vs::Mix(s.skin, vs::Hex(0xB04850), static_cast<float>(Uniform(0.35, 0.55)));
        s.clothes = RandomColour(20, 230);
        s.background = RandomColour(190, 245);
        // The lower background is the background scaled to 84%.
        s.background_low = vs::Scale(s.background, 0.84f);
        s.face_width = Uniform(1.82, 2.14);
        s.chin = Uniform(2.85, 3.25);
        s.jaw = Uniform(1.6, 4.0);
        s.jaw_taper = Uniform(0.2, 0.45);
        using H = vs::HairStyle;
        if (p.gender == 0)
            s.hair_style = Pick<H>({{H::Bald, 0.6}, {H::Buzz, 1}, {H::Crop, 2}, {H::SidePart, 1.5}, {H::Quiff, 1},
                                    {H::Spiky, 1}, {H::SlickedBack, 1}, {H::Curly, 1}, {H::Bun, 0.3}, {H::Bob, 0.3}});
        else
            s.hair_style = Pick<H>({{H::Bob, 1.5}, {H::LongStraight, 2}, {H::LongWavy, 1.5}, {H::Curly, 1},
                                    {H::Bun, 1}, {H::SidePart, 0.7}, {H::Spiky, 0.4}, {H::SlickedBack, 0.5},
                                    {H::Buzz, 0.3}});
        s.hairline = Uniform(-1.7, -1.2);
        // Curly hair gets a wider volume range than the other styles.
        s.hair_volume = s.hair_style == H::Curly ? Uniform(0.1, 0.65) : Uniform(0.1, 0.45);
        s.eye_width = Uniform(0.44, 0.5);
        s.eye_open = Uniform(0.15, 0.23);
        s.eye_tilt = Uniform(0, 0.08);
        s.lashes = p.gender == 1 && Chance(0.85);
        s.brow_weight = p.gender == 0 ? Uniform(0.08, 0.13) : Uniform(0.06, 0.11);
        s.brow_arch = Uniform(0.05, 0.22);
        s.brow_tilt = Uniform(-0.08, 0.1);
        s.nose_width = Uniform(0.26, 0.42);
        s.nose_length = Uniform(1.45, 1.6);
        s.mouth_width = Uniform(0.75, 0.86);
        s.smile = Uniform(0, 0.17);
        // Teeth can only show when the smile is above 0.12, and then 60% of the time.
        s.teeth = s.smile > 0.12 && Chance(0.6);
        s.upper_lip = Uniform(0.1, 0.14);
        s.lower_lip = Uniform(0.15, 0.2);
        using B = vs::BeardStyle;
        // Only gender 0 can have a beard.
        s.beard = p.gender == 0 ? Pick<B>({{B::None, 4.5}, {B::Stubble, 1.5}, {B::Moustache, 1.2}, {B::Goatee, 1},
                                           {B::Full, 1.8}})
                                : B::None;
        // 25% of faces get glasses, split evenly between round and square.
        s.glasses = Chance(0.25) ? (Chance(0.5) ? vs::GlassesStyle::Round : vs::GlassesStyle::Square)
                                 : vs::GlassesStyle::None;
        const vs::Colour frames[] = {vs::Hex(0x1B1B1B), vs::Hex(0x7A5A2A), vs::Hex(0xC9A227), vs::Hex(0xB23A48),
                                     vs::Hex(0x2A3A5A), vs::Hex(0x222222)};
        s.frame = frames[Int(0, 5)];
        // Picks one of the first four Neckline values by number.
        s.neckline = static_cast<vs::Neckline>(Int(0, 3));
        s.freckles = skin_class == 0 && Chance(0.15);
        s.earrings = p.gender == 1 && Chance(0.4);
        s.blush = Chance(0.15);
        s.mole = Chance(0.1);
        return p;
    }

    std::mt19937 rng_;
};

// A photo of a face: its size, where the pupils are and the JPEG bytes.
struct Photo {
    int width = 0, height = 0;
    vs::PointF right, left;  // true pupils
    int quality = 90;
    std::string jpeg;
};

// Drawn `width` px wide (4:5), tilted by up to `max_tilt` degrees, pupils
// `eye_share` of the width apart.
inline Photo Shoot(Generator& g, const vs::FaceStyle& style, int width, double max_tilt, double eye_share,
                   int quality) {
    Photo p;
    p.width = width;
    // Integer arithmetic: a width of 400 gives a height of 500, and 401 gives 501.
    p.height = width * 5 / 4;
    p.quality = quality;
    // The random tilt is drawn in degrees and turned into radians. eyes is the pupil distance in
    // pixels.
    const double eyes = width * eye_share, tilt = g.Uniform(-max_tilt, max_tilt) * std::numbers::pi / 180;
    const double mx = width / 2.0 + g.Uniform(-0.05, 0.05) * width, my = p.height * g.Uniform(0.38, 0.45);
    // The pupils sit symmetrically about (mx, my) along the tilted line. With width 400, eye_share
    // 0.3 and no tilt, they are 120 px apart, at mx-60 and mx+60.
    p.right = {mx - eyes / 2 * std::cos(tilt), my - eyes / 2 * std::sin(tilt)};
    p.left = {mx + eyes / 2 * std::cos(tilt), my + eyes / 2 * std::sin(tilt)};
    const vs::RgbImage img = vs::RenderFace(style, p.width, p.height, vs::FacePose{p.right, p.left}, 1);
    // The stored pupils are the drawn positions. The JPEG's loss at this quality is not reflected
    // in them.
    p.jpeg = vs::EncodeJpeg(img, quality);
    return p;
}

}  // namespace synthetic
