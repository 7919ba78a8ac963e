// The effects that circle the avatar: foxfire wisps, fairies, bats and ghosts.

#include "core/cosmetics/avatar_sets.h"

#include <algorithm>
#include <cmath>
#include <functional>

#include "core/cosmetics/cosmetic_art.h"
#include "libs/canvas/canvas.h"
#include "libs/canvas/raster_canvas.h"

namespace zt::cosmetics {

using canvas::Color;

namespace {

// Places and draws the things that circle an avatar in two passes, one behind the head and one in
// front. Each effect's at() computes a point and a depth from centre, index, radius and time
// alone, so no motion is stored between frames, and trails and headings come from calling at() for
// another moment. A depth of zero or more belongs to the front pass and a negative one to the
// back, so paintBack and paintFront share the same routine with a flag. The members that outlive a
// call hold paints, glow sprites and scratch lists or paths.
constexpr double kTau = 2 * M_PI;

QRectF squareAbout(QPointF c, double half) {
    return {c.x() - half, c.y() - half, 2 * half, 2 * half};
}

// The square round c grown to whole device pixels on a raster canvas that only moves and scales (else
// as it is). A layer on whole pixels is clipped by a rectangle; one with fractional edges by a path,
// which every drawing in the layer then pays for. Nothing is drawn near the square's edge, so no
// drawing gains or loses pixels (QPainter rounds a few translucent blends a level or so apart under
// the two kinds of clip).
QRectF layerSquare(const canvas::Canvas& canvas, QPointF c, double half) {
    const QRectF square = squareAbout(c, half);
    if (dynamic_cast<const canvas::RasterCanvas*>(&canvas) == nullptr) {
        return square;
    }
    const QTransform m = canvas.getTransform();
    const double k = canvas.deviceScale();
    // QTransform types are ordered by complexity, so anything past TxScale rotates, shears or
    // projects. The negated comparisons turn away zero, mirrored and NaN scales alike, which also
    // guarantees that toDevice can be inverted below.
    if (m.type() > QTransform::TxScale || !(m.m11() > 0) || !(m.m22() > 0) || !(k > 0)) {
        return square;
    }
    // QTransform products apply the left factor first: canvas units go through m, then through the
    // device scale.
    const QTransform toDevice = m * QTransform::fromScale(k, k);
    const QRectF d = toDevice.mapRect(square);
    // Edges only move outwards: a side from 10.3 to 49.6 in device pixels becomes 10 to 50.
    const QRectF whole(QPointF(std::floor(d.left()), std::floor(d.top())),
                       QPointF(std::ceil(d.right()), std::ceil(d.bottom())));
    return toDevice.inverted().mapRect(whole);
}

// The remainder in [0, m).
double wrap(double x, double m) {
    // fmod keeps the sign of x, so a negative remainder is lifted by m: wrap(-1, 7) gives 6.
    const double r = std::fmod(x, m);
    return r < 0 ? r + m : r;
}

const std::vector<Color> kFoxfire = {0x00200A50, 0xFF3A1A9E, 0xFF6A3CFF, 0xFF3FA8FF, 0xFF8FEBFF, 0xFFEFFEFF};

}  // namespace

// ---- Foxfire ----

FoxfireEffect::FoxfireEffect()
    : sparkRamp_(kFoxfire, 0.22), puffRamp_(kFoxfire, 0.42), light_(lightPaint()) {}

int FoxfireEffect::puffsFor(double r) {
    // The count is per wisp. It also divides the phase in puff(), so crossing radius 30 respaces
    // the puffs as well as adding more.
    return r >= 30 ? 15 : 9;
}

// Three wisps ride a flat ellipse a third of a turn apart, one lap per 4.6 of t. The bob in y has
// its own rate, so successive laps differ. Depth is the sine of the orbit angle before tilt and
// bob, so a wisp changes sides at the ellipse's ends, 1.22 r out and beside the head.
Placed FoxfireEffect::at(QPointF c, int i, double r, double t) {
    const double theta = kTau * t / 4.6 + kTau * i / 3;
    const double x = 1.22 * r * std::cos(theta);
    const double y = 0.4 * r * std::sin(theta) + 0.05 * r * std::sin(2.2 * t + 2 * i);
    const double cs = std::cos(-0.28);
    const double sn = std::sin(-0.28);
    return {{c.x() + x * cs - y * sn, c.y() + x * sn + y * cs - 0.08 * r}, std::sin(theta)};
}

// Puff j of wisp i lives for 0.55 of t and is then reborn, with nothing remembered: everything
// follows from the phase s. Its whole part numbers the life and its fraction u is the age. With n
// = 15, j = 3, g = 0.5 and t = 1.1, s is about 2.233, so the puff is in life 2 at age 0.233 and
// was born at about 0.972.
FoxfireEffect::Puff FoxfireEffect::puff(QPointF c, int i, int j, int n, double r, double t, double v,
                                        bool front) {
    const double a = front ? 1 : 0.6;
    const double g = hash01(i, 140);
    const double s = (j + g) / n + t / 0.55;
    const double u = frac(s);
    const auto cycle = std::int64_t(std::floor(s));
    const double born = t - 0.55 * u;
    // The start point is where the head was at birth. It stays put through the puff's life while
    // the head moves on, which strings the flame out behind the wisp.
    const QPointF from = at(c, i, r, born).at;
    // Noise is sampled at the birth time, so one puff keeps one rise height; the drift below is
    // sampled as it ages and therefore sways. The cycle in the hash gives each rebirth a new
    // sideways offset.
    const double rise = (0.8 + 0.4 * noise1(141, 3 * born + 2.3 * i)) * 1.05 * r * v;
    const double drift = ((noise1(142 + i, 2.6 * t - 2.4 * u + 1.9 * i) - 0.5) * 0.5 +
                          (hash01(97 * i + j + 13 * cycle, 143) - 0.5) * 0.2) *
                         r;
    Puff p;
    p.at = from + QPointF(drift * std::pow(u, 1.2), -rise * std::pow(u, 1.5));
    // The last factor starts at 0.6 and reaches 1 at u = 0.08, after which the power term shrinks
    // the puff to nothing.
    p.radius = 0.4 * r * v * std::pow(1 - u, 1.15) * std::min(5 * u + 0.6, 1.0);
    p.heat = 0.2 + 0.68 * std::pow(1 - u, 0.8);
    // Alpha is zero at birth and falls to zero again at u = 1, so the jump back to the head at
    // rebirth isn't seen.
    p.alpha = 0.5 * a * std::min(u / 0.06, 1.0) * std::pow(1 - u, 0.35);
    p.stretch = 1.1 + 2 * u;
    return p;
}

void FoxfireEffect::paintBack(canvas::Canvas& canvas, QPointF c, double r, double t) {
    wisps(canvas, c, false, r, t);
}

void FoxfireEffect::paintFront(canvas::Canvas& canvas, QPointF c, double r, double t) {
    wisps(canvas, c, true, r, t);
}

namespace {

// Every part of the wisps on one side of the head, in drawing order: `spark(at, radius, heat, alpha)`
// for the sparks, `puff(puff)` for the flame puffs.
template <typename Spark, typename PuffTo>
void eachWispPart(QPointF c, bool front, double r, double t, Spark&& spark, PuffTo&& puff) {
    const int n = FoxfireEffect::puffsFor(r);
    for (int i = 0; i < 3; ++i) {
        const Placed head = FoxfireEffect::at(c, i, r, t);
        // The head's depth decides the side for the whole wisp. Its trail and puffs go along even
        // if they were born on the other side.
        if ((head.depth >= 0) != front) {
            continue;
        }
        // Runs from 0.5 at the farthest point through 0.75 at the sides to 1 at the nearest,
        // scaling the flames and the head glow.
        const double v = 0.75 + 0.25 * head.depth;
        const double a = front ? 1 : 0.6;
        for (int k = 1; k <= 4; ++k) {
            // Trail sparks sit at the head's positions 0.09 to 0.36 earlier, each lifted a little
            // more than the one before.
            const QPointF p = FoxfireEffect::at(c, i, r, t - 0.09 * k).at + QPointF(0, -0.03 * k * r);
            const double alpha = (1 - k / 5.0) * 0.6 * (0.5 + 0.5 * std::sin(2 * k + 9 * t + i)) * a;
            spark(p, (1 - k / 6.0) * 0.1 * r, 0.75, alpha);
        }
        for (int j = 0; j < n; ++j) {
            puff(FoxfireEffect::puff(c, i, j, n, r, t, v, front));
        }
        spark(head.at, 0.2 * r * v, 0.95, 0.45 * a);
    }
}

// How far a glow's sprite quad reaches from its centre.
double quadReach(double radius, double stretch) {
    // This is the half diagonal of the stretched quad, so it holds however the quad is turned.
    // Radius 10 without stretch gives about 14.4.
    return radius * 64.0 / 63.0 * std::hypot(std::max(stretch, 1.0), 1.0);
}

}  // namespace

// Walks the same parts as the back pass of wisps() with the same reach, so the answer matches what
// that pass would draw. It draws nothing and needs no sprites; after the first hit the remaining
// parts skip the test.
bool FoxfireEffect::backShowsOn(const canvas::Canvas& canvas, BackSide side, QPointF c, double r, double t) {
    bool shows = false;
    const auto test = [&](QPointF at, double reach) {
        shows = shows || showsOn(canvas, side, c, r, at, reach);
    };
    eachWispPart(
        c, false, r, t, [&](QPointF at, double radius, double, double) { test(at, quadReach(radius, 1)); },
        [&](const Puff& p) { test(p.at, quadReach(p.radius, p.stretch)); });
    return shows;
}

void FoxfireEffect::wisps(canvas::Canvas& canvas, QPointF c, bool front, double r, double t) {
    // The glow batches are built from the ramps on the first draw and kept for later frames.
    if (!sparks_) {
        sparks_.emplace(sparkRamp_);
        puffs_.emplace(puffRamp_);
    }
    canvas.saveLayer(layerSquare(canvas, c, 1.8 * r + 8), layer_);
    sparks_->begin(canvas, light_);
    puffs_->begin(canvas, light_);
    // Under the clip of one side of the rim, parts wholly on the other side leave nothing.
    eachWispPart(
        c, front, r, t,
        [&](QPointF at, double radius, double heat, double alpha) {
            if (showsOn(canvas, backSide, c, r, at, quadReach(radius, 1))) {
                sparks_->add(at, radius, heat, alpha);
            }
        },
        [&](const Puff& p) {
            if (showsOn(canvas, backSide, c, r, p.at, quadReach(p.radius, p.stretch))) {
                puffs_->add(p.at, p.radius, p.heat, p.alpha, -M_PI / 2, p.stretch);
            }
        });
    // Both flushes have to come before restore(), while the layer is still the one being drawn to.
    puffs_->flush();
    sparks_->flush();
    canvas.restore();
}

// ---- Fairy dust ----

namespace {

// Angle is measured from the horizontal, negative being upwards; length and width are multiples of
// the fairy's size e. Lag is how far, in radians, the wing beats behind the flap phase.
struct Wing {
    double angle, length, width, lag;
};

// The long upper wing leads and the shorter lower one follows 0.35 radians later. Each is drawn
// twice, mirrored left and right.
constexpr Wing kWings[2] = {{-0.55, 2.1, 0.62, 0}, {0.5, 1.5, 0.5, 0.35}};

}  // namespace

// One palette for each fairy, indexed by the same i as at() and glow_. A third fairy would need an
// entry here before the loops could be widened.
const std::array<FairyDustEffect::Palette, 2>& FairyDustEffect::palettes() {
    static const std::array<Palette, 2> palettes = {
        Palette{0xFFFFE9A8, 0xFFFFC34D, 0xFFC77A10},
        Palette{0xFFFFC2EC, 0xFFB9A2FF, 0xFF7A4FD6},
    };
    return palettes;
}

FairyDustEffect::FairyDustEffect()
    : light_(lightPaint()),
      body_(fillPaint()),
      halo_(fillPaint()),
      core_(fillPaint()),
      wingFill_(fillPaint()),
      wingLine_(strokePaint()),
      sparkle_(unitSparkle()) {
    // A wing of about unit length pointing along +x from its root at the origin. The straight
    // veins enclose no area, so they appear in the stroke and add nothing to the fill.
    wingUnit_.addOval(QRectF(QPointF(0.08, -0.5), QPointF(1.08, 0.5)));
    wingUnit_.moveTo(0.1, 0);
    wingUnit_.lineTo(0.95, 0);
    wingUnit_.moveTo(0.35, 0);
    wingUnit_.lineTo(0.8, 0.3);
}

Placed FairyDustEffect::at(QPointF c, int i, double r, double t) {
    // The rates have opposite signs, so the two fairies go round in opposite directions.
    const double a = t * (i == 0 ? 1.15 : -0.95) + 2.4 * i;
    return {{c.x() + std::sin(a) * r * (1.2 - 0.08 * i),
             c.y() + std::cos(a) * r * (0.58 - 0.08 * i) + 0.1 * r * std::sin(3 * a + i) + 0.05 * r * i},
            std::cos(a)};
}

void FairyDustEffect::paintBack(canvas::Canvas& canvas, QPointF c, double r, double t) {
    fairies(canvas, c, false, r, t);
}

void FairyDustEffect::paintFront(canvas::Canvas& canvas, QPointF c, double r, double t) {
    fairies(canvas, c, true, r, t);
}

void FairyDustEffect::fairies(canvas::Canvas& canvas, QPointF c, bool front, double r, double t) {
    // One glow sprite set per palette, made on the first call and before the early return, so
    // later calls find them ready.
    if (glow_.empty()) {
        for (const Palette& p : palettes()) {
            glow_.emplace_back(std::vector<Color>{p.mid.withAlpha(0), p.mid, p.light, Color(0xFFFFFFFF)});
        }
    }
    // A pass with neither fairy on its side of the head draws nothing: its layer would be laid clear.
    if ((at(c, 0, r, t).depth >= 0) != front && (at(c, 1, r, t).depth >= 0) != front) {
        return;
    }
    const QRectF square = layerSquare(canvas, c, 1.6 * r + 6);
    // A back lent the clip of its side of the rim is drawn as the layer under that clip is: every
    // piece cut by the clip, and the whole cut by it again as the layer is laid through it.
    const bool lent = backClip.path != nullptr;
    // begin() is tried only if clipHolds() agrees. If either refuses, the same pieces are drawn in
    // the same order through an ordinary canvas layer.
    const bool hand = clipHolds(canvas, square) && pass_.begin(canvas, square);
    bool clipped = false;
    if (hand) {
        if (lent) {
            pass_.clipFills(backClip.path,
                            QTransform::fromTranslate(backClip.offset.x(), backClip.offset.y()));
        }
    } else {
        clipped = clipToBackClip(canvas);
        canvas.saveLayer(square, layer_);
    }
    const QTransform& onCanvas = pass_.canvasTransform();
    // The length of the transformed x axis is the scale even under rotation. With a canvas scale
    // of 2 and a device scale of 1.5, a sparkle of size 4 is requested at 12.
    const double deviceScale = std::hypot(onCanvas.m11(), onCanvas.m12()) * canvas.deviceScale();
    const double d = std::max(0.12 * r, 1.3);
    const double e = 0.15 * r;
    const auto sparkle = [&](QPointF at, double size, Color colour, canvas::Paint& paint) {
        if (hand) {
            pass_.fill(sparkle_.at(size * deviceScale), QTransform(size, 0, 0, size, at.x(), at.y()), colour,
                       false);
        } else {
            paint.color = colour;
            drawUnit(canvas, unitSparkle(), paint, at, 0, size);
        }
    };
    // The parameter t is the glow's own argument, such as 0.7 or 1, and hides the time t of the
    // enclosing function.
    const auto glow = [&](int i, QPointF at, double radius, double t, double alpha) {
        if (hand) {
            pass_.glow(glow_[size_t(i)], at, radius, t, alpha, 1, true);
        } else {
            glow_[size_t(i)].draw(canvas, light_, at, radius, t, alpha);
        }
    };
    for (int i = 0; i < 2; ++i) {
        const Placed fairy = at(c, i, r, t);
        if ((fairy.depth >= 0) != front) {
            continue;
        }
        const Palette& colours = palettes()[std::size_t(i)];
        const double k = front ? 1 : 0.6;
        for (int j = 1; j <= 9; ++j) {
            const double u = j * 0.84 / 9;
            // Mote j shows where the fairy was u earlier: j = 3 looks back 0.28 and has weight
            // 0.7. The side is tested per mote, so a trail shortens while its fairy crosses from
            // one side to the other.
            const Placed trail = at(c, i, r, t - u);
            if ((trail.depth >= 0) != front) {
                continue;
            }
            const double s = bump(frac(3.3 * u + 1.7 * t + 0.5 * i));
            if (s <= 0) {
                continue;
            }
            const double w = 1 - j / 10.0;
            const double size = (0.5 + 0.5 * s) * d * w;
            // Older motes have sunk further, up to about 0.48 r for the last one.
            const QPointF p = trail.at + QPointF(0, 0.57 * r * u);
            sparkle(p, 1.35 * size, colours.deep.withOpacity(0.5 * w * s * k), halo_);
            sparkle(p, size, (j % 2 == 1 ? colours.mid : colours.light).withOpacity(w * s * k), core_);
        }
        body_.color = colours.deep.withOpacity(0.35 * k);
        if (hand) {
            wing_.reset();
            // The wing path doubles as scratch for the body circle; it is overwritten for every
            // wing below.
            wing_.addCircle(fairy.at, 1.5 * e);
            pass_.fillPath(wing_, QTransform(), body_.color, false);
        } else {
            canvas.drawCircle(fairy.at, 1.5 * e, body_);
        }
        glow(i, fairy.at, 3.4 * e, 0.7, 0.75 * k);

        wingLine_.strokeWidth = std::max(0.018 * r, 0.5);
        wingLine_.color = colours.deep.withOpacity(0.75 * k);
        wingFill_.shader.reset();
        wingFill_.color = Color::lerp(colours.mid, Color(0xFFFFFFFF), 0.55).withOpacity(0.42 * k);
        // All four wings share one line width, so the choice between hairline and filled outline
        // is made once per fairy.
        const bool hairline = hand && pass_.hairline(onCanvas, wingLine_.strokeWidth);
        const double flap = 1.7 * i + 26 * t;
        for (const double side : {1.0, -1.0}) {
            for (const Wing& wing : kWings) {
                // The beat swings between -0.95 and 0.95 radians. Its cosine foreshortens the wing
                // sideways, to about 58% at either extreme, while its sine lifts or drops the tip.
                const double f = 0.95 * std::sin(flap - wing.lag);
                const double h = std::sin(wing.angle) - 0.35 * std::cos(wing.angle) * std::sin(f);
                const double across = side * std::cos(wing.angle) * std::cos(f);
                const QPointF x = e * wing.length * QPointF(across, h);
                // Perpendicular to the wing's length axis, and narrowed to about 81% at the ends
                // of the beat.
                const QPointF y =
                    e * wing.width * (0.55 + 0.45 * std::abs(std::cos(f))) * QPointF(-h, across);
                const QTransform m(x.x(), x.y(), y.x(), y.y(), fairy.at.x(), fairy.at.y());
                // The path is transformed instead of the canvas, so the outline keeps an even
                // width however the wing is squeezed.
                wing_ = wingUnit_.transformed(m);
                if (!hand) {
                    canvas.drawPath(wing_, wingFill_);
                    canvas.drawPath(wing_, wingLine_);
                    continue;
                }
                pass_.fillPath(wing_, QTransform(), wingFill_.color, false);
                if (hairline) {
                    pass_.hairline(wing_, onCanvas, wingLine_.color, wingLine_.strokeWidth, false);
                } else {
                    pass_.fillPath(strokeOutlineOf(wing_, wingLine_), QTransform(), wingLine_.color, false);
                }
            }
        }
        glow(i, fairy.at, 1.2 * e, 1, k);
    }
    if (hand) {
        pass_.cutByFillClip();
        pass_.end(canvas);
    } else {
        canvas.restore();
        // Restores run in reverse order: the layer is laid down while the back clip still applies,
        // then the clip is dropped if one was taken.
        if (clipped) {
            canvas.restore();
        }
    }
}

// ---- Creatures going round ----

void CirclingEffect::paintBack(canvas::Canvas& canvas, QPointF c, double r, double t) {
    pass(canvas, c, false, r, t);
}

void CirclingEffect::paintFront(canvas::Canvas& canvas, QPointF c, double r, double t) {
    pass(canvas, c, true, r, t);
}

// Uses the same rule as list(), where a negative depth means behind, and stops at the first
// creature whose reach shows on the given side.
bool CirclingEffect::backShowsOn(const canvas::Canvas& canvas, BackSide side, QPointF c, double r, double t) {
    for (int i = 0; i < creatures(r); ++i) {
        const Placed p = placeOf(c, i, r, t);
        if (p.depth < 0 && showsOn(canvas, side, c, r, p.at, reachOf(i, r, p.depth))) {
            return true;
        }
    }
    return false;
}

// Fills list_ with the creatures of one side, farthest first, so nearer ones are painted over
// them. Front depths 0.8, -0.2 and 0.1 give creature 2, then creature 0. Equal depths keep index
// order. The callers iterate over list_ itself, so it mustn't be refilled inside their loops.
void CirclingEffect::list(int count, bool front, const std::function<double(int)>& depthOf) {
    list_.clear();
    for (int i = 0; i < count; ++i) {
        const double depth = depthOf(i);
        if ((depth >= 0) == front) {
            list_.emplace_back(depth, i);
        }
    }
    std::stable_sort(list_.begin(), list_.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
}

// ---- Bats ----

int BatSwarmEffect::countFor(double r) {
    return r >= 30 ? 4 : 2;
}

// Odd bats fly the other way, and each higher index laps more slowly. The sine inside theta makes
// a bat hurry and slacken, but its rate of at most 0.65 stays below the slowest orbital rate,
// about 1.24 for bat 3, so none ever reverses.
Placed BatSwarmEffect::at(QPointF c, int i, double r, double t) {
    static constexpr double kTilt[4] = {-0.3, 0.22, -0.08, 0.36};
    const double big = t / 2;
    const double d = i % 2 == 1 ? -1 : 1;
    const double theta =
        d * (big * kTau / (3.4 + 0.55 * i) + 0.5 * std::sin(1.3 * big + 1.9 * i)) + kTau * i / 4;
    const double x = (1.2 + 0.09 * std::sin(0.8 * big + 2.2 * i)) * r * std::cos(theta);
    const double y = (0.44 + 0.06 * (i % 3)) * r * std::sin(theta) + 0.09 * r * std::sin(2.1 * big + 2.7 * i);
    const double e = kTilt[i % 4];
    return {{c.x() + x * std::cos(e) - y * std::sin(e), c.y() + 0.06 * r + x * std::sin(e) + y * std::cos(e)},
            std::sin(theta)};
}

// Leans the body along its path without turning it over: the slope is the same for a step of (10,
// 5) and of (-10, -5), and both give about 0.185. A nearly vertical step returns 0, which avoids
// dividing by a vanishing dx.
double BatSwarmEffect::bodyAngle(QPointF from, QPointF to) {
    const double dx = to.x() - from.x();
    const double dy = to.y() - from.y();
    if (std::abs(dx) < 0.000001) {
        return 0;
    }
    return std::clamp(0.4 * std::atan(dy / dx), -0.4, 0.4);
}

double BatSwarmEffect::sizeOf(int i, double r, double depth) {
    const double k = 0.5 * depth + 0.5;
    // At r = 30 the base is 8.4, and the farthest point takes 75% of it, 6.3, before the bat's own
    // fixed variation. Below a radius of about 16.4 the floor of 4.6 takes over.
    return (0.75 + 0.25 * k) * std::max(0.28 * r, 4.6) * (0.9 + 0.2 * hash01(i, 71));
}

void BatSwarmEffect::pass(canvas::Canvas& canvas, QPointF c, bool front, double r, double t) {
    list(countFor(r), front, [&](int i) { return at(c, i, r, t).depth; });
    for (const auto& [q, i] : list_) {
        const QPointF p = at(c, i, r, t).at;
        if (!shows(canvas, c, i, r, {p, q})) {
            continue;
        }
        // The heading comes from the bat's own position slightly later, so it follows every wobble
        // in at().
        const QPointF ahead = at(c, i, r, t + 0.12).at;
        const double k = 0.5 * q + 0.5;
        const double phase = kTau * t * (2 + 0.4 * hash01(i, 72)) + 1.3 * i;
        bat_.draw(canvas, p, sizeOf(i, r, q), bodyAngle(p, ahead), phase, 0.62 + 0.38 * k, 0.42, 0.8,
                  backClip.path, backClip.offset);
    }
}

// ---- Ghosts ----

int GhostsEffect::countFor(double r) {
    return r >= 30 ? 2 : 1;
}

Placed GhostsEffect::at(QPointF c, int i, double r, double t) {
    const double d = i == 1 ? -1 : 1;
    // Ghost 1 circles against ghost 0 and more slowly, 10.2 of t per lap on average against 8.5.
    const double theta =
        d * (t * kTau / (8.5 + 1.7 * i) + 0.35 * std::sin(0.7 * t + 2.3 * i)) + kTau * i / 3 + 0.6;
    const double x = (1.24 + 0.05 * std::sin(0.5 * t + 1.7 * i)) * r * std::cos(theta);
    const double y = (0.84 + 0.05 * std::sin(0.4 * t + 2.9 * i)) * r * std::sin(theta) +
                     0.07 * r * std::sin(1.9 * t + 2.1 * i);
    const double e = i == 0 ? -0.35 : 0.4;
    return {{c.x() + x * std::cos(e) - y * std::sin(e), c.y() + x * std::sin(e) + y * std::cos(e)},
            std::sin(theta)};
}

double GhostsEffect::sizeOf(double r, double depth) {
    const double k = 0.5 * depth + 0.5;
    return (0.8 + 0.2 * k) * std::max(0.22 * r, 4.6);
}

double GhostsEffect::waveAt(int i, double t) {
    // Halving the wrapped time makes the wave fill the first 2 of every 7 of t. The capped pulse
    // rises, holds at 1 and falls: ghost 0 has 0.76 at t = 0.4 and the full 1 at t = 1.
    const double w = wrap(2.9 * i + t, 7) / 2;
    if (w > 0 && w < 1) {
        const double s = std::sin(M_PI * w);
        return std::min(2.2 * s * s, 1.0);
    }
    return 0;
}

double GhostsEffect::turnAt(int i, double t) {
    const double s = wrap(4.3 + t + 4.1 * i, 11 + 1.5 * i);
    // Eases from 0 towards 1 over 1.5 of t, then drops straight back to 0 until the next period.
    // For ghost 0 at t = 7.45, s is 0.75 and the result is 0.5.
    return s < 1.5 ? (1 - std::cos(M_PI * s / 1.5)) / 2 : 0;
}

double GhostsEffect::blinkAt(int i, double t) {
    // A blink takes the first 0.16 of each 4.1 and peaks halfway; the offset by index keeps two
    // ghosts from blinking together.
    const double b = wrap(1.37 * i + t, 4.1);
    if (b < 0.16) {
        const double s = std::sin(M_PI * b / 0.16);
        return s * s;
    }
    return 0;
}

void GhostsEffect::pass(canvas::Canvas& canvas, QPointF c, bool front, double r, double t) {
    list(countFor(r), front, [&](int i) { return at(c, i, r, t).depth; });
    for (const auto& [q, i] : list_) {
        const QPointF p = at(c, i, r, t).at;
        if (!shows(canvas, c, i, r, {p, q})) {
            continue;
        }
        const QPointF ahead = at(c, i, r, t + 0.08).at;
        // Sideways speed in radii per unit of t, so the lean is the same at any avatar size; r
        // must not be zero. With r = 50 and a step of 2 to the right, m is 0.5, giving a tilt of
        // 0.11 and a look of 0.75.
        const double m = (ahead.x() - p.x()) / (0.08 * r);
        const double tilt = std::clamp(0.22 * m, -0.3, 0.3);
        const double look = std::clamp(1.5 * m, -1.0, 1.0);
        const double k = 0.5 * q + 0.5;
        ghost_.draw(canvas, p, sizeOf(r, q), blinkAt(i, t), tilt, look, 0.6 + 0.4 * k, 2 * i + 3.2 * t,
                    turnAt(i, t), waveAt(i, t), backClip.path, backClip.offset);
    }
}

}  // namespace zt::cosmetics
