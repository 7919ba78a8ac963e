#include "core/cosmetics/sparkle_batch.h"

#include <QTransform>
#include <algorithm>
#include <array>
#include <cmath>
#include <functional>

#include "core/cosmetics/cosmetic_art.h"
#include "libs/canvas/raster_canvas.h"
#include "libs/canvas/rasterizer.h"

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

namespace {

double cross(QPointF a, QPointF b) {
    return a.x() * b.y() - a.y() * b.x();
}

// The triangle (a, b, c) as weightsIn takes it.
template <class Triangle>
Triangle triangleOf(QPointF a, QPointF b, QPointF c) {
    return Triangle{b, c, c - b, a - c, cross(b - a, c - a)};
}

// p's weights in a triangle, when it lies inside or on an edge (within rounding).
template <class Triangle>
[[gnu::always_inline]] inline bool weightsIn(const Triangle& t, QPointF p, double w[3]) {
    if (t.area == 0) {
        return false;  // drawn as nothing
    }
    w[0] = cross(t.cb, p - t.b) / t.area;
    w[1] = cross(t.ac, p - t.c) / t.area;
    w[2] = 1 - w[0] - w[1];
    constexpr double kEdge = -1e-9;
    return w[0] >= kEdge && w[1] >= kEdge && w[2] >= kEdge;
}

// The wedge k (0..31) between the rays from the centre to corners k and k + 1 that holds point d (from
// the centre), for corners that turn one way round it: the quarter between the rays to two tips, then
// three halvings.
[[gnu::always_inline]] inline int wedgeIn(const std::array<QPointF, 32>& corners, QPointF d) {
    const double c0 = cross(corners[0], d), c8 = cross(corners[8], d), c16 = cross(corners[16], d),
                 c24 = cross(corners[24], d);
    const int q = c0 >= 0 && c8 < 0 ? 0 : c8 >= 0 && c16 < 0 ? 1 : c16 >= 0 && c24 < 0 ? 2 : 3;
    int w = 8 * q;
    for (int step = 4; step >= 1; step /= 2) {
        if (cross(corners[size_t(w + step)], d) >= 0) {
            w += step;
        }
    }
    return w;
}

// The same wedge, walked to from a wedge near it (the wedge between two rays is the one whose first
// ray d lies on or after and whose second it lies before); wedgeIn's search past a few steps.
[[gnu::always_inline]] inline int wedgeNear(const std::array<QPointF, 32>& corners, QPointF d, int w) {
    for (int steps = 0; steps < 4; ++steps) {
        if (cross(corners[size_t(w)], d) < 0) {
            w = (w + 31) & 31;
        } else if (cross(corners[size_t((w + 1) & 31)], d) >= 0) {
            w = (w + 1) & 31;
        } else {
            return w;
        }
    }
    return wedgeIn(corners, d);
}

}  // namespace

