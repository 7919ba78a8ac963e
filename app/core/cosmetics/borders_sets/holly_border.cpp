/*
 * Builds a holly wreath from two halves: a painter that draws the motionless parts as vector
 * shapes, and a border that keeps those drawings as stills and adds the moving parts live. build()
 * derives the radius-dependent state, so it has to run before a paint pass or a query such as
 * flakeAt(). The wreath goes down in front(), the clusters and then the glints in ornaments(), and
 * the snowflake in movers(). Scatter comes from hash01() on fixed indices and motion from the time
 * passed in, so no random state or previous frame is kept.
 */
#include "core/cosmetics/borders_sets/holly_border.h"

#include <algorithm>
#include <array>
#include <cmath>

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
// Runs from dark to light, because wreath() looks it up with a shade that rises from 0 to 1 with
// brightness.
constexpr std::array<Color, 6> kNeedles = {0xFF0B2418, 0xFF14402A, 0xFF1F5E3A,
                                           0xFF2C6E47, 0xFF3E8A5A, 0xFF63A273};

struct Row {
    int count;
    double length;
    // 0 for the row painted first, 1 for the one painted last; a higher depth brightens a sprig
    // and narrows its scatter about the ring.
    double depth;
};

// The order is the paint order: later rows are shorter and brighter and lie over the earlier ones.
// The totals are 48 sprigs when small and 124 otherwise.
std::vector<Row> rowsOf(bool small) {
    if (small) {
        return {{26, 1.0, 0}, {22, 0.85, 1}};
    }
    return {{46, 1.0, 0}, {42, 0.9, 0.5}, {36, 0.8, 1}};
}

Paint roundLine(Color colour, double width) {
    Paint p = roundStroke();
    p.color = colour;
    p.strokeWidth = width;
    return p;
}

}  // namespace

// leaf() writes this angle out again as 2.3 in its own cosine, so a change here does not reach it.
QPointF HollyPainter::toLight() {
    return unitAt(-2.3);
}

void HollyPainter::wreath(canvas::Canvas& canvas) const {
    const double r = m_.radius, w = m_.width, ring = m_.ring();
    Paint shadow = strokePaint(2.4 * w);
    shadow.color = 0x26000000;
    shadow.maskFilter = glow(0.45 * w);
    canvas.drawCircle(QPointF(0.1 * w, 0.2 * w), ring + 0.3 * w, shadow);
    // The stroke is as wide as the gap between its two edges and centred on their mean, so it
    // spans from 0.6 inside the avatar's rim to ring + w. It backs the sprigs with dark green
    // where they leave gaps.
    Paint band = strokePaint((ring + w) - (r - 0.6));
    band.color = 0xFF0D2619;
    band.maskFilter = glow(0.1 * w);
    canvas.drawCircle(QPointF(0, 0), ((ring + w) + (r - 0.6)) / 2, band);

    const QPointF light = toLight();
    // The lower limits keep twigs and needles from thinning away at small radii. The needle's
    // black is replaced before each stroke.
    Paint twig = roundLine(0xFF2E2414, std::max((small_ ? 0.1 : 0.07) * w, 0.35));
    Paint needle = roundLine(0xFF000000, std::max((small_ ? 0.13 : 0.085) * w, 0.4));
    const int needles = small_ ? 6 : 10;
    const std::vector<Row> rows = rowsOf(small_);
    for (size_t i = 0; i < rows.size(); ++i) {
        const Row& row = rows[i];
        for (int j = 0; j < row.count; ++j) {
            // Multiplying by 97, more than the longest row's 46 sprigs, gives each sprig its own
            // key: row 1 starts at 97 while row 0 ends at 45. A row of more than 97 would repeat
            // the scatter of the next one.
            const std::int64_t e = 97 * std::int64_t(i) + j;
            // With hash01 between 0 and 1, a sprig moves at most 0.35 of a slot either way, so
            // neighbours in a row never swap places.
            const double theta = kTwoPi * (j + 0.7 * hash01(e, 521) - 0.35) / row.count;
            const double rho = ring + w * (1.2 * hash01(e, 522) - 0.45) * (1 - 0.35 * row.depth);
            const QPointF p0 = polar(QPointF(), theta, rho);
            // theta + π/2 runs along the ring; the jitter turns it by -0.6 (outwards) to +0.45
            // (inwards), so all sprigs sweep the same way round.
            const double beta = theta + M_PI / 2 + 1.05 * hash01(e, 523) - 0.6;
            const QPointF d(std::cos(beta), std::sin(beta));
            const QPointF n(-d.y(), d.x());
            const double length = w * row.length * (small_ ? 2.3 : 2.0) * (0.85 + 0.3 * hash01(e, 524));
            // Dividing by rho, the length of p0, makes this the cosine between the sprig's
            // direction from the centre and the light: 1 facing it, -1 opposite.
            const double facing = (p0.x() * light.x() + p0.y() * light.y()) / rho;
            // At full size the first row opposite the light comes to 0.1 - 0.2 = -0.1 and is
            // clamped to 0, while the last row facing it reaches 0.6. That leaves headroom for the
            // per-needle terms.
            const double bright =
                std::clamp((small_ ? 0.22 : 0.1) + 0.2 * facing + 0.3 * row.depth, 0.0, 1.0);
            canvas.drawLine(p0, p0 + 0.92 * length * d, twig);
            for (int k = 0; k < needles; ++k) {
                const double h = (k + 0.5) / needles;
                const QPointF g = p0 + length * h * d;
                const double l = w * row.length * (small_ ? 0.85 : 0.72) * (1.05 - 0.4 * h);
                for (int side : {-1, 1}) {
                    const double o = 0.5 + 0.24 * hash01(31 * e + k, 525 + side);
                    // d and n are perpendicular unit vectors, so dividing by sqrt(o² + 1) makes
                    // the needle exactly l long; o only sets how far it slants towards the sprig's
                    // tip.
                    const QPointF end = g + l * (o * d + side * n) / std::sqrt(o * o + 1);
                    const double shade = std::clamp(0.28 * h + bright + 0.08 * side * facing +
                                                        0.16 * hash01(17 * e + k, 526 + side) - 0.08,
                                                    0.0, 1.0);
                    needle.color = rampAt(kNeedles, shade);
                    canvas.drawLine(g, end, needle);
                }
            }
        }
    }
}

