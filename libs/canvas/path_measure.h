#pragma once
// Lengths along a path: each contour flattened once into a polyline, then queried by arc length.
//
// Curves are flattened to within a ten-thousandth of the path's size (at most 0.01 units), so the length
// of a circle of radius 1 or of 500 is within about 1e-4 of 2πr. Contours of zero length are skipped.

#include <QPointF>
#include <optional>
#include <vector>

#include "libs/canvas/path.h"

namespace zt::canvas {

struct Tangent {
    QPointF position;
    QPointF vector;        // unit direction of travel
    double angle() const;  // of `vector`, radians, clockwise from +x
    bool operator==(const Tangent&) const = default;
};

// One contour of a measured path.
class PathMetric {
public:
    double length() const { return lengths_.empty() ? 0.0 : lengths_.back(); }
    bool isClosed() const { return closed_; }
    int contourIndex() const { return index_; }

    // The point and direction at `distance` along the contour, the distance pinned to [0, length].
    // Nothing for a contour without length.
    std::optional<Tangent> tangentForOffset(double distance) const;
    // The piece between two distances (pinned to [0, length]); empty when end ≤ start. It begins with a
    // move, or, without `startWithMoveTo`, with a line from wherever the receiving path stands.
    Path extractPath(double start, double end, bool startWithMoveTo = true) const;
    void appendTo(Path& path, double start, double end, bool startWithMoveTo) const;

private:
    friend class PathMeasure;
    std::vector<QPointF> points_;
    std::vector<double> lengths_;  // cumulative length at each point; lengths_[0] = 0
    bool closed_ = false;
    int index_ = 0;
};

class PathMeasure {
public:
    // With `forceClosed`, every contour is measured as if it were closed.
    explicit PathMeasure(const Path& path, bool forceClosed = false);

    const std::vector<PathMetric>& contours() const { return contours_; }
    // The sum of all contour lengths.
    double length() const;

private:
    std::vector<PathMetric> contours_;
};

// Flattens `path` into one polyline per contour, to within `tolerance` units.
std::vector<std::vector<QPointF>> flattenPath(const QPainterPath& path, double tolerance);

}  // namespace zt::canvas
