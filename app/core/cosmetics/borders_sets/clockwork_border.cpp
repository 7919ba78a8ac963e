/*
 * Computes a ring of meshing gears for one avatar radius and paints it, turned to time t. build
 * uses Layout to choose the gear count, module and radial offset, then stores shaped gears, rivet
 * angles and gradients and records the two still layers. front reads that state, so build has to
 * run first. On raster canvases it draws the track layer, the turning teeth and then the hub
 * layer; on others it draws shape by shape. A gear's rotation follows from its phase and spin,
 * which mesh passes along the train from gear to gear.
 */
#include "core/cosmetics/borders_sets/clockwork_border.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <span>

#include "core/cosmetics/borders_sets/still_art.h"
#include "core/cosmetics/cosmetic_art.h"
#include "libs/canvas/raster_canvas.h"

namespace zt::cosmetics {

using canvas::Color;
using canvas::Paint;
using canvas::Path;
using canvas::Shader;

namespace {

constexpr double kTwoPi = 2 * M_PI;
// Uneven counts vary the gear sizes. Layout::teeth cycles through a list by index, so with the 15
// large entries gear 15 again gets 16 teeth.
constexpr std::array<int, 12> kSmallTeeth = {11, 7, 9, 12, 7, 10, 8, 13, 7, 9, 11, 8};
constexpr std::array<int, 15> kLargeTeeth = {16, 9, 13, 18, 10, 14, 8, 15, 11, 17, 9, 12, 14, 10, 16};

using Palette = std::array<Color, 5>;
// Both palettes run from darkest at index 0 to brightest at index 4, and the gradients in build
// rely on that order.
constexpr Palette kBrass = {0xFF5C4219, 0xFF7A5A24, 0xFFC9A45C, 0xFFE6C985, 0xFFF3DFA2};
constexpr Palette kCopper = {0xFF4E220D, 0xFF7A3A18, 0xFFC0703F, 0xFFE09A68, 0xFFF6C49C};

QRectF square(QPointF c, double half) {
    return QRectF(c.x() - half, c.y() - half, 2 * half, 2 * half);
}

double directionOf(QPointF from, QPointF to) {
    return std::atan2(to.y() - from.y(), to.x() - from.x());
}

// Measures how far the last gear is out of step with the first, as a fraction of a tooth. Each
// term counts the teeth between a gear's own tooth 0 and the line joining the two centres. If one
// gear has a tooth on that line (a whole number) and the other a gap (a whole number plus 0.5),
// subtracting 0.5 leaves an integer and the result is 0. The train must not be empty.
double missOf(const std::vector<ClockworkBorder::Gear>& train) {
    const ClockworkBorder::Gear& first = train.front();
    const ClockworkBorder::Gear& last = train.back();
    const double a = directionOf(last.centre, first.centre);
    const double v = (a - last.phase) * last.toothCount / kTwoPi +
                     (a + M_PI - first.phase) * first.toothCount / kTwoPi - 0.5;
    return v - std::round(v);
}

// The layout of one radius: the pure functions the search composes.
class Layout {
public:
    Layout(const RingMetrics& m, bool small)
        : teeth_(small ? std::span<const int>(kSmallTeeth) : std::span<const int>(kLargeTeeth)),
          small_(small),
          m0_((small ? 1 : 0.55) * m.width),
          rc_(m.ring() + 0.4 * m.width) {
        // Gears are added in pairs because neighbours turn opposite ways: with an odd count the
        // last and first gears would turn the same way and jam. The loop finds the largest even
        // count that fits at the nominal module. The check after it takes two more if that total
        // lies closer to a full turn, leaving closing less to correct.
        n_ = 2;
        while (n_ < 60 && around(n_ + 2, m0_, 0) <= kTwoPi) {
            n_ += 2;
        }
        if (std::abs(around(n_ + 2, m0_, 0) - kTwoPi) < std::abs(around(n_, m0_, 0) - kTwoPi)) {
            n_ += 2;
        }
    }

