// The silver filigree card frame of the moon set.

#include <algorithm>
#include <cmath>

#include "core/cosmetics/card_frames_a.h"
#include "core/cosmetics/cosmetic_art.h"
#include "core/cosmetics/moon_set.h"
#include "core/cosmetics/shader_images.h"
#include "libs/canvas/canvas.h"
#include "libs/canvas/filters.h"
#include "libs/canvas/rrect.h"
#include "libs/canvas/shader.h"

namespace zt::cosmetics {

using canvas::Color;

namespace {

// The corner picture's aspect: 391 wide to 404 high.
constexpr double kAspect = 404.0 / 391.0;

const GlowRamp& runningLight() {
    static const GlowRamp ramp({0x00FFFFFF, 0xFFDCE5FF, 0xFFFFFFFF}, 0.22, 4);
    return ramp;
}

// The requested width is the drawn 108 × scale times the bake ratio. A null result means the
// corners cannot be drawn yet, and both ensure and needsLayout test for it.
QImage cornerPicture(const CardShape& shape) {
    return EffectPictures::page(QStringLiteral("filigree_corner"), 159,
                                108 * shape.scale() * frames_b::bakeRatio());
}

canvas::Path pathOf(const canvas::RRect& rrect) {
    canvas::Path path;
    path.addRRect(rrect);
    return path;
}

}  // namespace

SilverFiligreeFrame::SilverFiligreeFrame() : light_(fillPaint()) {}

double SilverFiligreeFrame::lineOf(const CardShape& shape) {
    return 3.2 * shape.scale();
}

QPointF SilverFiligreeFrame::cornerStar(const CardShape& shape) {
    // Uses the same -3 s origin and 108 s box as corners(), so the star stays on its spot in the
    // filigree; change them together. At scale 1 it is about (12.9, 11.5).
    const double s = shape.scale();
    return {-3 * s + 0.147 * 108 * s, -3 * s + 0.13 * 108 * s * kAspect};
}

// False before the first bake, then true while the picture's presence differs from what was baked.
// Changes of size, radius, darkness or kept areas are left to ensure.
bool SilverFiligreeFrame::needsLayout(const CardShape& shape) const {
    return size_.has_value() && picture_ != !cornerPicture(shape).isNull();
}

// Both paint passes call this first, so whichever comes first after a change rebuilds the bands,
// light path, clip and star sites together, and the other returns early.
void SilverFiligreeFrame::ensure(const CardShape& shape) {
    const bool picture = !cornerPicture(shape).isNull();
    if (size_ && *size_ == shape.size() && radius_ == shape.radius() && dark_ == shape.isDark() &&
        sameRects(keepClear_, shape.keepClear()) && picture_ == picture) {
        return;
    }
    size_ = shape.size();
    radius_ = shape.radius();
    dark_ = shape.isDark();
    keepClear_ = shape.keepClear();
    picture_ = picture;
    ++bakes_;

    const double s = shape.scale();
    const double line = lineOf(shape);
    // Half the line's width inwards is the middle of the outer stroke, so the running light
    // travels along the centre of the line.
    const canvas::PathMeasure measure(pathOf(frames_a::inset(shape, line / 2)));
    lightPath_.reset();
    if (!measure.contours().empty()) {
        lightPath_ = measure.contours().front();
    }
    // An empty clear_ means there is nothing to clip, which paintFront tests for. The placed
    // pixels hold the old bands cut by the old clip, so they have to go as well.
    clear_.reset();
    frontPixels_.reset();
    if (!keepClear_.empty()) {
        clear_ = frames_a::clearPath(keepClear_);
    }
    sites_.clear();
    if (lightPath_) {
        const QPointF middle(shape.w() / 2, shape.h() / 2);
        for (int i = 0; i < 8; ++i) {
            // The sites lie along the line from 0.08 of its length onwards, chosen by a hash of
            // the index, so a rebake for the same shape finds the same places.
            const QPointF p =
                lightPath_->tangentForOffset(lightPath_->length() * (0.08 + 0.84 * hash01(i, 491)))->position;
            const QPointF to = middle - p;
            const double d = std::hypot(to.x(), to.y());
            // Moves the star 5.5 s from the line towards the card's middle. The test on d avoids
            // dividing by zero when the point is the middle itself.
            const QPointF site = d > 0 ? p + to / d * 5.5 * s : p;
            // A site on a kept area is dropped, so sites_ may hold fewer than eight.
            if (shape.clearOf(site)) {
                sites_.push_back(site);
            }
        }
    }
    front_.bake(
        shape,
        [&](canvas::Canvas& c) {
            // The lines go down first so that the filigree covers them in the corners. Without the
            // picture the lines are baked alone, and its arrival changes the key and brings a new
            // bake.
            lines(c, shape);
            if (picture_) {
                corners(c, shape, cornerPicture(shape));
            }
        },
        64 * s, 16 * s);
    back_.bake(
        shape, [&](canvas::Canvas& c) { edgeGlow(c, shape); }, 40 * s, 40 * s);
}

void SilverFiligreeFrame::lines(canvas::Canvas& canvas, const CardShape& shape) const {
    const double line = lineOf(shape);
    const bool dark = shape.isDark();
    canvas::Paint outer = strokePaint(line);
    outer.color = dark ? Color(0xFF2B4BB5) : Color(0xFF3A5BC4);
    canvas.drawRRect(frames_a::inset(shape, line / 2), outer);
    canvas::Paint inner = strokePaint(0.47 * line);
    inner.color = Color(0xFFFFFFFF);
    const Color edge = dark ? Color(0xFFF4F7FF) : Color(0xFFB9C3DD);
    const Color middle = dark ? Color(0xFF9DAACB) : Color(0xFF6F7C9E);
    inner.shader = canvas::Shader::linear(QPointF(0, 0), QPointF(shape.w(), shape.h()), {edge, middle, edge},
                                          {0, 0.5, 1});
    // The inner line stays within the outer one: at scale 1 the outer covers 0 to 3.2 from the
    // edge and this one about 0.53 to 2.03, leaving blue on both sides.
    canvas.drawRRect(frames_a::inset(shape, 0.4 * line), inner);
}

void SilverFiligreeFrame::corners(canvas::Canvas& canvas, const CardShape& shape,
                                  const QImage& picture) const {
    const double s = shape.scale();
    const QRectF box(-3 * s, -3 * s, 108 * s, 108 * s * kAspect);
    // Leaves out a two-pixel margin on each side of the picture.
    const QRectF source(2, 2, picture.width() - 4, picture.height() - 4);
    canvas::Paint paint = fillPaint();
    paint.filterQuality = canvas::FilterQuality::Medium;
    canvas::Paint shadow = paint;
    // SrcIn keeps the picture's alpha and replaces its colour, which turns the filigree into a
    // flat silhouette at about 0.3 opacity.
    shadow.colorFilter = canvas::ColorFilter::mode(Color(0x4D14204A), canvas::BlendMode::SrcIn);
    const bool light = !shape.isDark();
    // Top-left, top-right, bottom-right, bottom-left.
    static constexpr bool kMirrorX[4] = {false, true, true, false};
    static constexpr bool kMirrorY[4] = {false, false, true, true};
    for (int i = 0; i < 4; ++i) {
        canvas.save();
        // Moves to the corner and flips about it, so the top-left box serves all four. The
        // shadow's offset flips as well and so points towards the card's middle in every corner.
        canvas.translate(kMirrorX[i] ? shape.w() : 0, kMirrorY[i] ? shape.h() : 0);
        canvas.scale(kMirrorX[i] ? -1 : 1, kMirrorY[i] ? -1 : 1);
        if (light) {
            canvas.drawImageRect(picture, source, box.translated(0.8 * s, 0.8 * s), shadow);
        }
        canvas.drawImageRect(picture, source, box, paint);
        canvas.restore();
    }
}

void SilverFiligreeFrame::edgeGlow(canvas::Canvas& canvas, const CardShape& shape) const {
    const double s = shape.scale();
    canvas.save();
    // The stroke is centred on the card's edge, so half of its 22 s would fall outside; the clip
    // leaves the inner half and its blur.
    canvas.clipRRect(shape.rrect());
    canvas::Paint glowLine = strokePaint(22 * s);
    glowLine.maskFilter = glow(9 * s);
    glowLine.color = shape.isDark() ? Color(0xFF2E4EBE).withOpacity(0.5) : Color(0x335C7ADC);
    canvas.drawRRect(shape.rrect(), glowLine);
    canvas.restore();
}

void SilverFiligreeFrame::paintBack(canvas::Canvas& canvas, const CardShape& shape) {
    ensure(shape);
    back_.draw(canvas);
}

void SilverFiligreeFrame::paintFront(canvas::Canvas& canvas, const CardShape& shape, double t) {
    ensure(shape);
    const double s = shape.scale();
    // When this succeeds, the bands are on the canvas and already cut by the keep-clear path, so
    // the rest of the pass needs no clip for them. When it fails they are drawn further down under
    // the live clip.
    const bool placed = frontPixels_.draw(canvas, shape, 1, canvas::BlendMode::SrcOver, [&](canvas::Canvas& c) {
        c.save();
        if (clear_) {
            c.clipPath(*clear_, canvas::ClipOp::Intersect, true);
        }
        front_.draw(c);
        c.restore();
    });
    std::optional<canvas::Tangent> light;
    if (lightPath_ && lightPath_->length() > 0) {
        // One lap takes 11 s whatever the card's size: at t = 5.5 the light is half the line's
        // length from its start.
        light = lightPath_->tangentForOffset(frac(t / 11) * lightPath_->length());
    }
    const QPointF corner = cornerStar(shape);
    const QPointF cornerStars[4] = {corner,
                                    {shape.w() - corner.x(), corner.y()},
                                    {shape.w() - corner.x(), shape.h() - corner.y()},
                                    {corner.x(), shape.h() - corner.y()}};
    // A star shines for a third of the 5.2 s period, about 1.7 s, and the next starts 1.3 s after
    // it, so they overlap. The order is top-left, bottom-left, bottom-right, top-right.
    auto cornerStrength = [&](int i) { return moonBell(frac(0.25 * i + t / 5.2) * 3); };
    auto siteStrength = [&](std::size_t j) {
        const auto n = std::int64_t(j);
        // The phase stays within one bell, so unlike the corner stars these swell and fade over
        // their whole period without a pause.
        return moonBell(frac(t / (3.5 + 2 * hash01(n, 492)) + hash01(n, 493)));
    };
    // The light reaches 9s three times over along the line; a star's halo 1.7 times its size. Stars
    // near a kept area go in a batch of their own under the clip, confined to their own pixels (a
    // batch is blended over its bounds, and a clip is rasterised over the clip's); the others, which
    // none of those overlap, without it.
    const bool split = placed && clear_.has_value();
    // If the bands were not placed, they are drawn in this pass and need the clip wherever the
    // light is.
    const bool lightClip = clear_ && (!placed || (light && frames_a::nearClear(shape, light->position, 27 * s + 1)));
    // With no value for near every star is added; otherwise just those on that side of the test. A
    // star too faint to draw counts as not near, so it cannot bring the clip into use.
    auto stars = [&](std::optional<bool> near, QRectF* bounds) {
        auto star = [&](QPointF at, double size, double k) {
            // The 1.7 is the halo factor in moonStar, with one pixel to spare. If it were smaller
            // than the halo, a star could spill into a kept area unclipped.
            const double reach = 1.7 * size + 1;
            if (near && (k > 0.01 && frames_a::nearClear(shape, at, reach)) != *near) {
                return;
            }
            // The same conditions under which moonStar adds something, so the bounds cover just
            // the stars in the batch.
            if (bounds != nullptr && k > 0.01 && size > 0) {
                *bounds |= QRectF(at.x() - reach, at.y() - reach, 2 * reach, 2 * reach);
            }
            moonStar(stars_, at, size, k);
        };
        for (int i = 0; i < 4; ++i) {
            const double k = cornerStrength(i);
            star(cornerStars[i], 8 * s * (0.6 + 0.8 * k), k);
        }
        for (std::size_t j = 0; j < sites_.size(); ++j) {
            const double k = siteStrength(j);
            star(sites_[j], 4 * s * (0.6 + 0.6 * k), k);
        }
    };
    canvas.save();
    if (lightClip) {
        canvas.clipPath(*clear_, canvas::ClipOp::Intersect, true);
    }
    // Comes after the keep-clear clip, which the bands need here, and before the pass rectangle,
    // which therefore does not cut them.
    if (!placed) {
        front_.draw(canvas);
    }
    // The frame's pass reaches 10 px beyond the card; on large cards (9 s above 12.5) the light's
    // glow would reach further out across the line.
    const QRectF pass = shape.rect().adjusted(-10, -10, 10, 10);
    canvas.clipRect(pass);
    if (light) {
        const double angle = -std::atan2(light->vector.y(), light->vector.x());
        runningLight().draw(canvas, light_, light->position, 9 * s, 0.8, shape.isDark() ? 0.7 : 0.9, angle, 3);
    }
    // Either there is no kept area, or the bands were not placed and the keep-clear clip is still
    // set from above; in both cases one batch is enough.
    if (!split) {
        stars(std::nullopt, nullptr);
        stars_.flush(canvas);
        canvas.restore();
        return;
    }
    // Drops the keep-clear clip that the light may have set, so the stars away from kept areas are
    // drawn without it; the pass rectangle is then set again.
    canvas.restore();
    canvas.save();
    canvas.clipRect(pass);
    stars(false, nullptr);
    // Must come before the near stars are added: both groups share stars_, and the count below is
    // meant to tell whether any near star is waiting.
    stars_.flush(canvas);
    QRectF near;
    stars(true, &near);
    if (stars_.count() > 0) {
        // Rounded outwards to whole units so that the rectangle does not trim a star's edge. The
        // count test above ensures that near has been filled.
        canvas.clipRect(QRectF(QPointF(std::floor(near.left()), std::floor(near.top())),
                               QPointF(std::ceil(near.right()), std::ceil(near.bottom()))));
        canvas.clipPath(*clear_, canvas::ClipOp::Intersect, true);
        stars_.flush(canvas);
    }
    canvas.restore();
}

}  // namespace zt::cosmetics
