#pragma once
// Everything that tells one drawn face from another. Lengths are in face
// units: half the distance between the pupils, which sit at (-1, 0) (the
// portrait's right eye, on the viewer's left) and (1, 0); y grows downwards.
#include "server/imaging/canvas.h"

namespace velmora::server {

enum class HairStyle { Bald, Buzz, Crop, SidePart, Quiff, Spiky, Bob, LongStraight, LongWavy, Curly, Bun, SlickedBack };
enum class BeardStyle { None, Stubble, Moustache, Goatee, Full };
enum class GlassesStyle { None, Round, Square };
enum class Neckline { Crew, VNeck, Collar, Turtleneck };

struct FaceStyle {
    Colour skin = Hex(0xE8B896);
    Colour hair = Hex(0x3B2A20);
    Colour iris = Hex(0x5B3A1E);
    Colour lips = Hex(0xC46A6A);
    Colour clothes = Hex(0x35506E);
    Colour background = Hex(0xDCE6F0);
    Colour background_low = Hex(0xB9C9DA);
    Colour frame = Hex(0x222222);

    // Outline: half width at the cheekbones, chin below the eye line, jaw
    // roundness (superellipse exponent: 1.6 pointed, 2 round, 4 square) and
    // how much the jaw narrows towards the chin.
    double face_width = 2.0;
    double chin = 3.0;
    double jaw = 2.2;
    double jaw_taper = 0.3;

    HairStyle hair_style = HairStyle::Crop;
    double hairline = -1.45;   // forehead hairline height at the middle
    double hair_volume = 0.3;  // how far the hair stands off the skull

    double eye_width = 0.48;  // half width of the eye opening
    double eye_open = 0.21;   // height of the upper lid above the pupil
    double eye_tilt = 0.0;    // lift of the outer corners
    bool lashes = false;

    double brow_weight = 0.10;
    double brow_arch = 0.14;
    double brow_tilt = 0.0;  // outer end lower (+) or higher (-)
    double brow_height = -0.62;

    double nose_width = 0.30;
    double nose_length = 1.45;

    double mouth_width = 0.78;
    double smile = 0.08;
    double upper_lip = 0.11;
    double lower_lip = 0.16;
    bool teeth = false;

    BeardStyle beard = BeardStyle::None;
    GlassesStyle glasses = GlassesStyle::None;
    Neckline neckline = Neckline::Crew;
    bool freckles = false;
    bool earrings = false;
    bool blush = false;
    bool mole = false;
};

}  // namespace velmora::server