// The origin is the cluster's own place on the ring. Two leaves spread about 0.95 rad to either
// side of `angle`, and the full size adds a shorter one between them. The berries come last to
// cover the leaf bases, and their offsets do not turn with `angle`.
void HollyPainter::cluster(canvas::Canvas& canvas, double scale, double angle) const {
    const double w = m_.width;
    const double length = w * scale * (small_ ? 2.9 : 3.1);
    leaf(canvas, angle + (M_PI / 2 - 0.62), length);
    leaf(canvas, angle - (M_PI / 2 - 0.62), length);
    if (!small_) {
        leaf(canvas, angle + 0.18, 0.8 * length);
    }
    // The square root makes berries shrink more slowly than leaves: at scale 0.68 a leaf has 68%
    // of its length but a berry about 82% of its radius.
    const double c = w * (small_ ? 0.58 : 0.52) * std::sqrt(scale);
    berry(canvas, QPointF(-0.95 * c, 0.25 * c), c);
    berry(canvas, QPointF(0.85 * c, 0.4 * c), c);
    berry(canvas, QPointF(0, -0.75 * c), c);
}

// Draws in a unit space with the stem at the origin and the tip near (0, -1). The extra quarter
// turn points that tip along `angle`, and the scale makes stroke widths and offsets below
// fractions of the leaf's length.
void HollyPainter::leaf(canvas::Canvas& canvas, double angle, double length) const {
    canvas.save();
    canvas.rotate(angle + M_PI / 2);
    canvas.scale(length);
    std::array<QPointF, 5> left, right;
    // Places five spikes a side at heights 0.24 to 0.96. The sine makes the leaf widest near the
    // middle, about 0.28 to a side, and narrow at the tip, about 0.03.
    for (int j = 0; j < 5; ++j) {
        const double c = 0.2 + 0.18 * j;
        const double x = 0.295 * std::sin(M_PI * std::min(1.05 * c, 1.0));
        left[size_t(j)] = QPointF(-x, -c - 0.04);
        right[size_t(j)] = QPointF(x, -c - 0.04);
    }
    // Pulling the control point towards the midrib makes the edge sag between spikes: halfway
    // along, the curve lies at 0.775 of the straight line's distance from the midrib.
    auto control = [](QPointF a, QPointF b) {
        const QPointF mid = (a + b) / 2;
        return QPointF(0.55 * mid.x(), mid.y());
    };
    Path outline;
    outline.moveTo(0, 0);
    outline.lineTo(left[0]);
    for (size_t j = 1; j < 5; ++j) {
        const QPointF c = control(left[j - 1], left[j]);
        outline.quadraticBezierTo(c.x(), c.y(), left[j].x(), left[j].y());
    }
    outline.lineTo(0, -1.02);
    outline.lineTo(right[4]);
    // Walks back from tip to stem so that the outline goes round once. The index is signed because
    // the loop ends by passing below 0.
    for (int j = 3; j >= 0; --j) {
        const QPointF c = control(right[size_t(j) + 1], right[size_t(j)]);
        outline.quadraticBezierTo(c.x(), c.y(), right[size_t(j)].x(), right[size_t(j)].y());
    }
    outline.close();

    Paint fill = fillPaint();
    fill.shader =
        Shader::linear(QPointF(0, 0), QPointF(0, -1), {0xFF123A24, 0xFF1F5E3A, 0xFF2A7048}, {0, 0.5, 1});
    canvas.drawPath(outline, fill);

    const bool lit = std::cos(angle + M_PI / 2 + 2.3) > 0;
    // The clip trims a plain rectangle to half a leaf. It has to be undone before the outline is
    // stroked, or the outer half of that stroke would be cut off.
    canvas.save();
    canvas.clipPath(outline);
    Paint half = fillPaint();
    half.color = 0x593E8A5A;
    canvas.drawRect(lit ? QRectF(-0.4, -1.1, 0.4, 1.2) : QRectF(0, -1.1, 0.4, 1.2), half);
    canvas.restore();

    Paint edge = strokePaint(small_ ? 0.03 : 0.022);
    edge.strokeJoin = canvas::StrokeJoin::Round;
    edge.color = 0xCC0B2616;
    canvas.drawPath(outline, edge);
    canvas.drawLine(QPointF(0, -0.02), QPointF(0, -0.92), roundLine(0xCC8BC79A, small_ ? 0.035 : 0.025));

    const double x0 = lit ? -0.08 : 0.08;
    Path gloss;
    gloss.moveTo(x0, -0.22);
    gloss.quadraticBezierTo(1.6 * x0, -0.5, 0.9 * x0, -0.74);
    Paint shine = roundLine(0x8CF2FFF6, small_ ? 0.06 : 0.045);
    shine.maskFilter = glow(small_ ? 0.02 : 0.012);
    canvas.drawPath(gloss, shine);
    canvas.restore();
}

