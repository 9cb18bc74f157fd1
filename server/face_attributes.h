#pragma once
// What people look at when they say two faces are alike: skin tone, hair
// colour and how much hair, beard and moustache, glasses, the outline of the
// face. Read from the colour face aligned by the pupils (kAttributeWidth x
// kAttributeHeight, pupils kAttributeEyeDistance apart).
#include <string>

#include "server/imaging/image.h"

namespace velmora::server {

// The aligned colour face the attributes are read from. One face unit, half
// the distance between the pupils, is 30 px; the frame reaches from above
// the crown to below the chin.
constexpr int kAttributeWidth = 180;
constexpr int kAttributeHeight = 240;
constexpr PointF kAttributeRightEye{60, 100};
constexpr PointF kAttributeLeftEye{120, 100};

// CIELAB colour: L* 0..100, a* and b* around 0.
struct LabColour {
    double l = 0;
    double a = 0;
    double b = 0;
};
double DeltaE(const LabColour& x, const LabColour& y);

enum class SkinTone { Light, Medium, Dark };
enum class HairColour { Dark, Fair, Red, Grey, Pink };

struct FaceAttributes {
    LabColour skin;      // median of the cheeks and the middle of the forehead
    LabColour hair;      // median of what is not skin above the forehead and at the temples
    double hair_amount = 0;  // share of those samples that are hair, 0..1
    double glasses = 0;      // frame lines across the nose bridge and under the eyes, 0..1
    double beard = 0;        // share of the jaw sides covered, 0..1
    double moustache = 0;    // share of the upper lip covered, 0..1
    double face_width = 0;   // half width of the face below the eyes, in face units
};

FaceAttributes MeasureAttributes(const RgbImage& aligned);

// Classes for the words on the result page.
SkinTone SkinToneOf(const LabColour& skin);
HairColour HairColourOf(const LabColour& hair);
bool HasHair(const FaceAttributes& f);
bool WearsGlasses(const FaceAttributes& f);
bool HasBeard(const FaceAttributes& f);
bool HasMoustache(const FaceAttributes& f);
const char* HairColourWord(HairColour c);  // "dark", "fair", ...

}  // namespace velmora::server
