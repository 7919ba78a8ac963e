/*
 * Paints three animated scenes on a card: a moonlit sky, fireworks and falling leaves. Each paint
 * call works out where everything is from the time, the card's size and seeded or hashed numbers,
 * with nothing carried forward from the previous frame, so the members serve as caches, settings
 * and scratch objects. Layers go down back to front, and light or fills composed by hand have to
 * be laid between the canvas's own draws at the point where they belong. The moon and the leaves
 * are described in unit space and scaled when drawn, so one shader or outline serves all sizes.
 */
#include <algorithm>
#include <cmath>
#include <numbers>

#include "core/cosmetics/cosmetic_art.h"
#include "core/cosmetics/nameplate_kit.h"
#include "core/cosmetics/profile_effects.h"
#include "core/cosmetics/soft_disc.h"
#include "libs/canvas/canvas.h"
#include "libs/canvas/image_bands.h"
#include "libs/canvas/raster_canvas.h"
#include "libs/canvas/rrect.h"
#include "libs/canvas/shader.h"

namespace zt::cosmetics {

using canvas::Color;

// ---- nightfall -----------------------------------------------------------------------------------

namespace {

// The moon's cream face, lit from the upper left, over the unit square.
const std::shared_ptr<const canvas::Shader>& moonFace() {
    // Measured in moon radii, because paintMoon scales the canvas by rho before using it. The
    // middle stop lies 0.55 * 2.5 = 1.375 from the off-centre light and the disc's farthest point
    // about 1.495, so the last colour only begins to show at the lower right edge.
    static const std::shared_ptr<const canvas::Shader> shader = canvas::Shader::radial(
        {-0.35, -0.35}, 2.5, {Color(0xFFFFFDF3), Color(0xFFEFEAD8), Color(0xFFCEC6AE)}, {0, 0.55, 1});
    return shader;
}

const canvas::Path& unitDisc() {
    // One copy per thread, since paths are not shared between threads here; the shader above is
    // shared.
    thread_local const canvas::Path disc = [] {
        canvas::Path p;
        p.addCircle({0, 0}, 1);
        return p;
    }();
    return disc;
}

// A dark patch in moon radii: centre, then width and height factors. paintMoon draws a glow of
// radius 0.62 * b stretched by a / b, so the first entry is about 0.26 high and 0.38 wide on
// either side of its centre.
struct Sea {
    double x, y, a, b;
};
constexpr Sea kSeas[] = {{-0.28, -0.22, 0.62, 0.42},
                         {0.22, -0.34, 0.4, 0.3},
                         {0.18, 0.12, 0.56, 0.4},
                         {-0.36, 0.3, 0.34, 0.26},
                         {0.46, 0.34, 0.22, 0.2}};
// Centre and radius, also in moon radii.
struct Crater {
    double x, y, r;
};
constexpr Crater kCraters[] = {{-0.5, -0.55, 0.09}, {0.05, 0.62, 0.11}, {0.6, -0.1, 0.07}};

}  // namespace

// The 25 seed rows of five numbers are split by position: paint takes rows 0 to 10 for the stars
// and rows 11 to 24 for the mist, and bakedMist must use the same rows as paint. Changing one
// count shifts the other's rows.
NightfallScene::NightfallScene()
    : seeds_(seeds(25, 5, 1301)),
      star_({Color(0x00B8C8FF), Color(0xFFFFFFFF)}, 0.12, 2),
      halo_({Color(0x00A8BCE6), Color(0x80A8BCE6), Color(0xD9F2F4FF)}, 0.3, 3),
      seas_({Color(0x007A7058), Color(0x5C7A7058)}, 0.55, 2),
      cloud_({Color(0x0032374F), Color(0xB332374F)}, 0.35, 2),
      mist_({Color(0x00A7A3C4), Color(0xFFA7A3C4)}, 0.3, 2),
      paint_(fillPaint()),
      rim_(strokePaint()),
      sky_(fillPaint()),
      glows_(std::make_unique<GlowPixels>()) {
    bat_.setComposedRims(true);
}

NightfallScene::~NightfallScene() = default;

// Draws sky, stars, moon, clouds, bats and mist in that order. Stars and clouds go through glows_
// when it can begin on this canvas; otherwise the stars are drawn one by one and the clouds as a
// batch.
void NightfallScene::paint(canvas::Canvas& canvas, QSizeF size, double t) {
    const double k = scaleFor(size);
    const QRectF card = cardArea(size);
    const double left = card.left();
    const double top = card.top();
    const double w = card.width();
    const double h = card.height();
    const QPointF moon = moonCentre(card, k);
    const double rho = 25 * k;

    // Rebuilt on each call because both the sky and the mist are clipped to it.
    cardPath_.reset();
    cardPath_.addRRect(canvas::RRect::fromRectAndRadius(card, cornerRadius));

    const QRectF sky(left, top, w, 0.25 * h);
    // The gradient runs between the rectangle's top and bottom, so the shader has to be remade
    // when the rectangle changes and can be kept otherwise.
    if (sky != skyRect_) {
        skyRect_ = sky;
        sky_.shader =
            canvas::Shader::linear({sky.center().x(), sky.top()}, {sky.center().x(), sky.bottom()},
                                   {Color(0x590A0820), Color(0x260A0820), Color(0x000A0820)}, {0, 0.6, 1});
    }
    // The still's picture includes the rounded corners, but draw is handed the rectangle and not
    // the radius. Without this reset a new radius would leave the old corners in place.
    if (cornerRadius != skyRadius_) {
        skyRadius_ = cornerRadius;
        skyStill_.reset();
    }
    skyStill_.draw(canvas, sky, [&](canvas::Canvas& c) {
        c.save();
        c.clipPath(cardPath_);
        c.drawRect(sky, sky_);
        c.restore();
    });

    // The stars do not overlap, nor do they reach the moon.
    GlowPixels* byHand = glows_->begin(canvas, size, canvas::BlendMode::SrcOver) ? glows_.get() : nullptr;
    for (int i = 0; i < 11; ++i) {
        const double* s = &seeds_[size_t(i) * 5];
        const double e = 0.06 + 0.88 * s[0];
        const double f = 0.03 + 0.17 * s[1];
        // Keeps the upper middle of the card free except for a thin strip at the top. Seeds of 0.5
        // and 0.5 give e = 0.5 and f = 0.115, so that star is dropped.
        if (e > 0.32 && e < 0.68 && f > 0.09) {
            continue;
        }
        const QPointF p(left + e * w, top + f * h);
        if (std::hypot(p.x() - moon.x(), p.y() - moon.y()) < 1.8 * rho) {
            continue;
        }
        // Each star twinkles at its own rate, 0.25 to 0.55 cycles per unit of t, from its own
        // phase. The squared sine is zero with zero slope at both ends of the cycle, so the wrap
        // does not show, and the brightness runs from 0.35 to 1.
        const double c = frac(t * (0.25 + 0.3 * s[2]) + s[3]);
        const double sine = std::sin(kPi * c);
        const double tw = c > 0 && c < 1 ? sine * sine : 0.0;
        addRampGlow(canvas, byHand, star_, paint_, p, (1.6 + 1.6 * s[4]) * k, 1, 0.35 + 0.65 * tw);
    }
    // The stars must be on the canvas before the moon is drawn, or they would land over it. The
    // same object then collects the clouds without a second begin.
    if (byHand != nullptr) {
        byHand->lay(canvas);
    }

    // The halo's radius in paintMoon is 3.4 * rho; the still's rectangle must contain it, with one
    // unit to spare. A larger halo needs a larger reach here.
    const double reach = 3.4 * rho + 1;
    moon_.draw(canvas, QRectF(moon.x() - reach, moon.y() - reach, 2 * reach, 2 * reach),
               [&](canvas::Canvas& c) { paintMoon(c, moon, rho); });

    if (byHand == nullptr) {
        clouds_.begin(canvas, paint_);
    }
    for (int i = 0; i < 3; ++i) {
        // Three banks, a third of a cycle apart, cross from 4.2 rho left of the moon to 4.2 rho
        // right of it in 26 units of t. The fade is zero at both ends, which hides the jump back,
        // and greatest at p = 0.5, when the bank is level with the moon's centre.
        const double p = frac(t / 26 + i / 3.0);
        const QPointF band(moon.x() - 4.2 * rho + 8.4 * rho * p,
                           moon.y() + (0.55 * i - 0.55) * rho + 0.1 * rho * std::sin(0.2 * t + i));
        const double sine = std::sin(kPi * p);
        const double fade = sine * sine;
        // Four overlapping puffs make a bank, centred at -0.93, -0.31, 0.31 and 0.93 rho from its
        // middle. Their radii cycle through 0.42, 0.54 and 0.66 rho, and the lower banks are
        // fainter.
        for (int j = 0; j < 4; ++j) {
            const QPointF at(band.x() + (j - 1.5) * 0.62 * rho,
                             band.y() + 0.12 * rho * std::sin(2.1 * j + i));
            const double radius = (0.42 + 0.12 * ((i + j) % 3)) * rho;
            const double alpha = fade * (0.75 - 0.12 * i);
            if (byHand != nullptr) {
                // By hand at any size: the batch they stand for samples every pixel in software.
                addRampGlow(canvas, byHand, cloud_, paint_, at, radius, 1, alpha, 2.3, 1e9);
            } else {
                clouds_.add(at, radius, 1, alpha, 0, 2.3);
            }
        }
    }
    // Whichever route collected the clouds has to put them down now, so that the bats fly in front
    // of them.
    if (byHand != nullptr) {
        byHand->lay(canvas);
    } else {
        clouds_.flush();
    }

    // Two flocks with periods of 10.7 and 14.4. Progress counts in fifths of a unit of t, so a
    // flock is drawn for the first 1.25 * 5 = 6.25 units of its period and rests for the
    // remainder.
    for (int u = 0; u < 2; ++u) {
        const double period = 10.7 + 3.7 * u;
        const double x = (t + 4.3 * u) / period;
        const double flight = std::floor(x);
        const double progress = (x - flight) * period / 5;
        if (progress > 1.25) {
            continue;
        }
        // The flight's number feeds the hashes, so height, flock size and bat sizes hold still
        // during one flight and change with the next. It also turns the direction round from
        // flight to flight, and the two flocks go opposite ways when their numbers match.
        const auto a = std::int64_t(flight);
        const double sigma = (u + a) % 2 == 0 ? 1.0 : -1.0;
        const double y = top + (0.08 + 0.34 * hash01(a, 1310 + u)) * h;
        const int n = 3 + int(std::floor(3 * hash01(a, 1320 + u)));
        for (int b = 0; b < n; ++b) {
            // Each bat trails the one before it by 0.09, with a jitter below that spacing so the
            // order holds. A lag of 0 puts it 12% of the width outside the edge it enters by, and
            // a lag of 1 puts it 12% beyond the other.
            const double lag = progress - (0.09 * b + 0.03 * hash01(b, 1330 + u));
            if (lag < 0 || lag > 1.15) {
                continue;
            }
            // Bats fan out alternately below and above the flock's line, at 5, -10, 15, -20 and 25
            // times k.
            const double side = b % 2 == 0 ? 1.0 : -1.0;
            auto pos = [&](double at) {
                const double q = sigma > 0 ? 1.24 * at - 0.12 : 1 - (1.24 * at - 0.12);
                return QPointF(left + q * w, y + side * (b + 1) * 5 * k +
                                                 12 * k * std::sin(5 * at + 1.7 * b) +
                                                 14 * k * (noise1(1340 + u, 1.6 * t + 3.1 * b) - 0.5));
            };
            const QPointF here = pos(lag);
            const QPointF ahead = pos(lag + 0.02);
            // The slope comes from a second position slightly later on the same path. Taking the
            // absolute horizontal step makes the tilt relative to the direction of flight;
            // multiplying by sigma when drawing mirrors it for flocks going left. Halving and
            // clamping keep it within 0.35 radians.
            const double tilt =
                std::clamp(std::atan2(ahead.y() - here.y(), std::abs(ahead.x() - here.x())) / 2, -0.35, 0.35);
            bat_.draw(canvas, here, (9 + 5 * hash01(b, 1350 + u + a)) * k, tilt * sigma,
                      2 * kPi * (3.2 + 0.4 * b) * t + b, 1, 0.3);
        }
    }

    // Settled once for the whole layer: either all fourteen banks slide as baked pictures or all
    // are drawn afresh. Both routes take height and radius from mistY and mistRadius, so they
    // agree.
    const bool baked = bakedMist(canvas, card, k);
    canvas.save();
    canvas.clipPath(cardPath_);
    for (int i = 0; i < 14; ++i) {
        const double* s = &seeds_[size_t(11 + i) * 5];
        // Odd banks drift left and even ones right. The wrapped position covers 1.5 card widths,
        // from a quarter before the left edge to a quarter past the right, so the wrap happens
        // with the bank's centre off the card.
        const double speed = (0.012 + 0.012 * s[0]) * (i % 2 == 1 ? -1 : 1);
        const double a = s[1] + speed * t;
        const double x = left + (frac(a) * 1.5 - 0.25) * w;
        const double alpha = (0.13 + 0.12 * s[4]) * (0.75 + 0.25 * std::sin(0.35 * t + 1.9 * i));
        if (baked) {
            mistGlows_[size_t(i)].draw(canvas, x, alpha);
        } else {
            mist_.draw(canvas, paint_, {x, mistY(card, s)}, mistRadius(k, s), 1, alpha, 0, 3.6);
        }
    }
    canvas.restore();
}

// Puts the bank's centre between 1% and 18% of the card's height above the bottom edge.
double NightfallScene::mistY(const QRectF& card, const double* s) {
    return card.bottom() - (0.01 + 0.17 * s[2]) * card.height();
}

// Between 40 and 70 times k; the draws stretch it 3.6 times sideways, which is why the bake is
// given 3.6 * r as well as r.
double NightfallScene::mistRadius(double k, const double* s) {
    return (40 + 30 * s[3]) * k;
}

// Makes sure mistGlows_ holds a picture of each bank for this card and scale, and returns false
// when the caller must draw the mist directly. Pictures are baked at x = 0 and full strength
// because position and alpha are the two things that change with time.
bool NightfallScene::bakedMist(canvas::Canvas& canvas, const QRectF& card, double k) {
    const double scale = SlidingGlow::wholePixelScale(canvas);
    // Zero stands for a canvas on which the pictures cannot be slid; the ones already held are
    // left for a later call.
    if (scale == 0) {
        return false;
    }
    if (!mistGlows_.empty() && card == mistCard_ && scale == mistScale_) {
        return true;
    }
    mistGlows_.clear();
    // Collected locally and moved into the member after the last one succeeds, so mistGlows_ is
    // either empty or complete and paint can index it up to 13. After a failed bake it stays empty
    // and the next call tries again.
    std::vector<SlidingGlow> glows(14);
    for (int i = 0; i < 14; ++i) {
        const double* s = &seeds_[size_t(11 + i) * 5];
        const double r = mistRadius(k, s);
        const bool made = glows[size_t(i)].bake(
            scale, QPointF(0, mistY(card, s)), 3.6 * r, r, card.bottom(),
            [&](canvas::Canvas& c, QPointF at) { mist_.draw(c, paint_, at, r, 1, 1.0, 0, 3.6); });
        if (!made) {
            return false;
        }
    }
    mistGlows_ = std::move(glows);
    mistCard_ = card;
    mistScale_ = scale;
    return true;
}

// The halo goes first, in canvas units, so the disc covers its middle. After the translate and
// scale one unit is the moon's radius, and the seas, craters and rim are given in that unit.
void NightfallScene::paintMoon(canvas::Canvas& canvas, QPointF moon, double rho) {
    halo_.draw(canvas, paint_, moon, 3.4 * rho, 1, 0.55);
    canvas.save();
    canvas.translate(moon.x(), moon.y());
    canvas.scale(rho);
    paint_.shader = moonFace();
    // Opaque white, so that the colour left by the halo's draw does not tint or fade the face.
    paint_.color = Color(0xFFFFFFFF);
    canvas.drawCircle({0, 0}, 1, paint_);
    paint_.shader.reset();
    canvas.save();
    canvas.clipPath(unitDisc());
    for (const Sea& sea : kSeas) {
        seas_.draw(canvas, paint_, {sea.x, sea.y}, 0.62 * sea.b, 1, 1, 0, sea.a / sea.b);
    }
    // The craters are flat colours, and a shader still set on the shared paint would be used in
    // their place.
    paint_.shader.reset();
    // A dark disc, then a lighter one of 0.55 radius moved a quarter radius up and left. Its far
    // side reaches 0.354 + 0.55 = 0.904 of the radius, so it stays inside and leaves a dark
    // crescent at the lower right.
    for (const Crater& crater : kCraters) {
        paint_.color = Color(0x40786E55);
        canvas.drawCircle({crater.x, crater.y}, crater.r, paint_);
        paint_.color = Color(0x55FFFFFF);
        canvas.drawCircle({crater.x - 0.25 * crater.r, crater.y - 0.25 * crater.r}, 0.55 * crater.r, paint_);
    }
    canvas.restore();
    // In moon radii, so the rim is 0.05 * rho wide. It is drawn after the disc clip is lifted, as
    // half of its width lies outside the disc.
    rim_.strokeWidth = 0.05;
    rim_.color = Color(0x809DB2DA);
    canvas.drawCircle({0, 0}, 1, rim_);
    canvas.restore();
}

// ---- fireworks -----------------------------------------------------------------------------------

namespace {

// Constants of one kind of burst. Drag is the time in which a spark covers about 63% of its reach,
// step the time between two samples of its trail, and width is multiplied by the scene's scale.
// With ten steps, kind 2 leaves a trail 1.1 units of t long and kind 0 one of 0.28.
struct BurstKind {
    double drag;
    double gravity;  // × the card height
    double step;
    double width;
    double duration;
    double radius;
};
// Indexed by Shell::kind. Rows 0, 3 and 4 hold the same numbers; those kinds differ in burst,
// where 0 changes colour, 3 flickers and 4 forms a ring.
constexpr BurstKind kBurstKinds[] = {{0.26, 0.11, 0.028, 1.8, 1.6, 1},
                                     {0.34, 0.11, 0.055, 1.5, 1.9, 1},
                                     {0.42, 0.2, 0.11, 1.5, 2.5, 1.1},
                                     {0.26, 0.11, 0.028, 1.8, 1.6, 1},
                                     {0.26, 0.11, 0.028, 1.8, 1.6, 1}};

// Whether the closed outline of lines `path` crosses itself: a trail folded over on the inside of a
// turn tighter than its width. The engine fills the fold by the non-zero rule; coverage summed by hand
// would let its opposite turns cancel in the pixels they share.
bool foldsOver(const QPainterPath& path) {
    const int n = path.elementCount();
    const auto at = [&](int i) { return QPointF(path.elementAt(i % n).x, path.elementAt(i % n).y); };
    // The side of the line from a to b on which c lies, as 1, -1, or 0 when the three are in line.
    const auto turn = [](QPointF a, QPointF b, QPointF c) {
        const double z = (b.x() - a.x()) * (c.y() - a.y()) - (b.y() - a.y()) * (c.x() - a.x());
        return (z > 0) - (z < 0);
    };
    for (int i = 0; i < n; ++i) {
        const QPointF a = at(i);
        const QPointF b = at(i + 1);
        // Only crossings count: edges that share a point (neighbours, the first and the last, the two
        // ends of the pointed tail) meet there by right.
        for (int j = i + 2; j < n - (i == 0 ? 1 : 0); ++j) {
            const QPointF c = at(j);
            const QPointF d = at(j + 1);
            // Edges whose bounding boxes are apart cannot cross, which spares most pairs the
            // products below.
            if (std::max(a.x(), b.x()) < std::min(c.x(), d.x()) ||
                std::max(c.x(), d.x()) < std::min(a.x(), b.x()) ||
                std::max(a.y(), b.y()) < std::min(c.y(), d.y()) ||
                std::max(c.y(), d.y()) < std::min(a.y(), b.y())) {
                continue;
            }
            // Two edges cross when each has its ends on opposite sides of the other. For
            // (0,0)-(2,2) and (0,2)-(2,0) both products are -1, so they cross; an end lying
            // exactly on the other edge gives 0 and does not count.
            if (turn(a, b, c) * turn(a, b, d) < 0 && turn(c, d, a) * turn(c, d, b) < 0) {
                return true;
            }
        }
    }
    return false;
}

// Order matters: 0 to 3 are the colours a shell may draw by lot, 4 is the gold of the rockets and
// of kind 2, and 5 the pale one of the first flash and of kind 3. Each begins with its darkest
// colour made transparent, so it fades out without changing hue, and ends in white.
std::vector<GlowRamp> fireworkRamps() {
    constexpr quint32 kRamps[6][3] = {
        {0xFFB0101E, 0xFFFF4040, 0xFFFFC0B0}, {0xFF0E8A2E, 0xFF3CFF6C, 0xFFCCFFD8},
        {0xFF1040C0, 0xFF4A90FF, 0xFFC6DCFF}, {0xFFA0108A, 0xFFFF45D8, 0xFFFFC8F2},
        {0xFFA85A00, 0xFFFFB02E, 0xFFFFE9B8}, {0xFF6070A0, 0xFFD6E2FF, 0xFFFFFFFF}};
    std::vector<GlowRamp> ramps;
    for (const auto& r : kRamps) {
        ramps.emplace_back(std::vector<Color>{Color(r[0]).withAlpha(0), Color(r[0]), Color(r[1]), Color(r[2]),
                                              Color(0xFFFFFFFF)},
                           0.22, 12);
    }
    return ramps;
}

}  // namespace

FireworksScene::FireworksScene()
    : glow_(lightPaint()), trail_(lightPaint()), glows_(std::make_unique<GlowPixels>()) {}

FireworksScene::~FireworksScene() = default;

// Derives a shell's looks from its id alone, so each frame of its life gets the same answer. The
// min calls keep a hash of 1 inside the tables.
FireworksScene::Shell FireworksScene::shellOf(std::int64_t id) {
    const int kind = std::min(4, int(std::floor(hash01(id, 901) * 5)));
    const int ramp = kind == 2 ? 4 : kind == 3 ? 5 : std::min(3, int(std::floor(hash01(id, 902) * 4)));
    // Steps 1 to 3 places on among the four lot colours, so for a hash below 1 it differs from the
    // first: ramp 3 with a hash of 0.5 gives (3 + 1 + 1) & 3 = 1.
    const int second = (ramp + 1 + int(std::floor(hash01(id, 910) * 3))) & 3;
    return {kind, ramp, second};
}

// The kind must be 0 to 4; it is not checked.
double FireworksScene::durationOf(int kind) {
    return kBurstKinds[kind].duration;
}

void FireworksScene::paint(canvas::Canvas& canvas, QSizeF size, double t) {
    if (ramps_.empty()) {
        ramps_ = fireworkRamps();
    }
    const double s = scaleFor(size);
    const QRectF card = cardArea(size);
    const double w = card.width();
    const double h = card.height();
    byHand_ = glows_->begin(canvas, size, canvas::BlendMode::Plus) ? glows_.get() : nullptr;
    // Filled by the raster engine, the 128 soft trails of a burst are most of a frame.
    hand_ = faded.drawing && pass_.begin(canvas, canvas.localClipBounds(), faded.image);
    // Three launch slots, 1.5 apart in a cycle of 4.5, so a rocket rises every 1.5 units of t. At
    // t = 4, slot 1 has u = 5.5, c = 1, id 1001 and b = 1, the instant its burst starts. The
    // longest burst ends at 1 + 2.5 + 0.2 = 3.7, within the cycle.
    for (int i = 0; i < 3; ++i) {
        const double u = t + 1.5 * i;
        const double c = std::floor(u / 4.5);
        const std::int64_t id = std::int64_t(c) + 1000 * i;
        const double b = u - 4.5 * c;
        const Shell shell = shellOf(id);
        // The rocket starts just below the card, between 20% and 80% of its width, and bursts up
        // to 12% of the width to either side, 12% to 50% of the height from the top.
        const double x0 = (hash01(id, 903) * 0.6 + 0.2) * w + card.left();
        const QPointF from(x0, card.bottom() + 10 * s);
        const QPointF to(x0 + (hash01(id, 904) * 0.24 - 0.12) * w,
                         (hash01(id, 905) * 0.38 + 0.12) * h + card.top());
        if (b < 1) {
            rocket(canvas, from, to, id, b, s);
            continue;
        }
        const double age = b - 1;
        const BurstKind& kind = kBurstKinds[shell.kind];
        if (age <= kind.duration + 0.2) {
            burst(canvas, card, shell, id, s, t, age, kind.duration,
                  (hash01(id, 906) * 0.08 + 0.2) * w * kind.radius, to);
        }
    }
    // Both routes belong to this frame's canvas. trail and glow read these members, so they are
    // set before the loop and cleared after it, and a pass that was begun has to be ended.
    byHand_ = nullptr;
    if (hand_) {
        pass_.end(canvas);
        hand_ = false;
    }
}

// Fills whatever outline streak_ holds at the moment, so call it straight after a build that
// returned true.
void FireworksScene::trail(canvas::Canvas& canvas, canvas::Color colour, bool fromCentre) {
    // The pointed tails of a fresh burst's trails all meet at its centre, where each adds a sliver:
    // coverage summed by hand rounds those slivers a level apart from the engine's, and over some
    // sixty of them that shows. Those trails, and any that fold over, are the engine's.
    if (hand_ && !fromCentre && !foldsOver(streak_.path().qpath())) {
        pass_.fillPath(streak_.path(), QTransform(), colour, true);
        return;
    }
    trail_.color = colour;
    // In bands: a trail's soft edges would hand its fill to the raster engine's threads.
    canvas::drawPathInBands(canvas, streak_.path(), trail_);
}

// byHand_ may be null. A true answer from addRampGlow means the glow was collected by hand and
// still has to be laid; otherwise there is nothing to lay.
void FireworksScene::glow(canvas::Canvas& canvas, const GlowRamp& ramp, QPointF centre, double radius,
                          double t, double alpha) {
    // Laid at once: where a glow's white core meets a trail's soft edge, adding light saturates, and
    // the order of the draws shows.
    if (addRampGlow(canvas, byHand_, ramp, glow_, centre, radius, t, alpha)) {
        byHand_->lay(canvas);
    }
}

void FireworksScene::rocket(canvas::Canvas& canvas, QPointF from, QPointF to, std::int64_t id,
                            double progress, double s) {
    const GlowRamp& gold = ramps_[4];
    // Eases out as the rocket slows: at x = 0.5 it has covered 1 - 0.25 = 75% of the way. A small
    // sideways wobble, phased by the id, is added on top.
    auto pos = [&](double x) {
        const double e = 1 - std::clamp(x, 0.0, 1.0);
        return from + (to - from) * (1 - e * e) + QPointF(std::sin(9 * x + double(id)) * 1.4 * s, 0);
    };
    int n = 0;
    // Samples the path backwards from the head, at most 11 points over 0.3 of the flight, and
    // stops at the launch so the tail never reaches back before it.
    for (int m = 0; m <= 10; ++m) {
        const double x = progress - 0.03 * m;
        if (x < 0) {
            break;
        }
        points_[size_t(n++)] = pos(x);
    }
    if (streak_.build(points_, n, 1.6 * s, 1, 0.7)) {
        trail(canvas, gold.colorAt(0.6).withOpacity(0.8), false);
    }
    // Eight sparks shed along the way. Each is placed where the rocket was when it left, then
    // drifts sideways and falls with its age. The oldest is at most 0.05 * 7 + 0.05 = 0.4, which
    // is where the alpha reaches zero.
    for (int j = 0; j < 8; ++j) {
        const double x = progress - 0.05 * j - hash01(id * 16 + j, 914) * 0.05;
        if (x < 0) {
            continue;
        }
        const double age = progress - x;
        const QPointF at =
            pos(x) + QPointF((hash01(id * 16 + j, 915) * 16 - 8) * s * age, 30 * s * age * age + 6 * s * age);
        glow(canvas, gold, at, 2.2 * s, 0.75, (1 - age / 0.4) * 0.9);
    }
    glow(canvas, gold, pos(progress), 4.2 * s, 0.95, 1);
}

void FireworksScene::burst(canvas::Canvas& canvas, const QRectF& card, const Shell& shell, std::int64_t id,
                           double s, double t, double age, double duration, double radius, QPointF centre) {
    const GlowRamp& first = ramps_[size_t(shell.ramp)];
    // The flash: a wide glow dying over 0.7, and for the first 0.14 a pale core that grows from
    // 0.21 to 0.56 of the burst's radius as it fades.
    if (age < 0.7) {
        const double f = 1 - age / 0.7;
        glow(canvas, first, centre, 2.2 * radius, 0.35, 0.3 * f * f);
        if (age < 0.14) {
            const double k = age / 0.14;
            glow(canvas, ramps_[5], centre, 0.35 * radius * (k + 0.6), 1, 1 - k);
        }
    }
    const BurstKind& kind = kBurstKinds[shell.kind];
    const double tau = kind.drag;
    const double g = kind.gravity * card.height();
    const double psi = hashRange(id, 911, -0.9, 0.9);
    const double fadeIn = std::min(age / 0.04, 1.0);
    for (int j = 0; j < 64; ++j) {
        double dx;
        double dy;
        // Sixty-four even steps round an ellipse flattened to 0.42 and turned by psi, which looks
        // like a ring seen at a slant.
        if (shell.kind == 4) {
            const double theta = 2 * kPi * j / 64;
            dx = std::cos(theta) * std::cos(psi) - 0.42 * std::sin(theta) * std::sin(psi);
            dy = std::cos(theta) * std::sin(psi) + 0.42 * std::sin(theta) * std::cos(psi);
        } else {
            // Spreads the sparks evenly over a sphere by turning by the golden angle while z drops
            // in equal steps, then discards z to view it from the front. The half step keeps z
            // between -0.984 and 0.984, so the root is real. The id turns the pattern.
            const double phi = 2.39996 * j + double(id);
            const double z = 1 - (j + 0.5) * 2 / 64;
            const double r = std::sqrt(1 - z * z);
            dx = std::cos(phi) * r;
            dy = std::sin(phi) * r;
        }
        // With 128 indices per shell and j below 64, no two sparks of different shells share a
        // hash here. Reach varies from 90% to 100% of the radius and life from 78% to 100% of the
        // duration.
        const double reach = (hash01(j + 128 * id, 908) * 0.1 + 0.9) * radius;
        const double life = (hash01(j + 128 * id, 912) * 0.22 + 0.78) * duration;
        if (age > life) {
            continue;
        }
        // Outward motion is braked exponentially. The fall starts with no speed and approaches the
        // steady rate g, so a young burst is round and an old one sags.
        auto pos = [&](double x) {
            const double out = 1 - std::exp(-x / tau);
            return centre +
                   QPointF(dx * reach * out, dy * reach * out + g * (x - 0.7 * (1 - std::exp(-x / 0.7))));
        };
        int n = 0;
        bool fromCentre = false;
        // Point 0 is the head and later points are older. A sample from before the burst is
        // replaced by the centre and ends the trail: for kind 0 at age 0.1 the samples are 0.1,
        // 0.072, 0.044 and 0.016, then the centre, making five points.
        for (int m = 0; m <= 10; ++m) {
            const double x = age - m * kind.step;
            if (x < 0) {
                points_[size_t(n++)] = centre;
                fromCentre = true;
                break;
            }
            points_[size_t(n++)] = pos(x);
        }
        const double a = age / life;
        // Full strength until 60% of the spark's life, then a straight fade to nothing at its end.
        double beta = fadeIn * (a > 0.6 ? (1 - a) / 0.4 : 1.0);
        // Crackle: twenty times per unit of t each spark draws again whether it flares to 1.3 or
        // drops to 0.1. That is why the opacities below are clamped, as 0.8 * 1.3 is above 1.
        if (shell.kind == 3 && a > 0.45) {
            beta *= hash01(j + std::int64_t(std::floor(20 * t)) * 131, 909) > 0.5 ? 1.3 : 0.1;
        }
        if (shell.kind == 2 && a > 0.5) {
            beta *= hash01(j + std::int64_t(std::floor(14 * t)) * 57, 913) * 0.35 + 0.65;
        }
        if (beta <= 0.01) {
            continue;
        }
        // Position on the colour ramp, falling from 1 to 0.55 over the first 0.12 and then slowly
        // on to 0.25 at the end of life, so sparks cool from white towards their deep colour.
        const double q = age < 0.12 ? 1 - 0.45 * age / 0.12 : 0.55 - 0.3 * a;
        const GlowRamp& ramp = ramps_[size_t(shell.kind == 0 && a > 0.55 ? shell.second : shell.ramp)];
        if (streak_.build(points_, n, kind.width * s, 1, 0.8)) {
            trail(canvas, ramp.colorAt(q - 0.15).withOpacity(std::clamp(0.55 * beta, 0.0, 1.0)), fromCentre);
        }
        // A narrower, brighter streak over the four newest points lies on the wide, dim one. It
        // touches the centre just when the whole trail has four points or fewer, hence the extra
        // test on n.
        if (streak_.build(points_, std::min(n, 4), 0.8 * kind.width * s, 1, 1)) {
            trail(canvas, ramp.colorAt(q + 0.15).withOpacity(std::clamp(0.8 * beta, 0.0, 1.0)),
                  fromCentre && n <= 4);
        }
        const double glowRadius = (shell.kind == 3 ? 3.2 : 4.2) * s * (1 - 0.3 * a);
        glow(canvas, ramp, points_[0], glowRadius, q + 0.15, std::clamp(beta, 0.0, 1.0));
    }
}

// ---- autumn leaves -------------------------------------------------------------------------------

namespace {

// The right half from the stem to the tip (the last point), mirrored into a closed outline.
canvas::Path mirrored(const std::vector<QPointF>& points) {
    canvas::Path path;
    path.moveTo(0, 0);
    for (const QPointF& p : points) {
        path.lineTo(p);
    }
    // Walks back from the point before the tip, since the tip lies on the axis and must not be
    // repeated. The list must hold at least one point, because size() - 1 would wrap on an empty
    // one.
    for (size_t i = points.size() - 1; i-- > 0;) {
        path.lineTo(-points[i].x(), points[i].y());
    }
    path.close();
    return path;
}

// Leaf units, shared by all the leaf shapes here: the stem joins at the origin, the tip is at (0,
// -1), and up is negative y.
canvas::Path maple() {
    return mirrored({{0.12, -0.06},
                     {0.4, 0.02},
                     {0.35, -0.08},
                     {0.62, -0.14},
                     {0.45, -0.22},
                     {0.3, -0.3},
                     {0.52, -0.4},
                     {0.47, -0.47},
                     {0.72, -0.62},
                     {0.53, -0.64},
                     {0.52, -0.74},
                     {0.38, -0.66},
                     {0.2, -0.55},
                     {0.25, -0.77},
                     {0.12, -0.75},
                     {0.0, -1.0}});
}

// A wave from 0 in the notches to 1 on the lobes. The power of 0.6 broadens the lobes and narrows
// the notches.
double oakLobe(double a) {
    return std::pow(0.5 + 0.5 * std::cos(8.4 * kPi * a + 2.4), 0.6);
}

canvas::Path oak() {
    std::vector<QPointF> points;
    for (int i = 1; i <= 47; ++i) {
        const double a = i / 48.0;
        // Height a up the leaf gives an overall bulge, and the lobes carve into it; the 0.4 keeps
        // a notch from cutting through to the midrib.
        points.emplace_back(
            0.34 * std::sin(kPi * std::pow(a, 0.85)) * (1 - 0.2 * a) * (0.4 + 0.6 * oakLobe(a)), -a);
    }
    points.emplace_back(0, -1);
    return mirrored(points);
}

canvas::Path birch() {
    std::vector<QPointF> points;
    for (int i = 1; i <= 21; ++i) {
        const double b = i / 22.0;
        // Odd points are pushed out by 0.035, which gives the edge its saw teeth.
        points.emplace_back(
            0.4 * std::sin(kPi * std::pow(b, 0.8)) * (1 - 0.25 * b) + (i % 2 == 1 ? 0.035 : 0.0), -b);
    }
    points.emplace_back(0, -1);
    return mirrored(points);
}

void segment(canvas::Path& path, QPointF a, QPointF b) {
    path.moveTo(a);
    path.lineTo(b);
}

canvas::Path mapleVeins() {
    canvas::Path path;
    segment(path, {0, 0}, {0, -0.86});
    segment(path, {0, -0.04}, {0.6, -0.54});
    segment(path, {0, -0.04}, {-0.6, -0.54});
    segment(path, {0, -0.02}, {0.52, -0.13});
    segment(path, {0, -0.02}, {-0.52, -0.13});
    return path;
}

canvas::Path oakVeins() {
    canvas::Path path;
    segment(path, {0, 0}, {0, -0.92});
    for (int k = 1; k <= 4; ++k) {
        // Solves 8.4 * pi * c + 2.4 = 2 * pi * k, the peaks of oakLobe, so each side vein runs
        // into a lobe: c is about 0.147 for k = 1 and 0.861 for k = 4. The width repeats oak's
        // formula at 80%, so a change to either function must be made in both.
        const double c = (2 * kPi * k - 2.4) / (8.4 * kPi);
        const double w = 0.8 * 0.34 * std::sin(kPi * std::pow(c, 0.85)) * (1 - 0.2 * c);
        segment(path, {0, -c + 0.07}, {w, -c});
        segment(path, {0, -c + 0.07}, {-w, -c});
    }
    return path;
}

canvas::Path birchVeins() {
    canvas::Path path;
    segment(path, {0, 0}, {0, -0.9});
    for (int k = 1; k <= 5; ++k) {
        const double y = -0.12 - 0.13 * k;
        const double w = 0.3 * std::sin(kPi * std::pow(-y, 0.8));
        segment(path, {0, y + 0.06}, {w, y - 0.06});
        segment(path, {0, y + 0.06}, {-w, y - 0.06});
    }
    return path;
}

// The veins' stroke: a fixed width in leaf units, so one outline serves every leaf of a kind.
constexpr double kVeinWidth = 0.035;

struct LeafArt {
    std::array<canvas::Path, 3> outlines;
    std::array<canvas::Path, 3> veins;
    // The outline the raster engine's stroker makes of each kind's veins in leaf units, which it fills
    // under the leaf's squeezed pose.
    std::array<canvas::Path, 3> veinOutlines;
    // [tone][back][shade]
    std::array<std::array<std::array<std::shared_ptr<const canvas::Shader>, 4>, 2>, 6> tones;
};

// Four versions of a gradient from stem to tip, each mixed further towards dark brown. paint picks
// a darker one the more the leaf is turned away from the viewer.
std::array<std::shared_ptr<const canvas::Shader>, 4> shades(const std::array<Color, 3>& colours) {
    std::array<std::shared_ptr<const canvas::Shader>, 4> out;
    const double amounts[] = {0, 0.15, 0.3, 0.45};
    for (size_t i = 0; i < 4; ++i) {
        std::vector<Color> mixed;
        for (const Color& c : colours) {
            mixed.push_back(Color::lerp(c, Color(0xFF3A1A08), amounts[i]));
        }
        out[i] = canvas::Shader::linear({0, 0.1}, {0, -1.0}, mixed, {0, 0.5, 1});
    }
    return out;
}

const LeafArt& leafArt() {
    // One per thread: scenes draw ahead on workers too, and paths are not for several threads at once.
    thread_local const LeafArt art = [] {
        LeafArt a;
        a.outlines = {maple(), oak(), birch()};
        a.veins = {mapleVeins(), oakVeins(), birchVeins()};
        canvas::Paint vein = strokePaint();
        vein.strokeWidth = kVeinWidth;
        vein.strokeCap = canvas::StrokeCap::Round;
        vein.strokeJoin = canvas::StrokeJoin::Round;
        for (size_t k = 0; k < 3; ++k) {
            a.veinOutlines[k] = PassPixels::strokeOutline(a.veins[k], vein);
        }
        constexpr quint32 kTones[6][3] = {
            {0xFF8E1620, 0xFFC0282D, 0xFFE2503E}, {0xFFA8321A, 0xFFD9531E, 0xFFF07F3C},
            {0xFFB8500E, 0xFFEE7A1A, 0xFFF9A441}, {0xFFBC720E, 0xFFF2A51E, 0xFFFBC75A},
            {0xFFB08A10, 0xFFE8BE34, 0xFFF6DC78}, {0xFF5E3A1E, 0xFF8A5A2B, 0xFFAD7C4C}};
        for (size_t tone = 0; tone < 6; ++tone) {
            std::array<Color, 3> front;
            std::array<Color, 3> back;
            for (size_t i = 0; i < 3; ++i) {
                front[i] = Color(kTones[tone][i]);
                back[i] = Color::lerp(front[i], Color(0xFFD9C29A), 0.35);
            }
            a.tones[tone][0] = shades(front);
            a.tones[tone][1] = shades(back);
        }
        return a;
    }();
    return art;
}

}  // namespace

// Fourteen leaves with ten numbers each; order, poseAt and paint all index rows of ten.
AutumnLeavesScene::AutumnLeavesScene()
    : seeds_(seeds(14, 10, 1401)), leaf_(fillPaint()), vein_(strokePaint()) {
    vein_.strokeCap = canvas::StrokeCap::Round;
    vein_.strokeJoin = canvas::StrokeJoin::Round;
    // The constant diagonal entries of a 4 by 4 column-major matrix. paint fills in the six
    // entries for the flat transform and leaves the others alone.
    matrix_[10] = 1;
    matrix_[15] = 1;
}

// Sorted once by the first seed, which paint also turns into depth: far, small leaves are drawn
// first and near, large ones over them.
const std::vector<int>& AutumnLeavesScene::order() {
    if (order_.empty()) {
        order_.resize(14);
        for (int i = 0; i < 14; ++i) {
            order_[size_t(i)] = i;
        }
        std::stable_sort(order_.begin(), order_.end(),
                         [&](int a, int b) { return seeds_[size_t(a) * 10] < seeds_[size_t(b) * 10]; });
    }
    return order_;
}

AutumnLeavesScene::Pose AutumnLeavesScene::poseAt(int c, double t) const {
    const double* s = &seeds_[size_t(c) * 10];
    // These leaves rock from side to side. The angle u is the same expression that swings them
    // sideways in paint, so tilt and swing stay in step; change both together. The factor f, 0.55
    // to 1, shortens the leaf, and as it is positive the front stays in view.
    if (s[3] < 0.5) {
        const double u = (1.1 + 0.6 * s[4]) * t + 2.3 * c;
        const double beta = 0.55 * std::cos(u) + 0.6 * s[5] - 0.3;
        const double f = 0.55 + 0.45 * std::abs(std::sin(u));
        return {std::cos(beta), -f * std::sin(beta), std::sin(beta), f * std::cos(beta), f};
    }
    // The others tumble: a turn by theta about a seeded axis, then a spin by phi in the plane of
    // the card, with depth dropped from the result. The tiny term in the length guards against
    // dividing by zero. r22 is the depth part of the leaf's normal and goes negative when the back
    // shows.
    const double theta = (0.9 + 1.3 * s[8]) * t + c;
    const double phi = 1.3 * c + (c % 2 == 1 ? -1 : 1) * (0.4 + 0.8 * s[9]) * t;
    double nx = s[5] - 0.5;
    double ny = s[6] - 0.5;
    double nz = 0.7 * (s[7] - 0.5);
    const double length = std::sqrt(nx * nx + ny * ny + nz * nz) + 1e-9;
    nx /= length;
    ny /= length;
    nz /= length;
    const double ct = std::cos(theta);
    const double st = std::sin(theta);
    const double cc = 1 - ct;
    const double r00 = ct + cc * nx * nx;
    const double r01 = cc * nx * ny - st * nz;
    const double r10 = cc * nx * ny + st * nz;
    const double r11 = ct + cc * ny * ny;
    const double r22 = ct + cc * nz * nz;
    const double cp = std::cos(phi);
    const double sp = std::sin(phi);
    return {cp * r00 - sp * r10, cp * r01 - sp * r11, sp * r00 + cp * r10, sp * r01 + cp * r11, r22};
}

void AutumnLeavesScene::paint(canvas::Canvas& canvas, QSizeF size, double t) {
    const LeafArt& art = leafArt();
    const double s = scaleFor(size);
    const QRectF card = cardArea(size);
    const double w = card.width();
    const double h = card.height();
    const double g = noise1(1402, 0.18 * t);
    // A faded frame's canvas draws on the scene's own image, where the veins are composed by hand
    // between the canvas's leaves, in drawing order.
    hand_ = faded.drawing && pass_.begin(canvas, canvas.localClipBounds(), faded.image);
    constexpr int kOakTones[] = {3, 5, 5, 1};
    constexpr int kBirchTones[] = {4, 4, 3};
    for (int c : order()) {
        const double* v = &seeds_[size_t(c) * 10];
        // Nearness, from 0.35 to 1. Near leaves are larger and fall faster: the period is 12.9 for
        // the farthest and 9 for the nearest.
        const double d = 0.35 + 0.65 * v[0];
        const double period = 15 - 6 * d;
        // The whole part numbers the fall and the fraction is how far down it is. Tone and
        // starting column are hashed from the number, so they change between falls, while the kind
        // comes from a seed and stays with the leaf.
        const double q = v[1] + t / period;
        const double fall = std::floor(q);
        const double e = q - fall;
        const auto f = std::int64_t(fall);
        const int kind = v[2] < 0.4 ? 0 : v[2] < 0.75 ? 1 : 2;
        int tone;
        if (kind == 0) {
            tone = std::min(2, int(std::floor(3 * hash01(31 * f + c, 1403))));
        } else if (kind == 1) {
            tone = kOakTones[std::min(3, int(std::floor(4 * hash01(31 * f + c, 1404))))];
        } else {
            tone = kBirchTones[std::min(2, int(std::floor(3 * hash01(31 * f + c, 1405))))];
        }
        const double sway =
            v[3] < 0.5 ? 22 * std::sin((1.1 + 0.6 * v[4]) * t + 2.3 * c) : 10 * std::sin(0.9 * t + c);
        // The shared wind is multiplied by e, so it is nothing at the top and pushes the leaf
        // further as it drops, near leaves most.
        const double x = card.left() + (1.16 * hash01(f + 7 * c, 1406) - 0.12) * w +
                         (g - 0.5) * 0.3 * w * d * e + sway * s * d;
        const double leafSize = (15 + 17 * d) * (kind == 0 ? 0.95 : 1.1) * s;
        // Runs from one leaf size above the card to 1.5 leaf sizes below its bottom edge.
        const double y = card.top() - leafSize + (h + 2.5 * leafSize) * e;
        const Pose pose = poseAt(c, t);
        // For both kinds of motion this determinant equals the facing value, so the test drops
        // leaves seen nearly edge-on, whose transform is close to having no inverse.
        if (std::abs(pose.m11 * pose.m22 - pose.m12 * pose.m21) < 0.05) {
            continue;
        }
        // Facing 1 gives shade 0, 0.5 gives 2 and 0.1 gives 3; the clamp catches a facing of 0,
        // which would give 4.
        const int shade = std::clamp(int(std::floor(4 * (1 - std::abs(pose.facing)))), 0, 3);
        // Fades in over the first 4% of the fall and out over the last 4%.
        const double fade = std::min({e / 0.04, (1 - e) / 0.04, 1.0});
        const double alpha = (0.7 + 0.3 * d) * fade;
        leaf_.shader = art.tones[size_t(tone)][pose.facing < 0 ? 1 : 0][size_t(shade)];
        leaf_.color = Color(0xFFFFFF).withOpacity(alpha);
        matrix_[0] = pose.m11 * leafSize;
        matrix_[1] = pose.m21 * leafSize;
        matrix_[4] = pose.m12 * leafSize;
        matrix_[5] = pose.m22 * leafSize;
        matrix_[12] = x;
        matrix_[13] = y;
        canvas.save();
        canvas.transform(matrix_);
        // In bands: a leaf's soft edges are enough spans to hand its fill to the raster engine's threads.
        canvas::drawPathInBands(canvas, art.outlines[size_t(kind)], leaf_);
        // In leaf units, because the leaf's transform is in force; the same width was used for the
        // prepared outlines.
        vein_.strokeWidth = kVeinWidth;
        vein_.color = Color(0x461C08).withOpacity(0.4 * alpha);
        canvas.drawLine({0, 0}, {0.02, 0.2}, vein_);
        if (leafSize > 9) {
            // The veins' soft edges are spans enough to hand their stroke's fill to the raster engine's
            // threads: on a faded frame their outline is filled by hand, but where it reaches the
            // image's first or last column, into which the engine folds what lies beyond.
            const QTransform pose = canvas::toQTransform(matrix_);
            const double ds = canvas.deviceScale();
            // Where the veins land in device pixels. The canvas's transform already includes the
            // leaf's pose here, so only the device scale is added.
            const QRectF reach = (canvas.getTransform() * QTransform::fromScale(ds, ds))
                                     .mapRect(art.veinOutlines[size_t(kind)].bounds());
            // The hairline test takes the pose first and the canvas second, the order in which
            // QTransform products apply. Strokes it reports, and leaves touching the image's side
            // columns, go to the canvas.
            if (hand_ && reach.left() >= 1 && reach.right() <= faded.image.width() - 1 &&
                !pass_.hairline(pose * pass_.canvasTransform(), kVeinWidth)) {
                pass_.fillPath(art.veinOutlines[size_t(kind)], pose, vein_.color, false);
            } else {
                canvas.drawPath(art.veins[size_t(kind)], vein_);
            }
        }
        canvas.restore();
    }
    // Ended after the last leaf, since the veins of any leaf may have gone through the pass.
    if (hand_) {
        pass_.end(canvas);
        hand_ = false;
    }
}

}  // namespace zt::cosmetics
