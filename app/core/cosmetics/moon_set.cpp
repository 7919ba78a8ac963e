// The moon set's star, the lunar halo border, the moonglow effect and the moon filigree bubble.

#include "core/cosmetics/moon_set.h"

#include <algorithm>
#include <cmath>

#include "core/cosmetics/art_items.h"
#include "core/cosmetics/art_pictures.h"
#include "core/cosmetics/cosmetic_art.h"
#include "core/cosmetics/shader_images.h"
#include "core/cosmetics/soft_ring.h"
#include "libs/canvas/canvas.h"
#include "libs/canvas/rrect.h"

namespace zt::cosmetics {

using canvas::Color;

namespace {

// Paints avatar items and a bubble as functions of shape and time, so a frame depends on no
// earlier one. Phases come from wrap or frac, moonBell turns them into a brightness, and moonStar
// puts two sparkles of that brightness into the painter's batch. The batch reaches the canvas at
// the flush that ends the pass, while glows and pictures are drawn at once and so lie under the
// stars of their pass. The halo and the bubble look their picture up again whenever they paint, so
// a late one appears without any reset.
constexpr double kTau = 2 * M_PI;

// The remainder in [0, m).
double wrap(double x, double m) {
    // fmod keeps the sign of x, so a negative time needs m added: wrap(-3.5, 9) is 5.5.
    const double r = std::fmod(x, m);
    return r < 0 ? r + m : r;
}

// Built at the first call and shared by the painters from then on. The clear stop has the same
// blue as its neighbour, so only the opacity changes between those two.
const GlowRamp& coolRamp() {
    static const GlowRamp ramp({0x007E9CF0, 0xFF7E9CF0, 0xFFC9D6FF}, 0.22, 6);
    return ramp;
}

const GlowRamp& whiteRamp() {
    static const GlowRamp ramp({0x00FFFFFF, 0xFFEFF3FF, 0xFFFFFFFF}, 0.22, 4);
    return ramp;
}

}  // namespace

void moonStar(SparkleBatch& batch, QPointF centre, double size, double alpha) {
    // Written as negated comparisons so that a NaN alpha or size is turned away too.
    if (!(alpha > 0.01) || !(size > 0)) {
        return;
    }
    // The halo goes in first so that the white core lies over it. Size 3 at alpha 0.8 gives a halo
    // of 5.1 at opacity 0.44. The card frame works out how far a star reaches from the same 1.7,
    // so the two must change together.
    batch.add(centre, 0, 1.7 * size, Color(0xFF5C80E8).withOpacity(0.55 * alpha), 0.4);
    batch.add(centre, 0, size, Color(0xFFFFFFFF).withOpacity(alpha), 0.35);
}

// Callers stretch a phase past 1 to get a pause, relying on the zero outside the bell: a phase
// running 0..3 shines for a third of its period.
double moonBell(double u) {
    return bump(u);
}

double easeInOut(double x) {
    x = std::clamp(x, 0.0, 1.0);
    // x(s) = 3(1 − s)²s·0.42 + 3(1 − s)s²·0.58 + s³ rises monotonically: bisect for s, then y(s).
    const auto bx = [](double s) {
        const double m = 1 - s;
        return 3 * m * m * s * 0.42 + 3 * m * s * s * 0.58 + s * s * s;
    };
    // Each halving keeps the root between lo and hi, and 48 of them leave an interval of 2^-48, so
    // no tolerance test is needed.
    double lo = 0;
    double hi = 1;
    for (int i = 0; i < 48; ++i) {
        const double mid = (lo + hi) / 2;
        (bx(mid) < x ? lo : hi) = mid;
    }
    const double s = (lo + hi) / 2;
    // The curve's y control values are 0 and 1, which reduces the cubic to this. For x = 0.5 the
    // search ends at s = 0.5 and the result is 0.5.
    return 3 * s * s - 2 * s * s * s;
}

// ---- Lunar halo ----

namespace {

// Offset from the picture's centre and star size, all as fractions of the picture's width; y is
// scaled by the width too, not by the height.
struct HaloStar {
    double x, y, s;
};

constexpr HaloStar kHaloStars[13] = {
    {0.0366, -0.368, 0.02},   {-0.0121, -0.3558, 0.01}, {0.0869, -0.335, 0.012}, {0.2796, -0.1735, 0.018},
    {0.1824, -0.1023, 0.028}, {0.3369, 0.1043, 0.018},  {0.2588, 0.2119, 0.014}, {0.1945, 0.3091, 0.03},
    {-0.2673, 0.3577, 0.02},  {-0.1718, 0.3438, 0.012}, {0.04, 0.3994, 0.014},   {-0.4044, -0.1232, 0.016},
    {-0.3801, 0.2102, 0.01},
};

// The picture's rectangle for the avatar, or none without the item and its ring fit.
std::optional<std::pair<const ArtItem*, QRectF>> haloRect(QPointF centre, double r) {
    const ArtItem* item = ArtItems::byId(LunarHaloBorder::kItem);
    // The ring is dereferenced below, so an item without one counts as no item.
    if (item == nullptr || !item->ring) {
        return std::nullopt;
    }
    return std::pair{item, item->ring->rectFor(centre, item->width, item->height, r)};
}

}  // namespace

LunarHaloBorder::LunarHaloBorder() : glow_(fillPaint()) {
    image_.antiAlias = true;
    image_.filterQuality = canvas::FilterQuality::Medium;
}

// Gives the run's progress from 0 to 1, from which paintFront takes both angle and brightness. At
// t = 1.2 or 8.2 it is 0.5; at t = 3 it would be 1.25, so there is none.
std::optional<double> LunarHaloBorder::glintAt(double t) {
    const double c = wrap(t, 7) / 2.4;
    return c < 1 ? std::optional(c) : std::nullopt;
}

std::optional<double> LunarHaloBorder::cometAt(double t) {
    // The shift starts the runs at 3.5 s, 12.5 s and so on: t = 4.9 gives 0.5, while t = 0 wraps
    // to 5.5 and gives none.
    const double d = wrap(t - 3.5, 9) / 2.8;
    return d >= 0 && d < 1 ? std::optional(d) : std::nullopt;
}

void LunarHaloBorder::paintBack(canvas::Canvas& canvas, QPointF centre, double r, double t) {
    const auto placed = haloRect(centre, r);
    if (!placed) {
        return;
    }
    const QRectF& rect = placed->second;
    const double w = rect.width();
    // One swing drives both values below, which rise together from 0.5 to 0.9 and from 0.22 to
    // 0.42 over a 6 s cycle.
    const double s = 0.5 + 0.5 * std::sin(kTau * t / 6);
    coolRamp().draw(canvas, glow_, rect.center() + QPointF(-0.2 * w, -0.01 * w), 0.28 * w, 0.5 + 0.4 * s,
                    0.22 + 0.2 * s);
}

void LunarHaloBorder::paintFront(canvas::Canvas& canvas, QPointF centre, double r, double t) {
    const auto placed = haloRect(centre, r);
    if (!placed) {
        return;
    }
    const QRectF& rect = placed->second;
    const QPointF c = rect.center();
    const double w = rect.width();
    ArtPictures::draw(canvas, *placed->first, rect, image_);

    if (const auto glint = glintAt(t)) {
        // With y pointing down, the angle runs from -1.5 (near the top) through the left side to
        // -4.95 (near the bottom). The arc has its own centre, off the picture's, and a + π/2
        // below is its tangent.
        const double a = -1.5 - 3.45 * easeInOut(*glint);
        const QPointF p =
            c + QPointF(-0.109 * w, -0.031 * w) + 0.2895 * w * QPointF(std::cos(a), std::sin(a));
        whiteRamp().draw(canvas, glow_, p, 0.05 * w, 0.8, 0.75 * moonBell(*glint), a + M_PI / 2, 2.6);
    }
    if (const auto comet = cometAt(t)) {
        const double a = -1.05 + 2.07 * easeInOut(*comet);
        const QPointF p = c + 0.307 * w * QPointF(std::cos(a), std::sin(a));
        const double k = moonBell(*comet);
        coolRamp().draw(canvas, glow_, p, 0.045 * w, 1, 0.8 * k);
        moonStar(stars_, p, 0.02 * w, k);
    }
    for (int i = 0; i < 13; ++i) {
        // The hashes depend on the index alone, so a star keeps its period and offset from frame
        // to frame. With a period of 5.2 s it shines for 0.9 s and stays dark for the other 4.3 s.
        const double p = 3.6 + 3.2 * hash01(i, 401);
        const double u = wrap(hash01(i, 402) * p + t, p) / 0.9;
        if (u >= 1) {
            continue;
        }
        const HaloStar& star = kHaloStars[i];
        const double k = moonBell(u);
        moonStar(stars_, c + QPointF(star.x * w, star.y * w), star.s * w * (0.9 + 1.1 * k), k);
    }
    // One mote every 0.9 s, each living 3.2 s; those born before 0 have negative numbers.
    const auto first = std::int64_t(std::ceil((t - 3.2) / 0.9));
    // At t = 4 the range is 1 to 4, with ages 3.1, 2.2, 1.3 and 0.4 s. No list of living motes is
    // kept, so any time can be painted directly.
    const auto last = std::int64_t(std::floor(t / 0.9));
    for (std::int64_t i = first; i <= last; ++i) {
        const double g = t - 0.9 * double(i);
        // The bounds come from divisions and g from a product, so rounding can let a mote in just
        // outside its life.
        if (g < 0 || g > 3.2) {
            continue;
        }
        const double u = g / 3.2;
        // Angles from 0.7 upwards have a positive sine, which is the lower part of the circle; the
        // mote then rises by 0.09 of the width over its life.
        const double a = 0.7 + 2.1 * hash01(i, 411);
        const double rho = (0.33 + 0.07 * hash01(i, 412)) * w;
        const double sway = std::sin(5 * u + double(i));
        const QPointF p(c.x() + rho * std::cos(a) + 0.02 * w * sway,
                        c.y() + rho * std::sin(a) - 0.09 * w * u);
        moonStar(stars_, p, (0.006 + 0.004 * hash01(i, 413)) * w, 0.9 * moonBell(u));
    }
    stars_.flush(canvas);
}

// ---- Moonglow ----

MoonglowEffect::MoonglowEffect(SparkleBatch batch) : stars_(std::move(batch)) {}

void MoonglowEffect::paintBack(canvas::Canvas& canvas, QPointF centre, double r, double t) {
    const double breath = 0.5 + 0.5 * std::sin(kTau * t / 7);
    SoftRing::draw(canvas, centre, Color(0xFF4E70E6).withOpacity(0.24 + 0.14 * breath), 1.13 * r, 0.16 * r,
                   0.1 * r);
    const double ring = 1.22 * r;
    for (int i = 0; i < 7; ++i) {
        const double p = 3.5 + 3 * hash01(i, 472);
        // The phase runs to 3 and the bell is zero past 1, so a star shows for the first third of
        // its period.
        const double u = frac(t / p + hash01(i, 473)) * 3;
        // A star's hash moves it within its own seventh of the circle, which keeps the seven
        // spread out; the sine adds a sway of 0.03 radians.
        const double a = kTau * (i + 0.5 * hash01(i, 471)) / 7 + 0.03 * std::sin(i + 0.5 * t);
        const double k = moonBell(u);
        moonStar(stars_, polar(centre, a, ring), (0.045 + 0.035 * hash01(i, 474)) * r * (0.7 + 0.6 * k),
                 0.85 * k);
    }
    // At t = 0 this starts at -2, so the first frame already has motes part way through their
    // lives. The 2.8 and 1.1 here must match those in the loop.
    const auto first = std::int64_t(std::ceil((t - 2.8) / 1.1));
    const auto last = std::int64_t(std::floor(t / 1.1));
    for (std::int64_t i = first; i <= last; ++i) {
        const double g = t - 1.1 * double(i);
        if (g < 0 || g > 2.8) {
            continue;
        }
        const double u = g / 2.8;
        const double a = kTau * hash01(i, 481);
        const double m = 0.04 * r;
        const double rho = ring + m * (hash01(i, 482) - 0.5);
        const double sway = std::sin(4 * u + double(i));
        const QPointF p(centre.x() + rho * std::cos(a) + m * sway,
                        centre.y() + rho * std::sin(a) - 0.18 * r * u);
        moonStar(stars_, p, (0.02 + 0.015 * hash01(i, 483)) * r, 0.7 * moonBell(u));
    }
    stars_.flush(canvas);
}

// ---- Moon filigree bubble ----

namespace {

QImage filigreeFor(double side) {
    // Asks for three times the drawn side. Both bubble passes come through here, so they work from
    // the same request.
    return EffectPictures::page(QStringLiteral("filigree_corner"), 159, 3 * side);
}

}  // namespace

MoonFiligreeBubble::MoonFiligreeBubble() {
    image_.antiAlias = true;
    image_.filterQuality = canvas::FilterQuality::Medium;
}

double MoonFiligreeBubble::sideOf(const BubbleShape& shape) {
    // The 1.0 stops the corner growing on large bubbles, and the smaller ratio wins on small ones:
    // 27 high and 200 wide gives 26.
    return 52 * std::min({1.0, shape.h() / 54, shape.w() / 96});
}

QPointF MoonFiligreeBubble::starAt(const BubbleShape& shape, int i, double aspect) {
    const double side = sideOf(shape);
    // The star's place in the picture, less the 2.6 by which paintFrontStill pushes the picture
    // outside the bubble. For side 52 and aspect 1 it is about (5.0, 4.2) from the corner; both
    // places must use the same 2.6.
    const double c = 0.147 * side - 2.6;
    const double d = 0.13 * side * aspect - 2.6;
    return i == 0 ? QPointF(shape.w() - c, d) : QPointF(c, shape.h() - d);
}

void MoonFiligreeBubble::paintFrontStill(canvas::Canvas& canvas, const BubbleShape& shape) {
    canvas::Paint line = strokePaint(0.8);
    line.color = shape.dark() ? Color(0xB3D6DEFA) : Color(0xCC8592BE);
    // Drawn before the picture is looked at, so the line is there even when the corners are not.
    canvas.drawRRect(shape.inset(1.1), line);
    const double side = sideOf(shape);
    const QImage picture = filigreeFor(side);
    if (picture.isNull()) {
        return;
    }
    const double aspect = double(picture.height()) / picture.width();
    for (const auto& [mirrorX, mirrorY] : {std::pair{true, false}, std::pair{false, true}}) {
        canvas.save();
        // Moving to the corner and then flipping lets one top-left rectangle serve both corners:
        // at the right edge, a local x of -2.6 lands at w + 2.6.
        canvas.translate(mirrorX ? shape.w() : 0, mirrorY ? shape.h() : 0);
        canvas.scale(mirrorX ? -1 : 1, mirrorY ? -1 : 1);
        canvas.drawImageRect(picture, QRectF(0, 0, picture.width(), picture.height()),
                             QRectF(QPointF(-2.6, -2.6), QPointF(side - 2.6, side * aspect - 2.6)), image_);
        canvas.restore();
    }
}

void MoonFiligreeBubble::paintFront(canvas::Canvas& canvas, const BubbleShape& shape, double t) {
    const QImage picture = filigreeFor(sideOf(shape));
    if (picture.isNull()) {
        return;
    }
    const double aspect = double(picture.height()) / picture.width();
    for (int i = 0; i < 2; ++i) {
        // Half a period apart and each lit for half of it, the stars take turns: at t = 1.2 star 0
        // is at its peak and star 1 is dark.
        const double k = moonBell(frac(0.5 * i + t / 4.8) * 2);
        moonStar(stars_, starAt(shape, i, aspect), 2.4 * (0.7 + 0.9 * k), k);
    }
    stars_.flush(canvas);
}

}  // namespace zt::cosmetics
