/*
 * Draws prismatic arcs from meshes prepared around the origin, so moving, turning and pulsing them
 * needs no new geometry. paintFront rebuilds the meshes when the radius differs from the prepared
 * one, picks one by brightness level for each arc and places it with a canvas transform. Build and
 * paint share the static size formulas, which keeps each glint on its arc's centre line. Glints
 * are gathered after the arcs and flushed last, so they lie on top.
 */
#include "core/cosmetics/refraction.h"

#include <algorithm>
#include <cmath>

#include "core/cosmetics/cosmetic_art.h"
#include "libs/canvas/canvas.h"

namespace zt::cosmetics {

using canvas::Color;

namespace {

struct Row {
    double offset;
    Color colour;
    bool edge;  // transparent
};

// Offsets count in half-widths, from the outer edge (1) to the inner edge (-1). The edge rows
// repeat their neighbour's colour at zero alpha, so the band fades out without a change of hue.
// The index arithmetic in build relies on there being seven rows.
constexpr Row kRows[7] = {
    {1.0, 0xFFF27BC6, true},  {0.72, 0xFFF27BC6, false},  {0.38, 0xFFF5B54E, false},
    {0.0, 0xFF4ED6A0, false}, {-0.38, 0xFF4CC2F2, false}, {-0.72, 0xFF9A82FF, false},
    {-1.0, 0xFF9A82FF, true},
};

double growthOf(double r) {
    return std::clamp((r - 20) / 20, 0.0, 1.0);
}

}  // namespace

RefractionEffect::RefractionEffect() : mesh_(fillPaint()) {
    mesh_.color = Color(0xFFFFFFFF);
}

int RefractionEffect::arcsFor(double r) {
    return r >= 36 ? 2 : 1;
}

double RefractionEffect::spanFor(double r) {
    return 0.95 + 0.5 * growthOf(r);
}

double RefractionEffect::ringFor(double r) {
    return 1.36 * r + 1.5;
}

double RefractionEffect::halfFor(double r) {
    return std::max(0.085 * r, 2.2);
}

int RefractionEffect::segmentsFor(double r) {
    return int(std::round(20 * growthOf(r) + 24));
}

// The level swings once every 9 s, the second arc 2.1 rad ahead of the first. At t 1.6 arc 0 has a
// sine of about 0.90, so 11 × 0.95 ≈ 10.4 rounds to level 10.
int RefractionEffect::levelAt(int arc, double t) {
    const double omega = 2 * M_PI * t;
    const long level = std::lround(11 * (0.5 + 0.5 * std::sin(2.1 * arc + omega / 9)));
    return int(std::clamp(level, 0L, 11L));
}

void RefractionEffect::build(double r) {
    prepared_ = r;
    released_ += int(meshes_.size());
    meshes_.clear();
    arcs_ = arcsFor(r);
    span_ = spanFor(r);
    ring_ = ringFor(r);
    glintSize_ = std::max(0.13 * r, 2.2);
    const double h = halfFor(r);
    const double q = growthOf(r);
    const int n = segmentsFor(r);

    std::vector<float> positions;
    std::vector<double> alphas;
    positions.reserve(std::size_t(2 * 7 * (n + 1)));
    alphas.reserve(std::size_t(7 * (n + 1)));
    for (int j = 0; j <= n; ++j) {
        const double w = std::sin(M_PI * j / n);
        // A sine rounded to just below zero would make the fractional power NaN, hence the max.
        const double fall = w == 1 ? 1 : std::pow(std::max(w, 0.0), 1.4);
        const double a = (double(j) / n - 0.5) * span_;
        for (const Row& row : kRows) {
            const double rho = ring_ + (0.3 + 0.7 * w) * h * row.offset;
            positions.push_back(float(rho * std::cos(a)));
            positions.push_back(float(rho * std::sin(a)));
            alphas.push_back(row.edge ? 0 : fall * (0.8 + 0.12 * q));
        }
    }
    std::vector<quint16> indices;
    indices.reserve(std::size_t(36 * n));
    for (int j = 0; j < n; ++j) {
        for (int l = 0; l < 6; ++l) {
            const int e = 7 * j + l;
            for (int v : {e, e + 7, e + 1, e + 7, e + 8, e + 1}) {
                indices.push_back(quint16(v));
            }
        }
    }
    std::vector<qint32> colours(alphas.size());
    for (int m = 0; m < kLevels; ++m) {
        // Level 0 keeps half the alpha and level 11 all of it; the divisor is kLevels − 1 and has
        // to change with it.
        const double strength = 0.5 + 0.5 * m / 11.0;
        for (std::size_t v = 0; v < alphas.size(); ++v) {
            const int alpha = int(std::clamp(std::lround(alphas[v] * strength * 255), 0L, 255L));
            colours[v] = packed(kRows[v % 7].colour.withAlpha(alpha));
        }
        meshes_.push_back(
            canvas::Vertices::raw(canvas::VertexMode::Triangles, positions, {}, colours, indices));
        ++built_;
    }
}

void RefractionEffect::paintFront(canvas::Canvas& canvas, QPointF c, double r, double t) {
    if (r != prepared_) {
        build(r);
    }
    const double omega = 2 * M_PI * t;
    const double beta = omega / 18 - 2.35;
    for (int i = 0; i < arcs_; ++i) {
        canvas.save();
        canvas.translate(c.x(), c.y());
        canvas.rotate(i * M_PI + beta);
        canvas.drawVertices(meshes_[std::size_t(levelAt(i, t))], canvas::BlendMode::Modulate, mesh_);
        canvas.restore();
    }
    for (int i = 0; i < arcs_; ++i) {
        const double g = 0.35 + 0.65 * bump(frac(0.5 * i + t / 3.6));
        const QPointF p = polar(c, i * M_PI + beta + 0.12 * spanFor(r), ringFor(r));
        glints_.add(canvas, p, glintSize_ * g, g, 0.3 * t);
    }
    glints_.flush(canvas);
}

}  // namespace zt::cosmetics
