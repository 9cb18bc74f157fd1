// Hair in two layers: the whole silhouette behind the face, then the part
// that lies over the forehead and the sides of the face.
#include <cmath>

#include "server/imaging/face_frame.h"

namespace velmora::server::facedraw {
namespace {

// Triangle wave with a period of 1: it is 1 at whole numbers and 0 halfway between them; for
// example, v = 3.25 gives |0.25 - 0.5| * 2 = 0.5.
double Triangle(double v) { return std::fabs(v - std::floor(v) - 0.5) * 2; }  // 1..0..1 sawtooth

// Holds a reference to the style, so it must not outlive that FaceStyle.
struct HairShape {
    const FaceStyle& s;
    double W() const { return s.face_width; }
    double vol() const { return s.hair_volume; }

    // An ellipse centred at (0, -0.55). With the defaults (2.0, 0.3) the half axes are 2.3 and
    // 2.75, so the crown reaches y = -3.3; a negative extra shrinks it.
    bool Cap(double x, double y, double extra = 0) const {
        const double rx = W() + vol() + extra, ry = 2.45 + vol() + extra;
        return (x / rx) * (x / rx) + ((y + 0.55) / ry) * ((y + 0.55) / ry) <= 1;
    }
    // Where the hair stops on the forehead, by style.
    double Hairline(double x) const {
        // Smaller y is higher, so subtracting 0.35 * q * q lifts the default line by 0.35 at x =
        // face_width. The long styles add 0.6 * |q|^1.6 instead, which drops the line towards the
        // sides.
        const double q = x / W(), hl = s.hairline;
        switch (s.hair_style) {
            case HairStyle::SidePart: return hl - 0.3 * q * q + 0.5 * SmoothStep(0.9, -W(), x);
            case HairStyle::Spiky: return hl - 0.3 * q * q + 0.16 * Triangle(x * 3.2);
            case HairStyle::Bob: return -0.98 - 0.12 * q * q;
            case HairStyle::LongStraight:
            case HairStyle::LongWavy: return hl + 0.6 * std::pow(std::fabs(q), 1.6);
            case HairStyle::Curly: return hl - 0.25 * q * q + 0.12 * Triangle(x * 4.5);
            case HairStyle::SlickedBack: return hl - 0.3 * q * q + 0.14 * std::exp(-(x / 0.22) * (x / 0.22));
            default: return hl - 0.35 * q * q;
        }
    }
    // Starts at the cap's centre line; its half width grows 0.14 per unit downwards, and wave = 1
    // ripples both the sides and the lower edge.
    bool LongBody(double x, double y, double wave) const {
        if (y < -0.55) return false;
        const double q = x / W();
        const double bottom = 5.6 - 0.35 * q * q + wave * 0.25 * std::sin(x * 5);
        const double half = W() + vol() + 0.12 + 0.14 * (y + 0.55) + wave * 0.12 * std::sin(y * 3.6);
        return y <= bottom && std::fabs(x) <= half;
    }
    // For Curly this replaces the cap. It is 0.75 wider and 0.5 taller, and its edge swells by up
    // to 6% in lobes every 20 degrees (|sin 9θ| has period π/9).
    bool CurlyCloud(double x, double y) const {
        const double cy = -0.95, dx = x, dy = y - cy;
        const double ang = std::atan2(dy, dx);
        const double rx = W() + 0.75 + vol(), ry = 2.95 + vol();
        const double bump = 1 + 0.06 * std::fabs(std::sin(ang * 9));
        const double e = std::hypot(dx / rx, dy / ry);
        return e <= bump && y < 1.7 + 0.3 * std::cos(x);
    }

    // The trailing false only answers values outside HairStyle, since each enumerator has a case.
    bool Silhouette(double x, double y) const {
        switch (s.hair_style) {
            case HairStyle::Bald: return false;
            // extra = 0.08 - vol cancels hair_volume, so the half width is face_width + 0.08
            // whatever the volume; Bun and SlickedBack do the same.
            case HairStyle::Buzz: return Cap(x, y, 0.08 - vol());
            case HairStyle::Quiff:
                return Cap(x, y) || std::hypot((x - 0.25) / (W() * 0.85), (y + 2.75) / 1.05) <= 1;
            case HairStyle::Spiky: {
                const double dx = x, dy = y + 0.55, ang = std::atan2(dy, dx);
                // Only above the centre line (dy < 0), the angle's triangle wave adds up to 0.16
                // to both half axes, giving one spike every 1/4.5 radian (about 12.7 degrees).
                const double grow = dy < 0 ? 0.16 * Triangle(ang * 4.5) : 0.0;
                const double rx = W() + vol() + grow, ry = 2.45 + vol() + grow;
                return (dx / rx) * (dx / rx) + (dy / ry) * (dy / ry) <= 1;
            }
            case HairStyle::Bob: {
                const double q = x / W();
                const bool body = y >= -0.55 && y <= 1.85 + 0.2 * q * q && std::fabs(x) <= W() + vol() + 0.1;
                return Cap(x, y) || body;
            }
            case HairStyle::LongStraight: return Cap(x, y) || LongBody(x, y, 0);
            case HairStyle::LongWavy: return Cap(x, y) || LongBody(x, y, 1);
            case HairStyle::Curly: return CurlyCloud(x, y);
            case HairStyle::Bun:
                return Cap(x, y, 0.08 - vol()) || std::hypot(x, y + 3.05) <= 0.85;
            case HairStyle::SlickedBack: return Cap(x, y, 0.12 - vol());
            case HairStyle::Crop:
            case HairStyle::SidePart: return Cap(x, y);
        }
        return false;
    }

