/*
 * Draws a soft-edged line as a triangle mesh: every point becomes a cross-section of vertices
 * whose alphas follow a band blurred by a Gaussian. make walks the points, asks section for
 * offsets and coverage whenever the half width changes, and fills buffers owned by the line;
 * drawMade sends them to the canvas with the index list that room prepared. The mesh borrows those
 * buffers, so it has to be drawn before the same object makes another. Coverage profiles are
 * shared by all lines through a locked cache of up to 512 entries.
 */
#include "core/cosmetics/soft_line.h"

#include <QMutex>
#include <algorithm>
#include <array>
#include <cmath>
#include <deque>
#include <unordered_map>

#include "core/cosmetics/cosmetic_art.h"

namespace zt::cosmetics {

using canvas::Color;

namespace {

// Shared by every line on every thread (frames are drawn ahead on workers): used under `lock`.
struct Covers {
    QMutex lock;
    // Thirteen places serve both kinds of section; an inside one fills the first seven and leaves
    // the rest zero.
    std::unordered_map<std::int64_t, std::array<double, 13>> values;
    std::deque<std::int64_t> order;  // insertion order; a lookup does not refresh
    // Counts profiles made, including those made again after eviction.
    int computed = 0;
};

Covers& covers() {
    static Covers c;
    return c;
}

const std::vector<double>& cdfTable() {
    static const std::vector<double> table = [] {
        // Steps of 1/128 from -4, so entry 1024 is x = 4. The entry after it is needed: for the
        // largest double below 4, x + 4 rounds to 8, and cdf then reads entries 1024 and 1025.
        std::vector<double> t(1026);
        for (int i = 0; i < 1026; ++i) {
            t[size_t(i)] = SoftLine::phi(i / 128.0 - 4);
        }
        return t;
    }();
    return table;
}

}  // namespace

// The normal distribution's cumulative share, through a polynomial approximation of erf for |x| /
// √2. Negative x uses the symmetry of erf.
double SoftLine::phi(double x) {
    const double a = std::abs(x) / std::sqrt(2.0);
    const double t = 1 / (1 + 0.3275911 * a);
    double y =
        1 -
        (((((1.061405429 * t - 1.453152027) * t + 1.421413741) * t - 0.284496736) * t + 0.254829592) * t) *
            std::exp(-a * a);
    if (x < 0) {
        y = -y;
    }
    return (1 + y) / 2;
}

// Interpolates between table entries and is exactly 0 or 1 from four sigmas out. For x = 1.003 the
// position is 640.384, so entry 640 is moved 0.384 of the way to entry 641.
double SoftLine::cdf(double x) {
    if (x <= -4) {
        return 0;
    }
    if (x >= 4) {
        return 1;
    }
    const auto& table = cdfTable();
    const double u = (x + 4) * 128;
    const int i = int(std::floor(u));
    return table[size_t(i)] + (table[size_t(i) + 1] - table[size_t(i)]) * (u - i);
}

int SoftLine::profilesComputed() {
    Covers& c = covers();
    const QMutexLocker lock(&c.lock);
    return c.computed;
}

// Growing replaces the vertex buffers without copying, as make rewrites every vertex; spans from
// an earlier mesh are dead after that. Indices depend on the shape alone and are kept while it
// stays the same.
void SoftLine::room(int sections, int perSection, bool closed) {
    const size_t vertices = size_t(sections) * size_t(perSection);
    if (colors_.size() < vertices) {
        positions_ = std::vector<float>(vertices * 2);
        colors_ = std::vector<std::int32_t>(vertices);
    }
    const IndexKey key{sections, perSection, closed};
    if (indexKey_ == key) {
        return;
    }
    indexKey_ = key;
    // A closed line has one more strip, joining the last section to the first through the modulo
    // below. Three closed sections of 7 give 3 × 6 × 6 = 108 indices.
    const int segments = closed ? sections : sections - 1;
    const size_t needed = size_t(std::max(0, segments)) * size_t(perSection - 1) * 6;
    if (indices_.size() < needed) {
        indices_.resize(needed);
    }
    size_t n = 0;
    for (int i = 0; i < segments; ++i) {
        const int next = (i + 1) % sections;
        for (int j = 0; j < perSection - 1; ++j) {
            const int e = perSection * i + j;
            const int f = perSection * next + j;
            const int tri[6] = {e, f, e + 1, e + 1, f, f + 1};
            for (int v : tri) {
                indices_[n++] = std::uint16_t(v);
            }
        }
    }
}

// Places the vertices at whole sigmas around the edge, where the profile bends. Half width 3 and
// sigma 1 give 0 to 6 on one side, mirrored for a full section. When the width is under two sigmas
// the inner offsets stop at the centre line and coincide there. The sign o picks the side of an
// inside section.
void SoftLine::section(double w, double sigma, bool inside, double o) {
    if (inside) {
        const double offsets[7] = {0,
                                   o * std::max(0.0, w - 2 * sigma),
                                   o * std::max(0.0, w - sigma),
                                   o * w,
                                   o * (w + sigma),
                                   o * (w + 2 * sigma),
                                   o * (w + 3 * sigma)};
        std::copy(offsets, offsets + 7, offsets_);
    } else {
        const double offsets[13] = {-(w + 3 * sigma),
                                    -(w + 2 * sigma),
                                    -(w + sigma),
                                    -w,
                                    -std::max(0.0, w - sigma),
                                    -std::max(0.0, w - 2 * sigma),
                                    0,
                                    std::max(0.0, w - 2 * sigma),
                                    std::max(0.0, w - sigma),
                                    w,
                                    w + sigma,
                                    w + 2 * sigma,
                                    w + 3 * sigma};
        std::copy(offsets, offsets + 13, offsets_);
    }
    const int k = inside ? 7 : 13;
    const std::int64_t wKey = std::llround(128 * w), sigmaKey = std::llround(1024 * sigma);
    // Half width in 1/128 steps lies above sigma in 1/1024 steps, and the lowest bit tells the two
    // kinds apart. Sigmas below 2048 fit the 21 bits between them.
    const std::int64_t key = (wKey << 22) ^ (sigmaKey << 1) ^ (inside ? 1 : 0);
    Covers& c = covers();
    const QMutexLocker lock(&c.lock);
    auto it = c.values.find(key);
    if (it == c.values.end()) {
        if (c.order.size() >= 512) {
            c.values.erase(c.order.front());
            c.order.pop_front();
        }
        // From the key's own width and sigma, so a shared profile does not depend on which line
        // happened to make it first (nor on what the cache evicted since).
        const double qw = double(wKey) / 128, qs = double(sigmaKey) / 1024;
        // The section's distances from the centre line, inner to outer (the inner side's order).
        const std::array<double, 7> distances = {
            0, std::max(0.0, qw - 2 * qs), std::max(0.0, qw - qs), qw, qw + qs, qw + 2 * qs, qw + 3 * qs};
        std::array<double, 13> profile{};
        for (int j = 0; j < k; ++j) {
            // The outer edge is forced clear: the profile there is still about 0.34 of 255, which
            // would end in a faint step.
            const bool outermost = inside ? j == 6 : (j == 0 || j == 12);
            if (outermost) {
                profile[size_t(j)] = 0;
                continue;
            }
            const double m = distances[size_t(inside ? j : std::abs(j - 6))];
            if (qs >= 1e-9) {
                // Share of the Gaussian around distance m that falls within the band. With half
                // width 3 and sigma 1 the edge gets 127.5 and the centre about 254.3.
                profile[size_t(j)] = 255 * (phi((qw - m) / qs) - phi((-qw - m) / qs));
            } else {
                // Sigmas under 1/2048 round to zero and would divide by zero, so the band gets a
                // hard edge.
                profile[size_t(j)] = m <= qw ? 255 : 0;
            }
        }
        it = c.values.emplace(key, profile).first;
        c.order.push_back(key);
        ++c.computed;
    }
    // Taken while the lock is held, since another thread's insert could evict the entry
    // afterwards.
    coverage_ = it->second;
}

// An empty result means either that there were too few points or that keep was off, so it doesn't
// tell whether something was drawn.
std::optional<canvas::Vertices> SoftLine::draw(canvas::Canvas& canvas, canvas::Paint& paint,
                                               std::span<const QPointF> points, int count, Color color,
                                               const std::function<double(int)>& halfWidthAt, double sigma,
                                               const Options& options) {
    const std::optional<Mesh> mesh = make(points, count, color, halfWidthAt, sigma, options);
    if (!mesh) {
        return std::nullopt;
    }
    return drawMade(canvas, paint, *mesh, options.keep);
}

std::optional<SoftLine::Mesh> SoftLine::make(std::span<const QPointF> points, int count, Color color,
                                             const std::function<double(int)>& halfWidthAt, double sigma,
                                             const Options& options) {
    count = std::min(count, int(points.size()));
    if (count <= 1) {
        return std::nullopt;
    }
    const bool closed = options.closed;
    // A closed line has no ends, so closed wins over capped.
    const bool caps = options.capped && !closed;
    const int n = caps ? count + 2 : count;
    const bool inside = options.insideOnly;
    const int k = inside ? 7 : 13;
    room(n, k, closed);
    // Sigma, side or kind may differ from the last line's, so the first section is worked out
    // again even at an equal width.
    haveHalfWidth_ = false;
    double orientation = 1;
    if (inside) {
        double shoelace = 0;
        for (int i = 0; i < count; ++i) {
            const QPointF a = points[size_t(i)];
            const QPointF b = points[size_t((i + 1) % count)];
            // Twice the signed area. For the square (0,0), (1,0), (1,1), (0,1) it is 2, and the
            // first edge's normal (0, 1) points inward; the opposite winding needs the sign
            // flipped.
            shoelace += a.x() * b.y() - b.x() * a.y();
        }
        orientation = shoelace >= 0 ? 1 : -1;
    }
    const quint32 rgb = color.argb & 0x00FFFFFFu;
    const double lineAlpha = color.opacity();
    for (int i = 0; i < n; ++i) {
        // Caps add a section before the first point and one after the last, both using the end
        // point's own direction and width.
        const int d = caps ? std::clamp(i - 1, 0, count - 1) : i;
        const int previous = closed ? (d - 1 + count) % count : std::max(d - 1, 0);
        const int next = closed ? (d + 1) % count : std::min(d + 1, count - 1);
        QPointF tangent = points[size_t(next)] - points[size_t(previous)];
        const double length = std::hypot(tangent.x(), tangent.y());
        // Neighbours that coincide give no direction, so the x axis stands in and the division by
        // zero is avoided.
        tangent = length < 1e-9 ? QPointF(1, 0) : tangent / length;
        const QPointF normal(-tangent.y(), tangent.x());
        const double w = std::max(0.0, halfWidthAt ? halfWidthAt(d) : 0.0);
        // A line of constant width gets its profile, and takes the cache's lock, once.
        if (!haveHalfWidth_ || w != lastHalfWidth_) {
            section(w, sigma, inside, orientation);
            lastHalfWidth_ = w;
            haveHalfWidth_ = true;
        }
        double v = lineAlpha;
        if (options.alpha) {
            v *= options.alpha(d);
        }
        QPointF at = points[size_t(d)];
        if (caps && (i == 0 || i == n - 1)) {
            const double reach = options.capReach ? *options.capReach : w + 2 * sigma;
            at += (i == 0 ? -reach : reach) * tangent;
            // The cap section is clear, so the line fades from its end point outward over the
            // reach.
            v = 0;
        }
        for (int j = 0; j < k; ++j) {
            const size_t vertex = size_t(i) * size_t(k) + size_t(j);
            const double x = at.x() + normal.x() * offsets_[j];
            const double y = at.y() + normal.y() * offsets_[j];
            positions_[2 * vertex] = float(x);
            positions_[2 * vertex + 1] = float(y);
            const int a = std::min(255, int(coverage_[size_t(j)] * v + 0.5));
            // Asked at the vertex's own position, so colour can vary across the line; the alpha
            // byte it returns is dropped.
            const quint32 c = options.colorAt ? quint32(options.colorAt(x, y)) & 0x00FFFFFFu : rgb;
            colors_[vertex] = std::int32_t((quint32(std::max(0, a)) << 24) | c);
        }
    }
    const size_t vertexCount = size_t(n) * size_t(k);
    // The buffers may be longer than this line needs, so the spans are cut to its vertices.
    return Mesh{std::span<const float>(positions_.data(), vertexCount * 2),
                std::span<const std::int32_t>(colors_.data(), vertexCount), n, k, closed};
}

// Reads the index list of the latest make, so the mesh must be that one, from the same object. The
// caller's paint is left white and without a shader, which lets the vertex colours through
// unchanged.
std::optional<canvas::Vertices> SoftLine::drawMade(canvas::Canvas& canvas, canvas::Paint& paint, const Mesh& mesh,
                                                   bool keep) {
    const int segments = mesh.closed ? mesh.sections : mesh.sections - 1;
    const canvas::Vertices vertices = canvas::Vertices::raw(
        canvas::VertexMode::Triangles, mesh.positions, {},
        std::span<const qint32>(reinterpret_cast<const qint32*>(mesh.colors.data()), mesh.colors.size()),
        std::span<const quint16>(indices_.data(), size_t(segments) * size_t(mesh.perSection - 1) * 6));
    paint.shader.reset();
    paint.color = 0xFFFFFFFFu;
    canvas.drawVertices(vertices, canvas::BlendMode::Modulate, paint);
    if (keep) {
        return vertices;
    }
    return std::nullopt;
}

}  // namespace zt::cosmetics
