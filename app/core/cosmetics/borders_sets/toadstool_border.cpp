/*
 * Builds the border's still ground and clumps for a radius, then paints them with live light and
 * spores on top. The static profile functions of the painter decide where the ground's rim lies,
 * and the drawing, the placing of clumps and the search for a clear spot all read that one
 * profile. Building fills the clump table, the stills, their layers and the glowcap offsets, which
 * the paint calls index by clump number, so it has to come before them. In each frame a clump's
 * turn gives its foot, and its picture, halos and spores all follow from that point.
 */
#include "core/cosmetics/borders_sets/toadstool_border.h"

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

// A bell-shaped bump on the rim: centre and width in radians, amplitude in ring widths.
struct Mound {
    double centre, amplitude, width;
};
// The centres repeat the clump angles in `clumpTable`; change them together or a clump no longer
// stands on its bump.
constexpr std::array<Mound, 4> kMounds = {
    {{2.12, 0.85, 0.3}, {1.02, 0.85, 0.3}, {2.74, 0.5, 0.24}, {0.4, 0.5, 0.24}}};

// A cap spot in the mushroom's own units, where the foot is at y = 0 and up is negative.
struct Spot {
    double x, y, size;
};
constexpr std::array<Spot, 2> kSmallSpots = {{{-0.12, -0.98, 0.07}, {0.17, -0.92, 0.06}}};
constexpr std::array<Spot, 5> kLargeSpots = {
    {{-0.15, -0.99, 0.06}, {0.1, -1.0, 0.05}, {0.27, -0.9, 0.045}, {-0.3, -0.87, 0.04}, {0.0, -0.88, 0.045}}};

// Rows are {angle, stems}, stems {offset, height, tilt, glowcap}. Angles grow clockwise from the
// right on screen, so 0.4 to 2.74 all lie in the lower half. Both tables have four rows in the
// same order, and the row number goes into the picture keys and the glowcap records.
std::vector<ToadstoolBorder::Clump> clumpTable(bool small) {
    if (small) {
        return {{2.12, {{0.0, 3.2, -0.3, false}}},
                {1.02, {{0.0, 2.9, 0.3, false}}},
                {2.74, {{0.0, 1.9, -0.3, true}}},
                {0.4, {{0.0, 1.8, 0.3, true}}}};
    }
    return {{2.12, {{0.05, 2.7, -0.2, false}, {-0.08, 2.0, -0.3, false}}},
            {1.02, {{-0.05, 2.5, 0.2, false}, {0.08, 1.8, 0.3, false}}},
            {2.74, {{-0.06, 1.5, -0.08, true}, {0.07, 1.15, -0.22, true}, {0.15, 0.9, -0.3, true}}},
            {0.4, {{0.06, 1.6, 0.08, true}, {-0.07, 1.2, 0.22, true}}}};
}

// The stem's direction: straight up on screen turned clockwise by the tilt.
QPointF upright(double tilt) {
    // Tilt 0 gives (0, −1); 0.3 gives about (0.30, −0.96), leaning right. It has to agree with the
    // canvas rotation in `agaric` and `glowcap`, or light and collision discs leave the painted
    // caps.
    return QPointF(std::sin(tilt), -std::cos(tilt));
}

QRectF ovalAt(QPointF c, double width, double height) {
    return QRectF(c.x() - width / 2, c.y() - height / 2, width, height);
}

double length(QPointF p) {
    return std::hypot(p.x(), p.y());
}

}  // namespace

double ToadstoolPainter::moss(double a) {
    const double s = std::sin(a);
    if (s < -0.25) {
        return 0;
    }
    // Maps sin a from −0.25..1 onto 0..1, so the moss starts from nothing without a step. At the
    // sides, sin a = 0, v is 0.2 and the result about 0.30.
    const double v = std::clamp((s + 0.25) / 1.25, 0.0, 1.0);
    return std::sqrt(v) * (0.6 + 0.4 * v);
}

