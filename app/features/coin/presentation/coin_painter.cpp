/*
 * Draws a tossed coin from a pose: the shadow on the ground, then the lifted and tilted coin, then
 * a passing glint. The two faces are designed in a unit circle, recorded once as pictures and
 * replayed squashed to the ellipse that the current angle shows, so a frame costs no redesign of
 * the relief. Rim colours and the veil over the face come from one lighting function, measured
 * against the light on a coin at rest. Coordinates have y pointing down, and the light comes from
 * the upper left throughout.
 */
#include "features/coin/presentation/coin_painter.h"

#include <QRectF>
#include <QTransform>
#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "libs/canvas/paint.h"
#include "libs/canvas/path.h"
#include "libs/canvas/rrect.h"
#include "libs/canvas/shader.h"

namespace zt {

using canvas::Color;
using canvas::Paint;
using canvas::Path;
using canvas::Shader;
using namespace coin_palette;

namespace {

constexpr double kPi = 3.141592653589793;
constexpr Color kWhite{0xFFFFFFFFu};
// White with zero alpha rather than plain transparent black, so the colour channels stay white
// along a gradient that fades out.
constexpr Color kClearWhite{0x00FFFFFFu};

Color alpha(Color c, double a) {
    return c.withOpacity(a);
}

Paint fillWith(std::shared_ptr<const Shader> shader) {
    Paint p;
    p.shader = std::move(shader);
    return p;
}

Paint strokeOf(double width, Color color, canvas::StrokeCap cap = canvas::StrokeCap::Butt,
               canvas::StrokeJoin join = canvas::StrokeJoin::Miter) {
    Paint p = Paint::stroke(width, color);
    p.strokeCap = cap;
    p.strokeJoin = join;
    return p;
}

Path circle(QPointF centre, double radius) {
    Path p;
    p.addCircle(centre, radius);
    return p;
}

Path polygon(std::initializer_list<QPointF> points) {
    Path p;
    const std::vector<QPointF> list(points);
    p.addPolygon(list, true);
    return p;
}

QPointF polar(double length, double angle) {
    return {length * std::cos(angle), length * std::sin(angle)};
}

// The ground both faces share, in unit coordinates, painted from the outside in with later layers
// covering earlier edges. The rim stroke spans 0.865 to 0.995, the groove 0.8375 to 0.8725 over
// the rim's inner edge, and the inner field ends at 0.838 beneath the beads.
void paintBlank(canvas::Canvas& c) {
    c.drawCircle(
        {0, 0}, 1,
        fillWith(Shader::radial({-0.32, -0.38}, 1.45, {lightGold, gold, bronze, umber}, {0, 0.42, 0.78, 1})));
    Paint rim = strokeOf(0.13, gold);
    rim.shader = Shader::linear({-0.7, -0.7}, {0.7, 0.7}, {cream, lightGold, gold, umber}, {0, 0.3, 0.6, 1});
    c.drawCircle({0, 0}, 0.93, rim);
    // The groove reads as cut in: deep at the upper left, pale at the lower right.
    Paint groove = strokeOf(0.035, umber);
    groove.shader = Shader::linear(
        {-0.6, -0.6}, {0.6, 0.6},
        {alpha(ink, 0.75), alpha(umber, 0.3), alpha(lightGold, 0.6), alpha(cream, 0.9)}, {0, 0.45, 0.7, 1});
    c.drawCircle({0, 0}, 0.855, groove);
    c.drawCircle({0, 0}, 0.838,
                 fillWith(Shader::radial({-0.28, -0.32}, 1.2, {lightGold, gold, bronze}, {0, 0.5, 1})));
    // Faint rings with radii 0.1 to 0.782, alternately pale and dark.
    for (int i = 0; i < 12; ++i)
        c.drawCircle({0, 0}, 0.1 + 0.062 * i, strokeOf(0.006, alpha(i % 2 == 0 ? cream : umber, 0.1)));
    for (int k = 0; k < 40; ++k)
        CoinFaces::boss(c, circle(polar(0.77, 2 * kPi * k / 40), 0.024), 0.014);
}

void paintTails(canvas::Canvas& c) {
    c.drawCircle({0.006, 0.008}, 0.46, strokeOf(0.03, alpha(cream, 0.7)));
    c.drawCircle({0, 0}, 0.46, strokeOf(0.022, alpha(umber, 0.85)));
    // Odd multiples of 22.5° put the eight dots midway between the star's points, which lie at
    // multiples of 45°.
    for (int i = 1; i <= 15; i += 2)
        CoinFaces::boss(c, circle(polar(0.58, i * kPi / 8 - kPi / 2), 0.028), 0.009);

    // One star point: its direction, the distance of its tip from the centre and half its width at
    // the base.
    struct Point {
        double a, length, half;
    };
    std::array<Point, 8> points{};
    Path star;
    for (int i = 0; i < 8; ++i) {
        const bool cardinal = i % 2 == 0;
        // Point 0 looks straight up, since y points down and the angle starts at −π/2. Even points
        // are long and wide, odd ones short and narrow.
        points[i] = {i * kPi / 4 - kPi / 2, cardinal ? 0.66 : 0.4, cardinal ? 0.13 : 0.1};
        const Point& p = points[i];
        const QPointF base = polar(p.half, p.a - kPi / 2);
        star.moveTo(polar(p.length, p.a));
        star.lineTo(base);
        star.lineTo(-base);
        star.close();
    }
    // The shadow goes down before the facets, so just its offset edge stays visible.
    c.drawPath(star.shifted({0.02, 0.028}), Paint::fill(alpha(ink, 0.55)));
    // The diagonal points first, so the cardinal ones lie on top.
    for (int pass = 0; pass < 2; ++pass) {
        for (int i = pass == 0 ? 1 : 0; i < 8; i += 2) {
            const Point& p = points[i];
            const QPointF tip = polar(p.length, p.a);
            for (int s : {-1, 1}) {
                const QPointF n(s * -std::sin(p.a), s * std::cos(p.a));
                // Each point is split along its axis into two facets, and f is how far a facet's
                // normal turns to the light, from 0 to 1. For the upward point the left normal
                // (−1, 0) gives 0.5 + 0.5 × 0.6 = 0.8, a tone between light gold and cream; the
                // right one gives 0.2, between umber and gold.
                const double f = 0.5 + 0.5 * (n.x() * -0.6 + n.y() * -0.8);
                const Color shade = f > 0.5 ? mix(lightGold, cream, 2 * (f - 0.5)) : mix(umber, gold, 2 * f);
                c.drawPath(polygon({{0, 0}, tip, n * p.half}), Paint::fill(shade));
            }
            c.drawLine(polar(0.05, p.a), tip * 0.97, strokeOf(0.008, alpha(cream, 0.6)));
        }
    }
    c.drawPath(star, strokeOf(0.01, alpha(umber, 0.6), canvas::StrokeCap::Butt, canvas::StrokeJoin::Round));
    // Drawn last, to cover the centre where the facets meet.
    CoinFaces::boss(c, circle({0, 0}, 0.075), 0.014, true);
}

// The wreath's stem point at θ degrees on branch s (−1 left, +1 right), and its direction of growth.
QPointF wreath(double degrees, int s) {
    // 90° is the bottom of the wreath and larger angles climb the branch. On the right branch 100°
    // gives about (0.10, 0.58) and 152° about (0.49, 0.29).
    const double t = degrees * kPi / 180;
    return {-s * 0.56 * std::cos(t), 0.56 * std::sin(t) + 0.03};
}
// The angle of the derivative of wreath() with respect to θ, so the two must change together. At
// 90° on the right branch it is 0, pointing right.
double growth(double degrees, int s) {
    const double t = degrees * kPi / 180;
    return std::atan2(std::cos(t), s * std::sin(t));
}

// Built along the x axis from the origin. The transform rotates before it translates, so the leaf
// turns about its base and not about the coin's centre. Each curve bulges to 0.19 of the length,
// half the control point's offset.
Path leaf(QPointF base, double angle, double length) {
    Path p;
    p.moveTo(0, 0);
    p.quadraticBezierTo(0.45 * length, -0.38 * length, length, 0);
    p.quadraticBezierTo(0.45 * length, 0.38 * length, 0, 0);
    p.close();
    return p.transformed(QTransform().translate(base.x(), base.y()).rotateRadians(angle));
}

void paintHeads(canvas::Canvas& c) {
    for (int s : {-1, 1}) {
        Path stem;
        // Fourteen points from 100° to 152° in steps of 4°; the single end leaf below starts at
        // the same 152°.
        for (int i = 0; i < 14; ++i) {
            const QPointF p = wreath(100 + 4 * i, s);
            if (i == 0)
                stem.moveTo(p);
            else
                stem.lineTo(p);
        }
        c.drawPath(stem.shifted({0.008, 0.011}), strokeOf(0.026, alpha(ink, 0.5), canvas::StrokeCap::Round));
        c.drawPath(stem, strokeOf(0.022, lightGold, canvas::StrokeCap::Round));
        // Pairs of leaves at 105°, 117°, 129° and 141°, shrinking from 0.16 to 0.136 and spread
        // 0.62 radians to either side of the stem.
        for (int j = 0; j < 4; ++j) {
            const double theta = 105 + 12 * j;
            const double length = 0.16 - 0.008 * j;
            CoinFaces::boss(c, leaf(wreath(theta, s), growth(theta, s) - 0.62, length), 0.01);
            CoinFaces::boss(c, leaf(wreath(theta, s), growth(theta, s) + 0.62, length), 0.01);
        }
        CoinFaces::boss(c, leaf(wreath(152, s), growth(152, s), 0.13), 0.01);
    }
    // The knot sits 2° right of the bottom.
    CoinFaces::boss(c, circle(wreath(92, 1), 0.042), 0.012, true);
    // The order of the next pieces matters: the band covers the crown's lower edge at 0.17, and
    // the balls come last to cover its three tips.
    Path crown;
    crown.moveTo(-0.4, 0.17);
    crown.lineTo(-0.47, -0.22);
    crown.quadraticBezierTo(-0.33, -0.1, -0.2, -0.02);
    crown.lineTo(0, -0.38);
    crown.lineTo(0.2, -0.02);
    crown.quadraticBezierTo(0.33, -0.1, 0.47, -0.22);
    crown.lineTo(0.4, 0.17);
    crown.close();
    CoinFaces::boss(c, crown, 0.02, true);
    CoinFaces::boss(c, polygon({{0, -0.17}, {0.055, -0.07}, {0, 0.03}, {-0.055, -0.07}}), 0.012, true);
    Path band;
    band.addRRect(canvas::RRect::fromRectAndRadius(QRectF(QPointF(-0.43, 0.14), QPointF(0.43, 0.31)), 0.04));
    CoinFaces::boss(c, band, 0.018, true);
    // The diamonds are centred at y = 0.225, the middle of the band between 0.14 and 0.31.
    for (double x : {-0.25, 0.0, 0.25}) {
        CoinFaces::engrave(c, polygon({{x, 0.175}, {x + 0.05, 0.225}, {x, 0.275}, {x - 0.05, 0.225}}));
        c.drawCircle({x - 0.012, 0.21}, 0.012, Paint::fill(alpha(cream, 0.8)));
    }
    for (QPointF at : {QPointF(-0.48, -0.27), QPointF(0, -0.44), QPointF(0.48, -0.27)})
        CoinFaces::boss(c, circle(at, 0.065), 0.016, true);
}

int gRecordings = 0;

// Records the shared blank with one design on top. The bounds leave 0.05 around the unit circle,
// and the counter rises with each recording, so tests can tell that a face isn't recorded per
// frame.
canvas::Picture record(void (*design)(canvas::Canvas&)) {
    ++gRecordings;
    canvas::PictureRecorder recorder;
    canvas::Canvas& c = recorder.beginRecording(QRectF(-1.05, -1.05, 2.1, 2.1));
    paintBlank(c);
    design(c);
    return recorder.endRecording();
}

}  // namespace

// Blends all four channels, alpha included, with rounding. t isn't clamped: callers must keep it
// within 0 … 1 or channels can leave their range.
Color coin_palette::mix(Color a, Color b, double t) {
    auto ch = [t](int x, int y) { return int(std::lround(x + (y - x) * t)); };
    return Color::fromARGB(ch(a.alpha(), b.alpha()), ch(a.red(), b.red()), ch(a.green(), b.green()),
                           ch(a.blue(), b.blue()));
}

// Recorded when first asked for and kept until the program exits, so the returned reference stays
// valid.
const canvas::Picture& CoinFaces::heads() {
    static const canvas::Picture picture = record(paintHeads);
    return picture;
}

const canvas::Picture& CoinFaces::tails() {
    static const canvas::Picture picture = record(paintTails);
    return picture;
}

int CoinFaces::recordings() {
    return gRecordings;
}

// Makes a shape look raised: a dark copy shifted to the lower right and a pale copy to the upper
// left, then the shape itself over both, leaving thin slivers of each. Drawing the body earlier
// would bury it. depth sets the shift, and the gradient spans the shape's own bounds.
void CoinFaces::boss(canvas::Canvas& c, const Path& path, double depth, bool outline) {
    c.drawPath(path.shifted({depth, 1.3 * depth}), Paint::fill(alpha(ink, 0.6)));
    c.drawPath(path.shifted({-0.8 * depth, -depth}), Paint::fill(alpha(cream, 0.95)));
    const QRectF box = path.bounds();
    c.drawPath(path, fillWith(Shader::linear(box.topLeft(), box.bottomRight(), {lightGold, gold, bronze},
                                             {0, 0.55, 1})));
    if (outline)
        c.drawPath(path,
                   strokeOf(0.01, alpha(umber, 0.55), canvas::StrokeCap::Butt, canvas::StrokeJoin::Round));
}

// The reverse of boss: the pale copy lies at the lower right and the body is dark, so the shape
// looks cut in.
void CoinFaces::engrave(canvas::Canvas& c, const Path& path) {
    c.drawPath(path.shifted({0.0084, 0.012}), Paint::fill(alpha(cream, 0.7)));
    c.drawPath(path, Paint::fill(umber));
}

// Brightness of a surface with the given normal, which needn't have unit length: ambient 0.22 plus
// a diffuse part and a narrow highlight. A normal of nearly zero length gives 0.5 instead of a
// division by zero.
double CoinPainter::lit(double x, double y, double z) {
    const double length = std::sqrt(x * x + y * y + z * z);
    if (length < 1e-6)
        return 0.5;
    x /= length;
    y /= length;
    z /= length;
    // kL is the length of the light vector (−0.42, −0.62, 0.66). The half vector below is that
    // light, normalised, plus the viewing direction (0, 0, 1), and kH is its length. A change of
    // light means working out all of them again.
    constexpr double kL = 0.9981983770774224;
    constexpr double kH = 1.8227403639867146;
    const double diffuse = std::max(0.0, (x * -0.42 + y * -0.62 + z * 0.66) / kL);
    const double half =
        std::max(0.0, (x * -0.420758047342952 + y * -0.6211190222681673 + z * 1.6611912172532104) / kH);
    return std::clamp(0.62 * diffuse + 0.22 + 0.45 * std::pow(half, 24), 0.0, 1.2);
}

// The light on a face at the rest tilt of 0.52. Both sides come to rest with the same visible
// normal, so one value serves heads and tails.
double CoinPainter::restLit() {
    static const double value = lit(0, -std::sin(0.52), std::cos(0.52));
    return value;
}

// Maps brightness to a ramp of six colours with five steps between them. 0.5 gives x = 2.5,
// halfway from bronze to gold. Values above 1, which lit can return, become cream.
Color CoinPainter::shadeEdge(double v) {
    static constexpr std::array<Color, 6> ramp{ink, umber, bronze, gold, lightGold, cream};
    const double x = std::clamp(v, 0.0, 1.0) * 5;
    // For v = 1, x is 5; holding k at 4 keeps k + 1 inside the ramp and still gives the last
    // colour.
    const int k = std::clamp(int(std::floor(x)), 0, 4);
    return mix(ramp[k], ramp[k + 1], x - k);
}

// Compares the inputs that paint draws from; a new field that affects the drawing has to be added
// here too.
bool CoinPainter::shouldRepaint(const CoinPainter& previous) const {
    return pose != previous.pose || center != previous.center || radius != previous.radius ||
           shadowStrength != previous.shadowStrength;
}

namespace {

// The shadow hangs on the unlifted centre, so it stays on the ground while the coin rises. With a
// lift of 0 the opacity is 0.3 and the radius 1.06 r; from 0.34 on they stay at 0.16 and 0.84 r,
// before the strength is applied.
void paintShadow(canvas::Canvas& c, const CoinPainter& p) {
    const double k = std::clamp(p.pose.lift / 0.34, 0.0, 1.0);
    const double a = (0.3 - 0.14 * k) * p.shadowStrength;
    if (a <= 0.004)
        return;
    const QPointF centre = p.center + QPointF(0.06 * p.radius, 0.8 * p.radius);
    const double rho = (1.06 - 0.22 * k) * p.radius;
    const Color black{0xFF000000u};
    c.save();
    c.translate(centre.x(), centre.y());
    // Squashes the circle and its gradient together into a flat ellipse.
    c.scale(1, 0.3);
    c.drawCircle(
        {0, 0}, rho,
        fillWith(Shader::radial(
            {0, 0}, rho, {alpha(black, std::min(a, 1.0)), alpha(black, std::min(0.6 * a, 1.0)), Color(0)},
            {0, 0.5, 1})));
    c.restore();
}

// Fills the whole silhouette with the rim's shading and lets paintFace cover the part that isn't
// rim. The reeds, a dark line with a pale one to its left, are then drawn over the visible half.
void paintEdge(canvas::Canvas& c, const Path& silhouette, double r, double cs, double sn, double thickness) {
    const int e = sn >= 0 ? 1 : -1;
    std::vector<Color> colours;
    std::vector<double> stops;
    for (int i = 0; i <= 8; ++i) {
        const double f = i / 4.0 - 1;
        // The rim's normal at x = f × r is (f, q cos, q sin); e picks the root that faces the
        // viewer. Edge-on in the middle this gives (0, 0, 1), looking straight out.
        const double q = e * std::sqrt(std::max(0.0, 1 - f * f));
        colours.push_back(CoinPainter::shadeEdge(CoinPainter::lit(f, q * cs, q * sn)));
        stops.push_back(i / 8.0);
    }
    c.drawPath(silhouette, fillWith(Shader::linear({-r, 0}, {r, 0}, colours, stops)));
    // Shortens the reeds at both ends by at most 12 % of their length, so the ends can't cross.
    const double m = std::min(0.12 * thickness * std::abs(sn), 0.02 * r);
    const double u = std::max(0.028 * r, 0.5);
    for (int i = 0; i < 54; ++i) {
        const double v = (i + 0.5) * 2 * kPi / 54;
        if (std::sin(v) * sn <= 0.02)
            continue;  // the half of the rim turned away
        const double x = r * std::cos(v);
        double y1 = cs * r * std::sin(v) - thickness * sn / 2;
        double y2 = cs * r * std::sin(v) + thickness * sn / 2;
        // The rim is too thin here to show reeds. At r = 27 that is the case while the sine is
        // below about 0.148.
        if (std::abs(y2 - y1) < 0.8)
            continue;
        // The sine may be negative, which puts y1 below y2, so the shortening has to follow the
        // direction.
        const double dir = y2 > y1 ? 1 : -1;
        y1 += dir * m;
        y2 -= dir * m;
        // Reeds fade towards the left and right ends, where the rim turns away.
        const double strength = std::min(1.6 * std::sin(v) * sn, 1.0);
        c.drawLine({x, y1}, {x, y2}, strokeOf(std::max(0.032 * r, 0.5), alpha(ink, 0.55 * strength)));
        c.drawLine({x - u, y1}, {x - u, y2},
                   strokeOf(std::max(0.022 * r, 0.4), alpha(cream, 0.4 * strength)));
    }
}

void paintFace(canvas::Canvas& c, double r, double cs, double sn, double sigma, double hy, double g) {
    // Also keeps the vertical scale below from collapsing to nothing.
    if (hy < 0.4)
        return;  // nearly edge-on
    const QRectF face(-r, g - hy, 2 * r, 2 * hy);
    c.save();
    c.translate(0, g);
    c.scale(r, hy);
    c.drawPicture(cs >= 0 ? CoinFaces::heads() : CoinFaces::tails());
    c.restore();
    // A veil for the difference from the resting light: cream when brighter, ink when darker, none
    // at rest.
    const double d = CoinPainter::lit(0, -sigma * sn, sigma * cs) - CoinPainter::restLit();
    if (std::abs(d) > 0.01)
        c.drawOval(face, Paint::fill(d > 0 ? alpha(cream, std::clamp(0.8 * d, 0.0, 0.35))
                                           : alpha(ink, std::clamp(0.5 * std::abs(d), 0.0, 0.36))));
    // Slides the sheen across the face as the coin turns. At rest o is about 0.40, which puts the
    // brightest stop at about 0.70; face-on it is at 0.425. Clamping each stop to 0 … 1 keeps them
    // in order.
    const double o = std::clamp(sigma * sn * 1.1 - 0.15, -0.9, 1.4);
    auto at = [](double x) { return std::clamp(x, 0.0, 1.0); };
    c.drawOval(face, fillWith(Shader::linear(
                         face.topLeft(), face.bottomRight(),
                         {kClearWhite, kClearWhite, Color(0x52FFF8E0u), kClearWhite, kClearWhite},
                         {0, at((o + 0.45) / 2), at((o + 1) / 2), at((o + 1.55) / 2), 1})));
    const double inset = std::max(0.012 * r, 0.3);
    Paint rim = strokeOf(std::max(0.03 * r, 0.6), cream);
    rim.shader = Shader::linear(face.topLeft(), face.bottomRight(),
                                {alpha(cream, 0.85), alpha(cream, 0), alpha(ink, 0), alpha(ink, 0.35)},
                                {0, 0.42, 0.62, 1});
    c.drawOval(face.adjusted(inset, inset, -inset, -inset), rim);
}

// Draws rim, face and outline in that order. The face's centre lies g away from the coin's centre,
// half the thickness as seen at this angle. The silhouette is two half ellipses joined by straight
// sides: face-on a circle of radius r, edge-on a bar 0.2 r tall.
void paintCoin(canvas::Canvas& c, double r, double angle) {
    const double cs = std::cos(angle), sn = std::sin(angle);
    const double sigma = cs >= 0 ? 1 : -1;
    const double thickness = 0.2 * r;
    const double hy = std::abs(cs) * r;
    const double g = -sigma * sn * thickness / 2;
    const double t = std::abs(g);
    Path silhouette;
    silhouette.moveTo(-r, -t);
    silhouette.arcTo(QRectF(-r, -t - hy, 2 * r, 2 * hy), kPi, kPi);
    silhouette.lineTo(r, t);
    silhouette.arcTo(QRectF(-r, t - hy, 2 * r, 2 * hy), 0, kPi);
    silhouette.close();
    if (std::abs(sn) * thickness > 0.15)
        paintEdge(c, silhouette, r, cs, sn, thickness);
    paintFace(c, r, cs, sn, sigma, hy, g);
    c.drawPath(silhouette, strokeOf(std::max(0.018 * r, 0.6), alpha(ink, 0.45)));
}

// The sine makes the glint grow from nothing, peak at 0.5 and vanish again at 1. Its height above
// the centre shrinks with the cosine, so it keeps its place on the foreshortened face.
void paintGlint(canvas::Canvas& c, QPointF centre, double r, double angle, double glint) {
    const double w = std::sin(glint * kPi);
    if (w <= 0.01)
        return;
    c.save();
    c.translate(centre.x() - 0.52 * r, centre.y() - 0.62 * r * std::abs(std::cos(angle)) - 0.05 * r);
    c.rotate(0.35 * glint);
    const double z = 0.42 * r * w;
    c.drawCircle({0, 0}, 0.9 * z,
                 fillWith(Shader::radial({0, 0}, 0.9 * z, {alpha(kWhite, 0.55 * w), kClearWhite})));
    Path star;
    for (int i = 0; i < 4; ++i) {
        const double a = i * kPi / 2, b = a + kPi / 2;
        // The points at 90° and 270° are shorter than the horizontal ones.
        const double length = i % 2 == 0 ? z : 0.72 * z;
        star.moveTo(polar(0.11 * z, b));
        star.lineTo(polar(length, a));
        star.lineTo(-polar(0.11 * z, b));
        star.close();
    }
    c.drawPath(star, Paint::fill(alpha(kWhite, 0.95 * w)));
    c.restore();
}

}  // namespace

// The shadow comes first, to lie under the coin. The tilt turns the coin about its own centre, and
// the restore before the glint keeps that tilt off it; the glint follows the lift through the
// shifted centre. The size isn't used: the geometry comes from center and radius.
void CoinPainter::paint(canvas::Canvas& c, QSizeF) const {
    paintShadow(c, *this);
    const QPointF at = center - QPointF(0, pose.lift * radius);
    const double r = pose.scale * radius;
    c.save();
    c.translate(at.x(), at.y());
    if (pose.tilt != 0)
        c.rotate(pose.tilt);
    paintCoin(c, r, pose.angle);
    c.restore();
    if (pose.glint > 0 && pose.glint < 1)
        paintGlint(c, at, r, pose.angle, pose.glint);
}

}  // namespace zt
