/*
 * Paints a portrait onto a supersampled canvas from a FaceStyle and the two pupil positions.
 * RenderFace fills the canvas with a vertical gradient and a light halo around the eye midpoint,
 * calls PaintFace, then resolves to an 8-bit image. PaintFace runs the part painters in a fixed
 * back-to-front order, and every shade is blended over what is already there, so that order
 * decides what covers what. Each painter works in face units through Draw: the pupils sit at x =
 * ±1 on y = 0, and y grows towards the chin. A shader that returns an empty Ink leaves the sample
 * untouched.
 */
#include "server/imaging/face_painter.h"

#include <cmath>

#include "server/imaging/face_frame.h"

namespace velmora::server {
namespace {

using namespace facedraw;

void PaintShoulders(Canvas& c, const FaceFrame& f, const FaceStyle& s) {
    // Shoulders are the ellipse centred 7 units below the eye line with radii 5.6 by 3.3; e is its
    // normalised squared radius, 1 on the rim.
    constexpr double kCy = 7.0, kRx = 5.6, kRy = 3.3;
    Draw(c, f, -kRx, kCy - kRy, kRx, kCy + kRy, [&](double x, double y) {
        const double e = (x * x) / (kRx * kRx) + (y - kCy) * (y - kCy) / (kRy * kRy);
        if (e > 1) return Ink{};
        // Light from the upper left, folds darker towards the arms.
        const double shade = 1.0 - 0.18 * SmoothStep(0.55, 1.0, e) + 0.05 * (x < 0 ? 1 : -1) * Clamp01(std::fabs(x) / 4);
        // Shade can exceed 1: at x = -4 with e below 0.55 it is 1.05, and Resolve clamps any
        // channel above 255.
        return Solid(Scale(s.clothes, static_cast<float>(shade)));
    });
    // Neckline: skin shows where the neck meets the clothes.
    const Colour skin = Darker(s.skin, 0.1);
    // Only the four listed necklines add anything here; the neck is painted later and can cover
    // the top of these shapes.
    switch (s.neckline) {
        case Neckline::VNeck:
            Draw(c, f, -1.1, 3.8, 1.1, 5.6, [&](double x, double y) {
                // Half width narrows from 1 at y = 3.8 to 0 at 5.4, so the point ends above the
                // box's lower edge; at y = 4.6 it is 0.5.
                const double half = 1.0 - (y - 3.8) / 1.6;
                if (std::fabs(x) > half) return Ink{};
                return Solid(skin);
            });
            break;
        case Neckline::Collar:
            // Each pass mirrors x by side so it fills only its own half, leaving a 0.05 gap either
            // side of the centre line.
            for (int side = -1; side <= 1; side += 2) {
                Draw(c, f, -1.6, 3.6, 1.6, 5.2, [&](double x, double y) {
                    // A triangle from the neck side down to the chest.
                    const double lx = x * side;
                    if (lx < 0.05 || lx > 1.5 || y < 3.9 || y > 5.0) return Ink{};
                    const double edge = 3.9 + (lx - 0.05) * 0.25;
                    const double bottom = 5.0 - (lx - 0.05) * 0.8;
                    // The strip lies between a rising top edge and a falling bottom edge; at lx =
                    // 1.0 it runs from about 4.14 to 4.24, so each triangle tapers towards the
                    // shoulder.
                    if (y < edge || y > bottom) return Ink{};
                    return Solid(Hex(0xF4F4F2), 1.0);
                });
            }
            break;
        case Neckline::Turtleneck:
            Draw(c, f, -1.4, 2.6, 1.4, 4.4, [&](double x, double y) {
                if (std::fabs(x) > 1.12 || y < 3.0) return Ink{};
                // The sine of y*18 gives horizontal ribs that vary brightness by 8% either way
                // around 0.92.
                const double ribs = 0.92 + 0.08 * std::sin(y * 18);
                return Solid(Scale(Lighter(s.clothes, 0.08), static_cast<float>(ribs)));
            });
            break;
        case Neckline::Crew:
            Draw(c, f, -1.3, 3.6, 1.3, 4.5, [&](double x, double y) {
                // The band follows a curve that dips to 4.1 at the centre and rises to 3.75 at |x|
                // = 1.2, and is 0.2 thick around it.
                const double top = 3.75 + 0.35 * (1 - (x / 1.2) * (x / 1.2));
                if (std::fabs(x) > 1.2 || y < top - 0.14 || y > top + 0.06) return Ink{};
                return Solid(Darker(s.clothes, 0.25));
            });
            break;
    }
}

void PaintNeck(Canvas& c, const FaceFrame& f, const FaceStyle& s) {
    // Neck half width is 0.9 for a face_width of 1.8 and changes by 0.12 per unit of face_width;
    // 2.3 gives 0.96.
    const double half = 0.9 + 0.12 * (s.face_width - 1.8);
    // A turtleneck band starts at y = 3.0, so the neck ends just below that instead of at 4.15.
    const double bottom = s.neckline == Neckline::Turtleneck ? 3.05 : 4.15;
    Draw(c, f, -half - 0.1, 0.5, half + 0.1, bottom + 0.5, [&](double x, double y) {
        // The lower edge bows 0.3 further down at the centre than at the sides.
        const double curve = bottom + 0.3 * (1 - (x / half) * (x / half));
        if (std::fabs(x) > half || y > curve) return Ink{};
        // The chin throws a shadow on the neck.
        const double below = y - s.chin;
        // 0.80 at and above the chin line, rising to 0.88 by 0.7 below it, with up to 6% less at
        // the sides. The neck starts at y = 0.5, so the face skin painted later hides its top.
        const double shade = 0.80 + 0.08 * SmoothStep(0.0, 0.7, below) - 0.06 * std::fabs(x) / half;
        return Solid(Scale(s.skin, static_cast<float>(shade)));
    });
}

void PaintEars(Canvas& c, const FaceFrame& f, const FaceStyle& s) {
    for (int side = -1; side <= 1; side += 2) {
        // Each ear centre sits 0.08 inside the face outline at y = 0.5, so the skin painted later
        // covers its inner edge.
        const double cx = side * (FaceHalfWidth(s, 0.5) - 0.08), cy = 0.5;
        Draw(c, f, cx - 0.5, cy - 0.8, cx + 0.5, cy + 0.8, [&](double x, double y) {
            const double dx = (x - cx) / 0.34, dy = (y - cy) / 0.62;
            const double e = dx * dx + dy * dy;
            if (e > 1) return Ink{};
            // A smaller ellipse, nudged 0.05 outwards and upwards, marks the darker inner ear.
            const double inner = ((x - cx - side * 0.05) / 0.18) * ((x - cx - side * 0.05) / 0.18) +
                                 ((y - cy + 0.05) / 0.38) * ((y - cy + 0.05) / 0.38);
            const double shade = inner < 1 ? 0.78 : 0.92;
            return Solid(Scale(s.skin, static_cast<float>(shade)));
        });
        if (s.earrings) {
            // The earring hangs 0.72 below the ear centre and 0.06 further out.
            const double ex = cx + side * 0.06, ey = cy + 0.72;
            Draw(c, f, ex - 0.25, ey - 0.25, ex + 0.25, ey + 0.25, [&](double x, double y) {
                const double d = std::hypot(x - ex, y - ey);
                if (d > 0.13) return Ink{};
                // The glint runs from 1 at a point 0.04 up and 0.04 towards -x of the stud centre
                // down to 0 at 0.07 away, mixing the base colour towards the highlight.
                const double glint = Clamp01(1 - std::hypot(x - ex + 0.04, y - ey + 0.04) / 0.07);
                return Solid(Mix(Hex(0xD4A537), Hex(0xFFF4C4), static_cast<float>(glint)));
            });
        }
    }
}

void PaintFaceSkin(Canvas& c, const FaceFrame& f, const FaceStyle& s) {
    // The box spans all heights where FaceHalfWidth can be positive; it returns -1 outside them,
    // and the hw <= 0 test rejects those rows.
    Draw(c, f, -s.face_width - 0.1, -3.0, s.face_width + 0.1, s.chin + 0.1, [&](double x, double y) {
        const double hw = FaceHalfWidth(s, y);
        if (hw <= 0 || std::fabs(x) > hw) return Ink{};
        const double edge = std::fabs(x) / hw;
        // edge^4 keeps the darkening near the outline, up to 13%, and the -x side is up to 3.5%
        // lighter; where hw equals face_width on the +x side this gives 1 - 0.13 - 0.035 = 0.835
        // before the chin term.
        double shade = 1.0 - 0.13 * std::pow(edge, 4) + 0.035 * (-x / s.face_width);
        shade -= 0.06 * SmoothStep(s.chin - 0.5, s.chin, y);  // under the chin curve
        return Solid(Scale(s.skin, static_cast<float>(shade)));
    });
    if (s.blush) {
        for (int side = -1; side <= 1; side += 2) {
            // Cheek spots at (±1.25, 0.95) are squashed by 1.3 vertically; alpha is 0.22 at the
            // centre and falls to 0 at the rim.
            const double cx = side * 1.25, cy = 0.95;
            Draw(c, f, cx - 0.5, cy - 0.5, cx + 0.5, cy + 0.5, [&](double x, double y) {
                const double d = std::hypot(x - cx, (y - cy) * 1.3) / 0.48;
                if (d > 1) return Ink{};
                return Solid(Hex(0xE0707A), 0.22 * (1 - d * d));
            });
        }
    }
    if (s.freckles) {
        for (int i = 0; i < 34; ++i) {
            // Hashing the index gives the same freckle layout on every render: x in [-1.5, 1.5), y
            // in [0.35, 1.1), radius in [0.025, 0.05).
            const double fx = (Hash(i, 7) * 2 - 1) * 1.5, fy = 0.35 + Hash(i, 11) * 0.75;
            if (std::fabs(fx) < 0.3 && fy > 0.8) continue;
            const double r = 0.025 + Hash(i, 13) * 0.025;
            Draw(c, f, fx - r, fy - r, fx + r, fy + r, [&](double x, double y) {
                if (std::hypot(x - fx, y - fy) > r) return Ink{};
                return Solid(Darker(s.skin, 0.3), 0.55);
            });
        }
    }
    if (s.mole) {
        // A fixed mole at (0.7, 1.95) with radius 0.055, on the +x side only.
        Draw(c, f, 0.6, 1.85, 0.8, 2.05, [&](double x, double y) {
            if (std::hypot(x - 0.7, y - 1.95) > 0.055) return Ink{};
            return Solid(Hex(0x4A2E22), 0.9);
        });
    }
}

// Upper and lower lid heights of one eye at x (NaN outside the opening).
struct EyeShape {
    // cx is the eye centre, side is ±1 pointing outwards, width is the half width, open sets the
    // upper lid height and tilt lifts the outer corner.
    double cx, side, width, open, tilt;
    bool Lids(double x, double& top, double& bottom) const {
        // q runs from -1 to 1 across the opening; false means x lies outside it, and top and
        // bottom are left unset.
        const double q = (x - cx) / width;
        if (std::fabs(q) >= 1) return false;
        const double outer = Clamp01(q * side);  // 0 at the inner half, up to 1 at the outer corner
        const double lift = tilt * outer;
        // y grows downwards, so top is negative: at the centre with open 0.3 the lids sit at -0.32
        // and 0.166. Tilt raises both lids towards the outer corner, the lower one by 60% of it.
        top = -0.02 - open * std::pow(1 - q * q, 0.8) * (1 - 0.15 * q * side) - lift;
        bottom = -0.02 + open * 0.62 * std::pow(1 - q * q, 1.1) - lift * 0.6;
        return true;
    }
};

void PaintEyes(Canvas& c, const FaceFrame& f, const FaceStyle& s) {
    for (int side = -1; side <= 1; side += 2) {
        // The eye centres are the pupils at x = ±1, so cx and side share one value.
        const EyeShape eye{static_cast<double>(side), static_cast<double>(side), s.eye_width, s.eye_open, s.eye_tilt};
        const double cx = side;
        const double x0 = cx - s.eye_width - 0.3, x1 = cx + s.eye_width + 0.3;
        // Socket shadow, then the eye white, iris and pupil inside the opening.
        Draw(c, f, x0, -0.75, x1, 0.45, [&](double x, double y) {
            // The socket shadow is an ellipse slightly larger than the eye, centred 0.08 above the
            // eye line, with alpha 0.35 fading to 0 at its rim.
            const double d = std::hypot((x - cx) / (s.eye_width + 0.22), (y + 0.08) / (s.eye_open + 0.28));
            if (d > 1) return Ink{};
            return Solid(Darker(s.skin, 0.18), 0.35 * (1 - d * d));
        });
        Draw(c, f, x0, -0.6, x1, 0.4, [&](double x, double y) {
            double top, bottom;
            if (!eye.Lids(x, top, bottom) || y < top || y > bottom) return Ink{};
            // r is measured from the pupil centre (cx, 0); the iris and pupil sizes are fixed, so
            // a narrow opening crops the iris instead of shrinking it.
            const double r = std::hypot(x - cx, y);
            constexpr double kIris = 0.205, kPupil = 0.085;
            Colour col;
            if (r <= kPupil) {
                col = Hex(0x0E0A08);
            } else if (r <= kIris) {
                const double t = (r - kPupil) / (kIris - kPupil);
                // The iris runs from 25% lighter at the pupil to 45% darker at its rim, on t
                // squared, so most of it stays light.
                col = Mix(Lighter(s.iris, 0.25), Darker(s.iris, 0.45), static_cast<float>(t * t));
                // Fine radial streaks make the iris look alive.
                const double ang = std::atan2(y, x - cx);
                // 23 brightness cycles around the pupil, 7% either way.
                col = Scale(col, static_cast<float>(0.93 + 0.07 * std::sin(ang * 23)));
            } else {
                col = Hex(0xF5F2EE);
                // SmoothStep with the edges reversed gives 1 at the upper lid and 0 by 0.12 below
                // it; the white also dims by up to 8% towards the corners.
                const double lid = SmoothStep(top + 0.12, top, y);
                col = Scale(col, static_cast<float>(1 - 0.18 * lid - 0.08 * std::fabs(x - cx) / s.eye_width));
            }
            // The upper lid shades the top of the eye.
            col = Scale(col, static_cast<float>(1 - 0.25 * SmoothStep(top + 0.07, top, y)));
            return Solid(col);
        });
        // Glint on the cornea.
        Draw(c, f, cx - 0.15, -0.2, cx + 0.05, 0.0, [&](double x, double y) {
            const double d = std::hypot(x - (cx - 0.065), y + 0.075);
            if (d > 0.038) return Ink{};
            return Solid(Hex(0xFFFFFF), 0.92);
        });
        // Upper lid line (and lashes), faint crease, faint lower lid.
        const double lid_w = s.lashes ? 0.065 : 0.04;
        Draw(c, f, x0, -0.7, x1, 0.4, [&](double x, double y) {
            double top, bottom;
            if (!eye.Lids(x, top, bottom)) {
                // Lash flick beyond the outer corner.
                if (!s.lashes) return Ink{};
                // The flick starts at the outer corner, where the upper lid ends at -0.02 - tilt,
                // climbs 0.6 per unit outwards over 0.16, and tapers from 0.035 half thickness to
                // 0.
                const double ox = cx + side * s.eye_width;
                const double t = (x - ox) * side;
                if (t < 0 || t > 0.16) return Ink{};
                const double ly = -0.02 - s.eye_tilt - t * 0.6;
                if (std::fabs(y - ly) > 0.035 * (1 - t / 0.16)) return Ink{};
                return Solid(Hex(0x1A1210));
            }
            // The tests run in order, so the lid line wins over the crease 0.14 above the lid and
            // over the thin line just under the lower lid.
            if (y <= top && y >= top - lid_w) return Solid(Hex(0x2A1C16), 0.95);
            if (std::fabs(y - (top - 0.14)) < 0.018) return Solid(Darker(s.skin, 0.35), 0.35);
            if (y >= bottom && y <= bottom + 0.025) return Solid(Darker(s.skin, 0.3), 0.45);
            return Ink{};
        });
    }
}

void PaintBrows(Canvas& c, const FaceFrame& f, const FaceStyle& s) {
    // Brow colour is the hair colour moved 30% towards a fixed colour.
    const Colour col = Mix(s.hair, Hex(0x1A120E), 0.3f);
    for (int side = -1; side <= 1; side += 2) {
        // A quadratic curve runs from the inner end at |x| = 0.42, through a control raised by
        // brow_arch, to the outer end at 1.58, which brow_tilt moves down because y grows
        // downwards.
        const double ax = side * 0.42, ay = s.brow_height + 0.06;
        const double cx = side * 1.0, cy = s.brow_height - s.brow_arch;
        const double bx = side * 1.58, by = s.brow_height + 0.08 + s.brow_tilt;
        Draw(c, f, -1.9, s.brow_height - 0.6, 1.9, s.brow_height + 0.5, [&](double x, double y) {
            // The box spans both brows, so each pass keeps only its own side beyond 0.2.
            if (x * side < 0.2) return Ink{};
            double t = 0;
            const double d = CurveDistance(x, y, ax, ay, cx, cy, bx, by, t);
            // Thickness tapers along the curve from brow_weight at the inner end to 45% of it at
            // the outer end; a weight of 0.1 ends at 0.045.
            const double half = s.brow_weight * (1.0 - 0.55 * t);
            if (d > half) return Ink{};
            // Noise sampled 40 per unit across x and 12 down y shades the hairs between 85% and
            // 100%.
            const double hairs = 0.85 + 0.15 * Noise(x * 40, y * 12);
            return Solid(Scale(col, static_cast<float>(hairs)), 0.92);
        });
    }
}

void PaintNose(Canvas& c, const FaceFrame& f, const FaceStyle& s) {
    const double nl = s.nose_length, nw = s.nose_width;
    const Colour shadow = Darker(s.skin, 0.35);
    // Side of the bridge away from the light.
    Draw(c, f, -0.2, -0.4, nw + 0.2, nl + 0.1, [&](double x, double y) {
        double t = 0;
        const double d = SegmentDistance(x, y, 0.14, -0.25, nw * 0.62, nl - 0.22, t);
        if (d > 0.09) return Ink{};
        return Solid(shadow, 0.16 * (1 - d / 0.09) * (0.4 + 0.6 * t));
    });
    // Tip highlight.
    Draw(c, f, -0.2, nl - 0.4, 0.2, nl, [&](double x, double y) {
        // The highlight is centred 0.2 above the nose tip, with radius 0.15 and alpha up to 0.25.
        const double d = std::hypot(x + 0.02, y - (nl - 0.2)) / 0.15;
        if (d > 1) return Ink{};
        return Solid(Lighter(s.skin, 0.5), 0.25 * (1 - d * d));
    });
    // Wings and the base of the nose.
    Draw(c, f, -nw - 0.1, nl - 0.35, nw + 0.1, nl + 0.25, [&](double x, double y) {
        double t = 0;
        // The base curve joins the wings through a control 0.22 below nose_length; its midpoint
        // lands at nose_length + 0.035.
        const double d = CurveDistance(x, y, -nw, nl - 0.15, 0.0, nl + 0.22, nw, nl - 0.15, t);
        // Line width grows from 0.035 at the ends to 0.055 mid-curve.
        const double w = 0.035 + 0.02 * std::sin(t * 3.14159);
        if (d > w) return Ink{};
        return Solid(shadow, 0.5);
    });
    for (int side = -1; side <= 1; side += 2) {
        // The nostrils sit at 48% of nose_width either side, on the nose_length line, as 0.1 by
        // 0.05 ellipses.
        const double nx = side * nw * 0.48, ny = nl + 0.0;
        Draw(c, f, nx - 0.15, ny - 0.1, nx + 0.15, ny + 0.1, [&](double x, double y) {
            const double d = std::hypot((x - nx) / 0.1, (y - ny) / 0.05);
            if (d > 1) return Ink{};
            return Solid(Darker(s.skin, 0.6), 0.7);
        });
        // Rounded wing.
        Draw(c, f, side * nw - 0.2, nl - 0.35, side * nw + 0.2, nl + 0.05, [&](double x, double y) {
            const double d = std::hypot(x - side * (nw + 0.02), y - (nl - 0.12));
            // A ring of radius 0.13, 0.025 thick either way, lies just outside each wing; the
            // second test drops the part more than 0.02 towards the centre, leaving the outer arc.
            if (std::fabs(d - 0.13) > 0.025 || (x - side * (nw + 0.02)) * side < -0.02) return Ink{};
            return Solid(shadow, 0.35);
        });
    }
}

struct MouthShape {
    // m is the height of the mouth line, w the half width, ul and ll the lip thicknesses and gap
    // the teeth opening.
    double m, w, smile, ul, ll, gap;
    // The corners rise by smile because y grows downwards; a smile of 0.1 puts them 0.1 above m.
    double Centre(double x) const { return m - smile * (x / w) * (x / w); }
    // An elliptical profile: 1 at the centre, 0 at |x| = w*k and beyond.
    double Round(double x, double k = 1.0) const {
        const double q = x / (w * k);
        return q * q >= 1 ? 0 : std::sqrt(1 - q * q);
    }
};

void PaintMouth(Canvas& c, const FaceFrame& f, const FaceStyle& s) {
    // The mouth line sits 0.78 below nose_length, the same offset PaintBeard uses; gap is 0.11
    // only when teeth show.
    const MouthShape mo{s.nose_length + 0.78, s.mouth_width, s.smile, s.upper_lip, s.lower_lip,
                        s.teeth ? 0.11 : 0.0};
    Draw(c, f, -mo.w - 0.1, mo.m - 0.6, mo.w + 0.1, mo.m + 0.6, [&](double x, double y) {
        if (std::fabs(x) >= mo.w) return Ink{};
        const double cl = mo.Centre(x), r = mo.Round(x);
        // A narrow 45% dip at the centre and 10% bumps near |x| = 0.17 shape the top edge of the
        // upper lip.
        const double bow = 1 - 0.45 * std::exp(-(x / 0.09) * (x / 0.09)) + 0.1 * std::exp(-((std::fabs(x) - 0.17) / 0.1) * ((std::fabs(x) - 0.17) / 0.1));
        // The opening reaches a quarter of gap above the mouth line and a full gap below it,
        // closing towards the corners with r.
        const double gap_top = cl - mo.gap * 0.25 * r, gap_bottom = cl + mo.gap * r;
        const double upper_top = gap_top - mo.ul * std::pow(r, 0.7) * bow;
        // The lower lip uses a profile 8% narrower, so it thins out before the corners.
        const double lower_bottom = gap_bottom + mo.ll * mo.Round(x, 0.92);
        if (y < upper_top || y > lower_bottom) return Ink{};
        if (mo.gap > 0 && y > gap_top && y < gap_bottom) {
            // Teeth, darker towards the corners and along the lips.
            const double edge = std::fmin(y - gap_top, gap_bottom - y) / (mo.gap * 0.5 + 1e-6);
            // The teeth brighten from 0.72 at the lips to full by an edge of 0.4, less up to 0.25
            // at the corners.
            const double shade = 0.72 + 0.28 * Clamp01(edge * 2.5) - 0.25 * std::pow(std::fabs(x) / mo.w, 3);
            return Solid(Scale(Hex(0xF7F3EA), static_cast<float>(shade)));
        }
        Colour lip = s.lips;
        if (y > gap_bottom) {
            // The lower-lip highlight is centred 40% of the way down that lip and mixes up to
            // halfway towards a 45% lighter shade.
            const double mid = gap_bottom + (lower_bottom - gap_bottom) * 0.4;
            const double hl = 1 - std::hypot(x / (mo.w * 0.45), (y - mid) / (mo.ll * 0.35 + 1e-6));
            lip = Mix(lip, Lighter(lip, 0.45), static_cast<float>(0.5 * Clamp01(hl)));
        } else {
            lip = Darker(lip, 0.1);
        }
        // Lips soften into the skin at the corners.
        const double corner = SmoothStep(0.78, 1.0, std::fabs(x) / mo.w);
        return Solid(Mix(lip, Darker(s.skin, 0.15), static_cast<float>(corner)));
    });
    // The line where the lips meet.
    if (mo.gap == 0) {
        Draw(c, f, -mo.w - 0.1, mo.m - 0.4, mo.w + 0.1, mo.m + 0.2, [&](double x, double y) {
            if (std::fabs(x) > mo.w * 1.02) return Ink{};
            if (std::fabs(y - mo.Centre(x)) > 0.022) return Ink{};
            return Solid(Darker(s.lips, 0.6), 0.8);
        });
    }
    // Smile creases at the corners and the soft shadow under the lower lip.
    for (int side = -1; side <= 1; side += 2) {
        // Each crease centre sits 0.05 past a corner, at that corner's height.
        const double cx = side * (mo.w + 0.05), cy = mo.Centre(mo.w);
        Draw(c, f, cx - 0.2, cy - 0.2, cx + 0.2, cy + 0.2, [&](double x, double y) {
            double t = 0;
            // The curve bows 0.06 outwards between points 0.12 above and below; creases are
            // skipped when smile is below 0.05.
            const double d = CurveDistance(x, y, cx - side * 0.02, cy - 0.12, cx + side * 0.06, cy, cx - side * 0.01, cy + 0.12, t);
            if (d > 0.025 || s.smile < 0.05) return Ink{};
            return Solid(Darker(s.skin, 0.3), 0.35);
        });
    }
    // The shadow sits 0.18 below the furthest reach of the lower lip at the centre.
    const double sy = mo.m + mo.gap + mo.ll + 0.18;
    Draw(c, f, -0.5, sy - 0.2, 0.5, sy + 0.2, [&](double x, double y) {
        const double d = std::hypot(x / 0.38, (y - sy) / 0.09);
        if (d > 1) return Ink{};
        return Solid(Darker(s.skin, 0.3), 0.18 * (1 - d * d));
    });
}

void PaintBeard(Canvas& c, const FaceFrame& f, const FaceStyle& s) {
    if (s.beard == BeardStyle::None) return;
    // This is the same mouth line as in PaintMouth; the two must stay in step for the moustache to
    // meet the lip.
    const double m = s.nose_length + 0.78;
    const bool stubble = s.beard == BeardStyle::Stubble;
    // Stubble shows as a shadow on the skin, whatever the hair colour.
    const Colour col = stubble ? Darker(Mix(s.hair, s.skin, 0.4f), 0.45) : Mix(s.hair, Hex(0x1A120E), 0.15f);
    // How far into the beard area (x, y) lies, 0 outside; stubble stays on
    // the skin and fades in from its upper edge.
    auto in_full = [&](double x, double y) {
        // FaceHalfWidth returns -1 below the chin, so y is held just above it; a full beard
        // reaches 0.1 past the outline, while stubble stays 0.02 inside.
        const double hw = FaceHalfWidth(s, std::fmin(y, s.chin - 0.01)) + (stubble ? -0.02 : 0.1);
        if (std::fabs(x) > hw) return 0.0;
        if (stubble ? y > s.chin : y > s.chin + 0.32) return 0.0;
        // Below the chin a full beard is cut to a half-ellipse 0.55 face_width wide and 0.32 deep.
        if (y > s.chin && std::hypot(x / (s.face_width * 0.55), (y - s.chin) / 0.32) > 1) return 0.0;
        const double q = x / s.face_width;
        const double cheek = stubble ? 0.9 : 0.55;
        // The top edge is a parabola: nose_length + 0.25 at the centre and the cheek height at |x|
        // = face_width. With nose_length 1.3, stubble starts at 1.55 mid-face and at 0.9 at the
        // sides.
        const double top = cheek + (s.nose_length + 0.25 - cheek) * (1 - q * q);
        if (y < top) return 0.0;
        // Stubble fades in over 0.45 below the top edge; a full beard is solid.
        return stubble ? SmoothStep(top, top + 0.45, y) : 1.0;
    };
    auto in_moustache = [&](double x, double y) {
        const double q = x / (s.mouth_width * 1.1);
        if (std::fabs(q) >= 1) return false;
        // The moustache spans 1.1 mouth widths. Its top edge drops 0.1 at the ends, and its lower
        // edge follows the smile curve and drops 0.3 q^4 at the ends.
        const double top = m - 0.45 + 0.1 * q * q;
        const double bottom = m - 0.08 + 0.3 * std::pow(std::fabs(q), 4) - s.smile * q * q;
        return y >= top && y <= bottom;
    };
    auto in_goatee = [&](double x, double y) {
        // The half width is 0.5 down to chin + 0.15 and narrows to about 0.35 at chin + 0.3, where
        // it is cut; the last factor zeroes it above m + 0.3.
        const double hw = 0.5 * std::sqrt(Clamp01(1 - (y - (s.chin + 0.15)) / 0.3)) * (y > m + 0.3 ? 1 : 0);
        return std::fabs(x) < hw && y < s.chin + 0.3 && y > m + s.lower_lip + 0.05;
    };
    Draw(c, f, -s.face_width - 0.2, 0.4, s.face_width + 0.2, s.chin + 0.4, [&](double x, double y) {
        double inside = 0;
        switch (s.beard) {
            case BeardStyle::Full:
            case BeardStyle::Stubble: inside = in_full(x, y); break;
            case BeardStyle::Moustache: inside = in_moustache(x, y) ? 1 : 0; break;
            case BeardStyle::Goatee: inside = in_moustache(x, y) || in_goatee(x, y) ? 1 : 0; break;
            case BeardStyle::None: break;
        }
        if (inside <= 0) return Ink{};
        // Squaring the grain keeps most stubble faint: alpha runs from 0.1 to 0.32 times the
        // fade-in.
        const double grain = Noise(x * 55, y * 55);
        if (stubble) return Solid(col, inside * (0.1 + 0.22 * grain * grain));
        // Strand noise, stretched along y, shades the hair between 82% and 100%.
        const double strands = 0.82 + 0.18 * Noise(x * 30, y * 8);
        return Solid(Scale(col, static_cast<float>(strands)), 0.96);
    });
}

void PaintGlasses(Canvas& c, const FaceFrame& f, const FaceStyle& s) {
    if (s.glasses == GlassesStyle::None) return;
    // Frame line width in face units.
    constexpr double kLine = 0.075;
    const bool round = s.glasses == GlassesStyle::Round;
    // Signed distance to a lens outline (negative inside).
    auto lens = [&](double x, double y) {
        // Folding |x| about 1 maps both lenses onto one centred on a pupil, 0.03 below the eye
        // line.
        const double dx = std::fabs(std::fabs(x) - 1.0), dy = y - 0.03;
        if (round) return std::hypot(dx, dy) - 0.6;
        const double hx = 0.72, hy = 0.46, r = 0.16;
        const double qx = dx - (hx - r), qy = std::fabs(dy) - (hy - r);
        // Signed distance to a rounded rectangle with half sizes 0.72 by 0.46 and corner radius
        // 0.16.
        return std::hypot(std::fmax(qx, 0.0), std::fmax(qy, 0.0)) + std::fmin(std::fmax(qx, qy), 0.0) - r;
    };
    // The temple arms stop at the face outline on the eye line.
    const double reach = FaceHalfWidth(s, 0.0);
    Draw(c, f, -reach - 0.1, -0.7, reach + 0.1, 0.75, [&](double x, double y) {
        const double d = lens(x, y);
        // The frame is drawn wherever the outline is within half a line width.
        if (std::fabs(d) <= kLine * 0.5) return Solid(s.frame);
        if (d < 0) {
            // Tinted glass with a diagonal reflection.
            const double streak = std::fabs((x - y * 0.8) - (x > 0 ? 0.75 : -1.25));
            const double a = 0.08 + (streak < 0.08 ? 0.18 : 0.0);
            return Solid(Hex(0xE6F2FA), a);
        }
        // Bridge over the nose.
        double t = 0;
        // The bridge arches up to y = -0.11 at the centre.
        if (std::fabs(x) < 0.5 && CurveDistance(x, y, -0.42, -0.02, 0.0, -0.2, 0.42, -0.02, t) < kLine * 0.45)
            return Solid(s.frame);
        // Temple arms towards the ears.
        const double outer = round ? 1.6 : 1.72;
        // The arms start at the outer lens edge, 1 + 0.6 or 1 + 0.72, and slope down 0.05 per unit
        // outwards.
        if (std::fabs(x) > outer - 0.05 && std::fabs(x) < reach && std::fabs(y + 0.12 - 0.05 * (std::fabs(x) - outer)) < kLine * 0.45)
            return Solid(s.frame);
        return Ink{};
    });
}

}  // namespace

void PaintFace(Canvas& canvas, const FaceStyle& style, const FacePose& pose) {
    const FaceFrame frame(pose);
    // The back hair goes first so that the shoulders, neck and face cover it; the hair locks come
    // after the shoulders so they fall over them.
    PaintHairBack(canvas, frame, style);
    PaintShoulders(canvas, frame, style);
    PaintHairLocks(canvas, frame, style);
    PaintNeck(canvas, frame, style);
    PaintEars(canvas, frame, style);
    PaintFaceSkin(canvas, frame, style);
    PaintNose(canvas, frame, style);
    // The beard is painted before the mouth so that the lips lie over it.
    PaintBeard(canvas, frame, style);
    PaintMouth(canvas, frame, style);
    // The mouth covers the moustache drawn in the first pass, so the moustache alone is painted
    // again over the lips; stubble and None skip this.
    if (style.beard == BeardStyle::Moustache || style.beard == BeardStyle::Goatee ||
        style.beard == BeardStyle::Full) {
        // The moustache lies over the upper lip.
        FaceStyle moustache = style;
        moustache.beard = BeardStyle::Moustache;
        PaintBeard(canvas, frame, moustache);
    }
    // The eyes, brows, front hair and glasses come last, so they sit over the skin, beard and
    // mouth.
    PaintEyes(canvas, frame, style);
    PaintBrows(canvas, frame, style);
    PaintHairFront(canvas, frame, style);
    PaintGlasses(canvas, frame, style);
}

RgbImage RenderFace(const FaceStyle& style, int width, int height, const FacePose& pose, int supersample) {
    // Background fill; the gradient below then sets every sample at full alpha.
    Canvas canvas(width, height, supersample, style.background);
    // Soft vertical gradient with a lighter halo behind the head.
    const FaceFrame frame(pose);
    // Length of one face unit in pixels.
    const double unit = std::hypot(frame.ux, frame.uy);
    // The box from -0.5 to size - 0.5 covers every sample.
    ShadePixels(canvas, -0.5, -0.5, width - 0.5, height - 0.5, [&](double px, double py) {
        // t runs from 0 on the top row to 1 on the bottom row; a one-row picture uses 0 so nothing
        // is divided by zero.
        const double t = height > 1 ? py / (height - 1) : 0;
        Colour col = Mix(style.background, style.background_low, static_cast<float>(t));
        // The halo reaches 4.5 face units from the pupil midpoint. At its centre the colour moves
        // 60% towards a 35% lighter shade, which is 21% towards white in all.
        const double d = std::hypot(px - frame.mx, py - frame.my) / (unit * 4.5);
        col = Mix(col, Lighter(col, 0.35), static_cast<float>(0.6 * Clamp01(1 - d)));
        return Solid(col);
    });
    PaintFace(canvas, style, pose);
    // All face layers are painted before the single resolve to 8 bits.
    return Resolve(canvas);
}

}  // namespace velmora::server
