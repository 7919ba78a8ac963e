/*
 * Draws four animated ring borders in layers: a glow behind, a ring in front, ornaments on it and,
 * for one of them, petals drifting off. Constructors set what does not depend on size; `build`
 * then derives widths, shaders and layer reaches from the metrics, and has to run before drawing.
 * Drawing usually tries a kept image or a hand-blended pixel buffer first, and when that answers
 * false paints the same picture through the canvas, so a change of look generally belongs in both
 * branches. Motion is computed from the time passed in. Member paints double as scratch,
 * recoloured just before use.
 */
#include "core/cosmetics/borders/small_borders.h"

#include <emmintrin.h>

#include <algorithm>
#include <cmath>

#include "core/cosmetics/borders/ring_pixels.h"
#include "core/cosmetics/cosmetic_art.h"
#include "core/cosmetics/head_room.h"
#include "core/cosmetics/soft_ring.h"
#include "libs/canvas/byte_lanes.h"
#include "libs/canvas/pixel_arithmetic.h"
#include "libs/canvas/raster_canvas.h"

namespace zt::cosmetics {

using canvas::Color;
using canvas::Paint;
using canvas::Path;
using canvas::Shader;

namespace {

constexpr double kTwoPi = 2 * M_PI;

// A ring's sweep of evenly spaced colours round the origin, drawn with the canvas at the centre.
std::shared_ptr<const Shader> sweepOf(std::vector<Color> colors) {
    // The lists passed here begin and end with the same colour, so the sweep has no seam where it
    // closes. The shader is centred on the origin, so whoever draws with it must first move the
    // canvas to the ring's centre.
    return Shader::sweep(QPointF(0, 0), std::move(colors));
}

}  // namespace

// ---- Sweetheart ----

SweetheartBorder::SweetheartBorder()
    : glowPaint_(strokePaint()),
      ringPaint_(strokePaint()),
      linePaint_(strokePaint()),
      shinePaint_(roundStroke()),
      heartPaint_(fillPaint()),
      heartOutlinePaint_(strokePaint(0.14)),
      plainPaint_(fillPaint()),
      loopPaint_(strokePaint()) {
    linePaint_.color = 0xCCA0103F;
    // Shared by every instance because it is in the unit heart's coordinates. `drawHeart` scales
    // the canvas, and the outline's 0.14 scales along with it: a heart of size 10 gets an outline
    // 1.4 wide.
    static const std::shared_ptr<const Shader> heartShader =
        Shader::radial(QPointF(-0.3, -0.45), 1.15, {0xFFFFC7DA, 0xFFFF5C93, 0xFFC2185B}, {0, 0.5, 1});
    heartPaint_.shader = heartShader;
    heartOutlinePaint_.strokeJoin = canvas::StrokeJoin::Round;
    heartOutlinePaint_.color = 0xCCA0103F;
    loopPaint_.color = 0xFFE9B7C3;
}

void SweetheartBorder::build(const RingMetrics& m) {
    const double w = m.width;
    // A radius of exactly 30 already gets the larger count.
    heartCount_ = m.radius >= 30 ? 11 : 7;
    glowPaint_.strokeWidth = 1.8 * w;
    glowPaint_.color = 0x99FF6FA3;
    // The constant keeps some blur on the thinnest ring; a width of 5 gives 7.2.
    glowSigma_ = 1.2 * w + 1.2;
    ringPaint_.strokeWidth = 0.7 * w;
    ringPaint_.shader = sweepOf({0xFFFF3D7F, 0xFFFF8DB5, 0xFFFFD3E3, 0xFFFF6FA3, 0xFFFF3D7F});
    // The floors keep thin strokes visible on small rings: at width 3 the line would be 0.36 and
    // is held at 0.5.
    linePaint_.strokeWidth = std::max(0.12 * w, 0.5);
    shinePaint_.strokeWidth = std::max(0.16 * w, 0.6);
    shinePaint_.color = 0xB3FFFFFF;
    loopPaint_.strokeWidth = std::max(0.2 * w, 0.6);
    // Each layer is told how far from the centre its drawing reaches. Widening a stroke or moving
    // a circle in `front` or `back` needs the matching reach here to grow, or the kept image cuts
    // it off.
    glowLayer_.reset(SoftRing::reachOf(m.ring(), glowPaint_.strokeWidth, glowSigma_));
    lineLayer_.reset(m.ring() + 0.36 * w + linePaint_.strokeWidth + 1);
    shineLayer_.reset(m.ring() + shinePaint_.strokeWidth + 1);
    ring_.reset(ringPaint_, m.ring());
    // Forces `ornaments` to size the heart layers again. Without a room the angles depend only on
    // the count, so going from radius 30 to 40 leaves them equal while the width, and with it the
    // heart size, may have changed.
    heartLayerAngles_.clear();
}

// The callback paints about the origin because the layer puts the centre there; the fallback
// paints the same glow at the real centre.
void SweetheartBorder::back(canvas::Canvas& canvas, QPointF centre, double) {
    if (!glowLayer_.draw(canvas, centre, 1, [this](canvas::Canvas& c) {
            SoftRing::glowOf(c, QPointF(), glowPaint_, m().ring(), glowSigma_);
        })) {
        SoftRing::glowOf(canvas, centre, glowPaint_, m().ring(), glowSigma_);
    }
}

// The order matters: the line spans 0.30 to 0.42 widths outside the ring's middle and the ring
// reaches 0.35, so the turning ring covers the line's inner edge, and the shine lies over both.
void SweetheartBorder::front(canvas::Canvas& canvas, QPointF centre, double t) {
    const double w = m().width;
    const double ring = m().ring();
    // The crimson line under the turning ring and the shine over it never move.
    const auto line = [this, w, ring](canvas::Canvas& c, QPointF at) {
        c.drawCircle(at, ring + 0.36 * w, linePaint_);
    };
    if (!lineLayer_.draw(canvas, centre, 1, [&line](canvas::Canvas& c) { line(c, QPointF()); })) {
        line(canvas, centre);
    }
    // One turn per 24 units of `t`. The fallback must use the same angle, or the ring would jump
    // whenever the drawing path changes.
    if (!ring_.draw(canvas, centre, kTwoPi * t / 24)) {
        spunRing(canvas, centre, ringPaint_, ring, kTwoPi * t / 24);
    }
    const auto shine = [this, w, ring](canvas::Canvas& c, QPointF at) {
        const double s = ring - 0.06 * w;
        c.drawArc(QRectF(at.x() - s, at.y() - s, 2 * s, 2 * s), -2.75, 0.95, false, shinePaint_);
    };
    if (!shineLayer_.draw(canvas, centre, 1, [&shine](canvas::Canvas& c) { shine(c, QPointF()); })) {
        shine(canvas, centre);
    }
}

// How brightly a heart glows from a light that circles once per 2.4 units of `t`, starting at the
// top. `past` is how far the light has moved beyond the heart: at t = 0.6 the light is at angle 0,
// so a heart there gets 1, one at the top a quarter turn behind about 0.017, and one just ahead
// exactly 0. Cutting off at half a turn hides no visible step, as the glow is below 0.0003 by
// then.
double SweetheartBorder::lit(double angle, double t) {
    const double light = kTwoPi * frac(t / 2.4) - M_PI / 2;
    double past = std::fmod(light - angle, kTwoPi);
    // `fmod` keeps the sign of its first argument and stays above minus one turn, so a single
    // addition is enough to bring it into range.
    if (past < 0) {
        past += kTwoPi;
    }
    return past < M_PI ? std::exp(-2.6 * past) : 0;
}

std::vector<double> SweetheartBorder::heartAngles() const {
    if (room) {
        return room->spreadClear(heartCount_, M_PI / 2, m().ring(), 1.2 * m().width);
    }
    std::vector<double> angles(static_cast<size_t>(heartCount_));
    for (int i = 0; i < heartCount_; ++i) {
        angles[size_t(i)] = M_PI / 2 + (i + 0.5) * kTwoPi / heartCount_;
    }
    return angles;
}

void SweetheartBorder::drawHeart(canvas::Canvas& canvas, QPointF at, double size, double glow) {
    canvas.save();
    canvas.translate(at.x(), at.y());
    canvas.scale(size);
    canvas.drawPath(unitHeart(), heartPaint_);
    canvas.drawPath(unitHeart(), heartOutlinePaint_);
    // At or below this the veil's opacity would be at most 0.011, so the extra fill is skipped.
    if (glow > 0.02) {
        plainPaint_.color = Color(0xFFFFEBF3).withOpacity(0.55 * glow);
        canvas.drawPath(unitHeart(), plainPaint_);
    }
    // The highlight comes last so that the glow's veil does not dull it. `plainPaint_` was just
    // used for the veil, hence the new colour.
    plainPaint_.color = 0xCCFFFFFF;
    canvas.drawOval(QRectF(-0.45 - 0.13, -0.42 - 0.21, 0.26, 0.42), plainPaint_);
    canvas.restore();
}

void SweetheartBorder::ornaments(canvas::Canvas& canvas, QPointF centre, double t) {
    const RingMetrics& m = this->m();
    const double w = m.width;
    const double ring = m.ring();
    // The angles are worked out again only when the ring was rebuilt at another radius or the room
    // changed; both keys are stored along with the result.
    if (anglesBuilt_ != builtRadius() || anglesRoom_ != room) {
        angles_ = heartAngles();
        anglesBuilt_ = builtRadius();
        anglesRoom_ = room;
    }
    // New angles, or the list emptied by `build`, size one layer per heart again. This must come
    // before the loop, which indexes `hearts_` by angle.
    if (heartLayerAngles_ != angles_) {
        heartLayerAngles_ = angles_;
        hearts_.resize(angles_.size());
        for (PixelLayer& layer : hearts_) {
            layer.reset(1.25 * 0.92 * w + 1);
        }
    }
    for (size_t i = 0; i < angles_.size(); ++i) {
        const double glow = lit(angles_[i], t);
        const QPointF at = polar(centre, angles_[i], ring);
        // The exact comparison works because `lit` returns a literal 0 outside the light's trail.
        // Only the resting heart is worth keeping as an image, since a lit one changes size and
        // colour from frame to frame. The direct drawing below gives the same 0.92 widths at zero
        // glow, so falling through does not change the heart.
        if (glow == 0 && hearts_[i].draw(canvas, at, 1, [this, w](canvas::Canvas& c) {
                drawHeart(c, QPointF(), 0.92 * w, 0);
            })) {
            continue;
        }
        drawHeart(canvas, at, (0.92 + 0.22 * glow) * w, glow);
    }
    const double light = lit(M_PI / 2, t);
    canvas.save();
    // Moves the origin to the charm's pivot under the ring before rotating, so loop, heart and
    // sparkle swing together by at most 0.2 radians each way.
    canvas.translate(centre.x(), centre.y() + m.radius + m.gap + 0.9 * w);
    canvas.rotate(0.2 * std::sin(1.6 * t));
    canvas.drawCircle(QPointF(0, 0.32 * w), 0.34 * w, loopPaint_);
    const double d = (1.45 + 0.14 * light) * w;
    // The offset grows with the heart's size, so as it swells its top stays near the loop instead
    // of riding up over it. At width 10 and no light, d is 14.5 and the heart sits 19.975 below
    // the pivot.
    const QPointF heart(0, 0.62 * w + 0.95 * d);
    drawHeart(canvas, heart, d, light);
    // Runs from 0 to 1 over the first quarter of each 3.1-unit cycle and then stays at 1, so the
    // sparkle's pulse is confined to that quarter.
    const double e = std::min(4 * frac(t / 3.1), 1.0);
    const double k = bump(e);
    if (k > 0.02) {
        plainPaint_.color = Color(0xFFFFFFFF).withOpacity(k);
        drawUnit(canvas, unitSparkle(), plainPaint_, heart + QPointF(0.45 * d, -0.35 * d), 0,
                 0.55 * d * k + 0.1 * w);
    }
    canvas.restore();
}

// ---- Fairy lights ----

namespace {

// Bulbs alternate between these by the parity of their index. `haloSprite` and `glassColour` both
// go by that parity, which keeps a halo the colour of its bulb.
constexpr Color kBulbColours[] = {0xFFFFE6A6, 0xFFFFB449};
constexpr Color kGlowColour = 0xFFFFC46E;
constexpr int kHaloSprite = 128;
// The largest halo radius, in device pixels, blended by hand.
constexpr double kLargestHandHalo = 40;

}  // namespace

FairyLightsBorder::FairyLightsBorder()
    : glowPaint_(strokePaint()),
      wirePaint_(strokePaint()),
      wireShinePaint_(strokePaint()),
      bulbPaint_(fillPaint()),
      socketPaint_(fillPaint()),
      haloPaint_(fillPaint()) {
    wirePaint_.strokeJoin = canvas::StrokeJoin::Round;
    socketPaint_.color = 0xFF2E4A2C;
    haloPaint_.filterQuality = canvas::FilterQuality::Low;
    // Bulb images lie pixel on pixel at full strength, so filtering would have nothing to do but
    // soften them.
    bulbBlit_.color = 0xFFFFFFFFu;
    bulbBlit_.filterQuality = canvas::FilterQuality::None;
}

// Traces nine waves round the ring with 20 points each. Step 180 falls back on the start, so the
// path joins up without being closed. Phases 0 and pi give mirrored waves, which is what makes the
// two strands cross.
Path FairyLightsBorder::strand(double radius, double phase) const {
    Path path;
    for (int i = 0; i <= 180; ++i) {
        const double theta = kTwoPi * i / 180;
        const QPointF p = polar(QPointF(), theta, radius + amp_ * std::sin(9 * theta + phase));
        if (i == 0) {
            path.moveTo(p);
        } else {
            path.lineTo(p);
        }
    }
    return path;
}

void FairyLightsBorder::build(const RingMetrics& m) {
    const double w = m.width;
    // Set before the strands are traced, because `strand` reads it.
    amp_ = 0.3 * w;
    strandA_ = strand(m.ring(), 0);
    strandB_ = strand(m.ring(), M_PI);
    wirePaint_.strokeWidth = std::max(0.22 * w, 0.6);
    wireShinePaint_.strokeWidth = std::max(0.07 * w, 0.3);
    glowPaint_.strokeWidth = 1.6 * w;
    glowSigma_ = 1.2 * w + 1.2;
    glowLayer_.reset(SoftRing::reachOf(m.ring(), glowPaint_.strokeWidth, glowSigma_));
    wireLayer_.reset(m.ring() + amp_ + wirePaint_.strokeWidth);
    // Makes `ornaments` drop the kept bulb images, which were drawn for the previous width, even
    // where the angles come out the same.
    socketAngles_.clear();
}

void FairyLightsBorder::back(canvas::Canvas& canvas, QPointF centre, double t) {
    // The glow only breathes: one image of it at full strength, drawn at the breath's alpha.
    const Color breath = kGlowColour.withOpacity(0.3 + 0.08 * std::sin(1.3 * t));
    if (glowLayer_.draw(canvas, centre, breath.opacity(), [this](canvas::Canvas& c) {
            glowPaint_.color = kGlowColour;
            SoftRing::glowOf(c, QPointF(), glowPaint_, m().ring(), glowSigma_);
        })) {
        return;
    }
    // Set again here because the layer's callback may have left the paint at full strength; this
    // path carries the breath in the colour itself.
    glowPaint_.color = breath;
    SoftRing::glowOf(canvas, centre, glowPaint_, m().ring(), glowSigma_);
}

// Paints about the origin, as the layer expects, so the fallback in `front` translates first.
// Strand B goes under strand A, and only A gets the thin shine.
void FairyLightsBorder::wires(canvas::Canvas& canvas) {
    wirePaint_.color = 0xFF26402A;
    canvas.drawPath(strandB_, wirePaint_);
    wirePaint_.color = 0xFF3B5E36;
    canvas.drawPath(strandA_, wirePaint_);
    wireShinePaint_.color = 0x5998C28A;
    canvas.drawPath(strandA_, wireShinePaint_);
}

void FairyLightsBorder::front(canvas::Canvas& canvas, QPointF centre, double) {
    if (wireLayer_.draw(canvas, centre, 1, [this](canvas::Canvas& c) { wires(c); })) {
        return;
    }
    canvas.save();
    canvas.translate(centre.x(), centre.y());
    wires(canvas);
    canvas.restore();
}

std::vector<double> FairyLightsBorder::bulbAngles() const {
    if (room) {
        return room->spreadClear(16, 0, m().ring() + m().width / 2, 0.62 * m().width);
    }
    std::vector<double> angles(16);
    for (int i = 0; i < 16; ++i) {
        // The half step keeps bulbs off angle 0. Sixteen is even, so the two colours also
        // alternate between the last bulb and the first.
        angles[size_t(i)] = (i + 0.5) * kTwoPi / 16;
    }
    return angles;
}

// A sine wave that runs from bulb to bulb, plus noise that differs for each. The clamp is relied
// on elsewhere: with a brightness of at most 1 a halo's radius is at most 2.5 widths, which is the
// room `drawLights` sets aside.
double FairyLightsBorder::brightness(int i, double t) {
    return std::clamp(
        0.3 + 0.45 * (0.5 + 0.5 * std::sin(2.1 * t - 0.75 * i)) + 0.35 * noise1(i + 120, 3.3 * i + 1.8 * t),
        0.2, 1.0);
}

const QImage& FairyLightsBorder::haloSprite(int colour) {
    // One glow per bulb colour at 128 pixels, made once for the process and only read after: the
    // halos are this image scaled, not a gradient set up and filled per bulb.
    static const std::array<QImage, 2> sprites = [] {
        std::array<QImage, 2> made;
        for (size_t i = 0; i < made.size(); ++i) {
            const GlowRamp ramp({kBulbColours[i].withAlpha(0), kBulbColours[i]}, 0.22, 2);
            QImage image(kHaloSprite, kHaloSprite, QImage::Format_ARGB32_Premultiplied);
            image.fill(0);
            {
                // The inner block ends the canvas before the image it paints on is moved into the
                // array.
                canvas::RasterCanvas c(image);
                Paint paint = fillPaint();
                c.translate(kHaloSprite / 2.0, kHaloSprite / 2.0);
                c.scale(kHaloSprite / 2.0);
                paint.shader = ramp.shaderAt(1);
                paint.color = 0xFFFFFFFF;
                c.drawCircle(QPointF(0, 0), 1, paint);
                c.end();
            }
            made[i] = std::move(image);
        }
        return made;
    }();
    return sprites[size_t(colour)];
}

// A halo's radius runs from 1.62 widths at brightness 0.2 to 2.5 at 1. `drawLights` repeats this
// radius and the 0.85 opacity, so the two must change together.
void FairyLightsBorder::drawHalo(canvas::Canvas& canvas, int i, QPointF at, double h) {
    const double w = m().width;
    const double radius = (1.1 * h + 1.4) * w;
    haloPaint_.color = Color(0xFFFFFFFFu).withOpacity(0.85 * h);
    const QImage& sprite = haloSprite(i % 2);
    canvas.drawImageRect(sprite, QRectF(0, 0, sprite.width(), sprite.height()),
                         QRectF(at.x() - radius, at.y() - radius, 2 * radius, 2 * radius), haloPaint_);
}

// After the rotation, local minus y points away from the ring's centre, so the cap at positive y
// sits on the wire side of the bulb. The oval is the dark rim, drawn `k` larger than the glass
// that will cover its middle; `k` has a floor so that small bulbs keep a visible edge.
void FairyLightsBorder::drawSocket(canvas::Canvas& canvas, QPointF at, double theta) {
    const double w = m().width;
    const double k = std::max(0.07 * w, 0.35);
    canvas.save();
    canvas.translate(at.x(), at.y());
    canvas.rotate(theta + M_PI / 2);
    canvas.drawRect(QRectF(QPointF(-0.19 * w, 0.29 * w), QPointF(0.19 * w, 0.59 * w)), socketPaint_);
    bulbPaint_.color = 0xB3B7792A;
    const double rx = 0.36 * w, ry = 0.46 * w;
    canvas.drawOval(QRectF(-(rx + k), -(ry + k), 2 * (rx + k), 2 * (ry + k)), bulbPaint_);
    canvas.restore();
}

// Body and highlight colours are arguments so that `keptBulb` can draw one part in white and the
// other clear, and read the shapes back as coverage.
void FairyLightsBorder::drawGlass(canvas::Canvas& canvas, QPointF at, double theta, Color body, Color shine) {
    const double w = m().width;
    canvas.save();
    canvas.translate(at.x(), at.y());
    canvas.rotate(theta + M_PI / 2);
    bulbPaint_.color = body;
    const double rx = 0.36 * w, ry = 0.46 * w;
    canvas.drawOval(QRectF(-rx, -ry, 2 * rx, 2 * ry), bulbPaint_);
    bulbPaint_.color = shine;
    canvas.drawCircle(QPointF(-0.08 * w, -0.1 * w), 0.14 * w, bulbPaint_);
    canvas.restore();
}

namespace {

Color glassColour(int i, double h) {
    return Color::lerp(0xFF7A5A2E, kBulbColours[i % 2], h);
}

Color shineColour(double h) {
    return Color(0xFFFFFDF0).withOpacity(0.35 + 0.6 * h);
}

// A solid premultiplied colour over `d` at `coverage`, as the raster engine fills a span.
quint32 solidOver(quint32 d, quint32 colour, quint32 coverage) {
    const quint32 s = canvas::byteMul(colour, coverage);
    return canvas::sourceOver(s, d);
}

// A bulb's pixel: the glass and then its highlight over the socket.
quint32 bulbPixel(quint32 socket, quint8 glass, quint8 gleam, quint32 body, quint32 shine) {
    if (glass != 0) {
        socket = solidOver(socket, body, glass);
    }
    if (gleam != 0) {
        socket = solidOver(socket, shine, gleam);
    }
    return socket;
}

// Qt's blend of two pixels by weights a + b = 256, dropping the low bits as the raster engine's
// bilinear sampler does.
quint32 interpolate256(quint32 x, quint32 a, quint32 y, quint32 b) {
    // Two channels are worked in one word, each with eight spare bits above it. Since a + b is
    // 256, a channel's sum is at most 255 × 256 = 65280 and cannot spill into its neighbour. For
    // example 200 at weight 64 with 100 at weight 192 gives 32000 / 256 = 125.
    quint32 t = (x & 0xFF00FFu) * a + (y & 0xFF00FFu) * b;
    t = (t >> 8) & 0xFF00FFu;
    x = ((x >> 8) & 0xFF00FFu) * a + ((y >> 8) & 0xFF00FFu) * b;
    return (x & 0xFF00FF00u) | t;
}

// The same sums for two pixels at once, a channel in each 16-bit lane: no product or sum of them
// passes 16 bits, so every lane holds what the scalar sums hold in its channel's slot.
__m128i lanesOf(quint32 first, quint32 second) {
    return _mm_unpacklo_epi8(
        _mm_unpacklo_epi32(_mm_cvtsi32_si128(int(first)), _mm_cvtsi32_si128(int(second))),
        _mm_setzero_si128());
}

// `interpolate256` per lane.
__m128i interpolate256Lanes(__m128i x, __m128i a, __m128i y, __m128i b) {
    // The shift has to be the logical one: sums go up to 65280, which as a signed 16-bit number is
    // negative, and an arithmetic shift would fill the top with ones.
    return _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(x, a), _mm_mullo_epi16(y, b)), 8);
}

}  // namespace

