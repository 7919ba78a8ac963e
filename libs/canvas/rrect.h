#pragma once
// A rounded rectangle: a rectangle with an elliptical radius (x, y) at each corner.

#include <QPointF>
#include <QRectF>

namespace zt::canvas {

struct RRect {
    QRectF rect;
    // Corner radii as (x, y); negative values count as 0.
    QPointF topLeft;
    QPointF topRight;
    QPointF bottomRight;
    QPointF bottomLeft;

    static RRect fromRectXY(const QRectF& rect, double rx, double ry);
    static RRect fromRectAndRadius(const QRectF& rect, double radius) {
        return fromRectXY(rect, radius, radius);
    }
    static RRect fromRectAndCorners(const QRectF& rect, QPointF topLeft, QPointF topRight,
                                    QPointF bottomRight, QPointF bottomLeft);

    // Every side moved out by `delta` (in for negative values); the radii grow or shrink by the same amount
    // and never below 0.
    RRect inflated(double delta) const;
    RRect deflated(double delta) const { return inflated(-delta); }
    RRect shifted(QPointF offset) const;

    // The radii as they are drawn: negative radii become 0 and, where the radii of one side add up to more
    // than that side, all radii are scaled down by the same factor so that they fit.
    RRect scaledRadii() const;
    bool isRect() const;

    bool operator==(const RRect&) const = default;
};

}  // namespace zt::canvas
