/*
 * Paints an ink-wash landscape: paper, ranges of peaks receding into mist, a crane flying off into
 * the distance and a red seal. The shapes come from hashes and noise of fixed seeds and indices,
 * so a range can be drawn again from its seed and the plate's shape alone. One crest object
 * supplies the silhouette, the washes and the dry brush of a range, which keeps them aligned. The
 * still pass lays paper, three ranges from far to near, then stains; the moving pass lays a
 * nearest range between two sliding mist bands, with the crane and the seal on top.
 */
#include "core/cosmetics/nameplates_more_b.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "core/cosmetics/cosmetic_art.h"
#include "core/cosmetics/nameplate_kit.h"

namespace zt::cosmetics {

using canvas::BlendMode;
using canvas::Color;
using canvas::Paint;
using canvas::Path;

namespace {

constexpr Color kInk = 0xFF1A1A1Au;
constexpr Color kPaper = InkPeaksPlate::kPaper;
constexpr Color kWarmStain = 0x0D8A7A5Au;
constexpr Color kLightStain = 0x14FFFFFFu;
constexpr Color kSeal = 0xFFC8402Au;

// The peak constants of a range, by (seed − 1010) / 10.
struct PeakRow {
    // Distance from one peak to the next, in plate units, counted leftwards.
    double spacing;
    // Distance of the first peak from the right edge, in plate units; a hash adds up to half a
    // unit more to each peak.
    double offset;
    int peaks;
};
constexpr PeakRow kPeakRows[] = {{0.95, 0.20, 8}, {1.15, 0.70, 6}, {1.30, 0.10, 5}, {1.45, 0.45, 3}};

const PeakRow& peakRow(int seed) {
    // The division drops the remainder, so seed 1035 gives 25 / 10 = 2, the third row. The clamp
    // keeps seeds outside the table on its first or last row.
    return kPeakRows[std::clamp((seed - 1010) / 10, 0, 3)];
}

// s(x) = x²(3 − 2x) of an x already in 0..1.
double smooth01(double x) {
    return x * x * (3 - 2 * x);
}

// The crest of one range: its peaks and shoulders, worked out once so that sampling the crest
// costs only the profiles and the roughness.
class Crest {
public:
    // Places the peaks from the right edge leftwards and stores them, with their shoulders, as
    // profiles. Shape and range are kept as copies, so a crest does not depend on the caller's
    // objects staying alive.
    Crest(const PlateShape& shape, const InkPeaksPlate::Range& range) : shape_(shape), range_(range) {
        const double w = shape.width();
        const double h = shape.height();
        const double u = shape.unit();
        const double from = artFrom(shape);
        const PeakRow& row = peakRow(range.seed);
        const int S = range.seed;
        for (int i = 0; i < row.peaks; ++i) {
            const double o = w - (row.offset + row.spacing * i + 0.5 * hash01(S, i)) * u;
            // 0 at the start of the art, 1 from three quarters of the width on; it lowers the
            // peaks towards the name side. On a plate 400 wide the art starts at 70, so a peak at
            // 185 gets 115 / 230 = 0.5 and a height factor of 0.35 + 0.65 · 0.5 = 0.675.
            const double g = std::clamp((o - from) / (0.75 * w - from), 0.0, 1.0);
            const double H = range.height * h * (0.5 + 0.5 * hash01(S + 1, i)) * (0.35 + 0.65 * smooth01(g));
            const double F = (0.28 + 0.22 * hash01(S + 2, i)) * u;
            const double lean = (hash01(S + 3, i) - 0.5) * 0.6;
            profiles_.push_back({o, F, H, lean});
            // Each side draws its own hash to decide whether it has a shoulder, but distance,
            // width and height are hashed by peak alone: where both shoulders exist they mirror
            // each other, and both take the peak's lean.
            for (const int side : {-1, 1}) {
                if (hash01(S + 4, 2 * i + (side > 0 ? 1 : 0)) >= 0.35) {
                    profiles_.push_back({o + side * F * (0.75 + 0.3 * hash01(S + 5, i)),
                                         (0.6 + 0.2 * hash01(S + 6, i)) * F,
                                         H * (0.45 + 0.25 * hash01(S + 7, i)), lean});
                }
            }
        }
    }