// `sprite` smoothly scaled over `target` (device pixels in the frame's terms) at `alpha` (0..255),
// source-over the frame: each pixel centre sampled bilinearly with the engine's 8-bit weights, the
// sprite's edge texels held beyond its border. Pixels whose centres lie outside `target` are left:
// the sprite is clear at its border, so what the engine lays there is clear too. `taps` is scratch.
void FairyLightsBorder::haloOver(ringpx::FramePixels& frame, const QImage& sprite, const QRectF& target,
                                 quint32 alpha, std::vector<HaloTap>& taps) {
    // Where a pixel centre at `u` (sprite texels, before the half-texel shift) samples a sprite `size`
    // texels long: the two texels, clamped to the sprite, and the 8-bit weight of the second.
    const auto tapAt = [](double u, int size) {
        // At u = 0.7 the position between texel centres is 0.2, so texels 0 and 1 mix with weight
        // 51 of 256 on the second. At u = 0.2 the floor is -1 and both taps clamp to texel 0, so
        // the weight no longer matters and the edge texel is held.
        const double floor = std::floor(u - 0.5);
        const auto weight = quint16(std::clamp(int((u - 0.5 - floor) * 256), 0, 255));
        return HaloTap{std::clamp(int(floor), 0, size - 1),
                       std::clamp(int(floor) + 1, 0, size - 1),
                       weight,
                       {weight, weight, weight, weight}};
    };
    // Keeps the pixels whose centres lie from the target's left edge up to, but not on, its right
    // edge. A left edge of 10.2 starts at pixel 10 (centre 10.5) and 10.6 starts at 11; a right
    // edge of 20.5 ends at pixel 19. Cutting to the frame keeps the writes inside its image.
    const QRect pixels =
        QRect(QPoint(int(std::ceil(target.left() - 0.5)), int(std::ceil(target.top() - 0.5))),
              QPoint(int(std::ceil(target.right() - 0.5)) - 1, int(std::ceil(target.bottom() - 0.5)) - 1))
            .intersected(frame.rect);
    // Returns before touching `dirty`, so an invisible halo does not enlarge the area laid later.
    if (pixels.isEmpty() || alpha == 0) {
        return;
    }
    const int w = sprite.width();
    const int h = sprite.height();
    // Texels per device pixel: a 128-texel sprite over 64 pixels steps by 2.
    const double kx = w / target.width();
    const double ky = h / target.height();
    // The horizontal taps are the same for each row, so they are found once per halo. The vector
    // keeps its storage between bulbs.
    taps.resize(size_t(pixels.width()));
    for (int x = pixels.left(); x <= pixels.right(); ++x) {
        taps[size_t(x - pixels.left())] = tapAt((x + 0.5 - target.left()) * kx, w);
    }
    const __m128i alphaLanes = _mm_set1_epi16(short(alpha));
    const __m128i whole = _mm_set1_epi16(256);
    const __m128i opaque = _mm_set1_epi16(255);
    const __m128i zero = _mm_setzero_si128();
    // Pixels are taken two at a time, and the last one of an odd row alone.
    const int pairs = pixels.width() & ~1;
    const auto* texels = reinterpret_cast<const QRgb*>(sprite.constBits());
    const qsizetype stride = sprite.bytesPerLine() / 4;
    uchar* bits = frame.image.bits();
    const qsizetype bytesPerLine = frame.image.bytesPerLine();
    for (int y = pixels.top(); y <= pixels.bottom(); ++y) {
        const HaloTap row = tapAt((y + 0.5 - target.top()) * ky, h);
        const QRgb* top = texels + stride * row.lo;
        const QRgb* bottom = texels + stride * row.hi;
        // The frame's image begins at the top-left of `frame.rect`, so device positions are
        // shifted by that corner before indexing.
        QRgb* out = reinterpret_cast<QRgb*>(bits + bytesPerLine * (y - frame.rect.top())) +
                    (pixels.left() - frame.rect.left());
        const HaloTap* tap = taps.data();
        const __m128i down = _mm_set1_epi16(short(row.weight));
        const __m128i up = _mm_sub_epi16(whole, down);
        for (int x = 0; x < pairs; x += 2) {
            const HaloTap& c0 = tap[x];
            const HaloTap& c1 = tap[x + 1];
            const quint32 tl0 = top[c0.lo], tr0 = top[c0.hi], bl0 = bottom[c0.lo], br0 = bottom[c0.hi];
            const quint32 tl1 = top[c1.lo], tr1 = top[c1.hi], bl1 = bottom[c1.lo], br1 = bottom[c1.hi];
            // Eight clear texels can only give two clear samples, which would leave both pixels as
            // they are.
            if ((tl0 | tr0 | bl0 | br0 | tl1 | tr1 | bl1 | br1) == 0) {
                continue;
            }
            // The first pixel's weights go in the low four lanes and the second's in the high
            // four, matching the order in which `lanesOf` places the texels.
            const __m128i right =
                _mm_unpacklo_epi64(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(c0.lanes.data())),
                                   _mm_loadl_epi64(reinterpret_cast<const __m128i*>(c1.lanes.data())));
            const __m128i left = _mm_sub_epi16(whole, right);
            // Mixes across within the upper and lower texel rows, then down between the two
            // results. Low bits are dropped at each stage, so changing the order, or merging the
            // stages, would change bytes.
            const __m128i upper = interpolate256Lanes(lanesOf(tl0, tl1), left, lanesOf(tr0, tr1), right);
            const __m128i lower = interpolate256Lanes(lanesOf(bl0, bl1), left, lanesOf(br0, br1), right);
            const __m128i s = byteMulLanes(interpolate256Lanes(upper, up, lower, down), alphaLanes);
            // A clear sample leaves the pixel as it is: byteMul by 255 is the identity.
            const __m128i sAlpha = _mm_shufflehi_epi16(_mm_shufflelo_epi16(s, 0xFF), 0xFF);
            auto* at = reinterpret_cast<__m128i*>(out + x);
            // Reads eight bytes, exactly two pixels, and the store below writes as many, so the
            // paired loop never reaches past the even part of a row. Neither needs alignment.
            const __m128i d = _mm_unpacklo_epi8(_mm_loadl_epi64(at), zero);
            const __m128i blended = _mm_add_epi16(s, byteMulLanes(d, _mm_sub_epi16(opaque, sAlpha)));
            _mm_storel_epi64(at, _mm_packus_epi16(blended, zero));
        }
        // The scalar form of the loop above, reached only for the last pixel of an odd width. Its
        // arithmetic has to stay in step with the lanes, or the right edge of a halo would differ
        // from the rest.
        for (int x = pairs; x < pixels.width(); ++x) {
            const HaloTap& c = tap[x];
            const quint32 tl = top[c.lo], tr = top[c.hi], bl = bottom[c.lo], br = bottom[c.hi];
            if ((tl | tr | bl | br) == 0) {
                continue;
            }
            const quint32 upper = interpolate256(tl, 256 - c.weight, tr, c.weight);
            const quint32 lower = interpolate256(bl, 256 - c.weight, br, c.weight);
            const quint32 s =
                canvas::byteMul(interpolate256(upper, 256 - row.weight, lower, row.weight), alpha);
            if (s != 0) {
                out[x] = canvas::sourceOver(s, out[x]);
            }
        }
    }
    // Takes in the whole rectangle, including pixels that were skipped, so it may be larger than
    // what changed but never smaller.
    frame.dirty |= pixels;
}

