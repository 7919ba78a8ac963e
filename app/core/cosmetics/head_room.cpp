/*
 * Finds room for round items circling a centre at the origin, given outlines that stick out past a
 * circle. The constructor turns the outlines into a grid of blocked cells, and every later
 * question comes down to whether a disc touches a blocked cell. On top of that test, one search
 * turns a group of items by the least angle that clears it, another does so for several groups and
 * pushes them apart if they then collide, and a third spreads items over the free directions. The
 * turn searches remember their results under a text key made from the items.
 */
#include "core/cosmetics/head_room.h"

#include <QStringList>
#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>

#include "core/cosmetics/cosmetic_art.h"

namespace zt::cosmetics {

namespace {

constexpr double kTwoPi = 2 * M_PI;

// Into 0..2π. std::fmod keeps the sign of x, so a negative rest is lifted by a full turn: −1
// becomes about 5.283.
double modTwoPi(double x) {
    double m = std::fmod(x, kTwoPi);
    if (m < 0) {
        m += kTwoPi;
    }
    return m;
}

double wrapPi(double x) {
    // Into [−π, π).
    return modTwoPi(x + M_PI) - M_PI;
}

}  // namespace

// Both lists are in coordinates relative to the centre. An outline from polygons blocks only where
// it lies outside the circle, less half a unit, while one from front blocks everywhere it covers.
// Without a single point it returns before the grid is sized.
HeadRoom::HeadRoom(const std::vector<Polygon>& polygons, double radius, const std::vector<Polygon>& front)
    : radius_(radius) {
    bool any = false;
    double minX = std::numeric_limits<double>::infinity();
    double minY = minX;
    double maxX = -minX;
    double maxY = -minX;
    for (const auto* list : {&polygons, &front}) {
        for (const Polygon& polygon : *list) {
            for (const QPointF& p : polygon) {
                any = true;
                minX = std::min(minX, p.x());
                minY = std::min(minY, p.y());
                maxX = std::max(maxX, p.x());
                maxY = std::max(maxY, p.y());
            }
        }
    }
    if (!any) {
        return;
    }
    // The grid gets coarser with the radius but never finer than half a unit: radius 180 gives
    // cells of 2, radius 30 gives 0.5.
    cell_ = std::max(radius / 90, 0.5);
    originX_ = minX;
    originY_ = minY;
    // The extra column and row let the last grid line reach the far edge: a width of 10 in cells
    // of 0.5 needs 21 columns.
    columns_ = int(std::ceil((maxX - minX) / cell_)) + 1;
    rows_ = int(std::ceil((maxY - minY) / cell_)) + 1;
    mask_.assign(size_t(columns_) * size_t(rows_), 0);
    // Row by row: where each outline crosses the row's line, found once, tells which of the row's cells
    // it holds (`inside` of every cell, the same crossings compared the same way) without walking
    // every outline for every cell.
    std::vector<quint8> back(static_cast<size_t>(columns_));
    std::vector<quint8> ahead(static_cast<size_t>(columns_));
    std::vector<double> xs;
    // Only ever sets cells, so several outlines marked into one row add up and one cannot cut a
    // hole into another.
    const auto mark = [&](const Polygon& polygon, double y, std::vector<quint8>& row) {
        crossingsAt(polygon, y, xs);
        if (xs.empty()) {
            return;
        }
        // Left of the first crossing and from the last on, a cell has all or none of them to its right:
        // an even count, outside.
        int k = std::max(0, int(std::floor((xs.front() - minX) / cell_)) - 1);
        size_t passed = 0;
        for (; k < columns_; ++k) {
            const double x = minX + k * cell_;
            if (x >= xs.back()) {
                break;
            }
            // The crossings are sorted and x only grows, so one sweep serves the row. With
            // crossings at 2 and 5, x = 3 has one of them left to its right and is inside.
            while (passed < xs.size() && xs[passed] <= x) {
                ++passed;
            }
            if ((xs.size() - passed) % 2 == 1) {
                row[size_t(k)] = 1;
            }
        }
    };
    for (int j = 0; j < rows_; ++j) {
        const double y = minY + j * cell_;
        std::fill(back.begin(), back.end(), 0);
        std::fill(ahead.begin(), ahead.end(), 0);
        for (const Polygon& polygon : polygons) {
            mark(polygon, y, back);
        }
        for (const Polygon& polygon : front) {
            mark(polygon, y, ahead);
        }
        for (int k = 0; k < columns_; ++k) {
            const QPointF s(minX + k * cell_, y);
            const bool blocked =
                (back[size_t(k)] != 0 && std::hypot(s.x(), s.y()) >= radius - 0.5) || ahead[size_t(k)] != 0;
            mask_[size_t(j) * size_t(columns_) + size_t(k)] = blocked ? 1 : 0;
        }
    }
    for (const Polygon& polygon : polygons) {
        const size_t n = polygon.size();
        bool counted = false;
        double lo = 0;
        double hi = 0;
        for (size_t i = 0; i < n; ++i) {
            const QPointF a = polygon[i];
            const QPointF b = polygon[(i + 1) % n];
            // A product of zero or less means the edge's ends lie on different sides of the
            // circle, or one lies on it. The angle noted is that of the edge's first point, not of
            // the exact crossing.
            if ((std::hypot(a.x(), a.y()) - radius) * (std::hypot(b.x(), b.y()) - radius) <= 0) {
                const double angle = std::atan2(a.y(), a.x());
                lo = counted ? std::min(lo, angle) : angle;
                hi = counted ? std::max(hi, angle) : angle;
                counted = true;
            }
        }
        if (!counted) {
            continue;
        }
        bool merged = false;
        for (auto& span : crossings) {
            const double mid = (span.first + span.second) / 2;
            // An outline joins the first span whose middle lies within 0.6 rad of its own range. A
            // span of 1.0..1.4 has its middle at 1.2, so a range of 1.7..2.0 widens it to
            // 1.0..2.0.
            if (mid > lo - 0.6 && mid < hi + 0.6) {
                span = {std::min(span.first, lo), std::max(span.second, hi)};
                merged = true;
                break;
            }
        }
        if (!merged) {
            crossings.emplace_back(lo, hi);
        }
    }
}

// Collects the x of every edge that passes the line at y, in rising order, as the sweep in the
// constructor requires.
void HeadRoom::crossingsAt(const Polygon& polygon, double y, std::vector<double>& xs) {
    xs.clear();
    const size_t n = polygon.size();
    for (size_t i = 0, j = n - 1; i < n; j = i++) {
        const QPointF a = polygon[i];
        const QPointF b = polygon[j];
        // An end exactly on the line counts as below it. So a corner on the line is not counted
        // twice, a level edge is not counted at all and cannot cause a division by zero, and a
        // closed outline yields an even number of crossings.
        if ((a.y() > y) != (b.y() > y)) {
            xs.push_back((b.x() - a.x()) * (y - a.y()) / (b.y() - a.y()) + a.x());
        }
    }
    std::sort(xs.begin(), xs.end());
}

// Counts the edges to the right of the point; an odd number means inside. The edge test and
// formula are those of crossingsAt, and the two must stay alike for the grid to agree with this
// answer.
bool HeadRoom::inside(const Polygon& polygon, QPointF point) {
    bool in = false;
    const size_t n = polygon.size();
    if (n == 0) {
        return false;
    }
    for (size_t i = 0, j = n - 1; i < n; j = i++) {
        const QPointF a = polygon[i];
        const QPointF b = polygon[j];
        if ((a.y() > point.y()) != (b.y() > point.y())) {
            const double x = (b.x() - a.x()) * (point.y() - a.y()) / (b.y() - a.y()) + a.x();
            if (point.x() < x) {
                in = !in;
            }
        }
    }
    return in;
}

// Looks only at the cells in the square round the disc. A cell counts by its grid point, not its
// area, so the answer is as fine as the cell size.
bool HeadRoom::touches(QPointF point, double r) const {
    if (isEmpty()) {
        return false;
    }
    int k0 = int(std::floor((point.x() - r - originX_) / cell_));
    int k1 = int(std::ceil((point.x() + r - originX_) / cell_));
    int j0 = int(std::floor((point.y() - r - originY_) / cell_));
    int j1 = int(std::ceil((point.y() + r - originY_) / cell_));
    // Must come before the clamping below, which would otherwise pull a range wholly outside the
    // grid onto its border cells.
    if (k1 < 0 || j1 < 0 || k0 >= columns_ || j0 >= rows_) {
        return false;
    }
    k0 = std::max(k0, 0);
    j0 = std::max(j0, 0);
    k1 = std::min(k1, columns_ - 1);
    j1 = std::min(j1, rows_ - 1);
    const double r2 = r * r;
    for (int j = j0; j <= j1; ++j) {
        const double dy = originY_ + j * cell_ - point.y();
        for (int k = k0; k <= k1; ++k) {
            if (mask_[size_t(j) * size_t(columns_) + size_t(k)] == 0) {
                continue;
            }
            const double dx = originX_ + k * cell_ - point.x();
            if (dx * dx + dy * dy <= r2) {
                return true;
            }
        }
    }
    return false;
}

// Tests the items as one rigid group, each moved round the centre by turn and widened by the
// margin. An empty list is clear.
bool HeadRoom::clearAt(const std::vector<RoomItem>& items, double turn) const {
    const double m = margin();
    for (const RoomItem& item : items) {
        if (touches(polar(QPointF(), item.angle + turn, item.distance), item.size + m)) {
            return false;
        }
    }
    return true;
}

// Angles are rounded to 3 decimals and the rest to 2, so items that differ by less share one
// cached result.
QString HeadRoom::itemsKey(const std::vector<RoomItem>& items, QChar separator) {
    QString key;
    for (size_t i = 0; i < items.size(); ++i) {
        if (i > 0) {
            key += separator;
        }
        key += QString::number(items[i].angle, 'f', 3) + QLatin1Char(',') +
               QString::number(items[i].distance, 'f', 2) + QLatin1Char(',') +
               QString::number(items[i].size, 'f', 2);
    }
    return key;
}

// Tries 0, then 0.01, −0.01, 0.02 and so on up to 3.2 rad, just past half a turn, so both ways
// together cover the circle. The smallest turn wins, and the positive one on a tie. The result is
// 0 also when nothing is clear, so 0 does not prove the place is free.
double HeadRoom::clearTurn(const std::vector<RoomItem>& items) {
    if (isEmpty()) {
        return 0;
    }
    const QString key = itemsKey(items, QLatin1Char(';'));
    if (auto it = turnCache_.find(key); it != turnCache_.end()) {
        return it.value();
    }
    double result = 0;
    for (int step = 0; step <= 320; ++step) {
        const double up = step * 0.01;
        if (clearAt(items, up)) {
            result = up;
            break;
        }
        if (step > 0 && clearAt(items, -up)) {
            result = -up;
            break;
        }
    }
    // The cache is dropped whole once it grows past its limit, which costs only a new search.
    if (turnCache_.size() > 256) {
        turnCache_.clear();
    }
    turnCache_[key] = result;
    return result;
}

// Works in two stages. Each cluster is first turned as one body; only if that makes groups from
// different clusters collide are the groups then moved apart, each within the range that is clear
// for it.
std::vector<double> HeadRoom::clearTurns(const std::vector<std::vector<RoomItem>>& groups,
                                         const std::vector<int>& cluster) {
    const size_t n = groups.size();
    if (isEmpty() || n == 0) {
        return std::vector<double>(n, 0.0);
    }
    std::vector<int> clusters(n);
    for (size_t i = 0; i < n; ++i) {
        // A group without an entry takes its own index as its cluster.
        clusters[i] = i < cluster.size() ? cluster[i] : int(i);
    }
    QString key;
    for (size_t i = 0; i < n; ++i) {
        if (i > 0) {
            key += QLatin1Char(';');
        }
        key += QString::number(clusters[i]) + QLatin1Char(':') + itemsKey(groups[i], QLatin1Char(','));
    }
    if (auto it = turnsCache_.find(key); it != turnsCache_.end()) {
        return it.value();
    }
    std::vector<double> turns(n, 0.0);
    std::vector<int> seen;
    for (size_t i = 0; i < n; ++i) {
        if (std::find(seen.begin(), seen.end(), clusters[i]) != seen.end()) {
            continue;
        }
        seen.push_back(clusters[i]);
        std::vector<RoomItem> all;
        for (size_t g = 0; g < n; ++g) {
            if (clusters[g] == clusters[i]) {
                all.insert(all.end(), groups[g].begin(), groups[g].end());
            }
        }
        const double turn = clearTurn(all);
        for (size_t g = 0; g < n; ++g) {
            if (clusters[g] == clusters[i]) {
                turns[g] = turn;
            }
        }
    }
    auto overlap = [&](size_t a, size_t b, double ta, double tb) {
        for (const RoomItem& x : groups[a]) {
            const QPointF px = polar(QPointF(), x.angle + ta, x.distance);
            for (const RoomItem& y : groups[b]) {
                const QPointF py = polar(QPointF(), y.angle + tb, y.distance);
                if (std::hypot(px.x() - py.x(), px.y() - py.y()) < x.size + y.size) {
                    return true;
                }
            }
        }
        return false;
    };
    bool conflict = false;
    for (size_t i = 0; i < n && !conflict; ++i) {
        for (size_t j = i + 1; j < n && !conflict; ++j) {
            // Groups that already overlap before any turn are meant to count as settled: only a
            // collision brought about by the turns starts the spreading.
            if (clusters[i] != clusters[j] && overlap(i, j, turns[i], turns[j]) && !overlap(i, j, 0, 0)) {
                conflict = true;
            }
        }
    }
    // The spreading measures each group from its first item, so an empty group rules it out.
    const bool spreadable =
        std::all_of(groups.begin(), groups.end(), [](const auto& g) { return !g.empty(); });
    if (conflict && spreadable) {
        std::vector<double> base(n);
        std::vector<double> low(n, 0.0);
        std::vector<double> high(n, 0.0);
        std::vector<double> lower(n);
        std::vector<double> upper(n);
        for (size_t g = 0; g < n; ++g) {
            base[g] = groups[g].front().angle;
            for (const RoomItem& item : groups[g]) {
                // Half the angle the item covers seen from the centre: size 10 at distance 100
                // gives about 0.1 rad. An item that reaches the centre has no such angle and gets
                // a quarter turn.
                const double h = item.distance <= item.size ? M_PI / 2 : std::asin(item.size / item.distance);
                const double w = wrapPi(item.angle - base[g]);
                low[g] = std::min(low[g], w - h);
                high[g] = std::max(high[g], w + h);
            }
            lower[g] = upper[g] = turns[g];
            // Walks both ways in steps of 0.01 until blocked or half a turn away. If the turn
            // found is not clear itself, the range stays a single point and the group cannot move.
            if (clearAt(groups[g], turns[g])) {
                while (upper[g] - turns[g] < M_PI && clearAt(groups[g], upper[g] + 0.01)) {
                    upper[g] += 0.01;
                }
                while (turns[g] - lower[g] < M_PI && clearAt(groups[g], lower[g] - 0.01)) {
                    lower[g] -= 0.01;
                }
            }
        }
        std::vector<size_t> order(n);
        std::iota(order.begin(), order.end(), size_t(0));
        auto at = [&](size_t g) { return modTwoPi(base[g] + turns[g]); };
        std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return at(a) < at(b); });
        // Cuts the circle at its widest gap, so the groups can be handled as a line. For
        // directions 0.2, 1 and 5 the widest gap is between 1 and 5, and the order becomes 5, 0.2,
        // 1.
        size_t start = 0;
        double widest = -1;
        for (size_t i = 0; i < n; ++i) {
            const double gap =
                i + 1 < n ? at(order[i + 1]) - at(order[i]) : at(order[0]) + kTwoPi - at(order[i]);
            if (gap > widest) {
                widest = gap;
                start = (i + 1) % n;
            }
        }
        std::rotate(order.begin(), order.begin() + long(start), order.end());
        std::vector<double> p(n);
        p[order[0]] = at(order[0]);
        for (size_t i = 1; i < n; ++i) {
            const double previous = p[order[i - 1]];
            // Lays the directions out without the jump at a full turn: 5, 0.2, 1 become about 5,
            // 6.48, 7.28, so plain subtraction gives the distance between neighbours.
            p[order[i]] = previous + modTwoPi(at(order[i]) - previous);
        }
        std::vector<double> required(n, 0.0);  // between order[i] and order[i + 1]
        for (size_t i = 0; i + 1 < n; ++i) {
            const size_t c = order[i];
            const size_t d = order[i + 1];
            // Where one group ends and the next begins, plus about one unit of length at the first
            // item's distance. It is capped at the spacing the two had before any turn, so groups
            // that were laid out close are not forced wider.
            double g = high[c] - low[d] + 1 / groups[c].front().distance;
            const double rest = modTwoPi(base[d] - base[c]);
            if (rest < g) {
                g = rest;
            }
            required[i] = g;
        }
        // Turns a position back into a turn, taking of all equal angles the one nearest the turn
        // found first.
        auto implied = [&](size_t g) { return turns[g] + wrapPi(p[g] - turns[g] - base[g]); };
        // Each pair that is too close shares the shortfall equally, then every group is pulled
        // back into its clear range. If one is held there, later passes push the other further.
        // The limit on passes ends it when there is not room for all.
        for (int pass = 0; pass < 400; ++pass) {
            double worst = 0;
            for (size_t i = 0; i + 1 < n; ++i) {
                const size_t c = order[i];
                const size_t d = order[i + 1];
                const double deficit = required[i] - (p[d] - p[c]);
                if (deficit > 1e-4) {
                    p[c] -= deficit / 2;
                    p[d] += deficit / 2;
                    worst = std::max(worst, deficit);
                }
            }
            for (size_t g = 0; g < n; ++g) {
                const double t = implied(g);
                const double clamped = std::clamp(t, lower[g], upper[g]);
                p[g] += clamped - t;
            }
            if (worst <= 1e-4) {
                break;
            }
        }
        for (size_t g = 0; g < n; ++g) {
            // The ranges have the last word: a group may stay too close to a neighbour but does
            // not leave the stretch found for it.
            turns[g] = std::clamp(implied(g), lower[g], upper[g]);
        }
    }
    if (turnsCache_.size() > 64) {
        turnsCache_.clear();
    }
    turnsCache_[key] = turns;
    return turns;
}

