/*
 * Works out where a few petals are at a given time and paints those belonging to the requested
 * pass. Both passes go through draw, which takes each petal's pose from petalAt, lets drawnOf turn
 * it into a matrix and a tone or reject it, then paints one shared unit outline under that matrix.
 * No pose is kept between frames, so back and front calls with the same centre, radius and time
 * agree, and a petal appears in at most one of them.
 */
#include "core/cosmetics/rose_petals_effect.h"

#include <algorithm>
#include <cmath>

#include "core/cosmetics/cosmetic_art.h"
#include "libs/canvas/canvas.h"
#include "libs/canvas/shader.h"

namespace zt::cosmetics {

using canvas::Color;

namespace {

// Smoothstep. The clamp gives 0 before the start and 1 past the end, so callers can pass a plain
// ratio without checking its range; a quarter of the way gives 0.15625.
double ss(double x) {
    x = std::clamp(x, 0.0, 1.0);
    return x * x * (3 - 2 * x);
}

double lerp(double a, double b, double f) {
    return a + (b - a) * f;
}

using Tones = std::array<std::shared_ptr<const canvas::Shader>, 5>;

// Five darkenings of a four-colour ramp from the petal's base (bottom) to its tip (top).
Tones tonesOf(std::array<Color, 4> colours) {
    Tones out;
    // Step 0 keeps the colours as given and step 4 mixes in 56 percent of the dark tint, so a
    // higher index means a darker petal.
    for (int step = 0; step < 5; ++step) {
        const double k = 0.14 * step;
        std::vector<Color> ramp;
        for (const Color c : colours) {
            ramp.push_back(Color::lerp(c, Color(0xFF14000A), k));
        }
        out[std::size_t(step)] =
            canvas::Shader::linear(QPointF(0, 0), QPointF(0, -1), ramp, {0, 0.42, 0.78, 1});
    }
    return out;
}

const Tones& frontTones() {
    static const Tones tones = tonesOf({0xFF2A0109, 0xFF7A0A1D, 0xFFA8122C, 0xFFD23A54});
    return tones;
}

const Tones& backTones() {
    static const Tones tones = tonesOf({0xFF3E0611, 0xFF7E1426, 0xFF9E2238, 0xFFBC4A5E});
    return tones;
}

const std::shared_ptr<const canvas::Shader>& lipShader() {
    static const auto shader =
        canvas::Shader::linear(QPointF(0, -1), QPointF(0, -0.7), {0xB3FF9AAE, 0x00FF9AAE}, {0, 1});
    return shader;
}

}  // namespace

const canvas::Path& RosePetalsEffect::unitRosePetal() {
    // Per thread: a path is drawn by one thread at a time (see canvas::Path).
    thread_local const canvas::Path path = [] {
        canvas::Path p;
        p.moveTo(0, 0);
        p.cubicTo(-0.22, -0.02, -0.62, -0.32, -0.64, -0.62);
        p.cubicTo(-0.66, -0.9, -0.4, -1.03, -0.18, -1);
        p.quadraticBezierTo(-0.05, -0.98, 0, -0.95);
        // The right half repeats the left half's points with x negated and in reverse order, so a
        // change to one point needs the same change to its partner.
        p.quadraticBezierTo(0.05, -0.98, 0.18, -1);
        p.cubicTo(0.4, -1.03, 0.66, -0.9, 0.64, -0.62);
        p.cubicTo(0.62, -0.32, 0.22, -0.02, 0, 0);
        p.close();
        return p;
    }();
    return path;
}

const canvas::Path& RosePetalsEffect::fold() {
    // Per thread: a path is drawn by one thread at a time (see canvas::Path).
    thread_local const canvas::Path path = [] {
        canvas::Path p;
        p.moveTo(0, -0.08);
        p.quadraticBezierTo(0.05, -0.5, 0, -0.84);
        return p;
    }();
    return path;
}

RosePetalsEffect::RosePetalsEffect()
    : tone_(fillPaint()), lip_(fillPaint()), crease_(strokePaint()), rim_(strokePaint()) {
    crease_.strokeCap = canvas::StrokeCap::Round;
    rim_.strokeJoin = canvas::StrokeJoin::Round;
}

// An index outside 0 to 5 takes the nearest entry. The first three entries must stay one of each
// kind, because small avatars use only those.
RosePetalsEffect::Fall RosePetalsEffect::fallOf(int i) {
    static constexpr Fall kFalls[6] = {Fall::beside, Fall::settles, Fall::across,
                                       Fall::beside, Fall::beside,  Fall::across};
    return kFalls[std::clamp(i, 0, 5)];
}

QString RosePetalsEffect::toString(Fall fall) {
    switch (fall) {
        case Fall::beside:
            return QStringLiteral("Fall.beside");
        case Fall::settles:
            return QStringLiteral("Fall.settles");
        case Fall::across:
            return QStringLiteral("Fall.across");
    }
    return {};
}

int RosePetalsEffect::countFor(double r) {
    return r >= 30 ? 6 : 3;
}

// Here b is the radius and r the progress through the current cycle, from 0 to just under 1. The
// cycle number n feeds the hashes, so a petal picks new offsets each time round; the jump is
// unseen because presence is 0 at both ends of a cycle.
RosePetalsEffect::Petal RosePetalsEffect::petalAt(int i, QPointF centre, double b, double t) {
    const Fall fall = fallOf(i);
    const double m = hash01(i, 811);
    // The phase at t = 0. The integer division gives crossing petals 2 and 5 phases of 0.13 and
    // 0.63, so they start half a cycle apart.
    const double x0 = fall == Fall::across ? std::floor(i / 3) * 0.5 + 0.13 : hash01(i, 823);
    double period = 15;
    if (fall == Fall::beside) {
        period = 7 + 3 * m;
    } else if (fall == Fall::across) {
        period = 10 + 2 * m;
    }
    const double c = t / period + x0;
    const double nf = std::floor(c);
    const auto n = std::int64_t(nf);
    const double r = c - nf;
    double side = 1;
    switch (fall) {
        case Fall::beside:
            side = i % 2 == 1 ? 1 : -1;
            break;
        case Fall::settles:
            side = hash01(37 * i + n, 829) >= 0.5 ? 1 : -1;
            break;
        case Fall::across:
            side = (i + n) % 2 != 0 ? 1 : -1;
            break;
    }
    const double a = side * b;
    const double e = (0.98 + 0.3 * hash01(37 * i + n, 821)) * a;
    const double d = 0.13 * b * std::sin((0.7 + 0.6 * m) * t + 2.1 * i) +
                     0.07 * b * std::sin(M_PI * r * (1 + hash01(n, i)) + i);
    const double e2 = e + d;
    const double cx = centre.x();
    const double cy = centre.y();

    Petal petal;
    // Under radius 30 the size has a floor of 3.6, which matters below radius 12: radius 10 gives
    // 3.6 instead of 3.
    petal.size = b >= 30 ? (0.24 + 0.07 * hash01(i, 857)) * b : std::max(0.3 * b, 3.6);
    const double mu = i % 2 == 1 ? -0.25 : 0.25;
    const double spin = 1.1 + 1.5 * hash01(i, 863);
    petal.turn = 1.9 * i + mu * t;
    petal.tumble = spin * t + i;
    const double q = 0.6 * b;

    switch (fall) {
        case Fall::beside: {
            petal.front = hash01(i, 839) > 0.38;
            const double y = cy + (2.74 * r - 1.32) * b;
            // A front petal starts bending inward 0.72 radii below the centre; at 1.32 radii g is
            // 1 and 48 percent of its sideways offset is left.
            const double g = petal.front ? ss((y - cy - 0.72 * b) / q) : 0;
            petal.at = QPointF(cx + e2 * (1 - 0.52 * g), y);
            petal.presence = ss(r / 0.1) * ss((1 - r) / 0.12);
            if (!petal.front) {
                petal.size *= 0.86;
            }
            break;
        }
        case Fall::settles: {
            const double theta = M_PI / 2 - side * (0.38 + 0.44 * hash01(37 * i + n, 877));
            const QPointF land(cx + 1.01 * b * std::cos(theta), cy + 1.01 * b * std::sin(theta));
            if (r < 0.5) {
                const double p = r / 0.5;
                const double top = cy - 1.32 * b;
                const double y = top + (land.y() - top) * p;
                // The floor of 1 keeps the divisor from shrinking toward zero on a small avatar,
                // where the landing height is close to the start of the blend.
                const double v = std::max(land.y() - cy - q, 1.0);
                const double g = ss((y - cy - q) / v);
                petal.at = QPointF(cx + e2 * (1 - g) + (land.x() - cx) * g, y);
                petal.presence = ss(p / 0.18);
                petal.fold = ss((p - 0.7) / 0.3);
            } else {
                // Time since touchdown. Half of the period of 15 is 7.5: 1 of wobble, 1.1 of
                // sliding, then 5.4 unseen until the next fall.
                const double v = (r - 0.5) * period;
                // While w grows with v, t - w stays at the moment of landing and the petal stops
                // turning; once w is held at 1, both angles run on from there without a jump.
                const double w = std::min(v, 1.0);
                petal.turn = 1.9 * i + mu * (t - w);
                petal.tumble = spin * (t - w) + i;
                petal.at = land;
                if (v < 1) {
                    petal.presence = 1;
                    petal.fold = 1 + 0.18 * std::sin(2.4 * v) * std::exp(-1.6 * v);
                } else if (const double slid = (v - 1) / 1.1; slid < 1) {
                    petal.at = land + QPointF(0.12 * a * slid, q * slid * slid);
                    petal.presence = 1 - ss((slid - 0.2) / 0.8);
                    petal.fold = 1 - ss(slid / 0.45);
                } else {
                    petal.presence = 0;
                }
            }
            break;
        }
        case Fall::across: {
            const double p = r / 0.48;
            if (p < 1) {
                const double y = cy + (2.74 * p - 1.32) * b;
                // g1 draws the petal in from the side before it reaches the face, leaving 40
                // percent of the sway; g2 then carries it across to the opposite side.
                const double g1 = ss((y - cy + 1.25 * b) / (1.1 * b));
                const double g2 = ss((y - cy + 0.15 * b) / (1.5 * b));
                petal.at = QPointF(
                    cx + e2 * (1 - g1) + 0.4 * d * g1 - a * (0.42 + 0.2 * hash01(n + 41 * i, 831)) * g2, y);
                petal.presence = ss(p / 0.1) * ss((1 - p) / 0.12);
            } else {
                petal.at = centre;
                petal.presence = 0;
            }
            break;
        }
    }
    return petal;
}

std::optional<RosePetalsEffect::Drawn> RosePetalsEffect::drawnOf(int i, const Petal& petal, bool front) {
    if (petal.front != front || petal.presence < 0.04) {
        return std::nullopt;
    }
    double x = hash01(i, 881) - 0.5;
    double y = hash01(i, 883) - 0.5;
    double z = 0.6 * (hash01(i, 887) - 0.5);
    // The small addend keeps the divisions finite if all three parts are 0.
    const double length = std::sqrt(x * x + y * y + z * z) + 1e-9;
    x /= length;
    y /= length;
    z /= length;
    const double c = std::cos(petal.tumble);
    const double s = std::sin(petal.tumble);
    const double v = 1 - c;
    double r00 = x * x * v + c;
    double r01 = x * y * v - z * s;
    double r10 = x * y * v + z * s;
    double r11 = y * y * v + c;
    double r22 = c + z * z * v;
    if (petal.fold > 0) {
        const double f = std::clamp(petal.fold, 0.0, 1.0);
        // The blend weight stops at 1 but beta does not, so a fold of 1.1 is fully flat and tilted
        // by 0.1 radians. At 1 the tumble no longer counts and the petal is squashed to 55 percent
        // of its length.
        const double beta = petal.fold - 1;
        r00 = lerp(r00, std::cos(beta), f);
        r01 = lerp(r01, -0.55 * std::sin(beta), f);
        r10 = lerp(r10, std::sin(beta), f);
        r11 = lerp(r11, 0.55 * std::cos(beta), f);
        r22 = lerp(r22, 0.8, f);
    }
    if (std::abs(r00 * r11 - r01 * r10) < 0.05) {
        return std::nullopt;
    }
    const double k = petal.size * petal.presence;
    if (k < 1.5) {
        return std::nullopt;
    }
    const double cp = std::cos(petal.turn);
    const double sp = std::sin(petal.turn);
    Drawn drawn;
    // Entries 0 and 1 hold the petal's x axis, 4 and 5 its y axis, 12 and 13 its position. The
    // in-plane turn comes after the tumble.
    drawn.matrix = canvas::identityMatrix4();
    drawn.matrix[0] = (cp * r00 - sp * r10) * k;
    drawn.matrix[1] = (sp * r00 + cp * r10) * k;
    drawn.matrix[4] = (cp * r01 - sp * r11) * k;
    drawn.matrix[5] = (sp * r01 + cp * r11) * k;
    drawn.matrix[12] = petal.at.x();
    drawn.matrix[13] = petal.at.y();
    drawn.upper = r22 >= 0;
    // The less squarely a petal faces the viewer, the darker it gets: r22 of 0.3 gives 2.8, so
    // tone 2 in front and 3 behind. The clamp to 3 leaves room for that extra step.
    drawn.tone = std::clamp(int(std::floor((1 - std::abs(r22)) * 4)), 0, 3) + (front ? 0 : 1);
    drawn.k = k;
    return drawn;
}

void RosePetalsEffect::paintBack(canvas::Canvas& canvas, QPointF centre, double r, double t) {
    draw(canvas, centre, false, r, t);
}

void RosePetalsEffect::paintFront(canvas::Canvas& canvas, QPointF centre, double r, double t) {
    draw(canvas, centre, true, r, t);
}

void RosePetalsEffect::draw(canvas::Canvas& canvas, QPointF centre, bool front, double r, double t) {
    const int count = countFor(r);
    for (int i = 0; i < count; ++i) {
        const auto drawn = drawnOf(i, petalAt(i, centre, r, t), front);
        if (!drawn) {
            continue;
        }
        const Tones& tones = drawn->upper ? frontTones() : backTones();
        canvas.save();
        canvas.transform(drawn->matrix);
        // Moves the outline from y -1..0 to -0.5..0.5, so the petal turns about its middle rather
        // than its base.
        canvas.translate(0, 0.5);
        tone_.shader = tones[std::size_t(drawn->tone)];
        tone_.color = Color(0xFFFFFFFF);
        canvas.drawPath(unitRosePetal(), tone_);
        if (drawn->upper && drawn->k >= 5) {
            lip_.shader = lipShader();
            lip_.color = Color(0xFFFFFFFF).withOpacity(1 - drawn->tone / 4.0);
            canvas.drawPath(unitRosePetal(), lip_);
        }
        // Stroke widths are in unit coordinates and grow with k; at size 6 the crease comes out
        // 0.3 wide and the rim 0.21.
        if (drawn->k >= 6) {
            crease_.strokeWidth = 0.05;
            crease_.color = Color(0xFF1E0008).withOpacity(0.45);
            canvas.drawPath(fold(), crease_);
            rim_.strokeWidth = 0.035;
            rim_.color = Color(0xFFFF96A8).withOpacity(0.28);
            canvas.drawPath(unitRosePetal(), rim_);
        }
        canvas.restore();
    }
}

}  // namespace zt::cosmetics
