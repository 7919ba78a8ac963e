#include "core/cosmetics/soft_ring.h"

#include <QMutex>
#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <tuple>
#include <vector>

#include "core/cosmetics/lru_cache.h"
#include "core/cosmetics/picture_images.h"
#include "core/cosmetics/soft_disc.h"
#include "libs/canvas/picture.h"

namespace zt::cosmetics {

using canvas::Color;
using canvas::Paint;

namespace {

using Key = std::tuple<long, long, long, long>;

long q16(double x) {
    return std::lround(16 * x);
}

struct Mesh {
    std::vector<float> positions;
    std::vector<std::uint16_t> indices;
    std::vector<double> coverage;  // 0..255 per vertex ring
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
    static LruCache<Key, std::shared_ptr<const Mesh>> cache(32);
    return cache;
}

Mesh buildMesh(double r, double w, double sigma) {
    const double inner = std::max(0.0, r - w / 2);
    const double f = std::max(0.0, inner - 3 * sigma);
    const double reach = SoftRing::reachOf(r, w, sigma);
    const int rings = std::clamp(int(std::ceil((reach - f) / 1.5)) + 1, 8, 40);
    Mesh mesh;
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
    for (int n = 0; n + 1 < rings; ++n) {
        for (int j = 0; j < 96; ++j) {
            const int j1 = (j + 1) % 96;
            const int m = 96 * n + j;
            const int l = 96 * n + j1;
            const int tri[6] = {m, l, m + 96, l, l + 96, m + 96};
            for (int v : tri) {
                mesh.indices.push_back(std::uint16_t(v));
            }
        }
    }
    return mesh;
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
        meshes().insert(key, mesh);
    }
    const double alpha = paint.color.alpha();
    const int rings = int(mesh->coverage.size());
    // The vertex colours follow the paint's alpha, so each thread fills its own (the vertices copy
    // them).
    thread_local std::vector<std::int32_t> colors;
    colors.resize(size_t(rings) * 96);
    for (int n = 0; n < rings; ++n) {
        const int a = std::min(255, int(mesh->coverage[size_t(n)] * alpha / 255.0 + 0.5));
        std::fill_n(&colors[size_t(96 * n)], 96, std::int32_t((quint32(a) << 24) | 0x00FFFFFFu));
    }
    thread_local Paint shaded;
    shaded.blendMode = paint.blendMode;
    shaded.shader = paint.shader;
    shaded.color = 0xFFFFFFFFu;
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
