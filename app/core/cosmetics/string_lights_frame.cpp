// The string-lights card frame ("card.stringlights").

#include "core/cosmetics/string_lights_frame.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "core/cosmetics/card_frames_a.h"
#include "core/cosmetics/cosmetic_art.h"
#include "libs/canvas/shader.h"

namespace zt::cosmetics {

namespace {

constexpr canvas::Color kDarkWire = 0xFF12301Cu;
constexpr canvas::Color kBlack = 0xFF000000u;
constexpr canvas::Color kWhite = 0xFFFFFFFFu;

canvas::Color toward(canvas::Color colour, canvas::Color target, double k) {
    return canvas::Color::lerp(colour, target, k);
}

}  // namespace

StringLightsFrame::StringLightsFrame() : glows_(ramp()) {}

// The constructor hands this ramp to `glows_` and paintFront tests its sprite, so both must mean
// one object: the function-local static is built on the first call and lives until the program
// ends.
const GlowRamp& StringLightsFrame::ramp() {
    static const GlowRamp shared(
        {0xFFE5424Eu, 0xFFF5C35Au, 0xFF63B865u, 0xFFFFD9CFu, 0xFFFFF3C9u, 0xFFE2F8D6u}, 0.22, 6);
    return shared;
}

canvas::Color StringLightsFrame::glassOf(int index) {
    static const canvas::Color glass[] = {0xFFC0222Fu, 0xFFE3AA3Eu, 0xFF3C7A47u};
    // The second remainder keeps negative indices in range, since C++ gives -1 % 3 as -1: that
    // becomes (-1 + 3) % 3 = 2. glowsOf picks its hue by the same sum, so glass and glow agree.
    return glass[((index % 3) + 3) % 3];
}

double StringLightsFrame::twinkle(int index, double t) {
    const double period = 6 + 2.5 * hash01(index, 3);
    // The sine is 0 at both ends of the cycle, so the wrap to the next one shows no jump. A
    // quarter of the way through, sin²(π/4) = 0.5.
    const double v = std::sin(std::numbers::pi * frac(t / period + hash01(index, 7)));
    return v * v;
}

std::pair<StringLightsFrame::Glow, StringLightsFrame::Glow> StringLightsFrame::glowsOf(
    const StringLightBulb& bulb, double t, bool dark, double s) {
    const double tw = twinkle(bulb.index, t);
    // The glow sits in the middle of the drawn glass: paintBulb spans it from 2 s to 9.4 s and
    // scales by 1.2, which puts the middle at 5.7 × 1.2 = 6.84 s from the socket.
    const QPointF c = bulb.position + 6.8 * s * QPointF(std::cos(bulb.angle), std::sin(bulb.angle));
    const int hue = ((bulb.index % 3) + 3) % 3;
    // The halo never goes out: on a light card its opacity runs from 0.09 to 0.3, on a dark one
    // from 0.15 to 0.5, while the core falls to 0. Hue 1 takes ramp places 0.2 and 0.8.
    return {Glow{c, 8 * s, hue / 5.0, (0.3 + 0.7 * tw) * (dark ? 0.5 : 0.3)},
            Glow{c, 3.4 * s, (hue + 3) / 5.0, 0.75 * tw}};
}

canvas::Path StringLightsFrame::frontAreaOf(const CardShape& shape, double d) {
    canvas::Path area;
    area.addRect(QRectF(QPointF(-10, -10), QPointF(shape.w() + 10, shape.h() + 10)));
    canvas::Path inner;
    inner.addRRect(frames_a::inset(shape, d));
    area = canvas::Path::combine(canvas::PathOp::Difference, area, inner);
    for (const QRectF& rect : shape.keepClear()) {
        canvas::Path oval;
        oval.addOval(rect.adjusted(-2, -2, 2, 2));
        area = canvas::Path::combine(canvas::PathOp::Difference, area, oval);
    }
    return area;
}

void StringLightsFrame::ensure(const CardShape& shape) {
    // `size_` is tested first because the other optionals are filled together with it, so they may
    // be read once it holds a value.
    if (size_ && *size_ == shape.size() && *radius_ == shape.radius() && dark_ == shape.isDark() &&
        sameRects(*keepClear_, shape.keepClear())) {
        return;
    }
    size_ = shape.size();
    radius_ = shape.radius();
    dark_ = shape.isDark();
    keepClear_ = shape.keepClear();
    const double s = shape.scale(), w = shape.w(), h = shape.h(), r = shape.radius();
    const double d = 1.2 * s;
    s_ = s;
    frontArea_ = frontAreaOf(shape, 16 * s);
    bulbs_.clear();
    // The kept pixels show the old strips and bulb places. Clearing also makes paintFront's resize
    // start each bulb with a fresh pair instead of a former bulb's.
    stripPixels_.reset();
    glowPixels_.clear();

    int k = 0;
    auto place = [&](QPointF at, double angle) {
        if (!frames_b::inClear(shape, at, 6 * s)) {
            bulbs_.push_back({at, angle, k});
        }
        ++k;
    };
    const double x0 = r + 2 * s, x1 = w - r - 2 * s;
    // The loop count is the nearest whole number of 34 s lengths, at least two, and the loops then
    // stretch to fit. At s 1, 340 wide and radius 24, x runs from 26 to 314: 288 / 34 = 8.47 gives
    // 8 loops of 36.
    const int n = std::max(2, int(std::lround((x1 - x0) / (34 * s))));
    const double loop = (x1 - x0) / n;
    loops_ = n;
    canvas::Path festoon;
    festoon.moveTo(x0, d);
    for (int i = 0; i < n; ++i) {
        const double e = x0 + i * loop;
        // A quadratic curve reaches half way to its control point, so a control 6 s down makes a
        // sag of 3 s, where the bulb's socket is placed.
        festoon.quadraticBezierTo(e + loop / 2, d + 6 * s, e + loop, d);
        place(QPointF(e + loop / 2, d + 3 * s), std::numbers::pi / 2);
    }
    auto edge = [&](QPointF a, QPointF b, double angle) {
        const QPointF span = b - a;
        // Each bulb stands in the middle of an equal share of the edge, near 30 s long: 426 px at
        // s 1 gives 14 bulbs, the first 15.2 px in. A short edge still gets one.
        const int m = std::max(1, int(std::lround(std::hypot(span.x(), span.y()) / (30 * s))));
        for (int i = 0; i < m; ++i) {
            place(a + span * ((i + 0.5) / m), angle);
        }
    };
    const double q = r + 6 * s;
    // The edges follow the festoon clockwise: down the right, leftwards along the bottom, up the
    // left. Reordering these calls would change the indices, and with them colours and twinkles.
    edge(QPointF(w - d, q + 14 * s), QPointF(w - d, h - q), std::numbers::pi);
    edge(QPointF(w - q, h - d), QPointF(q, h - d), -std::numbers::pi / 2);
    edge(QPointF(d, h - q), QPointF(d, q + 14 * s), 0);

    // The drawing reads `frontArea_`, `bulbs_`, `s_` and `dark_`, so they are set before this. It
    // also captures locals by reference and must not outlive this call.
    bake(shape, [&](canvas::Canvas& c) {
        c.save();
        c.clipPath(*frontArea_, canvas::ClipOp::Intersect, true);
        cord(c, shape, festoon, n, x0, x1);
        for (const StringLightBulb& bulb : bulbs_) {
            paintBulb(c, bulb, glassOf(bulb.index), s);
        }
        c.restore();
    });
}

void StringLightsFrame::bake(const CardShape& shape, const CardDraw& drawing) {
    ++bakes_;
    // The side depth of 16 s matches the inset ensure gives `frontArea_`; a deeper front area
    // would need deeper strips.
    strips_.bake(shape, drawing, 64 * shape.scale(), 16 * shape.scale());
}

void StringLightsFrame::cord(canvas::Canvas& canvas, const CardShape& shape, const canvas::Path& festoon,
                             int n, double x0, double x1) const {
    const double s = s_;
    const canvas::Color wire = dark_ ? 0xFF1E4A2Bu : kDarkWire;
    const canvas::Color shine = canvas::Color(0xFF3C7A47u).withOpacity(dark_ ? 0.95 : 0.8);
    canvas::Paint stroke = strokePaint();
    // The inset is half the 2.2 s stroke, so the wire's outer side runs along the card's edge.
    // Each wire is stroked twice, dark and then thinner in the shine colour.
    const canvas::RRect rim = frames_a::inset(shape, 1.1 * s);
    stroke.color = wire;
    stroke.strokeWidth = 2.2 * s;
    canvas.drawRRect(rim, stroke);
    stroke.color = shine;
    stroke.strokeWidth = 0.8 * s;
    canvas.drawRRect(rim, stroke);
    stroke.color = wire;
    stroke.strokeWidth = 1.5 * s;
    canvas.drawPath(festoon, stroke);
    stroke.color = shine;
    stroke.strokeWidth = 0.55 * s;
    canvas.drawPath(festoon, stroke);
    canvas::Paint hook = fillPaint();
    hook.color = kDarkWire;
    for (int i = 0; i <= n; ++i) {
        canvas.drawCircle(QPointF(x0 + i * (x1 - x0) / n, 1.4 * s), 1.5 * s, hook);
    }
}

void StringLightsFrame::paintBulb(canvas::Canvas& canvas, const StringLightBulb& bulb, canvas::Color colour,
                                  double s) {
    canvas.save();
    canvas.translate(bulb.position.x(), bulb.position.y());
    // The bulb is drawn hanging down, which is the angle π/2, so that much is taken off. An angle
    // of 0 turns it by -π/2 and the tip points right, into the card from its left edge.
    canvas.rotate(bulb.angle - std::numbers::pi / 2);
    canvas.scale(1.2);
    canvas::Paint fill = fillPaint();
    fill.color = kDarkWire;
    canvas.drawRRect(canvas::RRect::fromRectAndRadius(QRectF(-1.4 * s, -0.4 * s, 2.8 * s, 2.6 * s), 0.6 * s),
                     fill);
    canvas::Path glass;
    glass.moveTo(-1.5 * s, 2 * s);
    glass.cubicTo(-3 * s, 4 * s, -2.4 * s, 8.6 * s, 0, 9.4 * s);
    glass.cubicTo(2.4 * s, 8.6 * s, 3 * s, 4 * s, 1.5 * s, 2 * s);
    glass.close();
    const canvas::Color base = toward(colour, kBlack, 0.14);
    fill.color = kWhite;
    fill.shader =
        canvas::Shader::radial(QPointF(-0.6 * s, 5 * s), 4.6 * s,
                               {toward(base, kWhite, 0.38), base, toward(base, kBlack, 0.3)}, {0, 0.6, 1});
    canvas.drawPath(glass, fill);
    // Without this the highlight below would be filled with the glass gradient instead of its own
    // colour.
    fill.shader.reset();
    canvas::Paint edge = strokePaint(0.5 * s);
    edge.color = toward(base, kBlack, 0.45);
    canvas.drawPath(glass, edge);
    fill.color = canvas::Color(kWhite).withOpacity(0.7);
    canvas.drawOval(QRectF(-0.9 * s - 0.45 * s, 4.6 * s - s, 0.9 * s, 2 * s), fill);
    canvas.restore();
}

void StringLightsFrame::paintFront(canvas::Canvas& canvas, const CardShape& shape, double t) {
    ensure(shape);
    // Glows are kept only as the sprite draws them, never as the drawing made while it is missing.
    if (ramp().sprite() != nullptr) {
        auto clipped = [&](canvas::Canvas& c, const std::function<void(canvas::Canvas&)>& draw) {
            c.save();
            c.clipPath(*frontArea_, canvas::ClipOp::Intersect, true);
            draw(c);
            c.restore();
        };
        const bool placed = stripPixels_.draw(canvas, shape, 1, canvas::BlendMode::SrcOver, [&](canvas::Canvas& c) {
            clipped(c, [&](canvas::Canvas& on) { strips_.draw(on); });
        });
        if (placed) {
            glowPixels_.resize(bulbs_.size());
            for (size_t i = 0; i < bulbs_.size(); ++i) {
                const auto [halo, core] = glowsOf(bulbs_[i], t, dark_, s_);
                for (int k = 0; k < 2; ++k) {
                    const Glow& glow = k == 0 ? halo : core;
                    if (glow.opacity <= 0.004) {
                        continue;
                    }
                    const double reach = glow.radius + 2;
                    const QRectF bounds(glow.centre.x() - reach, glow.centre.y() - reach, 2 * reach, 2 * reach);
                    // The glow is baked at full strength and its current opacity applied as it is
                    // laid, so the same pixels serve the whole twinkle.
                    glowPixels_[i][size_t(k)].draw(
                        canvas, shape, glow.opacity, glowPaint_.blendMode,
                        [&](canvas::Canvas& c) {
                            clipped(c, [&](canvas::Canvas& on) {
                                canvas::Paint paint = glowPaint_;
                                paint.blendMode = canvas::BlendMode::SrcOver;
                                glows_.begin(on, paint);
                                glows_.add(glow.centre, glow.radius, glow.rampPos, 1);
                                glows_.flush();
                            });
                        },
                        bounds);
                }
            }
            // The strips are already laid here; going on would draw them a second time.
            return;
        }
    }
    canvas.save();
    canvas.clipPath(*frontArea_, canvas::ClipOp::Intersect, true);
    strips_.draw(canvas);
    glows_.begin(canvas, glowPaint_);
    for (const StringLightBulb& bulb : bulbs_) {
        const auto [halo, core] = glowsOf(bulb, t, dark_, s_);
        glows_.add(halo.centre, halo.radius, halo.rampPos, halo.opacity);
        glows_.add(core.centre, core.radius, core.rampPos, core.opacity);
    }
    // The batch must be flushed while the clip is still set, before the restore.
    glows_.flush();
    canvas.restore();
}

}  // namespace zt::cosmetics