    // The crest's y at x, growing downwards, hence the minus before E. The highest profile wins
    // instead of a sum, so overlapping peaks do not pile up. Roughness grows with the height of
    // the mountain and keeps a small share of h where no peak reaches; subtracting 0.45 lets it
    // move the line both up and down.
    double operator()(double x) const {
        double E = 0;
        for (const Profile& p : profiles_) {
            E = std::max(E, p.at(x));
        }
        const double h = shape_.height();
        const double r = ridged(range_.seed + 8, x / (0.12 * shape_.unit()), 3);
        return range_.base * h - E + (0.05 * E + 0.008 * h) * (r - 0.45);
    }

private:
    struct Profile {
        double centre;
        double halfWidth;
        double height;
        double lean;

        // Height of one peak above the base line at x, 0 outside its half width.
        double at(double x) const {
            const double e = (x - centre) / halfWidth;
            // The lean shifts the inside of the profile and fades to nothing at e = ±1, so the
            // feet stay in place while the summit moves. A lean of 0.3 puts the summit at about e
            // = 0.28.
            const double e2 = e - lean * std::clamp(1 - e * e, 0.0, 1.0);
            // Written as a negation so that a NaN also yields 0.
            if (!(std::abs(e2) < 1)) {
                return 0;
            }
            // The 0.025 under the root rounds the tip, and the divisor is 1 − √0.025, which makes
            // q exactly 1 at the summit. Near the feet the root exceeds 1 (from about |e2| =
            // 0.987); without the max, the fractional power below would then get a negative base
            // and return NaN.
            const double q = std::max(0.0, 1 - std::sqrt(e2 * e2 + 0.025)) / 0.841886116991581;
            return height * std::pow(q, 1.35) * (1 - 0.15 * e2 * e2);
        }
    };