double ToadstoolPainter::mound(double a) {
    double sum = 0;
    for (const Mound& m : kMounds) {
        // The angle is used as given, not wrapped to a full turn; the bank's own angles run from
        // −0.4 to about 3.54, which takes in all the centres.
        const double x = (a - m.centre) / m.width;
        sum += m.amplitude * std::exp(-x * x);
    }
    return sum;
}

double ToadstoolPainter::edge(const RingMetrics& m, double a) {
    return m.ring() + m.width * (0.1 + 1.55 * moss(a) + mound(a));
}

QPointF ToadstoolPainter::foot(const RingMetrics& m, double a) {
    // Half a ring width under the rim, so stems are rooted in the moss instead of balancing on its
    // edge.
    return unitAt(a) * (edge(m, a) - 0.5 * m.width);
}

void ToadstoolPainter::ground(canvas::Canvas& canvas) const {
    const double r = m_.radius, w = m_.width, ring = m_.ring();
    // The root braid: two loops waving eleven times round the ring in opposite phase.
    for (int k = 0; k < 2; ++k) {
        Path loop;
        for (int j = 0; j <= 180; ++j) {
            const double theta = kTwoPi * j / 180;
            // The distance swings between r + 0.10 w and r + 0.54 w. The wave count must stay
            // whole, or the last point would miss the first and the loop would close with a kink.
            const QPointF p = unitAt(theta) * (r + w * (0.32 + 0.22 * std::sin(11 * theta + k * M_PI + 0.4)));
            if (j == 0) {
                loop.moveTo(p);
            } else {
                loop.lineTo(p);
            }
        }
        loop.close();
        // The lower limits on both strokes keep the roots visible when w is small.
        Paint root = strokePaint(std::max((k == 0 ? 0.3 : 0.22) * w, 0.8));
        root.strokeJoin = canvas::StrokeJoin::Round;
        root.color = 0xFF3E2B1C;
        canvas.drawPath(loop, root);
        Paint lit = strokePaint(std::max(0.09 * w, 0.4));
        lit.strokeJoin = canvas::StrokeJoin::Round;
        lit.color = 0x99A88560;
        canvas.save();
        // Shifted a little up and left, the thin light stroke shows as a highlight on one side of
        // the root.
        canvas.translate(-0.04 * w, -0.05 * w);
        canvas.drawPath(loop, lit);
        canvas.restore();
    }

    Path bank;
    std::array<QPointF, 161> inner;
    for (int i = 0; i <= 160; ++i) {
        // The sweep starts and stops past the moss's ends (about −0.25 and π + 0.25), where both
        // edges coincide, so the band tapers to nothing.
        const double phi = -0.4 + i * (M_PI + 0.8) / 160;
        const double mu = moss(phi);
        const double rhoIn = r - 0.5 - 0.3 * w * mu;
        // A smooth step over the first 0.2 of moss: at mu = 0.1, h is 0.5 and the rim is halfway
        // out. Without it the fixed 0.1 w in `edge` would begin as a small cliff.
        const double h = std::clamp(mu / 0.2, 0.0, 1.0);
        const double rhoOut = rhoIn + (edge(m_, phi) - rhoIn) * h * h * (3 - 2 * h);
        inner[size_t(i)] = unitAt(phi) * rhoIn;
        if (i == 0) {
            bank.moveTo(unitAt(phi) * rhoOut);
        } else {
            bank.lineTo(unitAt(phi) * rhoOut);
        }
    }
    // Back along the inner edge in reverse, so the outline encloses a band and not the avatar's
    // disc.
    for (int i = 160; i >= 0; --i) {
        bank.lineTo(inner[size_t(i)]);
    }
    bank.close();
    Paint shadow = fillPaint();
    shadow.color = 0x4D000000;
    shadow.maskFilter = glow(0.4 * w);
    canvas.drawPath(bank, shadow);
    Paint body = fillPaint();
    const double big = ring + 1.8 * w;
    // The stops are distances divided by `big`, which pins the colours to r and to the ring at
    // every size.
    body.shader = Shader::radial(QPointF(0, 0), big, {0xFF263A16, 0xFF263A16, 0xFF3E5A24, 0xFF55743A},
                                 {0, r / big, ring / big, 1});
    canvas.drawPath(bank, body);

    static constexpr std::array<Color, 5> kMoss = {0xFF223414, 0xFF34501E, 0xFF5E7D3A, 0xFF7E9E48,
                                                   0xFFB2CC74};
    Paint dot = fillPaint();
    for (int i = 0; i < mossDots(); ++i) {
        const double phi = -0.35 + (M_PI + 0.7) * hash01(i, 601);
        // The choice depends on the index and the angle but not on the radius, so a dot skipped at
        // one size is skipped at the others.
        if (std::sin(phi) < -0.25 || moss(phi) < 0.04) {
            continue;
        }
        // The square root crowds dots towards the rim: a hash of 0.25 already lands halfway out.
        const double u = std::sqrt(hash01(i, 602));
        const double rho = r + (edge(m_, phi) - 0.1 * w - r) * u;
        const double radius = (small_ ? 0.26 : 0.17) * w * (0.7 + 0.6 * hash01(i, 603));
        // Lighter towards the rim, darker towards the bottom, with a random shift of up to 0.18
        // either way. Deep dots at the bottom can fall to about −0.06, hence the clamp.
        const double x =
            std::clamp(0.2 + 0.55 * u + 0.2 * (0.15 * std::abs(std::cos(phi + 2.3)) - 0.5 * std::sin(phi)) +
                           0.36 * hash01(i, 604) - 0.18,
                       0.0, 1.0);
        dot.color = rampAt(kMoss, x);
        canvas.drawCircle(unitAt(phi) * rho, radius, dot);
    }

    static constexpr std::array<Color, 3> kGrass = {0xFF3E5A24, 0xFF7E9E48, 0xFFB2CC74};
    Paint blade = roundStroke();
    blade.strokeWidth = std::max((small_ ? 0.09 : 0.06) * w, 0.35);
    for (int i = 0; i < strands(); ++i) {
        const double phi = -0.3 + (M_PI + 0.6) * hash01(i, 621);
        if (std::sin(phi) < -0.25 || moss(phi) < 0.08) {
            continue;
        }
        // Rooted just under the rim, so no gap shows between blade and moss; each leans up to 0.7
        // radians off the outward direction.
        const QPointF base = unitAt(phi) * (edge(m_, phi) - 0.08 * w);
        blade.color = rampAt(kGrass, hash01(i, 624));
        const double psi = phi - 0.7 + 1.4 * hash01(i, 622);
        canvas.drawLine(base, base + unitAt(psi) * w * (0.2 + 0.25 * hash01(i, 623)), blade);
    }
}