// Shares the items out over the free directions only, in proportion, so a blocked stretch closes
// up instead of swallowing items. With nothing in the way, or no free direction at all, they stand
// evenly, half a step from start: four items begin at an eighth of a turn.
std::vector<double> HeadRoom::spreadClear(int count, double start, double distance, double size) const {
    std::vector<double> even(size_t(std::max(0, count)));
    for (int i = 0; i < count; ++i) {
        even[size_t(i)] = start + (i + 0.5) / count * kTwoPi;
    }
    if (isEmpty() || count <= 0) {
        return even;
    }
    const double m = margin();
    // One entry for each quarter of a degree.
    std::vector<char> free(1440);
    int freeCount = 0;
    for (int k = 0; k < 1440; ++k) {
        const double a = start + k / 1440.0 * kTwoPi;
        free[size_t(k)] = touches(polar(QPointF(), a, distance), size + m) ? 0 : 1;
        freeCount += free[size_t(k)];
    }
    if (freeCount == 0) {
        return even;
    }
    std::vector<double> out = even;
    int item = 0;
    int rank = 0;
    for (int k = 0; k < 1440 && item < count; ++k) {
        if (!free[size_t(k)]) {
            continue;
        }
        ++rank;
        // Item i takes the free step at (i + 0.5) / count of all free ones: with 720 free and two
        // items, the 181st and the 541st. It is a loop because several items can fall on one step
        // when there are fewer free steps than items.
        while (item < count && rank > (item + 0.5) * freeCount / count) {
            out[size_t(item)] = start + k / 1440.0 * kTwoPi;
            ++item;
        }
    }
    return out;
}

}  // namespace zt::cosmetics
