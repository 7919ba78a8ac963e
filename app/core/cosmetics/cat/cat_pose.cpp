// The cat's key poses and motion: blending, the walk cycle, the idle motion and the solver.

#include <algorithm>
#include <cmath>

#include "core/cosmetics/cat/cat_rig.h"
#include "core/cosmetics/cosmetic_art.h"

namespace zt::cosmetics::cat {

namespace {

constexpr double degrees(double d) {
    return d * M_PI / 180.0;
}

// Equal ends return `a` exactly, since the weighted sum could differ from it by a rounding error.
// `x` is not clamped.
double mix(double a, double b, double x) {
    return a == b ? a : a * (1 - x) + b * x;
}

QPointF mix(QPointF a, QPointF b, double x) {
    return {mix(a.x(), b.x(), x), mix(a.y(), b.y(), x)};
}

// `feet` gives only the x positions, as a key pose has all four on the ground at y = 0; up is
// negative y. The order is near front, far front, near hind, far hind.
Pose makePose(QPointF hip, QPointF shoulder, QPointF head, double tilt, std::array<double, 4> feet,
              QPointF hock, double tailAngle, double tailCurl, double sway, double tuck) {
    Pose p;
    p.hip = hip;
    p.shoulder = shoulder;
    p.head = head;
    p.headTilt = tilt;
    for (size_t i = 0; i < 4; ++i) {
        p.feet[i] = QPointF(feet[i], 0);
    }
    p.hock = hock;
    p.tailAngle = tailAngle;
    p.tailCurl = tailCurl;
    p.tailSway = sway;
    p.bellyTuck = tuck;
    return p;
}

double len(QPointF p) {
    return std::hypot(p.x(), p.y());
}

}  // namespace

// Angles mix as plain numbers, not by the shorter way round: halfway from standing to sitting the
// tail angle is (-124 + 190) / 2 = 33 degrees. Either argument may be this pose itself, as each
// field is read before it is written.
void Pose::blend(const Pose& a, const Pose& b, double x) {
    hip = mix(a.hip, b.hip, x);
    shoulder = mix(a.shoulder, b.shoulder, x);
    head = mix(a.head, b.head, x);
    headTilt = mix(a.headTilt, b.headTilt, x);
    for (size_t i = 0; i < 4; ++i) {
        feet[i] = mix(a.feet[i], b.feet[i], x);
    }
    hock = mix(a.hock, b.hock, x);
    tailAngle = mix(a.tailAngle, b.tailAngle, x);
    tailCurl = mix(a.tailCurl, b.tailCurl, x);
    tailSway = mix(a.tailSway, b.tailSway, x);
    bellyTuck = mix(a.bellyTuck, b.bellyTuck, x);
}

const Pose& Poses::stand() {
    static const Pose p = makePose({-0.3, -0.4}, {0.28, -0.43}, {0.52, -0.62}, 0, {0.31, 0.24, -0.27, -0.34},
                                   {-0.05, -0.14}, degrees(-124), degrees(80), 0.14, 0.05);
    return p;
}

const Pose& Poses::sit() {
    static const Pose p =
        makePose({-0.13, -0.11}, {0.07, -0.47}, {0.14, -0.72}, -0.04, {0.13, 0.08, 0.04, -0.02},
                 {-0.17, -0.025}, degrees(190), degrees(-200), 0.06, 0);
    return p;
}

const Pose& Poses::stretch() {
    static const Pose p =
        makePose({-0.3, -0.45}, {0.33, -0.21}, {0.6, -0.34}, -0.28, {0.68, 0.61, -0.28, -0.35},
                 {-0.05, -0.15}, degrees(-128), degrees(-35), 0.06, 0.05);
    return p;
}

CatRig::CatRig() : pose(Poses::stand().copy()) {
    fill_ = fillPaint();
    stroke_ = strokePaint();
    stroke_.strokeCap = canvas::StrokeCap::Round;
    rimStroke_ = strokePaint();
    rimStroke_.strokeCap = canvas::StrokeCap::Round;
    rimStroke_.strokeJoin = canvas::StrokeJoin::Round;
    shadowFill_ = fillPaint();
    holoLayerPaint_ = canvas::Paint();
    scanPaint_ = fillPaint();
    scanPaint_.blendMode = canvas::BlendMode::SrcATop;
}

// Adds to `pose`, so the pose must be set afresh before each call or the offsets pile up.
void CatRig::walk(double phase, double amount) {
    static constexpr std::array<double, 4> offsets = {0.25, 0.75, 0, 0.5};
    for (size_t i = 0; i < 4; ++i) {
        const double c = frac(offsets[i] + phase);
        double dx = 0;
        double lift = 0;
        // On the ground the foot slides back from +0.135 to -0.135, then swings forward again in a
        // raised arc, so both branches meet at the same place. The offsets lie a quarter cycle
        // apart, so at most two feet are in the air at once.
        if (c < 0.62) {
            dx = (0.5 - c / 0.62) * 0.27;
        } else {
            const double k = (c - 0.62) / 0.38;
            dx = (k - 0.5) * 0.27;
            lift = std::sin(M_PI * k) * (i < 2 ? 0.075 : 0.06);
        }
        pose.feet[i] += QPointF(dx * amount, -lift * amount);
    }
    // The body bobs twice per cycle of `phase`.
    const double b = phase * 4 * M_PI;
    pose.hip.ry() += 0.014 * amount * std::cos(b);
    pose.shoulder.ry() += 0.012 * amount * std::cos(b + 1.2);
    pose.head.ry() += 0.01 * amount * std::cos(b + 1.5);
}

void CatRig::idle(bool smallMode, double t) {
    pose.shoulder.ry() += 0.006 * std::sin(2.4 * t);
    const double u = frac(t / 4.3);
    if (u < 0.05) {
        // The squared sine starts and ends with no jerk: within 0.215 s `blink` falls from 1 to
        // 0.05 and returns.
        const double s = std::sin(M_PI * u / 0.05);
        blink = 1 - 0.95 * s * s;
    } else {
        blink = 1;
    }
    const double v = frac(t / 5.7);
    if (v < 0.06) {
        const double s = std::sin(M_PI * v / 0.06);
        earTwitch = s * s;
    } else {
        earTwitch = 0;
    }
    time = t;
    small = smallMode;
}

void CatRig::solve(double groundRadius) {
    for (size_t i = 0; i < 4; ++i) {
        const QPointF f = pose.feet[i];
        // The rim is approximated by a parabola: at x = 0.3 and a ground radius of 2 the foot sits
        // 0.09 / 4 = 0.0225 lower.
        footing[i] = QPointF(f.x(), f.y() + f.x() * f.x() / (2 * groundRadius));
    }
    const QPointF wrist(0, 0.03);
    const QPointF farRoot(-0.04, -0.012);
    nearElbow = ik(pose.shoulder, footing[0] - wrist, 0.21, 0.25, +1);
    farElbow = ik(pose.shoulder + farRoot, footing[1] - wrist, 0.21, 0.25, +1);
    nearHock = footing[2] + pose.hock;
    farHock = footing[3] + pose.hock;
    nearKnee = ik(pose.hip, nearHock, 0.23, 0.22, -1);
    farKnee = ik(pose.hip + farRoot, farHock, 0.23, 0.22, -1);

    const double k = small ? 0.7 : 1.0;
    tail[0] = pose.hip + QPointF(-0.075, -0.07);
    double a = pose.tailAngle;
    for (int i = 1; i <= 12; ++i) {
        const double f = i / 12.0;
        // The curl grows towards the tip, and the weights add up to 1.05, so a curl of 80 degrees
        // turns the tail by 84. `time` and `small` come from `idle`, which must therefore run
        // before `solve`.
        a += (pose.tailCurl / 12) * (0.4 + 1.2 * f) +
             0.5 * pose.tailSway * f * std::sin(2.1 * time - 2.6 * f) * k;
        tail[size_t(i)] = tail[size_t(i - 1)] + QPointF(std::cos(a), std::sin(a)) / 24.0;
    }
}

QPointF CatRig::ik(QPointF root, QPointF target, double l1, double l2, double bend) {
    const QPointF d = target - root;
    const double l = len(d);
    if (l < 1e-6) {
        return root;
    }
    const QPointF u = d / l;
    // Clamping keeps the triangle solvable: lengths 0.21 and 0.25 allow 0.041 to 0.459, and a
    // target beyond that gives an almost straight limb pointing at it. For lengths 3 and 4 at
    // distance 5, `b` is 1.8 and `h` is 2.4.
    const double dd = std::clamp(l, std::abs(l1 - l2) + 0.001, l1 + l2 - 0.001);
    const double b = (l1 * l1 - l2 * l2 + dd * dd) / (2 * dd);
    const double h2 = l1 * l1 - b * b;
    const double h = h2 > 0 ? std::sqrt(h2) : 0;
    return root + u * b + QPointF(-u.y(), u.x()) * (h * bend);
}

}  // namespace zt::cosmetics::cat