// Everything is placed relative to the clump's foot, so sliding the clump only moves the finished
// picture and its mushrooms stay upright.
void ToadstoolPainter::clump(canvas::Canvas& canvas, double angle,
                             const std::vector<ToadstoolBorder::Stem>& stems) const {
    const double w = m_.width;
    const QPointF f0 = foot(m_, angle);
    Paint shadow = fillPaint();
    shadow.color = 0x8C142008;
    shadow.maskFilter = glow(0.07 * w);
    Paint tuft = fillPaint();
    std::vector<ToadstoolBorder::Stem> sorted = stems;
    // Taller stems go first and shorter ones overlap them; the stable sort keeps table order for
    // equal heights.
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const auto& a, const auto& b) { return a.height > b.height; });
    static constexpr std::array<Color, 3> kTufts = {0xFF34501E, 0xFF5E7D3A, 0xFF8DAA55};
    for (size_t i = 0; i < sorted.size(); ++i) {
        const ToadstoolBorder::Stem& s = sorted[i];
        // Each stem takes the ground height at its own angle, so neighbours follow the slope of
        // the mound.
        const QPointF at = foot(m_, angle + s.offset) - f0;
        const double f = s.height * w * (s.glowcap ? 0.13 : 0.26);
        canvas.drawOval(ovalAt(QPointF(at.x(), at.y() + 0.12 * f), 2.1 * f, 0.55 * f), shadow);
        if (s.glowcap) {
            glowcap(canvas, at, s.tilt, s.height * w);
        } else {
            agaric(canvas, at, s.tilt, s.height * w);
        }
        const int count = small_ ? 4 : (s.glowcap ? 5 : 8);
        for (int j = 0; j < count; ++j) {
            // At most 8 tufts per stem, so steps of 17 give every tuft its own number. Tufts come
            // after their mushroom to hide where it meets the ground.
            const std::int64_t k = 17 * std::int64_t(i) + j;
            tuft.color = rampAt(kTufts, hash01(k, 613));
            const QPointF c =
                at + QPointF(f * (2.3 * hash01(k, 611) - 1.15), f * (0.7 * hash01(k, 612) - 0.15));
            canvas.drawCircle(c, w * (small_ ? 0.24 : 0.16) * (0.7 + 0.6 * hash01(k, 614)), tuft);
        }
    }
}

