#pragma once
// A path of contours (lines and Bézier curves), kept as a QPainterPath.
//
// Conventions that painters rely on:
//  - Fill type defaults to non-zero (QPainterPath's own default is even-odd).
//  - Angles are radians, measured clockwise on screen from +x (y grows downwards).
//  - Closed shapes are built clockwise on screen from a fixed start: rectangles from the top-left corner,
//    ovals and circles from their rightmost point (angle 0), rounded rectangles from the lower end of the
//    left side, (left, bottom − bottom-left radius), going up. So overlapping shapes added to one path
//    fill as their union under the non-zero rule, and walkers along an outline see a known direction.
//  - A contour counts as closed when its last point meets its first.
//
// Copies share their points, and drawing fills in what the underlying QPainterPath keeps for it on first
// use, so one path (or a copy of it) must not be drawn by two threads at once: painters that may draw on
// worker threads keep their shared paths per thread (`thread_local`).

#include <QPainterPath>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QTransform>
#include <span>

#include "libs/canvas/canvas_types.h"
#include "libs/canvas/rrect.h"

namespace zt::canvas {

class Path {
public:
    Path();
    explicit Path(const QPainterPath& path);

    FillType fillType() const;
    void setFillType(FillType type);

    void moveTo(double x, double y) { path_.moveTo(x, y); }
    void moveTo(QPointF p) { path_.moveTo(p); }
    void lineTo(double x, double y) { path_.lineTo(x, y); }
    void lineTo(QPointF p) { path_.lineTo(p); }
    void relativeMoveTo(double dx, double dy);
    void relativeLineTo(double dx, double dy);
    void quadraticBezierTo(double x1, double y1, double x2, double y2) { path_.quadTo(x1, y1, x2, y2); }
    void cubicTo(double x1, double y1, double x2, double y2, double x3, double y3) {
        path_.cubicTo(x1, y1, x2, y2, x3, y3);
    }
    // The arc of the oval inscribed in `oval` from `startAngle` over `sweepAngle` (radians, clockwise).
    // The arc's start is joined to the current point by a line, or begins a new contour when `forceMoveTo`
    // holds or the path is empty.
    void arcTo(const QRectF& oval, double startAngle, double sweepAngle, bool forceMoveTo = false);
    // An elliptical arc (radii `radius`, x axis turned by `rotation` radians) from the current point to
    // `end`, as in SVG: of the two candidate ellipses and arcs, the large or small one turning clockwise or
    // not. Radii too small to reach `end` are scaled up; a zero radius gives a straight line.
    void arcToPoint(QPointF end, QSizeF radius = QSizeF(0, 0), double rotation = 0, bool largeArc = false,
                    bool clockwise = true);
    void close() { path_.closeSubpath(); }
    void reset();

    void addRect(const QRectF& rect);
    void addOval(const QRectF& oval);
    void addCircle(QPointF centre, double radius);
    // A new contour: the arc alone, without joining line.
    void addArc(const QRectF& oval, double startAngle, double sweepAngle);
    void addRRect(const RRect& rrect);
    void addPolygon(std::span<const QPointF> points, bool close);
    // `other`'s contours, moved by `offset` or mapped by `matrix`, as new contours (its fill type is
    // ignored).
    void addPath(const Path& other, QPointF offset = QPointF());
    void addPath(const Path& other, const QTransform& matrix);
    void addPath(const Path& other, const Matrix4& matrix) { addPath(other, toQTransform(matrix)); }

    bool isEmpty() const { return path_.isEmpty(); }
    // The tight bounds of the path's geometry (curves at their extremes, not their control points).
    QRectF bounds() const { return path_.boundingRect(); }
    bool contains(QPointF point) const { return path_.contains(point); }
    Path shifted(QPointF offset) const;
    Path transformed(const QTransform& matrix) const;
    Path transformed(const Matrix4& matrix) const { return transformed(toQTransform(matrix)); }

    // The area of the combination of two paths. Curves come back flattened to lines.
    static Path combine(PathOp op, const Path& a, const Path& b);

    const QPainterPath& qpath() const { return path_; }
    bool operator==(const Path& other) const { return path_ == other.path_; }

private:
    QPainterPath path_;
};

// The contour pieces that the shape builders above use, for code that builds outlines by hand.
void appendRRectContour(QPainterPath& path, const RRect& rrect);
void appendOvalContour(QPainterPath& path, const QRectF& oval);

}  // namespace zt::canvas
