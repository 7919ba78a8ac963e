#include "libs/canvas/polygon_coverage.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

namespace zt::canvas {
namespace {

std::vector<std::vector<int>> rowsOf(PolygonCoverage& coverage, bool evenOdd = false) {
    const QSize box = coverage.box();
    std::vector<std::vector<int>> rows;
    std::vector<quint8> row(size_t(box.width()));
    for (int y = 0; y < box.height(); ++y) {
        coverage.takeRow(y, row.data(), evenOdd);
        rows.emplace_back(row.begin(), row.end());
    }
    return rows;
}

TEST(PolygonCoverage, CoversThePixelsByArea) {
    struct Case {
        const char* name;
        std::vector<QPointF> polygon;
        std::vector<std::vector<int>> rows;
    };
    const std::vector<Case> cases = {
        {"square on whole pixels",
         {{1, 1}, {3, 1}, {3, 3}, {1, 3}},
         {{0, 0, 0, 0}, {0, 255, 255, 0}, {0, 255, 255, 0}, {0, 0, 0, 0}}},
        {"square on half pixels",
         {{0.5, 0.5}, {2.5, 0.5}, {2.5, 2.5}, {0.5, 2.5}},
         {{64, 128, 64, 0}, {128, 255, 128, 0}, {64, 128, 64, 0}, {0, 0, 0, 0}}},
        {"the same turned the other way",
         {{0.5, 0.5}, {0.5, 2.5}, {2.5, 2.5}, {2.5, 0.5}},
         {{64, 128, 64, 0}, {128, 255, 128, 0}, {64, 128, 64, 0}, {0, 0, 0, 0}}},
        {"triangle down a diagonal",
         {{0, 0}, {4, 0}, {4, 4}},
         {{128, 255, 255, 255}, {0, 128, 255, 255}, {0, 0, 128, 255}, {0, 0, 0, 128}}},
        {"left of the box counts at its edge, above it is cut",
         {{-2, -1}, {2, -1}, {2, 2}, {-2, 2}},
         {{255, 255, 0, 0}, {255, 255, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PolygonCoverage coverage;
        coverage.reset(QSize(4, 4));
        coverage.add(c.polygon);
        EXPECT_EQ(rowsOf(coverage), c.rows);
        // Taking a row clears it for the next polygons.
        EXPECT_EQ(rowsOf(coverage), std::vector<std::vector<int>>(4, std::vector<int>(4, 0)));
    }
}

TEST(PolygonCoverage, EvenOddLeavesTheTwiceTurnedMiddleClear) {
    PolygonCoverage coverage;
    coverage.reset(QSize(5, 1));
    // Two squares turned the same way, one inside the other.
    coverage.add(std::vector<QPointF>{{0, 0}, {5, 0}, {5, 1}, {0, 1}});
    coverage.add(std::vector<QPointF>{{1.5, 0}, {3.5, 0}, {3.5, 1}, {1.5, 1}});
    EXPECT_EQ(rowsOf(coverage, true), (std::vector<std::vector<int>>{{255, 128, 0, 128, 255}}));
}

// Small outlines on the 64ths of a pixel, like the leaves, glyphs and petals the painters fill
// at every frame: the coverage bytes and reaches of each kind hashed. The values are those the
// edge-by-edge walk gave; a faster walk must give the same bytes.
TEST(PolygonCoverage, SmallOutlinesGiveTheBytesTheyAlwaysGave) {
    std::mt19937 random(20261231u);
    PolygonCoverage coverage;
    std::vector<quint8> row;
    // Inside the box; crossing its edges; a three-turn star filled even-odd.
    std::uint64_t hash[3] = {1469598103934665603ull, 1469598103934665603ull, 1469598103934665603ull};
    for (int shape = 0; shape < 600; ++shape) {
        const int kind = shape % 3;
        const int w = 3 + int(random() % 14), h = 3 + int(random() % 14);
        coverage.reset(QSize(w, h));
        row.assign(size_t(w), 0);
        const int points = 8 + int(random() % 72);
        const double grow = kind == 1 ? 0.75 : 0.45;
        std::vector<QPointF> polygon;
        for (int i = 0; i < points; ++i) {
            const double turn = (kind == 2 ? 3.0 : 1.0) * 2 * M_PI * i / points;
            const double r = grow * (0.6 + 0.4 * double(random() % 1000) / 1000);
            double x = w / 2.0 + r * w * std::cos(turn), y = h / 2.0 + r * h * std::sin(turn);
            x = std::round(x * 64) / 64;
            y = std::round(y * 64) / 64;
            if (kind == 0) {
                x = std::clamp(x, 0.0, w - 1.0 / 64);
                y = std::clamp(y, 0.0, double(h));
            }
            polygon.emplace_back(x, y);
        }
        coverage.add(polygon);
        for (int y = 0; y < h; ++y) {
            const auto [first, end] = coverage.reach(y);
            coverage.takeRow(y, row.data(), kind == 2);
            std::uint64_t& value = hash[kind];
            for (quint8 v : row) {
                value = (value ^ v) * 1099511628211ull;
            }
            value = (value ^ std::uint64_t(first * 4099 + end)) * 1099511628211ull;
        }
    }
    EXPECT_EQ(hash[0], 0xfff8c3f77366e7d1ull);
    EXPECT_EQ(hash[1], 0x81681ff62c90e620ull);
    EXPECT_EQ(hash[2], 0x817d3be545029773ull);
}

}  // namespace
}  // namespace zt::canvas
