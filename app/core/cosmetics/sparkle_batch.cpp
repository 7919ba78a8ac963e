#include "core/cosmetics/sparkle_batch.h"

#include <algorithm>
#include <cmath>

#include "core/cosmetics/cosmetic_art.h"

namespace zt::cosmetics {

using canvas::Color;

const std::array<QPointF, 32>& SparkleBatch::outline() {
    static const std::array<QPointF, 32> points = [] {
        const QPointF tips[4] = {{0, -1}, {1, 0}, {0, 1}, {-1, 0}};
        const QPointF controls[4] = {{0.077, -0.077}, {0.077, 0.077}, {-0.077, 0.077}, {-0.077, -0.077}};
        std::array<QPointF, 32> out{};
        for (int q = 0; q < 4; ++q) {
            const QPointF p = tips[q];
            const QPointF c = controls[q];
            const QPointF n = tips[(q + 1) % 4];
            for (int j = 0; j < 8; ++j) {
                const double s = j / 8.0;
                out[size_t(8 * q + j)] = (1 - s) * (1 - s) * p + 2 * s * (1 - s) * c + s * s * n;
            }
        }
        return out;
    }();
    return points;
}

const std::array<QPointF, 32>& SparkleBatch::normals() {
    static const std::array<QPointF, 32> normals = [] {
        const auto& o = outline();
        std::array<QPointF, 32> out{};
        for (int k = 0; k < 32; ++k) {
            const QPointF d = o[size_t((k + 1) % 32)] - o[size_t((k + 31) % 32)];
            const double len = std::hypot(d.x(), d.y());
            out[size_t(k)] = QPointF(d.y(), -d.x()) / len;
        }
        return out;
    }();
    return normals;
}

SparkleBatch::SparkleBatch() {
    paint_.color = 0xFFFFFFFFu;
}

void SparkleBatch::room(int sparkles) {
    const int capacity = int(colors_.size() / kVertices);
    if (capacity >= sparkles) {
        return;
    }
    const int next = std::clamp(std::max(sparkles, capacity * 2), 16, kMaxSparkles);
    positions_.resize(size_t(next) * kVertices * 2);
    colors_.resize(size_t(next) * kVertices);
    indices_.resize(size_t(next) * kIndices);
    for (int s = 0; s < next; ++s) {
        const int b = kVertices * s;
        std::uint16_t* ix = &indices_[size_t(s) * kIndices];
        for (int k = 0; k < 32; ++k) {
            const int k1 = (k + 1) % 32;
            const std::uint16_t tri[9] = {
                std::uint16_t(b),         std::uint16_t(b + 1 + k),   std::uint16_t(b + 1 + k1),
                std::uint16_t(b + 1 + k), std::uint16_t(b + 33 + k1), std::uint16_t(b + 1 + k1),
                std::uint16_t(b + 1 + k), std::uint16_t(b + 33 + k),  std::uint16_t(b + 33 + k1)};
            std::copy(tri, tri + 9, ix + 9 * k);
        }
    }
}

void SparkleBatch::add(QPointF centre, double angle, double size, Color color, double feather) {
    if (color.alpha() <= 0.002 * 255 || size <= 0 || count_ >= kMaxSparkles) {
        return;
    }
    double a = color.opacity();
    const double e = std::max(size, 5 * feather);
    if (size < e) {
        a *= (size / e) * (size / e);
    }
    room(count_ + 1);
    const double c = std::cos(angle);
    const double s = std::sin(angle);
    const quint32 rgb = color.argb & 0x00FFFFFFu;
    const auto full = std::int32_t((quint32(alphaOf(a)) << 24) | rgb);
    const auto clear = std::int32_t(rgb);
    const int b = kVertices * count_;
    float* pos = &positions_[size_t(b) * 2];
    std::int32_t* col = &colors_[size_t(b)];
    auto put = [&](int v, double x, double y, std::int32_t colour) {
        pos[2 * v] = float(centre.x() + x * c - y * s);
        pos[2 * v + 1] = float(centre.y() + x * s + y * c);
        col[v] = colour;
    };
    put(0, 0, 0, full);
    const auto& outlinePoints = outline();
    const auto& outlineNormals = normals();
    for (int k = 0; k < 32; ++k) {
        const QPointF p = outlinePoints[size_t(k)] * e;
        const QPointF n = outlineNormals[size_t(k)];
        const double t = std::min(feather, 0.9 * std::min(std::abs(p.x()), std::abs(p.y())));
        std::int32_t inner = full;
        if (t != feather) {
            const int alpha = int(2 * a * t / (t + feather) * 255 + 0.5);
            inner = std::int32_t((quint32(std::clamp(alpha, 0, 255)) << 24) | rgb);
        }
        put(1 + k, p.x() - n.x() * t, p.y() - n.y() * t, inner);
        put(33 + k, p.x() + n.x() * feather, p.y() + n.y() * feather, clear);
    }
    ++count_;
}

void SparkleBatch::flush(canvas::Canvas& canvas) {
    if (count_ == 0) {
        return;
    }
    const size_t n = size_t(count_);
    paint_.blendMode = canvas::BlendMode::SrcOver;
    const canvas::Vertices vertices = canvas::Vertices::raw(
        canvas::VertexMode::Triangles, std::span<const float>(positions_.data(), n * kVertices * 2), {},
        std::span<const qint32>(reinterpret_cast<const qint32*>(colors_.data()), n * kVertices),
        std::span<const quint16>(indices_.data(), n * kIndices));
    canvas.drawVertices(vertices, canvas::BlendMode::Modulate, paint_);
    count_ = 0;
}

PrismGlints::PrismGlints() : glint_(fillPaint()) {
    glint_.shader =
        canvas::Shader::radial(QPointF(0, 0), 1, {0xBFFFFFFFu, 0x40C8E1FFu, 0x00FFFFFFu}, {0, 0.4, 1});
}

void PrismGlints::add(canvas::Canvas& canvas, QPointF centre, double size, double alpha, double angle) {
    if (alpha < 0.02 || size < 0.3) {
        return;
    }
    glint_.color = Color(0xFFFFFFFFu).withOpacity(alpha);
    canvas.save();
    canvas.translate(centre.x(), centre.y());
    canvas.scale(1.3 * size);
    canvas.drawCircle(QPointF(0, 0), 1, glint_);
    canvas.restore();
    sparkles_.add(centre, angle, 1.18 * size, Color(0xFF7896EBu).withOpacity(0.55 * alpha), 0.5);
    sparkles_.add(centre, angle, size, Color(0xFFFFFFFFu).withOpacity(alpha), 0.35);
}

void PrismGlints::flush(canvas::Canvas& canvas) {
    sparkles_.flush(canvas);
}

}  // namespace zt::cosmetics
