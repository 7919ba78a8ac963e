// The starlight card frame ("card.starlight").

#include "core/cosmetics/starlight_frame.h"

#include <QTransform>
#include <algorithm>
#include <cmath>

#include "core/cosmetics/bubble_decorations.h"
#include "core/cosmetics/card_frames_a.h"
#include "core/cosmetics/card_frames_c.h"
#include "core/cosmetics/cosmetic_art.h"
#include "core/cosmetics/glow_batch.h"
#include "libs/canvas/image_bands.h"
#include "libs/canvas/shader.h"

namespace zt::cosmetics {

namespace {

// The spans a band of a constellation line may hold: QPainter hands a batch of about 96 to its
// threads. Under a path's clip the clip's edges add theirs.
constexpr double kLineSpans = 80;
constexpr double kClippedLineSpans = 40;

using bubble::alpha;
using frames_b::inClear;
using frames_b::Rim;

// The look of the frame for one theme. Dark cards carry a deep sky that fades inwards, light ones
// a narrow band with a hard inner edge.
struct Variant {
    canvas::Color sky;
    canvas::Color haze;
    double band;  // in units of s
    // The first colour is repeated as the last, so the sweep gradient closes round the card
    // without a seam.
    std::vector<canvas::Color> outline;
    double nebula;
    double dust;
    // Also decides how paintFront draws: the pieces are composed on pixels only under SrcOver, so
    // a card with Plus takes the ordinary drawing.
    canvas::BlendMode blend;
};

// Both variants are built once and live as long as the program, so callers may hold the reference.
const Variant& variantOf(bool dark) {
    static const Variant darkCard{0xFF060A22u,
                                  0xFF191450u,
                                  28,
                                  {0x99C5CAE9u, 0x66B388FFu, 0x9980DEEAu, 0x66B388FFu, 0x99C5CAE9u},
                                  1,
                                  0.62,
                                  canvas::BlendMode::Plus};
    static const Variant lightCard{0xFF17205Eu,
                                   0xFF6A52BEu,
                                   14,
                                   {0xCC3949ABu, 0xAA5E35B1u, 0xCC1E88E5u, 0xAA5E35B1u, 0xCC3949ABu},
                                   0.7,
                                   0.85,
                                   canvas::BlendMode::SrcOver};
    return dark ? darkCard : lightCard;
}

// Star tints from blue through white to warm.
const GlowRamp& starGlow() {
    // Glows and star bodies share this ramp: a body takes its tint from the same hue and is then
    // moved 55 percent towards white.
    static const GlowRamp ramp({0xFF8FA8FFu, 0xFFD3E2FFu, 0xFFFFFFFFu, 0xFFFFE9BCu, 0xFFFFC98Au}, 0.22, 12);
    return ramp;
}

canvas::Path rrectPath(const canvas::RRect& rrect) {
    canvas::Path path;
    path.addRRect(rrect);
    return path;
}

canvas::Path ringBetween(const canvas::RRect& outer, const canvas::RRect& inner) {
    return canvas::Path::combine(canvas::PathOp::Difference, rrectPath(outer), rrectPath(inner));
}

double angleOf(QPointF v) {
    return std::atan2(v.y(), v.x());
}

// The sparkle's outline as polygons, finer than the rasterizer flattens the largest star (9 units) at
// a device scale of four.
const std::vector<std::vector<QPointF>>& sparklePolygons() {
    // The 9 comes from the rays of a big star: a size of up to 3 times a ray factor of up to 3.
    // Divided by 9 * 4, the tolerance stays at 0.05 of a device pixel there. The polygons are
    // flattened once and scaled for each star.
    static const std::vector<std::vector<QPointF>> polygons =
        PassPixels::polygonsOf(flattenedPath(unitSparkle(), 0.05 / (9 * 4)));
    return polygons;
}

}  // namespace

StarlightFrame::StarlightFrame() : light_(lightPaint()), fill_(fillPaint()), line_(strokePaint()) {
    line_.strokeCap = canvas::StrokeCap::Round;
    image_.filterQuality = canvas::FilterQuality::Medium;
}

// Both paintBack and paintFront start here, since the images, clips, stars and bounds they use
// belong to the last card built.
void StarlightFrame::ensure(const CardShape& shape) {
    if (stale(shape)) {
        build(shape);
    }
}

// One place for every 34s of rim, but no closer than 15 units on small cards. A rim of 1000 at s =
// 1 gives 29 places; a rim of 300 at s = 0.3 gives 20.
int StarlightFrame::starPlaces(double L, double s) {
    return int(std::lround(std::clamp(L / std::max(34 * s, 15.0), 8.0, 64.0)));
}

// One grain for every 8s of rim: 1000 at s = 1 gives 125.
int StarlightFrame::dustGrains(double L, double s) {
    return int(std::lround(std::clamp(L / (8 * s), 20.0, 260.0)));
}

// A star flies during the first unit of every 12, from alternate corners: 0 is the top left, 1 the
// bottom right. At t = 9.5, u is 12, so cycle 1 begins at the bottom right; at t = 21.5 the top
// left follows.
std::optional<int> StarlightFrame::shootingCorner(double t) {
    const double u = t + 2.5;
    // Floor keeps the remainder from going negative when the time does, which fmod would not.
    const double m = u - std::floor(u / 12) * 12;
    if (m > 1) {
        return std::nullopt;
    }
    const auto cycle = std::int64_t(std::floor(u / 12));
    return cycle % 2 == 0 ? 0 : 1;
}

// Places a chain of stars from the rim point nearest to start, alternating between depths of about
// 5.5s and 11s so that the line zigzags. Points too near a keep-clear area are dropped, so the
// chain may come out shorter than count or empty, and its remaining neighbours are joined
// directly.
std::vector<QPointF> StarlightFrame::along(const CardShape& shape, const Rim& rim, QPointF start, int count,
                                           double spacing, int seed) const {
    const double s = s_;
    const double base = rim.nearest(start, 2);
    std::vector<QPointF> points;
    for (int i = 0; i < count; ++i) {
        // The jitter is at most 0.2 of a step either way, so the points keep their order: with a
        // spacing of 27, neighbours lie between 16.2s and 37.8s apart along the rim.
        const double arc = base + (i + 0.4 * hash01(i, seed) - 0.2) * spacing * s;
        const QPointF point =
            rim.inward(arc, (i % 2 != 0 ? 11 : 5.5) * s + (2.4 * hash01(i, seed + 1) - 1.2) * s);
        if (!inClear(shape, point, 6 * s)) {
            points.push_back(point);
        }
    }
    return points;
}

// The order matters. The scale and theme come first because paintSky and paintStill read them from
// the members, and the bake comes after the clips, images and outline because it draws through
// paintStill.
void StarlightFrame::build(const CardShape& shape) {
    outline_.reset();
    skyImage_.reset();
    bandImage_.reset();
    shadeImage_.reset();
    const double s = shape.scale(), w = shape.w(), h = shape.h();
    s_ = s;
    dark_ = shape.isDark();
    const Variant& v = variantOf(dark_);
    const Rim rim(shape.rrect());
    const double L = rim.length;

    // Two clips round the keep-clear areas: this one leaves a margin of 3s for the outline, the
    // shade and the moving pieces, the tight one lets the sky band run right up to them.
    clip_ = frames_b::clearArea(shape, 3 * s);
    clipTight_ = frames_b::clearArea(shape, 0);
    bandRing_ = ringBetween(shape.rrect(), frames_a::inset(shape, 16 * s));
    // The hard-edged band exists on light cards only. The resets matter when the theme changes, as
    // paintStill and paintSky look at whether these are set.
    if (dark_) {
        bandInner_.reset();
        skyBand_.reset();
    } else {
        bandInner_ = frames_a::inset(shape, 14 * s);
        skyBand_ = ringBetween(shape.rrect(), *bandInner_);
    }

    skyImage_.emplace(
        shape, [&](canvas::Canvas& c) { paintSky(c, shape, rim); }, 1.0);
    if (dark_) {
        bandImage_.emplace(
            shape,
            [&](canvas::Canvas& c) {
                // The layer keeps the mask to the sky: without it, DstIn would also cut whatever
                // had been drawn below.
                c.saveLayer(shape.rect().adjusted(-12, -12, 12, 12), canvas::Paint());
                paintSky(c, shape, rim);
                canvas::Paint mask;
                mask.blendMode = canvas::BlendMode::DstIn;
                // The mask gets a layer of its own, so that when it is merged the sky is removed
                // where the stroke left nothing, and not just thinned where it drew.
                c.saveLayer(std::nullopt, mask);
                // Half of the stroke lies inside the edge, 9.4s, and three times the blur's 2.2s
                // adds 6.6s. The fade therefore ends at 16s, the inner edge of the ring that clips
                // this image in paintStill.
                canvas::Paint band = strokePaint(2 * (16 * s - 3 * 2.2 * s));
                band.color = 0xFFFFFFFFu;
                band.maskFilter = glow(2.2 * s);
                c.drawRRect(shape.rrect(), band);
                c.restore();
                c.restore();
            },
            1.0);
        shadeImage_.emplace(
            shape,
            [&](canvas::Canvas& c) {
                c.save();
                c.clipRRect(shape.rrect(), canvas::ClipOp::Intersect, true);
                canvas::Paint shade = strokePaint(7 * s);
                shade.color = alpha(v.sky, 0.75);
                shade.maskFilter = glow(2.4 * s);
                c.drawRRect(shape.rrect(), shade);
                c.restore();
            },
            1.0);
    }
    outline_ = frames_b::record([&](canvas::Canvas& c) {
        if (!dark_) {
            c.save();
            c.clipRRect(shape.rrect(), canvas::ClipOp::Intersect, true);
            // Clipped to the card, the stroke shows only its inner half, 2.5s of solid sky under
            // the coloured outline.
            canvas::Paint edge = strokePaint(5 * s);
            edge.color = v.sky;
            c.drawRRect(shape.rrect(), edge);
            c.restore();
        }
        canvas::Paint sweep = strokePaint(s);
        sweep.shader = canvas::Shader::sweep(shape.rect().center(), v.outline);
        c.drawRRect(frames_a::inset(shape, 0.7 * s), sweep);
    });
    // The still part reaches 16s in from the edge, and further at the middle of a corner's arc
    // (0.3 of its radius); the strips reach past it by two pixels. Its lines of a device pixel or
    // less would be cut where the strips meet and drawn another way, so such a card is not baked.
    const double band = 16 * s + 0.3 * shape.radius() + 2;
    // Kept so that paintFront can tell whether the canvas still has the scale of the baked strips.
    stillRatio_ = frames_b::bakeRatio();
    // Done before the size test, so a card that is not baked this time holds no strips of the one
    // before.
    stillBake_.dispose();
    if (s * stillRatio_ > 1) {
        stillBake_.bake(
            shape, [&](canvas::Canvas& c) { paintStill(c, shape); }, band, band, stillRatio_);
    }

    stars_.clear();
    const int count = starPlaces(L, s);
    for (int i = 0; i < count; ++i) {
        // Every place has its own slot of L / count and uses at most the first 0.85 of it, so
        // stars neither swap order nor land on one spot. The hashes depend on the place, so
        // dropping one star leaves the others as they are.
        const double arc = (i + 0.85 * hash01(i, 91)) * L / count;
        const QPointF point = rim.inward(arc, (3.2 + 9.3 * hash01(i, 92)) * s);
        if (inClear(shape, point, 6 * s)) {
            continue;
        }
        const bool big = hash01(i, 93) > 0.84;
        const double k = hash01(i, 94);
        // Big stars measure 2.2s to 3s, the rest 0.9s to 1.9s. The period runs from 2.4 to 5.2,
        // and with a phase of its own each star twinkles out of step with the others.
        stars_.push_back({point, big ? (2.2 + 0.8 * k) * s : (0.9 + 1.0 * k) * s, 2.4 + 2.8 * hash01(i, 95),
                          hash01(i, 96), hash01(i, 97), big});
    }
    // The chains begin on the left, bottom and right edges. Their seeds are ten apart because
    // along also uses seed + 1.
    constellations_ = {along(shape, rim, QPointF(0, 0.36 * h), 5, 27, 101),
                       along(shape, rim, QPointF(w - 52 * s, h), 5, 23, 111),
                       along(shape, rim, QPointF(w, 0.12 * h), 4, 26, 121)};

    // How far each piece reaches at most: a constellation star's glow (4.2s), a twinkle's glow or a
    // big star's rays (2.8 and 3 times its size); a pixel more for the edges' rounding.
    w_ = w;
    h_ = h;
    bandBounds_.fill(QRectF());
    bands_ = {};
    nearClear_ = false;
    // Grows the box of the side the piece belongs to, and notes whether the piece can touch a
    // keep-clear area widened by the clip's margin. If nothing does, paintFront may leave the clip
    // out. A reach that is too small would cut a piece off at its band's edge.
    auto reachOf = [&](QPointF at, double reach) {
        const QRectF box(at.x() - reach - 1, at.y() - reach - 1, 2 * reach + 2, 2 * reach + 2);
        QRectF& band = bandBounds_[size_t(bandOf(at))];
        band = band.isNull() ? box : band.united(box);
        for (const QRectF& rect : shape.keepClear()) {
            nearClear_ = nearClear_ || box.intersects(rect.adjusted(-3 * s - 1, -3 * s - 1, 3 * s + 1, 3 * s + 1));
        }
    };
    for (const std::vector<QPointF>& chain : constellations_) {
        for (size_t j = 0; j < chain.size(); ++j) {
            reachOf(chain[j], 4.2 * s);
            if (j + 1 < chain.size()) {
                // A line's box, as the reach round the middle of its two ends.
                const QPointF mid = (chain[j] + chain[j + 1]) / 2;
                const QPointF half = (chain[j + 1] - chain[j]) / 2;
                const double r = std::max(std::abs(half.x()), std::abs(half.y())) + 0.75 * s;
                // Lines count towards the clip but not the band's box, because they are drawn
                // straight to the canvas and not into the bands.
                for (const QRectF& rect : shape.keepClear()) {
                    const QRectF box(mid.x() - r - 1, mid.y() - r - 1, 2 * r + 2, 2 * r + 2);
                    nearClear_ = nearClear_ || box.intersects(rect.adjusted(-3 * s - 1, -3 * s - 1, 3 * s + 1, 3 * s + 1));
                }
            }
        }
    }
    for (const Twinkle& tw : stars_) {
        reachOf(tw.at, 3 * tw.size);
    }
    // The shooting star crosses the top-left and bottom-right corners.
    for (const QRectF& rect : shape.keepClear()) {
        // The two boxes below follow the end points in shootingStar and must move with them. The
        // extra 8 units leave room for the streak's width and the glow.
        const QRectF grown = rect.adjusted(-3 * s - 8, -3 * s - 8, 3 * s + 8, 3 * s + 8);
        nearClear_ = nearClear_ || grown.intersects(QRectF(QPointF(-3 * s, -3 * s), QPointF(60 * s, 46 * s))) ||
                     grown.intersects(QRectF(QPointF(w - 52 * s, h - 62 * s), QPointF(w, h + 3 * s)));
    }
}

// Returns 0 for top, 1 for right, 2 for bottom and 3 for left; a tie goes to the earlier side. On
// a card of 300 by 200 the point (290, 12) is 10 from the right and 12 from the top, so it gets 1.
// Build sizes the bands with this and piecesOnPixels draws with it, so both must give a piece the
// same side.
int StarlightFrame::bandOf(QPointF at) const {
    const double top = at.y(), right = w_ - at.x(), bottom = h_ - at.y(), left = at.x();
    const double nearest = std::min({top, right, bottom, left});
    // The exact comparison holds because min returns one of the four values unchanged.
    return nearest == top ? 0 : nearest == right ? 1 : nearest == bottom ? 2 : 3;
}

bool StarlightFrame::beginBands(canvas::Canvas& canvas) {
    for (size_t b = 0; b < bands_.size(); ++b) {
        // A side without pieces has a null box and is left alone; nothing is drawn into its band
        // later, as pieces and boxes are sorted by the same bandOf.
        if (!bandBounds_[b].isNull() && !bands_[b].begin(canvas, bandBounds_[b])) {
            // Only a raster canvas with a plain mapping takes them, so no band has begun.
            return false;
        }
    }
    return true;
}

// Draws the stars and glows into the side bands by hand. It repeats the figures of the ordinary
// branch in paintFront and of star, so a change to sizes, strengths or timing has to be made in
// both, or the frame would look different from one canvas to another.
void StarlightFrame::piecesOnPixels(double t) {
    const double s = s_;
    auto starAt = [&](QPointF at, bool big, double size, double hue, double a) {
        PassPixels& band = bands_[size_t(bandOf(at))];
        const canvas::Color colour = canvas::Color::lerp(starGlow().colorAt(hue), 0xFFFFFFFFu, 0.55);
        // A dim star also shrinks: to 0.6 of its size as a nears 0, with the full size at 1.
        const double k = (0.6 + 0.4 * a) * size;
        band.fill(sparklePolygons(), QTransform(k, 0, 0, k, at.x(), at.y()), alpha(colour, a), false);
        if (big) {
            // The rays are the same sparkle drawn out to between 1.6 and 3 times the size and
            // squeezed to half of it, once lying and once upright.
            const double l = (1.6 + 1.4 * a) * size, n = 0.5 * size;
            band.fill(sparklePolygons(), QTransform(l, 0, 0, n, at.x(), at.y()), alpha(colour, 0.55 * a), false);
            // A quarter turn: x along the unit's y.
            band.fill(sparklePolygons(), QTransform(0, l, -n, 0, at.x(), at.y()), alpha(colour, 0.55 * a), false);
        }
    };
    for (int i = 0; i < int(constellations_.size()); ++i) {
        const std::vector<QPointF>& chain = constellations_[size_t(i)];
        for (size_t j = 0; j < chain.size(); ++j) {
            // Each star runs 1.3 radians ahead of the one before it, so the shimmer travels along
            // the chain. The strength 0.75 + 0.25 * sigma stays between 0.5 and 1.
            const double sigma = std::sin(1.3 * double(j) + 1.9 * t + i);
            bands_[size_t(bandOf(chain[j]))].glow(starGlow(), chain[j], 4.2 * s, 0.45, 0.85 * (0.75 + 0.25 * sigma), 1,
                                                  false);
            starAt(chain[j], false, 1.5 * s, 0.4, 0.75 + 0.25 * sigma);
        }
    }
    for (const Twinkle& tw : stars_) {
        const double e = bump(frac(t / tw.period + tw.phase));
        // The floor of 0.2 keeps a star faintly visible at the low point of its twinkle, where
        // bump gives 0.
        const double g = 0.2 + 0.8 * e;
        bands_[size_t(bandOf(tw.at))].glow(starGlow(), tw.at, 2.8 * tw.size, tw.hue, 0.7 * g, 1, false);
        starAt(tw.at, tw.big, tw.size, tw.hue, g);
    }
}

// Draws constellation i on a cycle of 13, shifted by 4.1 for each chain. Line k starts at 0.4 +
// 0.6k and takes 0.6 to grow, so four lines are finished at 2.8. They fade from 10.4 to 12.2, and
// the rest of the cycle is empty.
void StarlightFrame::lines(canvas::Canvas& canvas, const CardShape& shape, int i, double t, Lines which,
                           double scale) {
    const std::vector<QPointF>& chain = constellations_[size_t(i)];
    const double u = 4.1 * i + t;
    const double m = u - std::floor(u / 13) * 13;
    const double d = m >= 10.4 ? 1 - bubble::smoothstep(std::clamp((m - 10.4) / 1.8, 0.0, 1.0)) : 1;
    line_.blendMode = canvas::BlendMode::SrcOver;
    line_.shader = nullptr;
    line_.strokeWidth = 0.75 * s_;
    line_.color = canvas::Color(0xFFC8D6FFu).withOpacity(0.5 * d);
    for (size_t k = 0; k + 1 < chain.size(); ++k) {
        const double p = bubble::smoothstep(std::clamp((m - 0.4 - 0.6 * double(k)) / 0.6, 0.0, 1.0));
        // Later lines start later still, so none of them can have begun either.
        if (p == 0) {
            break;
        }
        const QPointF from = chain[k], to = bubble::lerp(chain[k], chain[k + 1], p);
        const double e = line_.strokeWidth;
        const QRectF bounds = QRectF(from, to).normalized().adjusted(-e, -e, e, e);
        const bool some = which == Lines::clearOfClip || which == Lines::nearClear;
        // The two partial passes split the lines between them: at the same t each line passes this
        // test in exactly one. The box is that of the part grown so far, so a line may change
        // passes as it lengthens.
        if (some && frames_c::nearClear(shape, 3 * s_, bounds) != (which == Lines::nearClear)) {
            continue;
        }
        const bool clipped = which == Lines::clipped || which == Lines::nearClear;
        // A long line's soft edges are spans enough to wake QPainter's threads: it is laid in bands
        // of device rows. At worst every pixel it touches is a span of its own, so each band holds
        // its share of them under the budget.
        const QPointF along = (to - from) * scale;
        const double width = e * scale;
        const double touched = (std::hypot(along.x(), along.y()) + width + 2) * (width + 2);
        const double rows = bounds.height() * scale;
        // Rows for each band. A line of 30 by 40 device pixels and width 1 touches up to (50 + 3)
        // * 3 = 159 pixels over 42 rows, so 80 spans allow 21 rows, or 10 under a clip. The lower
        // limit keeps a flat line at one row.
        const int most = int(std::clamp((clipped ? kClippedLineSpans : kLineSpans) * rows / touched, 1.0, 256.0));
        canvas::drawInPixelBands(canvas, bounds, most, [&] { canvas.drawLine(from, to, line_); });
    }
}

// Paints the night sky with its nebulae and dust. Every position comes from hashes and the rim, so
// on a dark card the whole sky and the masked band show the same picture and line up when one lies
// over the other.
void StarlightFrame::paintSky(canvas::Canvas& canvas, const CardShape& shape, const Rim& rim) const {
    const Variant& v = variantOf(dark_);
    const double s = s_, b = v.band * s, L = rim.length, w = shape.w(), h = shape.h();
    canvas.save();
    if (dark_) {
        canvas.clipRRect(shape.rrect(), canvas::ClipOp::Intersect, true);
        // The clip keeps the inner half of the stroke. With a dark band of 28s that is 16.1s of
        // sky, which the blur then softens.
        canvas::Paint sky = strokePaint(1.15 * b);
        sky.color = alpha(v.sky, 0.96);
        sky.maskFilter = glow(0.27 * b);
        canvas.drawRRect(shape.rrect(), sky);
        canvas::Paint haze = strokePaint(0.42 * b);
        haze.color = alpha(v.haze, 0.5);
        haze.maskFilter = glow(0.26 * b);
        canvas.drawRRect(frames_a::inset(shape, 0.36 * b), haze);
    } else if (skyBand_ && bandInner_) {
        canvas.clipPath(*skyBand_, canvas::ClipOp::Intersect, true);
        canvas.drawPath(*skyBand_, canvas::Paint::fill(v.sky));
        canvas::Paint haze = strokePaint(1.1 * b);
        haze.color = v.haze;
        haze.maskFilter = glow(0.32 * b);
        canvas.drawRRect(*bandInner_, haze);
    }
    static constexpr canvas::Color kNebulae[] = {0x667C4DFFu, 0x4426C6DAu, 0x55E040FBu,
                                                 0x553D5AFEu, 0x447C4DFFu, 0x4426C6DAu};
    for (int i = 0; i < 6; ++i) {
        // Each nebula has a sixth of the rim and starts 0.04 to 0.1 of the rim into its share, so
        // they stay spread out whatever the hashes give.
        const double arc = L * (i / 6.0 + 0.04 + 0.06 * hash01(i, 80));
        const QPointF centre = rim.inward(arc, 0.26 * b);
        const canvas::Color c = alpha(kNebulae[i], v.nebula);
        const double r = (60 + 50 * hash01(i, 81)) * s;
        canvas.save();
        canvas.translate(centre.x(), centre.y());
        canvas.rotate(angleOf(rim.tangent(arc)));
        // After the turn, x runs along the rim, so this flattens the circle across it to a
        // half-width of 0.55b. For r = 60s and b = 28s the factor is about 0.26. The scale must
        // follow the rotation, or the ellipse would be skewed.
        canvas.scale(1, 0.55 * b / r);
        canvas::Paint nebula = fillPaint();
        nebula.shader =
            canvas::Shader::radial(QPointF(0, 0), r, {c, alpha(c, 0.35), c.withAlpha(0)}, {0, 0.45, 1});
        canvas.drawCircle(QPointF(0, 0), r, nebula);
        canvas.restore();
    }
    const int grains = dustGrains(L, s);
    const double A = rim.nearest(QPointF(w, 0), 2), B = rim.nearest(QPointF(0, h), 2);
    for (int i = 0; i < grains; ++i) {
        // Every third grain gathers within 60s of a corner, in turn the top right and the bottom
        // left: grain 0 goes to A, 3 to B, 6 to A. The others spread over the whole rim.
        const double arc =
            i % 3 != 0 ? L * hash01(i, 82) : (i % 2 == 0 ? A : B) + (hash01(i, 86) - 0.5) * 120 * s;
        const QPointF point = rim.inward(arc, 1.5 + hash01(i, 83) * (v.dust * b - 1.5));
        canvas.drawCircle(
            point, (0.35 + 0.5 * hash01(i, 85)) * s,
            canvas::Paint::fill(canvas::Color(0xFFFFFFFFu).withOpacity(0.25 + 0.5 * hash01(i, 84))));
    }
    canvas.restore();
}

void StarlightFrame::paintBack(canvas::Canvas& canvas, const CardShape& shape) {
    ensure(shape);
    // A light card has nothing behind its content; its sky is drawn by paintStill as part of the
    // front.
    if (!dark_ || !skyImage_) {
        return;
    }
    image_.blendMode = canvas::BlendMode::SrcOver;
    image_.color = 0xFFFFFFFFu;
    canvas.save();
    canvas.clipRRect(shape.rrect(), canvas::ClipOp::Intersect, true);
    skyImage_->draw(canvas, image_);
    canvas.restore();
}

// Draws the parts that do not change with time. Build bakes it into strips and paintFront calls it
// directly when those don't fit, so it must not depend on t.
void StarlightFrame::paintStill(canvas::Canvas& canvas, const CardShape& shape) {
    const double s = s_;
    const bool kept = !shape.keepClear().empty();
    image_.blendMode = canvas::BlendMode::SrcOver;
    image_.color = 0xFFFFFFFFu;

    canvas.save();
    if (kept) {
        canvas.clipPath(clipTight_, canvas::ClipOp::Intersect, true);
    }
    if (!dark_ && skyBand_ && bandInner_) {
        canvas.save();
        canvas.clipPath(*skyBand_, canvas::ClipOp::Intersect, true);
        if (skyImage_) {
            skyImage_->draw(canvas, image_);
        }
        canvas.restore();
        line_.blendMode = canvas::BlendMode::SrcOver;
        line_.shader = nullptr;
        line_.strokeWidth = s;
        line_.color = 0x33231A4Au;
        // Laid before the gold line, which covers the strip where the two overlap, so only the
        // translucent part further in shows.
        canvas.drawRRect(bandInner_->deflated(0.9 * s), line_);
        line_.strokeWidth = 1.1 * s;
        line_.color = 0xFFE2C98Eu;
        canvas.drawRRect(*bandInner_, line_);
    } else if (bandImage_) {
        canvas.save();
        canvas.clipPath(bandRing_, canvas::ClipOp::Intersect, true);
        bandImage_->draw(canvas, image_);
        canvas.restore();
    }
    canvas.restore();

    // The clip is set afresh, as the shade and outline keep a wider distance from the keep-clear
    // areas than the band above.
    canvas.save();
    if (kept) {
        canvas.clipPath(clip_, canvas::ClipOp::Intersect, true);
    }
    canvas.save();
    canvas.clipRRect(shape.rrect(), canvas::ClipOp::Intersect, true);
    if (shadeImage_) {
        shadeImage_->draw(canvas, image_);
    }
    canvas.restore();
    if (outline_) {
        canvas.drawPicture(*outline_);
    }
    canvas.restore();
}

// Lays the still part first, then lines, stars and twinkles, and the shooting star on top. The
// stars go either through the side bands or through ordinary drawing; both branches show the same
// pieces.
void StarlightFrame::paintFront(canvas::Canvas& canvas, const CardShape& shape, double t) {
    ensure(shape);
    const double s = s_;
    // The sky band, its shade and the outline are the first drawing in the pass's fresh layer and the
    // same every frame, so the strips they were baked into give the same pixels where they are drawn
    // at the scale they were baked at; elsewhere they are drawn.
    const QTransform m = canvas.getTransform();
    // Device pixels for one unit: the root of the determinant is the scale of the mapping, so a
    // zoom of 2 has determinant 4 and counts as 2.
    const double scale = std::sqrt(std::abs(m.determinant())) * canvas.deviceScale();
    // Anything beyond moving and scaling, such as a rotation, falls back to drawing, because the
    // strips were baked for an upright card.
    if (stillBake_.tiles().empty() || m.type() > QTransform::TxScale ||
        std::abs(scale - stillRatio_) > 1e-6) {
        paintStill(canvas, shape);
    } else {
        stillBake_.draw(canvas);
        // The bake lays its strips without anti-aliasing, and each switch of the hint under the
        // keep-clear clip makes the raster engine lay that clip out again: an empty fill switches
        // it back before the clip is set.
        fill_.blendMode = canvas::BlendMode::SrcOver;
        fill_.shader = nullptr;
        canvas.drawRect(QRectF(), fill_);
    }

    const canvas::BlendMode mode = variantOf(dark_).blend;
    // Stars under a device pixel a unit (thumbnails) keep their drawing: composed by hand they round
    // further from it.
    const bool composed = mode == canvas::BlendMode::SrcOver && s * scale >= 1 && beginBands(canvas);
    canvas.save();
    // Pieces that stay clear of the keep-clear ovals draw the same without their clip.
    const bool clipped = !shape.keepClear().empty() && (nearClear_ || !composed);
    if (composed) {
        // The lines lie apart from the other constellations' stars and under the twinkles, so they
        // may all go first: those clear of the keep-clear ovals before the clip is set (each band of
        // a line under it would lay the clip out again), then the rest under it. The lines are all of
        // one colour, whose blends over each other come out the same in either order.
        for (int i = 0; i < int(constellations_.size()); ++i) {
            lines(canvas, shape, i, t, clipped ? Lines::clearOfClip : Lines::open, scale);
        }
    }
    if (clipped) {
        canvas.clipPath(clip_, canvas::ClipOp::Intersect, true);
    }
    light_.blendMode = mode;
    if (composed) {
        // Without a clip the first pass has already drawn every line, so this loop is skipped.
        for (int i = 0; clipped && i < int(constellations_.size()); ++i) {
            lines(canvas, shape, i, t, Lines::nearClear, scale);
        }
        piecesOnPixels(t);
        // The bands are ended while the clip is still set and before the shooting star, which
        // belongs above them.
        for (PassPixels& band : bands_) {
            band.end(canvas);
        }
    } else {
        for (int i = 0; i < int(constellations_.size()); ++i) {
            const std::vector<QPointF>& chain = constellations_[size_t(i)];
            lines(canvas, shape, i, t, clipped ? Lines::clipped : Lines::open, scale);
            for (size_t j = 0; j < chain.size(); ++j) {
                const double sigma = std::sin(1.3 * double(j) + 1.9 * t + i);
                starGlow().draw(canvas, light_, chain[j], 4.2 * s, 0.45, 0.85 * (0.75 + 0.25 * sigma));
                star(canvas, chain[j], mode, false, 1.5 * s, 0.4, 0.75 + 0.25 * sigma);
            }
        }
        for (const Twinkle& tw : stars_) {
            const double e = bump(frac(t / tw.period + tw.phase));
            const double g = 0.2 + 0.8 * e;
            starGlow().draw(canvas, light_, tw.at, 2.8 * tw.size, tw.hue, 0.7 * g);
            star(canvas, tw.at, mode, tw.big, tw.size, tw.hue, g);
        }
    }
    shootingStar(canvas, shape, mode, t);
    // These paints are members and outlive the call. The blend modes and shaders are put back so
    // that this frame's settings don't reach later drawing.
    fill_.blendMode = canvas::BlendMode::SrcOver;
    fill_.shader = nullptr;
    light_.blendMode = canvas::BlendMode::Plus;
    light_.shader = nullptr;
    canvas.restore();
}

// The ordinary drawing of what piecesOnPixels does by hand. The strength a sets opacity and size
// together: for a big star the rays reach 3 times the size at a = 1 and 1.88 times at 0.2.
void StarlightFrame::star(canvas::Canvas& canvas, QPointF at, canvas::BlendMode mode, bool big, double size,
                          double hue, double a) {
    const canvas::Color colour = canvas::Color::lerp(starGlow().colorAt(hue), 0xFFFFFFFFu, 0.55);
    fill_.blendMode = mode;
    fill_.shader = nullptr;
    fill_.color = alpha(colour, a);
    drawUnit(canvas, unitSparkle(), fill_, at, 0, (0.6 + 0.4 * a) * size);
    if (big) {
        fill_.color = alpha(colour, 0.55 * a);
        drawUnit(canvas, unitSparkle(), fill_, at, 0, (1.6 + 1.4 * a) * size, 0.5 * size);
        drawUnit(canvas, unitSparkle(), fill_, at, M_PI / 2, (1.6 + 1.4 * a) * size, 0.5 * size);
    }
}

// Relies on paintFront having set the blend mode of light_; only fill_ gets the mode here.
void StarlightFrame::shootingStar(canvas::Canvas& canvas, const CardShape& shape, canvas::BlendMode mode,
                                  double t) {
    const std::optional<int> corner = shootingCorner(t);
    if (!corner) {
        return;
    }
    const double s = s_, w = shape.w(), h = shape.h();
    const double u = t + 2.5;
    // The same formula as in shootingCorner, which let only values up to 1 through, so m serves
    // directly as the progress of the flight.
    const double m = u - std::floor(u / 12) * 12;
    const QPointF from = *corner == 0 ? QPointF(60 * s, -3 * s) : QPointF(w - 6 * s, h - 62 * s);
    const QPointF to = *corner == 0 ? QPointF(-3 * s, 46 * s) : QPointF(w - 52 * s, h + 3 * s);
    for (int k = 0; k < 12; ++k) {
        // Each trail point lags 0.03 behind the one before it. Early on the tail waits at the
        // start: at m = 0.1 the first four points stand at 0.1, 0.07, 0.04 and 0.01 and the other
        // eight at 0.
        trail_[size_t(k)] = bubble::lerp(from, to, std::clamp(std::max(m - 0.03 * k, 0.0), 0.0, 1.0));
    }
    const double E = bump(m);
    if (streak_.build(trail_, 12, 2.2 * s)) {
        fill_.blendMode = mode;
        fill_.shader = nullptr;
        fill_.color = canvas::Color(0xFFE2ECFFu).withOpacity(0.85 * E);
        canvas.drawPath(streak_.path(), fill_);
    }
    // Drawn whether or not a streak could be built, so the head is there even when the trail is
    // not.
    starGlow().draw(canvas, light_, trail_[0], 4.5 * s, 0.4, E);
}

}  // namespace zt::cosmetics
