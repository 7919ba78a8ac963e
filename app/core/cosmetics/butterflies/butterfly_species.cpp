/*
 * Paints the wings of four butterfly species in code and records them as pictures. Each wing is a
 * closed outline about one unit long with its root near the origin, and WingPainter places bands,
 * veins and spots by their fraction of the way round that outline. wingPicture runs a species'
 * paint function under a clip to the outline, and build gathers the four pictures of a species
 * with its colours and numbers. In flat mode each piece is also turned into filled polygons and
 * kept as a WingShape, whose gradient is looked up by shader address. Species tables are held per
 * thread, while the gradient lookup is shared under a lock.
 */
#include "core/cosmetics/butterflies/butterfly_species.h"

#include <QMutex>
#include <algorithm>
#include <cmath>
#include <map>

#include "core/cosmetics/bubble_decorations.h"
#include "core/cosmetics/cosmetic_art.h"

namespace zt::cosmetics::butterflies {

namespace {

using canvas::Color;
using canvas::Path;

// One curve of an outline: two control points and an end. Its start is implied, being the end of
// the segment before it or the start point given to outlineOf.
struct Cubic {
    QPointF c1, c2, end;
};

// The closing edge is a straight line from the last segment's end back to `start`, so it needs no
// segment of its own. In foreRounded that is the short root edge from (0.04, 0.09) to (0.03,
// -0.05).
Path outlineOf(QPointF start, std::initializer_list<Cubic> segments) {
    Path p;
    p.moveTo(start);
    for (const Cubic& s : segments) {
        p.cubicTo(s.c1.x(), s.c1.y(), s.c2.x(), s.c2.y(), s.end.x(), s.end.y());
    }
    p.close();
    return p;
}

canvas::Paint plain(Color colour) {
    canvas::Paint p;
    p.color = colour;
    return p;
}

canvas::Paint roundStroke(Color colour, double width) {
    canvas::Paint p = canvas::Paint::stroke(width, colour);
    p.strokeCap = canvas::StrokeCap::Round;
    return p;
}

// `path` flattened (flattenedPath) to within 1/4000 of the wing's length, then its runs of corners
// that stay within 1/20000 of the straight line between their ends dropped: a small fraction of a
// pixel of a scene's largest wing (under 200 device pixels). A stroke's outline rounds every corner
// of the flattened edge it follows with a small arc, which flattening cuts into many short lines.
Path flattened(const Path& path) {
    constexpr double kStraight = 5e-5;
    const QList<QPolygonF> contours = flattenedPath(path, 2.5e-4).qpath().toSubpathPolygons();
    QPainterPath out;
    // A new QPainterPath starts with the odd-even rule, so the source's rule is carried over.
    // Without this, overlapping parts of a stroke's outline could turn into holes.
    out.setFillRule(path.qpath().fillRule());
    QPolygonF kept;
    for (const QPolygonF& contour : contours) {
        if (contour.size() < 2) {
            continue;
        }
        kept.clear();
        kept << contour[0];
        int anchor = 0;
        // Tells whether every corner strictly between two others lies close to the line through
        // them. The cross product divided by the line's length gives the perpendicular distance.
        // When both ends coincide there is no line, so the plain distance from that point is used,
        // which also avoids dividing by zero.
        const auto straight = [&](int from, int to) {
            const QPointF a = contour[from];
            const QPointF d = contour[to] - a;
            const double length = std::hypot(d.x(), d.y());
            for (int i = from + 1; i < to; ++i) {
                const QPointF q = contour[i] - a;
                const double off = length > 0 ? std::abs(q.x() * d.y() - q.y() * d.x()) / length
                                              : std::hypot(q.x(), q.y());
                if (off > kStraight) {
                    return false;
                }
            }
            return true;
        };
        // Greedy walk: the run from `anchor` grows until some corner in it strays too far, then
        // the corner before `end` is kept and starts the next run. If the run 0 to 4 fails, corner
        // 3 is kept and the next test is 3 to 5. Neighbouring corners need no test, having nothing
        // between them.
        for (int end = 2; end < contour.size(); ++end) {
            if (!straight(anchor, end)) {
                anchor = end - 1;
                kept << contour[anchor];
            }
        }
        // The loop only keeps corners it has passed, so the final one is added here. A contour of
        // two points skips the loop and keeps both.
        kept << contour.back();
        out.addPolygon(kept);
        out.closeSubpath();
    }
    return Path(out);
}

}  // namespace

// ---- Gradient geometry ----

namespace {

// The species tables are built separately on each thread, yet they all register their shaders in
// the one map, so every access to specs() has to hold this lock.
QMutex& specLock() {
    static QMutex lock;
    return lock;
}

// Every shader the three makers below made, by address (a freed one's entry is overwritten when the
// address is reused by a new one of theirs, and only theirs are looked up).
std::map<const canvas::Shader*, std::unique_ptr<GradientSpec>>& specs() {
    static std::map<const canvas::Shader*, std::unique_ptr<GradientSpec>> kept;
    return kept;
}

// Files the spec under the shader's address and hands the same shader back, so a maker can wrap
// its return value in this call. Assigning through the index replaces whatever an earlier shader
// left at that address.
ShaderRef kept(ShaderRef shader, GradientSpec spec) {
    const QMutexLocker locked(&specLock());
    specs()[shader.get()] = std::make_unique<GradientSpec>(std::move(spec));
    return shader;
}

}  // namespace

// Returns null for a null shader or one the makers did not register. The spec sits in its own
// allocation, so the pointer stays good after the lock is released and while the map grows. It is
// replaced only when a new shader takes the same address, so the shader must stay alive as long as
// the pointer is used.
const GradientSpec* gradientSpecOf(const canvas::Shader* shader) {
    const QMutexLocker locked(&specLock());
    const auto it = specs().find(shader);
    return it == specs().end() ? nullptr : it->second.get();
}

// ---- The painter ----

WingPainter::WingPainter(canvas::Canvas& canvas, const Path& outline, bool flat)
    : canvas_(canvas), outline_(outline), measure_(outline), flat_(flat) {
    // Only the first contour is measured, so fractions refer to that one alone. contour_ points
    // into measure_'s own list. An outline with no contour skips this, and part, at and inside
    // test contour_ before using it.
    if (!measure_.contours().empty()) {
        contour_ = &measure_.contours().front();
        length_ = contour_->length();
    }
}

// The list stays the caller's and must outlive the drawing. Null turns keeping off. `clipped` is
// copied into each shape kept from here on, telling pieces painted under the wing's clip from the
// edge line painted after it.
void WingPainter::keepShapes(std::vector<WingShape>* shapes, bool clipped) {
    shapes_ = shapes;
    clipped_ = clipped;
}

// Draws the path and, when a list was given, appends the same piece to it, so the list's order is
// the painting order and later shapes cover earlier ones. Callers pass a path that is already
// flattened, which keeps the drawn path and the kept polygons in step.
void WingPainter::drawFlat(const Path& path, const canvas::Paint& paint) {
    canvas_.drawPath(path, paint);
    if (!shapes_) {
        return;
    }
    WingShape shape;
    for (const QPolygonF& polygon : path.qpath().toSubpathPolygons()) {
        shape.polygons.emplace_back(polygon.begin(), polygon.end());
    }
    shape.colour = paint.color;
    shape.gradient = paint.shader ? gradientSpecOf(paint.shader.get()) : nullptr;
    shape.clipped = clipped_;
    // Kept with the polygons because they alone don't say whether overlapping contours fill or cut
    // holes.
    shape.evenOdd = path.fillType() == canvas::FillType::EvenOdd;
    shapes_->push_back(std::move(shape));
}

// Outside flat mode the canvas gets the curves as they are. In flat mode a stroke goes through
// strokeAsFill and a fill is flattened directly, so both end in drawFlat.
void WingPainter::draw(const Path& path, const canvas::Paint& paint) {
    if (!flat_) {
        canvas_.drawPath(path, paint);
        return;
    }
    if (paint.style == canvas::PaintStyle::Stroke) {
        strokeAsFill(path, paint);
        return;
    }
    drawFlat(flattened(path), paint);
}

// Replaces a stroke by the filled shape it would cover, in both modes. The outline is worked out
// from the original paint, which still holds the width, cap and join, while the copy with Fill
// style carries the colour and shader over.
void WingPainter::strokeAsFill(const Path& path, const canvas::Paint& paint) {
    canvas::Paint fill = paint;
    fill.style = canvas::PaintStyle::Fill;
    const Path outline = strokeOutlineOf(path, paint);
    if (flat_) {
        drawFlat(flattened(outline), fill);
    } else {
        canvas_.drawPath(outline, fill);
    }
}

// Flat mode builds a path first, because only pieces that pass through drawFlat are kept as
// shapes. line and eye branch for the same reason.
void WingPainter::circle(QPointF centre, double radius, const canvas::Paint& paint) {
    if (!flat_) {
        canvas_.drawCircle(centre, radius, paint);
        return;
    }
    Path path;
    path.addCircle(centre, radius);
    draw(path, paint);
}

void WingPainter::line(QPointF from, QPointF to, const canvas::Paint& paint) {
    if (!flat_) {
        canvas_.drawLine(from, to, paint);
        return;
    }
    Path path;
    path.moveTo(from);
    path.lineTo(to);
    strokeAsFill(path, paint);
}

void WingPainter::fill(const ShaderRef& shader) {
    canvas::Paint p;
    p.shader = shader;
    draw(outline_, p);
}

// `from` and `to` are fractions of the contour's length, turned into distances for extractPath.
// The stretch runs forward from the outline's start point, so a band crossing that point needs two
// calls.
Path WingPainter::part(double from, double to) const {
    return contour_ ? contour_->extractPath(from * length_, to * length_) : Path();
}

// The stroke is centred on the wing's edge, so it is made twice as wide as asked and the clip set
// in wingPicture removes the outer half. A width of 0.05 strokes 0.1 and leaves 0.05 showing
// inside the edge.
void WingPainter::band(Color colour, double from, double to, double width) {
    canvas::Paint p = canvas::Paint::stroke(2 * width, colour);
    p.strokeJoin = canvas::StrokeJoin::Round;
    strokeAsFill(part(from, to), p);
}

// Fractions outside 0 to 1 are clamped to the ends of the contour. An empty outline gives the
// origin.
QPointF WingPainter::at(double fraction) const {
    if (!contour_) {
        return {};
    }
    const auto tangent = contour_->tangentForOffset(std::clamp(fraction, 0.0, 1.0) * length_);
    return tangent ? tangent->position : QPointF();
}

QPointF WingPainter::inside(double fraction, double inset) const {
    if (!contour_) {
        return {};
    }
    const auto tangent = contour_->tangentForOffset(std::clamp(fraction, 0.0, 1.0) * length_);
    if (!tangent) {
        return {};
    }
    // The tangent turned a quarter circle: a direction of (1, 0) gives (0, 1). Which side that is
    // depends on the way the outline runs, so the point is tested against the outline and the
    // opposite side is taken if it falls outside. Only the first side is tested.
    const QPointF n(-tangent->vector.y(), tangent->vector.x());
    const QPointF in = tangent->position + n * inset;
    return outline_.contains(in) ? in : tangent->position - n * inset;
}

void WingPainter::spots(std::initializer_list<double> ats, Color colour, double inset, double radius) {
    const canvas::Paint p = plain(colour);
    // Recorded as paths: a circle drawn is built into a path on every replay, the path only once.
    for (double a : ats) {
        Path spot;
        spot.addCircle(inside(a, inset), radius);
        draw(spot, p);
    }
}

// Rings are full ovals painted in the order given, so they must be listed from the largest to the
// smallest or a later one hides those before it. `squash` scales the height only: radius 0.17 with
// 0.9 gives an oval 0.34 wide and 0.306 high.
void WingPainter::eye(QPointF centre, std::initializer_list<std::pair<double, Color>> rings, double squash) {
    for (const auto& [radius, colour] : rings) {
        const QRectF oval(centre.x() - radius, centre.y() - radius * squash, 2 * radius, 2 * radius * squash);
        if (flat_) {
            Path path;
            path.addOval(oval);
            draw(path, plain(colour));
        } else {
            canvas_.drawOval(oval, plain(colour));
        }
    }
}

// Each vein is a quadratic curve from `origin` to a point on the edge, its control point moved
// sideways from the middle by `bow`. The curve itself bends half as far, so 0.06 bows it by 0.03.
// A negative bow would bend it the other way.
void WingPainter::veins(QPointF origin, std::initializer_list<double> ats, Color colour, double width,
                        double bow) {
    Path path;
    for (double a : ats) {
        const QPointF p = at(a);
        const QPointF d = p - origin;
        // The tiny addition keeps the division below defined when the edge point falls on the
        // origin.
        const double l = std::hypot(d.x(), d.y()) + 1e-9;
        const QPointF side = QPointF(-d.y(), d.x()) / l;
        const QPointF control = (origin + p) / 2 + side * bow;
        path.moveTo(origin);
        path.quadraticBezierTo(control.x(), control.y(), p.x(), p.y());
    }
    // All veins share one path and are filled in one go, so a translucent colour such as morpho's
    // is not laid down again for each vein where they meet at the origin.
    strokeAsFill(path, roundStroke(colour, width));
}

void WingPainter::outline() {
    strokeAsFill(outline_, canvas::Paint::stroke(0.018, 0x88140C08));
}

// ---- Outlines ----

Path foreRounded() {
    // y grows downwards, so negative y is the front. The outline starts at the root and runs along
    // the front edge to the tip, down the outer edge and back along the rear. The fractions in the
    // species' patterns count from this start in this direction, so moving the start, reversing
    // the order or reshaping an edge shifts their bands and spots.
    return outlineOf({0.03, -0.05}, {{{0.25, -0.22}, {0.6, -0.47}, {0.88, -0.52}},
                                     {{1, -0.54}, {1.03, -0.42}, {0.97, -0.32}},
                                     {{0.9, -0.14}, {0.78, 0.04}, {0.66, 0.15}},
                                     {{0.46, 0.19}, {0.2, 0.14}, {0.04, 0.09}}});
}

Path forePointed() {
    return outlineOf({0.03, -0.05}, {{{0.28, -0.24}, {0.66, -0.5}, {1, -0.55}},
                                     {{1.03, -0.55}, {1.03, -0.5}, {1, -0.46}},
                                     {{0.88, -0.24}, {0.74, 0.02}, {0.6, 0.16}},
                                     {{0.42, 0.18}, {0.2, 0.13}, {0.04, 0.09}}});
}

Path foreBroad() {
    return outlineOf({0.03, -0.06}, {{{0.24, -0.3}, {0.56, -0.55}, {0.86, -0.6}},
                                     {{0.98, -0.62}, {1.03, -0.5}, {0.99, -0.38}},
                                     {{0.93, -0.2}, {0.9, 0}, {0.78, 0.17}},
                                     {{0.55, 0.23}, {0.22, 0.16}, {0.04, 0.1}}});
}

Path hindRounded() {
    return outlineOf({0.03, -0.01}, {{{0.3, -0.04}, {0.6, 0}, {0.73, 0.15}},
                                     {{0.86, 0.32}, {0.74, 0.6}, {0.52, 0.67}},
                                     {{0.35, 0.72}, {0.17, 0.62}, {0.1, 0.49}},
                                     {{0.05, 0.38}, {0.03, 0.2}, {0.03, 0.08}}});
}

Path hindBroad() {
    return outlineOf({0.03, -0.02}, {{{0.34, -0.06}, {0.7, 0.02}, {0.84, 0.2}},
                                     {{0.95, 0.38}, {0.83, 0.68}, {0.58, 0.76}},
                                     {{0.38, 0.82}, {0.18, 0.7}, {0.1, 0.54}},
                                     {{0.05, 0.42}, {0.03, 0.22}, {0.03, 0.08}}});
}

Path hindTailed() {
    // The third to fifth segments make the tail: out from (0.52, 0.6) to (0.46, 0.98), round its
    // end, and back up to (0.36, 0.66). They add to the outline's length, so fractions here don't
    // match the same places on hindRounded.
    return outlineOf({0.03, -0.01}, {{{0.3, -0.04}, {0.58, 0}, {0.7, 0.14}},
                                     {{0.8, 0.28}, {0.66, 0.5}, {0.52, 0.6}},
                                     {{0.5, 0.74}, {0.5, 0.9}, {0.46, 0.98}},
                                     {{0.43, 1.02}, {0.39, 1}, {0.39, 0.95}},
                                     {{0.39, 0.84}, {0.4, 0.72}, {0.36, 0.66}},
                                     {{0.24, 0.66}, {0.14, 0.58}, {0.09, 0.48}},
                                     {{0.05, 0.38}, {0.03, 0.2}, {0.03, 0.08}}});
}

Path hindScalloped() {
    Path p;
    p.moveTo(0.03, -0.01);
    p.cubicTo(0.3, -0.04, 0.58, 0, 0.72, 0.14);
    // The first point repeats the end of the curve above, since each scallop needs its start, and
    // the last is where the closing curve begins.
    const QPointF points[] = {{0.72, 0.14}, {0.76, 0.3},  {0.72, 0.45}, {0.62, 0.58},
                              {0.48, 0.65}, {0.32, 0.64}, {0.18, 0.56}};
    for (size_t i = 1; i < std::size(points); ++i) {
        const QPointF a = points[i - 1];
        const QPointF b = points[i];
        // Pushes the control point outwards from the chord's middle by 0.28 of the chord's length.
        // For the first pair the chord is (0.04, 0.16), so the middle (0.74, 0.22) moves by about
        // (0.045, -0.011). The sign relies on the points running clockwise on screen; in the other
        // order the scallops would bite into the wing.
        const QPointF c = (a + b) / 2 + 0.28 * QPointF(b.y() - a.y(), -(b.x() - a.x()));
        p.quadraticBezierTo(c.x(), c.y(), b.x(), b.y());
    }
    p.cubicTo(0.1, 0.46, 0.04, 0.24, 0.03, 0.08);
    p.close();
    return p;
}

// ---- Shaders and recording ----

ShaderRef radial(QPointF centre, std::vector<Color> colours, double radius, std::vector<double> stops) {
    // The spec copies the colours and stops before the next line moves them into the shader. A
    // radial spec has no second point, so the centre fills both places.
    GradientSpec spec{true, centre, centre, radius, colours, stops};
    return kept(canvas::Shader::radial(centre, radius, std::move(colours), std::move(stops)), std::move(spec));
}

ShaderRef linear(QPointF to, std::vector<Color> colours) {
    GradientSpec spec{false, QPointF(0, 0), to, 0, colours, {}};
    return kept(canvas::Shader::linear(QPointF(0, 0), to, std::move(colours)), std::move(spec));
}

ShaderRef sheenOf(Color colour) {
    // The tint is strongest at 0.55 of the run and fades to either side, to 0.35 opacity at the
    // start and 0.5 at the end. The spec below must repeat the same points and stops as the
    // shader, as nothing ties the two together.
    std::vector<Color> colours = {colour.withOpacity(0.35), colour, colour.withOpacity(0.5)};
    GradientSpec spec{false, QPointF(0, 0), QPointF(1, 0), 0, colours, {0, 0.55, 1}};
    return kept(canvas::Shader::linear(QPointF(0, 0), QPointF(1, 0), std::move(colours), {0, 0.55, 1}),
                std::move(spec));
}

// Records one side of one wing: the pattern under the clip, then the edge line over it. Both
// painters append to the same `shapes` list, so the edge line is its last entry. `shapes` is
// filled only in flat mode, because the other drawing routes don't keep anything.
canvas::Picture wingPicture(const Path& outline, const std::function<void(WingPainter&)>& painter, bool flat,
                            std::vector<WingShape>* shapes) {
    canvas::PictureRecorder recorder;
    canvas::Canvas& c = recorder.beginRecording();
    c.save();
    // The clip keeps its curves: QPainter flattens a clip in device space, coarser than a fill, and the
    // wing's edge pixels follow that.
    c.clipPath(outline, canvas::ClipOp::Intersect, true);
    {
        WingPainter wing(c, outline, flat);
        wing.keepShapes(shapes, true);
        painter(wing);
    }
    // The clip has to go before the edge line is drawn, as that stroke is centred on the outline
    // and would otherwise lose its outer half.
    c.restore();
    WingPainter edge(c, outline, flat);
    edge.keepShapes(shapes, false);
    edge.outline();
    return recorder.endRecording();
}

// ---- The species ----

namespace {

using Painter = std::function<void(WingPainter&, bool top)>;

Species build(bool flat, Path fore, Path hind, const Painter& forePaint, const Painter& hindPaint, Color tint,
              Color body, Color fur, Color shade, double iridescence, double size, double beatRate) {
    Species s;
    // Gives the shape list for one picture, or null outside flat mode. The index fixes the order:
    // 0 fore top, 1 fore under, 2 hind top, 3 hind under. Code reading `shapes` has to use the
    // same order.
    const auto keep = [&](int i) { return flat ? &s.shapes[size_t(i)] : nullptr; };
    s.foreTop = wingPicture(fore, [&](WingPainter& w) { forePaint(w, true); }, flat, keep(0));
    s.foreUnder = wingPicture(fore, [&](WingPainter& w) { forePaint(w, false); }, flat, keep(1));
    s.hindTop = wingPicture(hind, [&](WingPainter& w) { hindPaint(w, true); }, flat, keep(2));
    s.hindUnder = wingPicture(hind, [&](WingPainter& w) { hindPaint(w, false); }, flat, keep(3));
    if (flat) {
        // The clips stay curved, matching the curved clip used inside wingPicture, while forePath
        // and hindPath below become polygons in flat mode.
        s.foreClip = fore;
        s.hindClip = hind;
    }
    s.forePath = flat ? flattened(fore) : std::move(fore);
    s.hindPath = flat ? flattened(hind) : std::move(hind);
    if (flat) {
        for (const QPolygonF& polygon : s.forePath.qpath().toSubpathPolygons()) {
            s.forePolygons.emplace_back(polygon.begin(), polygon.end());
        }
        for (const QPolygonF& polygon : s.hindPath.qpath().toSubpathPolygons()) {
            s.hindPolygons.emplace_back(polygon.begin(), polygon.end());
        }
    }
    s.sheen = sheenOf(tint);
    s.body = body;
    s.fur = fur;
    s.shade = shade;
    s.iridescence = iridescence;
    s.size = size;
    s.beatRate = beatRate;
    return s;
}

Species monarch(bool flat) {
    const Color ink = 0xFF16100C;
    const Color white = 0xFFFFF8EC;
    auto fore = [=](WingPainter& w, bool top) {
        w.fill(radial({0.55, 0.45},
                      top ? std::vector<Color>{0xFFFFA23A, 0xFFF07A12, 0xFFC0520A}
                          : std::vector<Color>{0xFFFFB85C, 0xFFF59A3A, 0xFFD27A2C},
                      0.75));
        // Painted straight after the ground colour so that the veins, bands and spots still lie on
        // top of this paler tip.
        if (!top) {
            w.circle({0.92, -0.45}, 0.28, plain(0xFFE8B774));
        }
        w.veins({0.1, 0.02}, {0.3, 0.36, 0.42, 0.5, 0.58, 0.64, 0.7}, ink, 0.026, 0.06);
        w.veins({0.45, -0.12}, {0.46, 0.55}, ink, 0.022, 0.06);
        // Three bands with touching fractions form one dark margin: narrow along the front, wide
        // around the tip and outer edge, narrow along the rear.
        w.band(ink, 0, 0.3, 0.05);
        w.band(ink, 0.3, 0.75, 0.13);
        w.band(ink, 0.75, 1, 0.06);
        w.spots({0.33, 0.37}, 0xFFFFC98A, 0.11, 0.028);
        // With inset 0.045 and radius 0.014 these lie between 0.031 and 0.059 from the edge, well
        // within the dark band of width 0.13. Narrowing that band would put the spots on the
        // orange.
        w.spots({0.41, 0.45, 0.49, 0.53, 0.57, 0.61, 0.65, 0.69}, white, 0.045, 0.014);
        w.spots({0.44, 0.5, 0.56, 0.62}, white, 0.1, 0.017);
        w.spots({0.24, 0.28}, white, 0.11, 0.024);
    };
    auto hind = [=](WingPainter& w, bool top) {
        w.fill(radial({0.5, 0.4},
                      top ? std::vector<Color>{0xFFFFA63E, 0xFFEE7812, 0xFFBF500A}
                          : std::vector<Color>{0xFFF7D08A, 0xFFEFBE6E, 0xFFD9A052},
                      0.7));
        w.veins({0.06, 0.06}, {0.28, 0.36, 0.44, 0.52, 0.6, 0.68}, ink, top ? 0.026 : 0.034, 0.05);
        w.band(ink, 0.2, 0.9, 0.1);
        w.band(ink, 0.85, 1, 0.05);
        w.spots({0.32, 0.37, 0.42, 0.47, 0.52, 0.57, 0.62, 0.67, 0.72}, white, 0.035, 0.013);
        w.spots({0.34, 0.44, 0.54, 0.64}, white, 0.075, 0.015);
    };
    return build(flat, foreRounded(), hindRounded(), fore, hind, 0xFFFFE2B0, 0xFF16100C, 0xFF3A2A22, 0xFF1A1014, 0,
                 1.0, 4.6);
}

Species morpho(bool flat) {
    const std::vector<Color> blue = {0xFF3CB4FF, 0xFF1570E8, 0xFF0A3A9E};
    const std::vector<double> blueStops = {0, 0.55, 1};
    const Color vein = 0x5506205A;
    const Color edge = 0xFF0B0E1C;
    // The underside is shared by both wings and differs only in where the eyes go. It paints the
    // whole wing itself, so the callers return right after it.
    auto under = [](WingPainter& w, std::initializer_list<QPointF> eyes) {
        w.fill(linear({1, 0.3}, {0xFF4A3322, 0xFF7A5A3A, 0xFF94744E}));
        Path streaks;
        streaks.moveTo(0.3, -0.5);
        streaks.cubicTo(0.45, -0.2, 0.3, 0.1, 0.45, 0.4);
        streaks.moveTo(0.62, -0.6);
        streaks.cubicTo(0.72, -0.2, 0.6, 0.2, 0.7, 0.6);
        w.draw(streaks, canvas::Paint::stroke(0.035, 0x55E8D2A8));
        for (QPointF e : eyes) {
            w.eye(e, {{0.085, 0xFFE9C66A}, {0.066, 0xFF2A160C}, {0.045, 0xFFB8733A}, {0.018, 0xFFFFF3DA}});
        }
        w.band(0xFF2E1E14, 0, 1, 0.03);
    };
    auto fore = [=](WingPainter& w, bool top) {
        if (!top) {
            under(w, {{0.55, -0.28}, {0.7, -0.05}});
            return;
        }
        w.fill(radial({0.35, 0.55}, blue, 0.8, blueStops));
        w.veins({0.08, 0.02}, {0.4, 0.46, 0.52, 0.58, 0.64, 0.7}, vein, 0.02, 0.06);
        // The bands overlap from 0.3 to 0.34, so no gap shows where the width jumps from 0.1 to
        // 0.2 at the tip.
        w.band(edge, 0, 0.34, 0.1);
        w.band(edge, 0.3, 0.46, 0.2);
        w.band(edge, 0.46, 0.72, 0.07);
        w.spots({0.3, 0.34, 0.38, 0.42}, 0xFFEAF6FF, 0.1, 0.026);
    };
    auto hind = [=](WingPainter& w, bool top) {
        if (!top) {
            under(w, {{0.42, 0.2}, {0.58, 0.36}, {0.46, 0.56}});
            return;
        }
        w.fill(radial({0.4, 0.4}, blue, 0.75, blueStops));
        w.veins({0.06, 0.06}, {0.3, 0.38, 0.46, 0.54, 0.62, 0.7}, vein, 0.02, 0.06);
        w.band(edge, 0.2, 0.9, 0.05);
        w.spots({0.36, 0.46, 0.56, 0.66}, 0xFFBFE6FF, 0.05, 0.016);
    };
    return build(flat, foreBroad(), hindBroad(), fore, hind, 0xFF7FE6FF, 0xFF221A16, 0xFF4A3C34, 0xFF04103A, 1, 1.2,
                 3.4);
}

Species swallowtail(bool flat) {
    const Color ink = 0xFF15120E;
    auto ramp = [](bool top) {
        return top ? std::vector<Color>{0xFFFFE673, 0xFFF7CF34, 0xFFE0AE1C}
                   : std::vector<Color>{0xFFFFF1A8, 0xFFF8DE78, 0xFFE8C45A};
    };
    auto spot = [](bool top) { return top ? Color(0xFFF7CF34) : Color(0xFFFFE78A); };
    auto fore = [=](WingPainter& w, bool top) {
        w.fill(radial({0.4, 0.5}, ramp(top), 0.8));
        const struct {
            double at, length, width;
        } stripes[] = {{0.05, 0.3, 0.07}, {0.12, 0.34, 0.075}, {0.2, 0.22, 0.06}, {0.27, 0.17, 0.05}};
        for (const auto& s : stripes) {
            const QPointF p = w.at(s.at);
            const QPointF d = w.inside(s.at, 1) - p;
            const double l = std::hypot(d.x(), d.y());
            const QPointF end = l > 0 ? p + d / l * s.length : p;
            w.line(p, end, roundStroke(ink, s.width));
        }
        w.veins({0.1, 0.02}, {0.34, 0.42, 0.5, 0.58, 0.66}, ink, 0.02, 0.06);
        w.band(ink, 0, 0.3, 0.035);
        w.band(ink, 0.3, 0.74, 0.12);
        w.band(ink, 0.74, 1, 0.035);
        w.spots({0.4, 0.46, 0.52, 0.58, 0.64, 0.7}, spot(top), 0.07, 0.02);
    };
    auto hind = [=](WingPainter& w, bool top) {
        w.fill(radial({0.35, 0.35}, ramp(top), 0.8));
        w.line({0.02, 0.2}, {0.26, 0.56}, roundStroke(ink, 0.08));
        w.veins({0.06, 0.06}, {0.24, 0.32, 0.4, 0.5}, ink, 0.02, 0.06);
        w.band(ink, 0.16, 0.86, 0.17);
        w.band(ink, 0.86, 1, 0.06);
        // These spots and the next row share the 0.17 band without touching. This row covers 0.102
        // to 0.158 from the edge and the next 0.024 to 0.076.
        w.spots({0.25, 0.3, 0.35, 0.47, 0.52, 0.56, 0.64, 0.7}, top ? Color(0x996FA8FF) : Color(0xCC5E8CE0),
                0.13, 0.028);
        w.spots({0.2, 0.25, 0.3, 0.36, 0.64, 0.7, 0.75}, spot(top), 0.05, 0.026);
        w.spots({0.78}, 0xFFFF8A2A, 0.09, 0.04);
    };
    return build(flat, forePointed(), hindTailed(), fore, hind, 0xFFFFF6C8, 0xFF15120E, 0xFF6A5A2A, 0xFF1A1014, 0,
                 1.1, 4.2);
}

Species peacock(bool flat) {
    const Color rim = 0xFF3A1E18;
    auto under = [](WingPainter& w) {
        w.fill(linear({1, 0.4}, {0xFF1A1310, 0xFF2E231C, 0xFF3C2E24}));
        Path streaks;
        // Nine streaks at x from 0.12 to 0.92. They run from y -0.6 to 0.8, past the ends of both
        // the fore and the hind wing, so one set serves either and the clip trims the rest.
        for (int i = 0; i < 9; ++i) {
            const double x = 0.12 + 0.1 * i;
            streaks.moveTo(x, -0.6);
            streaks.cubicTo(x + 0.05, -0.2, x - 0.04, 0.2, x + 0.03, 0.8);
        }
        w.draw(streaks, canvas::Paint::stroke(0.012, 0x40A08A70));
        w.band(0xFF0E0A08, 0, 1, 0.04);
    };
    auto fore = [=](WingPainter& w, bool top) {
        if (!top) {
            under(w);
            return;
        }
        w.fill(radial({0.55, 0.5}, {0xFFD2402C, 0xFFB02A1C, 0xFF6A1A12}, 0.8, {0, 0.6, 1}));
        canvas::Paint dusk;
        // Both stops have the same red, green and blue and differ only in alpha, so the shading
        // fades out without changing hue.
        dusk.shader = radial({0.5, 0.5}, {0xCC2A1410, 0x002A1410}, 0.5);
        w.circle({0, 0}, 0.22, dusk);
        for (double a : {0.1, 0.17, 0.24}) {
            w.circle(w.inside(a, 0.03), 0.05, plain(0xFF1A100C));
        }
        // Each pale spot sits midway between two of the dark patches above: 0.135 between 0.1 and
        // 0.17, 0.205 between 0.17 and 0.24. Move the two lists together.
        w.spots({0.135, 0.205}, 0xFFF2DDA0, 0.03, 0.03);
        w.eye({0.74, -0.3},
              {{0.17, 0xFFF1DB94},
               {0.12, 0xFF7C3A2E},
               {0.1, 0xFF6E8CE0},
               {0.065, 0xFF1A1016},
               {0.035, 0xFF8FA6F0}},
              0.9);
        w.band(rim, 0.3, 0.76, 0.05);
    };
    auto hind = [=](WingPainter& w, bool top) {
        if (!top) {
            under(w);
            return;
        }
        w.fill(radial({0.5, 0.45}, {0xFFC8382A, 0xFFA0261A, 0xFF5E1810}, 0.75, {0, 0.6, 1}));
        canvas::Paint dusk;
        dusk.shader = radial({0.5, 0.5}, {0xDD2A1410, 0x002A1410}, 0.5);
        w.circle({0.02, 0.2}, 0.3, dusk);
        w.eye({0.5, 0.36}, {{0.2, 0xFF8C8276}, {0.16, 0xFF14100E}, {0.12, 0xFF3C4E9A}, {0.08, 0xFF0E0A0C}});
        // These dots come after the eye because its innermost disc, radius 0.08, would cover them.
        // Their centres are all within about 0.072 of the eye's centre.
        for (QPointF p : {QPointF(0.46, 0.3), QPointF(0.55, 0.33), QPointF(0.5, 0.42)}) {
            w.circle(p, 0.016, plain(0xFFA8B8F4));
        }
        w.band(rim, 0.2, 0.9, 0.04);
    };
    return build(flat, foreRounded(), hindScalloped(), fore, hind, 0xFFFFD8C8, 0xFF1C1210, 0xFF4A3024, 0xFF1A1014,
                 0, 0.95, 5.2);
}

// A species' place here is its index, and it is the same in all() and flattened() because both
// build from this list. Add new species at the end to keep the existing indices.
std::vector<Species> table(bool flat) {
    std::vector<Species> s;
    s.push_back(monarch(flat));
    s.push_back(morpho(flat));
    s.push_back(swallowtail(flat));
    s.push_back(peacock(flat));
    return s;
}

}  // namespace

// One table per thread: the monarch effect draws ahead on workers and the scene's first paint is made
// on the bake worker, and a path or picture fills in what it works out about itself as it is drawn,
// which two threads must not do to one object at once.
const std::vector<Species>& Species::all() {
    // Built on a thread's first call and destroyed when that thread ends, so neither the reference
    // nor a pointer into it should be handed to another thread or kept past the thread's life.
    thread_local const std::vector<Species> species = table(false);
    return species;
}

const std::vector<Species>& Species::flattened() {
    // A second table, built only on threads that ask for it, since flattening every piece and
    // keeping its polygons is extra work and memory.
    thread_local const std::vector<Species> species = table(true);
    return species;
}

const ShaderRef& Species::plainSheen() {
    // One white sheen shared by all threads, unlike the tables. A local static is initialised once
    // even when several threads arrive together.
    static const ShaderRef sheen = sheenOf(0xFFFFFFFF);
    return sheen;
}

}  // namespace zt::cosmetics::butterflies
