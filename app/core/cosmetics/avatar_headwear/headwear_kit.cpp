/*
 * Caches head rooms by name and radius for the calling thread, and builds tubes: tapered bodies
 * along a spine, from which outlines and lengthwise strips are cut. A tube is four vectors of
 * equal length (points, tangents, normals, half-widths), with the normals derived last, from the
 * tangents. side() turns an index and a signed share of the half-width into a point, and both
 * outlinePoints() and band() walk along it.
 */
#include "core/cosmetics/avatar_headwear/headwear_kit.h"

#include <QHash>
#include <algorithm>
#include <cmath>

#include "core/cosmetics/borders_sets/still_art.h"

namespace zt::cosmetics::headwear {

namespace {

QHash<QString, std::shared_ptr<HeadRoom>>& rooms() {
    thread_local QHash<QString, std::shared_ptr<HeadRoom>> map;  // per thread: a room memoises its turns
    return map;
}

QPointF unitOr(QPointF v, QPointF fallback) {
    const double len = std::hypot(v.x(), v.y());
    return len >= 1e-9 ? v / len : fallback;
}

}  // namespace

std::shared_ptr<HeadRoom> roomFor(const QString& name,
                                  const std::function<std::vector<HeadRoom::Polygon>()>& build,
                                  double radius) {
    // The build function is not part of the key: a second caller with the same name and radius
    // gets the first one's room, and its own build does not run.
    const QString key = name + u'@' + StillArt::number(radius);
    auto& map = rooms();
    if (auto it = map.constFind(key); it != map.cend()) {
        return it.value();
    }
    if (map.size() > 64) {
        map.clear();
    }
    auto room = std::make_shared<HeadRoom>(build(), radius);
    map.insert(key, room);
    return room;
}

int roomCount() {
    return int(rooms().size());
}

void clearRooms() {
    rooms().clear();
}

canvas::Path polygon(std::span<const QPointF> points) {
    canvas::Path path;
    path.addPolygon(points, true);
    return path;
}

QPointF cubic(QPointF p0, QPointF p1, QPointF p2, QPointF p3, double t) {
    const double u = 1 - t;
    return p0 * (u * u * u) + p1 * (3 * u * u * t) + p2 * (3 * u * t * t) + p3 * (t * t * t);
}

QPointF cubicSlope(QPointF p0, QPointF p1, QPointF p2, QPointF p3, double t) {
    const double u = 1 - t;
    return (p1 - p0) * (3 * u * u) + (p2 - p1) * (6 * u * t) + (p3 - p2) * (3 * t * t);
}

Tube::Tube(QPointF p0, QPointF p1, QPointF p2, QPointF p3, double baseWidth, double tipWidth, double taper,
           int samples) {
    samples = std::max(samples, 1);
    for (int i = 0; i <= samples; ++i) {
        const double e = double(i) / samples;
        points_.push_back(cubic(p0, p1, p2, p3, e));
        tangents_.push_back(unitOr(cubicSlope(p0, p1, p2, p3, e), QPointF(0, -1)));
        // A taper below 1 keeps the body full for longer: halfway from base 4 to tip 1 the
        // half-width is 2.5 at taper 1 and about 2.66 at taper 0.85.
        widths_.push_back(tipWidth + (baseWidth - tipWidth) * std::pow(1 - e, taper));
    }
    setNormals();
}

Tube Tube::along(std::vector<QPointF> points, std::vector<double> widths) {
    Tube tube;
    const int n = int(points.size());
    for (int i = 0; i < n; ++i) {
        // The clamped indexes make the two end tangents one-sided differences. Equal neighbours
        // give a zero vector and so the fallback direction.
        const QPointF d = points[size_t(std::min(i + 1, n - 1))] - points[size_t(std::max(i - 1, 0))];
        tube.tangents_.push_back(unitOr(d, QPointF(0, -1)));
    }
    tube.points_ = std::move(points);
    tube.widths_ = std::move(widths);
    tube.widths_.resize(tube.points_.size(), 0);
    tube.setNormals();
    return tube;
}

void Tube::setNormals() {
    normals_.clear();
    for (const QPointF& t : tangents_) {
        normals_.emplace_back(-t.y(), t.x());
    }
}

std::vector<QPointF> Tube::outlinePoints() const {
    const int n = count();
    std::vector<QPointF> out;
    out.reserve(size_t(2 * n + 5));
    for (int i = 0; i < n; ++i) {
        out.push_back(side(i, 1));
    }
    const QPointF p = points_.back(), nrm = normals_.back(), t = tangents_.back();
    const double w = widths_.back();
    // The angles run from 30 to 150 degrees, as the side points already supply 0 and 180. At k 3
    // the cap reaches one half-width past the end of the spine.
    for (int k = 1; k <= 5; ++k) {
        const double theta = k * M_PI / 6;
        out.push_back(p + nrm * (w * std::cos(theta)) + t * (w * std::sin(theta)));
    }
    for (int i = n - 1; i >= 0; --i) {
        out.push_back(side(i, -1));
    }
    return out;
}

QPointF Tube::side(int i, double s) const {
    const auto k = size_t(std::clamp(i, 0, count() - 1));
    return points_[k] + normals_[k] * (widths_[k] * s);
}

canvas::Path Tube::band(double a, double b, double s0, double s1) const {
    const int last = count() - 1;
    // Ends snap to whole samples: with 121 points, 0.06 becomes index 7 and 0.95 index 114. Equal
    // ends leave just a line across the tube.
    const int i0 = std::clamp(int(std::lround(s0 * last)), 0, last);
    const int i1 = std::clamp(int(std::lround(s1 * last)), 0, last);
    canvas::Path path;
    path.moveTo(side(i0, a));
    for (int j = i0 + 1; j <= i1; ++j) {
        path.lineTo(side(j, a));
    }
    for (int j = i1; j >= i0; --j) {
        path.lineTo(side(j, b));
    }
    path.close();
    return path;
}

int Tube::index(double s) const {
    return int(std::lround(std::clamp(s, 0.0, 1.0) * (count() - 1)));
}

double Tube::litSide() const {
    double sum = 0;
    for (const QPointF& n : normals_) {
        // A dot product with a direction up and to the left, summed over the spine so that a bent
        // tube still gets a single lit side.
        sum += n.x() * -0.55 + n.y() * -0.835;
    }
    return sum >= 0 ? 1 : -1;
}

}  // namespace zt::cosmetics::headwear
