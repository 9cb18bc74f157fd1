/*
 * Draws one frame of a 24-frame intro animation into a 112 by 44 white image. DrawIntroFrame turns
 * the frame index into progress values (lift, travel, sink, glow, ripple, tick), each clamped to
 * 0..1, and paints back to front: cloud, ripple, dots, the fixed photo card, the flying card and
 * its trail, the tick, then the progress bar. Each helper sets its own pen and brush, and DrawCard
 * saves and restores the painter, so the helpers can be called in this order without state leaking
 * between them.
 */
#include "tools/intro/intro_frames.h"

#include <QColor>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPointF>
#include <algorithm>
#include <cmath>

namespace {

const QColor kBlue(0x00, 0x66, 0xCC);
const QColor kLightBlue(0xD6, 0xE8, 0xF8);
const QColor kPaleBlue(0xEE, 0xF5, 0xFC);
const QColor kDotBlue(0x8F, 0xBC, 0xE8);
const QColor kPortrait(0x7F, 0xA9, 0xD6);
const QColor kGreen(0x2E, 0xA8, 0x4A);
const QColor kTrack(0xE6, 0xEC, 0xF2);

// Where the card leaves and where it enters the cloud, and the arc between.
const QPointF kStart(22.0, 20.0);
const QPointF kControl(52.0, 2.0);
const QPointF kEnd(86.0, 19.0);
const QPointF kCloudCentre(91.0, 20.0);

double Clamp01(double v) { return std::clamp(v, 0.0, 1.0); }

double EaseInOut(double t) {
    t = Clamp01(t);
    // Smoothstep, t²(3 − 2t): its slope is zero at both ends, so the card starts and stops gently;
    // t = 0.25 gives 0.15625 and t = 0.5 gives 0.5.
    return t * t * (3.0 - 2.0 * t);
}

QPointF OnArc(double t) {
    const double u = 1.0 - t;
    // Quadratic Bézier pulled towards kControl; t = 0.5 gives 0.25·start + 0.5·control + 0.25·end
    // = (53, 10.75).
    return u * u * kStart + 2.0 * u * t * kControl + t * t * kEnd;
}

// A portrait card centred on c: pale ground, head and shoulders, blue frame.
void DrawCard(QPainter& p, QPointF c, double w, double h, double opacity) {
    p.save();
    p.setOpacity(opacity);
    const QRectF r(c.x() - w / 2, c.y() - h / 2, w, h);
    // Corner radius grows with the card but never drops below one pixel; w = 17 gives about 2.43.
    const double radius = std::max(1.0, w / 7);
    QPainterPath frame;
    frame.addRoundedRect(r, radius, radius);
    p.fillPath(frame, kPaleBlue);
    // The clip keeps both ellipses inside the rounded frame. The shoulder ellipse is centred below
    // the bottom edge, so only its upper part shows.
    p.setClipPath(frame);
    p.setPen(Qt::NoPen);
    p.setBrush(kPortrait);
    const double head = w * 0.21;
    p.drawEllipse(QPointF(c.x(), r.top() + h * 0.38), head, head * 1.1);
    p.drawEllipse(QPointF(c.x(), r.bottom() + h * 0.08), w * 0.40, h * 0.34);
    // Clipping is off before the stroke so the whole pen width of the frame is drawn.
    p.setClipping(false);
    p.setPen(QPen(kBlue, std::max(0.8, w / 14)));
    p.setBrush(Qt::NoBrush);
    p.drawPath(frame);
    p.restore();
}

QPainterPath CloudShape() {
    QPainterPath cloud;
    cloud.setFillRule(Qt::WindingFill);  // overlapping puffs make one outline
    cloud.addEllipse(QPointF(83.5, 22.0), 6.5, 6.0);
    cloud.addEllipse(QPointF(92.0, 15.5), 9.0, 8.5);
    cloud.addEllipse(QPointF(100.5, 21.0), 6.5, 6.5);
    cloud.addRoundedRect(QRectF(77.0, 19.0, 30.0, 10.0), 5.0, 5.0);
    // simplified() merges the overlapping puffs into one outline, so the stroke draws no inner
    // edges.
    return cloud.simplified();
}

void DrawCloud(QPainter& p, double glow) {
    const QPainterPath cloud = CloudShape();
    QLinearGradient fill(0, 6, 0, 29);
    fill.setColorAt(0.0, Qt::white);
    fill.setColorAt(1.0, kLightBlue);
    p.fillPath(cloud, fill);
    // The outline thickens from 1.2 up to 1.8 as glow goes from 0 to 1.
    p.setPen(QPen(kBlue, 1.2 + 0.6 * glow));
    p.setBrush(Qt::NoBrush);
    p.drawPath(cloud);
}

// Dots along the arc, marching towards the cloud; none where the card is.
void DrawDots(QPainter& p, int frame, double cardT, bool cardVisible) {
    p.setPen(Qt::NoPen);
    p.setBrush(kDotBlue);
    // Dots advance 0.35 of a spacing each frame; frame 3 gives 1.05, which wraps to 0.05.
    const double phase = std::fmod(frame * 0.35, 1.0);
    const int dots = 12;
    // Starting at -1 lets a dot enter at the arc's start as phase wraps; the ends are trimmed by
    // the 0.02 and 0.98 guards.
    for (int i = -1; i < dots; ++i) {
        const double t = (i + phase + 0.5) / dots;
        if (t <= 0.02 || t >= 0.98) continue;
        if (cardVisible && std::abs(t - cardT) < 0.09) continue;
        p.drawEllipse(OnArc(t), 1.0, 1.0);
    }
}

void DrawProgress(QPainter& p, int frame) {
    const QRectF track(6.0, 36.5, 100.0, 4.0);
    p.setPen(Qt::NoPen);
    p.setBrush(kTrack);
    p.drawRoundedRect(track, 2.0, 2.0);
    const double done = (frame + 1.0) / kIntroFrames;
    QRectF bar = track;
    // The bar is never narrower than 4, twice its corner radius.
    bar.setWidth(std::max(4.0, track.width() * done));
    // From frame 19 the bar turns green, the frame on which the tick starts to draw.
    const bool arrived = frame >= 19;
    QLinearGradient fill(bar.topLeft(), bar.topRight());
    fill.setColorAt(0.0, arrived ? kGreen.lighter(115) : kBlue.lighter(130));
    fill.setColorAt(1.0, arrived ? kGreen : kBlue);
    p.setBrush(fill);
    p.drawRoundedRect(bar, 2.0, 2.0);
    // A soft light sweeping along the filled part.
    if (!arrived) {
        // Wrapping over the bar width plus 8 lets the shine enter 4 left of the bar and leave 4
        // right; frame 5 on a bar 25 wide gives fmod(45, 33) = 12, so x = left + 8.
        const double x = bar.left() + std::fmod(frame * 9.0, bar.width() + 8.0) - 4.0;
        QLinearGradient shine(x - 4, 0, x + 4, 0);
        shine.setColorAt(0.0, QColor(255, 255, 255, 0));
        shine.setColorAt(0.5, QColor(255, 255, 255, 150));
        shine.setColorAt(1.0, QColor(255, 255, 255, 0));
        p.save();
        QPainterPath clip;
        clip.addRoundedRect(bar, 2.0, 2.0);
        p.setClipPath(clip);
        p.fillRect(QRectF(x - 4, bar.top(), 8, bar.height()), shine);
        p.restore();
    }
}

// The tick drawn stroke by stroke as amount goes from 0 to 1.
void DrawTick(QPainter& p, double amount) {
    if (amount <= 0) return;
    const QPointF a(86.5, 19.5), b(90.0, 23.0), c(97.5, 13.5);
    const double first = 0.35;
    QPainterPath tick(a);
    if (amount < first) {
        // The first stroke takes the first 35% of amount: at 0.2 it reaches 0.2 / 0.35 ≈ 57% of
        // the way from a to b.
        tick.lineTo(a + (b - a) * (amount / first));
    } else {
        tick.lineTo(b);
        tick.lineTo(b + (c - b) * ((amount - first) / (1.0 - first)));
    }
    p.setPen(QPen(kGreen, 2.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    p.drawPath(tick);
}

// A ring spreading from the cloud when the card has arrived.
void DrawRipple(QPainter& p, double amount) {
    // Drawn for frames 19 to 22 only, fading as it grows by up to 35%.
    if (amount <= 0 || amount >= 1) return;
    QColor c = kGreen;
    c.setAlphaF(0.55 * (1.0 - amount));
    p.setPen(QPen(c, 1.2));
    p.setBrush(Qt::NoBrush);
    const double grow = 1.0 + 0.35 * amount;
    p.drawEllipse(kCloudCentre, 17.0 * grow, 13.0 * grow);
}

}  // namespace

QImage DrawIntroFrame(int index) {
    QImage img(kIntroWidth, kIntroHeight, QImage::Format_RGB888);
    img.fill(Qt::white);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);

    // Timeline at 12 frames a second: the card lifts off (0-2), travels
    // (3-15), sinks into the cloud (16-18), the tick appears (19-23).
    const double travel = EaseInOut((index - 2) / 13.0);
    const bool flying = index <= 18;
    // sink stays 0 up to frame 15 and reaches 1 at frame 18.
    const double sink = Clamp01((index - 15) / 3.0);
    // lift is 1/3 at frame 0 and 1 from frame 2 on.
    const double lift = Clamp01((index + 1) / 3.0);

    // Glow rises over frames 17 to 19 and falls over 21 to 23; frames 18 and 22 both give 0.5.
    DrawCloud(p, Clamp01((index - 17) / 2.0) * (1.0 - Clamp01((index - 21) / 2.0)));
    DrawRipple(p, (index - 18) / 5.0);
    DrawDots(p, index, travel, flying);

    // The photo the user chose stays on the left.
    DrawCard(p, QPointF(12.5, 19.5), 17.0, 22.0, 1.0);

    if (flying) {
        // At frame 18, sink = 1 gives 1.0 · 0.35, so the card shrinks to 4.2 by 5.25.
        const double scale = (0.75 + 0.25 * lift) * (1.0 - 0.65 * sink);
        // Two fading copies trail behind while it moves.
        if (index >= 4 && index <= 15) {
            // The farther copy (k = 2, 0.9 frames behind, opacity 0.18) is drawn first, so the
            // nearer one at 0.36 lies over it.
            for (int k = 2; k >= 1; --k) {
                const double t = EaseInOut((index - 2 - 0.45 * k) / 13.0);
                DrawCard(p, OnArc(t), 12.0 * scale, 15.0 * scale, 0.18 * (3 - k));
            }
        }
        DrawCard(p, OnArc(travel), 12.0 * scale, 15.0 * scale, 1.0 - 0.8 * sink);
    }
    DrawTick(p, Clamp01((index - 18) / 3.0));
    DrawProgress(p, index);
    return img;
}
