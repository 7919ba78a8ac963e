/*
 * Builds the dragon's centre line from formulas and draws its body, fins, tuft, scales and head
 * along that line. The shape's constructor samples a wavy arc and a curve into the neck, then
 * respaces the samples into even stations that hold a point, a tangent, a length fraction and a
 * half-width. The painter reads those stations and places details by across position, from −1 at
 * the inner edge to 1 at the outer. It holds only a reference to the shape, so the shape must
 * outlive it. Layers are drawn back to front, so reordering the calls changes which part covers
 * which.
 */
#include "core/cosmetics/borders_sets/dragon_shape.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "core/cosmetics/borders_sets/still_art.h"
#include "core/cosmetics/cosmetic_art.h"

namespace zt::cosmetics {

using canvas::Color;
using canvas::Paint;
using canvas::Path;
using canvas::Shader;

namespace {

// The angle where the arc stops: 0.12 − 4.883185307179587, the start and sweep used in the
// constructor. The curve into the neck takes its starting direction from it, so the three numbers
// must change together.
constexpr double kArcEnd = -4.763185307179587;

double length(QPointF p) {
    return std::hypot(p.x(), p.y());
}

// A zero vector stays zero instead of being divided by its length; a station with such a tangent
// would also have a zero normal.
QPointF unit(QPointF p) {
    const double l = length(p);
    return l > 0 ? p / l : QPointF(0, 0);
}

double angleOf(QPointF p) {
    return std::atan2(p.y(), p.x());
}

// Open path through the points in order; an empty span gives an empty path.
Path polyline(std::span<const QPointF> points) {
    Path p;
    for (size_t i = 0; i < points.size(); ++i) {
        if (i == 0) {
            p.moveTo(points[i]);
        } else {
            p.lineTo(points[i]);
        }
    }
    return p;
}

Paint roundLine(double width, Color colour) {
    Paint p = roundStroke(true);
    p.strokeWidth = width;
    p.color = colour;
    return p;
}

// The ramps run from shade to full light. Callers turn a lighting value of −1…1 into 0…1 before
// looking up a colour.
constexpr std::array<Color, 4> kBack = {0xFF082C22, 0xFF0F4F3D, 0xFF2FA37E, 0xFF5CC79E};
constexpr std::array<Color, 4> kBelly = {0xFF5E4310, 0xFF8C6A1E, 0xFFE3B65A, 0xFFF7DFA0};
constexpr std::array<Color, 3> kFin = {0xFF8E2318, 0xFFC23B2C, 0xFFE25A3E};

}  // namespace

// Needs two points or more: the width divides by n − 1 and the tip reads the last two points. For
// (0,0), (10,0), (20,0) with widths 4 to 1, the middle is 2.5 wide.
Path taperedRibbon(std::span<const QPointF> points, double startWidth, double endWidth) {
    const size_t n = points.size();
    std::vector<QPointF> left(n), right(n);
    for (size_t i = 0; i < n; ++i) {
        // The direction at a point comes from its two neighbours; at either end the missing
        // neighbour is replaced by the point itself.
        const QPointF d = points[std::min(i + 1, n - 1)] - points[i == 0 ? 0 : i - 1];
        const double len = length(d);
        // Coinciding points have no direction: take a fixed side rather than dividing by zero.
        const QPointF side = len < 1e-9 ? QPointF(0, 1) : QPointF(-d.y(), d.x()) / len;
        const double width = startWidth + (endWidth - startWidth) * double(i) / double(n - 1);
        left[i] = points[i] + side * width / 2;
        right[i] = points[i] - side * width / 2;
    }
    Path p;
    p.moveTo(left[0]);
    for (size_t i = 1; i < n; ++i) {
        p.lineTo(left[i]);
    }
    // This is the control point of the end curve, not a point on it, so the ribbon reaches only
    // half as far. With a last step of 10 it lies 6 past the end, and the curve peaks 3 past it.
    const QPointF tip = points[n - 1] + 0.6 * (points[n - 1] - points[n - 2]);
    p.quadraticBezierTo(tip.x(), tip.y(), right[n - 1].x(), right[n - 1].y());
    // Returns along the other side. The index is unsigned, so it is tested before it is
    // decremented, and the loop ends after 0 without wrapping.
    for (size_t i = n - 1; i-- > 0;) {
        p.lineTo(right[i]);
    }
    p.close();
    return p;
}

// Eases from 0 to 1 with a flat slope at both ends. The clamp lets callers pass values outside 0…1
// and get a term that has not started yet or has already finished.
double DragonShape::smooth(double x) {
    const double c = std::clamp(x, 0.0, 1.0);
    return c * c * (3 - 2 * c);
}

// Two eased ramps multiplied together: the tail swells up to u = 0.24 and the neck narrows from
// 0.88. At u = 0.12 the factor is 0.16 + 0.84 · 0.5 = 0.58, at 0.94 it is 1 − 0.18 · 0.5 = 0.91.
double DragonShape::profile(double u) {
    const double a = u < 0.24 ? smooth(u / 0.24) : 1;
    const double b = u > 0.88 ? 1 - 0.18 * smooth((u - 0.88) / 0.12) : 1;
    return (0.16 + 0.84 * a) * b;
}

// The initialisers build on each other: head size on body, eye and nostril on head size and
// position. Members are initialised in their declaration order in the class, so that order must
// keep body, head and head position ahead of the rest. With a ring width of 6.5 and a radius of 30
// or more, the body is 9.75 and the head about 18.04.
DragonShape::DragonShape(const RingMetrics& m)
    : metrics_(m),
      body_((m.radius < 30 ? 1.55 : 1.5) * m.width),
      head_(body_ * (m.radius < 30 ? 1.8 : 1.85)),
      headAt_(unitAt(0.72) * (m.ring() + (m.radius < 30 ? 0.75 : 0.95) * m.width)),
      eyeSize_((m.radius < 30 ? 0.14 : 0.11) * head_),
      eye_(headAt_ + QPointF(0.1 * head_, -0.25 * head_)),
      nostril_(headAt_ + QPointF(1.45 * head_, -0.16 * head_)),
      half_(m.ring() + 6 * m.width) {
    const double w = m.width, ring = m.ring();
    std::vector<QPointF> points;
    points.reserve(251);
    for (int i = 0; i <= 220; ++i) {
        const double s = i / 220.0;
        // The second sine is zero at both ends, so the waves fade out there. The arc therefore
        // begins and ends at ring + 0.05 w, moving straight along the circle, which lets the neck
        // curve join without a kink.
        const double rho = ring + 0.05 * w + 0.16 * w * std::sin(7 * M_PI * s) * std::sin(M_PI * s);
        // With y pointing down, a falling angle runs from the right up over the top, down the left
        // and to the bottom.
        points.push_back(unitAt(0.12 - 4.883185307179587 * s) * rho);
    }
    const QPointF p0 = points.back();
    const QPointF end = headAt_ + QPointF(-0.42 * head_, 0.12 * head_);
    const double l = length(end - p0);
    // The first control point lies along the arc's direction of travel at its last angle, and the
    // second lies behind the neck end, so the body enters the head moving right and slightly up.
    const QPointF c1 = p0 + 0.45 * l * QPointF(std::sin(kArcEnd), -std::cos(kArcEnd));
    const QPointF c2 = end - 0.4 * l * QPointF(0.82, -0.57);
    // Starts at 1 because the curve's first point is already the last point of the arc.
    for (int k = 1; k <= 30; ++k) {
        const double s = k / 30.0, q = 1 - s;
        points.push_back(q * q * q * p0 + 3 * q * q * s * c1 + 3 * q * s * s * c2 + s * s * s * end);
    }
    // Running length at each sample. The arc and the neck curve are sampled at different
    // densities, so the sample index cannot stand in for distance.
    std::vector<double> c(points.size(), 0);
    for (size_t k = 1; k < points.size(); ++k) {
        c[k] = c[k - 1] + length(points[k] - points[k - 1]);
    }
    total_ = c.back();

    const int n = small() ? 120 : 200;
    std::vector<QPointF> q(size_t(n) + 1);
    size_t j = 0;
    for (int k = 0; k <= n; ++k) {
        const double h = total_ * k / n;
        // Target lengths only grow, so j never has to move back. It stops at the second last
        // sample, which keeps j + 1 valid even if rounding puts the final target past the end.
        while (j < points.size() - 2 && c[j + 1] < h) {
            ++j;
        }
        const double f = std::clamp((h - c[j]) / (c[j + 1] - c[j]), 0.0, 1.0);
        q[size_t(k)] = points[j] + f * (points[j + 1] - points[j]);
    }
    spine_.reserve(size_t(n) + 1);
    for (int k = 0; k <= n; ++k) {
        const double u = double(k) / n;
        // Even spacing makes u = k / n the fraction of the length covered, which the painter
        // relies on to turn distances into stations. The tangent spans both neighbours, or just
        // one at the tail tip and the neck.
        spine_.push_back({q[size_t(k)], unit(q[size_t(std::min(n, k + 1))] - q[size_t(std::max(0, k - 1))]),
                          u, body_ / 2 * profile(u)});
    }
}

// Goes up the outer side from tail to neck and back down the inner side. Both ends are closed by
// straight lines across the body.
Path DragonShape::outline() const {
    Path p;
    p.moveTo(spine_.front().point + spine_.front().normal() * spine_.front().halfWidth);
    for (size_t k = 1; k < spine_.size(); ++k) {
        p.lineTo(spine_[k].point + spine_[k].normal() * spine_[k].halfWidth);
    }
    for (size_t k = spine_.size(); k-- > 0;) {
        p.lineTo(spine_[k].point - spine_[k].normal() * spine_[k].halfWidth);
    }
    p.close();
    return p;
}

// Walks 19 samples from the root, turning the heading a little at each step. The path is reset
// first, so one path object can be reused for both whiskers and for successive times.
void DragonShape::whisker(Path& path, int i, std::optional<double> t) const {
    path.reset();
    QPointF c = headAt_ + head_ * QPointF(1.3 - 0.12 * i, 0.06 + 0.02 * i);
    std::array<QPointF, 19> left, right;
    for (int k = 0; k <= 18; ++k) {
        const double e = k / 18.0;
        // The second ease stays at 0 until halfway. Whisker 0 thus turns from 0.3 to 2.85 at the
        // middle and uncurls to 2.25 at the tip.
        double phi = 0.3 + 0.25 * i + 2.55 * smooth(e / 0.5) - 0.6 * smooth((e - 0.5) / 0.5);
        if (t) {
            // The sway grows with e and is 0 at the root, so the whisker stays attached to the
            // snout. The −3.4 e term delays the motion farther out, which makes it run toward the
            // tip like a wave.
            phi += 0.3 * e * std::sin(1.25 * *t - 3.4 * e + 1.9 * i);
        }
        // The root starts at 0.3 of the base width and widens quickly, while the last factor thins
        // the tip to a quarter.
        const double hw = (small() ? 0.09 : 0.045) * head_ * std::min(1.0, 6 * e + 0.3) * (1 - 0.75 * e);
        const QPointF side(-std::sin(phi), std::cos(phi));
        left[size_t(k)] = c + hw * side;
        right[size_t(k)] = c - hw * side;
        c += unitAt(phi) * (1.25 / 2.3) * head_ * (1 - 0.2 * i) / 18;
    }
    path.moveTo(left[0]);
    for (size_t k = 1; k < 19; ++k) {
        path.lineTo(left[k]);
    }
    for (size_t k = 19; k-- > 0;) {
        path.lineTo(right[k]);
    }
    path.close();
}

// Treats the body as a tube: x becomes an angle of up to about 83° either side of the middle,
// which tilts the surface normal from the viewer toward n. The result is its dot product with a
// light from the upper left, (−0.5, −0.62, 0.6), divided by that vector's length. The middle, x =
// 0, gives about 0.6 whatever the body's direction.
double DragonPainter::lit(QPointF n, double x) {
    const double a = x * M_PI / 2 * 0.92;
    return std::clamp(
        (-0.5 * n.x() * std::sin(a) - 0.62 * n.y() * std::sin(a) + 0.6 * std::cos(a)) / 0.9971960689854328,
        -1.0, 1.0);
}

// Reaches −1.22 at u = 0.88. Values below −1 lie off the body, so no belly is left there.
double DragonPainter::bellyEdge(double u) {
    return -0.42 - 0.8 * DragonShape::smooth((u - 0.8) / 0.08);
}

// Nearest station to a distance along the body, clamped to the ends. With 201 stations, half the
// total length gives station 100.
int DragonPainter::stationAt(double d) const {
    const int n = int(shape_.spine().size()) - 1;
    return std::clamp(int(std::round(d / shape_.total() * n)), 0, n);
}

// Fins and tuft come before the body, which hides their roots, and the head then covers the neck
// end. The compact form draws the still whiskers last, over the head.
void DragonPainter::paintAll(canvas::Canvas& canvas) const {
    const double body = shape_.body();
    const Path outline = shape_.outline();
    Paint shadow = fillPaint();
    shadow.color = 0x52000000;
    shadow.maskFilter = glow(0.22 * body);
    canvas.save();
    canvas.translate(0.12 * body, 0.18 * body);
    canvas.drawPath(outline, shadow);
    canvas.restore();
    fins(canvas);
    tuft(canvas);
    // The local body size hides the method of the same name, so the call needs this->.
    this->body(canvas, outline);
    head(canvas);
    if (small_) {
        Paint gold = fillPaint();
        gold.color = 0xFFD9B45C;
        Path path;
        for (int i = 0; i < 2; ++i) {
            shape_.whisker(path, i, std::nullopt);
            canvas.drawPath(path, gold);
        }
    }
}

// Uses the same scale placement as the full picture, so the highlights land exactly on the scales
// drawn there. The clip cuts off what reaches past the body edge.
void DragonPainter::paintSheen(canvas::Canvas& canvas) const {
    canvas.save();
    canvas.clipPath(shape_.outline());
    scales(canvas, true);
    canvas.restore();
}

int DragonPainter::fins(canvas::Canvas& canvas) const {
    const double body = shape_.body(), total = shape_.total();
    const double s = (small_ ? 0.95 : 0.72) * body;
    int count = 0;
    Paint fill = fillPaint();
    for (double d = 1.4 * body; d < 0.83 * total; d += s) {
        const DragonStation& st = shape_.spine()[size_t(stationAt(d))];
        const double hw = st.halfWidth;
        // Thin tail stations get no fin. The skip also leaves the count alone, so long and short
        // fins still alternate among those drawn.
        if (hw < 0.2 * body) {
            continue;
        }
        const QPointF p = st.point, t = st.tangent, n = st.normal();
        // Is 1 straight above the avatar centre and 0 at its sides and below. Fins shrink by up to
        // half toward the top: a long full-size fin is 0.6 of the body size at the side and 0.3 at
        // the top.
        const double e = std::clamp(-p.y() / length(p), 0.0, 1.0);
        const double h = body * (small_ ? 0.55 : 0.6) * (1 - 0.5 * e * e) * (count % 2 == 0 ? 1 : 0.72);
        // The root sits inside the body at 0.78 of the half-width. The tip adds the remaining 0.22
        // plus h, so h is the height above the body edge, and it leans back toward the tail.
        const QPointF b = p + n * 0.78 * hw;
        const QPointF a = b + t * 0.35 * s;
        const QPointF tip = b + n * (0.22 * hw + h) - t * 1.05 * s;
        const QPointF c = a + n * 0.95 * h - t * 0.1 * s;
        const QPointF c2 = b + n * 0.3 * h - t * 0.62 * s;
        const QPointF back = b - t * 0.5 * s;
        Path fin;
        fin.moveTo(a);
        fin.quadraticBezierTo(c.x(), c.y(), tip.x(), tip.y());
        fin.quadraticBezierTo(c2.x(), c2.y(), back.x(), back.y());
        fin.close();
        const double l = lit(n, 0.95);
        fill.shader = Shader::linear(b, tip, {0xFF5E120B, rampAt(kFin, 0.5 * l + 0.5)}, {0.15, 1});
        canvas.drawPath(fin, fill);
        Path edge;
        edge.moveTo(a);
        edge.quadraticBezierTo(c.x(), c.y(), tip.x(), tip.y());
        // Only the leading edge is stroked, and the stroke fades to fully transparent on fins
        // turned away from the light.
        canvas.drawPath(
            edge, roundLine(std::max(0.35, 0.05 * body),
                            Color::lerp(0x00FFB15A, 0xCCFFC46E, std::clamp(0.75 * l + 0.35, 0.0, 1.0))));
        ++count;
    }
    return count;
}

void DragonPainter::tuft(canvas::Canvas& canvas) const {
    const double body = shape_.body();
    const DragonStation& st = shape_.spine()[1];
    // Points backward off the tail tip, turned 0.45 radians anticlockwise on screen.
    const double beta = angleOf(-st.tangent) - 0.45;
    const int locks = small_ ? 3 : 5;
    Paint fill = fillPaint();
    for (int i = 0; i < locks; ++i) {
        // One offset spreads the locks in three ways: where they start across the tail, which way
        // they head, and how long they are. The middle lock has offset 0 and is the longest.
        const double o = small_ ? (i - 1) * 0.42 : (i - 2) * 0.3;
        QPointF at = st.point + st.normal() * (0.6 * o * st.halfWidth);
        const double step = body * (small_ ? 1.3 : 1.55) * (1 - 0.15 * std::abs(o)) / 12;
        std::array<QPointF, 13> points;
        for (int j = 0; j <= 12; ++j) {
            points[size_t(j)] = at;
            at += unitAt(beta + o + 0.4 * std::sin(j / 12.0 * 1.3 * M_PI + i)) * step;
        }
        fill.shader =
            Shader::linear(points.front(), points.back(), {0xFF6E140C, 0xFFC23B2C, 0xFFF2A35A}, {0, 0.5, 1});
        canvas.drawPath(taperedRibbon(points, (small_ ? 0.42 : 0.34) * body, 0.03 * body), fill);
    }
}

// Each station adds nine vertices across the body, and neighbouring stations are joined by two
// triangles per cell. Indices are 16-bit: 201 stations make 1809 vertices, well within range.
void DragonPainter::body(canvas::Canvas& canvas, const Path& outline) const {
    const auto& spine = shape_.spine();
    std::vector<QPointF> positions;
    std::vector<Color> colours;
    std::vector<quint16> indices;
    positions.reserve(spine.size() * 9);
    colours.reserve(spine.size() * 9);
    for (size_t k = 0; k < spine.size(); ++k) {
        const DragonStation& st = spine[k];
        const double edge = bellyEdge(st.u);
        for (int j = 0; j <= 8; ++j) {
            // The mesh overhangs the body by 0.15 of the half-width on both sides, so the clip
            // forms the visible edge. Colour and light use the clamped position, since the
            // overhang has no surface of its own.
            const double x = -1.15 + j * 2.3 / 8;
            const double xc = std::clamp(x, -1.0, 1.0);
            const double l = 0.5 * lit(st.normal(), xc) + 0.5;
            positions.push_back(across(st, x));
            // The colour is picked per vertex, so belly and back blend across one cell. At an edge
            // of −0.42 that cell runs from −0.575 to −0.2875, and the line drawn by belly() runs
            // through it.
            colours.push_back(xc < edge ? rampAt(kBelly, l) : rampAt(kBack, l));
        }
        if (k > 0) {
            for (int j = 0; j < 8; ++j) {
                const auto a = quint16(9 * (k - 1) + size_t(j)), b = quint16(9 * k + size_t(j));
                indices.insert(indices.end(), {a, quint16(a + 1), b, quint16(a + 1), quint16(b + 1), b});
            }
        }
    }
    canvas.save();
    canvas.clipPath(outline);
    canvas.drawVertices(canvas::Vertices::make(canvas::VertexMode::Triangles, std::move(positions), {},
                                               std::move(colours), std::move(indices)),
                        canvas::BlendMode::Dst, Paint());
    belly(canvas);
    scales(canvas, false);
    canvas.restore();
    // Drawn after the clip is lifted; inside it the outer half of the stroke would be lost.
    canvas.drawPath(outline, roundLine(std::max(0.45, 0.05 * shape_.body()), 0xB30B3A2D));
}

void DragonPainter::belly(canvas::Canvas& canvas) const {
    const double body = shape_.body(), total = shape_.total();
    const double b = (small_ ? 0.7 : 0.5) * body;
    const Paint plate = roundLine(std::max(0.35, 0.045 * body), 0x995E4310);
    double next = b;
    for (const DragonStation& st : shape_.spine()) {
        // Draws at the first station at or past each multiple of b. The target advances before the
        // thickness test, so skipped plates do not shift the later ones.
        if (total * st.u < next) {
            continue;
        }
        next += b;
        const double e = bellyEdge(st.u);
        if (st.halfWidth < 0.18 * body || e < -0.9) {
            continue;
        }
        // Starts slightly outside the body, so the clip leaves no gap at the inner edge.
        const QPointF from = across(st, -1.05), to = across(st, e);
        const QPointF c = (from + to) / 2 - st.tangent * 0.18 * st.halfWidth;
        Path p;
        p.moveTo(from);
        p.quadraticBezierTo(c.x(), c.y(), to.x(), to.y());
        canvas.drawPath(p, plate);
    }
    std::vector<QPointF> line;
    for (const DragonStation& st : shape_.spine()) {
        const double e = bellyEdge(st.u);
        // The edge never rises again along the body, so the line can stop at the first station
        // where it leaves, near u = 0.85.
        if (e < -1) {
            break;
        }
        line.push_back(across(st, e));
    }
    canvas.drawPath(polyline(line), roundLine(std::max(0.4, 0.05 * body), 0x8C082C22));
}

void DragonPainter::scales(canvas::Canvas& canvas, bool sheen) const {
    const double body = shape_.body(), total = shape_.total();
    const double pitch = (small_ ? 0.62 : 0.42) * body;
    const int rows = small_ ? 2 : 3;
    const Paint outline = roundLine(std::max(0.35, (small_ ? 0.06 : 0.045) * body), 0xCC082C22);
    // Colour 0 is only a starting value; each scale sets its own before drawing.
    Paint highlight = roundLine(std::max(0.3, (small_ ? 0.045 : 0.035) * body), 0);
    if (sheen) {
        highlight.strokeWidth = std::max(0.45, (small_ ? 0.07 : 0.055) * body);
    }
    std::array<QPointF, 9> edge, inner;
    for (int i = 0; i < rows; ++i) {
        // Odd rows start half a pitch later, so the scales are staggered like bricks.
        for (double d = (i % 2 == 0 ? 1 : 1.5) * pitch; d < total - 0.4 * body; d += pitch) {
            const DragonStation& st = shape_.spine()[size_t(stationAt(d))];
            const double hw = st.halfWidth;
            if (hw < 0.16 * body) {
                continue;
            }
            // Rows share the width from the belly edge to the outer edge, or the full width once
            // the belly is gone. At an edge of −0.42, three rows are each about 0.473 wide,
            // centred near −0.18, 0.29 and 0.76.
            const double l0 = std::max(-1.0, bellyEdge(st.u));
            const double m = (1 - l0) / rows;
            const double l = l0 + m * (i + 0.5), q = 0.98 * m / 2;
            const QPointF p = st.point, t = st.tangent, n = st.normal();
            for (int j = 0; j <= 8; ++j) {
                const double a = j * M_PI / 8;
                // A half ellipse across the row, bulging toward the tail. The inner one is
                // narrower, shallower and moved slightly toward the head, so the highlight lies
                // within the outline.
                edge[size_t(j)] = p + n * (l - q * std::cos(a)) * hw - t * 0.95 * pitch * std::sin(a);
                inner[size_t(j)] = p + n * (l - 0.7 * q * std::cos(a)) * hw -
                                   t * (0.72 * 0.95 * pitch * std::sin(a) - 0.06 * pitch);
            }
            const double light = lit(n, l);
            if (sheen) {
                highlight.color =
                    Color::lerp(0x80BDF5DD, 0xFFF2FFF8, std::clamp(0.5 * light + 0.5, 0.0, 1.0));
            } else {
                canvas.drawPath(polyline(edge), outline);
                highlight.color =
                    Color::lerp(0x0046B58C, 0xCC9BE3C4, std::clamp(0.6 * light + 0.5, 0.0, 1.0));
            }
            canvas.drawPath(polyline(inner), highlight);
        }
    }
}

// After the translate and scale, one unit is one head size, for stroke widths as well as
// positions. A width of 0.03 on a head of 18.04 is about 0.54.
void DragonPainter::head(canvas::Canvas& canvas) const {
    const QPointF at = shape_.headAt();
    canvas.save();
    canvas.translate(at.x(), at.y());
    canvas.scale(shape_.head());

    struct Lock {
        double x, y, angle, length, width, bend;
    };
    static constexpr std::array<Lock, 3> kCompactMane = {{{-0.3, -0.4, 3.6, 0.85, 0.3, 0.45},
                                                          {-0.42, -0.1, 3.3, 0.95, 0.32, -0.4},
                                                          {-0.3, 0.2, 2.9, 0.75, 0.28, -0.45}}};
    static constexpr std::array<Lock, 6> kFullMane = {{{-0.22, -0.44, 3.75, 0.8, 0.24, 0.5},
                                                       {-0.38, -0.28, 3.5, 1.0, 0.28, 0.45},
                                                       {-0.46, -0.06, 3.28, 1.05, 0.3, -0.4},
                                                       {-0.42, 0.14, 3.05, 0.95, 0.28, -0.45},
                                                       {-0.26, 0.3, 2.8, 0.8, 0.24, -0.45},
                                                       {-0.02, 0.4, 2.5, 0.62, 0.2, -0.4}}};
    Paint mane = fillPaint();
    const std::span<const Lock> locks =
        small_ ? std::span<const Lock>(kCompactMane) : std::span<const Lock>(kFullMane);
    for (const Lock& lock : locks) {
        std::array<QPointF, 15> points;
        QPointF c(lock.x, lock.y);
        for (int j = 0; j <= 14; ++j) {
            points[size_t(j)] = c;
            // The sine covers 1.4 half turns, so a lock bends fully one way by j = 5, is back to
            // its first heading at j = 10 and curls the other way at the tip.
            c += unitAt(lock.angle + lock.bend * std::sin(j / 14.0 * 1.4 * M_PI)) * lock.length / 14;
        }
        mane.shader =
            Shader::linear(points.front(), points.back(), {0xFF6E140C, 0xFFC23B2C, 0xFFF07A52}, {0, 0.45, 1});
        canvas.drawPath(taperedRibbon(points, lock.width, 0.03), mane);
    }

    Paint horn = fillPaint();
    horn.shader =
        Shader::linear(QPointF(0, -0.4), QPointF(-1, -1), {0xFF8C6A1E, 0xFFE3B65A, 0xFFF8E7B0}, {0, 0.45, 1});
    const std::vector<std::pair<double, double>> horns =
        small_ ? std::vector<std::pair<double, double>>{{-0.1, 1.0}}
               : std::vector<std::pair<double, double>>{{-0.22, 0.85}, {-0.05, 1.0}};
    for (auto [x0, len] : horns) {
        std::array<QPointF, 13> points;
        QPointF c(x0, -0.42);
        for (int j = 0; j <= 12; ++j) {
            points[size_t(j)] = c;
            c += unitAt(-2 - 0.75 * j / 12.0) * len / 12;
        }
        canvas.drawPath(taperedRibbon(points, small_ ? 0.16 : 0.13, 0.03), horn);
        if (!small_) {
            // The seventh of 13 points is the horn's middle; the side branch grows from there and
            // scales with the horn's length.
            const QPointF m = points[6];
            const std::array<QPointF, 3> tine = {m, m + QPointF(-0.06, -0.12) * len,
                                                 m + QPointF(-0.06, -0.26) * len};
            canvas.drawPath(taperedRibbon(tine, 0.07, 0.02), horn);
        }
    }

    Path jaw;
    jaw.moveTo(0.3, 0.06);
    jaw.cubicTo(0.7, 0.14, 1.05, 0.15, 1.3, 0.16);
    jaw.cubicTo(1.38, 0.2, 1.34, 0.3, 1.22, 0.31);
    jaw.cubicTo(0.9, 0.36, 0.55, 0.46, 0.2, 0.48);
    jaw.cubicTo(-0.05, 0.49, -0.3, 0.44, -0.45, 0.3);
    jaw.close();
    Paint fill = fillPaint();
    fill.shader = Shader::linear(QPointF(0.6, 0.12), QPointF(0.5, 0.5), {0xFF2A8E6C, 0xFF1B6B52, 0xFFB08A3A},
                                 {0, 0.62, 1});
    // The jaw goes before the skull, whose lower edge overlaps it.
    canvas.drawPath(jaw, fill);

    Path skull;
    skull.moveTo(-0.55, 0.22);
    skull.cubicTo(-0.62, -0.1, -0.5, -0.4, -0.25, -0.5);
    skull.cubicTo(-0.05, -0.6, 0.18, -0.58, 0.3, -0.45);
    skull.cubicTo(0.45, -0.32, 0.78, -0.3, 1, -0.36);
    skull.cubicTo(1.16, -0.5, 1.46, -0.5, 1.58, -0.26);
    skull.cubicTo(1.66, -0.1, 1.62, 0.06, 1.48, 0.1);
    skull.cubicTo(1.2, 0.14, 0.75, 0.12, 0.42, 0.08);
    skull.cubicTo(0.3, 0.06, 0.24, 0, 0.2, -0.04);
    skull.cubicTo(0.1, 0.12, -0.2, 0.26, -0.55, 0.22);
    skull.close();
    fill.shader = Shader::linear(QPointF(0.1, -0.62), QPointF(0.35, 0.3),
                                 {0xFF7FDDB6, 0xFF2FA37E, 0xFF15604A}, {0, 0.45, 1});
    canvas.drawPath(skull, fill);

    Paint line = roundLine(small_ ? 0.05 : 0.03, 0xE60B3A2D);
    if (!small_) {
        Path fang;
        fang.moveTo(1.12, 0.12);
        fang.quadraticBezierTo(1.17, 0.22, 1.2, 0.27);
        fang.quadraticBezierTo(1.23, 0.2, 1.26, 0.11);
        fang.close();
        Paint ivory = fillPaint();
        ivory.color = 0xFFF6F0DE;
        canvas.drawPath(fang, ivory);
    }
    Path mouth;
    // Repeats the skull's lower front edge, point for point; change both together or the mouth
    // line leaves the edge.
    mouth.moveTo(1.48, 0.1);
    mouth.cubicTo(1.2, 0.14, 0.75, 0.12, 0.42, 0.08);
    mouth.cubicTo(0.3, 0.06, 0.24, 0, 0.2, -0.04);
    canvas.drawPath(mouth, line);
    canvas.drawArc(QRectF(1.4 - 0.075, -0.24 - 0.075, 0.15, 0.15), -0.4, 4.4, false, line);

    Path brow;
    brow.moveTo(0.5, -0.29);
    brow.cubicTo(0.8, -0.27, 1.05, -0.3, 1.24, -0.36);
    canvas.drawPath(brow, roundLine(small_ ? 0.05 : 0.035, 0x59C9F7E4));
    Path ridge;
    ridge.moveTo(-0.18, -0.36);
    ridge.cubicTo(-0.05, -0.5, 0.2, -0.5, 0.34, -0.36);
    canvas.drawPath(ridge, roundLine(small_ ? 0.11 : 0.08, 0xFF1E7A5C));
    canvas.drawPath(ridge.shifted(QPointF(-0.01, -0.035)), roundLine(small_ ? 0.05 : 0.035, 0xCCB7F0D8));
    if (!small_) {
        Path cheek;
        cheek.moveTo(-0.34, 0.2);
        cheek.cubicTo(-0.24, 0.06, -0.06, 0.04, -0.02, 0.14);
        cheek.cubicTo(0, 0.2, -0.08, 0.23, -0.13, 0.18);
        canvas.drawPath(cheek, roundLine(0.03, 0xB30B3A2D));
    }

    // Converts the eye from avatar coordinates back to head units, so the picture keeps to the
    // position and size the shape reports. It comes out as (0.1, −0.25).
    const QPointF e0 = (shape_.eye() - shape_.headAt()) / shape_.head();
    const double e = shape_.eyeSize() / shape_.head();
    auto oval = [&](double w, double h) { return QRectF(e0.x() - w / 2, e0.y() - h / 2, w, h); };
    Paint flat = fillPaint();
    // Layered from the back: dark socket, iris, slit pupil, then the glint. The one flat paint is
    // recoloured between them.
    flat.color = 0xFF0B2A20;
    canvas.drawOval(oval(2.3 * e, 1.8 * e), flat);
    Paint iris = fillPaint();
    iris.shader = Shader::radial(e0 + QPointF(0.15 * e, 0.2 * e), e, {0xFFFFEFA8, 0xFFE8AC32, 0xFF9A5A10},
                                 {0, 0.55, 1});
    canvas.drawOval(oval(1.95 * e, 1.5 * e), iris);
    flat.color = 0xFF140A04;
    canvas.drawOval(oval(0.36 * e, 1.3 * e), flat);
    flat.color = 0xF2FFFFFF;
    canvas.drawCircle(e0 + QPointF(-0.4 * e, -0.3 * e), 0.24 * e, flat);

    line.strokeWidth = small_ ? 0.045 : 0.03;
    line.color = 0xB30B3A2D;
    // The contours come last, so later fills do not cover them.
    canvas.drawPath(skull, line);
    canvas.drawPath(jaw, line);
    canvas.restore();
}

}  // namespace zt::cosmetics