// After the transforms the foot is at the origin and one unit is `size`, so all coordinates and
// stroke widths below are fractions of the height. Parts go from back to front: stem, skirt,
// underside, cap, spots, outline.
void ToadstoolPainter::agaric(canvas::Canvas& canvas, QPointF at, double tilt, double size) const {
    canvas.save();
    canvas.translate(at.x(), at.y());
    canvas.rotate(tilt);
    canvas.scale(size);
    Path stem;
    stem.moveTo(-0.13, 0.02);
    stem.cubicTo(-0.2, -0.05, -0.14, -0.2, -0.1, -0.35);
    stem.lineTo(-0.08, -0.82);
    stem.lineTo(0.08, -0.82);
    stem.lineTo(0.1, -0.35);
    stem.cubicTo(0.14, -0.2, 0.2, -0.05, 0.13, 0.02);
    stem.close();
    Paint paint = fillPaint();
    paint.shader = Shader::linear(QPointF(-0.15, 0), QPointF(0.15, 0), {0xFFFFFBF0, 0xFFEFE6D2, 0xFFBFB096},
                                  {0, 0.45, 1});
    canvas.drawPath(stem, paint);
    Path skirt;
    skirt.moveTo(-0.09, -0.66);
    skirt.quadraticBezierTo(-0.2, -0.56, -0.14, -0.5);
    skirt.lineTo(0.15, -0.5);
    skirt.quadraticBezierTo(0.2, -0.56, 0.09, -0.66);
    skirt.close();
    Paint flat = fillPaint();
    flat.color = 0xFFE9DFC8;
    canvas.drawPath(skirt, flat);
    flat.color = 0xFFD9CBA9;
    canvas.drawOval(ovalAt(QPointF(0, -0.8), 0.8, 0.14), flat);
    Path cap;
    cap.moveTo(-0.42, -0.8);
    cap.cubicTo(-0.44, -1.12, 0.44, -1.12, 0.42, -0.8);
    cap.quadraticBezierTo(0, -0.74, -0.42, -0.8);
    cap.close();
    paint.shader =
        Shader::radial(QPointF(-0.14, -1.0), 0.5, {0xFFF07A5C, 0xFFC6402F, 0xFF7E1E12}, {0, 0.45, 1});
    canvas.drawPath(cap, paint);
    flat.color = 0xFFF5EBD6;
    auto spots = [&](auto table) {
        for (const Spot& s : table) {
            // Spots near the cap's rim are flattened as if seen edge-on: y = −0.87 gives k ≈ 0.32
            // and a height of 0.69 of the width, while −1.02 or higher gives a circle.
            const double k = std::clamp((-s.y - 0.8) / 0.22, 0.0, 1.0);
            canvas.drawOval(ovalAt(QPointF(s.x, s.y), 2.2 * s.size, 2.2 * s.size * (0.55 + 0.45 * k)), flat);
        }
    };
    if (small_) {
        spots(kSmallSpots);
    } else {
        spots(kLargeSpots);
    }
    Paint outline = strokePaint(small_ ? 0.03 : 0.02);
    outline.color = 0x995A140A;
    canvas.drawPath(cap, outline);
    canvas.restore();
}

