/*
 * Paints an animated ring: a dark band over a breathing glow behind, then rims, turning runes lit
 * by a sweeping beam, ticks with orbs, a spreading flash and rising sparks in front. build must
 * run first, since it turns the ring's metrics into radii, blurs, paths and cache sizes. Motion is
 * worked out from t and hashed numbers, so a frame needs nothing from the last one. The drawing
 * methods set colours on shared member paints and make the rune glow sprite on demand, so one
 * object must not draw on two threads at once.
 */
#include "core/cosmetics/borders/arcane_border.h"

#include <QTransform>
#include <algorithm>
#include <cmath>

#include "core/cosmetics/borders_sets/still_art.h"
#include "core/cosmetics/cosmetic_art.h"
#include "core/cosmetics/soft_ring.h"
#include "libs/canvas/raster_canvas.h"

namespace zt::cosmetics {

using canvas::Color;
using canvas::Paint;
using canvas::Path;

namespace {

constexpr double kTwoPi = 2 * M_PI;
constexpr Color kViolet = 0xFFB98CFF;
constexpr Color kPale = 0xFFE9F8FF;
constexpr Color kCyan = 0xFF72E6FF;

}  // namespace

ArcaneBorder::ArcaneBorder()
    : bandPaint_(strokePaint()),
      backGlowPaint_(strokePaint()),
      rimLinePaint_(strokePaint()),
      rimGlowPaint_(strokePaint()),
      runePaint_(roundStroke(true)),
      runeGlowPaint_(roundStroke(true)),
      tickPaint_(roundStroke(false)),
      orbGlowPaint_(fillPaint()),
      orbCorePaint_(fillPaint()),
      castPaint_(strokePaint()),
      sparkPaint_(fillPaint()) {
    // White, because drawGlow tints the sprite with Modulate, which multiplies: white times the
    // given colour leaves that colour.
    runeGlowPaint_.color = 0xFFFFFFFF;
    atlasPaint_.filterQuality = canvas::FilterQuality::Medium;
}

// The strength of a flash that starts at 1 every 4.2 of t, falls evenly to 0 over 0.9 and stays
// there for the other 3.3. At t = 4.65 the remainder is 0.45, so c is 0.5 and so is the result.
// The floor keeps the remainder from going negative for t below 0.
double ArcaneBorder::cast(double t) {
    const double c = (t - 4.2 * std::floor(t / 4.2)) / 0.9;
    return c >= 1 ? 0 : 1 - c;
}

bool ArcaneBorder::glyphHasStem(int index) {
    // The stem hashes 11 * index and the two marks hash the six numbers after it, so the stride of
    // 11 keeps glyphs from sharing an input.
    return hash01(11 * std::int64_t(index), 91) < 0.8;
}

std::array<ArcaneBorder::RuneMark, 2> ArcaneBorder::glyphMarks(int index) {
    std::array<RuneMark, 2> marks;
    for (int s = 0; s < 2; ++s) {
        const std::int64_t n = 11 * std::int64_t(index) + 3 * s;
        RuneMark& mark = marks[size_t(s)];
        mark.height = 1.4 * hash01(n + 1, 91) - 0.7;
        mark.side = hash01(n + 2, 91) >= 0.5 ? 1 : -1;
        // The min holds the kind at 4 should the hash come to exactly 1.
        mark.kind = std::min(4, int(std::floor(5 * hash01(n + 3, 91))));
    }
    return marks;
}

// Drawn in a unit frame, with the stem from -1 at the top to 1 at the foot; build scales it and
// sets it on the ring.
Path ArcaneBorder::glyph(int index) {
    Path p;
    if (glyphHasStem(index)) {
        p.moveTo(0, -1);
        p.lineTo(0, 1);
    }
    for (const RuneMark& mark : glyphMarks(index)) {
        const double h = mark.height, u = mark.side;
        switch (mark.kind) {
            case 0:
                p.moveTo(0, h);
                p.lineTo(0.5 * u, h - 0.45);
                break;
            case 1:
                p.moveTo(-0.45, h);
                p.lineTo(0.45, h);
                break;
            case 2:
                p.moveTo(-0.5, h - 0.35);
                p.lineTo(0, h + 0.1);
                p.lineTo(0.5, h - 0.35);
                break;
            case 3:
                p.addOval(QRectF(0.15 * u - 0.28, h - 0.28, 0.56, 0.56));
                break;
            default:
                p.moveTo(0, h);
                p.lineTo(0.45 * u, h);
                p.lineTo(0.45 * u, h + 0.45);
                break;
        }
    }
    return p;
}

void ArcaneBorder::build(const RingMetrics& m) {
    const double r = m.radius, w = m.width;
    inner_ = r + m.gap + 0.2 * w;
    outer_ = inner_ + 1.7 * w;
    tickR_ = outer_ + 0.62 * w;
    backSigma_ = 1.2 * w + 1.2;
    rimSigma_ = 0.45 * w + 0.5;
    castSigma_ = 0.2 * w + 0.3;
    // Half the sprite's side in ring units: the beam's reach (outer_ + w), three sigmas of the
    // runes' blur and 2 spare. The sigma repeats the one given to runeGlowPaint_ below, so the two
    // must change together.
    glowHalf_ = outer_ + w + 3 * (0.35 * w + 0.4) + 2;
    glowKey_ = QStringLiteral("arcane-glow:") + StillArt::number(r);
    glow_.reset();

    bandPaint_.strokeWidth = outer_ - inner_;
    bandPaint_.color = 0xB3190A45;
    backGlowPaint_.strokeWidth = 1.6 * (outer_ - inner_);
    rimLinePaint_.strokeWidth = std::max(0.17 * w, 0.6);
    rimGlowPaint_.strokeWidth = std::max(0.5 * w, 1.2);
    runePaint_.strokeWidth = std::max(0.17 * w, 0.5);
    runeGlowPaint_.strokeWidth = std::max(0.4 * w, 1.0);
    runeGlowPaint_.maskFilter = glow(0.35 * w + 0.4);
    tickPaint_.strokeWidth = std::max(0.14 * w, 0.5);
    orbGlowPaint_.maskFilter = glow(0.5 * w + 0.5);

    runes_ = Path();
    const double e = 0.36 * (outer_ - inner_);
    const double mid = (inner_ + outer_) / 2;
    for (int i = 0; i < 15; ++i) {
        const double theta = kTwoPi * i / 15;
        const double c = std::cos(theta), s = std::sin(theta);
        // x along the tangent (0.9 E), y inwards (E): the glyph's top points away from the centre.
        const QTransform place(0.9 * e * -s, 0.9 * e * c, -e * c, -e * s, mid * c, mid * s);
        // front draws either runes_ or runePaths_ depending on the canvas, so both get the same
        // glyph at the same place. Nine glyphs fill fifteen places, the first six coming round
        // again.
        runes_.addPath(glyph(i % 9), place);
        runePaths_[size_t(i)] = Path();
        runePaths_[size_t(i)].addPath(glyph(i % 9), place);
    }
    // A glyph spans ±0.45 E across and its stroke half a width more; a rune's pixels reach the
    // antialiasing's pixel beyond.
    runeReach_ = (0.5 * 0.9 * e + runePaint_.strokeWidth + 2) / (mid - e);
    ticks_ = Path();
    for (Path& group : tickGroups_) {
        group = Path();
    }
    for (int i = 0; i < 48; ++i) {
        const double theta = kTwoPi * i / 48;
        const double half = (i % 4 == 0 ? 0.32 : 0.14) * w;
        const QPointF dir(std::cos(theta), std::sin(theta));
        ticks_.moveTo(dir * (tickR_ - half));
        ticks_.lineTo(dir * (tickR_ + half));
        // Integer division deals the ticks out in consecutive runs and keeps the index below the
        // group count: with 8 groups, tick 13 would go to 13 * 8 / 48 = 2.
        Path& group = tickGroups_[size_t(i * int(tickGroups_.size()) / 48)];
        group.moveTo(dir * (tickR_ - half));
        group.lineTo(dir * (tickR_ + half));
    }
    // The layers hold pixels painted for the old radii and widths, so they are reset with the new
    // reach whenever the metrics change.
    backGlowLayer_.reset(SoftRing::reachOf(mid, backGlowPaint_.strokeWidth, backSigma_) + 1);
    bandLayer_.reset(outer_ + 2);
    const double rimReach = SoftRing::reachOf(outer_, rimGlowPaint_.strokeWidth, rimSigma_) + 1;
    rimsLayer_.reset(rimReach);
    for (PixelLayer& layer : rimGlowLayers_) {
        layer.reset(rimReach);
    }
}

void ArcaneBorder::back(canvas::Canvas& canvas, QPointF centre, double t) {
    const double c = cast(t);
    const double mid = (inner_ + outer_) / 2;
    // Swings between 0.18 and 0.38 at rest, with up to 0.3 more while a flash fades.
    const double breath = 0.28 + 0.1 * std::sin(1.9 * t) + 0.3 * c;
    // The glow is painted at full strength once and faded as a whole.
    backGlowPaint_.color = kViolet;
    // The order matters: the band goes over the glow. Layers are painted about (0, 0) and placed
    // at `centre` when drawn; where one reports false, the code below paints straight onto the
    // canvas.
    if (backGlowLayer_.draw(canvas, centre, breath, [&](canvas::Canvas& k) {
            SoftRing::glowOf(k, QPointF(0, 0), backGlowPaint_, mid, backSigma_);
        }) &&
        bandLayer_.draw(canvas, centre, 1,
                        [&](canvas::Canvas& k) { k.drawCircle(QPointF(0, 0), mid, bandPaint_); })) {
        return;
    }
    backGlowPaint_.color = kViolet.withOpacity(breath);
    SoftRing::glowOf(canvas, centre, backGlowPaint_, mid, backSigma_);
    canvas.drawCircle(centre, mid, bandPaint_);
}

void ArcaneBorder::drawRims(canvas::Canvas& canvas, QPointF centre, double k) {
    const double radii[2] = {inner_, outer_};
    const auto rimGlow = [&](canvas::Canvas& c, QPointF at, int i) {
        SoftRing::glowOf(c, at, rimGlowPaint_, radii[i], rimSigma_);
    };
    // Without a flash the colours are constant, so both rims, glows and lines together, can share
    // one layer.
    if (k <= 0) {
        rimGlowPaint_.color = kViolet.withOpacity(0.7);
        rimLinePaint_.color = Color::lerp(kViolet, kPale, 0.55);
        if (rimsLayer_.draw(canvas, centre, 1, [&](canvas::Canvas& c) {
                for (int i = 0; i < 2; ++i) {
                    rimGlow(c, QPointF(0, 0), i);
                    c.drawCircle(QPointF(0, 0), radii[i], rimLinePaint_);
                }
            })) {
            return;
        }
    } else {
        // A cast brightens the glows (faded as wholes) and whitens the lines.
        rimGlowPaint_.color = kViolet;
        rimLinePaint_.color = Color::lerp(kViolet, kPale, 0.55 + 0.45 * k);
        const double fade = kViolet.withOpacity(0.7 + 0.3 * k).opacity();
        bool laid = true;
        // Each rim has its own glow layer so that its line can follow its glow before the next rim
        // starts, the same stacking as in the other two courses. The lines change colour with k
        // and are drawn afresh.
        for (int i = 0; i < 2 && laid; ++i) {
            laid = rimGlowLayers_[size_t(i)].draw(canvas, centre, fade,
                                                  [&](canvas::Canvas& c) { rimGlow(c, QPointF(0, 0), i); });
            if (laid) {
                canvas.drawCircle(centre, radii[i], rimLinePaint_);
            }
        }
        if (laid) {
            return;
        }
    }
    // Serves both cases when a layer fails: at k = 0 the formulas give 0.7 and 0.55, the colours
    // of the resting rims.
    rimGlowPaint_.color = kViolet.withOpacity(0.7 + 0.3 * k);
    rimLinePaint_.color = Color::lerp(kViolet, kPale, 0.55 + 0.45 * k);
    for (int i = 0; i < 2; ++i) {
        rimGlow(canvas, centre, i);
        canvas.drawCircle(centre, radii[i], rimLinePaint_);
    }
}

void ArcaneBorder::drawGlow(canvas::Canvas& canvas, QPointF centre, Color colour, double turn, double start,
                            double span) {
    if (!glow_) {
        // Copies, captured by value, so the painting function does not depend on members that a
        // later build replaces.
        const Path runes = runes_;
        const Paint paint = runeGlowPaint_;
        glow_ = StillArt::of(
            glowKey_, [runes, paint](canvas::Canvas& c) { c.drawPath(runes, paint); }, glowHalf_);
    }
    const QImage& image = glow_->image();
    if (image.isNull() || image.width() == 0) {
        return;
    }
    const double w = image.width(), h = image.height();
    // Ring units per texel: a half-size of 150 in an image 600 wide gives 0.5.
    const double texel = 2 * glowHalf_ / w;
    // The wedge's corners and arc in the sprite's texels; the sprite is drawn over their bounds and a
    // margin past what its sampling reaches, which the clip cuts away, so every pixel the wedge shows is
    // the whole sprite's.
    const double reach = (outer_ + m().width) / texel;
    double left = w / 2, right = w / 2, top = h / 2, bottom = h / 2;
    // Angles are taken less `turn` because the sprite is turned only when drawn. Between samples
    // the arc bulges past these points by very little: for a span of 0.7 and a reach of 262
    // texels, about 0.06 texel, well within the margin of 4.
    for (int i = 0; i <= 16; ++i) {
        const double a = start + span * i / 16 - turn;
        const double x = w / 2 + reach * std::cos(a), y = h / 2 + reach * std::sin(a);
        left = std::min(left, x);
        right = std::max(right, x);
        top = std::min(top, y);
        bottom = std::max(bottom, y);
    }
    const QRectF source(QPointF(std::max(0.0, std::floor(left) - 4), std::max(0.0, std::floor(top) - 4)),
                        QPointF(std::min(w, std::ceil(right) + 4), std::min(h, std::ceil(bottom) + 4)));
    if (source.isEmpty()) {
        return;
    }
    // The anchor is the sprite's centre measured from the cut-out's corner, so the centre lands on
    // `centre` whichever part is cut.
    const canvas::RSTransform transform = canvas::RSTransform::fromComponents(
        turn, texel, QPointF(w / 2, h / 2) - source.topLeft(), centre);
    canvas.drawAtlas(image, {&transform, 1}, {&source, 1}, {&colour, 1}, canvas::BlendMode::Modulate,
                     std::nullopt, atlasPaint_);
}

void ArcaneBorder::front(canvas::Canvas& canvas, QPointF centre, double t) {
    const double k = cast(t);
    const double w = m().width;
    const double turnBack = -kTwoPi * t;

    drawRims(canvas, centre, k);

    const double runeTurn = kTwoPi * t / 36;
    runePaint_.color = Color::lerp(kViolet, kPale, 0.15 + 0.6 * k).withOpacity(0.9);
    const bool raster = dynamic_cast<canvas::RasterCanvas*>(&canvas) != nullptr;
    canvas.save();
    canvas.translate(centre.x(), centre.y());
    canvas.rotate(runeTurn);
    if (raster) {
        for (const Path& rune : runePaths_) {
            canvas.drawPath(rune, runePaint_);
        }
    } else {
        canvas.drawPath(runes_, runePaint_);
    }
    canvas.restore();

    const double beamAt = turnBack / 3.1;
    const double reach = outer_ + w;
    struct Wedge {
        double span, strength;
    };
    // Both wedges share the beam's middle line, so the narrow one brightens the core of the wide
    // one.
    for (const Wedge& wedge : {Wedge{0.7, 0.55}, Wedge{0.32, 1.0}}) {
        beam_.reset();
        beam_.moveTo(centre);
        beam_.arcTo(QRectF(centre.x() - reach, centre.y() - reach, 2 * reach, 2 * reach),
                    beamAt - wedge.span / 2, wedge.span);
        beam_.close();
        canvas.save();
        canvas.clipPath(beam_);
        // drawGlow places and turns the sprite itself, so it must come before the translate and
        // rotate, yet after the clip.
        drawGlow(canvas, centre, kCyan.withOpacity(0.8 * wedge.strength), runeTurn, beamAt - wedge.span / 2,
                 wedge.span);
        runePaint_.color = kPale.withOpacity(wedge.strength);
        canvas.translate(centre.x(), centre.y());
        canvas.rotate(runeTurn);
        if (raster) {
            // Only the runes the wedge can reach: the clip leaves nothing of the others.
            for (int i = 0; i < 15; ++i) {
                // Neither angle is wrapped to one turn, so this relies on angleDistance measuring
                // round the circle. With radius 100, gap 2 and width 10, runeReach_ is about
                // 0.061; the wide wedge then takes runes within 0.411, and as they stand 0.419
                // apart, one or two of the fifteen are drawn.
                if (angleDistance(kTwoPi * i / 15 + runeTurn, beamAt) <= wedge.span / 2 + runeReach_) {
                    canvas.drawPath(runePaths_[size_t(i)], runePaint_);
                }
            }
        } else {
            canvas.drawPath(runes_, runePaint_);
        }
        canvas.restore();
    }

    tickPaint_.color = kViolet.withOpacity(0.75);
    canvas.save();
    canvas.translate(centre.x(), centre.y());
    canvas.rotate(turnBack / 22);
    if (raster) {
        for (const Path& group : tickGroups_) {
            canvas.drawPath(group, tickPaint_);
        }
    } else {
        canvas.drawPath(ticks_, tickPaint_);
    }
    canvas.restore();

    for (int j = 0; j < 3; ++j) {
        // The orbs turn with the ticks and sit on ticks 0, 16 and 32, which are long ones.
        const QPointF p = polar(centre, kTwoPi * j / 3 + turnBack / 22, tickR_);
        orbGlowPaint_.color = kCyan.withOpacity(0.8 * (0.7 + 0.3 * std::sin(2 * j + 3 * t)));
        canvas.drawCircle(p, 0.55 * w, orbGlowPaint_);
        orbCorePaint_.color = kPale;
        canvas.drawCircle(p, std::max(0.8, 0.24 * w), orbCorePaint_);
    }

    if (k > 0) {
        castPaint_.strokeWidth = std::max(0.5, 0.4 * w * k);
        castPaint_.color = Color::lerp(kCyan, kViolet, 1 - k).withOpacity(0.9 * k);
        // The radius grows with 1 - k * k, fast at first and then slowing: at k = 0.5 it has
        // covered three quarters of its 1.9 w, while the stroke has thinned to half.
        SoftRing::glowOf(canvas, centre, castPaint_, outer_ + 0.3 * w + 1.9 * w * (1 - k * k), castSigma_);
    }

    for (int j = 0; j < 6; ++j) {
        const double period = 1.6 + 0.6 * hash01(j, 92);
        const double u = (0.43 * j + t) / period;
        // n counts the spark's lives and p runs from 0 to 1 within one. As n feeds the hash below,
        // the spark keeps its angle for a life and takes a new one at the next.
        const double n = std::floor(u);
        const double p = u - n;
        const double s = bump(p);
        if (s <= 0) {
            continue;
        }
        // The drift is subtracted from y, so sparks rise up the screen wherever they start on the
        // ring, by up to 2.2 w.
        const QPointF at = polar(centre, kTwoPi * hash01(37 * j + std::int64_t(n), 93), outer_ + 0.2 * w) -
                           QPointF(0, 2.2 * w * p);
        sparkPaint_.color = (j % 2 == 1 ? kPale : kCyan).withOpacity(s);
        drawUnit(canvas, unitSparkle(), sparkPaint_, at, 2 * p, s * std::max(0.9, 0.42 * w));
    }
}

}  // namespace zt::cosmetics