// Layers four circles: shadow, body, highlight and a dark spot. The gradient starts up and left of
// the centre, and its radius of 1.45 x ends just short of the far rim, 1.53 x away, so the darkest
// red settles at the lower right.
void HollyPainter::berry(canvas::Canvas& canvas, QPointF p, double x) const {
    Paint shadow = fillPaint();
    shadow.color = 0x66000000;
    shadow.maskFilter = glow(0.25 * x);
    canvas.drawCircle(p + QPointF(0.15 * x, 0.25 * x), 1.02 * x, shadow);
    Paint body = fillPaint();
    body.shader = Shader::radial(p + QPointF(-0.35 * x, -0.4 * x), 1.45 * x,
                                 {0xFFF2525F, 0xFFC4162A, 0xFF6E0812}, {0, 0.5, 1});
    canvas.drawCircle(p, x, body);
    Paint dot = fillPaint();
    dot.color = 0xE6FFFFFF;
    canvas.drawCircle(p + QPointF(-0.38 * x, -0.4 * x), 0.24 * x, dot);
    dot.color = 0xCC3A0408;
    canvas.drawCircle(p + QPointF(0.32 * x, 0.34 * x), 0.12 * x, dot);
}

HollyBorder::HollyBorder()
    : glowRamp_({0x00FF9A2E, 0xFFFFB347, 0xFFFFE2A8, 0xFFFFFFFF}),
      glowPaint_(lightPaint()),
      flakePaint_(roundStroke()),
      flakeEdgePaint_(roundStroke()) {}