// Uses the same unit space as `agaric`. The cap spans 0.8 to 1.12 of the height, which is why its
// light is centred at 0.92.
void ToadstoolPainter::glowcap(canvas::Canvas& canvas, QPointF at, double tilt, double size) const {
    canvas.save();
    canvas.translate(at.x(), at.y());
    canvas.rotate(tilt);
    canvas.scale(size);
    Path stem;
    stem.moveTo(-0.06, 0.02);
    stem.quadraticBezierTo(-0.05, -0.45, -0.04, -0.82);
    stem.lineTo(0.04, -0.82);
    stem.quadraticBezierTo(0.06, -0.45, 0.07, 0.02);
    stem.close();
    Paint paint = fillPaint();
    paint.shader = Shader::linear(QPointF(-0.07, 0), QPointF(0.07, 0), {0xFFF2FFF4, 0xFFC9E8CF, 0xFF8DB596},
                                  {0, 0.5, 1});
    canvas.drawPath(stem, paint);
    Path cap;
    cap.moveTo(-0.3, -0.8);
    cap.cubicTo(-0.28, -1.05, -0.08, -1.12, 0, -1.12);
    cap.cubicTo(0.08, -1.12, 0.28, -1.05, 0.3, -0.8);
    cap.quadraticBezierTo(0, -0.74, -0.3, -0.8);
    cap.close();
    paint.shader =
        Shader::radial(QPointF(-0.08, -1.02), 0.36, {0xFFF2FFF4, 0xFFBDF5C8, 0xFF5FA877}, {0, 0.5, 1});
    canvas.drawPath(cap, paint);
    Paint outline = strokePaint(small_ ? 0.035 : 0.025);
    outline.color = 0x993A7A50;
    canvas.drawPath(cap, outline);
    canvas.restore();
}

ToadstoolBorder::ToadstoolBorder()
    : glowRamp_({0x0040C070, 0xFF7FE3A0, 0xFFCFFFE0, 0xFFFFFFFF}),
      lightPaint_(lightPaint()),
      glowPaint_(fillPaint()) {}

// Replaces everything that depends on the radius. The lists are emptied first, since the loop
// appends and would otherwise keep the clumps of the previous size.
void ToadstoolBorder::build(const RingMetrics& m) {
    const double r = m.radius, w = m.width;
    small_ = r < 30;
    const bool small = small_;
    const QString radius = StillArt::number(r);
    // The rim rises to about 2.35 w beyond the ring and the grass adds under 0.4 w, so 3 w holds
    // both. The small flag follows from the radius, so the key needs no more than that.
    ground_ = StillArt::of(
        QStringLiteral("toadstool-ground:") + radius,
        [m, small](canvas::Canvas& c) { ToadstoolPainter(m, small).ground(c); }, m.ring() + 3 * w);
    // A still picture is drawn scaled into its square: its pixels reach a pixel beyond it.
    const auto layerOf = [](StillLayer& layer, const std::shared_ptr<const StillArt>& art) {
        layer.record(art->half() + 1, [&art](canvas::Canvas& c) { art->draw(c, QPointF()); });
    };
    layerOf(groundLayer_, ground_);
    clumps_ = clumpTable(small);
    clumpArt_.clear();
    clumpLayers_.assign(clumps_.size(), StillLayer());
    glowcaps_.clear();
    for (size_t i = 0; i < clumps_.size(); ++i) {
        const Clump& c = clumps_[i];
        // The closure copies the metrics, the flag and the clump, so drawing does not refer back
        // to this border.
        clumpArt_.push_back(StillArt::of(
            QStringLiteral("toadstool-clump:") + radius + u':' + QString::number(i),
            [m, small, c](canvas::Canvas& canvas) {
                ToadstoolPainter(m, small).clump(canvas, c.angle, c.stems);
            },
            7 * w));
        layerOf(clumpLayers_[i], clumpArt_.back());
        const QPointF f0 = ToadstoolPainter::foot(m, c.angle);
        for (const Stem& s : c.stems) {
            if (s.glowcap) {
                // Stored relative to the clump's foot, so the light follows when the clump slides.
                const QPointF cap =
                    ToadstoolPainter::foot(m, c.angle + s.offset) + upright(s.tilt) * 0.92 * s.height * w;
                glowcaps_.push_back({int(i), cap - f0});
            }
        }
    }
}

