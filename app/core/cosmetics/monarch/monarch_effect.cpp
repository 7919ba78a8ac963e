/*
 * Turns a time and a radius into one frame of the butterfly's visit. `visit` picks the perch and
 * direction from the cycle number, `stateAt` turns those into position, size and two blend weights
 * (`flight`, `near`), and `paintFront` mixes a flying and a resting pose by them before handing
 * the body to the scene. The pose is worked out afresh from t, so frames may come in any order;
 * the members hold paints, the shadow's radius and the last wing angles.
 */
#include "core/cosmetics/monarch/monarch_effect.h"

#include <QTransform>
#include <algorithm>
#include <cmath>

#include "core/cosmetics/bubble_decorations.h"
#include "core/cosmetics/cosmetic_art.h"
#include "libs/canvas/canvas.h"
#include "libs/canvas/raster_canvas.h"

namespace zt::cosmetics {

namespace {

using bubble::smoothstep;

QPointF at(double angle, double distance) {
    return {std::cos(angle) * distance, std::sin(angle) * distance};
}

double length(QPointF p) {
    return std::hypot(p.x(), p.y());
}

}  // namespace

MonarchEffect::MonarchEffect() {
    legPaint_ = strokePaint();
    legPaint_.strokeCap = canvas::StrokeCap::Round;
    legPaint_.color = 0xFF16100C;
    shadowPaint_ = fillPaint();
}

// Compares this cycle's draw with the previous cycle's raw draw, not its final slot, so one step
// back is enough. Raw draws 3, 3 give slots 3 and 0; a raw 0 after them stays 0, so a repeat is
// still possible.
std::pair<int, double> MonarchEffect::visit(long long cycle) {
    auto raw = [](long long c) { return int(std::floor(5 * hash01(c, 951))); };
    int slot = raw(cycle);
    if (slot == raw(cycle - 1)) {
        slot = (slot + 2) % 5;
    }
    const double angle = kSlots[slot];
    double facing = 1;
    // Slots left of the top (-1.97, -1.77) are faced rightwards and those right of it leftwards;
    // only -1.57, within 0.01 of straight up, is left to the hash.
    if (angle > -M_PI / 2 + 0.01) {
        facing = -1;
    } else if (angle >= -M_PI / 2 - 0.01) {
        facing = hash01(cycle, 952) < 0.5 ? 1 : -1;
    }
    return {slot, facing};
}

// Needs at least two points. The end points stand in for their missing neighbours, so the curve
// starts and ends exactly on them.
QPointF MonarchEffect::spline(std::span<const QPointF> points, double x) {
    const int n = int(points.size());
    // The 1e-9 keeps d + 1 a valid index at x = 1: with five points v is just under 4, so d is 3
    // and p2 the last point.
    const double v = std::min(std::clamp(x, 0.0, 1.0) * (n - 1), (n - 1) - 1e-9);
    const int d = int(std::floor(v));
    const double f = v - d;
    const QPointF p0 = points[size_t(std::max(d - 1, 0))];
    const QPointF p1 = points[size_t(d)];
    const QPointF p2 = points[size_t(d + 1)];
    const QPointF p3 = points[size_t(std::min(d + 2, n - 1))];
    return 0.5 * (2 * p1 + (p2 - p0) * f + (2 * p0 - 5 * p1 + 4 * p2 - p3) * (f * f) +
                  (3 * p1 - p0 - 3 * p2 + p3) * (f * f * f));
}

// The visit runs 0.2 to 3.7 s flying in, to 11.3 s resting, to 14.7 s flying out. Both flights
// meet the rest with the same offset, flight 0, near 1 and scale 1, so a change to one phase's end
// must be matched in the next or the butterfly jumps.
std::optional<MonarchEffect::State> MonarchEffect::stateAt(double r, double t) {
    const double cycle = std::floor(t / 15);
    const double u = t - 15 * cycle;
    if (u < 0.2 || u > 14.7) {
        return std::nullopt;
    }
    const auto [slot, facing] = visit((long long)cycle);
    const double k = sizeFactor(r);
    const double theta = kSlots[slot];
    const double rho = r + 0.12 * k * r;
    const QPointF perch = at(theta, rho);
    const double band = 1.2 * k * r;
    State st;
    st.facing = facing;
    st.angle = theta;
    if (u < 3.7) {
        const double s = (u - 0.2) / 3.5;
        const QPointF points[] = {at(theta - 1.35 * facing, 1.3 * r), at(theta - facing, 1.36 * r),
                                  at(theta - 0.55 * facing, 1.36 * r), at(theta - 0.16 * facing, 1.27 * r),
                                  perch};
        st.offset = spline(points, 1 - std::pow(1 - s, 2.1));
        st.flight = 1 - smoothstep((s - 0.82) / 0.18);
        st.scale = 0.1 + 0.9 * smoothstep(s / 0.45);
        st.near = 1 - smoothstep((length(st.offset) - rho) / band);
    } else if (u < 11.3) {
        st.offset = perch;
        st.flight = 0;
        st.near = 1;
        st.scale = 1;
    } else {
        const double s = (u - 11.3) / 3.4;
        const QPointF points[] = {perch, at(theta + 0.18 * facing, 1.26 * r),
                                  at(theta + 0.55 * facing, 1.35 * r), at(theta + 0.95 * facing, 1.33 * r),
                                  at(theta + 1.3 * facing, 1.24 * r)};
        st.offset = spline(points, std::pow(s, 1.7));
        st.flight = smoothstep(s / 0.12);
        st.scale = 1 - smoothstep((s - 0.5) / 0.5);
        st.near = 1 - smoothstep((length(st.offset) - rho) / band);
    }
    return st;
}

QPointF MonarchEffect::course(double radius, double t) {
    const auto st = stateAt(radius, t);
    return st ? st->offset : QPointF(0, 0);
}

// Two openings: up over 4.9 to 6.1 s, down by 8.2, up again over 8.8 to 9.9, down by 11.4. At
// `stillTime`, 6.6, the wings are fully open.
double MonarchEffect::opening(double x) {
    return smoothstep((x - 4.9) / 1.2) - smoothstep((x - 7.2) / 1.0) + smoothstep((x - 8.8) / 1.1) -
           smoothstep((x - 10.5) / 0.9);
}

// Slow noise up to 0.7 gives no glide and from 0.8 on a full one, eased between: 0.75 gives 0.5.
double MonarchEffect::glideAt(double t) {
    const double g = std::clamp((noise1(960, 0.35 * t) - 0.7) / 0.1, 0.0, 1.0);
    return g * g * (3 - 2 * g);
}

void MonarchEffect::paintFront(canvas::Canvas& canvas, QPointF centre, double r, double t) {
    const auto st = stateAt(r, t);
    if (!st || st->scale <= 0.01) {
        return;
    }
    if (r != lastRadius_) {
        lastRadius_ = r;
        shadowPaint_.maskFilter = glow(0.03 * r + 0.4);
    }
    const double size = sizeFactor(r) * r * st->scale;
    // Velocity by central difference over 0.16 s; only its direction is used, for the pitch.
    const QPointF v = course(r, t + 0.08) - course(r, t - 0.08);
    const double pitch = std::clamp(0.6 * std::atan2(v.y(), std::abs(v.x()) + 1e-6), -0.5, 0.5);
    const double flightHeading = st->facing > 0 ? pitch : M_PI - pitch;
    const double restHeading = st->angle + st->facing * M_PI / 2;
    double delta = restHeading - flightHeading;
    // Wrapped to the shorter turn. Facing left at slot -1.37 in level flight, the headings are
    // -2.94 and 3.14: the raw difference of -6.08 becomes 0.20, where unwrapped the landing would
    // spin the butterfly almost right round.
    while (delta > M_PI) {
        delta -= 2 * M_PI;
    }
    while (delta < -M_PI) {
        delta += 2 * M_PI;
    }
    const double flight = st->flight;
    const double rest = 1 - flight;

    const double phase = 4.3 * t;
    const double glide = glideAt(t) * flight;
    const auto [fore, lift] = ButterfliesScene::flap(phase, glide);
    const double hind = ButterfliesScene::flap(phase - 0.05, glide).first;
    const double u = t - 15 * std::floor(t / 15);
    // A larger angle is a more closed wing: 1.47 shut, 0.06 fully open. The hind wings follow 0.08
    // s later.
    const double foreRest = 1.47 - 1.41 * opening(u);
    const double hindRest = 1.47 - 1.41 * opening(u - 0.08);
    // Close to the perch the beat is squeezed from -0.4..1.36 into 0.78..1.47, so the wings stay
    // more folded there; with near 0 the angle passes unchanged.
    auto narrowed = [&](double a) { return a + (0.78 + 0.69 * (a + 0.4) / 1.76 - a) * st->near; };
    fore_ = foreRest + (narrowed(fore) - foreRest) * flight;
    hind_ = hindRest + (narrowed(hind) - hindRest) * flight;
    const QPointF pos = centre + st->offset + QPointF(0, (lift - 0.5) * 0.2 * size * (1 - glide) * flight);

    if (rest > 0.01) {
        const QPointF o(std::cos(st->angle), std::sin(st->angle));
        const QPointF h(std::cos(restHeading), std::sin(restHeading));
        canvas.save();
        canvas::Path circle;
        circle.addCircle(centre, r);
        // Keeps the blurred shadow on the avatar picture; the outer save holds this clip, the
        // inner one the shadow's own transform.
        canvas.clipPath(circle);
        shadowPaint_.color = canvas::Color(0xFF000000).withOpacity(0.28 * rest);
        canvas.save();
        const QPointF s = pos - 0.22 * size * o;
        canvas.translate(s.x(), s.y());
        canvas.rotate(restHeading);
        canvas.drawOval(QRectF(-0.45 * size, -0.1 * size, 0.9 * size, 0.2 * size), shadowPaint_);
        canvas.restore();
        canvas.restore();

        legPaint_.strokeWidth = std::max(0.028 * size, 0.5);
        legPaint_.color = canvas::Color(0xFF16100C).withOpacity(rest);
        // Feet are placed from the rim, not from the body, so they stay planted while the body
        // settles or lifts off and the legs fade with `rest`.
        const QPointF rim = centre + r * o;
        const double legs[3][2] = {{0.1, 0.2}, {0, 0.03}, {-0.1, -0.16}};
        for (const auto& leg : legs) {
            const QPointF hip = pos + leg[0] * size * h - 0.04 * size * o;
            const QPointF foot = rim + leg[1] * size * h;
            const QPointF knee = (hip + foot) / 2 + 0.05 * size * o + 0.4 * leg[0] * size * h;
            canvas.drawLine(hip, knee, legPaint_);
            canvas.drawLine(knee, foot, legPaint_);
        }
    }
    const double bank = 0.92 + flight * (0.08 * std::sin(0.9 * t) - 0.14);
    // From 8 device pixels on, on a raster canvas that only moves and scales, the flattened monarch:
    // its replays need not cut the wings' curves and the veins' rounded corners into lines every frame,
    // and it stays within a few levels of the curved one. A smaller one keeps the curves, whose coarse
    // cuts at that size it would differ from more; other canvases keep the curved drawing.
    const QTransform m = canvas.getTransform();
    const bool flat = dynamic_cast<canvas::RasterCanvas*>(&canvas) != nullptr &&
                      m.type() <= QTransform::TxScale &&
                      size * std::hypot(m.m11(), m.m12()) * canvas.deviceScale() >= 8;
    const auto& species = flat ? butterflies::Species::flattened() : butterflies::Species::all();
    scene_.paintOne(canvas, species[0], pos, st->facing, size, fore_, flightHeading + delta * rest, hind_, bank);
}

}  // namespace zt::cosmetics
