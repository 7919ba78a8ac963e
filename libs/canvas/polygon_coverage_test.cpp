#include "libs/canvas/polygon_coverage.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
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

// Coverages taken together give each the bytes it gives taken alone, in groups of four and
// what is left (one to six at once), over every block and over a few, and leave the rows clear.
TEST(PolygonCoverage, CoveragesTakenTogetherGiveTheBytesOfEachTakenAlone) {
    std::mt19937 random(20270103u);
    const QSize box(37, 9);
    constexpr int kWords = (37 + 2 + PolygonCoverage::kBlock * 32 - 1) / (PolygonCoverage::kBlock * 32);
    for (int count = 1; count <= 6; ++count) {
        for (bool every : {true, false}) {
            SCOPED_TRACE(testing::Message()
                         << count << " coverages, " << (every ? "every block" : "some blocks"));
            std::vector<PolygonCoverage> together(static_cast<size_t>(count));
            for (PolygonCoverage& coverage : together) {
                coverage.reset(box);
                std::vector<QPointF> polygon;
                for (int i = 0; i < 12; ++i) {
                    const double turn = 2 * M_PI * i / 12;
                    const double r = 0.2 + 0.3 * double(random() % 1000) / 1000;
                    // Past the box's right edge at times: the cells beyond the last column.
                    polygon.emplace_back(18.5 + 1.1 * r * 37 * std::cos(turn), 4.5 + r * 9 * std::sin(turn));
                }
                coverage.add(polygon);
            }
            std::vector<PolygonCoverage> alone = together;
            std::vector<PolygonCoverage*> pointers;
            std::vector<std::vector<quint8>> rows(static_cast<size_t>(count), std::vector<quint8>(37, 7));
            std::vector<quint8*> outs;
            for (int k = 0; k < count; ++k) {
                pointers.push_back(&together[size_t(k)]);
                outs.push_back(rows[size_t(k)].data());
            }
            std::vector<std::vector<quint8>> singles = rows;
            for (int y = 0; y < box.height(); ++y) {
                std::array<quint32, kWords> blocks{};
                for (quint32& word : blocks) {
                    word = every ? ~0u : quint32(random());
                }
                PolygonCoverage::takeBlocks(pointers, y, outs.data(), blocks.data());
                for (int k = 0; k < count; ++k) {
                    alone[size_t(k)].takeBlocks(y, singles[size_t(k)].data(), blocks.data());
                    EXPECT_EQ(rows[size_t(k)], singles[size_t(k)]) << "row " << y << " coverage " << k;
                }
            }
            // Every block taken leaves nothing behind.
            if (every) {
                for (PolygonCoverage& coverage : together) {
                    EXPECT_EQ(rowsOf(coverage), std::vector<std::vector<int>>(9, std::vector<int>(37, 0)));
                }
            }
        }
    }
}

}  // namespace
}  // namespace zt::canvas
