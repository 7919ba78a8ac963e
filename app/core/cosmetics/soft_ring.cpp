#include "core/cosmetics/soft_ring.h"

#include <QMutex>
#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <memory>
#include <span>
#include <tuple>
#include <vector>

#include "core/cosmetics/lru_cache.h"
#include "core/cosmetics/picture_images.h"
#include "core/cosmetics/soft_disc.h"
#include "libs/canvas/picture.h"
#include "libs/canvas/pixel_lanes.h"
#include "libs/canvas/raster_canvas.h"

namespace zt::cosmetics {

using canvas::Color;
using canvas::Paint;

namespace {

using Key = std::tuple<long, long, long, long>;

long q16(double x) {
    return std::lround(16 * x);
}

constexpr int kSpokes = 96;  // vertices per ring of the mesh

// A quad of the mesh (between rings n and n + 1, spokes j and j + 1) as its pixels laid by hand take
// it: which side of the diagonal from (n, j + 1) to (n + 1, j) a point lies on, and how far it lies
// from the inner ring to the outer in either triangle, each as a linear function a x + b y + c of the
// point.
struct QuadPlanes {
    double side[3];
    double sideOfInner;  // the side the quad's (n, j) lies on (0: a degenerate quad)
    double toOuter[3];   // in the triangle (n, j), (n, j + 1), (n + 1, j)
    double toInner[3];   // in the triangle (n, j + 1), (n + 1, j + 1), (n + 1, j)
};

struct Mesh {
    std::vector<float> positions;
    std::vector<std::uint16_t> indices;
    std::vector<double> coverage;    // 0..255 per vertex ring
    std::vector<QuadPlanes> planes;  // per quad, 96 a ring
    double first = 0;                // the innermost ring's radius
    double spacing = 1;              // between neighbouring rings
    std::int64_t bytes() const {
        return std::int64_t(positions.size() * sizeof(float) + indices.size() * sizeof(std::uint16_t) +
                            coverage.size() * sizeof(double) + planes.size() * sizeof(QuadPlanes)) +
               64;
    }
};

// Rings are drawn on the UI thread and, for frames drawn ahead, on workers at once: the caches below
// are looked up and filled under this lock, and what they hold is copied out (shared, not deep)
// before it is let go. What they hold is never changed once stored.
QMutex& cachesLock() {
    static QMutex lock;
    return lock;
}

LruCache<Key, QImage>& quarters() {
    static LruCache<Key, QImage> cache(48);
    return cache;
}

LruCache<Key, std::shared_ptr<const canvas::Shader>>& shaders() {
    static LruCache<Key, std::shared_ptr<const canvas::Shader>> cache(64);
    return cache;
}

LruCache<Key, std::shared_ptr<const Mesh>>& meshes() {
    static LruCache<Key, std::shared_ptr<const Mesh>> cache(32, std::int64_t(8) << 20);
    return cache;
}

Mesh buildMesh(double r, double w, double sigma) {
    const double inner = std::max(0.0, r - w / 2);
    const double f = std::max(0.0, inner - 3 * sigma);
    const double reach = SoftRing::reachOf(r, w, sigma);
    const int rings = std::clamp(int(std::ceil((reach - f) / 1.5)) + 1, 8, 40);
    Mesh mesh;
    mesh.first = f;
    mesh.spacing = (reach - f) / (rings - 1);
    mesh.positions.resize(size_t(rings) * 96 * 2);
    mesh.coverage.resize(size_t(rings));
    for (int n = 0; n < rings; ++n) {
        const double radius = f + n * (reach - f) / (rings - 1);
        double cover = 0;
        if (n != rings - 1 && !(n == 0 && f > 0)) {
            cover = 255 * SoftRing::coverageAt(radius, r, w, sigma);
        }
        mesh.coverage[size_t(n)] = cover;
        for (int j = 0; j < 96; ++j) {
            const double a = 2 * M_PI * j / 96;
            mesh.positions[size_t(96 * n + j) * 2] = float(std::cos(a) * radius);
            mesh.positions[size_t(96 * n + j) * 2 + 1] = float(std::sin(a) * radius);
        }
    }
    mesh.indices.reserve(size_t(rings - 1) * 576);
    mesh.planes.resize(size_t(rings - 1) * 96);
    const auto vertex = [&mesh](int index) {
        return QPointF(mesh.positions[size_t(index) * 2], mesh.positions[size_t(index) * 2 + 1]);
    };
    const auto cross = [](QPointF a, QPointF b) { return a.x() * b.y() - a.y() * b.x(); };
    // cross(e, p − o) / d as a x + b y + c.
    const auto plane = [](QPointF e, QPointF o, double d, double out[3]) {
        out[0] = -e.y() / d;
        out[1] = e.x() / d;
        out[2] = (e.y() * o.x() - e.x() * o.y()) / d;
    };
    for (int n = 0; n + 1 < rings; ++n) {
        for (int j = 0; j < 96; ++j) {
            const int j1 = (j + 1) % 96;
            const int m = 96 * n + j;
            const int l = 96 * n + j1;
            const int tri[6] = {m, l, m + 96, l, l + 96, m + 96};
            for (int v : tri) {
                mesh.indices.push_back(std::uint16_t(v));
            }
            const QPointF a0 = vertex(m), a1 = vertex(l), b1 = vertex(l + 96), b0 = vertex(m + 96);
            QuadPlanes& q = mesh.planes[size_t(m)];
            plane(b0 - a1, a1, 1, q.side);
            q.sideOfInner = cross(b0 - a1, a0 - a1);
            plane(a1 - a0, a0, cross(a1 - a0, b0 - a0), q.toOuter);
            plane(b0 - b1, b1, cross(b0 - b1, a1 - b1), q.toInner);
        }
    }
    return mesh;
}

// `s` over `d`, or added to it, as the canvas's triangles blend.
inline QRgb blendOnto(QRgb d, canvas::Lanes s, bool plus) {
    const canvas::Lanes under = canvas::lanesOfPixel(d);
    return canvas::pixelOfLanes(plus ? canvas::blendLanes<canvas::BlendMode::Plus>(s, under)
                                     : canvas::blendLanes<canvas::BlendMode::SrcOver>(s, under));
}

// Where a shaded ring's pixels lie at one device place (the mapping's scale, whether it mirrors, and the
// centre's fraction of a device pixel), whatever the mapping's turn: each row's runs of the pixels whose
// centres may lie within the mesh, and each such pixel's angle about the centre on the device. A ring
// spun with its canvas keeps its place from frame to frame, and a pixel's angle in the ring's own space
// is its kept angle, signed and turned: no atan2 per pixel and frame.
struct PlacedShade {
    struct Run {
        int y = 0;  // device rows and columns from the pixel the centre lies in
        int x0 = 0;
        int x1 = 0;     // the last pixel of the run
        int first = 0;  // the index of x0's angle
    };
    std::vector<Run> runs;
    std::vector<double> angles;  // 0..2π, as atan2 gives them
    std::int64_t bytes() const {
        return std::int64_t(runs.size() * sizeof(Run) + angles.size() * sizeof(double)) + 64;
    }
};

// The mesh (its cache key), the device scale, whether the mapping mirrors, and the centre's fraction of a
// device pixel.
using ShadeKey = std::tuple<long, long, long, double, int, double, double>;

LruCache<ShadeKey, std::shared_ptr<const PlacedShade>>& placedShades() {
    static LruCache<ShadeKey, std::shared_ptr<const PlacedShade>> cache(256, std::int64_t(8) << 20);
    return cache;
}

// The pixels whose centres lie between `inner` and `outer` device pixels from a centre at `fraction` of
// its pixel, give or take a ten-millionth: the mapping is a turn and scale only within rounding, so what
// the mesh itself decides at the edges (a pixel's place along its spoke) is left to the frame.
PlacedShade placeShade(QPointF fraction, double inner, double outer) {
    PlacedShade placed;
    const int reach = int(std::ceil(outer)) + 2;
    const double outer2 = outer * outer * (1 + 1e-7) + 1e-7;
    const double inner2 = inner > 0 ? inner * inner * (1 - 1e-7) - 1e-7 : -1;
    for (int y = -reach; y <= reach; ++y) {
        const double dy = y + 0.5 - fraction.y();
        PlacedShade::Run run;
        bool open = false;
        for (int x = -reach; x <= reach + 1; ++x) {
            const double dx = x + 0.5 - fraction.x();
            const double d2 = dx * dx + dy * dy;
            const bool inside = x <= reach && d2 < outer2 && d2 >= inner2;
            if (inside) {
                if (!open) {
                    run = {y, x, x, int(placed.angles.size())};
                    open = true;
                }
                run.x1 = x;
                double angle = std::atan2(dy, dx);
                if (angle < 0) {
                    angle += 2 * M_PI;
                }
                placed.angles.push_back(angle);
            } else if (open) {
                placed.runs.push_back(run);
                open = false;
            }
        }
    }
    return placed;
}

// The mesh drawn by hand on a raster canvas, for source-over and plus: at avatar sizes it is some
// 1,300 triangles of about a pixel each, whose set-up costs the triangle rasteriser far more than their
// pixels. Each pixel whose centre lies within the mesh takes what the rasteriser gives it there, within
// a level of rounding: the coverage its triangle interpolates between the vertex rings (the same
// triangles, so the facets of the 96-gons are kept) times the shader's colour at its centre, blended
// with the canvas's own arithmetic. Under a turn and scale (the rings that spin) the pixels and their
// angles come from the place (`placedShades`: 256 places, 8 MiB at most, shared by every thread under
// the caches' lock); under any other mapping each row's pixels within the outer ring are found and
// their angles worked out. False (nothing drawn) where the canvas cannot take it.
bool drawMeshByHand(canvas::Canvas& canvas, const Key& meshKey, const Mesh& mesh,
                    std::span<const float> ringAlphas, const Paint& paint) {
    auto* raster = dynamic_cast<canvas::RasterCanvas*>(&canvas);
    if (raster == nullptr ||
        (paint.blendMode != canvas::BlendMode::SrcOver && paint.blendMode != canvas::BlendMode::Plus)) {
        return false;
    }
    const QTransform toPixels = raster->pixelMatrix();
    bool invertible = false;
    const QTransform toLocal = toPixels.inverted(&invertible);
    const int rings = int(mesh.coverage.size());
    const double outer = mesh.first + (rings - 1) * mesh.spacing;
    if (toPixels.type() == QTransform::TxProject || !invertible || rings < 2) {
        return false;
    }
    const QRectF reach = toPixels.mapRect(QRectF(-outer, -outer, 2 * outer, 2 * outer));
    if (!(reach.width() < 4096 && reach.height() < 4096) || !std::isfinite(reach.left()) ||
        !std::isfinite(reach.top()) || std::abs(reach.left()) > 1e7 || std::abs(reach.top()) > 1e7) {
        return false;
    }
    // Each spoke's middle direction: a point's distance along it, over cos(π/96), counts the rings
    // whose chords across the spoke lie inside the point.
    static const std::array<QPointF, kSpokes> middles = [] {
        std::array<QPointF, kSpokes> m;
        for (int j = 0; j < kSpokes; ++j) {
            const double a = 2 * M_PI * (j + 0.5) / kSpokes;
            m[size_t(j)] = QPointF(std::cos(a), std::sin(a)) / std::cos(M_PI / kSpokes);
        }
        return m;
    }();
    const double outer2 = outer * outer;
    const double innerChord = mesh.first * std::cos(M_PI / kSpokes);
    const double inner2 = mesh.first > 0 ? innerChord * innerChord : -1;
    const double perRing = 1 / mesh.spacing;
    const canvas::Shader& shader = *paint.shader;
    const bool plus = paint.blendMode == canvas::BlendMode::Plus;
    const bool sweep = shader.sweepsAboutOrigin();
    // Local space by pixel: a pixel's centre maps to (lx, ly) + x (sx, sy) along its row.
    const double m11 = toLocal.m11(), m12 = toLocal.m12(), m21 = toLocal.m21(), m22 = toLocal.m22();
    const double dx = toLocal.dx(), dy = toLocal.dy();
    // The pixel at local point p, at `angle` (0..2π) about the origin.
    const auto shade = [&](QRgb& pixel, QPointF p, double angle) {
        const int j = std::min(kSpokes - 1, int(angle * (kSpokes / (2 * M_PI))));
        const QPointF& mid = middles[size_t(j)];
        const double along = ((p.x() * mid.x() + p.y() * mid.y()) - mesh.first) * perRing;
        if (!(along >= 0 && along < rings - 1)) {
            return;
        }
        const int n = int(along);
        // The quad's triangles (n, j), (n, j + 1), (n + 1, j) and (n, j + 1), (n + 1, j + 1),
        // (n + 1, j), split along their shared edge.
        const QuadPlanes& q = mesh.planes[size_t(kSpokes * n + j)];
        const auto at = [&p](const double(&f)[3]) { return f[0] * p.x() + f[1] * p.y() + f[2]; };
        const double side = at(q.side);
        const float inner = ringAlphas[size_t(n)];
        const float outerAlpha = ringAlphas[size_t(n + 1)];
        float v;
        if (q.sideOfInner != 0 && (side > 0) == (q.sideOfInner > 0) && side != 0) {
            v = inner + (outerAlpha - inner) * float(at(q.toOuter));
        } else {
            v = outerAlpha + (inner - outerAlpha) * float(at(q.toInner));
        }
        if (!(v > 0)) {
            return;
        }
        const canvas::Lanes s = canvas::lanesOf(sweep ? shader.sweepAt(angle) : shader.sample(p)) * v;
        pixel = blendOnto(pixel, s, plus);
    };
    const auto sweepRows = [&](QImage& pixels, QPoint topLeft) {
        const int width = pixels.width();
        const int height = pixels.height();
        uchar* bits = pixels.bits();
        const qsizetype stride = pixels.bytesPerLine();
        const double sx = m11, sy = m12;
        const double ss = sx * sx + sy * sy;
        for (int y = 0; y < height; ++y) {
            auto* row = reinterpret_cast<QRgb*>(bits + stride * y);
            const double cx = topLeft.x() + 0.5, cy = topLeft.y() + y + 0.5;
            const double lx = m11 * cx + m21 * cy + dx, ly = m12 * cx + m22 * cy + dy;
            // The row's pixels within the outer ring: |(lx, ly) + x (sx, sy)|² < outer², a quadratic in x
            // (one pixel of slack each way; the test per pixel decides).
            const double half = (lx * sx + ly * sy) / ss;
            const double rest = (lx * lx + ly * ly - outer2) / ss;
            const double disc = half * half - rest;
            if (!(disc > 0)) {
                continue;
            }
            const double root = std::sqrt(disc);
            const int x0 = std::max(0, int(-half - root) - 2);
            const int x1 = std::min(width - 1, int(-half + root) + 2);
            for (int x = x0; x <= x1; ++x) {
                const QPointF p(lx + x * sx, ly + x * sy);
                const double r2 = p.x() * p.x() + p.y() * p.y();
                if (!(r2 < outer2) || r2 < inner2) {
                    continue;
                }
                double angle = std::atan2(p.y(), p.x());
                if (angle < 0) {
                    angle += 2 * M_PI;
                }
                shade(row[x], p, angle);
            }
        }
    };
    const QRect box = reach.toAlignedRect().adjusted(-1, -1, 1, 1);
    // A turn and scale, mirrored or not: a local point's angle is ±(its device angle) + the angle the
    // device's x axis has in local space.
    const double a = toPixels.m11(), b = toPixels.m12(), c = toPixels.m21(), d = toPixels.m22();
    const double scale = std::hypot(a, b);
    const double tolerance = 1e-9 * scale;
    const bool turned = std::abs(a - d) <= tolerance && std::abs(b + c) <= tolerance;
    const bool mirrored = !turned && std::abs(a + d) <= tolerance && std::abs(b - c) <= tolerance;
    if (!(turned || mirrored) || !(scale > 0)) {
        raster->composePixels(box, std::ref(sweepRows));  // by reference: copied onto the heap otherwise
        return true;
    }
    const QPointF at = toPixels.map(QPointF(0, 0));
    const QPoint whole(int(std::floor(at.x())), int(std::floor(at.y())));
    const QPointF fraction = at - QPointF(whole);
    const ShadeKey key{std::get<0>(meshKey), std::get<1>(meshKey), std::get<2>(meshKey), scale,
                       mirrored ? 1 : 0,     fraction.x(),         fraction.y()};
    std::shared_ptr<const PlacedShade> placed;
    {
        const QMutexLocker lock(&cachesLock());
        if (auto* hit = placedShades().find(key)) {
            placed = *hit;
        }
    }
    if (!placed) {
        auto made = std::make_shared<const PlacedShade>(
            placeShade(fraction, mesh.first > 0 ? innerChord * scale : 0, outer * scale));
        const std::int64_t bytes = made->bytes();
        placed = made;
        const QMutexLocker lock(&cachesLock());
        placedShades().insert(key, std::move(made), bytes);
    }
    const double sign = mirrored ? -1 : 1;
    double offset = std::atan2(m12, m11);
    if (offset < 0) {
        offset += 2 * M_PI;
    }
    const auto placedRows = [&](QImage& pixels, QPoint topLeft) {
        const int width = pixels.width();
        const int height = pixels.height();
        uchar* bits = pixels.bits();
        const qsizetype stride = pixels.bytesPerLine();
        const QPoint shift = whole - topLeft;  // the tile's pixel of a place's (0, 0)
        for (const PlacedShade::Run& run : placed->runs) {
            const int y = run.y + shift.y();
            if (y < 0 || y >= height) {
                continue;
            }
            const int x0 = std::max(0, run.x0 + shift.x());
            const int x1 = std::min(width - 1, run.x1 + shift.x());
            auto* row = reinterpret_cast<QRgb*>(bits + stride * y);
            const double cx = topLeft.x() + 0.5, cy = topLeft.y() + y + 0.5;
            const double lx = m11 * cx + m21 * cy + dx, ly = m12 * cx + m22 * cy + dy;
            const double* angles = placed->angles.data() + run.first - (run.x0 + shift.x());
            for (int x = x0; x <= x1; ++x) {
                double angle = sign * angles[x] + offset;
                if (angle < 0) {
                    angle += 2 * M_PI;
                } else if (angle >= 2 * M_PI) {
                    angle -= 2 * M_PI;
                }
                shade(row[x], QPointF(lx + x * m11, ly + x * m12), angle);
            }
        }
    };
    raster->composePixels(box, std::ref(placedRows));
    return true;
}

// A plain ring's coverage where it lands on device pixels: the bilinear sample of its quarter's image at
// each pixel's centre (clamped to the image, as the atlas samples it), over the pixels the four quarters
// cover (`box`, device pixels from the whole pixel the ring's centre lies in), with each row's first and
// last covered pixel.
struct PlacedRing {
    QRect box;
    std::vector<std::uint16_t> cover;  // in 65,535ths: a ring over many places stays small
    std::vector<std::pair<int, int>> runs;
    std::int64_t bytes() const {
        return std::int64_t(cover.size() * sizeof(cover[0]) + runs.size() * sizeof(runs[0])) + 64;
    }
};

// A quarter's image (its cache key), the centre's fraction of a device pixel and the device mapping's
// linear part: what a placed ring's pixels depend on.
using PlaceKey = std::tuple<qint64, double, double, double, double, double, double>;

LruCache<PlaceKey, std::shared_ptr<const PlacedRing>>& placedRings() {
    static LruCache<PlaceKey, std::shared_ptr<const PlacedRing>> cache(256, std::int64_t(4) << 20);
    return cache;
}

PlacedRing placeRing(const QImage& quarter, double ratio, double hole, const QTransform& toLocal,
                     QPointF fraction, const QRect& box) {
    PlacedRing placed;
    placed.box = box;
    placed.cover.assign(size_t(box.width()) * size_t(box.height()), 0);
    placed.runs.assign(size_t(box.height()), {box.width(), -1});
    const int side = quarter.width();
    const int last = side - 1;
    const uchar* texels = quarter.constBits();
    const qsizetype stride = quarter.bytesPerLine();
    // Texels beyond the corner's circle of `side` + 2 and within `hole` − 2 of the centre are clear, and
    // so is every sample that reads only them.
    const double outer = (side + 2) / ratio;
    const double inner = std::max(0.0, hole - 2 / ratio);
    const double m11 = toLocal.m11(), m12 = toLocal.m12(), m21 = toLocal.m21(), m22 = toLocal.m22();
    for (int y = 0; y < box.height(); ++y) {
        std::uint16_t* row = placed.cover.data() + size_t(y) * size_t(box.width());
        auto& run = placed.runs[size_t(y)];
        const double cy = box.top() + y + 0.5 - fraction.y();
        for (int x = 0; x < box.width(); ++x) {
            const double cx = box.left() + x + 0.5 - fraction.x();
            // The offset from the centre, local units.
            const double px = m11 * cx + m21 * cy, py = m12 * cx + m22 * cy;
            const double r2 = px * px + py * py;
            if (r2 > outer * outer || r2 < inner * inner) {
                continue;
            }
            // The quarter under the pixel, turned back onto the image's (u, v).
            double u, v;
            if (py >= 0) {
                u = px >= 0 ? px : py;
                v = px >= 0 ? py : -px;
            } else {
                u = px <= 0 ? -px : -py;
                v = px <= 0 ? -py : px;
            }
            u *= ratio;
            v *= ratio;
            if (!(u <= side && v <= side)) {
                continue;
            }
            // u, v ≥ 0: the sample's texels by truncation from one texel up (its floor).
            const int iu = int(u + 0.5) - 1, iv = int(v + 0.5) - 1;
            const float wu = float(u - 0.5 - iu), wv = float(v - 0.5 - iv);
            const int u0 = std::max(iu, 0), u1 = std::min(iu + 1, last);
            const uchar* upper = texels + stride * std::max(iv, 0) + 3;
            const uchar* lower = texels + stride * std::min(iv + 1, last) + 3;
            const int a00 = upper[4 * u0], a10 = upper[4 * u1], a01 = lower[4 * u0], a11 = lower[4 * u1];
            if ((a00 | a10 | a01 | a11) == 0) {
                continue;
            }
            constexpr float k = 1.0f / 255.0f;
            const float q00 = float(a00) * k, q10 = float(a10) * k, q01 = float(a01) * k,
                        q11 = float(a11) * k;
            const float top = q00 + (q10 - q00) * wu;
            const float bottom = q01 + (q11 - q01) * wu;
            const float a = top + (bottom - top) * wv;
            const auto kept = std::uint16_t(std::lround(std::clamp(a, 0.0f, 1.0f) * 65535.0f));
            if (kept > 0) {
                row[x] = kept;
                run.first = std::min(run.first, x);
                run.second = x;
            }
        }
    }
    return placed;
}

// A plain ring's four quarters laid by hand on a raster canvas, for source-over and plus: each pixel
// the quarters cover takes its placed coverage times the colour, blended with the canvas's own
// arithmetic, as the atlas's triangles would within a level of rounding, without their set-up and
// sampler per pixel. The coverage is kept per place (`placedRings`: 256 places, 4 MiB at most, shared
// by every thread under the caches' lock). False (nothing drawn) where the canvas cannot take it.
bool drawQuartersByHand(canvas::Canvas& canvas, const QImage& quarter, QPointF centre, double ratio,
                        Color color, double hole, canvas::BlendMode blendMode) {
    auto* raster = dynamic_cast<canvas::RasterCanvas*>(&canvas);
    if (raster == nullptr || quarter.format() != QImage::Format_ARGB32_Premultiplied ||
        (blendMode != canvas::BlendMode::SrcOver && blendMode != canvas::BlendMode::Plus)) {
        return false;
    }
    const QTransform toPixels = raster->pixelMatrix();
    bool invertible = false;
    const QTransform toLocal = toPixels.inverted(&invertible);
    if (toPixels.type() == QTransform::TxProject || !invertible) {
        return false;
    }
    const QPointF at = toPixels.map(centre);
    if (!std::isfinite(at.x()) || !std::isfinite(at.y()) || std::abs(at.x()) > 1e7 ||
        std::abs(at.y()) > 1e7) {
        return false;
    }
    const QPoint whole(int(std::floor(at.x())), int(std::floor(at.y())));
    const QPointF fraction = at - QPointF(whole);
    const double reach = quarter.width() / ratio;  // the quarters' half side, local units
    const QRectF square = QTransform(toPixels.m11(), toPixels.m12(), toPixels.m21(), toPixels.m22(), 0, 0)
                              .mapRect(QRectF(-reach, -reach, 2 * reach, 2 * reach))
                              .translated(fraction);
    if (!(square.width() < 4096 && square.height() < 4096)) {
        return false;
    }
    const PlaceKey key{quarter.cacheKey(), fraction.x(),   fraction.y(),  toPixels.m11(),
                       toPixels.m12(),     toPixels.m21(), toPixels.m22()};
    std::shared_ptr<const PlacedRing> placed;
    {
        const QMutexLocker lock(&cachesLock());
        if (auto* hit = placedRings().find(key)) {
            placed = *hit;
        }
    }
    if (!placed) {
        auto made = std::make_shared<const PlacedRing>(placeRing(
            quarter, ratio, hole, toLocal, fraction, square.toAlignedRect().adjusted(-1, -1, 1, 1)));
        const std::int64_t bytes = made->bytes();
        placed = made;
        const QMutexLocker lock(&cachesLock());
        placedRings().insert(key, std::move(made), bytes);
    }
    const canvas::Lanes tint = canvas::lanesOf(canvas::Premul::fromColor(color));
    const bool plus = blendMode == canvas::BlendMode::Plus;
    const PlacedRing& ring = *placed;
    const QRect box = ring.box.translated(whole);
    const auto lay = [&](QImage& pixels, QPoint topLeft) {
        uchar* bits = pixels.bits();
        const qsizetype stride = pixels.bytesPerLine();
        const int width = pixels.width();
        // The tile's pixel (x, y) is the box's (x + shift.x, y + shift.y).
        const QPoint shift = topLeft - box.topLeft();
        for (int y = 0; y < pixels.height(); ++y) {
            const int by = y + shift.y();
            const auto [first, lastCovered] = ring.runs[size_t(by)];
            const int x0 = std::max(0, first - shift.x());
            const int x1 = std::min(width - 1, lastCovered - shift.x());
            auto* row = reinterpret_cast<QRgb*>(bits + stride * y);
            const std::uint16_t* cover =
                ring.cover.data() + size_t(by) * size_t(ring.box.width()) + shift.x();
            for (int x = x0; x <= x1; ++x) {
                if (cover[x] != 0) {
                    row[x] = blendOnto(row[x], tint * (float(cover[x]) * (1.0f / 65535.0f)), plus);
                }
            }
        }
    };
    raster->composePixels(box, std::ref(lay));  // by reference, as above
    return true;
}

}  // namespace

double SoftRing::reachOf(double radius, double width, double sigma) {
    return radius + width / 2 + 3 * std::max(sigma, 0.01);
}

double SoftRing::coverageAt(double h, double radius, double width, double sigma) {
    const double s = std::max(sigma, 0.01);
    const double i = std::max(0.0, radius - width / 2);
    const double o = radius + width / 2;
    const double outer = o > 0 ? SoftDisc::covered(h / o, s / o) : 0;
    const double inner = i > 0 ? SoftDisc::covered(h / i, s / i) : 0;
    return std::clamp(outer - inner, 0.0, 1.0);
}

std::shared_ptr<const canvas::Shader> SoftRing::gradientOf(Color c, double r, double w, double sigma) {
    const double s = std::max(sigma, 0.01);
    const double i = std::max(0.0, r - w / 2);
    const double f = std::max(0.0, i - 3 * s);
    const double g = reachOf(r, w, sigma);
    std::vector<Color> colors;
    std::vector<double> stops;
    if (f > 0) {
        colors.push_back(c.withAlpha(0));
        stops.push_back(0);
    }
    const int samples = std::clamp(int(std::ceil((g - f) / 1.5)) + 1, 16, 48);
    for (int n = 0; n < samples; ++n) {
        const double h = f + n * (g - f) / (samples - 1);
        const double alpha = n == samples - 1 ? 0.0 : coverageAt(h, r, w, sigma);
        colors.push_back(c.withOpacity(alpha * c.opacity()));
        stops.push_back(h / g);
    }
    return canvas::Shader::radial(QPointF(0, 0), g, std::move(colors), std::move(stops));
}

QImage SoftRing::quarterOf(double radius, double width, double sigma, double ratio) {
    const Key key{q16(radius), q16(width), q16(sigma), std::lround(64 * ratio)};
    {
        const QMutexLocker lock(&cachesLock());
        if (QImage* hit = quarters().find(key)) {
            return *hit;
        }
    }
    const double reach = reachOf(radius, width, sigma);
    const int p = int(std::ceil(reach * ratio));
    canvas::PictureRecorder recorder;
    canvas::Canvas& c = recorder.beginRecording(QRectF(0, 0, p, p));
    c.scale(ratio);
    Paint fill;
    fill.shader = gradientOf(0xFFFFFFFFu, radius, width, sigma);
    c.drawCircle(QPointF(0, 0), reach, fill);
    const QImage image = recorder.endRecording().toImage(p, p);
    const QMutexLocker lock(&cachesLock());
    return quarters().insert(key, image);
}

bool SoftRing::drawsAsImage(const canvas::Canvas& canvas, double radius, double width, double sigma) {
    const double ratio = PictureImages::ratioOf(canvas);
    const double p = std::ceil(reachOf(radius, width, sigma) * ratio);
    return p >= 4 && p <= 640;
}

void SoftRing::draw(canvas::Canvas& canvas, QPointF centre, Color color, double radius, double width,
                    double sigma, canvas::BlendMode blendMode) {
    if (color.alpha() <= 0.004 * 255 || width <= 0) {
        return;
    }
    const double ratio = PictureImages::ratioOf(canvas);
    const double reach = reachOf(radius, width, sigma);
    const int p = int(std::ceil(reach * ratio));
    if (p >= 4 && p <= 640) {
        const QImage quarter = quarterOf(radius, width, sigma, ratio);
        const double hole = std::max(0.0, std::max(0.0, radius - width / 2) - 3 * std::max(sigma, 0.01));
        if (!quarter.isNull() && drawQuartersByHand(canvas, quarter, centre, ratio, color, hole, blendMode)) {
            return;
        }
        if (!quarter.isNull()) {
            // Scratch paints per thread: rings are drawn on several at once.
            thread_local Paint atlas = [] {
                Paint a;
                a.antiAlias = false;
                a.filterQuality = canvas::FilterQuality::Low;
                return a;
            }();
            atlas.blendMode = blendMode;
            const std::array<canvas::RSTransform, 4> transforms{
                canvas::RSTransform{1 / ratio, 0, centre.x(), centre.y()},
                canvas::RSTransform{0, 1 / ratio, centre.x(), centre.y()},
                canvas::RSTransform{-1 / ratio, 0, centre.x(), centre.y()},
                canvas::RSTransform{0, -1 / ratio, centre.x(), centre.y()}};
            const QRectF whole(0, 0, quarter.width(), quarter.height());
            const std::array<QRectF, 4> rects{whole, whole, whole, whole};
            const std::array<Color, 4> tints{color, color, color, color};
            canvas.drawAtlas(quarter, transforms, rects, tints, canvas::BlendMode::Modulate, std::nullopt,
                             atlas);
            return;
        }
    }
    const Key key{q16(radius), q16(width), q16(sigma), long(color.opaque().argb)};
    std::shared_ptr<const canvas::Shader> shader;
    {
        const QMutexLocker lock(&cachesLock());
        if (auto* hit = shaders().find(key)) {
            shader = *hit;
        }
    }
    if (!shader) {
        shader = gradientOf(color.opaque(), radius, width, sigma);
        const QMutexLocker lock(&cachesLock());
        shaders().insert(key, shader);
    }
    thread_local Paint paint;
    paint.blendMode = blendMode;
    paint.shader = shader;
    paint.color = Color(0xFFFFFFFFu).withAlpha(color.alpha());
    canvas.save();
    canvas.translate(centre.x(), centre.y());
    canvas.drawCircle(QPointF(0, 0), reach, paint);
    canvas.restore();
}

void SoftRing::glowOf(canvas::Canvas& canvas, QPointF centre, const Paint& paint, double radius,
                      double sigma) {
    draw(canvas, centre, paint.color, radius, paint.strokeWidth, sigma, paint.blendMode);
}

void SoftRing::shadedGlowOf(canvas::Canvas& canvas, const Paint& paint, double radius, double sigma) {
    if (paint.strokeWidth <= 0 || !paint.shader || paint.color.alpha() <= 0.004 * 255) {
        return;
    }
    const double width = paint.strokeWidth;
    const Key key{q16(radius), q16(width), q16(sigma), 0};
    std::shared_ptr<const Mesh> mesh;
    {
        const QMutexLocker lock(&cachesLock());
        if (auto* hit = meshes().find(key)) {
            mesh = *hit;
        }
    }
    if (!mesh) {
        mesh = std::make_shared<const Mesh>(buildMesh(radius, width, sigma));
        const QMutexLocker lock(&cachesLock());
        meshes().insert(key, mesh, mesh->bytes());
    }
    const double alpha = paint.color.alpha();
    const int rings = int(mesh->coverage.size());
    const auto ringAlpha = [&](int n) {
        return std::min(255, int(mesh->coverage[size_t(n)] * alpha / 255.0 + 0.5));
    };
    thread_local std::vector<float> ringAlphas;
    ringAlphas.resize(size_t(rings));
    for (int n = 0; n < rings; ++n) {
        // As the vertex colour converts: white at alpha a, premultiplied, a / 255 in every channel.
        ringAlphas[size_t(n)] = float(ringAlpha(n)) * (1.0f / 255.0f);
    }
    thread_local Paint shaded;
    shaded.blendMode = paint.blendMode;
    shaded.shader = paint.shader;
    shaded.color = 0xFFFFFFFFu;
    if (drawMeshByHand(canvas, key, *mesh, ringAlphas, shaded)) {
        return;
    }
    // The vertex colours follow the paint's alpha, so each thread fills its own (the vertices copy
    // them).
    thread_local std::vector<std::int32_t> colors;
    colors.resize(size_t(rings) * 96);
    for (int n = 0; n < rings; ++n) {
        std::fill_n(&colors[size_t(96 * n)], 96, std::int32_t((quint32(ringAlpha(n)) << 24) | 0x00FFFFFFu));
    }
    const canvas::Vertices vertices = canvas::Vertices::raw(
        canvas::VertexMode::Triangles, mesh->positions, {},
        std::span<const qint32>(reinterpret_cast<const qint32*>(colors.data()), colors.size()),
        mesh->indices);
    canvas.drawVertices(vertices, canvas::BlendMode::Modulate, shaded);
}

int SoftRing::cachedQuarters() {
    const QMutexLocker lock(&cachesLock());
    return quarters().size();
}
int SoftRing::cachedShaders() {
    const QMutexLocker lock(&cachesLock());
    return shaders().size();
}
int SoftRing::cachedMeshes() {
    const QMutexLocker lock(&cachesLock());
    return meshes().size();
}

}  // namespace zt::cosmetics
