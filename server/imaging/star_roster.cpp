/*
 * Builds a fixed list of StarProfile entries, each made of a slug, a display name, a gender
 * constant and a FaceStyle. Each entry starts from Base, which sets the skin, hair, iris, clothes
 * and background colours and derives the lips and the lower background shade. The entry then
 * overrides individual FaceStyle fields, both the face-unit measures and the enum styles.
 * MakeRoster runs once, from StarRoster's function-local static, and every caller shares that one
 * vector read-only.
 */
#include "server/imaging/star_roster.h"

namespace velmora::server {
namespace {

// Skin, hair and eye colours the looks are mixed from.
const Colour kPorcelain = Hex(0xF2D4C2), kLight = Hex(0xEBC2A4), kWarm = Hex(0xE0AE8A),
             kOlive = Hex(0xCDA27A), kTan = Hex(0xB9865C), kBrown = Hex(0x95603E),
             kDeep = Hex(0x6E4329), kDeepest = Hex(0x573420);
const Colour kBlack = Hex(0x1D1714), kDarkBrown = Hex(0x3A2518), kBrownHair = Hex(0x6B4529),
             kAuburn = Hex(0x8A3A20), kGinger = Hex(0xB9602E), kBlond = Hex(0xD8B46E),
             kPlatinum = Hex(0xEADFC6), kGrey = Hex(0x9C9893), kSilver = Hex(0xD6D4D0),
             kRose = Hex(0xD98BA6);
const Colour kEyeBrown = Hex(0x5B3A1E), kEyeDark = Hex(0x35210F), kEyeHazel = Hex(0x80652E),
             kEyeGreen = Hex(0x4E7B45), kEyeBlue = Hex(0x4A7DB5), kEyeGrey = Hex(0x7C8B98),
             kEyeAmber = Hex(0xA16E26);

// Takes the background as a packed hex value and makes background_low from it scaled by 0.84. The
// lips are blended from the skin and a fixed tint at 0.45, so each skin gets its own lip shade
// unless an entry assigns lips afterwards.
FaceStyle Base(Colour skin, Colour hair, Colour iris, Colour clothes, unsigned bg) {
    FaceStyle s;
    s.skin = skin;
    s.hair = hair;
    s.iris = iris;
    s.clothes = clothes;
    s.background = Hex(bg);
    s.background_low = Scale(Hex(bg), 0.84f);
    s.lips = Mix(skin, Hex(0xB04850), 0.45f);
    return s;
}

// Entries are pushed in the order written, so the vector's order follows the blocks below; each
// block scopes its own s and starts again from Base.
std::vector<StarProfile> MakeRoster() {
    std::vector<StarProfile> r;
    // Takes the style by value and builds a StarProfile from the slug, name, gender and style.
    auto add = [&](const char* slug, const char* name, int gender, FaceStyle s) {
        r.push_back({slug, name, gender, s});
    };
    {
        FaceStyle s = Base(kLight, kDarkBrown, kEyeBlue, Hex(0x27364F), 0xD6E2EE);
        // jaw 4.0 is the square end of the superellipse range, and jaw_taper 0.22 narrows the jaw
        // towards the chin less than the default 0.3 does.
        s.hair_style = HairStyle::Crop; s.jaw = 4.0; s.jaw_taper = 0.22; s.face_width = 2.05;
        s.brow_weight = 0.13; s.brow_arch = 0.06; s.smile = 0.05; s.neckline = Neckline::Collar;
        add("dorian-ashgrove", "Dorian Ashgrove", kGenderMale, s);
    }
    {
        FaceStyle s = Base(kWarm, kAuburn, kEyeGreen, Hex(0x5C6B3A), 0xEDE0CF);
        s.hair_style = HairStyle::SidePart; s.hairline = -1.3; s.beard = BeardStyle::Full;
        s.face_width = 2.12; s.jaw = 2.6; s.brow_weight = 0.12; s.nose_width = 0.34;
        add("caspian-thorne", "Caspian Thorne", kGenderMale, s);
    }
    {
        FaceStyle s = Base(kDeep, kBlack, kEyeDark, Hex(0x6D6F73), 0xE6D8C8);
        // Buzz cancels hair_volume in its cap, so the hairline, raised to -1.7, is what shapes
        // this cut.
        s.hair_style = HairStyle::Buzz; s.hairline = -1.7; s.beard = BeardStyle::Goatee;
        s.face_width = 2.08; s.jaw = 2.0; s.nose_width = 0.42; s.upper_lip = 0.14; s.lower_lip = 0.2;
        // Assigning lips after Base replaces its blend with a mix of this skin and another tint at
        // 0.4.
        s.neckline = Neckline::Turtleneck; s.lips = Mix(kDeep, Hex(0x6E3030), 0.4f);
        add("bram-okonvale", "Bram Okonvale", kGenderMale, s);
    }
    {
        FaceStyle s = Base(kOlive, kGrey, kEyeBrown, Hex(0x7A2E3A), 0xDDE5D5);
        // Bald still draws a fringe round the back of the head in s.hair, so the grey hair colour
        // shows; frame sets the colour of the glasses.
        s.hair_style = HairStyle::Bald; s.glasses = GlassesStyle::Round; s.frame = Hex(0x7A5A2A);
        s.beard = BeardStyle::Moustache; s.face_width = 1.86; s.chin = 3.25; s.jaw = 2.4;
        s.eye_open = 0.18; s.brow_weight = 0.09; s.brow_tilt = 0.1; s.nose_length = 1.6;
        s.neckline = Neckline::VNeck;
        add("teodor-lask", "Teodor Lask", kGenderMale, s);
    }
    {
        FaceStyle s = Base(kPorcelain, kBlond, kEyeGrey, Hex(0x202226), 0xE4DCEF);
        s.hair_style = HairStyle::Spiky; s.hairline = -1.35; s.beard = BeardStyle::Stubble;
        // jaw 1.7 is near the pointed end (1.6), and jaw_taper 0.42 narrows the jaw more than the
        // default.
        s.jaw = 1.7; s.jaw_taper = 0.42; s.face_width = 1.92; s.brow_arch = 0.2; s.smile = 0.0;
        add("emeric-vane", "Emeric Vane", kGenderMale, s);
    }
    {
        FaceStyle s = Base(kTan, kBlack, kEyeHazel, Hex(0x1F7A78), 0xF3E3C3);
        // With Curly the cloud's half width is face_width + 0.75 + hair_volume; the default face
        // width is kept here, so it is 2.0 + 0.75 + 0.15 = 2.9.
        s.hair_style = HairStyle::Curly; s.hairline = -1.25; s.hair_volume = 0.15;
        s.smile = 0.16; s.teeth = true; s.mouth_width = 0.86; s.brow_weight = 0.12;
        add("rafael-montiero", "Rafael Montiero", kGenderMale, s);
    }
    {
        FaceStyle s = Base(kOlive, kBlack, kEyeDark, Hex(0x2B2B33), 0xCFE0E2);
        // SlickedBack's cap does not grow with hair_volume, and its hairline gets a point in the
        // middle; brow_tilt -0.08 raises the outer ends of the brows.
        s.hair_style = HairStyle::SlickedBack; s.hairline = -1.65; s.glasses = GlassesStyle::Square;
        s.eye_open = 0.15; s.eye_width = 0.45; s.jaw = 3.2; s.face_width = 1.95; s.brow_arch = 0.05;
        s.brow_tilt = -0.08; s.neckline = Neckline::Collar; s.smile = 0.02;
        add("kenzo-arata", "Kenzo Arata", kGenderMale, s);
    }
    {
        FaceStyle s = Base(kWarm, kBrownHair, kEyeBrown, Hex(0x4B3B6B), 0xEFE6D2);
        s.hair_style = HairStyle::Quiff; s.hairline = -1.45; s.beard = BeardStyle::Moustache;
        s.jaw = 3.0; s.chin = 3.1; s.nose_length = 1.55; s.nose_width = 0.33; s.neckline = Neckline::Collar;
        s.brow_weight = 0.11; s.smile = 0.1;
        add("silas-quillfeather", "Silas Quillfeather", kGenderMale, s);
    }
    {
        FaceStyle s = Base(kDeepest, kBlack, kEyeBrown, Hex(0xB5562A), 0xDCE8F2);
        s.hair_style = HairStyle::Crop; s.hairline = -1.55; s.hair_volume = 0.12;
        // A full beard with jaw 3.4, between round (2) and square (4).
        s.beard = BeardStyle::Full; s.face_width = 2.1; s.jaw = 3.4; s.nose_width = 0.4;
        s.glasses = GlassesStyle::Round; s.frame = Hex(0xC9A227);
        s.neckline = Neckline::VNeck; s.lips = Mix(kDeepest, Hex(0x7A3535), 0.35f);
        add("marcus-ebonridge", "Marcus Ebonridge", kGenderMale, s);
    }
    {
        FaceStyle s = Base(kPorcelain, Hex(0xA88A5A), kEyeGrey, Hex(0x2E2E2E), 0xD9D4E8);
        s.hair_style = HairStyle::Bob; s.hairline = -1.5; s.beard = BeardStyle::Stubble;
        // chin 3.2 puts the chin further below the eye line than the default 3.0.
        s.face_width = 1.88; s.chin = 3.2; s.jaw = 2.2; s.eye_open = 0.19; s.brow_weight = 0.08;
        s.brow_tilt = 0.08; s.neckline = Neckline::VNeck;
        add("oskar-lindqvist", "Oskar Lindqvist", kGenderMale, s);
    }
    {
        FaceStyle s = Base(kLight, kGinger, kEyeGreen, Hex(0x3E7D3B), 0xF0E6D8);
        // hair_volume 0.38 makes the Crop cap 0.08 larger in both half axes than the default
        // volume of 0.3 does.
        s.hair_style = HairStyle::Crop; s.hairline = -1.35; s.hair_volume = 0.38; s.freckles = true;
        s.face_width = 1.95; s.jaw = 2.0; s.smile = 0.14; s.teeth = true; s.brow_weight = 0.08;
        add("jasper-wrenfield", "Jasper Wrenfield", kGenderMale, s);
    }
    {
        FaceStyle s = Base(kBrown, kDarkBrown, kEyeAmber, Hex(0x8A8F99), 0xE8E2D6);
        // Bun's cap does not grow with hair_volume; only the disc on top and the hairline shape
        // it.
        s.hair_style = HairStyle::Bun; s.hairline = -1.5; s.beard = BeardStyle::Full;
        s.face_width = 2.0; s.jaw = 2.6; s.brow_weight = 0.13; s.brow_arch = 0.1; s.nose_length = 1.55;
        s.neckline = Neckline::Crew;
        add("tariq-salemir", "Tariq Salemir", kGenderMale, s);
    }

    {
        // From here on, the entries use kGenderFemale. lips is set to a fixed colour after Base,
        // so the skin blend is not used.
        FaceStyle s = Base(kPorcelain, kPlatinum, kEyeBlue, Hex(0x1E1E24), 0xF1DDE2);
        s.hair_style = HairStyle::LongStraight; s.hairline = -1.4; s.lashes = true; s.earrings = true;
        s.lips = Hex(0xC0283A); s.face_width = 1.85; s.jaw = 1.9; s.jaw_taper = 0.38; s.chin = 2.9;
        s.brow_weight = 0.07; s.brow_arch = 0.2; s.nose_width = 0.26; s.neckline = Neckline::VNeck;
        add("aurelia-vance", "Aurelia Vance", kGenderFemale, s);
    }
    {
        FaceStyle s = Base(kOlive, kBlack, kEyeBrown, Hex(0xC9962B), 0xDCEAE4);
        s.hair_style = HairStyle::Bob; s.glasses = GlassesStyle::Round; s.frame = Hex(0x1B1B1B);
        s.lashes = true; s.face_width = 1.95; s.jaw = 2.4; s.chin = 2.85; s.smile = 0.1;
        s.brow_weight = 0.09; s.lips = Mix(kOlive, Hex(0xB04858), 0.5f);
        add("mira-castellane", "Mira Castellane", kGenderFemale, s);
    }
    {
        FaceStyle s = Base(kLight, kGinger, kEyeGreen, Hex(0x1E7F86), 0xE3EEDC);
        // The curly cloud's half width is 1.9 + 0.75 + 0.4 = 3.05.
        s.hair_style = HairStyle::Curly; s.hair_volume = 0.4; s.hairline = -1.3; s.freckles = true;
        s.lashes = true; s.smile = 0.15; s.teeth = true; s.mouth_width = 0.82; s.face_width = 1.9;
        s.brow_weight = 0.07;
        add("juno-halloway", "Juno Halloway", kGenderFemale, s);
    }
    {
        FaceStyle s = Base(kTan, kDarkBrown, kEyeHazel, Hex(0xEDE3CF), 0xD8E0EC);
        s.hair_style = HairStyle::Bun; s.hairline = -1.45; s.earrings = true; s.lashes = true;
        // eye_tilt 0.07 lifts the outer eye corners, and jaw 1.6 is the pointed end of the jaw
        // range.
        s.jaw = 1.6; s.jaw_taper = 0.45; s.face_width = 1.9; s.eye_tilt = 0.07; s.brow_arch = 0.18;
        s.neckline = Neckline::Turtleneck; s.lips = Hex(0xA8505A);
        add("selka-marinetti", "Selka Marinetti", kGenderFemale, s);
    }
    {
        FaceStyle s = Base(kDeep, kBlack, kEyeAmber, Hex(0xE07A2E), 0xEAE2F2);
        // The largest curly volume in the roster: with the default face_width, the cloud's half
        // axes are 2.0 + 0.75 + 0.65 = 3.4 across and 2.95 + 0.65 = 3.6 down, before the 6% edge
        // lobes.
        s.hair_style = HairStyle::Curly; s.hair_volume = 0.65; s.hairline = -1.4; s.earrings = true;
        s.lashes = true; s.smile = 0.17; s.teeth = true; s.mouth_width = 0.85; s.upper_lip = 0.14;
        s.lower_lip = 0.2; s.nose_width = 0.38; s.neckline = Neckline::VNeck;
        s.lips = Mix(kDeep, Hex(0x8E3040), 0.45f);
        add("tamsin-okoro", "Tamsin Okoro", kGenderFemale, s);
    }
    {
        FaceStyle s = Base(kBrown, kDarkBrown, kEyeDark, Hex(0xF5F5F0), 0xF2E4D4);
        // LongWavy hair is also drawn over the shoulders, beside the neck, by PaintHairLocks.
        s.hair_style = HairStyle::LongWavy; s.hairline = -1.35; s.blush = true; s.mole = true;
        s.lashes = true; s.face_width = 1.95; s.jaw = 2.1; s.brow_weight = 0.1; s.brow_arch = 0.16;
        s.neckline = Neckline::Collar; s.lips = Hex(0x9A4048);
        add("noor-delacroix", "Noor Delacroix", kGenderFemale, s);
    }
    {
        FaceStyle s = Base(kPorcelain, kSilver, kEyeGrey, Hex(0x394A60), 0xE0E8EE);
        // Spiky adds up to 0.16 to a cap whose half width is 1.85 + 0.18 = 2.03.
        s.hair_style = HairStyle::Spiky; s.hair_volume = 0.18; s.hairline = -1.2;
        s.glasses = GlassesStyle::Square; s.frame = Hex(0xB23A48); s.lashes = true;
        s.face_width = 1.85; s.jaw = 1.8; s.jaw_taper = 0.4; s.smile = 0.06; s.brow_weight = 0.06;
        add("linnea-frost", "Linnea Frost", kGenderFemale, s);
    }
    {
        FaceStyle s = Base(kLight, kAuburn, kEyeGreen, Hex(0x55306A), 0xE6EEF4);
        s.hair_style = HairStyle::LongStraight; s.hairline = -1.45; s.freckles = true; s.lashes = true;
        s.blush = true; s.face_width = 1.9; s.chin = 3.05; s.jaw = 2.0; s.eye_open = 0.23;
        s.brow_weight = 0.07;
        add("rosalie-brambleton", "Rosalie Brambleton", kGenderFemale, s);
    }
    {
        FaceStyle s = Base(kTan, kRose, kEyeBrown, Hex(0x2C2C2C), 0xDDF0EA);
        // hairline -1.25 sits lower than the default -1.45.
        s.hair_style = HairStyle::SidePart; s.hairline = -1.25; s.hair_volume = 0.25; s.lashes = true;
        s.earrings = true; s.face_width = 1.9; s.jaw = 2.2; s.smile = 0.12; s.eye_tilt = 0.05;
        s.neckline = Neckline::Crew;
        add("yara-solenne", "Yara Solenne", kGenderFemale, s);
    }
    {
        FaceStyle s = Base(kWarm, kBlack, kEyeDark, Hex(0x161616), 0xEEDCD0);
        s.hair_style = HairStyle::SlickedBack; s.hairline = -1.55; s.lashes = true; s.earrings = true;
        s.lips = Hex(0x7E1A2C); s.brow_weight = 0.11; s.brow_arch = 0.22; s.jaw = 2.8; s.face_width = 1.92;
        s.eye_tilt = 0.06; s.neckline = Neckline::Turtleneck;
        add("beatrix-moravec", "Beatrix Moravec", kGenderFemale, s);
    }
    {
        FaceStyle s = Base(kOlive, kBlack, kEyeBrown, Hex(0xB3263A), 0xF3E6DA);
        s.hair_style = HairStyle::LongStraight; s.hairline = -1.5; s.lashes = true; s.smile = 0.13;
        s.teeth = true; s.face_width = 2.0; s.jaw = 2.3; s.nose_length = 1.5; s.brow_weight = 0.09;
        add("ines-valdoria", "Ines Valdoria", kGenderFemale, s);
    }
    {
        FaceStyle s = Base(kDeepest, kBlack, kEyeDark, Hex(0x6A3C8C), 0xE4ECE0);
        // Buzz keeps the cap at face_width + 0.08, here 1.93, whatever hair_volume holds.
        s.hair_style = HairStyle::Buzz; s.hairline = -1.6; s.earrings = true; s.lashes = true;
        s.smile = 0.05; s.face_width = 1.85; s.jaw = 1.7; s.jaw_taper = 0.42; s.upper_lip = 0.13;
        s.lower_lip = 0.19; s.eye_tilt = 0.08; s.brow_weight = 0.12; s.brow_arch = 0.22;
        s.neckline = Neckline::VNeck; s.lips = Mix(kDeepest, Hex(0x9A3A50), 0.5f);
        add("odessa-kingsley", "Odessa Kingsley", kGenderFemale, s);
    }
    // 24 profiles: the first 12 use kGenderMale and the last 12 kGenderFemale, and no slug
    // repeats.
    return r;
}

}  // namespace

const std::vector<StarProfile>& StarRoster() {
    // Built on the first call; C++ makes this initialisation thread-safe, and the returned
    // reference stays valid until the program ends.
    static const std::vector<StarProfile> roster = MakeRoster();
    return roster;
}

}  // namespace velmora::server
