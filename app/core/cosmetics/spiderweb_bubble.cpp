// The spiderweb bubble ("bubble.spiderweb").

#include <algorithm>
#include <array>
#include <cmath>

#include "core/cosmetics/bubble_painters.h"
#include "core/cosmetics/cosmetic_art.h"

namespace zt::cosmetics {

namespace {

// The loop splits at 8.25, 9.25 and 10.05 into hanging, climbing, resting at the top and falling
// back. By its end the fall's bounce has shrunk to under 0.2% of the drop (exp(-4.8) · cos(10.8) ≈
// -0.0016), so the wrap to 0 shows no jump.
constexpr double kCycle = 11.25;

canvas::Color silk(bool dark, double alpha) {
    return canvas::Color(dark ? 0xFFECF0FAu : 0xFF545E72u).withOpacity(alpha);
}

// fmod keeps the sign of t, so a negative time is moved up one cycle: -1 gives 10.25.
double cycleTime(double t) {
    const double m = std::fmod(t, kCycle);
    return m < 0 ? m + kCycle : m;
}

double dist2(QPointF a, QPointF b) {
    const QPointF d = a - b;
    return d.x() * d.x() + d.y() * d.y();
}

}  // namespace

SpiderwebBubble::SpiderwebBubble()
    : silkStroke_(strokePaint()), fill_(fillPaint()), legStroke_(strokePaint()) {
    for (canvas::Paint* p : {&silkStroke_, &legStroke_}) {
        p->strokeCap = canvas::StrokeCap::Round;
        p->strokeJoin = canvas::StrokeJoin::Round;
    }
}

// Finds the arc positions nearest `from` and `to` by trying the outline every half unit, then
// walks the shorter way between them. The result runs from `from` to `to` and has at least three
// points, so `spin` never gets an empty edge from here.
std::vector<QPointF> SpiderwebBubble::along(const Perimeter& perimeter, QPointF from, QPointF to) {
    const double length = perimeter.length();
    double s0 = 0, s1 = 0, best0 = INFINITY, best1 = INFINITY;
    for (double s = 0; s < length; s += 0.5) {
        const QPointF p = perimeter.at(s);
        if (const double d = dist2(p, from); d < best0) {
            best0 = d;
            s0 = s;
        }
        if (const double d = dist2(p, to); d < best1) {
            best1 = d;
            s1 = s;
        }
    }
    double d = s1 - s0;
    if (std::abs(d) > length / 2) {
        // Goes across the seam where arc length restarts. With length 200, s0 = 190 and s1 = 10, d
        // turns from -180 into 20 and the walk covers 190 to 210, so `off` is also handed
        // positions outside 0..length.
        d -= (d > 0 ? 1 : -1) * length;
    }
    const int m = std::max(int(std::ceil(std::abs(d))), 2);
    std::vector<QPointF> points;
    points.reserve(size_t(m) + 1);
    for (int i = 0; i <= m; ++i) {
        points.push_back(perimeter.off(s0 + i * d / m, -0.5));
    }
    return points;
}

double SpiderwebBubble::twinkle(int i, double t) {
    // Each drop runs 0.37 of a period after the one before it, so neighbours don't flash together.
    // b passes 1 once 0.7 of the 3.9 period has gone.
    const double b = frac(0.37 * i + t / 3.9) * 3.9 / 0.7;
    return bump(b);
}

double SpiderwebBubble::drop(double t) const {
    const double m = cycleTime(t);
    const double top = threadAnchor_.y() + 4;
    if (m < 8.25) {
        // The sway fades in over 1.2 and out over the last 0.5, so it is 0 at both ends and the
        // climb starts exactly from hangY_. At m = 0.6 the swing is half of 1.1. The sine takes t
        // rather than m; the fade hides its phase at the wrap.
        return hangY_ + std::clamp(m / 1.2, 0.0, 1.0) * std::clamp((8.25 - m) / 0.5, 0.0, 1.0) * 1.1 *
                            std::sin(3.4 * t);
    }
    if (m < 9.25) {
        return hangY_ + (top - hangY_) * bubble::smoothstep(m - 8.25);
    }
    if (m < 10.05) {
        return top;
    }
    const double u = m - 10.05;
    // At u = 0 this equals top, so the fall joins the rest without a step, then overshoots hangY_
    // and settles.
    return hangY_ - (hangY_ - top) * std::exp(-4 * u) * std::cos(9 * u);
}

void SpiderwebBubble::ensure(const BubbleShape& shape) {
    if (cache_.stale(shape)) {
        build(shape);
    }
}

// Appends one web to the shared paths and dew_, so `build` must empty them first. `rings` are
// fractions of the way from the hub (0) to the edge (1); `dropAt` is asked once per ring and gap
// between spokes.
void SpiderwebBubble::spin(const std::vector<QPointF>& edge, QPointF hub, int spokes,
                           std::span<const double> rings, const std::function<bool(int, int)>& dropAt,
                           int seed) {
    const int n = spokes - 1;
    const int count = int(edge.size());
    if (count == 0 || n < 1) {
        return;
    }
    std::vector<QPointF> anchors;
    for (int i = 0; i < spokes; ++i) {
        double u = double(i) / n;
        if (i > 0 && i < n) {
            // The end spokes stay on the ends of the edge. With a hash in 0..1 the others shift by
            // at most 0.175 of a gap, so two neighbours can't swap places, and the gaps below rely
            // on that order.
            u = std::clamp(u + (hash01(i, seed) - 0.5) * 0.35 / n, 0.0, 1.0);
        }
        anchors.push_back(edge[size_t(std::lround(u * (count - 1)))]);
    }
    spokeEnds_.insert(spokeEnds_.end(), anchors.begin(), anchors.end());

    frame_.moveTo(edge.front());
    for (size_t e = 1; e < edge.size(); ++e) {
        const QPointF p = edge[e];
        double nearest = INFINITY;
        for (const QPointF& a : anchors) {
            nearest = std::min(nearest, std::sqrt(dist2(p, a)));
        }
        // The frame thread is drawn in towards the hub by up to 0.9, fully from 9 units away from
        // any anchor and not at all on one: 4.5 away gives 0.45. It therefore meets the spokes'
        // ends.
        const double k = std::min(1.0, nearest / 9);
        const QPointF toHub = hub - p;
        const double len = std::hypot(toHub.x(), toHub.y());
        frame_.lineTo(len > 0 ? p + toHub / len * 0.9 * k : p);
    }
    for (const QPointF& a : anchors) {
        spokes_.moveTo(a);
        spokes_.lineTo(hub);
    }
    // Makes each ring drift outwards as it crosses the gaps. Seven spokes and four rings give 0.12
    // / (6 · 4) = 0.005 a gap, so the ring at 0.2 ends at 0.23, well short of the next at 0.4.
    const double step = 0.12 / (n * double(rings.size()));
    for (size_t j = 0; j < rings.size(); ++j) {
        for (int k = 0; k < n; ++k) {
            const double c0 = rings[j] + k * step, c1 = rings[j] + (k + 1) * step;
            const QPointF p0 = bubble::lerp(hub, anchors[size_t(k)], c0);
            const QPointF p1 = bubble::lerp(hub, anchors[size_t(k) + 1], c1);
            const QPointF control = hub + ((p0 + p1) / 2 - hub) * 0.88 + QPointF(0, 0.4);
            spiral_.moveTo(p0);
            spiral_.quadraticBezierTo(control.x(), control.y(), p1.x(), p1.y());
            if (dropAt(int(j), k)) {
                // The quadratic curve's point at its halfway parameter, so the drop sits on the
                // thread.
                dew_.push_back(p0 / 4 + control / 2 + p1 / 4);
            }
        }
    }
}

void SpiderwebBubble::build(const BubbleShape& shape) {
    spokes_.reset();
    spiral_.reset();
    frame_.reset();
    dew_.clear();
    spokeEnds_.clear();
    webs_ = 0;
    const Perimeter p(shape);
    const double w = shape.w(), h = shape.h(), r = shape.radius();
    const double a = 0.2928932188134524 * r;
    // A 200 by 40 bubble gives min(34, 60), held to 30, and seven spokes; a 60 by 30 one gives 18
    // and five.
    const double size = std::clamp(std::min(0.85 * h, 0.3 * w), 14.0, 30.0);
    const int spokes = size >= 22 ? 7 : 5;
    spokeCount_ = spokes;

    const double x1 = std::max(w - a - size, std::max(0.36 * w, r + 1));
    // Keeps the web's lower end above the bottom corner's arc and within 62% of the height. With h
    // = 40, r = 12 and size = 30 the choices are 33.5, 24.8 and 27, so y1 = 24.8.
    const double y1 = std::min(a + size, std::min(0.62 * h, h - r - 1));
    hub_ = QPointF(w - 14, 11);
    static constexpr std::array<double, 4> kRings = {0.2, 0.4, 0.6, 0.8};
    spin(
        along(p, QPointF(x1, shape.topAt(x1)), QPointF(shape.rightAt(y1), y1)), hub_, spokes, kRings,
        [spokes](int ring, int gap) {
            // Gaps run from 0 to spokes - 2, so all three drops exist with five spokes (gap 2 on
            // ring 2) as with seven (gap 4).
            return (ring == 1 && gap == 1) || (ring == 2 && gap == spokes - 3) || (ring == 3 && gap == 0);
        },
        91);
    webs_ = 1;

    const double small = std::clamp(0.55 * size, 9.0, 15.0);
    if (w > size + small + 10) {
        const double yb = std::max(h - a - small, std::max(0.4 * h, r + 1));
        const double xb = std::min(a + small, std::min(0.6 * w, w - r - 1));
        static constexpr std::array<double, 3> kSmallRings = {0.3, 0.58, 0.82};
        spin(
            along(p, QPointF(shape.leftAt(yb), yb), QPointF(xb, shape.bottomAt(xb))), QPointF(14, h - 11), 4,
            kSmallRings, [](int ring, int gap) { return ring == 1 && gap == 2; }, 137);
        webs_ = 2;
    }
    threadAnchor_ = p.off(p.top() + 0.8 * r * M_PI / 2, -0.5);
    hangY_ = std::max(std::clamp(0.55 * h, 9.0, 24.0), 0.7 * r + 8);
}

void SpiderwebBubble::paintBackStill(canvas::Canvas& canvas, const BubbleShape& shape) {
    ensure(shape);
    const bool dark = shape.dark();
    // A wide, faint pass goes under the thin strokes as a glow. `paintFront` changes this same
    // paint, so width and colour are set anew here.
    silkStroke_.strokeWidth = 2;
    silkStroke_.color = silk(dark, dark ? 0.1 : 0.07);
    canvas.drawPath(frame_, silkStroke_);
    canvas.drawPath(spokes_, silkStroke_);
    canvas.drawPath(spiral_, silkStroke_);
    silkStroke_.strokeWidth = 0.8;
    silkStroke_.color = silk(dark, dark ? 0.6 : 0.55);
    canvas.drawPath(frame_, silkStroke_);
    canvas.drawPath(spokes_, silkStroke_);
    silkStroke_.strokeWidth = 0.6;
    silkStroke_.color = silk(dark, dark ? 0.52 : 0.48);
    canvas.drawPath(spiral_, silkStroke_);
}

void SpiderwebBubble::paintBack(canvas::Canvas& canvas, const BubbleShape& shape, double t) {
    ensure(shape);
    const bool dark = shape.dark();
    for (size_t i = 0; i < dew_.size(); ++i) {
        const QPointF d = dew_[i];
        fill_.color = dark ? 0xB3CFE4FFu : 0xB37E97BCu;
        canvas.drawCircle(d, 0.95, fill_);
        fill_.color = 0xE6FFFFFFu;
        canvas.drawCircle(d - QPointF(0.3, 0.3), 0.4, fill_);
        const double s = twinkle(int(i), t);
        if (s > 0.02) {
            fill_.color = canvas::Color(dark ? 0xFFFFFFFFu : 0xFF78A0D7u).withOpacity(s);
            drawUnit(canvas, unitSparkle(), fill_, d, 0, 1.2 + 1.8 * s);
        }
    }
}

void SpiderwebBubble::paintFront(canvas::Canvas& canvas, const BubbleShape& shape, double t) {
    ensure(shape);
    const bool dark = shape.dark();
    const double m = cycleTime(t);
    // Must match the climbing span in `drop`, or the legs wiggle while the spider is still.
    const bool climbing = m >= 8.25 && m < 9.25;
    const double x = shape.w() + 5.4 + 0.5 * std::sin(1.3 * t);
    const double y = drop(t);
    silkStroke_.strokeWidth = 0.6;
    silkStroke_.color = silk(dark, dark ? 0.55 : 0.5);
    const QPointF a = threadAnchor_;
    const double c = shape.rightAt(a.y() + 2) + 1.2;
    thread_.reset();
    thread_.moveTo(a);
    thread_.quadraticBezierTo(c, a.y() + 0.8, c + 0.8, a.y() + 3);
    // The control point shares the end's x, so the thread arrives vertically. It ends 2.6 above
    // the centre, inside the body's radius of 3.4, and the spider drawn next covers the end.
    thread_.quadraticBezierTo(x, a.y() + 5, x, y - 2.6);
    canvas.drawPath(thread_, silkStroke_);
    spider(canvas, QPointF(x, y), climbing, dark, t);
}

void SpiderwebBubble::spider(canvas::Canvas& canvas, QPointF centre, bool climbing, bool dark, double t) {
    canvas.save();
    canvas.translate(centre.x(), centre.y());
    legs_.reset();
    for (double a : {-1.0, 1.0}) {
        for (int j = 0; j < 4; ++j) {
            const double wiggle = climbing ? 0.35 * std::sin(1.9 * j + 22 * t + a) : 0;
            const QPointF hip(2.55 * a, 0.75 * j - 0.6);
            // a is -1 on the left and 1 on the right. It mirrors the legs and also flips the last
            // term, so the two sides' knees are not level.
            const QPointF knee = hip + QPointF(1.7 * a, 0.45 * j - 1.1 + 0.4 * a * (0.5 * j - 0.75 + wiggle));
            const QPointF foot = knee + QPointF(0.8 * a, 0.15 * j + 1.3);
            legs_.moveTo(hip);
            legs_.lineTo(knee);
            legs_.lineTo(foot);
        }
    }
    legStroke_.strokeWidth = 0.7;
    legStroke_.color = 0xFF2E2A3Cu;
    // Drawn before the body, which hides the hips: the farthest lies about 3.04 from the centre.
    canvas.drawPath(legs_, legStroke_);
    fill_.color = 0xFF3A3450u;
    canvas.drawCircle(QPointF(0, 0), 3.4, fill_);
    fill_.color = 0xFF5A5278u;
    canvas.drawCircle(QPointF(-0.9, -1.0), 1.53, fill_);
    legStroke_.strokeWidth = 0.5;
    legStroke_.color = dark ? 0x99B8B0D8u : 0x66231F30u;
    canvas.drawCircle(QPointF(0, 0), 3.4, legStroke_);
    // A blink every 3.7, with the eyes shut for the first 0.14; a negative t is wrapped as in
    // `cycleTime`.
    const double b = std::fmod(t, 3.7) < 0 ? std::fmod(t, 3.7) + 3.7 : std::fmod(t, 3.7);
    for (double x : {-1.05, 1.05}) {
        if (!(b < 0.14)) {
            fill_.color = 0xFFF7F6FBu;
            canvas.drawCircle(QPointF(x, 0.1), 0.95, fill_);
            fill_.color = 0xFF16141Eu;
            canvas.drawCircle(QPointF(x + 0.12, 0.25), 0.5, fill_);
        } else {
            legStroke_.strokeWidth = 0.45;
            legStroke_.color = 0xFFF4F2FAu;
            canvas.drawLine(QPointF(x - 0.6, 0.1), QPointF(x + 0.6, 0.1), legStroke_);
        }
    }
    canvas.restore();
}

}  // namespace zt::cosmetics
