/*
 * Turns a card's keep-clear rects into a clip and tells when a drawing can do without it.
 * nearClear() tests rects where clearPath() cuts ovals, so it errs towards clipping. Both measure
 * in card coordinates and must agree on the outer margin.
 */
#include "core/cosmetics/card_frames_c.h"

#include <algorithm>
#include <cmath>

namespace zt::cosmetics::frames_c {

// On the top edge the tangent (1, 0) becomes (0, 1), down into the card.
QPointF Rim::inward(double d) const {
    const QPointF v = rim_.tangent(d);
    return {-v.y(), v.x()};
}

std::optional<canvas::Path> clearPath(const CardShape& shape, double pad) {
    if (shape.keepClear().empty()) {
        return std::nullopt;
    }
    canvas::Path ovals;
    for (const QRectF& rect : shape.keepClear()) {
        canvas::Path oval;
        oval.addOval(rect.adjusted(-pad, -pad, pad, pad));
        ovals = ovals.isEmpty() ? oval : canvas::Path::combine(canvas::PathOp::Union, ovals, oval);
    }
    canvas::Path area;
    area.addRect(shape.rect().adjusted(-14, -14, 14, 14));
    return canvas::Path::combine(canvas::PathOp::Difference, area, ovals);
}

bool nearClear(const CardShape& shape, double pad, const QRectF& bounds) {
    if (shape.keepClear().empty()) {
        return false;
    }
    const QRectF grown = bounds.adjusted(-1, -1, 1, 1);
    // The clip itself ends 14 px outside the card, so a drawing out there needs it even far from
    // every rect.
    if (!shape.rect().adjusted(-13, -13, 13, 13).contains(grown)) {
        return true;
    }
    const double reach = pad + 1;
    for (const QRectF& rect : shape.keepClear()) {
        if (rect.adjusted(-reach, -reach, reach, reach).intersects(grown)) {
            return true;
        }
    }
    return false;
}

canvas::Color a(canvas::Color colour, double k) {
    const double alpha = colour.opacity() * k;
    // std::clamp would let NaN through, since its comparisons are all false.
    return colour.withOpacity(std::isnan(alpha) ? 0.0 : std::clamp(alpha, 0.0, 1.0));
}

}  // namespace zt::cosmetics::frames_c