// Finds or makes the kept pixels of bulb `i` for where it now lands. Null means the bulb cannot be
// kept on this canvas and must be drawn through it. The pointer goes into the bulb's own vector,
// so it holds only until the next call for the same bulb, which may reorder, drop or add entries.
FairyLightsBorder::BulbPixels* FairyLightsBorder::keptBulb(canvas::Canvas& canvas, size_t i, QPointF at,
                                                           double theta) {
    const std::optional<ringpx::DevicePlace> place = ringpx::placeOn(canvas, at);
    if (!place) {
        return nullptr;
    }
    // A hit takes on the new base pixel, so a bulb that moved by whole pixels reuses its images.
    // On a miss the oldest entries have already been dropped to leave space for one more of the
    // four.
    if (BulbPixels* kept = ringpx::keptPlace(bulbs_[i], *place, at, 4)) {
        return kept;
    }
    BulbPixels made;
    made.at = *place;
    made.rect = place->around(0.62 * m().width + 1);
    // Refuses an image over 256 pixels a side, which leaves very large bulbs to the canvas.
    if (made.rect.isEmpty() || made.rect.width() > 256 || made.rect.height() > 256) {
        return nullptr;
    }
    made.socket = ringpx::bake(*place, made.rect, [&](canvas::Canvas& c) { drawSocket(c, at, theta); });
    // Opaque white over clear pixels leaves each pixel's coverage in its alpha.
    const auto coverage = [&](Color body, Color shine) {
        const QImage white =
            ringpx::bake(*place, made.rect, [&](canvas::Canvas& c) { drawGlass(c, at, theta, body, shine); });
        std::vector<quint8> out(size_t(white.width()) * size_t(white.height()));
        for (int y = 0; y < white.height(); ++y) {
            const auto* row = reinterpret_cast<const QRgb*>(white.constScanLine(y));
            for (int x = 0; x < white.width(); ++x) {
                out[size_t(y) * size_t(white.width()) + size_t(x)] = quint8(qAlpha(row[x]));
            }
        }
        return out;
    };
    // Glass and highlight are kept as separate coverage because their shapes are fixed while their
    // colours follow the brightness; a frame then only needs to tint them over the socket.
    made.glass = coverage(0xFFFFFFFF, 0x00000000);
    made.shine = coverage(0x00000000, 0xFFFFFFFF);
    // Used by `drawBulb` alone, which writes each of its pixels before laying it, so it is not
    // filled here.
    made.frame = QImage(made.rect.size(), QImage::Format_ARGB32_Premultiplied);
    if (made.socket.isNull() || made.frame.isNull()) {
        return nullptr;
    }
    bulbs_[i].push_back(std::move(made));
    return &bulbs_[i].back();
}

