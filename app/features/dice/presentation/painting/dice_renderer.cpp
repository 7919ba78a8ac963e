/*
 * Turns a seeded throw into a pose for any moment and paints posed dice onto a canvas. forDie
 * draws the random parameters once; at, offsetAt, scaleAt and swingAt then evaluate them through
 * the shared clock `local` and keep no state between calls, so frames may be asked for in any
 * order. The painter lays the shadows of the whole list first and the dice after them, so no
 * shadow falls across a die. For each die, paintDie rotates the corners, drops faces turned from
 * the eye, sorts the rest by depth, fills them, and adds edges and labels. Labels stay on their
 * faces because facePlaneMatrix and project use the same perspective.
 */
#include "features/dice/presentation/painting/dice_renderer.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <unordered_set>

#include "features/dice/presentation/painting/dice_renderer_p.h"
#include "libs/canvas/text.h"

namespace zt {

namespace {
constexpr double kTau = 2 * std::numbers::pi;
constexpr std::uint64_t k31 = 0x7FFFFFFF;

double clamp01(double v) {
    return std::clamp(v, 0.0, 1.0);
}
// Fast start, slow finish: halfway through the time, 1 - 0.5^4 = 0.9375 of the way is done.
double easeOutQuart(double u) {
    return 1 - std::pow(1 - u, 4);
}
double easeOutQuint(double u) {
    return 1 - std::pow(1 - u, 5);
}
// The sine touches zero at u = 0.4 and 0.8, the moments the die meets the ground, while the power
// shrinks the hops: about 0.65 at u = 0.2 and 0.18 at u = 0.6. The early return also keeps a
// negative base away from the fractional exponent, which would give NaN.
double bounceHeight(double u) {
    if (u >= 1) {
        return 0;
    }
    return std::pow(1 - u, 1.9) * std::abs(std::sin(2.5 * std::numbers::pi * u));
}
}  // namespace

// ---- The throw ----

DiceTumble::Random::Random(int index, qint64 seed) {
    // Unsigned arithmetic: a negative seed enters by its two's-complement low bits, and only the low
    // 31 bits of the product matter.
    const std::uint64_t product = (std::uint64_t(qint64(index)) + 1) * 0x9E3779B9ull;
    // Adding 1 to the index makes the first die mix the seed too. The state can start at 0, for
    // index 0 when the seed's low 31 bits are 0x1E3779B9; next() deals with that.
    x_ = (std::uint64_t(seed) ^ product) & k31;
}

// The left shifts are masked to stay within 31 bits; the right shift cannot leave them. These
// steps turn a nonzero state into another nonzero one, so the replacement can only happen on the
// first draw. With 0 excluded, unit() lies above 0 and reaches 1 at the largest state.
std::uint64_t DiceTumble::Random::next() {
    x_ ^= (x_ << 13) & k31;
    x_ ^= x_ >> 17;
    x_ ^= (x_ << 5) & k31;
    if (x_ == 0) {
        x_ = kZeroStateReplacement;
    }
    return x_;
}

// Makes fifteen draws in a fixed order; adding, removing or swapping one changes the fields drawn
// after it. The value takes no part in the draws and just selects the face for `rest`, so one seed
// with two different values gives the same flight and a different landing.
DiceTumble DiceTumble::forDie(int index, const DiceMesh& mesh, qint64 seed, int value) {
    Random rng(index, seed);
    DiceTumble t;
    {
        const double p = rng.signedUnit();
        const double q = rng.signedUnit();
        const double r = rng.signedUnit();
        t.spinAxis = Vec3{p, q, r}.normalized();
    }
    Vec3 startAxis;
    {
        const double p = rng.signedUnit();
        const double q = rng.signedUnit();
        const double r = rng.signedUnit();
        startAxis = {p, q, r};
        // Too short to give a usable direction, so +y takes its place. No new draw is made here,
        // which keeps the later draws in step.
        if (startAxis.length() < 1e-6) {
            startAxis = {0, 1, 0};
        }
    }
    const double theta = rng.unit() * kTau;
    // Lies in the screen plane, so the final wobble tips the resting face instead of spinning it.
    t.wobbleAxis = {std::cos(theta), std::sin(theta), 0};
    t.start = Quat::axisAngle(startAxis, rng.unit() * kTau);
    t.turns = rng.unit() * 1.6 + 2.2;
    // Values count from 1 and faces from 0; widening before the subtraction avoids overflow at the
    // smallest int. The roll of up to 0.28 radians, about 16 degrees, keeps dice from all resting
    // upright.
    t.rest = mesh.orientationForFace(mesh.wrapFace(qint64(value) - 1), rng.signedUnit() * 0.28);
    t.throwX = rng.signedUnit() * 0.55;
    t.throwY = rng.unit() * 0.16 + 0.34;
    t.bounce = rng.unit() * 0.12 + 0.2;
    t.swing = rng.signedUnit() * 0.5;
    t.wobble = rng.unit() * 0.07 + 0.09;
    // Staggers the dice: 0 for the first, 0.035 for the second, 0.26 from index 8 on. The cap
    // leaves each die at least 0.74 of the animation and keeps the divisor in `local` well away
    // from zero.
    t.delay = std::min(index * 0.035, 0.26);
    return t;
}

// Maps the shared time to this die's own 0 to 1, holding 0 until its delay has passed. With a
// delay of 0.26, t = 0.63 gives 0.5. At t = 1 numerator and divisor are equal, so the result is
// exactly 1 and the u >= 1 branches below are reached.
double DiceTumble::local(double t) const {
    const double tc = clamp01(t);
    if (tc <= delay) {
        return 0;
    }
    return clamp01((tc - delay) / (1 - delay));
}

Quat DiceTumble::at(double t) const {
    const double u = local(t);
    // The spin multiplies from the left, so `start` is applied first and the spin axis stays fixed
    // in view space.
    Quat q = Quat::axisAngle(spinAxis, turns * kTau * easeOutQuart(u)) * start;
    if (u <= 0.62) {
        return q;
    }
    // By u = 0.62 about 98 percent of the spin is done. The remaining 0.38 blends into the resting
    // pose with a smoothstep, whose slope is zero at both ends, so the blend starts and stops
    // without a jerk.
    const double v = clamp01((u - 0.62) / 0.38);
    const double s = v * v * (3 - 2 * v);
    q = Quat::slerp(q, rest, s);
    if (u >= 1) {
        // The settle ends on the resting pose itself, not a renormalised neighbour of it.
        return rest;
    }
    // The sine is zero at v = 0 and the squared factor is zero at v = 1, so the wobble joins both
    // neighbours without a jump.
    return Quat::axisAngle(wobbleAxis, wobble * (1 - v) * (1 - v) * std::sin(2.4 * std::numbers::pi * v)) * q;
}

QPointF DiceTumble::offsetAt(double t, double size) const {
    const double u = local(t);
    if (u >= 1) {
        return {0, 0};
    }
    const double x = throwX * size * (1 - easeOutQuint(u));
    // Adds the falling arc to the hops and negates the sum, since screen y grows downwards. At u =
    // 0 the die sits throwY * size above its resting place; both terms then fade to nothing.
    const double y = -(throwY * size * std::pow(1 - u, 2.4) + bounceHeight(u) * bounce * size);
    return {x, y};
}

double DiceTumble::scaleAt(double t) const {
    const double u = local(t);
    if (u >= 1) {
        return 1;
    }
    // Starts 10 percent larger, as if closer to the viewer, and shrinks slightly at the top of a
    // hop. At u = 0.2 that is 1.064 * 0.948 ≈ 1.008.
    return (1 + 0.1 * (1 - u) * (1 - u)) * (1 - 0.08 * bounceHeight(u));
}

double DiceTumble::swingAt(double t) const {
    return swing * std::pow(1 - local(t), 2.2);
}

// ---- The painter ----

namespace dice_paint {

Vec3 lightDirection() {
    return Vec3{-0.35, 0.72, 0.6}.normalized();
}

// The direction midway between the light and the viewer. The viewer is taken to be along +z for
// each face, so highlights depend on the face normal alone.
Vec3 halfVector() {
    return (lightDirection() + Vec3{0, 0, 1}).normalized();
}

QPointF project(const Vec3& p, QPointF centre, double size) {
    // Points nearer the eye spread out from the centre: z = 0 gives 1, z = 1 gives 3.4 / 2.4 ≈
    // 1.42. Model z must stay below kViewDistance. The y term is subtracted because model y points
    // up and screen y down.
    const double k = kViewDistance / (kViewDistance - p.z);
    return {centre.x() + p.x * size * k, centre.y() - p.y * size * k};
}

std::vector<QPointF> projectAll(const DieRender& die, const ProjectedFace& face) {
    std::vector<QPointF> out;
    out.reserve(face.points.size());
    for (const Vec3& p : face.points) {
        out.push_back(project(p, die.centre, die.size));
    }
    return out;
}

// Pairs a highlight exponent with a strength. A larger exponent narrows the highlight, so the
// finishes run from a broad, faint sheen (6, 0.10) to a tight, bright spot (70, 0.60). The last
// return covers a value outside the enumeration.
FinishLook plainFinish(DiceFinish finish) {
    switch (finish) {
        case DiceFinish::matte:
            return {6, 0.10};
        case DiceFinish::gloss:
            return {22, 0.34};
        case DiceFinish::metallic:
            return {14, 0.46};
        case DiceFinish::glass:
            return {40, 0.52};
        case DiceFinish::holographic:
        case DiceFinish::prismatic:
            return {70, 0.60};
    }
    return {6, 0.10};
}

canvas::Matrix4 facePlaneMatrix(const DieRender& die, int face) {
    const DiceMesh& mesh = *die.mesh;
    const FaceFrame& frame = mesh.frames()[size_t(face)];
    const DiceFace& f = mesh.faces()[size_t(face)];
    const Vec3 r = die.orientation.rotate(frame.right);
    const Vec3 n = die.orientation.rotate(f.normal);
    // Normal cross right is the face's up axis; negated it points down, matching the y direction
    // of text layout.
    const Vec3 d = -Vec3::cross(n, r).normalized();
    const Vec3 c = die.orientation.rotate(f.centre);
    const double s = die.size;
    const double cx = die.centre.x();
    const double cy = die.centre.y();
    constexpr double e = kViewDistance;
    canvas::Matrix4 m{};
    // Column-major storage with the perspective folded in. The bottom row yields w = 1 - z / e,
    // and dividing by it gives cx + s * x * e / (e - z), the same as `project`. Axis columns are
    // directions, so the centre enters them just through the z terms.
    auto column = [&](int col, const Vec3& v) {
        m[size_t(col * 4 + 0)] = s * v.x - (cx / e) * v.z;
        m[size_t(col * 4 + 1)] = -s * v.y - (cy / e) * v.z;
        m[size_t(col * 4 + 2)] = v.z;
        m[size_t(col * 4 + 3)] = -v.z / e;
    };
    column(0, r);
    column(1, d);
    column(2, n);
    // The face centre is a point, not a direction, so this column also carries the full screen
    // centre and the 1 in w.
    m[12] = s * c.x - (cx / e) * c.z + cx;
    m[13] = -s * c.y - (cy / e) * c.z + cy;
    m[14] = c.z;
    m[15] = 1 - c.z / e;
    return m;
}

QString labelFor(const DieRender& die, int face) {
    const DiceMesh& mesh = *die.mesh;
    // Tested first so that the rolled value wins over the face's usual label: a d100 result of 37
    // replaces the multiple of five printed there.
    if (face == die.settledFace()) {
        return QString::number(die.value);
    }
    const int faces = mesh.faceCount();
    // Fewer faces than sides means each face stands for a step. For the d100 the step is 5: face 0
    // reads 5, face 18 reads 95, and face 19 comes out as 0 and is shown as 100.
    if (faces > 0 && faces < mesh.sides()) {
        const int step = mesh.sides() / faces;
        const int label = ((face + 1) * step) % mesh.sides();
        return QString::number(label == 0 ? mesh.sides() : label);
    }
    return QString::number(face + 1);
}

}  // namespace dice_paint

namespace {

using namespace dice_paint;
using canvas::Canvas;
using canvas::Color;
using canvas::Paint;

void paintContactShadow(Canvas& canvas, const DieRender& die) {
    // Height as a fraction, full at 0.75 of the die's size. As it grows, the shadow fades from
    // 0.30 to 0.11 opacity and widens from 0.86 to 1.28 sizes.
    const double h = die.size > 0 ? clamp01(die.lift / (0.75 * die.size)) : 0;
    const double alpha = 0.3 - 0.19 * h;
    canvas.save();
    // The lift is added back to the raised centre, so the shadow stays on the ground while the die
    // hops.
    canvas.translate(die.centre.x(), die.centre.y() + die.lift + 0.86 * die.size);
    canvas.scale(1, 0.34);
    const double r = (0.86 + 0.42 * h) * die.size;
    if (r > 0) {
        Paint paint;
        paint.shader =
            canvas::Shader::radial(QPointF(0, 0), r,
                                   {Color(0xFF000000).withOpacity(alpha),
                                    Color(0xFF000000).withOpacity(alpha * 0.55), Color(0x00000000)},
                                   {0, 0.45, 1});
        canvas.drawCircle(QPointF(0, 0), r, paint);
    }
    canvas.restore();
}

// Each of red, green and blue times level plus highlight, clamped; opacity unchanged.
Color shadeColor(const std::array<double, 4>& argb, double level, double highlight) {
    auto byte = [](double v) { return int(std::lround(clamp01(v) * 255)); };
    return Color::fromARGB(byte(argb[0]), byte(argb[1] * level + highlight),
                           byte(argb[2] * level + highlight), byte(argb[3] * level + highlight));
}

void paintFace(const DicePainter& painter, Canvas& canvas, const DieRender& die, const ProjectedFace& face) {
    const std::vector<QPointF> points = projectAll(die, face);
    if (points.size() < 3) {
        return;
    }
    const double diffuse = clamp01(Vec3::dot(face.normal, lightDirection()));
    const FinishLook look = plainFinish(painter.theme.finish);
    const double highlight =
        std::pow(clamp01(Vec3::dot(face.normal, halfVector())), look.exponent) * look.strength;
    // A face turned away from the light keeps 0.42 of its brightness; one facing it gets 1. Glass
    // below lifts the dark end to about 0.49 and leaves 1 unchanged.
    double level = 0.42 + 0.58 * diffuse;
    if (painter.theme.finish == DiceFinish::glass) {
        level = level * 0.88 + 0.12;
    }
    // The fill is chosen in this order: the program when it has its base image, plain colour when
    // there is no material texture, the texture otherwise.
    if (painter.shader && !painter.baseImage.isNull()) {
        paintFaceWithShader(painter, canvas, die, face, points);
        return;
    }
    if (painter.materialImage.isNull()) {
        const QRgb body = painter.theme.body;
        const QRgb alt = painter.theme.bodyAlt;
        // Moves from the alternate colour on unlit faces to the body colour on lit ones, and
        // scales to 0 to 1. Channels 40 and 200 at diffuse 0.5 give 120 / 255.
        auto mix = [diffuse](int a, int b) { return (a + (b - a) * diffuse) / 255.0; };
        const std::array<double, 4> colour{mix(qAlpha(alt), qAlpha(body)), mix(qRed(alt), qRed(body)),
                                           mix(qGreen(alt), qGreen(body)), mix(qBlue(alt), qBlue(body))};
        canvas::Path path;
        path.addPolygon(points, true);
        canvas.drawPath(path, Paint::fill(shadeColor(colour, level, highlight)));
        return;
    }
    paintTexturedFace(painter, canvas, die, face, points, level, highlight);
}

void paintBevels(const DicePainter& painter, Canvas& canvas, const DieRender& die,
                 const std::vector<ProjectedFace>& faces) {
    if (faces.empty()) {
        return;
    }
    std::unordered_set<int> seen;
    canvas::Path path;
    for (const ProjectedFace& face : faces) {
        const std::vector<int>& idx = *face.indices;
        for (size_t j = 0; j < idx.size(); ++j) {
            const int a = idx[j];
            const int b = idx[(j + 1) % idx.size()];
            // Smaller index first, so neighbouring faces that walk an edge in opposite directions
            // get one key: 3-7 and 7-3 both give 3079. Keys stay distinct while vertex indices are
            // below 1024.
            const int key = std::min(a, b) * 1024 + std::max(a, b);
            if (!seen.insert(key).second) {
                continue;
            }
            path.moveTo(project(face.points[j], die.centre, die.size));
            path.lineTo(project(face.points[(j + 1) % idx.size()], die.centre, die.size));
        }
    }
    // The width follows the die but stops shrinking at 0.8, which it reaches at a size of about
    // 36.
    Paint stroke =
        Paint::stroke(std::max(0.022 * die.size, 0.8), Color(painter.theme.edge).withOpacity(0.55));
    canvas.drawPath(path, stroke);
}

void paintGlyph(const DicePainter& painter, Canvas& canvas, const DieRender& die, const ProjectedFace& face) {
    const double z = face.normal.z;
    if (z < 0.55) {
        return;
    }
    // Labels fade in as a face turns to the viewer: nothing at 0.55, half at 0.7, full from 0.85.
    // Faces seen edge-on thus show no squashed digits.
    const double v = clamp01((z - 0.55) / 0.3);
    if (v <= 0.01) {
        return;
    }
    const QString label = labelFor(die, face.index);
    if (label.isEmpty()) {
        return;
    }
    canvas::TextStyle style;
    style.color = Color(painter.theme.pip).withOpacity(v);
    style.fontSize = 64;
    style.fontWeight = face.index == die.settledFace() ? 800 : 600;
    style.height = 1.0;
    if (painter.theme.glyph == DiceGlyph::runic) {
        style.fontFamily = QStringLiteral("serif");
    }
    const canvas::Paragraph fill(label, style, canvas::TextAlign::Center);
    // Written as a negation so that NaN is rejected along with zero; the height is a divisor
    // further down.
    if (!(fill.height() > 0)) {
        return;
    }
    double radius = 0;
    for (const Vec3& p : face.points) {
        radius += (p - face.centre).length();
    }
    radius /= double(std::max<size_t>(1, face.points.size()));
    // Label height in model units, from the mean distance of the corners to the face centre. Three
    // digits get the smaller factor so that they fit. On a cube, 0.8165 * 0.62 ≈ 0.51, so dice
    // smaller than about 8 pixels per unit go unlabelled.
    const double l = radius * (label.size() <= 2 ? 0.62 : 0.44);
    if (l * die.size < 4) {
        return;
    }
    canvas::TextStyle outlineStyle = style;
    // Measured in layout units, 0.18 of the 64-unit font size, so it scales with the label.
    Paint stroke = Paint::stroke(
        11.52, Color(painter.theme.inkIsDark() ? 0xFFFFFFFF : 0xFF000000).withOpacity(v * 0.92));
    stroke.strokeJoin = canvas::StrokeJoin::Round;
    outlineStyle.foreground = stroke;
    const canvas::Paragraph outline(label, outlineStyle, canvas::TextAlign::Center);

    canvas.save();
    canvas.transform(facePlaneMatrix(die, face.index));
    canvas.scale(l / fill.height());
    const QPointF at(-fill.width() / 2, -fill.height() / 2);
    // The outline goes first; the fill then covers the inner half of the stroke and leaves a rim
    // around the digits.
    canvas.drawParagraph(outline, at);
    canvas.drawParagraph(fill, at);
    canvas.restore();
}

void paintDie(const DicePainter& painter, Canvas& canvas, const DieRender& die) {
    if (!die.mesh) {
        return;
    }
    const DiceMesh& mesh = *die.mesh;
    const Quat q = die.orientation.normalized();
    std::vector<Vec3> rotated;
    rotated.reserve(mesh.vertices().size());
    for (const Vec3& v : mesh.vertices()) {
        rotated.push_back(q.rotate(v));
    }
    std::vector<ProjectedFace> visible;
    const Vec3 eye{0, 0, kViewDistance};
    for (int i = 0; i < mesh.faceCount(); ++i) {
        const DiceFace& f = mesh.faces()[size_t(i)];
        const Vec3 n = q.rotate(f.normal);
        const Vec3 c = q.rotate(f.centre);
        // Tests against the line from the face to the eye, not just the sign of n.z, because
        // perspective hides faces that are nearly side-on. A cube face shows once n.z exceeds
        // 0.5774 / 3.4 ≈ 0.17.
        if (!(Vec3::dot(n, eye - c) > 0.001)) {
            continue;
        }
        ProjectedFace pf;
        pf.index = i;
        pf.normal = n;
        // Points into the mesh instead of copying; paintBevels later pairs these indices with
        // `points`, which is filled in the same order.
        pf.indices = &f.indices;
        pf.centre = c;
        double sum = 0;
        for (int vi : f.indices) {
            pf.points.push_back(rotated[size_t(vi)]);
            sum += rotated[size_t(vi)].z;
        }
        pf.depth = f.indices.empty() ? 0 : sum / double(f.indices.size());
        visible.push_back(std::move(pf));
    }
    // Ascending z puts the farthest face first. The stable sort keeps mesh order for equal depths,
    // so ties do not change the drawing order.
    std::stable_sort(visible.begin(), visible.end(),
                     [](const ProjectedFace& a, const ProjectedFace& b) { return a.depth < b.depth; });
    // A baked atlas takes precedence over the other fills, and this path returns before the
    // separate label pass.
    if (die.faceAtlas) {
        paintDieAtlas(painter, canvas, die, visible, *die.faceAtlas);
        if (!painter.flat) {
            paintBevels(painter, canvas, die, visible);
        }
        return;
    }
    for (const ProjectedFace& face : visible) {
        paintFace(painter, canvas, die, face);
    }
    if (!painter.flat) {
        paintBevels(painter, canvas, die, visible);
    }
    if (painter.shader && !painter.baseImage.isNull() && die.glyphAtlas) {
        return;  // the program drew the relief labels
    }
    for (const ProjectedFace& face : visible) {
        paintGlyph(painter, canvas, die, face);
    }
}

}  // namespace

void DicePainter::paint(canvas::Canvas& canvas, QSizeF) const {
    dice_paint::paintShadows(*this, canvas);
    dice_paint::paintBodies(*this, canvas);
}

void dice_paint::paintShadows(const DicePainter& painter, canvas::Canvas& canvas) {
    if (!painter.dice || painter.flat) {
        return;
    }
    for (const DieRender& die : *painter.dice) {
        paintContactShadow(canvas, die);
    }
}

void dice_paint::paintBodies(const DicePainter& painter, canvas::Canvas& canvas) {
    if (!painter.dice) {
        return;
    }
    for (const DieRender& die : *painter.dice) {
        paintDie(painter, canvas, die);
    }
}

bool DicePainter::shouldRepaint(const DicePainter& previous) const {
    // Lists and artwork compare by pointer, so a new list with equal dice still repaints. QImage's
    // cacheKey changes when the pixels are modified, so no pixels need comparing.
    return dice != previous.dice || !(theme == previous.theme) ||
           materialImage.cacheKey() != previous.materialImage.cacheKey() || shader != previous.shader ||
           baseImage.cacheKey() != previous.baseImage.cacheKey() || artwork != previous.artwork ||
           materialMips != previous.materialMips || pixelRatio != previous.pixelRatio ||
           time != previous.time;
}

}  // namespace zt
