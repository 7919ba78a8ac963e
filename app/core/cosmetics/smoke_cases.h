// Test-only: the smoke tests run one case per registered art and size of its table, so CTest can
// split them evenly across shards (one art at every size is over a minute for the slowest painters,
// which left one shard running long after the others) and a failure names the painter that broke.

#pragma once

#include <gtest/gtest.h>

#include <QImage>
#include <QRectF>
#include <QString>
#include <algorithm>
#include <cmath>
#include <ostream>
#include <string>
#include <tuple>
#include <vector>

#include "libs/canvas/call_log_canvas.h"

namespace zt::cosmetics::review {

// gtest prints a parameter it cannot read as raw bytes; a reviewed entry reads as its id.
template <class Entry>
requires requires(const Entry& e) {
    e.id;
    e.make;
}
void PrintTo(const Entry& entry, std::ostream* os) {
    *os << entry.id.toStdString();
}

// "border.gold" → "border_gold": case names may hold letters, digits and underscores only.
struct CaseName {
    template <class Entry>
    std::string operator()(const ::testing::TestParamInfo<Entry>& info) const {
        std::string name = info.param.id.toStdString();
        for (char& ch : name) {
            if (!std::isalnum(static_cast<unsigned char>(ch))) {
                ch = '_';
            }
        }
        return name;
    }
};

// The first logged call whose geometry holds a NaN or an infinity (its name, " vertex" added for a
// mesh point), or empty.
inline QString badGeometryOf(const canvas::CallLogCanvas& log) {
    const auto finiteTransform = [](const QTransform& m) {
        return std::isfinite(m.m11()) && std::isfinite(m.m12()) && std::isfinite(m.m21()) &&
               std::isfinite(m.m22()) && std::isfinite(m.dx()) && std::isfinite(m.dy());
    };
    const auto finiteRect = [](const QRectF& r) {
        return std::isfinite(r.x()) && std::isfinite(r.y()) && std::isfinite(r.width()) &&
               std::isfinite(r.height());
    };
    for (const canvas::CanvasCall& call : log.calls()) {
        if (!finiteTransform(call.transform) || !finiteRect(call.bounds) ||
            !std::isfinite(call.strokeWidth) || !std::isfinite(call.blurSigma)) {
            return call.name;
        }
        if (call.vertices) {
            for (const QPointF& p : call.vertices->positions()) {
                if (!std::isfinite(p.x()) || !std::isfinite(p.y())) {
                    return call.name + QStringLiteral(" vertex");
                }
            }
        }
    }
    return {};
}

// How far the visible pixels (alpha above 8/255) of `image` reach beyond `box`, each pixel counted at
// its centre: 0 when they all lie inside.
inline double reachBeyond(const QImage& image, const QRectF& box) {
    double worst = 0;
    for (int y = 0; y < image.height(); ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            if (qAlpha(row[x]) <= 8) {
                continue;
            }
            const double px = x + 0.5, py = y + 0.5;
            const double dx = std::max({box.left() - px, px - box.right(), 0.0});
            const double dy = std::max({box.top() - py, py - box.bottom(), 0.0});
            worst = std::max(worst, std::max(dx, dy));
        }
    }
    return worst;
}

// One art at one size of its table: the entry and the size's index.
template <class Entry>
using SizedCase = std::tuple<Entry, int>;

// The cases of every entry at each of `sizes` sizes, for INSTANTIATE_TEST_SUITE_P.
template <class Entry>
auto everySize(std::vector<Entry> entries, int sizes) {
    return ::testing::Combine(::testing::ValuesIn(std::move(entries)), ::testing::Range(0, sizes));
}

// "border.gold" at size 2 → "border_gold_2".
struct SizedCaseName {
    template <class Entry>
    std::string operator()(const ::testing::TestParamInfo<SizedCase<Entry>>& info) const {
        const ::testing::TestParamInfo<Entry> entry(std::get<0>(info.param), info.index);
        return CaseName()(entry) + "_" + std::to_string(std::get<1>(info.param));
    }
};

// The entries of a registry with its probe appended, for INSTANTIATE_TEST_SUITE_P.
template <class Entry>
std::vector<Entry> withProbe(std::vector<Entry> entries, Entry probe) {
    entries.push_back(std::move(probe));
    return entries;
}

}  // namespace zt::cosmetics::review
