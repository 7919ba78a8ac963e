// Test-only: the smoke tests run one case per registered art, so CTest can split them across shards
// and a failure names the painter that broke.

#pragma once

#include <gtest/gtest.h>

#include <QString>
#include <cmath>
#include <ostream>
#include <string>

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

// The entries of a registry with its probe appended, for INSTANTIATE_TEST_SUITE_P.
template <class Entry>
std::vector<Entry> withProbe(std::vector<Entry> entries, Entry probe) {
    entries.push_back(std::move(probe));
    return entries;
}

}  // namespace zt::cosmetics::review
