#pragma once
// One likeness between an uploaded face and a star: the texture of the face
// around the eyes, nose and mouth, and what people see first (skin tone,
// hair, glasses, beard, the outline of the face), weighed together. The
// weights were chosen on drawn people who are none of the stars.
#include <string>
#include <vector>

#include "server/face_attributes.h"
#include "server/lbp_descriptor.h"

namespace velmora::server {

// What is known of one face: its texture as aligned by the pupils, the same
// aligned a little off (for an upload), and its attributes.
struct FaceProfile {
    FaceDescriptor texture;
    std::vector<FaceDescriptor> jittered;
    FaceAttributes attributes;
};

// Chosen by `likeness_eval --fit` on drawn people (not the evaluation's).
struct LikenessWeights {
    double texture = 0.125;   // per unit of LBP distance
    double skin = 1.4;        // per unit of CIELAB difference
    double hair = 0.7;        // per unit of CIELAB difference, when both have hair
    double hair_amount = 28;  // per share of crown and temples
    double glasses = 25;      // with glasses against without
    double beard = 0.75;      // jaw covered against bare
    double moustache = 3;     // upper lip covered against bare
    double face_width = 4.9;  // per face unit
};
const LikenessWeights& DefaultLikenessWeights();

// The texture distance that tolerates pupil marks a little off: the smallest
// over the upload's alignments.
double TextureDistance(const FaceProfile& upload, const FaceDescriptor& star);
double AttributeDistance(const FaceAttributes& a, const FaceAttributes& b, const LikenessWeights& w);
double LikenessDistance(const FaceProfile& upload, const FaceProfile& star,
                        const LikenessWeights& w = DefaultLikenessWeights());

// The figure shown on pages: the same function of the distance for every
// upload, 100 for the same face.
int LikenessPercent(double distance);

// One short line of what two faces share, for example
// "similar skin tone, dark hair, both wear glasses".
std::string Resemblance(const FaceAttributes& you, const FaceAttributes& star);

}  // namespace velmora::server
