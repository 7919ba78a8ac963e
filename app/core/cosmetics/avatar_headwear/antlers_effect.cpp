/*
 * Builds a pair of antlers for a given avatar radius and paints them with blossoms and a swinging
 * light. antler() computes tubes around the avatar's centre; Rig's constructor joins the left and
 * right sets, places the blossoms and the wire's hook on them, gathers the head room polygons and
 * records the still body. paintBack() and headRoom() both fetch that rig through antlersFor(), so
 * what is painted and what is kept clear come from the same geometry.
 */
#include "core/cosmetics/avatar_headwear/antlers_effect.h"

#include <algorithm>
#include <cmath>

#include "core/cosmetics/card_frames_b.h"
#include "core/cosmetics/cosmetic_art.h"

namespace zt::cosmetics {

using canvas::Color;
using canvas::Paint;
using canvas::Path;
using canvas::Shader;
using headwear::Tube;

namespace {

headwear::RigCache<AntlersEffect::Rig>& cache() {
    // Per thread: rigs hold paths, and a path is drawn by one thread at a time (see canvas::Path).
    thread_local headwear::RigCache<AntlersEffect::Rig> rigs;
    return rigs;
}

// A branch on a beam: u is the fraction along the beam where it starts, a its bend and b its tip.
// Both are offsets from that start in units of the antler's length, with x outward and a negative
// y going up.
struct Tine {
    double u;
    QPointF a;
    QPointF b;
};

// Merges the tubes into one silhouette first, so the outline does not cross the places where
// branches meet a beam. The shading is then laid on tube by tube, clipped to that silhouette,
// which trims the blurred bands at its edge.
void paintAntlers(canvas::Canvas& canvas, const std::vector<Tube>& tubes, double r, bool small) {
    Path body;
    for (const Tube& tube : tubes) {
        body = Path::combine(canvas::PathOp::Union, body, headwear::polygon(tube.outlinePoints()));
    }
    const QPointF from(0, -0.8 * r), to(0, -1.6 * r);
    Paint fill = fillPaint();
    fill.shader = Shader::linear(from, to, {0xFF3A2918, 0xFF5E4630, 0xFF8A7458}, {0, 0.5, 1});
    canvas.drawPath(body, fill);
    canvas.save();
    canvas.clipPath(body);
    const double e = std::max(0.012 * r, 0.35);
    for (const Tube& tube : tubes) {
        const double lit = tube.litSide();
        fill.shader = Shader::linear(from, to, {0xFF6E5236, 0xFF8B6B4A, 0xFFB89C78}, {0, 0.45, 1});
        fill.maskFilter = glow(e);
        canvas.drawPath(tube.band(1.3 * lit, -0.15 * lit), fill);
        fill.shader.reset();
        fill.color = 0x73F2E2C2;
        fill.maskFilter = glow(0.8 * e);
        canvas.drawPath(tube.band(0.32 * lit, 0.72 * lit, 0.05, 0.85), fill);
        fill.maskFilter.reset();
        fill.color = 0xFF000000;
        fill.shader = Shader::linear(tube.points()[size_t(tube.index(0.62))], tube.points().back(),
                                     {0x00EFE4CC, 0xE6EFE4CC});
        canvas.drawPath(tube.band(-1.3, 1.3, 0.6), fill);
        fill.shader.reset();
    }
    if (!small) {
        Paint groove = strokePaint(std::max(0.007 * r, 0.4));
        groove.color = 0x3D2A1C10;
        groove.strokeCap = canvas::StrokeCap::Round;
        for (size_t which : {size_t(0), tubes.size() / 2}) {
            for (double offset : {0.25, -0.35}) {
                Path line;
                line.moveTo(tubes[which].side(2, offset));
                for (int i = 3; i < 17; ++i) {
                    line.lineTo(tubes[which].side(i, offset));
                }
                canvas.drawPath(line, groove);
            }
        }
    }
    // The clip ends before the outline is drawn, otherwise the outer half of the stroke would be
    // cut off.
    canvas.restore();
    Paint outline = strokePaint(std::max(0.016 * r, 0.5));
    outline.strokeJoin = canvas::StrokeJoin::Round;
    outline.color = 0x992A1C10;
    canvas.drawPath(body, outline);
}

}  // namespace

// Lays out one antler from a root at 0.9 of the radius, inside the avatar's circle. Because side
// multiplies the root's angle, the lean and the outward axis, both antlers can use offsets of the
// same sign. At radius 100 the right beam runs from about (31.7, -84.2) to (69.8, -146.7).
std::vector<Tube> AntlersEffect::antler(double r, bool small, double side) {
    const bool right = side > 0;
    const QPointF root = polar(QPointF(), (right ? 0.36 : 0.39) * side - M_PI / 2, 0.9 * r);
    const double L = r * (right ? 0.66 : 0.64) * (small ? 1.12 : 1);
    const double k = small ? 1.7 : 1;
    const double c = (right ? 0.06 : 0.02) * side;
    const QPointF up(std::sin(c), -std::cos(c));
    const QPointF out = QPointF(std::cos(c), std::sin(c)) * side;
    const auto local = [&](QPointF uv) { return out * (uv.x() * L) + up * (-uv.y() * L); };
    std::vector<Tube> tubes;
    if (right) {
        tubes.emplace_back(root, root + local({0.36, -0.10}), root + local({0.74, -0.46}),
                           root + local({0.52, -0.98}), 0.11 * L * k, 0.014 * L * k, 0.75);
    } else {
        tubes.emplace_back(root, root + local({0.34, -0.14}), root + local({0.70, -0.46}),
                           root + local({0.56, -0.94}), 0.11 * L * k, 0.014 * L * k, 0.75);
    }
    std::vector<Tine> tines;
    if (right) {
        tines = {{0.10, {-0.02, -0.16}, {-0.07, -0.34}}, {0.40, {-0.01, -0.22}, {-0.07, -0.44}}};
        if (!small) {
            tines.push_back({0.68, {-0.02, -0.16}, {-0.09, -0.30}});
        }
    } else {
        tines = {{0.12, {0.01, -0.15}, {-0.04, -0.30}}, {0.43, {0.02, -0.20}, {-0.03, -0.42}}};
        if (!small) {
            tines.push_back({0.70, {0.00, -0.14}, {-0.06, -0.27}});
            tines.push_back({0.27, {0.04, -0.07}, {0.05, -0.15}});
        }
    }
    for (const Tine& tine : tines) {
        // Fetched anew on each turn, as emplace_back may move the tubes; start and width below are
        // copies, so nothing refers to the old storage when the vector grows.
        const Tube& beam = tubes.front();
        const int i = beam.index(tine.u);
        const QPointF start = beam.points()[size_t(i)];
        const double width = 0.74 * beam.widths()[size_t(i)];
        tubes.emplace_back(start, start + local(tine.a) * 0.55, start + local(tine.a), start + local(tine.b),
                           width, 0.012 * L * k, 0.75);
    }
    return tubes;
}

// Order matters here: the left antler's tubes come first and leftCount is taken before the right
// ones are added, so it is also the index of the right beam, 5 at full size and 3 when small.
AntlersEffect::Rig::Rig(double r) : radius(r), small(r < 30) {
    tubes = antler(r, small, -1);
    leftCount = int(tubes.size());
    for (Tube& tube : antler(r, small, 1)) {
        tubes.push_back(std::move(tube));
    }
    for (const Tube& tube : tubes) {
        polygons.push_back(tube.outlinePoints());
    }
    const double s = (small ? 0.1 : 0.058) * r;
    const auto place = [&](const Tube& tube, double fraction, double rotation) {
        // Samples run from 0 to 24, so 0.56 gives 13.44 and lands on sample 13.
        const int sample = int(std::lround(std::clamp(fraction, 0.0, 1.0) * 24));
        blossoms.push_back({tube.side(sample, -0.2 * tube.litSide()), s, rotation});
        HeadRoom::Polygon ring;
        for (int j = 0; j < 12; ++j) {
            ring.push_back(polar(blossoms.back().at, j * 2 * M_PI / 12, 1.1 * s));
        }
        polygons.push_back(std::move(ring));
    };
    // This reference stays valid because tubes does not grow after this point; place() only adds
    // to blossoms and polygons.
    const Tube& rightBeam = tubes[size_t(leftCount)];
    place(rightBeam, 0.56, 0.3);
    place(tubes.front(), small ? 0.5 : 0.36, -0.5);
    if (!small) {
        place(tubes[2], 0.5, 1.1);
    }
    hook = rightBeam.side(rightBeam.index(0.66), -0.4 * rightBeam.litSide());
    wire = (small ? 0.16 : 0.22) * r;
    const double b = bulb = (small ? 0.07 : 0.05) * r;
    glow = std::max(0.17 * r, 3.0);
    warmSigma = 0.3 * glow;
    // Drawn with its top at the origin and its foot at 1.9 b, so paintBack() can move the origin
    // to the wire's end and turn the bulb about it.
    bulbPath.moveTo(0, 0);
    bulbPath.cubicTo(0.75 * b, 0.2 * b, 0.7 * b, 1.55 * b, 0, 1.9 * b);
    bulbPath.cubicTo(-0.7 * b, 1.55 * b, -0.75 * b, 0.2 * b, 0, 0);
    bulbPath.close();
    bulbShader =
        Shader::radial(QPointF(-0.15 * b, b), 1.1 * b, {0xFFFFF6D8, 0xFFFFC46B, 0xFFE0861E}, {0, 0.5, 1});
    // The lantern's head room is a fan below the hook. It opens 0.18 radians to each side, more
    // than the 0.145 that sway() can reach, and is widened by b. At radius 100 m is 33, so the
    // lowest point lies 38 below the hook, past the bulb's foot at 31.5.
    const double m = wire + 2.2 * b;
    polygons.push_back(
        {hook - QPointF(b, 0), hook + QPointF(std::sin(-0.18), std::cos(-0.18)) * m - QPointF(b, 0),
         hook + QPointF(0, m + b), hook + QPointF(std::sin(0.18), std::cos(0.18)) * m + QPointF(b, 0),
         hook + QPointF(b, 0)});
    picture = frames_b::record([&](canvas::Canvas& c) { paintAntlers(c, tubes, r, small); });
}

// Made on the first draw, so a rig wanted only for its head room does not build it. The null check
// takes no lock and relies on each thread having its own rigs.
PictureImages& AntlersEffect::Rig::image() const {
    if (!image_) {
        image_ = std::make_unique<PictureImages>(picture, 1.75 * radius + 6);
    }
    return *image_;
}

// One picture for every radius, recorded on first use, with petals about one unit long;
// paintBack() scales it to each blossom's size.
const canvas::Picture& AntlersEffect::blossom() {
    static const canvas::Picture picture = frames_b::record([](canvas::Canvas& c) {
        Path petal;
        petal.moveTo(0, 0);
        petal.cubicTo(-0.42, -0.12, -0.5, -0.78, -0.12, -0.98);
        petal.quadraticBezierTo(0, -1.04, 0.12, -0.98);
        petal.cubicTo(0.5, -0.78, 0.42, -0.12, 0, 0);
        petal.close();
        // The edge is filled as its stroke's outline, made once: the engine would stroke the petal anew
        // at every blossom of every frame, under a transform whose slight sway changes each time, for
        // the same pixels within a rounding step.
        Paint stroke = strokePaint(0.07);
        stroke.strokeJoin = canvas::StrokeJoin::Round;
        const Path edgeOutline = strokeOutlineOf(petal, stroke);
        Paint edge = fillPaint();
        edge.color = 0xB3C98296;
        Paint fill = fillPaint();
        fill.color = 0xFFFFFFFF;
        fill.shader = Shader::radial(QPointF(), 1, {0xFFF2A9BC, 0xFFFBE3EA, 0xFFFFFFFF}, {0, 0.45, 1});
        c.save();
        // Flattens the whole flower along one axis: being outside the per-petal rotation, it does
        // not turn with the petals.
        c.scale(1, 0.84);
        for (int i = 0; i < 5; ++i) {
            c.save();
            c.rotate(i * 2 * M_PI / 5 + 0.15);
            c.scale(1 + 0.06 * std::sin(2.3 * i), 1);
            // The petal goes over its edge, so only the outer half of the edge stays visible.
            c.drawPath(edgeOutline, edge);
            c.drawPath(petal, fill);
            c.restore();
        }
        c.restore();
        Paint disc = fillPaint();
        disc.color = 0xFFC98A2A;
        c.drawCircle(QPointF(), 0.26, disc);
        disc.color = 0xFFF7D35E;
        c.drawCircle(QPointF(-0.05, -0.05), 0.17, disc);
    });
    return picture;
}

AntlersEffect::AntlersEffect()
    : wirePaint_(strokePaint()),
      capPaint_(fillPaint()),
      bodyPaint_(fillPaint()),
      warmPaint_(fillPaint()),
      lightPaint_(lightPaint()),
      ramp_({0x00FF9A2E, 0xFFFFA53A, 0xFFFFC46B, 0xFFFFE9B8, 0xFFFFFBEF}) {
    wirePaint_.strokeCap = canvas::StrokeCap::Round;
}

std::shared_ptr<const AntlersEffect::Rig> AntlersEffect::antlersFor(double radius) {
    return cache().of(radius, [&] { return std::make_shared<const Rig>(radius); });
}

int AntlersEffect::cachedRigs() {
    return cache().size();
}

// The lambda returns the polygons by value, so nothing refers into the rig once it is released.
std::shared_ptr<HeadRoom> AntlersEffect::headRoom(double radius) {
    return headwear::roomFor(
        QStringLiteral("antlers"), [&] { return antlersFor(radius)->polygons; }, radius);
}

double AntlersEffect::sway(double t) {
    const double a = 2 * M_PI * t;
    return 0.11 * std::sin(a / 3.1) + 0.035 * std::sin(a / 1.37 + 1.1);
}

// Works in avatar-centred coordinates after the translate. The wire goes under the antlers so that
// the beam covers its upper end, and the glow goes last, over everything else.
void AntlersEffect::paintBack(canvas::Canvas& canvas, QPointF centre, double radius, double t) {
    const auto rig = antlersFor(radius);
    const double r = radius, a = 2 * M_PI * t;
    const double phi = sway(t);
    const QPointF d(std::sin(phi), std::cos(phi));
    const QPointF end = rig->hook + d * rig->wire;
    canvas.save();
    canvas.translate(centre.x(), centre.y());
    wirePaint_.strokeWidth = std::max(0.01 * r, 0.5);
    wirePaint_.color = 0xCC2A2418;
    canvas.drawLine(rig->hook, end, wirePaint_);
    rig->image().draw(canvas);
    for (size_t i = 0; i < rig->blossoms.size(); ++i) {
        const Blossom& b = rig->blossoms[i];
        canvas.save();
        canvas.translate(b.at.x(), b.at.y());
        // Each blossom rocks by up to 0.07 radians on its own period, 3.3, 4.0 and 4.7 s, so they
        // do not move together.
        canvas.rotate(b.rotation + 0.07 * std::sin(a / (3.3 + 0.7 * double(i)) + 1.9 * double(i)));
        canvas.scale(b.size);
        canvas.drawPicture(blossom());
        canvas.restore();
    }
    const double f = 0.86 + 0.14 * noise1(917, 1.6 * t);
    const double bulb = rig->bulb;
    canvas.save();
    canvas.translate(end.x(), end.y());
    // The negative angle brings the bulb's downward axis into line with d, the wire's direction.
    canvas.rotate(-phi);
    bodyPaint_.color = 0xFFFFFFFF;
    bodyPaint_.shader = rig->bulbShader;
    canvas.drawPath(rig->bulbPath, bodyPaint_);
    capPaint_.color = 0xFF2E3A26;
    canvas.drawRRect(
        canvas::RRect::fromRectAndRadius(
            QRectF(-0.31 * bulb, 0.15 * bulb - 0.21 * bulb, 0.62 * bulb, 0.42 * bulb), 0.12 * bulb),
        capPaint_);
    canvas.restore();
    const QPointF g = end + d * (0.95 * bulb);
    const double glowR = rig->glow;
    // The layer reaches 1.3 glowR from g: 0.55 for the disc and 0.75 for its blur, which is 2.5
    // times warmSigma.
    canvas.saveLayer(QRectF(g.x() - 1.3 * glowR, g.y() - 1.3 * glowR, 2.6 * glowR, 2.6 * glowR), layerPaint_);
    warmPaint_.color = Color::fromRGBO(214, 120, 24, 0.2 * f);
    warmPaint_.maskFilter = glow(rig->warmSigma);
    canvas.drawCircle(g, 0.55 * glowR, warmPaint_);
    ramp_.draw(canvas, lightPaint_, g, glowR, 0.5, 0.5 * f);
    ramp_.draw(canvas, lightPaint_, g, 0.7 * bulb, 0.95, 0.75 * f);
    canvas.restore();
    canvas.restore();
}

}  // namespace zt::cosmetics