// Can run again for another radius, so the lists are emptied or replaced rather than added to. The
// size switch is strict: 29.9 is small, 30 is not.
void HollyBorder::build(const RingMetrics& m) {
    const double r = m.radius, w = m.width, ring = m.ring();
    small_ = r < 30;
    const bool small = small_;
    // The radius is enough of a key because the size flag follows from it. The lambda copies what
    // it needs and so does not depend on this border.
    wreath_ = StillArt::of(
        QStringLiteral("holly-wreath:") + StillArt::number(r),
        [m, small](canvas::Canvas& c) { HollyPainter(m, small).wreath(c); }, ring + 3.6 * w);
    // Angles are in radians and grow clockwise on screen, as y points down: about 2.3 is lower
    // left, 0.42 lower right and -2.75 upper left.
    clusters_ = small ? std::vector<Cluster>{{2.3, 1.0}, {0.45, 0.82}}
                      : std::vector<Cluster>{{2.25, 1.0}, {0.42, 0.8}, {-2.75, 0.68}};
    // A still picture is drawn scaled into its square: its pixels reach a pixel beyond it.
    const auto layerOf = [](StillLayer& layer, const std::shared_ptr<const StillArt>& art) {
        layer.record(art->half() + 1, [&art](canvas::Canvas& c) { art->draw(c, QPointF()); });
    };
    layerOf(wreathLayer_, wreath_);
    clusterArt_.clear();
    // Sized before the loop so that layer i, picture i and cluster i belong together; ornaments()
    // relies on the shared index.
    clusterLayers_.assign(clusters_.size(), StillLayer());
    for (const Cluster& c : clusters_) {
        // The angle belongs in the key because the leaves are painted at it: clusters of equal
        // scale but different home angles are different pictures.
        const QString key = QStringLiteral("holly-cluster:") + StillArt::number(r) + u':' +
                            StillArt::number(c.scale) + u':' + StillArt::number(c.angle);
        // The half side of 3.8 w per unit of scale leaves room round the longest leaf, whose tip
        // reaches 1.02 * 3.1, about 3.16 w.
        clusterArt_.push_back(StillArt::of(
            key,
            [m, small, c](canvas::Canvas& canvas) {
                HollyPainter(m, small).cluster(canvas, c.scale, c.angle);
            },
            3.8 * w * c.scale));
        layerOf(clusterLayers_[clusterArt_.size() - 1], clusterArt_.back());
    }
    glints_.clear();
    const int n = small ? 3 : 5;
    for (int i = 0; i < n; ++i) {
        // One glint per equal slot, moved by up to a quarter slot, so neighbours stay at least
        // half a slot apart. The last value is a phase in whole cycles, which keeps the flashes
        // out of step.
        glints_.push_back({kTwoPi * (i + 0.5 * hash01(i, 501) - 0.25) / n + 0.6, 1.1 * hash01(i, 502) - 0.2,
                           hash01(i, 503)});
    }
    // The edge stroke stays wider than the flake's own, so it shows as a blue-grey rim on both
    // sides.
    flakePaint_.strokeWidth = std::max((small ? 0.2 : 0.14) * w, 0.6);
    flakeEdgePaint_.strokeWidth = std::max((small ? 0.34 : 0.26) * w, 1.0);
    flakeEdgePaint_.color = 0xC06F8DAE;
}

// Worked out at paint time, not in build(), because the head room can change while the radius
// stays. Just the cluster's own circle is passed, so the other clusters play no part in its turn.
double HollyBorder::clusterAngle(int i) const {
    const Cluster& c = clusters_[size_t(i)];
    const double w = m().width;
    return c.angle + clearTurn({{c.angle, m().ring() + 0.3 * w, 2.6 * w * c.scale}});
}

// floor() keeps the cycle fraction in 0 to 1 for negative times too. At t = 0.78 with phase 0.9, v
// is 1.1, f is 0.1 and the brightness about 0.46.
double HollyBorder::glintAt(double t, double phase) {
    const double v = t / 3.9 + phase;
    const double f = v - std::floor(v);
    if (f >= 0.42) {
        return 0;
    }
    const double s = std::sin(M_PI * f / 0.42);
    return s * s;
}