// Blends all halos and bulbs into one image and lays it with a single draw. Nothing reaches the
// canvas before that last step, so after a false answer the caller can draw the lights from the
// start without doubling any.
bool FairyLightsBorder::drawLights(canvas::Canvas& canvas, QPointF centre, double t) {
    const double w = m().width;
    const double ring = m().ring();
    const std::optional<ringpx::DevicePlace> place = ringpx::placeWithin(canvas, centre, ring + 3 * w + 2);
    // Up to halos of some forty device pixels' radius, these loops cost less than the raster engine's
    // set-up of a scaled image and its hand-off of the fill to worker threads; over larger ones its
    // vector loops outrun them.
    if (!place || 2.5 * w * place->scale > kLargestHandHalo) {
        // A width of 8 at device scale 2 gives exactly 40 and still continues below; anything
        // larger returns to the canvas.
        return false;
    }
    // The largest halo (full brightness) round a bulb, and a pixel more.
    const QRect rect = place->around(ring + 0.45 * w + 2.5 * w + 1);
    // The buffer is made anew only when its rectangle changes; otherwise the clear below empties
    // what the last frame wrote.
    if (lights_.rect != rect || lights_.image.isNull()) {
        lights_.reset(rect);
        if (lights_.image.isNull()) {
            return false;
        }
    }
    lights_.clear();
    uchar* bits = lights_.image.bits();
    const qsizetype bytesPerLine = lights_.image.bytesPerLine();
    const size_t n = angles_.size();
    for (size_t i = 0; i < n; ++i) {
        const double theta = angles_[i];
        const QPointF b = polar(centre, theta, ring + 0.45 * w);
        BulbPixels* kept = keptBulb(canvas, i, b, theta);
        // One bulb that cannot be kept gives up the whole frame, and the buffer is emptied so that
        // no half-finished lights remain in it.
        if (kept == nullptr) {
            lights_.clear();
            return false;
        }
        const double h = brightness(int(i), t);
        // The same radius as in `drawHalo`, with its corners turned into device pixels relative to
        // the ring's base.
        const double radius = (1.1 * h + 1.4) * w;
        const QRectF halo =
            QRectF(place->device(b - QPointF(radius, radius)), place->device(b + QPointF(radius, radius)));
        // The engine lays an image at its painter's opacity rounded to 256ths, and a span's coverage
        // times that in 256ths.
        const int opacity = Color(0xFFFFFFFFu).withOpacity(0.85 * h).alpha();
        // Follows that rounding in two steps: an opacity of 217 becomes 218 of 256, and 255 × 218
        // / 256 gives 217 again. The halo goes in before its own bulb and after the previous one,
        // so it may spill over its neighbour as it does through the canvas.
        haloOver(lights_, haloSprite(int(i) % 2), halo,
                 quint32(255 * int(std::lround(opacity / 255.0 * 256)) >> 8), taps_);
        // The bulb over the halos: socket, glass and highlight blended as before, then laid source-over.
        const quint32 body = glassColour(int(i), h).premultiplied();
        const quint32 shine = shineColour(h).premultiplied();
        // The kept rectangle is relative to the bulb's base pixel and the buffer to the ring's,
        // and this is the step between them. With bases (140, 60) and (100, 100) the shift is (40,
        // -40), so a kept left edge of -5 becomes 35.
        const QPoint shift = kept->at.base - place->base;
        const QRect bulb = kept->rect.translated(shift).intersected(lights_.rect);
        const int width = kept->rect.width();
        const auto* sockets = reinterpret_cast<const QRgb*>(kept->socket.constBits());
        const qsizetype socketStride = kept->socket.bytesPerLine() / 4;
        for (int y = bulb.top(); y <= bulb.bottom(); ++y) {
            // Back from the buffer's row to the kept image's row. The bulb may have been cut by
            // the buffer's edge, so the first row drawn is not necessarily row 0.
            const int ky = y - shift.y() - kept->rect.top();
            const QRgb* socket = sockets + socketStride * ky;
            const quint8* glass = kept->glass.data() + size_t(ky) * size_t(width);
            const quint8* gleam = kept->shine.data() + size_t(ky) * size_t(width);
            // Moved back by the rectangle's left edge so that it can be indexed with device x
            // directly.
            QRgb* out =
                reinterpret_cast<QRgb*>(bits + bytesPerLine * (y - lights_.rect.top())) - lights_.rect.left();
            for (int x = bulb.left(); x <= bulb.right(); ++x) {
                const int kx = x - shift.x() - kept->rect.left();
                const quint32 s = bulbPixel(socket[kx], glass[kx], gleam[kx], body, shine);
                if (s != 0) {
                    out[x] = canvas::sourceOver(s, out[x]);
                }
            }
        }
        lights_.dirty |= bulb;
    }
    // Only the touched part is laid. `drawOnPixels` takes its source in image pixels, hence the
    // shift by the rectangle's corner.
    const QRect used = lights_.dirty.intersected(lights_.rect);
    ringpx::drawOnPixels(canvas, *place, lights_.image, lights_.rect.topLeft(),
                         used.translated(-lights_.rect.topLeft()), bulbBlit_);
    return true;
}

