#pragma once
// Draws a fictional face from its style, anywhere on a picture: the pose
// names where the two pupils land, so the eye positions are known exactly.
#include "server/imaging/canvas.h"
#include "server/imaging/face_style.h"
#include "server/imaging/image.h"

namespace velmora::server {

struct FacePose {
    PointF right_eye;  // the portrait's right eye: the one on the viewer's left
    PointF left_eye;
};

// Paints the face, hair, neck and shoulders over what the canvas holds.
void PaintFace(Canvas& canvas, const FaceStyle& style, const FacePose& pose);

// A whole picture: the style's background, then the face.
RgbImage RenderFace(const FaceStyle& style, int width, int height, const FacePose& pose,
                    int supersample = 4);

}  // namespace velmora::server