// The cycle number k seeds the side and distance, so they hold for a whole fall and change with
// the next. At t = 10.7, k is 1, d is 2.3 and the flake is halfway down.
HollyBorder::Flake HollyBorder::flakeAt(QPointF centre, double t) const {
    const double r = m().radius, w = m().width;
    const double cycle = std::floor(t / 7.6);
    const auto k = std::int64_t(cycle);
    const double d = t - 7.6 * cycle - 0.8;
    if (!(d >= 0 && d <= 4.6)) {
        return {};
    }
    const double p = d / 4.6;
    const double side = hash01(k, 511) < 0.6 ? 1 : -1;
    Flake flake;
    // The flake starts 2 w above the avatar's top and ends 0.75 r below its centre. Sideways it
    // keeps outside the radius by 0.32 to 0.55 of (0.75 r + 6), plus a sway of up to 0.7 w.
    flake.at = centre + QPointF(side * ((0.75 * r + 6) * (0.32 + 0.23 * hash01(k, 512)) + r +
                                        0.7 * w * std::sin(5.2 * p + double(k))),
                                -(r + 2 * w) + (1.75 * r + 2 * w) * p);
    // Grows over the first sixth of the fall and shrinks over the last fifth; what is still under
    // 0.6 is set to 0, which movers() takes as nothing to draw.
    flake.size = w * (small_ ? 1.25 : 0.85) * std::min(6 * p, 1.0) * std::min(5 * (1 - p), 1.0);
    flake.angle = 0.7 * t + double(k);
    if (flake.size < 0.6) {
        flake.size = 0;
    }
    return flake;
}

// A raster canvas gets the layer kept for its scale and place; other canvases, such as a recording
// one, get the still itself.
void HollyBorder::front(canvas::Canvas& canvas, QPointF centre, double) {
    if (dynamic_cast<canvas::RasterCanvas*>(&canvas) != nullptr) {
        wreathLayer_.draw(canvas, centre);
    } else {
        wreath_->draw(canvas, centre);
    }
}

void HollyBorder::ornaments(canvas::Canvas& canvas, QPointF centre, double t) {
    const double ring = m().ring(), w = m().width;
    const bool raster = dynamic_cast<canvas::RasterCanvas*>(&canvas) != nullptr;
    for (size_t i = 0; i < clusters_.size(); ++i) {
        const QPointF at = polar(centre, clusterAngle(int(i)), ring + 0.3 * w);
        if (raster) {
            clusterLayers_[i].draw(canvas, at);
        } else {
            clusterArt_[i]->draw(canvas, at);
        }
    }
    twinkle(canvas, centre, t);
}

// The layer is opened at the first lit glint, so a dark frame costs none, and `layered` ensures
// that restore() runs just when a layer was saved.
void HollyBorder::twinkle(canvas::Canvas& canvas, QPointF centre, double t) {
    const double w = m().width, ring = m().ring();
    bool layered = false;
    for (const Glint& g : glints_) {
        const double s = glintAt(t, g.phase);
        if (s < 0.02) {
            continue;
        }
        if (!layered) {
            const double half = ring + 3 * w;
            canvas.saveLayer(QRectF(centre.x() - half, centre.y() - half, 2 * half, 2 * half), layerPaint_);
            layered = true;
        }
        const QPointF p = polar(centre, g.angle, ring + w * g.reach);
        // A wide faint halo goes under a small bright core; s drives both size and strength, so a
        // flash swells as it brightens.
        glowRamp_.draw(canvas, glowPaint_, p, (small_ ? 1.5 : 1.7) * w * s, 0.45, 0.7 * s);
        glowRamp_.draw(canvas, glowPaint_, p, (small_ ? 0.5 : 0.45) * w * s, 0.95, s);
    }
    if (layered) {
        canvas.restore();
    }
}

void HollyBorder::movers(canvas::Canvas& canvas, QPointF centre, double t) {
    const Flake flake = flakeAt(centre, t);
    if (flake.size > 0) {
        snowflake(canvas, flake.at, flake.size, flake.angle);
    }
}

// Six turns of π/3 make a full circle, so the second paint starts at the first one's angle. All
// edge strokes go down before the white ones; otherwise one arm's rim would cover its neighbour
// near the centre.
void HollyBorder::snowflake(canvas::Canvas& canvas, QPointF at, double size, double angle) {
    canvas.save();
    canvas.translate(at.x(), at.y());
    canvas.rotate(angle);
    flakePaint_.color = 0xFFF7FAFD;
    for (const Paint* paint : {&flakeEdgePaint_, &flakePaint_}) {
        for (int arm = 0; arm < 6; ++arm) {
            canvas.drawLine(QPointF(0, 0), QPointF(0, -size), *paint);
            canvas.drawLine(QPointF(0, -0.5 * size), QPointF(-0.28 * size, -0.72 * size), *paint);
            canvas.drawLine(QPointF(0, -0.5 * size), QPointF(0.28 * size, -0.72 * size), *paint);
            canvas.rotate(M_PI / 3);
        }
    }
    canvas.restore();
}

}  // namespace zt::cosmetics