// The route for a single bulb once `drawLights` has declined, for instance because the halos are
// too large. Returns false with nothing drawn if the bulb cannot be kept.
bool FairyLightsBorder::drawBulb(canvas::Canvas& canvas, size_t i, QPointF at, double theta, double h) {
    BulbPixels* kept = keptBulb(canvas, i, at, theta);
    if (kept == nullptr) {
        return false;
    }
    const quint32 body = glassColour(int(i), h).premultiplied();
    const quint32 shine = shineColour(h).premultiplied();
    const int width = kept->frame.width();
    for (int y = 0; y < kept->frame.height(); ++y) {
        const auto* socket = reinterpret_cast<const QRgb*>(kept->socket.constScanLine(y));
        auto* out = reinterpret_cast<QRgb*>(kept->frame.scanLine(y));
        const quint8* glass = kept->glass.data() + size_t(y) * size_t(width);
        const quint8* gleam = kept->shine.data() + size_t(y) * size_t(width);
        for (int x = 0; x < width; ++x) {
            // Overwrites and does not blend, so the previous frame's colours need no clearing.
            out[x] = bulbPixel(socket[x], glass[x], gleam[x], body, shine);
        }
    }
    ringpx::drawOnPixels(canvas, kept->at, kept->frame, kept->rect.topLeft(), kept->frame.rect(), bulbBlit_);
    return true;
}

void FairyLightsBorder::ornaments(canvas::Canvas& canvas, QPointF centre, double t) {
    const double w = m().width;
    const double ring = m().ring();
    if (anglesBuilt_ != builtRadius() || anglesRoom_ != room) {
        angles_ = bulbAngles();
        anglesBuilt_ = builtRadius();
        anglesRoom_ = room;
    }
    const size_t n = angles_.size();
    // A socket and the glass's shape never change while the bulb stays where it is: each bulb is one
    // small image, laid between its halo and the next bulb's as before.
    if (socketAngles_ != angles_) {
        socketAngles_ = angles_;
        // Gives each bulb an empty list of places. It has to precede `drawLights` and `drawBulb`,
        // which index `bulbs_` by bulb.
        bulbs_.assign(n, {});
    }
    if (drawLights(canvas, centre, t)) {
        return;
    }
    // Halo and bulb are drawn as a pair per index and not as two passes: a bulb lies over its own
    // halo but under the next one's, which is the stacking `drawLights` also keeps.
    for (size_t i = 0; i < n; ++i) {
        const double theta = angles_[i];
        const QPointF b = polar(centre, theta, ring + 0.45 * w);
        const double h = brightness(int(i), t);
        drawHalo(canvas, int(i), b, h);
        if (!drawBulb(canvas, i, b, theta, h)) {
            drawSocket(canvas, b, theta);
            drawGlass(canvas, b, theta, glassColour(int(i), h), shineColour(h));
        }
    }
}

// ---- Sakura ----

SakuraBorder::SakuraBorder()
    : glowPaint_(strokePaint()),
      linePaint_(strokePaint()),
      ringPaint_(strokePaint()),
      outerPetalPaint_(fillPaint()),
      innerPetalPaint_(fillPaint()),
      centrePaint_(fillPaint()),
      loosePetalPaint_(fillPaint()) {
    outerPetalPaint_.color = 0xFFFF9EC4;
    innerPetalPaint_.color = 0xFFFFE3EC;
}

void SakuraBorder::build(const RingMetrics& m) {
    const double w = m.width;
    glowPaint_.strokeWidth = 1.8 * w;
    glowPaint_.color = 0x99FF8FB8;
    glowSigma_ = 1.2 * w + 1.2;
    ringPaint_.strokeWidth = 0.7 * w;
    ringPaint_.shader = sweepOf({0xFFFFC2D6, 0xFFFF8FB8, 0xFFFFE0EA, 0xFFFF9EC4, 0xFFFFC2D6});
    linePaint_.strokeWidth = std::max(0.26 * w, 0.7);
    linePaint_.color = 0xFF7A3E4E;
    glowLayer_.reset(SoftRing::reachOf(m.ring(), glowPaint_.strokeWidth, glowSigma_));
    lineLayer_.reset(m.ring() + 0.28 * w + linePaint_.strokeWidth + 1);
    ring_.reset(ringPaint_, m.ring());
    // The stroke without its colours, in opaque white. The layer gets this shape and the sweep
    // separately, so that the colours can turn over it.
    Paint coverage = ringPaint_;
    coverage.shader.reset();
    coverage.color = 0xFFFFFFFFu;
    const double ring = m.ring();
    // The callback captures its paint and radius by value, so it does not depend on this
    // function's locals. The reach is half the stroke beyond the ring plus two for soft edges.
    rings_.reset(ring + 0.5 * ringPaint_.strokeWidth + 2,
                 {SpunRingPixels::Layer::turningStroke(
                     [coverage, ring](canvas::Canvas& c) { c.drawCircle(QPointF(0, 0), ring, coverage); },
                     ringPaint_.shader, ring, ringPaint_)});
}