// A sparkle is some 40 pixels and 96 triangles: the rasteriser's set-up for each triangle costs far
// more than the pixels. Here each pixel of a sparkle finds its one triangle instead, and takes the
// colour the triangle interpolates there (its corners snapped as the rasteriser snaps them), blended
// with the canvas's arithmetic; sparkles are laid in the order they were added, as the batch's
// triangles are. The mesh is a fan from the centre to the inner ring within a band of quads out to the
// clear outer ring; no two of its triangles overlap (e ≥ 5 feathers keeps the outer ring from
// folding), and the corners of both rings turn one way round the centre. So a pixel beyond the outer
// ring is left after finding its wedge between two rays to outer corners (a quarter of the star by the
// rays to the tips, then three halvings) and one edge test; any other finds its wedge between rays to
// inner corners, then the fan's triangle of that wedge or the band's quads over it. False (nothing
// drawn) where the canvas is not a raster one under a plain scale and shift.
bool SparkleBatch::layByHand(canvas::Canvas& canvas) {
    auto* raster = dynamic_cast<canvas::RasterCanvas*>(&canvas);
    if (raster == nullptr) {
        return false;
    }
    const QTransform m = raster->pixelMatrix();
    if (m.type() > QTransform::TxScale || m.m11() != m.m22() || !(m.m11() > 0)) {
        return false;
    }
    const double scale = m.m11(), dx = m.dx(), dy = m.dy();
    const size_t n = size_t(count_) * kVertices;
    premul_.resize(n);
    shapes_.resize(size_t(count_));
    double left = 1e300, top = 1e300, right = -1e300, bottom = -1e300;
    const auto far2 = [](QPointF p) { return p.x() * p.x() + p.y() * p.y(); };
    for (int i = 0; i < count_; ++i) {
        Shape& shape = shapes_[size_t(i)];
        const size_t first = size_t(i) * kVertices;
        // As the rasteriser snaps them, to 1/256 of a pixel; false beyond its range.
        bool placed = true;
        const auto device = [&](size_t v) {
            canvas::FixedPoint fixed;
            placed = placed && canvas::snapToFixed(QPointF(scale * double(positions_[2 * v]) + dx,
                                                           scale * double(positions_[2 * v + 1]) + dy),
                                                   fixed);
            return QPointF(double(fixed.x) / 256, double(fixed.y) / 256);
        };
        shape.centre = device(first);
        shape.bounds = QRectF(shape.centre, shape.centre);
        for (int k = 0; k < 32; ++k) {
            const QPointF inner = device(first + 1 + size_t(k)), outer = device(first + 33 + size_t(k));
            if (!placed) {
                return false;
            }
            shape.rays[size_t(k)] = inner - shape.centre;
            shape.outer[size_t(k)] = outer - shape.centre;
            shape.bounds.setLeft(std::min(shape.bounds.left(), outer.x()));
            shape.bounds.setRight(std::max(shape.bounds.right(), outer.x()));
            shape.bounds.setTop(std::min(shape.bounds.top(), outer.y()));
            shape.bounds.setBottom(std::max(shape.bounds.bottom(), outer.y()));
        }
        left = std::min(left, shape.bounds.left());
        right = std::max(right, shape.bounds.right());
        top = std::min(top, shape.bounds.top());
        bottom = std::max(bottom, shape.bounds.bottom());
        // Each quad of the band reaches over the wedges between those of its corners (a triangle clear
        // of the centre spans the angles of its corners): per wedge, the quads that may hold its pixels.
        std::array<int, 32> outerWedge;
        shape.farthest = 0;
        for (int k = 0; k < 32; ++k) {
            // Near its inner corner's: walked to from there.
            const QPointF o = shape.outer[size_t(k)];
            int w = k;
            for (int steps = 0; steps < 32 && cross(shape.rays[size_t(w)], o) < 0; ++steps) {
                w = (w + 31) & 31;
            }
            for (int steps = 0; steps < 32 && cross(shape.rays[size_t((w + 1) & 31)], o) >= 0; ++steps) {
                w = (w + 1) & 31;
            }
            outerWedge[size_t(k)] = w;
            shape.farthest = std::max(shape.farthest, far2(shape.outer[size_t(k)]));
        }
        shape.quadCount.fill(0);
        for (int k = 0; k < 32; ++k) {
            const int k1 = (k + 1) & 31;
            const auto offset = [k](int w) { return ((w - k + 48) & 31) - 16; };
            const int a = offset(outerWedge[size_t(k)]), b = offset(outerWedge[size_t(k1)]);
            const int lo = std::min({0, a, b}), hi = std::max({1, a, b});
            for (int o = lo; o <= hi; ++o) {
                const size_t w = size_t((k + o) & 31);
                if (shape.quadCount[w] == kWedgeQuads) {
                    return false;  // never for the sparkles `add` makes: the mesh is drawn
                }
                shape.quads[w][size_t(shape.quadCount[w]++)] = std::int8_t(k);
            }
        }
        for (int k = 0; k < 32; ++k) {
            const size_t k0 = size_t(k), k1 = size_t((k + 1) & 31);
            const auto& rays = shape.rays;
            const auto& outer = shape.outer;
            shape.fan[k0] = triangleOf<Triangle>(QPointF(0, 0), rays[k0], rays[k1]);
            // The quad's triangles (inner k, outer k + 1, inner k + 1) and (inner k, outer k, outer
            // k + 1).
            shape.band[k0][0] = triangleOf<Triangle>(rays[k0], outer[k1], rays[k1]);
            shape.band[k0][1] = triangleOf<Triangle>(rays[k0], outer[k0], outer[k1]);
        }
        for (size_t v = first; v < first + 33; ++v) {  // the outer ring is clear
            premul_[v].lanes = canvas::lanesOf(canvas::Premul::fromColor(Color(quint32(colors_[v]))));
        }
    }
    const auto lay = [&](QImage& pixels, QPoint topLeft) {
        uchar* bits = pixels.bits();
        const qsizetype stride = pixels.bytesPerLine();
        for (int i = 0; i < count_; ++i) {
            const Shape& shape = shapes_[size_t(i)];
            const Colour* colour = &premul_[size_t(i) * kVertices];
            const auto& rays = shape.rays;
            const auto& outer = shape.outer;
            // Pixels whose centres lie within the outer ring's bounds.
            const int px0 = std::max(topLeft.x(), int(std::ceil(shape.bounds.left() - 0.5)));
            const int px1 =
                std::min(topLeft.x() + pixels.width() - 1, int(std::floor(shape.bounds.right() - 0.5)));
            const int py0 = std::max(topLeft.y(), int(std::ceil(shape.bounds.top() - 0.5)));
            const int py1 =
                std::min(topLeft.y() + pixels.height() - 1, int(std::floor(shape.bounds.bottom() - 0.5)));
            for (int y = py0; y <= py1; ++y) {
                // Only the pixels within a pixel of the farthest corner's circle on this row are tried.
                const double across = y + 0.5 - shape.centre.y();
                const double room = shape.farthest - across * across;
                if (room < 0) {
                    continue;
                }
                const double half = std::sqrt(room);
                const int rx0 = std::max(px0, int(std::floor(shape.centre.x() - half - 0.5)) - 1);
                const int rx1 = std::min(px1, int(std::ceil(shape.centre.x() + half - 0.5)) + 1);
                auto* row = reinterpret_cast<QRgb*>(bits + stride * (y - topLeft.y())) - topLeft.x();
                for (int x = rx0; x <= rx1; ++x) {
                    const QPointF d(x + 0.5 - shape.centre.x(), y + 0.5 - shape.centre.y());
                    if (far2(d) > shape.farthest) {
                        continue;
                    }
                    // Beyond the outer ring (whose corners also turn one way round the centre) the
                    // sparkle is clear.
                    const int m = wedgeIn(outer, d);
                    const QPointF edge = outer[size_t((m + 1) & 31)] - outer[size_t(m)];
                    if (cross(edge, d - outer[size_t(m)]) < 0) {
                        continue;
                    }
                    const int w = wedgeNear(rays, d, m);
                    double weights[3];
                    canvas::Lanes value{0, 0, 0, 0};
                    const int w1 = (w + 1) & 31;
                    if (weightsIn(shape.fan[size_t(w)], d, weights)) {
                        value = colour[0].lanes * float(weights[0]) +
                                colour[1 + w].lanes * float(weights[1]) +
                                colour[1 + w1].lanes * float(weights[2]);
                    } else {
                        bool found = false;
                        for (int j = 0; j < shape.quadCount[size_t(w)] && !found; ++j) {
                            const int k = shape.quads[size_t(w)][size_t(j)];
                            const int k1 = (k + 1) & 31;
                            const auto& band = shape.band[size_t(k)];
                            // The outer ring is clear.
                            if (weightsIn(band[0], d, weights)) {
                                value = colour[1 + k].lanes * float(weights[0]) +
                                        colour[1 + k1].lanes * float(weights[2]);
                                found = true;
                            } else if (weightsIn(band[1], d, weights)) {
                                value = colour[1 + k].lanes * float(weights[0]);
                                found = true;
                            }
                        }
                        if (!found) {
                            continue;
                        }
                    }
                    QRgb& pixel = row[x];
                    // An opaque source over: the destination's part is d × 0, an exact 0.
                    pixel = value[3] == 1.0f
                                ? canvas::pixelOfLanes(value)
                                : canvas::pixelOfLanes(canvas::blendLanes<canvas::BlendMode::SrcOver>(
                                      value, canvas::lanesOfPixel(pixel)));
                }
            }
        }
    };
    const QRect rect(QPoint(int(std::floor(left)) - 1, int(std::floor(top)) - 1),
                     QPoint(int(std::ceil(right)) + 1, int(std::ceil(bottom)) + 1));
    raster->composePixels(rect, std::ref(lay));  // by reference: copied onto the heap otherwise
    return true;
}

void SparkleBatch::flush(canvas::Canvas& canvas) {
    if (count_ == 0) {
        return;
    }
    if (layByHand(canvas)) {
        count_ = 0;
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