    int count() const { return n_; }
    int teeth(int i) const { return teeth_[size_t(i) % teeth_.size()]; }
    // The module is the arc length of one tooth along the pitch circle, so the circumference is
    // teeth times module: 16 teeth give a radius of about 2.55 modules.
    double pitchR(int i, double m) const { return teeth(i) * m / kTwoPi; }
    // A positive x moves even gears outward and odd gears inward by the same amount, so neighbours
    // end up 2x apart in radius.
    double from(int i, double x) const { return i % 2 == 0 ? rc_ + x : rc_ - x; }
    // Angle at the avatar centre between two touching gears, from the law of cosines with sides
    // ri, rj and the sum of their pitch radii. The clamp keeps acos from returning NaN when the
    // ratio falls outside -1..1.
    double step(int i, int j, double m, double x) const {
        const double ri = from(i, x), rj = from(j, x), d = pitchR(i, m) + pitchR(j, m);
        return std::acos(std::clamp((ri * ri + rj * rj - d * d) / (2 * ri * rj), -1.0, 1.0));
    }
    // The modulo adds the step from the last gear back to the first, so a sum of exactly two pi
    // means a closed ring.
    double around(int n, double m, double x) const {
        double sum = 0;
        for (int i = 0; i < n; ++i) {
            sum += step(i, (i + 1) % n, m, x);
        }
        return sum;
    }
    // Bisects for the module at which the ring closes at offset x. This works because larger gears
    // take up larger angles, so around grows with the module. Fifty halvings shrink the starting
    // range of 1.3 m0_ to about the precision of a double.
    double closing(double x) const {
        double lo = 0.5 * m0_, hi = 1.8 * m0_, mid = lo;
        for (int k = 0; k < 50; ++k) {
            mid = (lo + hi) / 2;
            if (around(n_, mid, x) <= kTwoPi) {
                lo = mid;
            } else {
                hi = mid;
            }
        }
        return (lo + hi) / 2;
    }
    // Places the gears one after another at the closing module. With shaped false the paths are
    // left empty, which keeps the many trial layouts of the offset search cheap; the mismatch
    // needs only centres, tooth counts and phases.
    std::vector<ClockworkBorder::Gear> lay(double x, bool shaped) const {
        const double m = closing(x);
        std::vector<ClockworkBorder::Gear> train;
        train.reserve(size_t(n_));
        double angle = 0.62;
        for (int j = 0; j < n_; ++j) {
            if (j > 0) {
                angle += step(j - 1, j, m, x);
            }
            train.emplace_back(teeth(j), j % 3 == 1, teeth(j) >= 12 && !small_, pitchR(j, m), m, angle,
                               from(j, x), shaped);
            if (j > 0) {
                // Gear j takes its phase from gear j - 1, so meshing has to go in train order. The
                // first gear keeps its default spin 1 and phase 0, and the last-to-first pair is
                // left for missOf to measure.
                ClockworkBorder::mesh(train[size_t(j) - 1], train[size_t(j)]);
            }
        }
        return train;
    }
    double miss(double x) const { return missOf(lay(x, false)); }

private:
    std::span<const int> teeth_;
    bool small_;
    double m0_;
    double rc_;
    int n_ = 2;
};

}  // namespace

ClockworkBorder::Gear::Gear(int teeth, bool copperGear, bool spoked, double pitch, double mod, double at,
                            double distance, bool shaped)
    : toothCount(teeth),
      pitchRadius(pitch),
      module(mod),
      angle(at),
      copper(copperGear),
      centre(unitAt(at) * distance),
      outerR(pitch + 0.3 * mod) {
    if (!shaped) {
        return;
    }
    // Tips stand 0.3 module above the pitch circle and roots lie 0.36 below it, which leaves 0.06
    // module between a tip and the facing root when two pitch circles touch.
    const double q = pitchRadius - 0.36 * module, tip = outerR, f = kTwoPi / toothCount;
    outline.moveTo(unitAt(-f / 2) * q);
    for (int i = 0; i < toothCount; ++i) {
        // Tooth i is centred on angle i * f, so tooth 0 points along the gear's zero angle; mesh
        // and missOf depend on this. A tooth spans 0.58 f at the root and narrows to 0.3 f at the
        // tip.
        const double e = i * f;
        outline.lineTo(unitAt(e - 0.29 * f) * q);
        outline.lineTo(unitAt(e - 0.15 * f) * tip);
        outline.arcTo(square(QPointF(), tip), e - 0.15 * f, 0.3 * f);
        outline.lineTo(unitAt(e + 0.29 * f) * q);
    }
    outline.close();
    // Even-odd filling turns the windows into holes whichever way their contours wind.
    body.setFillType(canvas::FillType::EvenOdd);
    body.addPath(outline);
    if (spoked) {
        Path w;
        const double in = 0.32 * pitchRadius, out = 0.66 * pitchRadius;
        for (int j = 0; j < 5; ++j) {
            // Windows stop 0.2 rad short of each fifth of a turn, leaving spokes 0.4 rad wide at
            // the outer arc. The inner arc is cut by a further 0.12 rad at both ends, so a spoke
            // does not pinch towards the hub.
            const double e = kTwoPi * j / 5 + 0.2, h = kTwoPi * (j + 1) / 5 - 0.2;
            w.moveTo(unitAt(e + 0.12) * in);
            w.arcTo(square(QPointF(), in), e + 0.12, h - e - 0.24);
            w.arcTo(square(QPointF(), out), h, -(h - e));
            w.close();
        }
        // The copy into body has to come before w is moved from.
        body.addPath(w);
        windows = std::move(w);
    }
}

ClockworkBorder::ClockworkBorder()
    : trackPaint_(strokePaint()),
      edgePaint_(strokePaint()),
      rivetPaint_(fillPaint()),
      gearPaint_(fillPaint()),
      bevelPaint_(strokePaint()),
      hubPaint_(fillPaint()) {
    bevelPaint_.strokeJoin = canvas::StrokeJoin::Round;
}

// Needs a's spin and phase to be final and both centres set. If a has a tooth pointing at b, the
// first term vanishes and b's tooth 0 lies half a tooth past the direction back to a, so a gap
// faces that tooth. For 16 teeth driving 9, spin becomes -16/9 and the half tooth is 20 degrees.
void ClockworkBorder::mesh(const Gear& a, Gear& b) {
    const double dir = directionOf(a.centre, b.centre);
    const double ratio = double(a.toothCount) / b.toothCount;
    b.spin = -a.spin * ratio;
    b.phase = -ratio * (a.phase - dir) + dir + M_PI + M_PI / b.toothCount;
}

double ClockworkBorder::rotationAt(const Gear& g, double t) {
    // At spin 1 this is pi/8 radians per second. A 9-tooth gear next to the 16-tooth first gear
    // therefore takes 9 seconds per turn.
    return g.phase + g.spin * (M_PI / 8) * t;
}

double ClockworkBorder::closingMiss() const {
    return missOf(gears_);
}

void ClockworkBorder::build(const RingMetrics& m) {
    const double w = m.width;
    small_ = m.radius < 30;
    // Must equal the ring radius that Layout computes for itself, or the track and rivets would no
    // longer sit under the gears.
    rc_ = m.ring() + 0.4 * w;
    const Layout layout(m, small_);

    // Scan outward from offset 0 in steps of 0.005 w, outward shifts of the even gears before inward
    // ones, and take the first zero of the closing mismatch that a step brackets.
    searchLays_ = 0;
    auto miss = [&](double x) {
        ++searchLays_;
        return layout.miss(x);
    };
    // This first layout bypasses the counting lambda, so searchLays_ stays 0 when offset 0 already
    // closes the train. If no zero is bracketed out to 0.3 w, chosen stays 0 and the closing pair
    // keeps its mismatch.
    double best = std::abs(layout.miss(0));
    double chosen = 0;
    for (int k = 1; k <= 60 && best > 0.0001; ++k) {
        for (double direction : {1.0, -1.0}) {
            const double u = 0.3 * w * direction;
            double nearX = u * (k - 1) / 60, farX = u * k / 60;
            double nearMiss = miss(nearX);
            const double farMiss = miss(farX);
            // A mismatch going from 0.49 to -0.49 changes sign without passing zero; its jump of
            // 0.98 is what tells it from a real crossing.
            if (nearMiss * farMiss > 0 || std::abs(nearMiss - farMiss) > 0.5) {
                continue;  // no sign change, or the mismatch wrapping round half a tooth
            }
            for (int b = 0; b < 40; ++b) {
                const double mid = (nearX + farX) / 2;
                const double midMiss = miss(mid);
                // Keeps the zero between nearX and farX: the midpoint replaces whichever end has
                // its sign.
                if ((midMiss > 0) == (nearMiss > 0)) {
                    nearX = mid;
                    nearMiss = midMiss;
                } else {
                    farX = mid;
                }
            }
            const double candidate = (nearX + farX) / 2;
            if (const double c = std::abs(miss(candidate)); c < best) {
                best = c;
                chosen = candidate;
            }
            break;
        }
    }
    offset_ = chosen;
    gears_ = layout.lay(chosen, true);

    rivets_.clear();
    for (size_t j = 0; j < gears_.size(); ++j) {
        // The last gear's neighbour is the first one a full turn on. Without the added two pi the
        // midpoint would land on the far side of the ring.
        const double next = j + 1 < gears_.size() ? gears_[j + 1].angle : gears_[0].angle + kTwoPi;
        rivets_.push_back((gears_[j].angle + next) / 2);
    }

    // The world's upper-left light, laid out once per gear in its unturned frame.
    const QPointF light = unitAt(-2.3);
    shading_.clear();
    for (const Gear& g : gears_) {
        const Palette& c = g.copper ? kCopper : kBrass;
        // Gradients start at the lit side of the gear and end at the opposite tip, so the bright
        // palette entries come first.
        const QPointF from = light * g.outerR, to = -light * g.outerR;
        const double h = g.pitchRadius * (g.windows ? 0.26 : 0.34);
        Shading s;
        const std::vector<Color> body = {c[4], c[3], c[2], c[1], c[0]};
        const std::vector<double> bodyStops = {0.05, 0.22, 0.48, 0.82, 1};
        s.body = Shader::linear(from, to, body, bodyStops);
        s.bodyTable = PassPixels::gradientTable(body, bodyStops);
        s.from = from;
        s.to = to;
        if (!small_) {
            const std::vector<Color> outline = {c[4], c[3].withOpacity(0.2), c[0]};
            const std::vector<double> stops = {0, 0.5, 1};
            s.outline = Shader::linear(from, to, outline, stops);
            s.outlineTable = PassPixels::gradientTable(outline, stops);
            if (g.windows) {
                // The order is reversed, dark towards the light, so that window edges look sunk in
                // where the outline looks raised.
                const std::vector<Color> windows = {c[0], c[1].withOpacity(0.3), c[4]};
                s.windows = Shader::linear(from, to, windows, stops);
                s.windowsTable = PassPixels::gradientTable(windows, stops);
                s.rim = Shader::linear(from, to,
                                       {c[4].withOpacity(0.9), c[2].withOpacity(0), c[0].withOpacity(0.7)},
                                       {0, 0.5, 1});
            }
        }
        s.hub = Shader::linear(light * h, -light * h, {c[4], c[2], c[0]}, {0, 0.45, 1});
        s.axle = Shader::linear(light * h * 0.5, -light * h * 0.5, {0xFFD9DEE5, 0xFF8C96A3, 0xFF3C424B},
                                {0, 0.5, 1});
        shading_.push_back(std::move(s));
    }
    rivetShader_ = Shader::radial(QPointF(-0.06 * w, -0.06 * w), 0.2 * w,
                                  {0xFFF3DFA2, 0xFF9A7A3A, 0xFF3A2A12}, {0, 0.55, 1});

    trackPaint_.strokeWidth = 0.8 * w;
    const double outer = rc_ + 0.4 * w;
    // Stops are fractions of the outer radius measured from the avatar centre. The stroke only
    // covers rc_ - 0.4 w to rc_ + 0.4 w, so the colour stays flat up to the inner edge and then
    // peaks just inside the middle of the track.
    trackPaint_.shader =
        Shader::radial(QPointF(0, 0), outer, {0xFF241A10, 0xFF241A10, 0xFF4A3820, 0xFF2A1E12},
                       {0, (rc_ - 0.4 * w) / outer, (rc_ - 0.05 * w) / outer, 1});
    edgePaint_.strokeWidth = std::max(0.08 * w, 0.5);
    edgePaint_.color = 0x99B08A4A;

    const double edge = rc_ + 0.4 * w + edgePaint_.strokeWidth;
    // The recorded drawing uses the paints, radii and rivet angles set above, so both recordings
    // come at the end.
    track_.record(edge + 1, [&](canvas::Canvas& c) { drawTrack(c, QPointF()); });
    // Rivets extend to rc_ + 0.18 w, within this starting value. The loop widens it for hub rims,
    // with one module to spare for the rim stroke.
    double reach = rc_ + 0.3 * w;
    gearReach_ = 0;
    for (const Gear& g : gears_) {
        reach = std::max(reach, std::hypot(g.centre.x(), g.centre.y()) + 0.74 * g.pitchRadius + g.module);
        gearReach_ = std::max(gearReach_, std::hypot(g.centre.x(), g.centre.y()) + g.outerR + 1);
    }
    hubs_.record(reach + 1, [&](canvas::Canvas& c) {
        for (size_t i = 0; i < gears_.size(); ++i) {
            c.save();
            c.translate(gears_[i].centre.x(), gears_[i].centre.y());
            drawHub(c, gears_[i], shading_[i]);
            c.restore();
        }
        drawRivets(c, QPointF());
    });
}

void ClockworkBorder::front(canvas::Canvas& canvas, QPointF centre, double t) {
    if (dynamic_cast<canvas::RasterCanvas*>(&canvas) == nullptr) {
        drawTrack(canvas, centre);
        for (size_t i = 0; i < gears_.size(); ++i) {
            drawGear(canvas, centre, gears_[i], shading_[i], rotationAt(gears_[i], t));
        }
        drawRivets(canvas, centre);
        return;
    }
    track_.draw(canvas, centre);
    // A false result means no teeth were drawn, so the fallback can paint them without doubling.
    if (!teethOnPixels(canvas, centre, t)) {
        for (size_t i = 0; i < gears_.size(); ++i) {
            const QPointF at = centre + gears_[i].centre;
            canvas.save();
            canvas.translate(at.x(), at.y());
            drawTeeth(canvas, gears_[i], shading_[i], rotationAt(gears_[i], t));
            canvas.restore();
        }
    }
    hubs_.draw(canvas, centre);
}

bool ClockworkBorder::teethOnPixels(canvas::Canvas& canvas, QPointF centre, double t) {
    const QRectF bounds(centre.x() - gearReach_, centre.y() - gearReach_, 2 * gearReach_, 2 * gearReach_);
    if (gears_.empty() || !teeth_.begin(canvas, bounds)) {
        return false;
    }
    // The first gear's module serves for the whole train because lay gives every gear the same
    // one. The formula has to match the width in drawTeeth, or bevels would change with the
    // drawing path.
    const double bevel = small_ ? 0 : std::max(0.12 * gears_.front().module, 0.4);
    if (!small_ && !teeth_.hairline(teeth_.canvasTransform(), bevel)) {
        // A bevel wider than a device pixel is a stroke the engine fills: drawn through the canvas.
        teeth_.end(canvas);
        return false;
    }
    for (size_t i = 0; i < gears_.size(); ++i) {
        const Gear& g = gears_[i];
        const Shading& shading = shading_[i];
        const QPointF at = centre + g.centre;
        QTransform turn;
        turn.rotateRadians(rotationAt(g, t));
        const QTransform place = QTransform::fromTranslate(at.x(), at.y());
        // The body is flattened turned, as the engine flattens the turned path it is given; the
        // hairline stroker steps the bevels on the device, so they are only mapped there.
        teeth_.fillPathLinear(g.body.transformed(turn), place, shading.bodyTable, at + shading.from,
                              at + shading.to);
        if (!small_) {
            // The hairline stroker maps the points with the canvas's own transform.
            const QTransform turned = turn * place * teeth_.canvasTransform();
            // The gradient ends are shifted to the gear but not rotated, which keeps the light
            // fixed while the outline turns.
            teeth_.hairlineLinear(g.outline, turned, shading.outlineTable, at + shading.from, at + shading.to,
                                  bevel);
            if (g.windows) {
                teeth_.hairlineLinear(*g.windows, turned, shading.windowsTable, at + shading.from,
                                      at + shading.to, bevel);
            }
        }
    }
    teeth_.end(canvas);
    return true;
}

void ClockworkBorder::drawTrack(canvas::Canvas& canvas, QPointF centre) {
    canvas.save();
    // The track gradient is centred on the origin, so the canvas is moved to it. The edge has a
    // flat colour and can be drawn at centre directly.
    canvas.translate(centre.x(), centre.y());
    canvas.drawCircle(QPointF(0, 0), rc_, trackPaint_);
    canvas.restore();
    canvas.drawCircle(centre, rc_ + 0.4 * m().width, edgePaint_);
}

void ClockworkBorder::drawRivets(canvas::Canvas& canvas, QPointF centre) {
    if (small_) {
        return;
    }
    const double w = m().width;
    rivetPaint_.shader = rivetShader_;
    for (double theta : rivets_) {
        const QPointF p = polar(centre, theta, rc_ + 0.02 * w);
        canvas.save();
        // One shader centred on the origin serves all rivets; moving the canvas brings its
        // off-centre highlight to each.
        canvas.translate(p.x(), p.y());
        canvas.drawCircle(QPointF(0, 0), 0.16 * w, rivetPaint_);
        canvas.restore();
    }
}

void ClockworkBorder::drawGear(canvas::Canvas& canvas, QPointF centre, const Gear& g, const Shading& shading,
                               double rotation) {
    const QPointF at = centre + g.centre;
    canvas.save();
    canvas.translate(at.x(), at.y());
    drawTeeth(canvas, g, shading, rotation);
    drawHub(canvas, g, shading);
    canvas.restore();
}

void ClockworkBorder::drawTeeth(canvas::Canvas& canvas, const Gear& g, const Shading& shading,
                                double rotation) {
    // Only the toothed shapes turn; the shading and the round hub stay as the light falls on screen.
    QTransform turn;
    turn.rotateRadians(rotation);
    gearPaint_.shader = shading.body;
    // The path is rotated rather than the canvas, since a canvas rotation would carry the gradient
    // round as well.
    canvas.drawPath(g.body.transformed(turn), gearPaint_);
    if (!small_) {
        bevelPaint_.strokeWidth = std::max(0.12 * g.module, 0.4);
        bevelPaint_.shader = shading.outline;
        canvas.drawPath(g.outline.transformed(turn), bevelPaint_);
        if (g.windows) {
            bevelPaint_.shader = shading.windows;
            canvas.drawPath(g.windows->transformed(turn), bevelPaint_);
        }
    }
}

// Expects the origin at the gear's centre. It takes no rotation, which is what allows build to
// record the hubs once for all times.
void ClockworkBorder::drawHub(canvas::Canvas& canvas, const Gear& g, const Shading& shading) {
    if (!small_ && g.windows) {
        // drawTeeth uses the same bevel paint, so width and shader are set again before drawing.
        bevelPaint_.strokeWidth = std::max(0.12 * g.module, 0.4);
        bevelPaint_.shader = shading.rim;
        canvas.drawCircle(QPointF(0, 0), 0.74 * g.pitchRadius, bevelPaint_);
    }
    // Repeats the hub radius for which build laid out the hub and axle gradients, so the two must
    // change together. For spoked gears 0.26 stays inside the windows' inner radius of 0.32.
    const double h = g.pitchRadius * (g.windows ? 0.26 : 0.34);
    hubPaint_.shader = shading.hub;
    canvas.drawCircle(QPointF(0, 0), h, hubPaint_);
    hubPaint_.shader = shading.axle;
    canvas.drawCircle(QPointF(0, 0), 0.48 * h, hubPaint_);
}

}  // namespace zt::cosmetics
