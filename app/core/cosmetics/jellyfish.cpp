/*
 * Paints 14 rising motes and then three jellyfish, from the farthest to the nearest. For each one,
 * pose() gives the body's place, strand() bends ribbons and tentacles along its recent poses, and
 * the bell goes on top. The strands share spine_ and scratch_, so each is drawn before the next is
 * computed; likewise shape() and outline() must run before anything that reads the bell's rings or
 * silhouette. On faded frames hand_ sends much of the drawing to pixel passes with the same
 * geometry and gradients, while the rest still goes through the canvas.
 */
#include "core/cosmetics/jellyfish.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "core/cosmetics/cosmetic_art.h"
#include "core/cosmetics/soft_disc.h"
#include "libs/canvas/canvas.h"
#include "libs/canvas/shader.h"

namespace zt::cosmetics {

using canvas::Color;

namespace {

constexpr double kPi = std::numbers::pi;
// The bell's axis leans 0.38 rad toward the viewer.
const double kCosT = std::cos(0.38);
// A level circle of the bell is therefore seen as an ellipse about 0.37 as high as it is wide, and
// a height above the rim counts for about 0.93 of itself.
const double kSinT = std::sin(0.38);

QPointF midpoint(QPointF a, QPointF b) {
    return (a + b) / 2;
}

// Eases from 0 to 1 with flat ends. It expects x within 0 to 1, which shape() ensures by clamping
// first.
double smoothStep(double x) {
    return x * x * (3 - 2 * x);
}

// A power whose base is 1 is 1, also for bases that only round to it.
double power(double base, double exponent) {
    // The lower bound matters because a slightly negative base with a fractional exponent would
    // give NaN.
    return base >= 1 ? 1.0 : std::pow(std::max(base, 0.0), exponent);
}

}  // namespace

JellyfishScene::JellyfishScene()
    : fill_(fillPaint()),
      line_(strokePaint()),
      soft_(strokePaint()),
      glow_(fillPaint()),
      darkMote_({0x009FE8FF, 0xFFCFF4FF}, 0.25, 2),
      lightMote_({0x00347E9C, 0xFF347E9C}, 0.25, 2) {
    // Round joins hide the corners of the polylines that strands, ribs and highlights are made of.
    for (canvas::Paint* p : {&line_, &soft_}) {
        p->strokeCap = canvas::StrokeCap::Round;
        p->strokeJoin = canvas::StrokeJoin::Round;
    }
}

std::int64_t JellyfishScene::lap(int a, double t) {
    return std::int64_t(std::floor(t / 30 + (a + 0.3 * hash01(a, 1701)) / 3));
}

// Maps the phase of one pulse to the share of its distance already swum: a steady 0.3 plus a
// thrust of 0.7 spent in the first 0.55. It runs from 0 to 1, so pulse(r) - r vanishes at both
// ends and the motion joins up between pulses. At r = 0.55 it gives 0.865, which is 0.315 ahead of
// steady swimming.
double JellyfishScene::pulse(double r) {
    if (r < 0.55) {
        const double a = r / 0.55;
        return 0.3 * r + 1.4 * (a / 2 - std::sin(2 * kPi * a) / (4 * kPi));
    }
    return 0.3 * r + 0.7;
}

JellyfishScene::Pose JellyfishScene::pose(int a, std::int64_t lap, const QRectF& card, double t, double k,
                                          double s) {
    // The lap comes from the caller and is not worked out from t, because strands ask for earlier
    // moments. Just after a new lap begins, q then goes slightly below 0 and the trail continues
    // below the card; a lap derived from the earlier time would tear the strand across to the
    // previous crossing.
    const double period = 2.7 + 0.6 * hash01(a, 1702);
    const double r = frac(t / period + hash01(a, 1703));
    const double q = t / 30 + (a + 0.3 * hash01(a, 1701)) / 3 - double(lap);
    // Without the pulse term the centre goes from 1.1 s below the card's bottom to 3.3 s above its
    // top.
    const double travel = card.height() + 4.4 * s;
    const double base = card.bottom() + 1.1 * s - q * travel;
    // travel * period / 30 is the distance covered in one pulse. With a period of 3 s that is a
    // tenth of travel, so at r = 0.55 the body is about 0.03 of travel ahead.
    const double y = base - (pulse(r) - r) * travel * period / 30;
    const double lane = frac(hash01(a, 1704) + 0.618 * double(lap));
    // Laps and neighbours alternate sides: the base position is 0.10 to 0.22 of the width on the
    // left or 0.78 to 0.90 on the right. Comparing with 0 also works for negative laps, whose
    // remainder is -1.
    const bool odd = (lap + a) % 2 != 0;
    const double wander = 0.08 * t + 3.3 * a;
    const double x = card.left() + card.width() * (0.1 + 0.12 * lane + (odd ? 0.68 : 0)) +
                     24 * k * (noise1(1705, wander) - 0.5);
    double contraction = 0;
    // The bell closes over the first 0.22 of the pulse, reopens until 0.62 and then rests. Both
    // pieces give 1 at 0.22 and the second gives 0 at 0.62, so there is no jump; at r = 0.11 the
    // contraction is 0.5.
    if (r < 0.22) {
        contraction = 0.5 - 0.5 * std::cos(kPi * r / 0.22);
    } else if (r < 0.62) {
        contraction = 0.5 + 0.5 * std::cos(kPi * (r - 0.22) / 0.4);
    }
    // Uses the slope of the same noise that moves x, so the body leans the way it is drifting,
    // plus a slow sway. The limit of 0.22 rad is about 12.6 degrees.
    const double tilt = std::clamp(
        5 * (noise1(1705, wander + 0.3) - noise1(1705, wander)) + 0.05 * std::sin(0.27 * t + 2 * a), -0.22,
        0.22);
    return {QPointF(x, y), contraction, tilt};
}

const double* JellyfishScene::posesFor(int a, std::int64_t lap, const QRectF& card, double t, double k,
                                       double s, double lag) {
    // Tracks are told apart by lag alone, so a, lap, t and the sizes must stay the same until
    // jelly() resets trackCount_. Comparing doubles exactly works because the lags are the
    // constants 1.5, 1.0 and 0.3; three tracks thus serve all strands of one jellyfish.
    for (int i = 0; i < trackCount_; ++i) {
        if (lags_[size_t(i)] == lag) {
            return tracks_[size_t(i)].data();
        }
    }
    const auto slot = size_t(trackCount_);
    // Storage grows only when a slot is needed for the first time and is then reused. Use the
    // returned pointer before the next call, which may grow tracks_.
    if (slot == tracks_.size()) {
        tracks_.emplace_back();
        lags_.push_back(lag);
    }
    lags_[slot] = lag;
    double* track = tracks_[slot].data();
    for (int j = 0; j < kStrand; ++j) {
        // Point j takes the pose from j * lag / 16 seconds ago, so the root is at the present and
        // the tip lags furthest behind.
        const Pose p = pose(a, lap, card, t - j * lag / 16, k, s);
        track[4 * j] = p.centre.x();
        track[4 * j + 1] = p.centre.y();
        track[4 * j + 2] = p.contraction;
        track[4 * j + 3] = p.tilt;
    }
    ++trackCount_;
    return track;
}

std::span<const QPointF> JellyfishScene::strand(int a, std::int64_t lap, int id, const QRectF& card, double t,
                                                double k, double s, double ring, double angle, double length,
                                                double lag, double wave, double lift) {
    const double* track = posesFor(a, lap, card, t, k, s, lag);
    // Multiplying by 32 keeps the phases of different jellyfish apart as long as ids stay below
    // 32.
    const double u = 2 * kPi * hash01(32 * a + id, 1724);
    const double v = 2.3 * u;
    for (int j = 0; j < kStrand; ++j) {
        const double f = j / 16.0;
        const double x = track[4 * j];
        const double y = track[4 * j + 1];
        const double e = track[4 * j + 2];
        const double theta = track[4 * j + 3];
        // Follows the rim as it narrows, close to shape() but not equal to it: at full contraction
        // with ring 1 this is 0.334 s, against a rim radius of 0.327 s.
        const double b = 0.5 * s * (1 - 0.24 * e) * (1 - 0.12 * e) * ring;
        const double rx = b * std::cos(angle);
        // The lift raises the root into the bell and fades out towards the tip.
        const double ry = b * std::sin(angle) * kSinT - kCosT * lift * (1 - f);
        const double wa = std::sin(4.4 * wave * f - 1.7 * t + u);
        const double wb = std::sin(2.1 * f - 0.6 * t + v);
        const double c = std::cos(theta);
        const double n = std::sin(theta);
        // Both waves are scaled by f, the slower one by its square, so they vanish at the root and
        // the strand stays attached while its tip swings most. The length runs along the tilted
        // axis of the delayed pose.
        spine_[size_t(j)] =
            QPointF(x + rx * c - ry * n + 0.07 * s * f * wa + 0.14 * s * f * f * wb - n * f * length,
                    y + rx * n + ry * c + c * f * length);
    }
    // The result is a view of spine_, which the next call overwrites.
    return spine_;
}

void JellyfishScene::paint(canvas::Canvas& canvas, QSizeF size, double t) {
    // Written as a negated test so that NaN sizes are turned away as well.
    if (!(size.width() > 0 && size.height() > 0)) {
        return;
    }
    const double k = scaleFor(size);
    const QRectF card = cardArea(size);
    const bool dark = onDark();
    // On a dark theme the colours add up as light; on a light one they are laid over the
    // background, where added light would hardly show.
    const canvas::BlendMode mode = dark ? canvas::BlendMode::Plus : canvas::BlendMode::SrcOver;
    for (canvas::Paint* p : {&fill_, &line_, &soft_, &glow_}) {
        p->blendMode = mode;
    }

    // A faded frame's canvas draws on the scene's own image: the motes, strands and the bells' outer
    // shapes are composed there by hand, in the order the canvas would draw them, so added light with
    // soft edges saturates over what lies under it as the raster engine's does.
    hand_ = faded.drawing && pass_.begin(canvas, canvas.localClipBounds(), faded.image);
    const GlowRamp& motes = dark ? darkMote_ : lightMote_;
    for (int i = 0; i < 14; ++i) {
        // For hashes from 0 to 1 a mote rises 0.012 to 0.024 card heights a second, so a crossing
        // takes about 42 to 83 s before frac() starts it again at the bottom.
        const double g = hash01(i, 1711) + (0.012 + 0.012 * hash01(i, 1710)) * t;
        const double y = card.bottom() - frac(g) * card.height();
        const double x = card.left() + hash01(i, 1712) * card.width() +
                         10 * k * std::sin((0.2 + 0.2 * hash01(i, 1713)) * t + i);
        const double fade = bump(frac(hash01(i, 1714) + 0.18 * t));
        const double radius = (0.9 + 1.2 * hash01(i, 1715)) * k * (dark ? 3 : 2.2);
        const double alpha = (dark ? 0.45 : 0.4) * (0.45 + 0.55 * fade);
        if (hand_) {
            pass_.glow(motes, {x, y}, radius, 1, alpha, 1, dark);
        } else {
            motes.draw(canvas, glow_, {x, y}, radius, 1, alpha);
        }
    }

    constexpr Color kCyan[] = {0xFF9FE8FF, 0xFF1A7FB0};
    constexpr Color kPink[] = {0xFFE3A8FF, 0xFF8E44C0};
    const int tone = dark ? 0 : 1;
    // Far to near, so nearer ones cover farther ones. For a = 2 the depth c is 0.5 and s is 36 k;
    // for a = 0 they are 1 and 48 k. The middle one swaps main and accent colours.
    for (int a = 2; a >= 0; --a) {
        const double c = 1 - a / 4.0;
        const double alpha = dark ? 0.6 + 0.4 * c : 0.65 + 0.35 * c;
        const Color main = a == 1 ? kPink[tone] : kCyan[tone];
        const Color accent = a == 1 ? kCyan[tone] : kPink[tone];
        jelly(canvas, a, card, main, accent, t, k, (24 + 24 * c) * k, alpha, dark);
    }
    // Closed only after the last jellyfish, because motes and jellyfish all compose into this one
    // pass.
    if (hand_) {
        pass_.end(canvas);
        hand_ = false;
    }
}

void JellyfishScene::jelly(canvas::Canvas& canvas, int a, const QRectF& card, Color colour, Color accent,
                           double t, double k, double s, double alpha, bool dark) {
    const std::int64_t current = lap(a, t);
    // Drops the tracks of the previous jellyfish or frame, which posesFor() could not tell from
    // this one's.
    trackCount_ = 0;
    const Pose here = pose(a, current, card, t, k, s);
    // Skips a body whose centre is more than 4.7 s below the card or 5.5 s above it. The upper
    // margin is wide because the strands hang down behind the bell.
    if (here.centre.y() - 1.2 * s > card.bottom() + 3.5 * s || here.centre.y() + 4.5 * s < card.top() - s) {
        return;
    }
    // strand() leaves its points in spine_ and ribbon() reads them there, so the two calls belong
    // together. The ribbons start near the axis, on ring 0.1.
    for (int i = 0; i < 4; ++i) {
        strand(a, current, 10 + i, card, t, k, s, 0.1, i * kPi / 2 + kPi / 4,
               (1.15 + 0.4 * hash01(4 * a + i, 1723)) * s, 1.5, 0.5, 0.14 * s);
        ribbon(canvas, 4 * a + i, accent, s, t, (dark ? 0.5 : 0.55) * alpha, dark);
    }

    // The two nearer jellyfish, at 48 k and 42 k, get 12 tentacles and the farthest, at 36 k, gets
    // 9.
    const int n = s > 40 * k ? 12 : 9;
    line_.color = 0xFFFFFFFF;
    for (int i = 0; i < n; ++i) {
        const double angle = (i + 0.5) / n * 2 * kPi;
        // A positive sine is the side facing the viewer, which is drawn stronger.
        const bool near = std::sin(angle) > 0;
        const bool even = i % 2 == 0;
        // Long trailing tentacles alternate with short ones, which also lag less and ripple
        // faster.
        const double length = even ? (1.9 + 0.5 * hash01(16 * a + i, 1721)) * s : 0.45 * s;
        strand(a, current, i, card, t, k, s, 1, angle, length, even ? 1.0 : 0.3, even ? 1.0 : 1.8);
        line_.strokeWidth = std::max((even ? 0.018 : 0.014) * s, 0.6);
        const std::array<Color, 3> stops = {colour.withOpacity((near ? 0.75 : 0.45) * alpha),
                                            colour.withOpacity((near ? 0.4 : 0.22) * alpha),
                                            colour.withAlpha(0)};
        constexpr std::array<double, 3> at = {0, 0.45, 1};
        scratch_.reset();
        scratch_.addPolygon(spine_, false);
        if (hand_) {
            strokeByHand(line_.strokeWidth, tableOf(stops, at), dark);
            continue;
        }
        line_.shader = canvas::Shader::linear(spine_.front(), spine_.back(), {stops.begin(), stops.end()},
                                              {at.begin(), at.end()});
        canvas.drawPath(scratch_, line_);
    }
    // line_ is shared, and the bell's plain strokes would otherwise pick up the last gradient.
    line_.shader = nullptr;

    // The bell's mapping as the canvas makes it below, for the parts composed by hand.
    bellAt_ = QTransform();
    bellAt_.translate(here.centre.x(), here.centre.y());
    bellAt_.rotateRadians(here.tilt);
    // The bell lies within s of its centre.
    rimOpen_ = hand_ &&
               rim_.begin(canvas, bellAt_.mapRect(QRectF(-1.1 * s, -1.1 * s, 2.2 * s, 2.2 * s)), faded.image);
    // A newly opened pass has no silhouette clip yet; the first rib or arc that needs it sets it.
    rimClipped_ = false;
    canvas.save();
    canvas.translate(here.centre.x(), here.centre.y());
    canvas.rotate(here.tilt);
    paintBell(canvas, here.contraction, colour, accent, dark, s, alpha);
    canvas.restore();
    // Ended after the restore, when the canvas has the same transform as when the pass began.
    if (rimOpen_) {
        rim_.end(canvas);
        rimOpen_ = false;
    }
}

// Looks a gradient up by its exact colours and stops and builds it only once. There must be at
// least as many stops as colours used, since the table is built from that many of each. Callers
// keep the returned pointer only while drawing, and growing tables_ does not move what it points
// to.
const quint32* JellyfishScene::tableOf(std::span<const Color> colours, std::span<const double> stops) {
    KeptTable key;
    key.count = int(std::min(colours.size(), key.colours.size()));
    for (size_t i = 0; i < size_t(key.count); ++i) {
        key.colours[i] = colours[i].argb;
        key.stops[i] = i < stops.size() ? stops[i] : 0;
    }
    for (const KeptTable& kept : tables_) {
        if (kept.count == key.count && kept.colours == key.colours && kept.stops == key.stops) {
            return kept.table;
        }
    }
    // A few per theme: the colours' opacities are fixed per jellyfish.
    key.table = PassPixels::gradientTable(colours.first(size_t(key.count)), stops.first(size_t(key.count)));
    tables_.push_back(key);
    return key.table;
}

// Strokes the path in scratch_ with a gradient between the ends of spine_, so both must be set
// before the call. A thin line is laid as a hairline; a wider one is filled as its outline, for
// which line_ supplies caps, joins and the width set here.
void JellyfishScene::strokeByHand(double width, const quint32* table, bool plus) {
    if (pass_.hairline(pass_.canvasTransform(), width)) {
        pass_.hairlineLinear(scratch_, pass_.canvasTransform(), table, spine_.front(), spine_.back(), width,
                             true, plus);
        return;
    }
    line_.strokeWidth = width;
    pass_.fillPathLinear(strokeOutlineOf(scratch_, line_), QTransform(), table, spine_.front(), spine_.back(),
                         PassPixels::Curves::Own, plus);
}

void JellyfishScene::ribbon(canvas::Canvas& canvas, int id, Color colour, double s, double t, double alpha,
                            bool plus) {
    const double o = 2 * kPi * hash01(id, 1725);
    for (int j = 0; j < kStrand; ++j) {
        const double f = j / 16.0;
        // The last point has no successor and takes the direction of the step before it.
        const QPointF step = j < kStrand - 1 ? spine_[size_t(j + 1)] - spine_[size_t(j)]
                                             : spine_[size_t(j)] - spine_[size_t(j - 1)];
        const double l = std::hypot(step.x(), step.y());
        // Coinciding points have no direction; pointing straight down avoids a division by zero.
        const QPointF d = l < 1e-6 ? QPointF(0, 1) : step / l;
        const QPointF normal(-d.y(), d.x());
        const double m = std::min(f / 0.18, 1.0);
        // The half width grows from 0.012 s at the root to about 0.073 s at f = 0.18 and shrinks
        // to 0.033 s at the tip. The ruffle scales it by 0.55 to 1.45, so an edge does not cross
        // the spine, and the two sides ripple at different rates.
        const double h = (0.07 * m * (1 - 0.7 * f) + 0.012) * s;
        left_[size_t(j)] = spine_[size_t(j)] + normal * (h * (1 + 0.45 * std::sin(26 * f - 2.6 * t + o)));
        right_[size_t(j)] =
            spine_[size_t(j)] - normal * (h * (1 + 0.45 * std::sin(23 * f - 2.3 * t + o + 1.7)));
    }
    scratch_.reset();
    scratch_.moveTo(left_[0]);
    // Goes down the left edge and back up the right one, which makes a single closed shape.
    for (int j = 1; j < kStrand; ++j) {
        scratch_.lineTo(left_[size_t(j)]);
    }
    for (int j = kStrand - 1; j >= 0; --j) {
        scratch_.lineTo(right_[size_t(j)]);
    }
    scratch_.close();
    const std::array<Color, 4> body = {colour.withOpacity(0.06 * alpha), colour.withOpacity(0.4 * alpha),
                                       colour.withOpacity(0.28 * alpha), colour.withAlpha(0)};
    constexpr std::array<double, 4> bodyAt = {0, 0.3, 0.6, 1};
    const std::array<Color, 3> edge = {colour.withOpacity(0.1 * alpha), colour.withOpacity(0.75 * alpha),
                                       colour.withAlpha(0)};
    constexpr std::array<double, 3> edgeAt = {0, 0.3, 1};
    const double width = std::max(0.012 * s, 0.5);
    if (hand_) {
        pass_.fillPathLinear(scratch_, QTransform(), tableOf(body, bodyAt), spine_.front(), spine_.back(),
                             PassPixels::Curves::Own, plus);
        const quint32* table = tableOf(edge, edgeAt);
        // scratch_ is reused for the edges, so the body has to be filled before this loop.
        for (const auto* side : {&left_, &right_}) {
            scratch_.reset();
            scratch_.addPolygon(*side, false);
            strokeByHand(width, table, plus);
        }
        return;
    }
    fill_.maskFilter.reset();
    fill_.color = 0xFFFFFFFF;
    fill_.shader = canvas::Shader::linear(spine_.front(), spine_.back(), {body.begin(), body.end()},
                                          {bodyAt.begin(), bodyAt.end()});
    canvas.drawPath(scratch_, fill_);

    line_.color = 0xFFFFFFFF;
    line_.strokeWidth = width;
    line_.shader = canvas::Shader::linear(spine_.front(), spine_.back(), {edge.begin(), edge.end()},
                                          {edgeAt.begin(), edgeAt.end()});
    for (const auto* side : {&left_, &right_}) {
        scratch_.reset();
        scratch_.addPolygon(*side, false);
        canvas.drawPath(scratch_, line_);
    }
    line_.shader = nullptr;
}

// ---- the bell ------------------------------------------------------------------------------------

void JellyfishScene::shape(double s, double contraction) {
    // Fills the bell's profile from the crown, ring 0, to the rim, ring 21. Contraction makes it
    // up to 24% narrower and 24% taller, pinches the lower part further and removes the small
    // flare at the rim: the rim radius goes from 0.515 s at rest to 0.327 s.
    const double e = contraction;
    for (int i = 0; i < kRings; ++i) {
        const double c = i / 21.0;
        const double theta = c * kPi / 2;
        const double u = std::clamp((c - 0.58) / 0.42, 0.0, 1.0);
        const double w = std::clamp((c - 0.85) / 0.15, 0.0, 1.0);
        radius_[size_t(i)] = 0.5 * s * (1 - 0.24 * e) * power(std::sin(theta), 0.82) *
                             (1 - 0.14 * e * smoothStep(u) + 0.03 * (1 - e) * smoothStep(w));
        // cos(π/2) is not exactly 0: the rim lies in the plane of the origin.
        height_[size_t(i)] = i == kRings - 1 ? 0.0 : 0.58 * s * (1 + 0.24 * e) * power(std::cos(theta), 1.2);
    }
}

void JellyfishScene::outline() {
    double widest = 0;
    for (double r : radius_) {
        widest = std::max(widest, r);
    }
    for (int i = 0; i < kColumns; ++i) {
        // Cosine spacing puts the columns closer together at the sides, where the outline turns
        // steeply.
        const double x = -widest * std::cos(i * kPi / 39);
        double up = 0;
        double down = 0;
        bool any = false;
        for (int j = 0; j < kRings; ++j) {
            const double r = radius_[size_t(j)];
            // Leaves out rings too narrow to reach this column, and the crown, whose radius of 0
            // would be a divisor. The tolerance lets the widest ring still count at the two end
            // columns despite rounding.
            if (!(r > 0 && r >= std::abs(x) - 1e-9)) {
                continue;
            }
            const double y = -height_[size_t(j)] * kCosT;
            const double h = kSinT * r * std::sqrt(std::max(1 - x * x / (r * r), 0.0));
            // Each ring is an ellipse on screen; the silhouette takes the highest and lowest point
            // that any of them reaches in this column.
            up = any ? std::min(up, y - h) : y - h;
            down = any ? std::max(down, y + h) : y + h;
            any = true;
        }
        columnX_[size_t(i)] = x;
        upper_[size_t(i)] = up;
        lower_[size_t(i)] = down;
    }
    for (int i = 0; i < kColumns; ++i) {
        outline_[size_t(i)] = QPointF(columnX_[size_t(i)], upper_[size_t(i)]);
    }
    // Returns along the lower edge from right to left without the end columns, where the upper
    // edge already supplied the point.
    for (int i = 38, n = kColumns; i >= 1; --i, ++n) {
        outline_[size_t(n)] = QPointF(columnX_[size_t(i)], lower_[size_t(i)]);
    }
    silhouettePath_.reset();
    silhouettePath_.moveTo(midpoint(outline_[0], outline_[1]));
    // The outline points act as control points and the curve passes through the midpoints between
    // them, so it has no corners. The last step wraps round to the starting midpoint.
    for (int n = 1; n <= kOutline; ++n) {
        const QPointF p = outline_[size_t(n % kOutline)];
        const QPointF end = midpoint(p, outline_[size_t((n + 1) % kOutline)]);
        silhouettePath_.quadraticBezierTo(p.x(), p.y(), end.x(), end.y());
    }
    silhouettePath_.close();
}

QPointF JellyfishScene::onBell(double ring, double angle) const {
    // Blends between two neighbouring rings: ring 7.48 is 0.52 of ring 7 and 0.48 of ring 8. At 21
    // both indices are the rim, so nothing past the arrays is read.
    const int c = std::clamp(int(std::floor(ring)), 0, kRings - 1);
    const int next = std::min(c + 1, kRings - 1);
    const double f = ring - c;
    const double r = radius_[size_t(c)] + (radius_[size_t(next)] - radius_[size_t(c)]) * f;
    const double z = height_[size_t(c)] + (height_[size_t(next)] - height_[size_t(c)]) * f;
    return {r * std::cos(angle), -z * kCosT + r * std::sin(angle) * kSinT};
}

void JellyfishScene::softStroke(canvas::Canvas& canvas, Color colour, double width, double sigma,
                                bool insideOnly) {
    // Follows the current outline_, so outline() must have run for this bell.
    SoftLine& mesh = insideOnly ? inside_ : both_;
    SoftLine::Options options;
    options.closed = true;
    options.insideOnly = insideOnly;
    mesh.draw(
        canvas, soft_, outline_, kOutline, colour, [half = width / 2](int) { return half; }, sigma, options);
}

const GlowRamp& JellyfishScene::glowOf(Color colour) {
    // One ramp is kept for each colour. Only accents come here, so at most two are needed per
    // theme.
    auto it = glows_.find(colour.argb);
    if (it == glows_.end()) {
        it = glows_.emplace(colour.argb, GlowRamp({colour.withAlpha(0), colour}, 0.3, 2)).first;
    }
    return it->second;
}

void JellyfishScene::arc(canvas::Canvas& canvas, const QRectF& ellipse, double start, double sweep,
                         bool plus) {
    // A rim arc spans the bell: under the silhouette's clip its spans are enough to wake the raster
    // engine's threads, so on a faded frame it is filled by hand as its stroker's outline, cut by the
    // same clip, unless the engine would lay it as a hairline.
    // A pass of its own over the bell's pixels keeps the clip's coverage to them.
    if (!rimOpen_ || rim_.hairline(bellAt_ * rim_.canvasTransform(), line_.strokeWidth)) {
        canvas.drawArc(ellipse, start, sweep, false, line_);
        return;
    }
    // Ribs and arcs share this clip, and whichever comes first sets it for the whole bell.
    if (!rimClipped_) {
        rim_.clipFills(&silhouettePath_, bellAt_);
        rimClipped_ = true;
    }
    scratch_.reset();
    scratch_.arcTo(ellipse, start, sweep, true);
    rim_.fillPath(strokeOutlineOf(scratch_, line_), bellAt_, line_.color, plus);
}

void JellyfishScene::paintBell(canvas::Canvas& canvas, double contraction, Color colour, Color accent,
                               bool dark, double s, double alpha) {
    auto pick = [dark](double onDark, double onLight) { return dark ? onDark : onLight; };
    // Everything below works from these two results, in units whose origin is the centre of the
    // rim.
    shape(s, contraction);
    outline();

    softStroke(canvas, colour.withOpacity(pick(0.3, 0.16) * alpha), 0.09 * s, 0.05 * s, false);

    const QRectF bounds = silhouettePath_.bounds();
    const std::array<Color, 3> body = {colour.withOpacity(pick(0.24, 0.2) * alpha),
                                       colour.withOpacity(pick(0.12, 0.1) * alpha),
                                       colour.withOpacity(pick(0.16, 0.13) * alpha)};
    constexpr std::array<double, 3> bodyAt = {0, 0.6, 1};
    const QPointF top(bounds.center().x(), bounds.top()), bottom(bounds.center().x(), bounds.bottom());
    fill_.maskFilter.reset();
    if (hand_) {
        // A gradient's position is the same measured in the bell's turned units or in the canvas's.
        pass_.fillPathLinear(silhouettePath_, bellAt_, tableOf(body, bodyAt), bellAt_.map(top),
                             bellAt_.map(bottom), PassPixels::Curves::Own, dark);
    } else {
        fill_.color = 0xFFFFFFFF;
        fill_.shader =
            canvas::Shader::linear(top, bottom, {body.begin(), body.end()}, {bodyAt.begin(), bodyAt.end()});
        canvas.drawPath(silhouettePath_, fill_);
    }

    // Until the restore, the inner shading, ribs and rim arcs are kept within the silhouette.
    canvas.save();
    canvas.clipPath(silhouettePath_, canvas::ClipOp::Intersect, true);
    // A wide faint stroke under a narrower, stronger one makes the colour build up towards the
    // edge.
    softStroke(canvas, colour.withOpacity(0.16 * alpha), 0.3 * s, 0.05 * s, true);
    softStroke(canvas, colour.withOpacity(0.26 * alpha), 0.12 * s, 0.05 * s, true);

    const QPointF core = onBell(6.6, kPi / 2);
    glowOf(accent).draw(canvas, glow_, core + QPointF(0, 0.04 * s), 0.3 * s, 1, pick(0.5, 0.36) * alpha, 0,
                        1.4);
    // The same four directions as the ribbons in jelly(), drawn halfway towards the core; the two
    // on the far side are fainter.
    for (int i = 0; i < 4; ++i) {
        const double angle = i * kPi / 2 + kPi / 4;
        const QPointF q = onBell(7.48, angle);
        const double side = std::sin(angle) > 0 ? 1 : 0.7;
        SoftDisc::draw(canvas, glow_, {0.5 * q.x(), core.y() + 0.5 * (q.y() - core.y())},
                       accent.withOpacity(pick(0.34, 0.3) * side * alpha), 0.085 * s, 0.022 * s, 1.5 * kSinT);
    }

    fill_.shader = nullptr;
    line_.strokeWidth = std::max(0.01 * s, 0.5);
    line_.color = 0xFFFFFFFF;
    // The ribs are hairlines on most devices: laid by hand under the silhouette's clip like the rim's
    // arcs (a gradient pen's hairline costs the engine a set-up of its clipped spans per rib).
    const QTransform ribsOnCanvas = rimOpen_ ? bellAt_ * rim_.canvasTransform() : QTransform();
    const bool ribsByHand = rimOpen_ && rim_.hairline(ribsOnCanvas, line_.strokeWidth);
    for (int i = 0; i < 8; ++i) {
        const double angle = (i + 0.5) / 8 * 2 * kPi + 0.2;
        const bool near = std::sin(angle) > 0;
        const QPointF from = onBell(4.84, angle);
        const QPointF to = onBell(21, angle);
        const std::array<Color, 3> stops = {colour.withAlpha(0),
                                            colour.withOpacity((near ? 0.3 : 0.14) * alpha),
                                            colour.withOpacity((near ? 0.36 : 0.16) * alpha)};
        constexpr std::array<double, 3> at = {0, 0.4, 1};
        scratch_.reset();
        scratch_.moveTo(from);
        for (int j = 1; j <= 8; ++j) {
            // Eight steps of 2.02 rings lead from 4.84 to exactly 21, the rim.
            scratch_.lineTo(onBell(4.84 + j * 16.16 / 8, angle));
        }
        if (ribsByHand) {
            if (!rimClipped_) {
                rim_.clipFills(&silhouettePath_, bellAt_);
                rimClipped_ = true;
            }
            rim_.hairlineLinear(scratch_, ribsOnCanvas, tableOf(stops, at), bellAt_.map(from),
                                bellAt_.map(to), line_.strokeWidth, true, dark);
            continue;
        }
        line_.shader = canvas::Shader::linear(from, to, {stops.begin(), stops.end()}, {at.begin(), at.end()});
        canvas.drawPath(scratch_, line_);
    }
    line_.shader = nullptr;

    const double rim = radius_[kRings - 1];
    // The rim's height is 0, so its ellipse is centred on the origin.
    const QRectF ellipse(-rim, -rim * kSinT, 2 * rim, 2 * rim * kSinT);
    line_.strokeWidth = std::max(0.02 * s, 0.7);
    line_.color = colour.withOpacity(0.5 * alpha);
    // Angles grow clockwise on screen, so this half turn from π is the upper, far side of the rim.
    // The near side follows the highlight below, stronger and stopping 0.06 rad short of each end.
    arc(canvas, ellipse, kPi, kPi, dark);

    line_.strokeWidth = std::max(0.035 * s, 0.8);
    line_.color = Color(0xFFFFFF).withOpacity(pick(0.45, 0.75) * alpha);
    scratch_.reset();
    // A highlight on the left of the bell from ring 6.6 to 13.64, drawn in to 0.82 of its distance
    // from the axis.
    for (int i = 0; i <= 6; ++i) {
        const QPointF q = onBell(22 * (0.3 + 0.32 * i / 6), 3.2787608005179973);
        const QPointF p(0.82 * q.x(), q.y() + 0.02 * s);
        if (i == 0) {
            scratch_.moveTo(p);
        } else {
            scratch_.lineTo(p);
        }
    }
    canvas.drawPath(scratch_, line_);

    line_.strokeWidth = std::max(0.028 * s, 0.9);
    line_.color = colour.withOpacity(pick(0.85, 0.7) * alpha);
    arc(canvas, ellipse, 0.06, kPi - 0.12, dark);
    canvas.restore();

    // Drawn after the restore, because the clip would cut away the outer half of this stroke.
    line_.strokeWidth = std::max(pick(0.022, 0.016) * s, 0.7);
    line_.color = colour.withOpacity(pick(0.8, 0.62) * alpha);
    if (hand_ && !pass_.hairline(bellAt_ * pass_.canvasTransform(), line_.strokeWidth)) {
        pass_.fillPath(strokeOutlineOf(silhouettePath_, line_), bellAt_, line_.color, dark);
        return;
    }
    canvas.drawPath(silhouettePath_, line_);
}

}  // namespace zt::cosmetics