void SakuraBorder::back(canvas::Canvas& canvas, QPointF centre, double) {
    if (!glowLayer_.draw(canvas, centre, 1, [this](canvas::Canvas& c) {
            SoftRing::glowOf(c, QPointF(), glowPaint_, m().ring(), glowSigma_);
        })) {
        SoftRing::glowOf(canvas, centre, glowPaint_, m().ring(), glowSigma_);
    }
}

void SakuraBorder::front(canvas::Canvas& canvas, QPointF centre, double t) {
    // This path counts in whole turns, while the two fallbacks below take radians; t / 30 and 2 pi
    // t / 30 are the same angle.
    const double turns[] = {t / 30};
    const float alphas[] = {1};
    // Three ways in order of preference. The second is tried only if the first drew nothing, and
    // the canvas ring only if both declined, so the ring is never laid twice.
    if (!rings_.draw(canvas, centre, turns, alphas) && !ring_.draw(canvas, centre, kTwoPi * t / 30)) {
        spunRing(canvas, centre, ringPaint_, m().ring(), kTwoPi * t / 30);
    }
    // The branch line over the turning ring never moves.
    const double line = m().ring() + 0.28 * m().width;
    if (!lineLayer_.draw(canvas, centre, 1,
                         [this, line](canvas::Canvas& c) { c.drawCircle(QPointF(), line, linePaint_); })) {
        canvas.drawCircle(centre, line, linePaint_);
    }
}

// Extra angle, in radians, to add to each blossom's home so that it keeps clear of what the room
// holds; zeros without a room. `ornaments` and `movers` both add it, which keeps the falling
// petals with their blossoms. The size given, 1.5 widths, is slightly more than the 1.45 drawn.
std::vector<double> SakuraBorder::blossomTurns() const {
    if (!room) {
        return std::vector<double>(kBlossoms.size(), 0.0);
    }
    const double w = m().width;
    std::vector<std::vector<RoomItem>> elements;
    std::vector<int> cluster;
    for (const Blossom& b : kBlossoms) {
        elements.push_back({{b.degrees * M_PI / 180, m().ring() + 0.35 * w, 1.5 * w * b.scale}});
        // Blossoms at negative degrees form one group and the others a second.
        cluster.push_back(b.degrees < 0 ? 1 : 0);
    }
    return clearTurns(elements, cluster);
}

void SakuraBorder::petal(Path& path, QPointF at, double angle, double width, double length) {
    const double c = std::cos(angle), s = std::sin(angle);
    // Stretches the unit petal to `width` by `length`, turns it by `angle` and moves it to `at`.
    // At angle 0 the unit point (1, 1) lands at `at` + (width, length).
    path.addPath(unitPetal(), QTransform(width * c, width * s, -length * s, length * c, at.x(), at.y()));
}

// Appends one blossom to twelve paths with fixed roles: even slots 0 to 8 hold outer petals, odd
// slots 1 to 9 the inner ones, 10 the disc and 11 its dot. `ornaments` picks the colours by these
// positions.
void SakuraBorder::blossom(std::array<Path, 12>& paths, QPointF at, double size, double rotation) {
    for (int k = 0; k < 5; ++k) {
        const double theta = rotation + kTwoPi * k / 5;
        petal(paths[size_t(2 * k)], at, theta, 0.95 * size, size);
        petal(paths[size_t(2 * k + 1)], at, theta, 0.55 * size, 0.7 * size);
    }
    paths[10].addCircle(at, 0.22 * size);
    paths[11].addCircle(at, 0.1 * size);
}

void SakuraBorder::ornaments(canvas::Canvas& canvas, QPointF centre, double t) {
    const double w = m().width;
    // The blossom builder only adds to paths, so without this reset each frame would pile on top
    // of the last.
    for (std::array<Path, 12>& paths : blossomPaths_) {
        for (Path& path : paths) {
            path.reset();
        }
    }
    const std::vector<double> turns = blossomTurns();
    for (size_t j = 0; j < kBlossoms.size(); ++j) {
        const double alpha = kBlossoms[j].degrees * M_PI / 180 + turns[j];
        // Each blossom rocks by 0.14 radians about its own direction, with a phase from its index
        // so that they do not move in step.
        blossom(blossomPaths_[j], polar(centre, alpha, m().ring() + 0.35 * w), 1.45 * w * kBlossoms[j].scale,
                alpha + 0.14 * std::sin(1.3 * double(j) + 1.25 * t));
    }
    // On a raster canvas under a plain scale and shift the fills are laid by hand into one image
    // (source over) and that is laid once. The blossoms lie apart on the ring, so each is filled alone
    // in the order its parts are drawn, over a few pixels of its own rather than the whole ring's.
    const double reach = m().ring() + 0.35 * w + 1.45 * 1.15 * w + 2;
    if (blossoms_.begin(canvas, QRectF(centre.x() - reach, centre.y() - reach, 2 * reach, 2 * reach))) {
        for (const std::array<Path, 12>& paths : blossomPaths_) {
            for (int k = 0; k < 5; ++k) {
                blossoms_.fillPath(paths[size_t(2 * k)], QTransform(), outerPetalPaint_.color, false);
                blossoms_.fillPath(paths[size_t(2 * k + 1)], QTransform(), innerPetalPaint_.color, false);
            }
            blossoms_.fillPath(paths[10], QTransform(), Color(0xFFFFD166), false);
            blossoms_.fillPath(paths[11], QTransform(), Color(0xFFE56B8F), false);
        }
        blossoms_.end(canvas);
        return;
    }
    // Through the canvas each part is one fill of every blossom's.
    for (size_t k = 0; k < paths_.size(); ++k) {
        paths_[k].reset();
        for (const std::array<Path, 12>& paths : blossomPaths_) {
            paths_[k].addPath(paths[k]);
        }
    }
    // Outer and inner petals alternate, so each outer petal overlaps the inner one before it;
    // filling all the outer ones first would look different.
    for (int k = 0; k < 5; ++k) {
        canvas.drawPath(paths_[size_t(2 * k)], outerPetalPaint_);
        canvas.drawPath(paths_[size_t(2 * k + 1)], innerPetalPaint_);
    }
    centrePaint_.color = 0xFFFFD166;
    canvas.drawPath(paths_[10], centrePaint_);
    centrePaint_.color = 0xFFE56B8F;
    canvas.drawPath(paths_[11], centrePaint_);
}

void SakuraBorder::movers(canvas::Canvas& canvas, QPointF centre, double t) {
    const double w = m().width;
    const std::vector<double> turns = blossomTurns();
    constexpr size_t kSources[] = {2, 6, 0};
    for (int i = 0; i < 3; ++i) {
        // The three petals are a third of a cycle apart, as 1.1 is a third of 3.3: at t = 0 they
        // stand at 0, 1/3 and 2/3 of their fall.
        const double d = (t + 1.1 * i) / 3.3;
        const double p = d - std::floor(d);
        const size_t source = kSources[i];
        const double alpha = kBlossoms[source].degrees * M_PI / 180 + turns[source];
        // Moves outwards from 0.6 to 2.5 widths off the ring while also sinking down the screen by
        // 1.4 widths and swaying sideways, so even a petal from the top ends up drifting down.
        const QPointF at = polar(centre, alpha, m().ring() + (0.6 + 1.9 * p) * w) +
                           QPointF(0.6 * w * std::sin(7 * p + i), 1.4 * w * p);
        const double s = std::sin(M_PI * p);
        // The squared sine is 0 at both ends of the cycle, which hides the jump from the end of
        // the fall back to the blossom.
        loosePetalPaint_.color = Color(0xFFFFB3CC).withOpacity(s * s);
        if (loosePetalPaint_.color.alpha() == 0) {
            continue;
        }
        // The changing width makes the petal seem to tumble; the added 0.12 keeps it from
        // vanishing when the cosine passes zero.
        drawUnit(canvas, unitPetal(), loosePetalPaint_, at, 5 * p + i,
                 0.55 * w * std::abs(std::cos(9 * p)) + 0.12 * w, 0.7 * w);
    }
}

// ---- Prism ----

PrismBorder::PrismBorder()
    : glowPaint_(strokePaint()),
      spectrumPaint_(strokePaint()),
      sheenPaint_(strokePaint()),
      shinePaint_(strokePaint()),
      outerRimPaint_(strokePaint()),
      innerRimPaint_(strokePaint()),
      sparklePaint_(fillPaint()),
      glintDiscPaint_(fillPaint()),
      glintFlarePaint_(fillPaint()) {
    outerRimPaint_.color = 0xB37E86A8;
    innerRimPaint_.color = 0xE6FFFFFF;
}