    PlateShape shape_;
    InkPeaksPlate::Range range_;
    std::vector<Profile> profiles_;
};

// Both ends are included, so pieces that share an index join without a gap. Needs from ≤ to <
// points.size().
Path polyline(const std::vector<QPointF>& points, size_t from, size_t to) {
    Path path;
    path.moveTo(points[from]);
    for (size_t i = from + 1; i <= to; ++i) {
        path.lineTo(points[i]);
    }
    return path;
}

// Scatters short broken strokes down the steep flanks, about nine per plate unit of width. It
// relies on the caller's clip to hold the strokes inside the mountain.
void dryBrush(canvas::Canvas& canvas, const PlateShape& shape, const InkPeaksPlate::Range& range,
              const Crest& crest) {
    const double w = shape.width();
    const double h = shape.height();
    const double u = shape.unit();
    const double s = shape.scale();
    const int S = range.seed;
    const int strokes = int(std::lround(9 * w / u));
    Paint paint = strokeOf(1, kInk, canvas::StrokeCap::Round);
    for (int i = 0; i < strokes; ++i) {
        const double x0 = hash01(S + 10, i) * w;
        const double slope = (crest(x0 + 1.5) - crest(x0 - 1.5)) / 3;
        if (std::abs(slope) < 0.25) {
            continue;  // only steep flanks take the brush
        }
        // y grows downwards, so a positive slope means the summit lies to the left. The stroke
        // drifts that way as it descends, into the body of the mountain rather than out over its
        // edge.
        const double d = slope > 0 ? -1 : 1;
        const double L = (0.14 + 0.22 * hash01(S + 11, i)) * h;
        QPointF at(x0, crest(x0) + 0.015 * h);
        Path path;
        bool down = false;
        for (int j = 0; j < 12; ++j) {
            // Twelve steps go down by L in all. The sideways step shrinks from 0.07 L to almost
            // nothing, about 0.455 L in total, so the stroke bends towards the vertical; the noise
            // adds a slight tremble.
            const QPointF next(at.x() + d * L * 0.07 * (1 - j / 12.0) +
                                   (noise1(S + 12, 0.5 * j + 1.3 * i) - 0.5) * 0.012 * u,
                               at.y() + L / 12);
            if (noise1(S + 13, 0.6 * j + 3.7 * i) > 0.3) {
                if (!down) {
                    path.moveTo(at);
                    down = true;
                }
                path.lineTo(next);
            } else {
                down = false;  // the brush lifts: a dry gap
            }
            at = next;
        }
        paint.strokeWidth = (1 + 1.2 * hash01(S + 14, i)) * s;
        paint.color = kInk.withOpacity((0.16 + 0.16 * hash01(S + 15, i)) * range.tone);
        canvas.drawPath(path, paint);
    }
}

}  // namespace

InkPeaksPlate::InkPeaksPlate()
    : TablePlate("nameplate.inkpeaks"),
      high_(QStringLiteral("mist-high")),
      low_(QStringLiteral("mist-low")) {}

// Builds the whole crest for a single sample. Code that needs many points should make one Crest
// and call it repeatedly, as `range` does.
double InkPeaksPlate::ridge(const PlateShape& shape, const Range& range, double x) {
    return Crest(shape, range)(x);
}

// Draws one range in a layer of its own. The layer is what confines the two fades at the end:
// source-atop colours the pixels the mountain already covers, whereas straight on the plate it
// would tint the paper and the ranges behind too.
void InkPeaksPlate::range(canvas::Canvas& canvas, const PlateShape& shape, const Range& range, bool dry) {
    const double w = shape.width();
    const double h = shape.height();
    const double u = shape.unit();
    const double s = shape.scale();
    const QRectF plate = shape.rect();
    const Crest crest(shape, range);
    // Sampled 2 px past both sides, so that the blurred strokes along the crest run through the
    // plate's edges instead of ending there.
    const std::vector<QPointF> points = curve([&](double x) { return crest(x); }, -2, w + 2, 0.75);
    const Path body = silhouette(points, h + 2);

    canvas.saveLayer(plate, Paint());
    canvas.drawPath(body, paintOf(Color::lerp(kPaper, kInk, 0.35 * range.tone)));
    canvas.save();
    canvas.clipPath(body);
    blurred(
        canvas, plate,
        [&] {
            Paint wash = strokeOf(7 * s, kInk, canvas::StrokeCap::Round);
            // A stroke has one colour, so the crest is cut into pieces of eight segments, each
            // with its own opacity from the noise. Neighbouring pieces share a point, and the min
            // shortens the last one to the points that are left.
            for (size_t j = 0; j + 1 < points.size(); j += 8) {
                const double n = fbm(range.seed + 9, points[j].x() / (0.5 * u), 3);
                wash.color = kInk.withOpacity(0.55 * range.tone * (0.25 + 0.75 * n));
                canvas.drawPath(polyline(points, j, std::min(j + 8, points.size() - 1)), wash);
            }
        },
        2.4 * s);
    blurred(
        canvas, plate,
        [&] {
            canvas.drawPath(polyline(points, 0, points.size() - 1),
                            canvas::Paint::stroke(1.3 * s, kInk.withOpacity(0.7 * range.tone)));
        },
        0.35 * s);
    if (dry) {
        blurred(
            canvas, plate, [&] { dryBrush(canvas, shape, range, crest); }, 0.5 * s);
    }
    canvas.restore();

    // Dissolves the foot into paper colour from 0.42 h above the base line down to it. The clear
    // end is paper with zero alpha, so only the strength of the tint changes, not its hue.
    // Coverage stays as it was: the faded foot still hides the ranges behind it, like mist lying
    // in front of them.
    Paint foot = verticalPaint(range.base * h - 0.42 * h, range.base * h, {kPaper.withAlpha(0), kPaper});
    foot.blendMode = BlendMode::SrcATop;
    canvas.drawRect(plate, foot);
    // The same towards the name side: full paper where the art starts, 60 % at 45 % of the way,
    // nothing where the art is at full strength.
    Paint side = gradientPaint(linear(QPointF(artFrom(shape), 0), QPointF(artTo(shape), 0),
                                      {kPaper, kPaper.withOpacity(0.6), kPaper.withAlpha(0)}, {0, 0.45, 1}));
    side.blendMode = BlendMode::SrcATop;
    canvas.drawRect(plate, side);
    canvas.restore();
}

// The ranges must go from far to near, because the paper-coloured foot of each covers what was
// drawn before it. The stains come last and lie over paper and mountains alike.
void InkPeaksPlate::paintStill(canvas::Canvas& canvas, const PlateShape& shape) {
    const double w = shape.width();
    const double h = shape.height();
    const double u = shape.unit();
    const QRectF plate = shape.rect();
    canvas.drawRect(plate, paintOf(kPaper));
    range(canvas, shape, kFar);
    range(canvas, shape, kMiddle);
    range(canvas, shape, kNear, true);
    blurred(
        canvas, plate,
        [&] {
            const int n = int(std::lround(3 * w / u));
            for (int i = 0; i < n; ++i) {
                const QPointF c(hash01(1050, i) * w, hash01(1051, i) * h);
                const double rx = (hash01(1052, i) + 0.6) * u / 2;
                const double ry = (0.4 * hash01(1053, i) + 0.3) * h / 2;
                canvas.drawOval(QRectF(c.x() - rx, c.y() - ry, 2 * rx, 2 * ry),
                                paintOf(hash01(1054, i) > 0.5 ? kWarmStain : kLightStain));
            }
        },
        0.12 * h);
}

// Draws one period P of a mist band. The hashes depend on j and not on the copy k, so the three
// copies are identical and a puff that crosses the seam appears at both ends. The blurred area
// reaches 30 px past the period, more than the 24 px margin a tiled band asks for. Seeds S to S +
// 4 are used, so two bands need seeds at least five apart to differ throughout.
void InkPeaksPlate::mist(canvas::Canvas& canvas, const PlateShape& shape, int S, double P, double level,
                         double thickness) {
    const double h = shape.height();
    const double u = shape.unit();
    const int n = std::max(3, int(std::lround(P / (1.1 * u))));
    blurred(
        canvas, QRectF(QPointF(-30, 0), QPointF(P + 30, h)),
        [&] {
            Paint paint = paintOf(kPaper);
            for (int k = -1; k <= 1; ++k) {
                for (int j = 0; j < n; ++j) {
                    const double cx = k * P + P * (j + 0.5 * hash01(S, j)) / n;
                    const double cy = (level + 0.05 * (hash01(S + 1, j) - 0.5)) * h;
                    const double rx = (1.2 + 1.2 * hash01(S + 2, j)) * u / 2;
                    const double ry = thickness * h * (0.6 + 0.6 * hash01(S + 3, j)) / 2;
                    paint.color = kPaper.withOpacity(0.75 + 0.25 * hash01(S + 4, j));
                    canvas.drawOval(QRectF(cx - rx, cy - ry, 2 * rx, 2 * ry), paint);
                }
            }
        },
        0.06 * h);
}

// One moment of the flight: `a` runs from 0 (just beyond the right edge) to 1 (far away), `b`
// counts wing beats.
void InkPeaksPlate::flightAt(canvas::Canvas& canvas, const PlateShape& shape, double a, double b) {
    const double w = shape.width();
    const double h = shape.height();
    const double u = shape.unit();
    const double f = 0.4 * h * std::pow(1 - a, 0.85);
    // The size falls to 0 at a = 1. On a plate 56 high it starts at 22.4 and drops below 0.6 in
    // about the last 1.4 % of the flight. The negated test also stops for a beyond 1, where the
    // power is NaN.
    if (!(f >= 0.6)) {
        return;  // gone into the distance
    }
    const QPointF start(w + 0.5 * u, 0.56 * h);
    // Six and a half units in from the right, but on narrow plates held half a unit to the right
    // of where the art is at full strength, which keeps the bird away from the name.
    const QPointF end(std::max(artTo(shape) + 0.5 * u, w - 6.5 * u), 0.36 * h);
    const QPointF at = start + (end - start) * a + QPointF(0, std::sin(2 * kPi * a) * 0.02 * h);
    // Wings ease into a glide between 0.3 and 0.4 of the way and out of it between 0.55 and 0.65.
    const double glide = smoothstep(0.3, 0.4, a) * (1 - smoothstep(0.55, 0.65, a));
    crane(canvas, at, f, b, glide, shape.scale());
}

namespace {

// Rises over 42 % of a beat, falls over the rest.
double wingBeat(double x) {
    // Expects x in 0..1. Both halves equal 1 at 0.42, and the value is 0 at either end, so
    // repeated beats join without a jump.
    return x < 0.42 ? 0.5 - 0.5 * std::cos(kPi * x / 0.42) : 0.5 + 0.5 * std::cos(kPi * (x - 0.42) / 0.58);
}

QPointF mid(QPointF a, QPointF b) {
    return (a + b) / 2;
}

}  // namespace

// Draws the bird facing left, in coordinates that are multiples of its size `s`. The order gives
// the depth: far wing, legs, neck, body, head, then the near wing over them. `g` blends from
// flapping (0) to gliding (1).
void InkPeaksPlate::crane(canvas::Canvas& canvas, QPointF position, double s, double b, double g,
                          double scale) {
    const auto P = [s](double x, double y) { return QPointF(x * s, y * s); };
    const double fb = frac(b);
    // Positive angles raise the wing: the inner part swings from 0.55 down to −0.83 radians and
    // back, and settles at 0.1 in a glide. The outer part below follows 0.09 of a beat later,
    // which makes the wing bend.
    const double a1 = (0.55 - 1.38 * wingBeat(fb)) * (1 - g) + 0.1 * g;
    const double a2 = (0.62 - 1.55 * wingBeat(frac(b - 0.09))) * (1 - g) + 0.06 * g;
    // The outer wing folds while the wing rises again, from 0.42 of the beat on. The sine is 0 at
    // both ends of that stretch, so the fold starts and ends smoothly.
    const double flex = fb >= 0.42 ? (1 - g) * std::sin(kPi * (fb - 0.42) / 0.58) : 0;

    canvas.save();
    canvas.translate(position.x(), position.y());
    canvas.rotate(0.1);

    // The cap at 0.035 s thins the line with the bird; otherwise the outline would swamp a
    // distant, tiny crane.
    Paint outline =
        canvas::Paint::stroke(std::min(std::max(0.45 * scale, 0.0), 0.035 * s), kInk.withOpacity(0.55));
    outline.strokeJoin = canvas::StrokeJoin::Round;
    outline.strokeCap = canvas::StrokeCap::Round;

    // `side` is −1 for the far wing and 1 for the near one; it mirrors the spread while the lift
    // stays the same.
    const auto wing = [&](double side, Color colour, double band) {
        const auto dir = [&](double angle) {
            return QPointF(side * std::sin(0.42) * std::cos(angle) + 0.06,
                           -std::sin(angle) * std::cos(0.55) +
                               side * std::cos(angle) * std::cos(0.42) * std::sin(0.55)) *
                   s;
        };
        const QPointF root = P(-0.03, -0.05);
        const QPointF d1 = dir(a1);
        const QPointF d2 = (dir(a2) + flex * QPointF(0.55, 0.12 * side) * s) * (1 - 0.25 * flex);
        const QPointF elbow = root + 0.4 * d1;
        // A point of the wing: `p` runs along the span and bends at the elbow, 0.4 out, where both
        // branches agree; `q` shifts it towards the tail.
        const auto at = [&](double p, double q) {
            return (p <= 0.4 ? root + p * d1 : elbow + (p - 0.4) * d2) + QPointF(q * s, 0);
        };
        const std::array<QPointF, 5> lead = {at(0, 0), at(0.2, -0.035), at(0.4, -0.04), at(0.58, 0),
                                             at(0.7, 0.05)};
        Path shape;
        shape.moveTo(lead[0]);
        // The inner points serve as control points and the curve passes through the midpoints
        // between them, which rounds the leading edge without corners.
        for (size_t i = 1; i + 1 < lead.size(); ++i) {
            const QPointF m = mid(lead[i], lead[i + 1]);
            shape.quadraticBezierTo(lead[i].x(), lead[i].y(), m.x(), m.y());
        }
        shape.lineTo(lead.back());
        // Trailing edge as (p, q) pairs from the tip back to the root. The span jumps in and out
        // near the tip, which gives the notched ends of separate feathers.
        constexpr double kTrailing[][2] = {{0.84, 0.09}, {0.75, 0.13}, {0.82, 0.17}, {0.72, 0.2},
                                           {0.77, 0.25}, {0.66, 0.26}, {0.67, 0.31}, {0.5, 0.3},
                                           {0.4, 0.31},  {0.25, 0.33}, {0.1, 0.33},  {0, 0.28}};
        for (const auto& p : kTrailing) {
            shape.lineTo(at(p[0], p[1]));
        }
        shape.close();
        canvas.drawPath(shape, paintOf(colour));
        canvas.drawPath(shape, outline);

        Path secondaries;
        secondaries.moveTo(at(0.42, 0.19));
        secondaries.lineTo(at(0.25, 0.205));
        secondaries.lineTo(at(0.1, 0.205));
        secondaries.lineTo(at(0, 0.17));
        // Back out along the lower edge of the dark band; odd steps sit 0.028 lower, which
        // scallops it.
        for (int i = 0; i <= 8; ++i) {
            const double p = 0.42 * i / 8;
            secondaries.lineTo(
                at(p, 0.29 + 0.04 * std::sin(kPi * std::min(p / 0.36, 1.0)) + (i % 2 ? 0.028 : 0)));
        }
        secondaries.close();
        canvas.drawPath(secondaries, paintOf(kInk.withOpacity(band)));
    };

    wing(-1, 0xFFE6E2D8u, 0.82);

    // At least half a pixel so the legs stay visible, yet capped by the bird's size: s = 10 gives
    // min(0.5, 0.35) = 0.35, s = 20 gives 0.5 and s = 40 gives 0.6.
    Paint legs =
        strokeOf(std::min(std::max(0.015 * s, 0.5), 0.035 * s), 0xFF3A3632u, canvas::StrokeCap::Round);
    const double toeWidth = std::min(std::max(0.011 * s, 0.45), 0.035 * s);
    for (const auto& [from, to] :
         {std::pair{P(0.09, 0.04), P(0.66, 0.066)}, std::pair{P(0.11, 0.05), P(0.64, 0.1)}}) {
        // Set again for each leg, because drawing the toes leaves the thinner width in the shared
        // paint.
        legs.strokeWidth = std::min(std::max(0.015 * s, 0.5), 0.035 * s);
        canvas.drawLine(from, to, legs);
        legs.strokeWidth = toeWidth;
        canvas.drawLine(to, to + P(0.045, -0.008), legs);
        canvas.drawLine(to, to + P(0.05, 0.008), legs);
    }

    {
        const QPointF p0 = P(-0.07, -0.025);
        const QPointF c = P(-0.3, -0.065);
        const QPointF p2 = P(-0.52, -0.072);
        std::array<QPointF, 11> spine;
        for (int i = 0; i <= 10; ++i) {
            const double k = i / 10.0;
            spine[i] = (1 - k) * (1 - k) * p0 + 2 * (1 - k) * k * c + k * k * p2;
        }
        std::array<QPointF, 11> normal;
        for (int i = 0; i <= 10; ++i) {
            // Direction across the curve, taken from the two neighbouring points and one-sided at
            // the ends. A chord of length 0 falls back to a fixed normal instead of dividing by
            // zero.
            const QPointF chord = spine[std::min(i + 1, 10)] - spine[std::max(i - 1, 0)];
            const double length = std::hypot(chord.x(), chord.y());
            normal[i] = length > 0 ? QPointF(-chord.y(), chord.x()) / length : QPointF(0, 1);
        }
        Path neck;
        for (int i = 0; i <= 10; ++i) {
            const QPointF p = spine[i] + normal[i] * (0.036 - 0.016 * i / 10.0) * s;
            i == 0 ? neck.moveTo(p) : neck.lineTo(p);
        }
        // Returns along the other side, so the two edges close into a ribbon whose half width
        // tapers from 0.036 s to 0.02 s at the head.
        for (int i = 10; i >= 0; --i) {
            neck.lineTo(spine[i] - normal[i] * (0.036 - 0.016 * i / 10.0) * s);
        }
        neck.close();
        canvas.drawPath(neck, paintOf(kInk));
    }

    Path body;
    body.moveTo(P(-0.17, 0));
    body.cubicTo(-0.1 * s, -0.085 * s, 0.12 * s, -0.075 * s, 0.22 * s, -0.025 * s);
    body.lineTo(P(0.33, -0.012));
    body.lineTo(P(0.32, 0.018));
    body.lineTo(P(0.2, 0.03));
    body.cubicTo(0.16 * s, 0.07 * s, -0.08 * s, 0.075 * s, -0.17 * s, 0);
    body.close();
    Path belly;
    belly.addOval(QRectF(P(0.07 - 0.05, 0.045 - 0.0225), P(0.07 + 0.05, 0.045 + 0.0225)));
    // Joined into one path so that the outline runs round both shapes and draws no line where they
    // overlap.
    const Path whole = Path::combine(canvas::PathOp::Union, body, belly);
    canvas.drawPath(whole,
                    verticalPaint(-0.07 * s, 0.07 * s, {0xFFFFFFFFu, 0xFFF6F3ECu, 0xFFD9D4C8u}, {0, 0.5, 1}));
    canvas.drawPath(whole, outline);

    const QPointF head = P(-0.535, -0.076);
    const auto oval = [&](QPointF centre, double width, double height, Color colour) {
        canvas.drawOval(QRectF(centre.x() - width / 2, centre.y() - height / 2, width, height),
                        paintOf(colour));
    };
    oval(head, 0.075 * s, 0.05 * s, kInk);
    // A detail for large birds. In flight the size is at most 0.4 h, so it needs a plate more than
    // 100 high.
    if (s > 40) {
        oval(head + P(0.022, 0.004), 0.03 * s, 0.026 * s, 0xFFF7F5EFu);
    }
    oval(head + P(-0.004, -0.017), std::clamp(1.2 * scale, 0.04 * s, 0.08 * s),
         std::clamp(0.9 * scale, 0.022 * s, 0.05 * s), kSeal);
    const QPointF base = head + P(-0.03, 0.002);
    const QPointF tip = head + P(-0.19, 0.014);
    const double half = std::min(std::max(0.009 * s, 0.5), 0.035 * s);
    Path beak;
    beak.moveTo(base - QPointF(0, half));
    beak.lineTo(tip);
    beak.lineTo(base + QPointF(0, half));
    beak.close();
    canvas.drawPath(beak, paintOf(0xFF8F8A62u));

    wing(1, 0xFFFBF9F4u, 0.95);
    canvas.restore();
}

// The square keeps clear of the buttons, or 3 px from the right edge where they need no room. A
// plate of 300 × 56 gives a side of 8.4 and a left edge at 300 − 82 − 8.4 = 209.6.
QRectF InkPeaksPlate::sealSquare(const PlateShape& shape) {
    const double c = 0.15 * shape.height();
    return QRectF(shape.width() - std::max(buttonsRoom(shape, 82), 3.0) - c, 0.68 * shape.height(), c, c);
}

// The layer lets the destination-out shapes cut holes in the seal's ink alone; drawn straight on
// the plate they would erase the scene beneath.
void InkPeaksPlate::seal(canvas::Canvas& canvas, const PlateShape& shape) {
    const QRectF square = sealSquare(shape);
    const double c = square.width();
    const double s = shape.scale();
    const QPointF centre = square.center();
    canvas.saveLayer(square.adjusted(-4, -4, 4, 4), Paint());
    const std::array<QPointF, 4> corners = {square.topLeft(), square.topRight(), square.bottomRight(),
                                            square.bottomLeft()};
    std::vector<QPointF> ragged;
    // Six points a side, moved by up to 0.35 s each way for a ragged edge. j / 6 stops short of
    // the next corner, which the following side supplies, so no point comes twice.
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 6; ++j) {
            const QPointF a = corners[i];
            const QPointF b = corners[(i + 1) % 4];
            ragged.push_back(a + (b - a) * (j / 6.0) +
                             QPointF((hash01(1060, 6 * i + j) - 0.5) * 0.7 * s,
                                     (hash01(1061, 6 * i + j) - 0.5) * 0.7 * s));
        }
    }
    Path outline;
    outline.addPolygon(ragged, true);
    const Paint ink = paintOf(kSeal.withOpacity(0.88));
    canvas.drawPath(outline, ink);
    Paint cut = paintOf(0xFF000000u);
    cut.blendMode = BlendMode::DstOut;
    // Five petals cut 72° apart, the first pointing up. The cuts must come before the ink dot
    // below, which fills the middle again, and that before the small hole in it.
    for (int k = 0; k < 5; ++k) {
        canvas.drawCircle(polar(centre, -kPi / 2 + 2 * kPi / 5 * k, 0.17 * c), 0.12 * c, cut);
    }
    canvas.drawCircle(centre, 0.08 * c, ink);
    canvas.drawCircle(centre, 0.035 * c, cut);
    // Alpha 0x73 takes away about 45 % of the ink, so these specks look worn rather than punched
    // through.
    cut.color = 0x73000000u;
    for (int k = 0; k < 5; ++k) {
        canvas.drawCircle(QPointF(square.left() + hash01(1062, k) * c, square.top() + hash01(1063, k) * c),
                          (0.025 + 0.025 * hash01(1064, k)) * c, cut);
    }
    canvas.restore();
}

