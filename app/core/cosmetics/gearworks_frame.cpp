// The gearworks card frame ("card.gearworks").

#include "core/cosmetics/gearworks_frame.h"

#include <QTransform>
#include <algorithm>
#include <array>
#include <cmath>

#include "core/cosmetics/card_frames_a.h"
#include "core/cosmetics/cosmetic_art.h"
#include "libs/canvas/image_bands.h"
#include "libs/canvas/shader.h"

namespace zt::cosmetics {

namespace {

using frames_c::a;
using frames_c::inClear;

// Draws a brass card border with meshing gears that turn and a pressure gauge whose needle wavers.
// build, run by ensure when the shape is stale, places the gears, plates and gauge, bakes what
// never moves through paintStill, and prepares shaders and blurred shadow sprites. paintFront then
// draws that bake and adds what depends on time: for each gear its shadow, body, overlay and screw
// slot, and last the needle. Sizes are multiples of the card's scale, held in s_. The paints
// fill_, stroke_ and shadow_ are shared, so a method must reset any shader or mask filter that the
// next one does not expect.
QPointF polarPoint(double radius, double angle) {
    return {radius * std::cos(angle), radius * std::sin(angle)};
}

canvas::Path circle(QPointF centre, double radius) {
    canvas::Path path;
    path.addCircle(centre, radius);
    return path;
}

// Leaves the thin slivers of the path that its moved copy does not cover, on the side away from
// the shift: moving right and down keeps the upper left edges.
canvas::Path minus(const canvas::Path& p, QPointF shift) {
    return canvas::Path::combine(canvas::PathOp::Difference, p, p.shifted(shift));
}

QRectF around(QPointF c, double r) {
    return QRectF(c.x() - r, c.y() - r, 2 * r, 2 * r);
}

// Brass (its dark end deeper on a dark card), steel and iron, shaded from the top-left.
constexpr std::array<double, 5> kMetalStops = {0, 0.28, 0.5, 0.72, 1};

// The five colours pair up with kMetalStops by position, so both must keep the same length. Any
// kind other than 0 and 1 gives iron, and dark changes just the last brass colour. The arrays are
// static, so the returned reference stays valid.
const std::array<canvas::Color, 5>& metalColours(int kind, bool dark) {
    static constexpr std::array<canvas::Color, 5> kBrass = {0xFFF3DFA2u, 0xFFDDB96Au, 0xFFC9A45Cu,
                                                            0xFFA9843Eu, 0xFF7A5A24u};
    static constexpr std::array<canvas::Color, 5> kDarkBrass = {0xFFF3DFA2u, 0xFFDDB96Au, 0xFFC9A45Cu,
                                                                0xFFA9843Eu, 0xFF6E5020u};
    static constexpr std::array<canvas::Color, 5> kSteel = {0xFFDDE3EAu, 0xFFA3ACB7u, 0xFF7F8994u,
                                                            0xFF5C646Fu, 0xFF3D434Bu};
    static constexpr std::array<canvas::Color, 5> kIron = {0xFF6E665Eu, 0xFF524B45u, 0xFF3F3934u, 0xFF302B27u,
                                                           0xFF221E1Bu};
    switch (kind) {
        case 0:
            return dark ? kDarkBrass : kBrass;
        case 1:
            return kSteel;
        default:
            return kIron;
    }
}

// Layout data for one driving gear, the gears it turns and the plate behind them. Speeds are in
// radians per unit of t: the first train's 0.2094 is a full turn in 30. A follower has no speed or
// phase here because meshWith derives both from the driver.
struct Train {
    QPointF centre;
    int teeth;
    int finish;
    bool spokes;
    double speed;
    double phase;
    struct Follower {
        double degrees;
        int teeth;
        int finish;
    };
    std::vector<Follower> followers;
    QPointF plate;
    double plateRadius;
};

}  // namespace

// The outline is built around the origin, not around centre, so it has to go through a transform
// before it is drawn. Speed and phase are set afterwards, directly for a driver and by meshWith
// for a follower.
GearworksFrame::Gear::Gear(QPointF centre, int n, int finish_, double m, bool spokes_)
    : center(centre),
      teeth(n),
      module(m),
      finish(finish_),
      spokes(spokes_),
      outline(GearworksFrame::gearOutline(n, spokes_, m)) {}

// Makes this gear roll against d. The speed is reversed and scaled by the teeth: 18 teeth at
// 0.2094 drive 10 teeth at about -0.377. The phase is chosen so that a gap faces d wherever d has
// a tooth on the line between the centres, and the speed ratio then keeps it so for any t. The
// driver's speed, phase and centre must therefore be set before this call.
void GearworksFrame::Gear::meshWith(const Gear& d) {
    const QPointF v = center - d.center;
    const double phi = std::atan2(v.y(), v.x());
    speed = -d.speed * d.teeth / teeth;
    phase = phi + M_PI - (M_PI - (phi - d.phase) * d.teeth) / teeth;
}

// Builds a gear around the origin with a tooth centred on angle 0, the position that meshWith
// counts on. The pitch radius p is n * m / 2, with roots 1.2 m below and tips 0.95 m above. For n
// = 18 and m = 1.75 that gives p = 15.75, roots at 13.65 and tips at about 17.41.
canvas::Path GearworksFrame::gearOutline(int n, bool spokes, double m) {
    const double p = n * m / 2, q = p - 1.2 * m, lower = q + 0.55 * (p - q), T = p + 0.95 * m;
    const double upper = p + 0.6 * (T - p);
    const double step = 2 * M_PI / n;
    std::vector<QPointF> points;
    points.reserve(size_t(n) * 14);
    // One tooth as pairs of radius index and angle, the angle as a fraction of a tooth's step. It
    // runs from -0.5 to 0.4, since the next tooth's first point at -0.5 takes the place of 0.5.
    // The 14 entries match the reserve above.
    static constexpr std::pair<int, double> kTooth[] = {
        {0, -0.5}, {0, -0.4},  {0, -0.31}, {1, -0.275}, {2, -0.245}, {3, -0.215}, {4, -0.175},
        {4, 0},    {4, 0.175}, {3, 0.215}, {2, 0.245},  {1, 0.275},  {0, 0.31},   {0, 0.4},
    };
    const double radii[] = {q, lower, p, upper, T};
    for (int i = 0; i < n; ++i) {
        const double o = i * step;
        for (const auto& [which, at] : kTooth) {
            points.push_back(polarPoint(radii[which], o + at * step));
        }
    }
    canvas::Path path;
    // Even-odd filling turns the spoke windows added below into holes, whichever way round they
    // are drawn.
    path.setFillType(canvas::FillType::EvenOdd);
    path.addPolygon(points, true);
    if (spokes) {
        const double hub = 0.3 * p + 0.5 * m, rim = q - 1.1 * m;
        const double ah = 0.75 * m / (0.3 * p), ar = 0.75 * m / rim;
        for (int j = 0; j < 5; ++j) {
            // A and B are the centre lines of two neighbouring spokes, 72 degrees apart; for j = 0
            // they are 0 and 72. The window lies between them, pulled in by ah at the hub and ar
            // at the rim to leave the spokes their width. Its outer arc runs forward and its inner
            // arc back, so the path closes on itself.
            const double A = (j + 0.5) * 2 * M_PI / 5 - M_PI / 5, B = (j + 0.5) * 2 * M_PI / 5 + M_PI / 5;
            path.moveTo(polarPoint(hub, A + ah));
            path.lineTo(polarPoint(rim, A + ar));
            path.arcTo(around(QPointF(0, 0), rim), A + ar, (B - ar) - (A + ar));
            path.lineTo(polarPoint(hub, B - ah));
            path.arcTo(around(QPointF(0, 0), hub), B - ah, (A + ah) - (B - ah));
            path.close();
        }
    }
    return path;
}

// Sets a gear touching its driver in the given direction, with y pointing down. The centres lie
// the sum of both pitch radii apart: 18 and 10 teeth at m = 1.75 give 15.75 + 8.75 = 24.5. The
// teeth fit because both gears use the same m.
GearworksFrame::Gear GearworksFrame::gearAt(const Gear& driver, int n, int finish, double m, double degrees) {
    const double theta = degrees * M_PI / 180;
    const double distance = driver.module * driver.teeth / 2 + n * m / 2;
    Gear gear(driver.center + QPointF(std::cos(theta), std::sin(theta)) * distance, n, finish, m);
    gear.meshWith(driver);
    return gear;
}

// Adds slow noise, two small ripples and a recurring kick around a middle of 0.5. z restarts at 0
// every 13 units of t, for example at t = 9, when u is 13. The clamp keeps the needle within the
// dial's scale.
double GearworksFrame::pressure(double t) {
    const double u = t + 4;
    const double z = (u - std::floor(u / 13) * 13) / 3.2;
    return std::clamp(0.5 + (noise1(81, 0.3 * t) - 0.5) * 0.16 + 0.012 * std::sin(8.3 * t) +
                          0.008 * std::sin(13.1 * t + 1) + 0.2 * bump(z),
                      0.0, 1.0);
}

GearworksFrame::GearworksFrame() : fill_(fillPaint()), stroke_(strokePaint()), shadow_(fillPaint()) {
    stroke_.strokeCap = canvas::StrokeCap::Round;
    stroke_.strokeJoin = canvas::StrokeJoin::Round;
    spritePaint_.filterQuality = canvas::FilterQuality::Medium;
}

void GearworksFrame::ensure(const CardShape& shape) {
    if (built_.stale(shape)) {
        build(shape);
    }
}

// Order matters here. s_, dark_ and clearMask_ come first because the drawing and shader helpers
// read them, and plates_ and gauge_ must be settled before the still bake, since paintStill draws
// from both.
void GearworksFrame::build(const CardShape& shape) {
    const double s = shape.scale(), w = shape.w(), h = shape.h();
    s_ = s;
    dark_ = shape.isDark();
    clearMask_ = frames_c::clearPath(shape, 2 * s);
    gears_.clear();
    gauge_.reset();
    plates_.clear();
    const double m = 1.75 * s;
    const Train trains[] = {
        {{20 * s, 20 * s},
         18,
         0,
         true,
         0.20943951023931953,
         0.2,
         {{-8, 10, 1}, {100, 11, 0}},
         {0, 0},
         40 * s},
        {{w - 21 * s, h - 21 * s},
         16,
         0,
         true,
         -0.23271056693257727,
         0.5,
         {{-110, 9, 1}, {175, 12, 0}},
         {w, h},
         42 * s},
        {{w - 16 * s, 16 * s}, 12, 1, false, 0.2991993003418851, 0.9, {{200, 8, 0}}, {w, 0}, 30 * s},
    };
    for (const Train& train : trains) {
        std::vector<Gear> placed;
        Gear driver(train.centre, train.teeth, train.finish, m, train.spokes);
        driver.speed = train.speed;
        driver.phase = train.phase;
        placed.push_back(driver);
        // Below this scale the driver turns alone; the followers would be too small to read.
        if (s >= 0.6) {
            for (const Train::Follower& f : train.followers) {
                placed.push_back(gearAt(driver, f.teeth, f.finish, m, f.degrees));
            }
        }
        // A train is kept or dropped as a whole, together with its plate: one follower too close
        // to a keep-clear area removes the driver as well, so no gear is left turning beside a
        // missing partner.
        const bool clear = std::all_of(placed.begin(), placed.end(), [&](const Gear& g) {
            return !inClear(shape, g.center, g.tip() + 3 * s);
        });
        if (clear) {
            gears_.insert(gears_.end(), placed.begin(), placed.end());
            plates_.push_back({train.plate, train.plateRadius});
        }
    }
    if (s >= 0.5) {
        gauge_ = QPointF(25 * s, h - 25 * s);
        plates_.push_back({QPointF(0, h), 38 * s});
    }
    stillBake_.bake(
        shape, [&](canvas::Canvas& c) { paintStill(c, shape); }, 64 * s + 2, 16 * s + 2);

    // Records whether anything moving can come near a keep-clear area. If nothing does, paintFront
    // leaves out the clip. Once one gear or the gauge sets the flag, later calls of reaches cannot
    // clear it.
    clipFront_ = false;
    auto reaches = [&](QPointF c, double r) {
        for (const QRectF& rect : shape.keepClear()) {
            const QRectF grown = rect.adjusted(-2 * s - 1, -2 * s - 1, 2 * s + 1, 2 * s + 1);
            clipFront_ = clipFront_ || grown.intersects(QRectF(c.x() - r, c.y() - r, 2 * r, 2 * r));
        }
    };
    for (Gear& gear : gears_) {
        gear.metal = metal(gear.finish, gear.center, gear.tip());
        // The hub's radius is worked out again in overlay and paintFront, so the three must agree
        // or the shaders no longer fit the circles. The smallest gear here, with 8 teeth, has a
        // pitch radius of 7 s and so a hub of 2.1 s.
        const double H = std::max(2 * s, 0.3 * gear.pitch());
        gear.hub = canvas::Shader::radial(
            gear.center + QPointF(-0.35 * H, -0.4 * H), H,
            gear.finish == 0 ? std::vector<canvas::Color>{0xFFF3DFA2u, 0xFFC9A45Cu, 0xFF5E4418u}
                             : std::vector<canvas::Color>{0xFFF2F5F9u, 0xFF8C96A3u, 0xFF3F464Fu});
        gear.screw = rivetShader(gear.center, 0.5 * H);
        // Without windows the outline is a single polygon, so the first one is the whole gear. A
        // spoked gear leaves polygon empty, and bodyOnPixels fills its path instead.
        if (!gear.spokes) {
            gear.polygon = PassPixels::polygonsOf(gear.outline).front();
        }

        // The shadow's sprite reaches tip + 3.5s + 1 round its centre, moved by (1.1s, 1.5s).
        reaches(gear.center, gear.tip() + 5.5 * s + 2);
    }
    // Overlays are matched to gears by index, and the old ones belong to the previous build, so
    // the list is made anew at the new length.
    overlays_.assign(gears_.size(), PlacedStill());
    body_ = PassPixels();
    needleHub_.reset();
    if (gauge_) {
        const QPointF c = *gauge_;
        needleHub_ = canvas::Shader::radial(c + QPointF(-0.64 * s, -0.64 * s), 1.6 * s,
                                            {0xFFF3DFA2u, 0xFFC9A45Cu, 0xFF5E4418u});
        reaches(c, 12 * s);
    }

    gearShadows_.clear();
    const double ratio = frames_b::bakeRatio();
    canvas::Paint blurred = fillPaint();
    blurred.color = 0xFF000000u;
    blurred.maskFilter = glow(s);
    for (const Gear& gear : gears_) {
        const double e = gear.tip() + 3.5 * s + 1;
        // Rounds up to whole pixels, and the half size stored below comes from the rounded figure
        // so that image pixels keep their scale. With e = 21.9 and a ratio of 2, 87.6 becomes 88
        // pixels, drawn over 44 units.
        const int side = int(std::ceil(2 * e * ratio));
        const canvas::Picture picture = frames_b::record([&](canvas::Canvas& c) {
            c.scale(ratio, ratio);
            c.translate(e, e);
            c.drawPath(gear.outline, blurred);
        });
        QImage image = picture.toImage(side, side);
        // Has to run before the image is moved into the sprite on the next line.
        const int rim = canvas::clearRim(image);
        gearShadows_.push_back({std::move(image), side / ratio / 2, rim});
    }
}

// The gradient runs corner to corner over the square around c, in card coordinates. It does not
// turn with a gear, so the light keeps coming from the top left. It reads dark_, which build sets
// beforehand.
std::shared_ptr<const canvas::Shader> GearworksFrame::metal(int kind, QPointF c, double R) const {
    const auto& colours = metalColours(kind, dark_);
    return canvas::Shader::linear(c - QPointF(R, R), c + QPointF(R, R),
                                  std::vector<canvas::Color>(colours.begin(), colours.end()),
                                  std::vector<double>(kMetalStops.begin(), kMetalStops.end()));
}

// Gives a shape a raised edge with a light sliver at its upper left and a dark one at its lower
// right. k scales both opacities: 0.8 gives 0.68 for the light and 0.64 for the dark.
void GearworksFrame::lips(canvas::Canvas& canvas, const canvas::Path& path, double k) {
    const double s = s_;
    fill_.shader = nullptr;
    fill_.maskFilter.reset();
    fill_.color = a(0xFFFFF6D6u, 0.85 * k);
    canvas.drawPath(minus(path, QPointF(0.7 * s, 0.8 * s)), fill_);
    fill_.color = a(0xFF241806u, 0.8 * k);
    canvas.drawPath(minus(path, QPointF(-0.7 * s, -0.8 * s)), fill_);
}

std::shared_ptr<const canvas::Shader> GearworksFrame::rivetShader(QPointF c, double r) {
    return canvas::Shader::radial(c + QPointF(-0.4 * r, -0.45 * r), r,
                                  {0xFFFFF4CFu, 0xFFC9A45Cu, 0xFF5E4418u}, {0, 0.5, 1});
}

void GearworksFrame::rivet(canvas::Canvas& canvas, QPointF c, double r,
                           const std::shared_ptr<const canvas::Shader>& shader) {
    shadow_.maskFilter.reset();
    shadow_.shader = nullptr;
    shadow_.color = 0x80241806u;
    canvas.drawCircle(c + QPointF(0.35 * r, 0.5 * r), r, shadow_);
    // Still drawing passes no shader and gets one made for the spot. Gears pass the one kept from
    // build, which saves making it again whenever the overlay is drawn.
    fill_.shader = shader ? shader : rivetShader(c, r);
    fill_.color = 0xFFFFFFFFu;
    canvas.drawCircle(c, r, fill_);
    fill_.shader = nullptr;
}

void GearworksFrame::screw(canvas::Canvas& canvas, QPointF c, double r, double angle,
                           const std::shared_ptr<const canvas::Shader>& shader) {
    rivet(canvas, c, r, shader);
    slot(canvas, c, r, angle);
}

// Kept apart from the screw's head because a gear's slot turns with it while the head's shading
// stays still.
void GearworksFrame::slot(canvas::Canvas& canvas, QPointF c, double r, double angle) {
    stroke_.shader = nullptr;
    stroke_.strokeCap = canvas::StrokeCap::Round;
    stroke_.strokeWidth = 0.42 * r;
    stroke_.color = 0xCC3A2808u;
    const QPointF d = 0.75 * r * QPointF(std::cos(angle), std::sin(angle));
    canvas.drawLine(c - d, c + d, stroke_);
}

void GearworksFrame::paintStill(canvas::Canvas& canvas, const CardShape& shape) {
    const double s = s_;
    rivets_ = 0;
    canvas.save();
    if (clearMask_) {
        canvas.clipPath(*clearMask_, canvas::ClipOp::Intersect, true);
    }
    // Two rounded rectangles filled even-odd leave the ring between the card's edge and 7.5 s
    // inside it, which is the brass band.
    canvas::Path B;
    B.addRRect(shape.rrect());
    B.addRRect(frames_a::inset(shape, 7.5 * s));
    B.setFillType(canvas::FillType::EvenOdd);

    stroke_.shader = nullptr;
    stroke_.strokeWidth = 2.6 * s;
    stroke_.color = canvas::Color(0xFF1E1405u).withOpacity(dark_ ? 0.55 : 0.25);
    stroke_.maskFilter = glow(1.2 * s);
    canvas.drawRRect(frames_a::inset(shape, 8.5 * s), stroke_);
    stroke_.maskFilter.reset();

    fill_.shader = canvas::Shader::linear(
        QPointF(0, 0), QPointF(46 * s, 46 * s),
        {0xFF7A5A24u, 0xFFC9A45Cu, 0xFFF3DFA2u, 0xFFD9B66Bu, dark_ ? 0xFF8A6A2Cu : 0xFF7A5A24u, 0xFFC9A45Cu},
        {}, canvas::TileMode::Mirror);
    fill_.color = 0xFFFFFFFFu;
    canvas.drawPath(B, fill_);
    fill_.shader = nullptr;
    lips(canvas, B, 0.8);

    stroke_.strokeWidth = 0.7 * s;
    stroke_.color = 0xFF3A2808u;
    canvas.drawRRect(frames_a::inset(shape, 0.35 * s), stroke_);
    canvas.drawRRect(frames_a::inset(shape, 7.5 * s), stroke_);

    // Runs along the middle of the band, half of 7.5 s in. The pale line moved right and down from
    // the dark one makes it look engraved.
    const canvas::RRect middle = frames_a::inset(shape, 3.75 * s);
    stroke_.strokeWidth = 0.8 * s;
    stroke_.color = 0xCC4A3410u;
    canvas.drawRRect(middle, stroke_);
    stroke_.strokeWidth = 0.45 * s;
    stroke_.color = 0xB3FFF1C4u;
    canvas.drawRRect(middle.shifted(QPointF(0.45 * s, 0.5 * s)), stroke_);

    if (!shape.keepClear().empty()) {
        canvas.save();
        canvas.clipPath(B, canvas::ClipOp::Intersect, true);
        for (const QRectF& rect : shape.keepClear()) {
            stroke_.strokeWidth = 1.3 * s;
            stroke_.color = 0xFF3A2808u;
            // At 2.65 s out and 1.3 s wide, the dark line's inner edge lies 2 s from the area, the
            // same margin that clearPath was given.
            canvas.drawOval(rect.adjusted(-2.65 * s, -2.65 * s, 2.65 * s, 2.65 * s), stroke_);
            stroke_.strokeWidth = 0.5 * s;
            stroke_.color = 0xB3FFF1C4u;
            canvas.drawOval(rect.adjusted(-3.5 * s, -3.5 * s, 3.5 * s, 3.5 * s), stroke_);
        }
        canvas.restore();
    }

    if (s >= 0.5) {
        const frames_c::Rim rim(middle);
        const double Lr = rim.length;
        // Rounding the count down spreads the rivets evenly at 26 s or a little more: a length of
        // 1000 at s = 1 gives 38, about 26.3 apart. A rim too short for one gives 0, and the loop
        // with its division is skipped.
        const int n = int(std::floor(Lr / (26 * s)));
        for (int i = 0; i < n; ++i) {
            const QPointF Q = rim.at(i * Lr / n);
            const bool nearPlate = std::any_of(plates_.begin(), plates_.end(), [&](const Plate& p) {
                return std::hypot(Q.x() - p.centre.x(), Q.y() - p.centre.y()) < p.radius + 6 * s;
            });
            if (nearPlate || inClear(shape, Q, 4 * s)) {
                continue;
            }
            rivet(canvas, Q, 1.5 * s);
            ++rivets_;
        }
    }

    canvas::Path card;
    card.addRRect(shape.rrect());
    for (const Plate& plate : plates_) {
        const QPointF c = plate.centre;
        const double R = plate.radius;
        // Plates are circles centred on the card's corners, so cutting them with the card leaves
        // the part that lies inside it.
        const canvas::Path P = canvas::Path::combine(canvas::PathOp::Intersect, circle(c, R), card);
        shadow_.shader = nullptr;
        shadow_.color = canvas::Color(0xFF000000u).withOpacity(dark_ ? 0.5 : 0.3);
        shadow_.maskFilter = glow(1.4 * s);
        canvas.drawPath(P.shifted(QPointF(s, 1.4 * s)), shadow_);
        shadow_.maskFilter.reset();
        fill_.shader = metal(2, c, R);
        fill_.color = 0xFFFFFFFFu;
        canvas.drawPath(P, fill_);
        fill_.shader = nullptr;
        lips(canvas, P, 0.7);
        stroke_.strokeWidth = 0.6 * s;
        stroke_.color = 0xFF15120Fu;
        canvas.drawPath(P, stroke_);
        canvas.save();
        canvas.clipPath(P, canvas::ClipOp::Intersect, true);
        stroke_.strokeWidth = 0.8 * s;
        stroke_.color = 0x99C9A45Cu;
        canvas.drawCircle(c, R - 1.6 * s, stroke_);
        canvas.restore();
        // Points from the corner into the card. Comparing with 0 exactly works because build
        // writes left and top centres as plain 0; for the plate at (w, h) both signs are -1.
        const double ux = c.x() == 0 ? 1 : -1, uy = c.y() == 0 ? 1 : -1;
        for (const QPointF& point : {QPointF(c.x() + ux * (R - 5.5 * s), c.y() + uy * 3.8 * s),
                                     QPointF(c.x() + ux * 3.8 * s, c.y() + uy * (R - 5.5 * s))}) {
            // The angle comes from a hash of the position, so the screws look turned at random but
            // stay the same from one build to the next.
            screw(canvas, point, 1.5 * s, hash01(std::lround(point.x()), 31) * M_PI);
        }
    }
    if (gauge_) {
        gaugeStill(canvas, *gauge_);
    }
    canvas.restore();
}

// Drawn from back to front: the stem and nut come first so that the bezel covers the stem's upper
// end, and the face goes on before its marks. The needle is left to paintFront because it moves.
void GearworksFrame::gaugeStill(canvas::Canvas& canvas, QPointF c) {
    const double s = s_, R = 12.5 * s, F = 10.4 * s;
    shadow_.shader = nullptr;
    shadow_.color = 0x8C000000u;
    shadow_.maskFilter = glow(1.2 * s);
    canvas.drawCircle(c + QPointF(0.9 * s, 1.3 * s), R, shadow_);
    shadow_.maskFilter.reset();

    fill_.shader = metal(0, c + QPointF(0, R + 3 * s), 3 * s);
    fill_.color = 0xFFFFFFFFu;
    canvas.drawRect(
        QRectF(QPointF(c.x() - 2 * s, c.y() + R - s), QPointF(c.x() + 2 * s, c.y() + R + 6.5 * s)), fill_);
    std::vector<QPointF> hexagon;
    for (int k = 0; k < 6; ++k) {
        hexagon.emplace_back(c.x() + 3.4 * s * std::cos(k * M_PI / 3),
                             c.y() + R + 3.4 * s + 0.55 * 3.4 * s * std::sin(k * M_PI / 3));
    }
    canvas::Path nut;
    nut.addPolygon(hexagon, true);
    canvas.drawPath(nut, fill_);
    fill_.shader = nullptr;
    lips(canvas, nut, 0.8);

    canvas::Path bezel;
    bezel.addCircle(c, R);
    bezel.addCircle(c, F);
    bezel.setFillType(canvas::FillType::EvenOdd);
    fill_.shader = metal(0, c, R);
    fill_.color = 0xFFFFFFFFu;
    canvas.drawPath(bezel, fill_);
    fill_.shader = nullptr;
    lips(canvas, bezel, 1);

    stroke_.shader = nullptr;
    stroke_.strokeWidth = 0.6 * s;
    stroke_.color = 0xFF3A2808u;
    canvas.drawCircle(c, R, stroke_);
    canvas.drawCircle(c, F, stroke_);

    fill_.shader = canvas::Shader::radial(c + QPointF(-0.15 * F, -0.2 * F), F,
                                          {0xFFFBF6EAu, 0xFFEFE5CCu, 0xFFC9BC9Cu}, {0, 0.75, 1});
    fill_.color = 0xFFFFFFFFu;
    canvas.drawCircle(c, F, fill_);
    fill_.shader = nullptr;

    // Flat ends keep the arc and the ticks at their exact length, where round ones would run past
    // them. The last line of the method puts round ends back for whoever uses stroke_ next.
    stroke_.strokeCap = canvas::StrokeCap::Butt;
    stroke_.strokeWidth = 1.4 * s;
    stroke_.color = 0xFFB3122Eu;
    // The red zone covers the top of the scale, from about 340 degrees through 64.8 more to 405,
    // where the last tick stands. That is the part above a pressure of 0.76.
    canvas.drawArc(around(c, F - 2.2 * s), 5.937610115284709, 1.1309733552923256, false, stroke_);
    stroke_.color = 0xFF2A2018u;
    for (int i = 0; i <= 20; ++i) {
        // The scale starts at 135 degrees and sweeps 270, so 21 ticks stand 13.5 degrees apart and
        // every fifth is a long one. needle uses the same start and sweep and has to change along
        // with this.
        const double angle = 3 * M_PI / 4 + i * (3 * M_PI / 2) / 20;
        const bool major = i % 5 == 0;
        stroke_.strokeWidth = major ? 0.6 * s : 0.35 * s;
        const QPointF d(std::cos(angle), std::sin(angle));
        canvas.drawLine(c + d * (F - (major ? 3.6 : 2.6) * s), c + d * (F - 1.2 * s), stroke_);
    }
    stroke_.strokeCap = canvas::StrokeCap::Round;
}

void GearworksFrame::needle(canvas::Canvas& canvas, QPointF c, double t) {
    const double s = s_;
    // A pressure of 0.5 gives 135 + 135 = 270 degrees, which is straight up with y pointing down.
    const double theta = 3 * M_PI / 4 + pressure(t) * 3 * M_PI / 2;
    const QPointF d(std::cos(theta), std::sin(theta)), n(-std::sin(theta), std::cos(theta));
    canvas::Path hand;
    hand.addPolygon(std::vector<QPointF>{c + 8.4 * s * d, c + 0.7 * s * n, c - 2.6 * s * d + 0.9 * s * n,
                                         c - 2.6 * s * d - 0.9 * s * n, c - 0.7 * s * n},
                    true);
    shadow_.shader = nullptr;
    shadow_.color = 0x55000000u;
    shadow_.maskFilter = glow(0.5 * s);
    canvas.drawPath(hand.shifted(QPointF(0.5 * s, 0.7 * s)), shadow_);
    shadow_.maskFilter.reset();
    fill_.shader = nullptr;
    fill_.color = 0xFF241A14u;
    canvas.drawPath(hand, fill_);
    fill_.shader = needleHub_;
    fill_.color = 0xFFFFFFFFu;
    canvas.drawCircle(c, 1.6 * s, fill_);
    fill_.shader = nullptr;
    stroke_.shader = nullptr;
    stroke_.strokeCap = canvas::StrokeCap::Round;
    stroke_.strokeWidth = 1.6 * s;
    stroke_.color = 0x59FFFFFFu;
    // The pale arc over the upper left of the dial comes last so that it lies over the needle like
    // a reflection on glass.
    canvas.drawArc(around(c, 8.4 * s), 3.2986722862692828, 1.319468914507713, false, stroke_);
}

// Fills the gear's body straight into pixels and returns true, or returns false before filling
// anything, and paintFront then draws the same body with paths. The two forms share their offsets
// and colours, so a change to one belongs in the other. Light and dark copies go down first, and
// the metal over them leaves just their edges showing.
bool GearworksFrame::bodyOnPixels(canvas::Canvas& canvas, const Gear& g, const QTransform& place) {
    if (g.polygon.empty() && !g.spokes) {
        return false;
    }
    const double s = s_, e = g.tip() + 2 * s;
    if (!body_.begin(canvas, QRectF(g.center.x() - e, g.center.y() - e, 2 * e, 2 * e))) {
        return false;
    }
    const bool brass = g.finish == 0;
    const QPointF corner(g.tip(), g.tip());
    if (g.spokes) {
        // The windows' curves are flattened once turned, as the raster engine flattens the turned
        // outline the vector form fills (its measure of flatness changes with the turn).
        constexpr PassPixels::Curves kTurned = PassPixels::Curves::Mapped;
        // In Qt's order the gear is turned by place first and shifted afterwards, so the lit edge
        // stays at the upper left whatever the angle. The other way round, the highlight would
        // turn with the gear.
        body_.fillPath(g.outline, place * QTransform::fromTranslate(-0.5 * s, -0.6 * s),
                       brass ? 0xFFFFF4CCu : 0xFFF6F8FBu, false, kTurned);
        body_.fillPath(g.outline, place * QTransform::fromTranslate(0.55 * s, 0.7 * s),
                       brass ? 0xFF3A2808u : 0xFF2E333Au, false, kTurned);
        body_.fillPathLinear(g.outline, place,
                             PassPixels::gradientTable(metalColours(g.finish, dark_), kMetalStops),
                             g.center - corner, g.center + corner, kTurned);
        body_.end(canvas);
        return true;
    }
    body_.fill(g.polygon, place * QTransform::fromTranslate(-0.5 * s, -0.6 * s),
               brass ? 0xFFFFF4CCu : 0xFFF6F8FBu, false);
    body_.fill(g.polygon, place * QTransform::fromTranslate(0.55 * s, 0.7 * s),
               brass ? 0xFF3A2808u : 0xFF2E333Au, false);
    // The points are turned before the fill while the gradient's ends stay fixed, which keeps the
    // shading still as the gear moves. turned_ is a member, so its storage can be reused from gear
    // to gear.
    turned_.resize(g.polygon.size());
    for (size_t i = 0; i < g.polygon.size(); ++i) {
        turned_[i] = place.map(g.polygon[i]);
    }
    body_.fillLinear(turned_, PassPixels::gradientTable(metalColours(g.finish, dark_), kMetalStops),
                     g.center - corner, g.center + corner);
    body_.end(canvas);
    return true;
}

// Holds the parts that look the same at any angle, which is why they can be kept as a still
// picture while the gear turns beneath them.
void GearworksFrame::overlay(canvas::Canvas& canvas, const Gear& g) {
    const double s = s_, p = g.pitch();
    stroke_.shader = nullptr;
    stroke_.strokeWidth = 0.45 * s;
    stroke_.color = g.finish == 0 ? 0x994A3410u : 0x99343A42u;
    canvas.drawCircle(g.center, p - 1.7 * g.module, stroke_);
    if (!g.spokes) {
        canvas.drawCircle(g.center, 0.6 * p, stroke_);
        stroke_.color = 0x66FFFFFFu;
        canvas.drawCircle(g.center + QPointF(0.35 * s, 0.4 * s), 0.6 * p, stroke_);
    }
    const double H = std::max(2 * s, 0.3 * p);
    fill_.shader = g.hub;
    fill_.color = 0xFFFFFFFFu;
    canvas.drawCircle(g.center, H, fill_);
    fill_.shader = nullptr;
    rivet(canvas, g.center, 0.5 * H, g.screw);
}

void GearworksFrame::paintFront(canvas::Canvas& canvas, const CardShape& shape, double t) {
    ensure(shape);
    const double s = s_;
    stillBake_.draw(canvas);
    canvas.save();
    // Trains near a keep-clear area are left out, so what turns mostly stays clear of its clip.
    const bool clipped = clearMask_ && clipFront_;
    if (clipped) {
        canvas.clipPath(*clearMask_, canvas::ClipOp::Intersect, true);
    }
    spritePaint_.color = canvas::Color(0xFF000000u).withOpacity(dark_ ? 0.55 : 0.35);
    for (size_t i = 0; i < gears_.size() && i < gearShadows_.size(); ++i) {
        const Gear& g = gears_[i];
        const Sprite& sprite = gearShadows_[i];
        const bool brass = g.finish == 0;
        // Depends on t alone and not on the previous frame, so frames can be drawn in any order
        // and meshed gears stay in step.
        const double angle = g.phase + g.speed * t;
        QTransform place;
        place.translate(g.center.x(), g.center.y());
        place.rotateRadians(angle);

        canvas.save();
        // The shift is applied before the rotation, so the shadow falls to the lower right at
        // every angle.
        canvas.translate(g.center.x() + 1.1 * s, g.center.y() + 1.5 * s);
        canvas.rotate(angle);
        if (!sprite.image.isNull()) {
            canvas::drawTurnedImageInBands(
                canvas, sprite.image, QRectF(sprite.image.rect()),
                QRectF(-sprite.half, -sprite.half, 2 * sprite.half, 2 * sprite.half), spritePaint_,
                sprite.clearRim, clipped);
        }
        canvas.restore();

        if (!bodyOnPixels(canvas, g, place)) {
            const canvas::Path P = g.outline.transformed(place);
            fill_.shader = nullptr;
            fill_.color = brass ? 0xFFFFF4CCu : 0xFFF6F8FBu;
            canvas.drawPath(P.shifted(QPointF(-0.5 * s, -0.6 * s)), fill_);
            fill_.color = brass ? 0xFF3A2808u : 0xFF2E333Au;
            canvas.drawPath(P.shifted(QPointF(0.55 * s, 0.7 * s)), fill_);
            fill_.shader = g.metal;
            fill_.color = 0xFFFFFFFFu;
            canvas.drawPath(P, fill_);
            fill_.shader = nullptr;
        }

        const double H = std::max(2 * s, 0.3 * g.pitch());
        // Must enclose all that overlay draws. Its widest circles lie inside the pitch radius, and
        // the extra s leaves room for the strokes.
        const QRectF box = around(g.center, g.pitch()).adjusted(-s, -s, s, s);
        if (i >= overlays_.size() || !overlays_[i].draw(
                                         canvas, shape, 1, canvas::BlendMode::SrcOver,
                                         [&](canvas::Canvas& c) { overlay(c, g); }, box)) {
            overlay(canvas, g);
        }
        // Goes on after the overlay, whose screw head would cover it. The radius 0.5 * H is the
        // one overlay gives that head.
        slot(canvas, g.center, 0.5 * H, angle);
    }
    if (gauge_) {
        needle(canvas, *gauge_, t);
    }
    canvas.restore();
}

}  // namespace zt::cosmetics