void PrismBorder::build(const RingMetrics& m) {
    const double w = m.width;
    const auto spectrum = sweepOf({0xFF72ECFF, 0xFFA894FF, 0xFFFF93DD, 0xFFFFDC85, 0xFF8CFFCB, 0xFF72ECFF,
                                   0xFFC9A2FF, 0xFFFF8CC2, 0xFFFFEA9C, 0xFF86E0FF, 0xFF72ECFF});
    glowPaint_.strokeWidth = 2 * w;
    glowPaint_.shader = spectrum;
    glowPaint_.color = 0x99FFFFFF;
    backSigma_ = 1.3 * w + 1.2;
    spectrumPaint_.strokeWidth = 0.92 * w;
    spectrumPaint_.shader = spectrum;
    sheenPaint_.strokeWidth = 0.92 * w;
    sheenPaint_.shader = sweepOf({0x00FFFFFF, 0x99FF7AD9, 0x00FFFFFF, 0x8C5CE1FF, 0x00FFFFFF, 0x99FFD86B,
                                  0x00FFFFFF, 0x999C7BFF, 0x00FFFFFF});
    // Colours and stops feed both the canvas shader and the lookup table for the hand-laid band,
    // so the two ways of drawing the shine share one gradient.
    static constexpr std::array<Color, 5> kShine{0x00FFFFFF, 0xB3FFFFFF, 0xF2FFFFFF, 0xB3FFFFFF, 0x00FFFFFF};
    static constexpr std::array<double, 5> kShineAt{0, 0.38, 0.5, 0.62, 1};
    shinePaint_.strokeWidth = 0.92 * w;
    shinePaint_.shader = Shader::linear(QPointF(-3.4 * w, 0), QPointF(3.4 * w, 0),
                                        {kShine.begin(), kShine.end()}, {kShineAt.begin(), kShineAt.end()});
    shineTable_ = PassPixels::gradientTable(kShine, kShineAt);
    Path shineBand;
    shineBand.addCircle(QPointF(0, 0), m.ring());
    // Stroked once per build: only the gradient moves from frame to frame, so the band's outline
    // can be filled again as it is.
    shineOutline_ = PassPixels::strokeOutline(shineBand, shinePaint_);
    outerRimPaint_.strokeWidth = std::max(0.12 * w, 0.45);
    innerRimPaint_.strokeWidth = std::max(0.12 * w, 0.45);
    static const std::shared_ptr<const Shader> disc =
        Shader::radial(QPointF(0, 0), 1, {0xCCFFFFFF, 0x40FFE9FB, 0x00FFFFFF}, {0, 0.45, 1});
    static const std::shared_ptr<const Shader> flare =
        Shader::linear(QPointF(-1, 0), QPointF(1, 0), {0x00FFFFFF, 0xE6FFFFFF, 0x00FFFFFF});
    glintDiscPaint_.shader = disc;
    glintFlarePaint_.shader = flare;

    const double ring = m.ring();
    static const std::shared_ptr<const Shader> white = sweepOf({0xFFFFFFFF, 0xFFFFFFFF});
    // White and opaque, so the kept glow holds only its shape and softness. `back` supplies the
    // colour by turning the spectrum and the strength through its alpha.
    Paint glowCoverage = glowPaint_;
    glowCoverage.shader = white;
    glowCoverage.color = 0xFFFFFFFF;
    const double sigma = backSigma_;
    glowRings_.reset(SoftRing::reachOf(ring, glowPaint_.strokeWidth, sigma) + 1,
                     {{[glowCoverage, ring, sigma](canvas::Canvas& c) {
                           SoftRing::shadedGlowOf(c, glowCoverage, ring, sigma);
                       },
                       spectrum}});
    // Through a shader as the spectrum is, so the band's edges are rasterised the same way.
    Paint band = spectrumPaint_;
    band.shader = white;
    band.color = 0xFFFFFFFF;
    const auto bandRing = [band, ring](canvas::Canvas& c) { c.drawCircle(QPointF(0, 0), ring, band); };
    // The layers' order is the stacking, spectrum below sheen, and also the order in which `front`
    // lists its turns and alphas. The two lists must match this one.
    spectrumRings_.reset(
        ring + band.strokeWidth / 2 + 2,
        {SpunRingPixels::Layer::turningStroke(bandRing, spectrum, ring, spectrumPaint_),
         SpunRingPixels::Layer::turningStroke(bandRing, sheenPaint_.shader, ring, sheenPaint_)});
    // The rims lie at 0.46 widths on either side of the ring, which is just where the 0.92-wide
    // band ends.
    rimLayer_.reset(ring + 0.46 * w + outerRimPaint_.strokeWidth / 2 + 2);
}

void PrismBorder::back(canvas::Canvas& canvas, QPointF centre, double t) {
    const double turns[] = {t / 14};
    const float alphas[] = {float(glowPaint_.color.opacity())};
    if (glowRings_.draw(canvas, centre, turns, alphas)) {
        return;
    }
    canvas.save();
    // The spectrum is centred on the origin, so the canvas is moved and turned here instead of the
    // shader.
    canvas.translate(centre.x(), centre.y());
    canvas.rotate(kTwoPi * t / 14);
    SoftRing::shadedGlowOf(canvas, glowPaint_, m().ring(), backSigma_);
    canvas.restore();
}

// How far the shine has travelled along its diagonal, or nothing during the rest after each pass.
// It crosses in the first 55% of a 3.4-unit cycle, from -c to c. With radius 40, gap 2 and width
// 6, c is 68.4, and halfway through the pass the offset is 0. The 3.4 widths in `c` are the
// gradient's half length, so the band starts and ends with only its clear tip near the ring.
std::optional<double> PrismBorder::shineOffset(double t) const {
    const double p = frac(t / 3.4);
    if (!(p < 0.55)) {
        return std::nullopt;
    }
    const RingMetrics& m = this->m();
    const double c = m.radius + m.gap + m.width + 3.4 * m.width;
    return -c + 2 * c * (p / 0.55);
}

// A squared sine per glint, with the three a third of a cycle apart. Values under 0.03 become
// exactly 0, which `front` uses to leave the glint out; what remains is at least 0.03.
double PrismBorder::glintStrength(int i, double t) {
    static constexpr double kOffsets[] = {0, 0.33, 0.66};
    const double s = std::sin(M_PI * frac(t / 2.6 + kOffsets[i]));
    return s * s < 0.03 ? 0 : s * s;
}

