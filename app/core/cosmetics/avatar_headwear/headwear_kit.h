#pragma once
// The kit the headwear shares (horns, goggles, antlers, the rain cloud, and the animal ears for its
// rooms): rigs cached per exact radius, keep-clear regions cached per name and radius, Bézier
// helpers, and `Tube`, a tapered body along a spine from which outlines, lengthwise bands and
// crosswise rings are cut.
//
//     thread_local RigCache<Horns> cache;
//     const Horns& rig = *cache.of(radius, [&] { return std::make_shared<Horns>(radius); });
//     std::shared_ptr<HeadRoom> room = roomFor("horns", [&] { return rig.outlines; }, radius);
//
// Geometry is in avatar coordinates: origin at the avatar centre, y down, logical pixels. A rig cache
// is cleared whole when a miss finds more than 32 rigs, the room cache when a miss finds more than
// 64 rooms; radii are compared exactly (24 and 24.0000001 are two rigs). Rigs are shared: a cleared
// rig lives on while a painter still holds it. Callers keep one cache per thread (`thread_local`), and
// the rooms are per thread too: a room memoises the turns asked of it, and a rig's paths are drawn by
// one thread at a time.

#include <QPointF>
#include <QString>
#include <cmath>
#include <functional>
#include <memory>
#include <span>
#include <utility>
#include <vector>

#include "core/cosmetics/head_room.h"
#include "libs/canvas/path.h"

namespace zt::cosmetics::headwear {

template <class Rig>
class RigCache {
public:
    static constexpr int kBound = 32;

    template <class Build>
    std::shared_ptr<const Rig> of(double radius, Build&& build) {
        for (const auto& [r, rig] : rigs_) {
            if (r == radius || (std::isnan(r) && std::isnan(radius))) {
                return rig;
            }
        }
        if (int(rigs_.size()) > kBound) {
            rigs_.clear();
        }
        std::shared_ptr<const Rig> rig = build();
        rigs_.emplace_back(radius, rig);
        return rig;
    }

    int size() const { return int(rigs_.size()); }
    void clear() { rigs_.clear(); }

private:
    std::vector<std::pair<double, std::shared_ptr<const Rig>>> rigs_;
};

// The shared room of `name` at this radius ("horns@24.0"): on a miss `build` gives the back polygons.
std::shared_ptr<HeadRoom> roomFor(const QString& name,
                                  const std::function<std::vector<HeadRoom::Polygon>()>& build,
                                  double radius);
int roomCount();
void clearRooms();

// The closed polygon through the points.
canvas::Path polygon(std::span<const QPointF> points);
QPointF cubic(QPointF p0, QPointF p1, QPointF p2, QPointF p3, double t);
QPointF cubicSlope(QPointF p0, QPointF p1, QPointF p2, QPointF p3, double t);

class Tube {
public:
    // Along a cubic Bézier, samples + 1 points; half-widths tip + (base − tip)·(1 − e)^taper.
    Tube(QPointF p0, QPointF p1, QPointF p2, QPointF p3, double baseWidth, double tipWidth, double taper,
         int samples = 24);
    // Through given points (at least two) with their half-widths; tangents by central differences.
    static Tube along(std::vector<QPointF> points, std::vector<double> widths);

    int count() const { return int(points_.size()); }
    const std::vector<QPointF>& points() const { return points_; }
    const std::vector<QPointF>& tangents() const { return tangents_; }
    const std::vector<QPointF>& normals() const { return normals_; }
    const std::vector<double>& widths() const { return widths_; }
    // For the rig that builds the tube, once, right after construction.
    std::vector<double>& widthsToCarve() { return widths_; }

    // The first side root to tip, a round tip of five points, the second side back: 2n + 5 points.
    std::vector<QPointF> outlinePoints() const;
    // points[i] + normals[i]·widths[i]·s.
    QPointF side(int i, double s) const;
    // The closed strip between side positions a and b from fraction s0 to s1 of the length.
    canvas::Path band(double a, double b, double s0 = 0, double s1 = 1) const;
    // round(clamp(s, 0, 1)·(n − 1)).
    int index(double s) const;
    // +1 when the normals face the light from the upper left (a zero sum too), else −1.
    double litSide() const;

private:
    Tube() = default;
    void setNormals();

    std::vector<QPointF> points_;
    std::vector<QPointF> tangents_;
    std::vector<QPointF> normals_;
    std::vector<double> widths_;
};

}  // namespace zt::cosmetics::headwear