    // Hair that falls past the face hangs straight down from the temples.
    bool Curtain(double x, double y, double inset) const {
        // The edge moves out 0.1 per unit downwards; with inset 0.36 and face_width 2 it sits at
        // |x| = 1.64 on the eye line.
        return y > -1.2 && std::fabs(x) > W() - inset + 0.1 * y;
    }

    bool Front(double x, double y) const {
        const double hw = FaceHalfWidth(s, y);
        // The hw > 0 test keeps rows outside the face outline from counting as its edge; strands
        // cover the last 0.2 inside that edge.
        const bool side = hw > 0 && std::fabs(x) > hw - 0.2;
        switch (s.hair_style) {
            case HairStyle::Bald: {
                // A fringe around the back of the head, thinning out upwards.
                const double top = -1.15 + 0.25 * Noise(x * 6, 0.5);
                // A band between two caps 0.34 apart, whose top wanders by Noise around y = -1.15;
                // it is still inked in s.hair.
                return Cap(x, y, 0.12 - vol()) && !Cap(x, y, -0.22 - vol()) && y > top && y < 0.4;
            }
            case HairStyle::Bob:
                return Silhouette(x, y) && (y < Hairline(x) || (Curtain(x, y, 0.42) && y < 1.85));
            case HairStyle::LongStraight:
            case HairStyle::LongWavy:
                return Silhouette(x, y) && (y < Hairline(x) || Curtain(x, y, 0.36));
            case HairStyle::Curly:
                return Silhouette(x, y) && (y < Hairline(x) || (side && y < 0.6));
            default:
                return Silhouette(x, y) && (y < Hairline(x) || (side && y < 0.2));
        }
    }
};

Ink HairInk(const FaceStyle& s, double x, double y, double alpha) {
    const double cy = -3.4;
    // The usual branch samples Noise at angle * 70 and radius * 2.5 around (0, -3.4). Tone
    // therefore varies fast across, and slowly along, lines radiating from that point, which reads
    // as strands.
    const double r = std::hypot(x, y - cy), ang = std::atan2(y - cy, x);
    double tone;
    if (s.hair_style == HairStyle::Curly) {
        tone = 0.78 + 0.22 * Noise(x * 9, y * 9) * (0.6 + 0.4 * std::sin(Noise(x * 4, y * 4) * 12));
    } else if (s.hair_style == HairStyle::Buzz) {
        tone = 0.8 + 0.2 * Noise(x * 60, y * 60);
    } else {
        tone = 0.84 + 0.16 * Noise(ang * 70, r * 2.5);
    }
    // Up to 14% darker going down: no darkening above y = -0.5, and the full amount from y = 4.5
    // on.
    tone *= 1 - 0.14 * Clamp01((y + 0.5) / 5);
    Colour col = Scale(s.hair, static_cast<float>(tone));
    // A soft sheen across the crown, brighter on the lit (left) side.
    const double sheen = std::exp(-((r - 1.55) / 0.3) * ((r - 1.55) / 0.3)) * Clamp01(0.55 - x / (2 * s.face_width));
    col = Mix(col, Lighter(s.hair, 0.4), static_cast<float>(0.55 * sheen));
    return Solid(col, alpha);
}

}  // namespace

void PaintHairBack(Canvas& canvas, const FaceFrame& frame, const FaceStyle& s) {
    // Bald has no back layer; its fringe comes from PaintHairFront.
    if (s.hair_style == HairStyle::Bald) return;
    const HairShape shape{s};
    const double w = s.face_width + s.hair_volume + 1.2;
    Draw(canvas, frame, -w, -4.3, w, 5.9, [&](double x, double y) {
        if (!shape.Silhouette(x, y)) return Ink{};
        Ink ink = HairInk(s, x, y, s.hair_style == HairStyle::Buzz ? 0.85 : 1.0);
        ink.colour = Scale(ink.colour, 0.85f);  // the hair behind the head lies in shade
        return ink;
    });
}

void PaintHairLocks(Canvas& canvas, const FaceFrame& frame, const FaceStyle& s) {
    if (s.hair_style != HairStyle::LongStraight && s.hair_style != HairStyle::LongWavy) return;
    const HairShape shape{s};
    const double w = s.face_width + s.hair_volume + 1.2;
    // Long hair falls over the shoulders beside the neck, not over the chest.
    Draw(canvas, frame, -w, 2.0, w, 5.9, [&](double x, double y) {
        // The gap is 1.05 wide at y = 2 and widens by 0.12 per unit, reaching 1.41 at y = 5.
        const double neck = 1.05 + 0.12 * (y - 2.0);
        if (std::fabs(x) < neck || !shape.Silhouette(x, y)) return Ink{};
        return HairInk(s, x, y, 1.0);
    });
}

void PaintHairFront(Canvas& canvas, const FaceFrame& frame, const FaceStyle& s) {
    const HairShape shape{s};
    const double w = s.face_width + s.hair_volume + 1.2;
    Draw(canvas, frame, -w, -4.3, w, 5.9, [&](double x, double y) {
        if (!shape.Front(x, y)) return Ink{};
        const double alpha = s.hair_style == HairStyle::Buzz ? 0.8 : 1.0;
        return HairInk(s, x, y, alpha);
    });
    if (s.hair_style == HairStyle::Bald) {
        // Shine on the scalp.
        Draw(canvas, frame, -1.4, -2.8, 0.4, -1.4, [&](double x, double y) {
            // Centred at (-0.55, -2.1) with half axes 0.7 and 0.4; alpha falls from 0.16 at the
            // centre to 0 at the rim.
            const double d = std::hypot((x + 0.55) / 0.7, (y + 2.1) / 0.4);
            if (d > 1) return Ink{};
            return Solid(Colour{255, 255, 255}, 0.16 * (1 - d * d));
        });
    }
}

}  // namespace velmora::server::facedraw
