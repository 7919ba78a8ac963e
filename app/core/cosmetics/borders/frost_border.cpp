/*
 * Paints an ice ring with a glow and crystal clusters behind it, and ferns, rims, a travelling
 * glint, sparkles and a turning snowflake in front. build() lays out the crystals and the fern
 * path and resets the cached images, so it has to run before back() and front(). Parts that hold
 * still are kept as images, and where a layer declines to draw, the same vectors go straight to
 * the canvas. Both passes read sweep(t), so crystals light up as the glint passes them.
 */
#include "core/cosmetics/borders/frost_border.h"

#include <algorithm>
#include <cmath>

#include "core/cosmetics/borders_sets/still_art.h"
#include "core/cosmetics/cosmetic_art.h"
#include "core/cosmetics/picture_images.h"
#include "core/cosmetics/soft_ring.h"

namespace zt::cosmetics {

using canvas::Color;
using canvas::Paint;
using canvas::Path;
using canvas::Shader;

namespace {

constexpr double kTwoPi = 2 * M_PI;
// In the order of faces(): left, middle, right.
constexpr std::array<Color, 3> kFaceColours = {0xFF6FB6E6, 0xFFE4F7FF, 0xFF9FD6F4};

// The crystal's silhouette standing on the x axis with its tip at (0, −1), its base open.
const Path& outline() {
    // Per thread: a path is drawn by one thread at a time (see canvas::Path).
    thread_local const Path path = [] {
        Path p;
        p.moveTo(-0.5, 0);
        p.lineTo(-0.5, -0.68);
        p.lineTo(0, -1);
        p.lineTo(0.5, -0.68);
        p.lineTo(0.5, 0);
        return p;
    }();
    return path;
}

// The left, middle and right facets of the silhouette.
const std::array<Path, 3>& faces() {
    // Per thread: a path is drawn by one thread at a time (see canvas::Path).
    thread_local const std::array<Path, 3> paths = [] {
        auto polygon = [](std::initializer_list<QPointF> points) {
            Path p;
            p.addPolygon(std::vector<QPointF>(points), true);
            return p;
        };
        return std::array<Path, 3>{
            polygon({{-0.5, 0}, {-0.5, -0.68}, {0, -1}, {-0.17, -0.72}, {-0.17, 0}}),
            polygon({{-0.17, 0}, {-0.17, -0.72}, {0, -1}, {0.17, -0.72}, {0.17, 0}}),
            polygon({{0.17, 0}, {0.17, -0.72}, {0, -1}, {0.5, -0.68}, {0.5, 0}}),
        };
    }();
    return paths;
}

// On a tie the lower index wins, because the comparison is strict.
int nearestAnchor(double a) {
    int best = 0;
    for (int i = 1; i < 5; ++i) {
        if (angleDistance(a, FrostBorder::kAnchors[size_t(i)]) <
            angleDistance(a, FrostBorder::kAnchors[size_t(best)])) {
            best = i;
        }
    }
    return best;
}

// Bell-shaped falloff: 1 on the sweep, about 0.61 at 0.2 radians, and under 0.003, the limit used
// in back(), from about 0.68 radians.
double light(double angle, double sweep) {
    const double d = angleDistance(angle, sweep);
    return std::exp(-d * d / 0.08);
}

}  // namespace

FrostBorder::FrostBorder()
    : glowPaint_(strokePaint()),
      icePaint_(strokePaint()),
      rimPaint_(strokePaint()),
      shinePaint_(roundStroke()),
      facePaint_(fillPaint()),
      edgePaint_(strokePaint()),
      fernPaint_(roundStroke()),
      fernShadowPaint_(roundStroke()),
      glintPaint_(roundStroke()),
      flakePaint_(roundStroke()),
      flakeShadowPaint_(roundStroke()) {
    edgePaint_.strokeJoin = canvas::StrokeJoin::Round;
}

// Derived from hashes alone, so a rebuild yields the same crystals. The seed step of 8 exceeds the
// largest index, 4, so no two crystals share a seed. Index 0 is the cluster's main crystal and
// tilts only 0.3 as much as the others.
FrostBorder::Crystal FrostBorder::crystalOf(int cluster, int index) {
    const int k = 8 * cluster + index;
    const bool main = index == 0;
    return {kAnchors[size_t(cluster)] + 0.24 * hash01(k, 31) - 0.12,
            (1.2 * hash01(k, 32) - 0.6) * (main ? 0.3 : 1),
            main ? 2.5 + 0.5 * hash01(cluster, 33) : 1 + hash01(k, 34),
            main ? 0.85 + 0.15 * hash01(cluster, 35) : 0.55 + 0.25 * hash01(k, 36)};
}

void FrostBorder::build(const RingMetrics& m) {
    const double w = m.width, ring = m.ring();
    small_ = m.radius < 30;
    // The held stills and the flake were drawn for the previous radius, so they are dropped and
    // made again when next needed.
    clusterStills_ = {};
    flake_.reset();
    crystals_.clear();
    for (int i = 0; i < 5; ++i) {
        // Small rings leave out clusters 1 and 3 and use three crystals in each of the rest: 9
        // instead of 25.
        if (small_ && (i == 1 || i == 3)) {
            continue;
        }
        for (int j = 0; j < (small_ ? 3 : 5); ++j) {
            crystals_.push_back(crystalOf(i, j));
        }
    }
    // Shortest first, so longer crystals are painted over shorter ones. The per-cluster lists are
    // filled from this order and keep it.
    std::stable_sort(crystals_.begin(), crystals_.end(),
                     [](const Crystal& a, const Crystal& b) { return a.length < b.length; });
    for (std::vector<Crystal>& list : clusters_) {
        list.clear();
    }
    for (const Crystal& c : crystals_) {
        clusters_[size_t(nearestAnchor(c.angle))].push_back(c);
    }
    // Half the side of a cluster's still, from the crystals' spread along the ring and their
    // length; anything reaching past it would be cut off.
    clusterHalf_ = 0.13 * ring + 3.8 * w + 2;

    glowPaint_.strokeWidth = 1.6 * w;
    glowPaint_.color = 0x805CC8FF;
    glowSigma_ = 1.1 * w + 1.2;
    icePaint_.strokeWidth = w;
    // The first and last colours are equal, so the sweep closes without a seam.
    icePaint_.shader = Shader::sweep(
        QPointF(0, 0), {0xFFD6F4FF, 0xFF8AD2F6, 0xFF4F9ADB, 0xFFB4E6FF, 0xFFEFFBFF, 0xFF6DB2E8, 0xFFD6F4FF});
    icePaint_.color = 0xFFFFFFFF;
    // Takes the finished paint, so width and shader must be set before it.
    ice_.reset(icePaint_, ring);
    rimPaint_.strokeWidth = std::max(0.14 * w, 0.6);
    rimPaint_.color = 0xB32C6FB8;
    shinePaint_.strokeWidth = std::max(0.22 * w, 0.6);
    shinePaint_.color = 0xE6FFFFFF;
    fernPaint_.strokeWidth = std::max(0.12 * w, 0.5);
    fernPaint_.color = 0xF2F2FBFF;
    fernShadowPaint_.strokeWidth = std::max(0.22 * w, 0.8);
    fernShadowPaint_.color = 0x803A7FC0;
    glintPaint_.strokeWidth = 0.8 * w;
    glintSoftness_ = 0.45 * w + 0.4;
    flakePaint_.strokeWidth = std::max(0.16 * w, 0.6);
    flakeShadowPaint_.strokeWidth = std::max(0.3 * w, 0.9);
    flakeShadowPaint_.color = 0x803A7FC0;
    // These sizes depend on the stroke widths above and must follow them.
    glowLayer_.reset(SoftRing::reachOf(ring, glowPaint_.strokeWidth, glowSigma_));
    fernLayer_.reset(ring + 1.6 * w + fernShadowPaint_.strokeWidth);
    rimLayer_.reset(ring + 0.5 * w + rimPaint_.strokeWidth + 1);

    // On small rings the path stays empty, which is how front() knows to skip the ferns.
    fern_.reset();
    if (small_) {
        return;
    }
    const double c = ring + 0.55 * w;
    for (int j = 0; j < 5; ++j) {
        const double from = kAnchors[size_t(j)] + 0.25;
        double to = kAnchors[size_t((j + 1) % 5)];
        // The gap that wraps past a full turn is unrolled: from an anchor at 5 to one at 1, `to`
        // becomes 7.28 and the stem ends at 7.03.
        if (to <= from) {
            to += kTwoPi;
        }
        const double end = to - 0.25;
        fern_.moveTo(polar(QPointF(), from, c));
        // Rounding up keeps each step at or below 0.07 radians: a span of 0.75 gives 11 steps. A
        // span of zero or less gives none.
        const int n = int(std::ceil((end - from) / 0.07));
        for (int k = 1; k <= n; ++k) {
            const double d = from + (end - from) * k / n;
            const QPointF p = polar(QPointF(), d, c + 0.18 * w * std::sin(1.3 * k + j));
            fern_.lineTo(p);
            // Odd and even steps branch to opposite sides of the stem.
            const double direction = d + 0.35 + (k % 2 == 1 ? -0.9 : 0.9);
            const double length = (0.25 + 0.35 * hash01(64 * j + k, 37)) * w;
            const QPointF q = polar(p, direction, length);
            fern_.moveTo(p);
            fern_.lineTo(q);
            if (length > 0.4 * w) {
                const QPointF s = p + 0.55 * (q - p);
                fern_.moveTo(s);
                fern_.lineTo(polar(s, direction + 0.7, 0.35 * length));
            }
            // Returns the pen to the stem; otherwise the next segment would start from the
            // branch's tip.
            fern_.moveTo(p);
        }
    }
}

// The angle by which a whole cluster is shifted, added to each of its crystals so they move as
// one. Without `room` the cluster stays at its anchor.
double FrostBorder::clusterTurn(double anchor) const {
    if (!room) {
        return 0;
    }
    const double a = kAnchors[size_t(nearestAnchor(anchor))];
    const double w = m().width, ring = m().ring();
    return clearTurn({{a, ring + 1.6 * w, 1.9 * w}, {a, ring + 0.6 * w, 1.2 * w}});
}

// Takes the brightest crystal, so a single lit one is enough to have the cluster drawn live. An
// empty cluster gives 0.
double FrostBorder::clusterLight(int cluster, double sweep, double turn) const {
    double best = 0;
    for (const Crystal& c : clusters_[size_t(cluster)]) {
        best = std::max(best, light(c.angle + turn, sweep));
    }
    return best;
}

// -0.0 compares equal to 0 and is replaced by 0.0, so the two zeros cannot produce different keys
// for the same picture.
QString FrostBorder::clusterKey(int cluster, double turn) const {
    return QStringLiteral("frost-cluster:%1:").arg(cluster) + StillArt::number(m().radius) +
           QStringLiteral(":") + StillArt::number(turn == 0 ? 0.0 : turn);
}

QString FrostBorder::flakeKey() const {
    return QStringLiteral("frost-flake:") + StillArt::number(m().radius);
}

void FrostBorder::back(canvas::Canvas& canvas, QPointF centre, double t) {
    const double ring = m().ring();
    if (!glowLayer_.draw(canvas, centre, 1, [this, ring](canvas::Canvas& c) {
            SoftRing::glowOf(c, QPointF(), glowPaint_, ring, glowSigma_);
        })) {
        SoftRing::glowOf(canvas, centre, glowPaint_, ring, glowSigma_);
    }
    const double s = sweep(t);
    for (int i = 0; i < 5; ++i) {
        const std::vector<Crystal>& list = clusters_[size_t(i)];
        if (list.empty()) {
            continue;
        }
        const double turn = clusterTurn(kAnchors[size_t(i)]);
        // While light falls on the cluster its facets change from frame to frame, so it is drawn
        // from vectors; below 0.003 the unlit still stands in for it.
        if (clusterLight(i, s, turn) >= 0.003) {
            for (const Crystal& c : list) {
                crystal(canvas, centre, c, s, turn);
            }
            continue;
        }
        // The still is centred on the cluster's own point on the ring, so its image need not span
        // the whole border. Drawing shifts by -at and placing adds `at` back.
        const QPointF at = polar(QPointF(), kAnchors[size_t(i)] + turn, ring);
        HeldStill& held = clusterStills_[size_t(i)];
        // The turn is part of the picture, so a new turn needs new art.
        if (!held.art || held.turn != turn) {
            held.turn = turn;
            held.art = StillArt::of(
                clusterKey(i, turn),
                [this, &list, at, turn](canvas::Canvas& c) {
                    c.translate(-at.x(), -at.y());
                    for (const Crystal& crystalOfList : list) {
                        crystal(c, QPointF(), crystalOfList, std::nullopt, turn);
                    }
                },
                clusterHalf_);
        }
        const StillArt* still = held.art.get();
        // The still is scaled down from its own pixels; that is done once into device pixels here.
        if (held.layerFor != still) {
            // The layer holds pixels of one particular still, so it is reset whenever the art
            // behind it changes.
            held.layerFor = still;
            held.layer.reset(still->half() + 1);
        }
        if (!held.layer.draw(canvas, centre + at, 1,
                             [still](canvas::Canvas& c) { still->draw(c, QPointF()); })) {
            still->draw(canvas, centre + at);
        }
    }
}

// Places the unit silhouette on the ring and scales it to size; an empty `sweep` means unlit, as
// the stills need. The silhouette's tip points to -y, so a quarter turn on top of `a` makes it
// point outwards.
void FrostBorder::crystal(canvas::Canvas& canvas, QPointF origin, const Crystal& c,
                          std::optional<double> sweep, double turn) {
    const double w = m().width;
    const double a = c.angle + turn;
    const double lit = sweep ? light(a, *sweep) : 0;
    canvas.save();
    const QPointF at = polar(origin, a, m().ring() + 0.1 * w);
    canvas.translate(at.x(), at.y());
    canvas.rotate(a + c.tilt + M_PI / 2);
    canvas.scale(c.width * w, c.length * w);
    for (size_t f = 0; f < 3; ++f) {
        // The middle facet takes the full light and the side ones 0.7 of it, which keeps the edges
        // between them visible at the peak.
        facePaint_.color =
            Color::lerp(kFaceColours[f], 0xFFFFFFFF, lit * (f == 1 ? 1 : 0.7)).withOpacity(0.9);
        canvas.drawPath(faces()[f], facePaint_);
    }
    edgePaint_.color = 0x993A7FC0;
    // Widths here are in the silhouette's unit space and grow with the scale above, so 0.07 is a
    // share of the crystal's size.
    edgePaint_.strokeWidth = 0.07;
    canvas.drawPath(outline(), edgePaint_);
    edgePaint_.color = 0xE6FFFFFF;
    edgePaint_.strokeWidth = 0.035;
    canvas.drawPath(outline(), edgePaint_);
    canvas.restore();
}

// Goes through the six arms once per paint, so the complete shadow lies beneath the white lines.
void FrostBorder::snowflake(canvas::Canvas& canvas, double s) {
    flakePaint_.color = 0xFFFFFFFF;
    for (const Paint* paint : {&flakeShadowPaint_, &flakePaint_}) {
        canvas.save();
        for (int arm = 0; arm < 6; ++arm) {
            canvas.drawLine(QPointF(0, 0), QPointF(0, -s), *paint);
            canvas.drawLine(QPointF(0, -0.42 * s), QPointF(-0.26 * s, -0.62 * s), *paint);
            canvas.drawLine(QPointF(0, -0.42 * s), QPointF(0.26 * s, -0.62 * s), *paint);
            canvas.drawLine(QPointF(0, -0.7 * s), QPointF(-0.16 * s, -0.84 * s), *paint);
            canvas.drawLine(QPointF(0, -0.7 * s), QPointF(0.16 * s, -0.84 * s), *paint);
            // Ends 0.22 s out on the next arm, since (0.22 sin 60°, -0.22 cos 60°) is (0.19,
            // -0.11); the six pieces close into a hexagon round the middle.
            canvas.drawLine(QPointF(0, -0.22 * s), QPointF(0.19 * s, -0.11 * s), *paint);
            canvas.rotate(M_PI / 3);
        }
        canvas.restore();
    }
}

void FrostBorder::ferns(canvas::Canvas& canvas) {
    canvas.drawPath(fern_, fernShadowPaint_);
    canvas.drawPath(fern_, fernPaint_);
}

void FrostBorder::rims(canvas::Canvas& canvas, QPointF centre) {
    const double w = m().width, ring = m().ring();
    canvas.drawCircle(centre, ring + 0.5 * w, rimPaint_);
    canvas.drawCircle(centre, ring - 0.5 * w, rimPaint_);
    const double shine = ring - 0.15 * w;
    // From 189 degrees over about 76 degrees, which is the upper left with y growing downwards.
    canvas.drawArc(QRectF(centre.x() - shine, centre.y() - shine, 2 * shine, 2 * shine), 1.05 * M_PI,
                   0.42 * M_PI, false, shinePaint_);
}

void FrostBorder::front(canvas::Canvas& canvas, QPointF centre, double t) {
    const double w = m().width, ring = m().ring();
    // The ferns under the turning ice and the rims and shine over it never move: two images, laid
    // on either side of the ring as the vectors were.
    if (!fern_.isEmpty() && !fernLayer_.draw(canvas, centre, 1, [this](canvas::Canvas& c) { ferns(c); })) {
        // The ferns are built round the origin, so the direct route has to translate first.
        canvas.save();
        canvas.translate(centre.x(), centre.y());
        ferns(canvas);
        canvas.restore();
    }

    if (!ice_.draw(canvas, centre, kTwoPi * t / 14)) {
        spunRing(canvas, centre, icePaint_, ring, kTwoPi * t / 14);
    }
    if (!rimLayer_.draw(canvas, centre, 1, [this](canvas::Canvas& c) { rims(c, QPointF()); })) {
        rims(canvas, centre);
    }

    glintPaint_.color = 0xE6FFFFFF;
    // The arc is 0.56 long and starts half of that before the sweep, so it is centred on the angle
    // that lights the crystals.
    softArc(canvas, centre, glintPaint_, ring, sweep(t) - 0.28, 0.56, glintSoftness_);

    const double feather = 0.5 / PictureImages::ratioOf(canvas);
    for (int i = 0; i < 7; ++i) {
        // Each sparkle keeps its place and repeats every 1.9 units of t from its own offset; `b`
        // drives both its size and its opacity.
        const double b = bump(frac(hash01(i, 22) + t / 1.9));
        const QPointF p = polar(centre, kTwoPi * hash01(i, 21), ring + (1.3 * hash01(i, 23) - 0.3) * w);
        sparkles_.add(p, 0, 0.7 * w * (0.4 + 0.6 * b), Color(0xFFFFFFFF).withOpacity(b), feather);
    }
    // Flushed before the flake is drawn, so the flake lies over the sparkles.
    sparkles_.flush(canvas);

    const double distance = ring + 1.2 * w;
    // clearTurn() gives a shift relative to the wanted spot at the upper right, so that angle is
    // added back.
    const double angle = clearTurn({{-M_PI / 4, distance, 1.6 * w}}) - M_PI / 4;
    // Made at first use after a build. The half size adds the shadow's stroke width and 2 to the
    // arm length, so the round line ends are not cropped.
    if (!flake_) {
        const double size = 1.4 * w;
        flake_ = StillArt::of(
            flakeKey(), [this, size](canvas::Canvas& c) { snowflake(c, size); },
            size + flakeShadowPaint_.strokeWidth + 2);
    }
    const StillArt* flake = flake_.get();
    const QPointF at = polar(centre, angle, distance);
    canvas.save();
    canvas.translate(at.x(), at.y());
    // Only the finished image is rotated, so the flake's lines are not drawn again for each frame.
    canvas.rotate(0.4 * t);
    flake->draw(canvas, QPointF());
    canvas.restore();
}

}  // namespace zt::cosmetics