double ToadstoolBorder::clumpTurn(int i) {
    if (!room) {
        return 0;
    }
    // Holding the old head room keeps its address from being reused, so comparing pointers
    // reliably tells a new one.
    if (room != turnRoom_) {
        turnRoom_ = room;
        turns_.clear();
    }
    if (auto it = turns_.constFind(i); it != turns_.constEnd()) {
        return *it;
    }
    const RingMetrics& metrics = m();
    const double w = metrics.width, ring = metrics.ring();
    const Clump& c = clumps_[size_t(i)];
    const double a = c.angle;
    // One large disc over the whole clump gives the first guess; the finer discs below then check
    // it.
    const double base = clearTurn({{a, ring + 2.2 * w, 3 * w}});
    // Two discs per stem round the clump's foot: its cap and the middle of its stem.
    struct Disc {
        QPointF offset;
        double radius;
    };
    std::vector<Disc> discs;
    const QPointF f0 = ToadstoolPainter::foot(metrics, a);
    for (const Stem& s : c.stems) {
        const QPointF f = ToadstoolPainter::foot(metrics, a + s.offset);
        const QPointF cap = f + upright(s.tilt) * 0.92 * s.height * w;
        discs.push_back({cap - f0, 0.42 * s.height * w});
        discs.push_back({(f + cap) / 2 - f0, 0.16 * s.height * w});
    }
    const double margin = room->margin();
    // The foot is worked out anew for each turn because the ground's height changes along the way;
    // the disc offsets stay fixed, as the picture does not rotate.
    auto clear = [&](double tau) {
        const QPointF p = ToadstoolPainter::foot(metrics, a + tau);
        for (const Disc& d : discs) {
            if (room->touches(p + d.offset, d.radius + margin)) {
                return false;
            }
        }
        return !room->touches(unitAt(a + tau) * (ring + 2.2 * w), 3 * w + margin);
    };
    double turn = base;
    if (!clear(base)) {
        // Tries 0.01, −0.01, 0.02 and so on up to 3.2 radians either way, which covers the full
        // ring, so the first clear spot is the nearest to home. If none is clear, the first guess
        // stands.
        for (int k = 1; k <= 320; ++k) {
            if (clear(0.01 * k)) {
                turn = 0.01 * k;
                break;
            }
            if (clear(-0.01 * k)) {
                turn = -0.01 * k;
                break;
            }
        }
    }
    turns_.insert(i, turn);
    return turn;
}

void ToadstoolBorder::front(canvas::Canvas& canvas, QPointF centre, double) {
    if (dynamic_cast<canvas::RasterCanvas*>(&canvas) != nullptr) {
        groundLayer_.draw(canvas, centre);
    } else {
        ground_->draw(canvas, centre);
    }
}