// Back to front: high mist, nearest range, low mist, crane, seal. The low band slides faster than
// the high one, which makes it seem closer.
void InkPeaksPlate::paintMoving(canvas::Canvas& canvas, const PlateShape& shape, double t) {
    const double w = shape.width();
    const double h = shape.height();
    const double s = shape.scale();
    const double from = artFrom(shape);
    // The margin argument can be ignored because `mist` already draws further past the period than
    // the band needs.
    const TiledBand::Tile high = [&shape, w](canvas::Canvas& c, double) {
        mist(c, shape, 1070, w, 0.7, 0.16);
    };
    high_.paint(canvas, *this, shape, high, QRectF(QPointF(from, 0.4 * h), QPointF(w, h)), w, 1.6 * t * s);
    near_.draw(canvas,
               texture(shape, QStringLiteral("near"), shape.size,
                       [&shape](canvas::Canvas& c) { range(c, shape, kNearest, true); }),
               shape.rect());
    const TiledBand::Tile low = [&shape, w](canvas::Canvas& c, double) {
        mist(c, shape, 1080, w, 0.95, 0.2);
    };
    low_.paint(canvas, *this, shape, low, QRectF(QPointF(from, 0.62 * h), QPointF(w, h)), w, 2.6 * t * s);

    // fmod keeps the sign of t, so t = −1 gives −1 and then 23. The crane flies during the first
    // 10 s of each 24 s; its beats follow t itself, one every 1.3 s, so successive flights start
    // at different points of a beat.
    double m = std::fmod(t, 24.0);
    if (m < 0) {
        m += 24;
    }
    if (m / 10 < 1) {
        flightAt(canvas, shape, m / 10, t / 1.3);
    }

    const QRectF grown = sealSquare(shape).adjusted(-3, -3, 3, 3);
    // The raster is only as large as the grown square, so the drawing is moved to put that
    // square's corner at the origin; without the shift the seal would fall outside the image. The
    // 3 px border leaves room for the ragged edge.
    drawImageOver(canvas,
                  texture(shape, QStringLiteral("seal"), grown.size(),
                          [&shape, grown](canvas::Canvas& c) {
                              c.translate(-grown.left(), -grown.top());
                              seal(c, shape);
                          }),
                  grown);
}

std::unique_ptr<NameplateArt> makeInkPeaksPlate() {
    return std::make_unique<InkPeaksPlate>();
}

}  // namespace zt::cosmetics
