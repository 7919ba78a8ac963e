/*
 * Draws a wreath of two twined vine strands with tendrils and leaves, over a soft orange ring
 * glow, with two or three carved pumpkins that bob, sway and flicker on it. build must run first:
 * it sets the sizes, the pumpkin list and the bounds of the cached layers, and takes the vine
 * picture from a store shared by all borders under a lock, or paints it. back lays the glow and
 * the pumpkin halos, front the vine and then the pumpkins over it. Both passes ask the same
 * functions of index and time for position and flicker, so at equal t a halo matches its pumpkin.
 */
#include "core/cosmetics/borders/jack_o_lantern_border.h"

#include <QMutex>
#include <algorithm>
#include <cmath>
#include <utility>

#include "core/cosmetics/cosmetic_art.h"
#include "core/cosmetics/soft_ring.h"
#include "libs/canvas/raster_canvas.h"

namespace zt::cosmetics {

using canvas::Paint;
using canvas::Path;
using canvas::Shader;

namespace {

constexpr double kTwoPi = 2 * M_PI;

struct Vine {
    double radius;
    QImage image;
    double half;
};

// Insertion-ordered; a miss with 12 or more held drops the oldest.
std::vector<Vine>& vineCache() {
    static std::vector<Vine> cache;
    return cache;
}

// Borders drawn ahead may lay out on workers while the UI thread does.
QMutex& vineLock() {
    static QMutex lock;
    return lock;
}

// The outline lives in a unit frame with the stalk's foot at the origin and the leaf pointing to
// negative y, so callers place it by translate, rotate and scale. cos(5b) makes five lobes. At b =
// pi the last term cuts the stalk notch: rho = 0.42 - 0.07 - 0.2 = 0.15, a point at y = -0.35; at
// b = 0 rho is 0.49 and the tip lies at y = -0.99.
const Path& leafShape() {
    // Per thread: a path is drawn by one thread at a time (see canvas::Path).
    thread_local const Path path = [] {
        Path p;
        for (int i = 0; i <= 90; ++i) {
            const double b = M_PI + kTwoPi * i / 90;
            const double c5 = std::cos(5 * b);
            // The sign is split off because pow of a negative base with exponent 0.6 gives NaN.
            const double rho = 0.42 + 0.07 * (c5 > 0 ? 1 : (c5 < 0 ? -1 : 0)) * std::pow(std::abs(c5), 0.6) +
                               0.012 * std::sin(23 * b) - 0.2 * std::pow(std::max(-std::cos(b), 0.0), 8);
            const QPointF q(std::sin(b) * rho, -0.5 - std::cos(b) * rho);
            if (i == 0) {
                p.moveTo(q);
            } else {
                p.lineTo(q);
            }
        }
        p.close();
        return p;
    }();
    return path;
}

// Same unit frame as the leaf: five veins fan out from (0, -0.24) and end 0.4 from the leaf's
// middle at (0, -0.5), inside the lobes. The last line is the stalk, down to the origin where the
// leaf is attached.
const Path& veinShape() {
    // Per thread: a path is drawn by one thread at a time (see canvas::Path).
    thread_local const Path path = [] {
        Path p;
        for (double a : {0.0, 1.257, -1.257, 2.4, -2.4}) {
            p.moveTo(0, -0.24);
            p.quadraticBezierTo(0.16 * std::sin(a), -0.5 - 0.16 * std::cos(a), 0.4 * std::sin(a),
                                -0.5 - 0.4 * std::cos(a));
        }
        p.moveTo(0, 0);
        p.lineTo(0, -0.24);
        return p;
    }();
    return path;
}

const std::shared_ptr<const Shader>& leafShade() {
    static const auto shader =
        Shader::radial(QPointF(-0.075, -0.45), 0.6, {0xFF6AA642, 0xFF3C7A2A, 0xFF214A18}, {0, 0.55, 1});
    return shader;
}

void paintVine(canvas::Canvas& canvas, const RingMetrics& m, bool small) {
    const double w = m.width;
    const double ring = m.ring();
    const int waves = small ? 4 : 6;
    const int segments = small ? 72 : 180;
    auto strand = [&](bool outer) {
        Path p;
        for (int i = 0; i <= segments; ++i) {
            const double theta = kTwoPi * i / segments;
            // The two strands swing in opposite directions about the ring and cross where the sine
            // is zero, twice per wave: 12 crossings with 6 waves, 8 with 4.
            const QPointF q = polar(QPointF(), theta,
                                    ring + (outer ? 1.0 : -0.9) * 0.42 * w * std::sin(waves * theta + 0.4));
            if (i == 0) {
                p.moveTo(q);
            } else {
                p.lineTo(q);
            }
        }
        return p;
    };
    Paint line = strokePaint();
    line.strokeCap = canvas::StrokeCap::Round;
    line.strokeJoin = canvas::StrokeJoin::Round;
    const Path a = strand(true);
    const Path b = strand(false);
    // The lower bounds keep thin borders visible: here 0.7 takes over once w falls below about
    // 2.7.
    line.strokeWidth = std::max(0.26 * w, 0.7);
    line.color = 0xFF31531D;
    // Strand b goes first, so the thicker strand a covers it at the crossings; the pale line then
    // follows a, shifted up and left as a highlight.
    canvas.drawPath(b, line);
    line.strokeWidth = std::max(0.5 * w, 1.0);
    canvas.drawPath(a, line);
    line.strokeWidth = std::max(0.14 * w, 0.35);
    line.color = 0xB38DB04E;
    canvas.save();
    canvas.translate(-0.08 * w, -0.1 * w);
    canvas.drawPath(a, line);
    canvas.restore();

    struct Tendril {
        double angle, direction, scale;
    };
    static const std::vector<Tendril> kSmallTendrils = {{-1.95, 1, 1.0}, {1.4, -1, 0.8}};
    static const std::vector<Tendril> kTendrils = {
        {-1.95, 1, 1.0}, {-1.05, -1, 0.85}, {1.45, -1, 0.9}, {-2.9, 1, 0.7}, {0.15, 1, 0.7}};
    line.strokeWidth = std::max(0.15 * w, 0.5);
    line.color = 0xFF6E9638;
    for (const Tendril& tendril : small ? kSmallTendrils : kTendrils) {
        const double length = (small ? 3.4 : 3.0) * w * tendril.scale;
        QPointF p = polar(QPointF(), tendril.angle, ring + 0.2 * w);
        double heading = tendril.angle + 0.35 * tendril.direction;
        Path curl;
        curl.moveTo(p);
        for (int j = 1; j <= 28; ++j) {
            // The turn per step grows with j, so the curl tightens towards its end. The j / 28 sum
            // to 14.5, which makes 14.5 * 2.6 / 28, about 1.35 full turns, while the path length
            // stays equal to length.
            heading += (j / 28.0) * tendril.direction * 2.6 * kTwoPi / 28;
            p += QPointF(std::cos(heading), std::sin(heading)) * length / 28;
            curl.lineTo(p);
        }
        canvas.drawPath(curl, line);
    }

    struct Leaf {
        double angle, side, scale;
    };
    static const std::vector<Leaf> kSmallLeaves = {{2.85, -1, 1.0}, {1.35, 1, 0.9}, {-0.25, 1, 0.85}};
    static const std::vector<Leaf> kLeaves = {{2.7, -1, 1.0},  {1.7, 1, 0.95}, {1.15, -1, 0.85},
                                              {-0.05, 1, 0.9}, {-2.6, 1, 0.8}, {-0.95, -1, 0.7}};
    Paint leafFill = fillPaint();
    leafFill.shader = leafShade();
    // Stroke widths here are in leaf units, since the canvas is scaled by size when they are used:
    // 0.045 on a full-scale large leaf comes to 0.045 * 2.4 w, about 0.11 w.
    Paint leafEdge = strokePaint(small ? 0.07 : 0.045);
    leafEdge.strokeJoin = canvas::StrokeJoin::Round;
    leafEdge.color = 0xFF1C3D14;
    Paint veins = strokePaint(small ? 0.09 : 0.06);
    veins.strokeCap = canvas::StrokeCap::Round;
    veins.color = 0x8CCFE596;
    for (const Leaf& leaf : small ? kSmallLeaves : kLeaves) {
        const double size = (small ? 2.5 : 2.4) * w * leaf.scale;
        const QPointF at = polar(QPointF(), leaf.angle, ring + 0.15 * w);
        canvas.save();
        canvas.translate(at.x(), at.y());
        // angle + pi/2 points the leaf straight outwards; the side term then leans it over by
        // about 1.02 rad, leaving it 0.55 rad off the ring's tangent.
        canvas.rotate(leaf.angle + M_PI / 2 + leaf.side * (M_PI / 2 - 0.55));
        canvas.scale(size);
        canvas.drawPath(leafShape(), leafFill);
        canvas.drawPath(leafShape(), leafEdge);
        canvas.drawPath(veinShape(), veins);
        canvas.restore();
    }
}

}  // namespace

JackOLanternBorder::JackOLanternBorder() : glowPaint_(strokePaint()), imagePaint_(fillPaint()) {
    imagePaint_.filterQuality = canvas::FilterQuality::Medium;
}

int JackOLanternBorder::cachedVines() {
    const QMutexLocker lock(&vineLock());
    return int(vineCache().size());
}

void JackOLanternBorder::build(const RingMetrics& m) {
    const double w = m.width;
    small_ = m.radius < 30;
    pumpkins_ = small_
                    ? std::vector<Pumpkin>{{2.3, 1.0, -0.12, 0}, {0.62, 0.84, 0.14, 1}}
                    : std::vector<Pumpkin>{{2.25, 1.0, -0.1, 0}, {0.7, 0.8, 0.12, 1}, {-0.45, 0.66, 0.2, 2}};
    // radii_ runs parallel to pumpkins_ and is read by the same index, so the two must be refilled
    // together.
    radii_.clear();
    for (const Pumpkin& p : pumpkins_) {
        radii_.push_back((small_ ? 2.9 : 2.65) * w * p.scale);
    }
    glowPaint_.strokeWidth = 2.2 * w;
    glowPaint_.color = 0x40FF7A1A;
    glowSigma_ = 1.6 * w + 1.2;
    glowLayer_.reset(SoftRing::reachOf(m.ring(), glowPaint_.strokeWidth, glowSigma_));
    vineLayer_.reset(m.radius + m.gap + w + 3.2 * w + 1);

    auto& cache = vineCache();
    {
        // A hit returns from build, so whatever does not depend on the vine picture has to be set
        // above this point.
        const QMutexLocker lock(&vineLock());
        for (const Vine& vine : cache) {
            if (vine.radius == m.radius) {
                vine_ = vine.image;
                vineHalf_ = vine.half;
                return;
            }
        }
    }
    // The vine is painted outside the lock, so other threads need not wait for it. Two threads
    // that miss on the same radius each store a picture, and later lookups take the earlier one.
    const double half = m.radius + m.gap + w + 3.2 * w;
    const int side = std::max(1, int(std::ceil(2 * half * 3)));
    QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
    image.fill(0);
    {
        canvas::RasterCanvas c(image);
        c.scale(3);
        // Coming after the scale, this shift is in border units: the ring's centre lands at pixel
        // 3 * half, the middle of the image.
        c.translate(half, half);
        paintVine(c, m, small_);
        c.end();
    }
    vine_ = image;
    vineHalf_ = half;
    const QMutexLocker lock(&vineLock());
    // Dropping an entry does not disturb borders still showing it, as QImage shares its pixels by
    // reference count.
    while (cache.size() >= 12) {
        cache.erase(cache.begin());
    }
    cache.push_back(Vine{m.radius, image, half});
}

QPointF JackOLanternBorder::pumpkinAt(QPointF centre, int i, double t) const {
    const double w = m().width;
    const Pumpkin& p = pumpkins_[size_t(i)];
    const double distance = m().ring() + 0.35 * w;
    // The extent passed on is 5% over the pumpkin's radius plus 0.1 w, the height of the bob added
    // below, so the bob stays within the space asked for.
    const double turn = clearTurn({{p.angle, distance, 1.05 * radii_[size_t(i)] + 0.1 * w}});
    return polar(centre, p.angle + turn, distance) + QPointF(0, 0.1 * w * std::sin(1.4 * t + 2.2 * i));
}

// A fast and a slow noise are mixed with weights that sum to 1. The index shifts both seed and
// phase, so the pumpkins do not flicker in step.
double JackOLanternBorder::flicker(int i, double t) {
    return std::clamp(0.55 * noise1(i + 811, 7.3 * i + 9 * t) + 0.45 * noise1(i + 823, 3.1 * i + 2.3 * t),
                      0.0, 1.0);
}

void JackOLanternBorder::back(canvas::Canvas& canvas, QPointF centre, double t) {
    // Small borders get no ring glow. On larger ones the layer draws about the origin, and when it
    // declines the glow is drawn directly at the centre.
    if (!small_ && !glowLayer_.draw(canvas, centre, 1, [this](canvas::Canvas& c) {
            SoftRing::glowOf(c, QPointF(), glowPaint_, m().ring(), glowSigma_);
        })) {
        SoftRing::glowOf(canvas, centre, glowPaint_, m().ring(), glowSigma_);
    }
    for (int i = 0; i < int(pumpkins_.size()); ++i) {
        pumpkin_.halo(canvas, pumpkinAt(centre, i, t), radii_[size_t(i)], flicker(i, t), 1, 2.3, true);
    }
}

void JackOLanternBorder::front(canvas::Canvas& canvas, QPointF centre, double t) {
    // The vine is scaled down from its shared image once per place, into the device's pixels.
    const auto vine = [this](canvas::Canvas& c, QPointF at) {
        c.drawImageRect(vine_, QRectF(QPointF(), QSizeF(vine_.size())),
                        QRectF(at.x() - vineHalf_, at.y() - vineHalf_, 2 * vineHalf_, 2 * vineHalf_),
                        imagePaint_);
    };
    if (!vineLayer_.draw(canvas, centre, 1, [&vine](canvas::Canvas& c) { vine(c, QPointF()); })) {
        vine(canvas, centre);
    }
    // The carvings flicker every frame: composed by hand where the canvas allows it.
    PumpkinPainter::Options options;
    options.composed = true;
    for (int i = 0; i < int(pumpkins_.size()); ++i) {
        const Pumpkin& p = pumpkins_[size_t(i)];
        // The sway is at most 0.05 rad, about 3 degrees, and runs at a different rate from the
        // bob, so the two drift apart.
        pumpkin_.draw(canvas, pumpkinAt(centre, i, t), p.face, radii_[size_t(i)], flicker(i, t),
                      p.tilt + 0.05 * std::sin(1.9 * i + 1.1 * t), 0, options);
    }
}

}  // namespace zt::cosmetics
