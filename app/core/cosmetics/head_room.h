#pragma once
// The keep-clear map of worn headwear for one avatar radius, and the searches that turn a border's
// ornaments off it.
//
//     HeadRoom room({hatOutline}, radius);                         // built once by the headwear
//     const double turn = room.clearTurn({{-M_PI / 2, ring, 6}});  // asked by the border
//     const auto angles = room.spreadClear(16, 0, ring, 3);
//
// Coordinates are logical pixels about the avatar centre (y down); angles as atan2. The outlines are
// rasterised into a mask of cells of max(radius / 90, 0.5); a back outline blocks only at or beyond
// the avatar circle (radius − 0.5), a front outline anywhere. An item (angle, distance, size) is a
// disc; it is clear when the disc grown by radius × 0.03 + 1.5 touches no blocked cell. Results of
// `clearTurn` and `clearTurns` are cached by text keys (3 decimals for angles, 2 for lengths) and the
// caches are simply emptied past 256 and 64 entries. UI thread only.

#include <QHash>
#include <QPointF>
#include <QString>
#include <utility>
#include <vector>

namespace zt::cosmetics {

struct RoomItem {
    double angle = 0;
    double distance = 0;
    double size = 0;
};

class HeadRoom {
public:
    using Polygon = std::vector<QPointF>;

    HeadRoom(const std::vector<Polygon>& polygons, double radius, const std::vector<Polygon>& front = {});

    double radius() const { return radius_; }
    // Angle spans (start, end) where back outlines cross the avatar circle; owners may replace them.
    std::vector<std::pair<double, double>> crossings;

    bool isEmpty() const { return columns_ == 0; }
    double cell() const { return cell_; }
    int columns() const { return columns_; }
    int rows() const { return rows_; }
    double margin() const { return radius_ * 0.03 + 1.5; }

    bool touches(QPointF point, double r) const;
    // Whether every item turned by `turn` is clear.
    bool clearAt(const std::vector<RoomItem>& items, double turn) const;
    // The smallest turn (0, +0.01, −0.01, … ±3.20) that clears all items together; 0 when none does.
    double clearTurn(const std::vector<RoomItem>& items);
    // One turn per group; groups of one cluster number turn as one (absent: each its own), spread so
    // that turned groups of different clusters do not run into each other.
    std::vector<double> clearTurns(const std::vector<std::vector<RoomItem>>& groups,
                                   const std::vector<int>& cluster = {});
    // `count` angles spread evenly over the free part of the circle at `distance`.
    std::vector<double> spreadClear(int count, double start, double distance, double size) const;

    static bool inside(const Polygon& polygon, QPointF point);

private:
    // Where the polygon's sides cross the line at `y`, as `inside` finds them for a point on it
    // (a side counts when one end lies below the line and the other on or above it), in rising order.
    static void crossingsAt(const Polygon& polygon, double y, std::vector<double>& xs);
    static QString itemsKey(const std::vector<RoomItem>& items, QChar separator);

    double radius_;
    double cell_ = 1;
    double originX_ = 0;
    double originY_ = 0;
    int columns_ = 0;
    int rows_ = 0;
    std::vector<unsigned char> mask_;
    QHash<QString, double> turnCache_;
    QHash<QString, std::vector<double>> turnsCache_;
};

}  // namespace zt::cosmetics