void PrismBorder::front(canvas::Canvas& canvas, QPointF centre, double t) {
    const double w = m().width;
    const double ring = m().ring();
    // The sheen turns against the spectrum and faster, once in 7.5 units to the spectrum's 12. The
    // fallback repeats both speeds and the order.
    const double turns[] = {t / 12, -t / 7.5};
    const float alphas[] = {float(spectrumPaint_.color.opacity()), float(sheenPaint_.color.opacity())};
    if (!spectrumRings_.draw(canvas, centre, turns, alphas)) {
        spunRing(canvas, centre, spectrumPaint_, ring, kTwoPi * t / 12);
        spunRing(canvas, centre, sheenPaint_, ring, -kTwoPi * t / 7.5);
    }
    if (const std::optional<double> d = shineOffset(t)) {
        // The band's gradient slides every frame, and a ring that size stroked through the engine is
        // spans enough to wake its threads: where the canvas allows it, the band's outline is filled
        // by hand with the gradient (a band of a device pixel or less the engine strokes as a hairline).
        const double reach = ring + shinePaint_.strokeWidth / 2 + 1;
        const std::optional<QTransform> device = handLaidDevice(canvas);
        // `begin` is last so that it runs only when the hand-laid fill will really follow, and
        // each success is matched by the `end` below.
        if (device &&
            shinePaint_.strokeWidth * std::min(std::abs(device->m11()), std::abs(device->m22())) > 1 &&
            shinePass_.begin(canvas, QRectF(centre.x() - reach, centre.y() - reach, 2 * reach, 2 * reach))) {
            QTransform local;
            local.translate(centre.x(), centre.y());
            local.rotateRadians(-M_PI / 4);
            // The outline keeps its place and the gradient's ends are moved by the offset, in
            // coordinates already turned by an eighth of a turn so that the shine runs from lower
            // left to upper right.
            const PassPixels::Linear shade{shineTable_, QPointF(*d - 3.4 * w, 0), QPointF(*d + 3.4 * w, 0)};
            shinePass_.fillPathLinear(shineOutline_, local, shade, PassPixels::Lay::Over);
            shinePass_.end(canvas);
        } else {
            canvas.save();
            canvas.translate(centre.x(), centre.y());
            canvas.rotate(-M_PI / 4);
            canvas.translate(*d, 0);
            // The canvas has been moved by the offset, which carries the gradient along; drawing
            // the circle at minus the offset cancels that for the shape, so the ring stays put
            // while the light slides over it.
            canvas.drawCircle(QPointF(-*d, 0), ring, shinePaint_);
            canvas.restore();
        }
    }
    const auto rims = [&](canvas::Canvas& c) {
        c.drawCircle(QPointF(0, 0), ring + 0.46 * w, outerRimPaint_);
        c.drawCircle(QPointF(0, 0), ring - 0.46 * w, innerRimPaint_);
    };
    if (!rimLayer_.draw(canvas, centre, 1, rims)) {
        canvas.drawCircle(centre, ring + 0.46 * w, outerRimPaint_);
        canvas.drawCircle(centre, ring - 0.46 * w, innerRimPaint_);
    }

    static constexpr double kHomes[] = {-2.2, 0.35, 1.9};
    static constexpr double kOffsets[] = {0, 0.33, 0.66};
    struct Glint {
        QPointF at;
        double strength = 0;
        bool discLaid = false;
    };
    // Only visible glints are stored, packed at the front; later loops run to `count`, not 3.
    std::array<Glint, 3> glints{};
    int count = 0;
    for (int i = 0; i < 3; ++i) {
        const double s = glintStrength(i, t);
        if (s <= 0) {
            continue;
        }
        // Finds the turn for a span that takes in the wobble added on the next line: 0.15 radians
        // at this radius is 0.15 × ring along the circle, plus 1.7 widths for the glint.
        const double turn = clearTurn({{kHomes[i], ring, 0.15 * ring + 1.7 * w}});
        const double u = kHomes[i] + turn + 0.15 * std::sin(9 * kOffsets[i] + 0.5 * t);
        glints[size_t(count++)] = {polar(centre, u, ring), s};
    }
    // The discs' and flares' opacity moves every frame, and the engine would make each one's gradient
    // table anew: on a plain raster canvas they are blended by hand, the discs (of 3 device pixels or
    // more) into one image laid first, the flares into another laid over them, then the sparkles. The
    // glints lie far apart on the ring, so no glint's part meets another's and each keeps the order disc,
    // flare, sparkle.
    const double discReach = ring + 1.7 * w + 2;
    const double flareReach = ring + 3.2 * w + 2;
    const QPointF corner = centre - QPointF(discReach, discReach);
    // Sized for the flares, which reach further than the discs, so one check of the side limit
    // serves both buffers. With no glints the place stays empty and the pixel path is skipped.
    const std::optional<ringpx::DevicePlace> place =
        count > 0 ? ringpx::placeWithin(canvas, centre, flareReach) : std::nullopt;
    bool onPixels = false;
    if (place) {
        canvas.save();
        // The disc buffer is laid from its own top-left corner, so the canvas moves there and each
        // glint's position is given relative to it.
        canvas.translate(corner.x(), corner.y());
        onPixels =
            glintDiscs_.begin(canvas, QSizeF(2 * discReach, 2 * discReach), canvas::BlendMode::SrcOver);
        for (int i = 0; onPixels && i < count; ++i) {
            Glint& g = glints[size_t(i)];
            const double radius = (0.8 * g.strength + 0.9) * w;
            // A disc that is not taken keeps `discLaid` false and is drawn through the canvas
            // below, before any flare.
            if (glintDiscs_.takes(radius, radius)) {
                glintDiscs_.add(glintDiscPaint_.shader, Color(0xFFFFFFFF).withOpacity(g.strength).opacity(),
                                g.at - corner, radius, radius);
                g.discLaid = true;
            }
        }
        if (onPixels) {
            glintDiscs_.lay(canvas);
        }
        canvas.restore();
    }
    const auto disc = [&](const Glint& g) {
        glintDiscPaint_.color = Color(0xFFFFFFFF).withOpacity(g.strength);
        canvas.save();
        canvas.translate(g.at.x(), g.at.y());
        canvas.scale((0.8 * g.strength + 0.9) * w);
        canvas.drawCircle(QPointF(0, 0), 1, glintDiscPaint_);
        canvas.restore();
    };
    if (onPixels) {
        for (int i = 0; i < count; ++i) {
            if (!glints[size_t(i)].discLaid) {
                disc(glints[size_t(i)]);
            }
        }
        const QRect rect = place->around(flareReach);
        // A buffer for the same rectangle is reused and needs no clearing here, because it is
        // emptied after each laying.
        if (glintFlares_.rect != rect || glintFlares_.image.isNull()) {
            glintFlares_.reset(rect);
        }
        for (int i = 0; i < count; ++i) {
            const double s = glints[size_t(i)].strength;
            // The half height has a floor of 0.35 so that the flare of a thin ring stays visible;
            // the canvas path scales by the same two numbers.
            flareOnPixels(*place, glints[size_t(i)].at, (1.6 * s + 1.6) * w, std::max(0.09 * w, 0.35),
                          quint32(Color(0xFFFFFFFF).withOpacity(s).alpha()));
        }
        canvas::Paint laid;
        laid.filterQuality = canvas::FilterQuality::None;
        ringpx::drawOnPixels(canvas, *place, glintFlares_.image, rect.topLeft(),
                             glintFlares_.dirty.intersected(rect).translated(-rect.topLeft()), laid);
        // Comes after the draw because it resets the record of touched pixels that the draw reads,
        // and leaves the buffer empty for the next frame.
        glintFlares_.clear();
    }
    // Sparkles go through the canvas in both cases. Discs and flares are drawn here only when the
    // buffers were not used, otherwise they would appear twice.
    for (int i = 0; i < count; ++i) {
        const Glint& g = glints[size_t(i)];
        const double s = g.strength;
        const QPointF p = g.at;
        const Color white = Color(0xFFFFFFFF).withOpacity(s);
        if (!onPixels) {
            disc(g);
            glintFlarePaint_.color = white;
            canvas.save();
            canvas.translate(p.x(), p.y());
            canvas.scale((1.6 * s + 1.6) * w, std::max(0.09 * w, 0.35));
            canvas.drawRect(QRectF(-1, -1, 2, 2), glintFlarePaint_);
            canvas.restore();
        }
        sparklePaint_.color = white;
        drawUnit(canvas, unitSparkle(), sparklePaint_, p, 0, (0.9 * s + 0.55) * w);
    }
}

// Blends one flare, an upright thin bar with a horizontal gradient, into the flare buffer. The
// bar's edges may fall inside a pixel, so each pixel gets its share by overlap and not by whether
// its centre is covered.
void PrismBorder::flareOnPixels(const ringpx::DevicePlace& at, QPointF centre, double halfWidth,
                                double halfHeight, quint32 opacity) {
    ringpx::FramePixels& frame = glintFlares_;
    const QPointF c = at.device(centre);
    const double hx = halfWidth * at.scale, hy = halfHeight * at.scale;
    const double x0 = c.x() - hx, x1 = c.x() + hx, y0 = c.y() - hy, y1 = c.y() + hy;
    // Rounds outwards to take in partly covered pixels, then cuts to the buffer so that `row` is
    // never asked for a line outside it.
    const QRect bar = QRect(QPoint(int(std::floor(x0)), int(std::floor(y0))),
                            QPoint(int(std::ceil(x1)) - 1, int(std::ceil(y1)) - 1))
                          .intersected(frame.rect);
    const canvas::Shader& shade = *glintFlarePaint_.shader;
    for (int y = bar.top(); y <= bar.bottom(); ++y) {
        // The part of this row that the bar fills: a bar from 4.3 to 5.1 fills 0.7 of row 4 and
        // 0.1 of row 5.
        const double down = std::min(y1, y + 1.0) - std::max(y0, double(y));
        quint32* row = frame.row(y);
        for (int x = bar.left(); x <= bar.right(); ++x) {
            // The bar's share of the pixel, in 256ths as the rasteriser counts it, and the gradient at the
            // pixel's centre, at the paint's opacity, laid over what the image holds.
            const double across = std::min(x1, x + 1.0) - std::max(x0, double(x));
            // A pixel filled across and 0.7 down counts 179 of 256. A whole pixel would give 256,
            // which is held to 255, the top of the byte scale that `byteMul` works in.
            const auto cover = quint32(std::clamp(std::floor(across * down * 256), 0.0, 255.0));
            if (cover == 0) {
                continue;
            }
            // Dividing by the half width brings the pixel's centre into the shader's own range,
            // where -1 and 1 are the bar's clear ends and 0 its brightest point.
            const quint32 colour = shade.sample(QPointF((x + 0.5 - c.x()) / hx, 0)).toRgb();
            const quint32 src = canvas::byteMul(canvas::byteMul(colour, opacity), cover);
            row[x] = canvas::sourceOver(src, row[x]);
        }
    }
    if (!bar.isEmpty()) {
        frame.dirty |= bar;
    }
}

}  // namespace zt::cosmetics