void ToadstoolBorder::ornaments(canvas::Canvas& canvas, QPointF centre, double t) {
    const RingMetrics& metrics = m();
    const double r = metrics.radius, w = metrics.width, ring = metrics.ring();
    // One slot per row of the clump table; a fifth clump would need a larger array.
    std::array<QPointF, 4> feet;
    const bool raster = dynamic_cast<canvas::RasterCanvas*>(&canvas) != nullptr;
    for (size_t i = 0; i < clumps_.size(); ++i) {
        feet[i] = centre + ToadstoolPainter::foot(metrics, clumps_[i].angle + clumpTurn(int(i)));
        if (raster) {
            clumpLayers_[i].draw(canvas, feet[i]);
        } else {
            clumpArt_[i]->draw(canvas, feet[i]);
        }
    }
    const double half = ring + 6 * w;
    canvas.saveLayer(QRectF(centre.x() - half, centre.y() - half, 2 * half, 2 * half), layerPaint_);
    for (size_t k = 0; k < glowcaps_.size(); ++k) {
        const QPointF p = feet[size_t(glowcaps_[k].clump)] + glowcaps_[k].offset;
        // Swings between 0.5 and 1; the step of 2.1 per cap keeps them from pulsing together.
        const double pulse = 0.75 + 0.25 * std::sin(2.1 * double(k) + 1.4 * t);
        // The halo never reaches into the avatar's picture.
        const double rho = std::clamp(length(p - centre) - r - 1, 0.0, 1.6 * w);
        if (rho > 0) {
            // Set again for every cap, because the spore loop below changes this shared paint.
            glowPaint_.shader = glowRamp_.shaderAt(0.3);
            glowPaint_.color = Color(0xFFFFFFFF).withOpacity(0.22 * pulse);
            canvas.save();
            canvas.translate(p.x(), p.y());
            canvas.scale(rho);
            canvas.drawCircle(QPointF(0, 0), 1, glowPaint_);
            canvas.restore();
        }
        // The light shrinks with the room left for the halo: rho = w gives 1.7 w, and larger
        // values stop at the limit. It is drawn even when rho is 0.
        glowRamp_.draw(canvas, lightPaint_, p,
                       pulse * std::min(1.5 * rho + 0.2 * w, (small_ ? 1.8 : 2.0) * w), 0.5, 0.5 * pulse);
        if (p.y() - centre.y() > 0.8 * r) {
            continue;  // too low: its spores would rise through the bank
        }
        const int n = small_ ? 2 : 3;
        const double side = p.x() > centre.x() ? 1 : (p.x() < centre.x() ? -1 : 0);
        for (int j = 0; j < n; ++j) {
            // Spores are spaced evenly over a cycle of 3.2 in t. For k = 0, j = 1, n = 3 and t = 4
            // the age is about 1.58: second cycle, 58% of the way up.
            const double age = (j + 0.37 * double(k)) / n + t / 3.2;
            const double cycle = std::floor(age);
            const double q = age - cycle;
            // The cycle number changes the seed, so each rise takes a new path; the jump falls
            // where the fade is 0 and cannot be seen.
            const auto h = std::int64_t(cycle) + 31 * std::int64_t(k) + 7 * j;
            const double dx = (noise1(591, 2 * q + double(h)) - 0.5) * 1.6 * w +
                              (0.8 * hash01(h, 592) - 0.4) * w + side * 1.4 * w * q;
            QPointF s(p.x() + dx, p.y() - (0.3 + 3.2 * q) * w);
            const QPointF out = s - centre;
            if (const double d = length(out); d < r + 0.6 * w) {
                // Pushed out along its own direction to keep clear of the avatar; a spore exactly
                // at the centre has none and goes straight up.
                s = centre + (d > 0 ? out / d : QPointF(0, -1)) * (r + 0.6 * w);
            }
            if (room && room->touches(s - centre, 0.5 * w)) {
                continue;
            }
            // Fades in over the first sixth and out from 0.72; at q = 0.86 it is at half strength.
            const double fade = std::min(6 * q, 1.0) * (q > 0.72 ? 1 - (q - 0.72) / 0.28 : 1.0);
            glowPaint_.shader = nullptr;
            glowPaint_.color = Color(0xFF3F965F).withOpacity(0.55 * fade);
            canvas.drawCircle(s, 0.1 * w, glowPaint_);
            glowRamp_.draw(canvas, lightPaint_, s, 0.42 * w, 0.85, 0.85 * fade);
        }
    }
    canvas.restore();
}

}  // namespace zt::cosmetics
