#include "core/cosmetics/sunbeams.h"

#include <QMutex>
#include <QMutexLocker>
#include <QTransform>
#include <algorithm>
#include <cmath>
#include <numbers>

#include "core/cosmetics/cosmetic_art.h"
#include "libs/canvas/canvas.h"
#include "libs/canvas/path.h"
#include "libs/canvas/picture.h"
#include "libs/canvas/shader.h"

namespace zt::cosmetics {

using canvas::Color;
using canvas::Paint;

namespace {

constexpr double kPi = std::numbers::pi;
constexpr int kKeptScales = 4;

struct Painted {
    double key;
    std::shared_ptr<const SunbeamsScene::CloudImages> images;
};

// Insertion order: the first inserted scale goes first. Scenes draw ahead on workers too, so the
// cache and its count are used under `paintedLock`.
std::vector<Painted>& painted() {
    static std::vector<Painted> cache;
    return cache;
}

QMutex paintedLock;
int setsPainted = 0;

QImage paintRay(const Color (&colours)[7]) {
    canvas::PictureRecorder recorder;
    const QRectF box(0, 0, 64, 256);
    canvas::Canvas& c = recorder.beginRecording(box);
    c.saveLayer(box, Paint());
    Paint fill;
    fill.shader =
        canvas::Shader::linear({0, 0}, {0, 256}, std::vector<Color>(std::begin(colours), std::end(colours)),
                               {0, 0.06, 0.15, 0.36, 0.6, 0.84, 1});
    c.drawRect(box, fill);
    std::vector<Color> across;
    std::vector<double> stops;
    for (int i = 0; i <= 8; ++i) {
        const double v = std::sin(i * kPi / 8);
        across.push_back(Color(0xFFFFFF).withOpacity(v * v));
        stops.push_back(i / 8.0);
    }
    Paint mask;
    mask.blendMode = canvas::BlendMode::DstIn;
    mask.shader = canvas::Shader::linear({0, 0}, {64, 0}, across, stops);
    c.drawRect(box, mask);
    c.restore();
    return recorder.endRecording().toImage(64, 256);
}

}  // namespace

double SunbeamsScene::CloudDepth::widest() const {
    double w = 0;
    for (const Cloud& cloud : clouds) {
        w = std::max(w, cloud.aspect * cloud.size);
    }
    return w;
}

SunbeamsScene::Cloud SunbeamsScene::cumulus(int k, double z) {
    auto rnd = [k](int j, int seed, double lo, double hi) { return hashRange(37 * k + j, seed, lo, hi); };
    auto dome = [&rnd](double cx, double hw, double ht, int n, double rMin, double rMax, int seed) {
        std::vector<Dome> row{{cx, 0, -1}};
        for (int i = 0; i < n; ++i) {
            const double a = kPi - (i + 0.5 + rnd(i, seed, -0.3, 0.3)) / n * kPi;
            const double r = rnd(i, seed + 1, rMin, rMax) * (0.65 + 0.45 * std::sin(a));
            row.push_back({cx + std::cos(a) * (hw - 0.55 * r), std::sin(a) * (ht - 0.55 * r), r});
        }
        return row;
    };
    Cloud cloud;
    const double g = hashRange(k, 1501, 2.4, 3.0);
    const double cx1 = rnd(0, 1520, -0.12, 0.1) * g;
    const double hw1 = rnd(0, 1521, 0.31, 0.36) * g;
    cloud.domes[0] = dome(cx1, hw1, 0.98, hash01(k, 1522) < 0.5 ? 8 : 9, 0.13, 0.22, 1523);
    const double cx2 = 0.4 * cx1 + rnd(0, 1524, -0.08, 0.08) * g;
    const double ht2 = rnd(0, 1525, 0.48, 0.56);
    cloud.domes[1] = dome(cx2, 0.43 * g, ht2, hash01(k, 1526) < 0.5 ? 7 : 8, 0.12, 0.19, 1527);
    cloud.aspect = g;
    cloud.size = z;
    return cloud;
}

SunbeamsScene::CloudDepth SunbeamsScene::depth(int i, double baseline, double haze, double size,
                                               double speed) {
    CloudDepth d;
    for (int j = 0; j < 2; ++j) {
        const int k = 31 * i + j;
        d.clouds.push_back(cumulus(k, hashRange(k, 1506, 0.9, 1.1) * size));
    }
    d.baseline = baseline;
    d.speed = speed;
    d.phase = hash01(i, 1507);
    d.haze = haze;
    return d;
}

QImage SunbeamsScene::paintCloud(const Cloud& cloud, double a, double key) {
    const double S = 3 * cloud.size * key;
    const int wi = int(std::ceil((cloud.aspect + 0.6) * S));
    const int hi = int(std::ceil(1.42 * S));
    canvas::PictureRecorder recorder;
    canvas::Canvas& c = recorder.beginRecording(QRectF(0, 0, wi, hi));
    c.translate(wi / 2.0, 1.2 * S);
    const QRectF bounds(-wi / 2.0, -1.2 * S, wi, hi);

    const Color lit = Color::lerp(0xFFFFFFFF, 0xFFD6EBFB, 0.5 * a);
    const Color warm = Color::lerp(lit, 0xFFFFE6C8, 0.75 - 0.5 * a);
    const Color mid = Color::lerp(0xFFC7D6EA, 0xFFD6EBFB, 0.45 * a);
    const Color deep = Color::lerp(0xFFA9BDD8, 0xFFD6EBFB, 0.4 * a);
    Paint mask = fillPaint();
    mask.maskFilter = glow((0.014 + 0.03 * a) * S);

    struct Silhouette {
        canvas::Path path;
        double cx;
        double hw;
        double top;
    };
    auto silhouette = [&](const std::vector<Dome>& row) {
        const double cx = row.front().x;
        double hw = 0;
        double hb = 0;
        double top = 0;
        canvas::Path p;
        for (size_t n = 1; n < row.size(); ++n) {
            hw = std::max(hw, std::abs(row[n].x - cx) + 0.55 * row[n].r);
            hb = std::max(hb, row[n].y + 0.55 * row[n].r);
            top = std::max(top, row[n].y + row[n].r);
        }
        p.addOval(QRectF(cx * S - hw * S, -hb * S, 2 * hw * S, 2 * hb * S));
        for (size_t n = 1; n < row.size(); ++n) {
            p.addCircle(QPointF(row[n].x * S, -row[n].y * S), row[n].r * S);
        }
        canvas::Path cut;
        cut.addRect(QRectF(QPointF(-wi / 2.0, -2 * S), QPointF(wi / 2.0, 0)));
        return Silhouette{canvas::Path::combine(canvas::PathOp::Intersect, p, cut), cx, hw, top};
    };
    const Silhouette rows[2] = {silhouette(cloud.domes[0]), silhouette(cloud.domes[1])};

    for (int j = 0; j < 2; ++j) {
        const Silhouette& row = rows[j];
        c.saveLayer(bounds, Paint());
        c.drawPath(row.path, mask);
        Paint body;
        body.blendMode = canvas::BlendMode::SrcIn;
        body.shader = canvas::Shader::linear({0, -row.top * S}, {0, 0},
                                             {lit, lit, Color::lerp(lit, mid, 0.7)}, {0, 0.5, 1});
        c.drawRect(bounds, body);
        Paint rim;
        rim.blendMode = canvas::BlendMode::SrcATop;
        rim.shader = canvas::Shader::linear({(row.cx - 0.75 * row.hw) * S, -row.top * S},
                                            {(row.cx + 0.1 * row.hw) * S, -0.3 * row.top * S},
                                            {warm, warm.withAlpha(0)});
        c.drawRect(bounds, rim);
        Paint shade = fillPaint();
        shade.blendMode = canvas::BlendMode::SrcATop;
        shade.maskFilter = glow(0.09 * S);
        shade.color = mid;
        c.drawPath(row.path.shifted({0.08 * S, 0.14 * S}), shade);
        shade.maskFilter = glow(0.2 * S);
        shade.color = deep.withOpacity(0.45);
        c.drawPath(row.path.shifted({0.2 * S, 0.34 * S}), shade);
        if (j == 0) {
            shade.maskFilter = glow(0.08 * S);
            shade.color = mid.withOpacity(0.85);
            c.drawPath(rows[1].path.shifted({0.03 * S, -0.07 * S}), shade);
        }
        c.restore();
    }
    Paint bottom;
    bottom.blendMode = canvas::BlendMode::DstIn;
    bottom.shader =
        canvas::Shader::linear({0, -0.08 * S}, {0, 0.01 * S}, {Color(0xFFFFFFFF), Color(0x00FFFFFF)});
    c.drawRect(QRectF(QPointF(-wi / 2.0, -0.08 * S), QPointF(wi / 2.0, hi - 1.2 * S)), bottom);
    return recorder.endRecording().toImage(wi, hi);
}

std::shared_ptr<const SunbeamsScene::CloudImages> SunbeamsScene::paintClouds(double s) const {
    const double key = std::round(100 * s) / 100;
    const QMutexLocker lock(&paintedLock);
    std::vector<Painted>& cache = painted();
    for (const Painted& entry : cache) {
        if (entry.key == key) {
            return entry.images;
        }
    }
    if (int(cache.size()) >= kKeptScales) {
        cache.erase(cache.begin());
    }
    auto images = std::make_shared<CloudImages>();
    for (const CloudDepth& d : depths_) {
        std::vector<QImage>& row = images->emplace_back();
        for (const Cloud& cloud : d.clouds) {
            row.push_back(paintCloud(cloud, d.haze, key));
        }
    }
    ++setsPainted;
    cache.push_back({key, images});
    return images;
}

std::vector<double> SunbeamsScene::paintedScales() {
    const QMutexLocker lock(&paintedLock);
    std::vector<double> keys;
    for (const Painted& entry : painted()) {
        keys.push_back(entry.key);
    }
    return keys;
}

int SunbeamsScene::cloudSetsPainted() {
    const QMutexLocker lock(&paintedLock);
    return setsPainted;
}

void SunbeamsScene::dropClouds() {
    const QMutexLocker lock(&paintedLock);
    painted().clear();
}

const QImage& SunbeamsScene::rayImage(bool dark) {
    static const QImage light =
        paintRay({0x00D9821C, 0xD9DE8A22, 0xFFE5952C, 0xB3EBA43E, 0x59F0B458, 0x1AF2BE6A, 0x00F2BE6A});
    static const QImage night =
        paintRay({0x00FFC85A, 0xD9FFCC66, 0xFFFFD27A, 0xBFFFDC98, 0x66FFE6C8, 0x1FFFE6C8, 0x00FFE6C8});
    return dark ? night : light;
}

SunbeamsScene::SunbeamsScene()
    : depths_{depth(0, 38, 1, 19, 2.2), depth(1, 48, 0.5, 30, 3.4), depth(2, 58, 0, 46, 4.8)},
      sun_({0x00FFD27A, 0xFFFFD27A, 0xFFFFF1D6}, 0.2, 3),
      sunPaint_(fillPaint()) {
    cloudPaint_.filterQuality = canvas::FilterQuality::Medium;
    rayPaint_.filterQuality = canvas::FilterQuality::Medium;
    rayFade_.blendMode = canvas::BlendMode::DstIn;
}

std::pair<double, double> SunbeamsScene::place(const CloudDepth& depth, int j, const QRectF& card, double t,
                                               double s) {
    const double n = double(depth.clouds.size());
    const double widest = depth.widest();
    const double span = card.width() + 1.25 * widest * s;
    const double p = depth.phase + j / n + t * depth.speed * s / span;
    return {card.left() - 0.625 * widest * s + frac(p) * span, span};
}

void SunbeamsScene::buildRays(const QRectF& card, double s, bool dark) {
    rayPaint_.colorFilter.reset();
    rayPaint_.blendMode = dark ? canvas::BlendMode::Plus : canvas::BlendMode::SrcOver;
    const double start = card.top() + 48 * s;
    const double end = std::max(std::min(card.top() + 250 * s, card.bottom() - 16 * s), start + 40 * s);
    rayFade_.shader = canvas::Shader::linear(
        {0, start}, {0, end},
        {Color(0xFF000000), Color(0xFF000000), Color(0x80000000), Color(0x1F000000), Color(0x00000000)},
        {0, 0.25, 0.6, 0.84, 1});
    fade_ = {start, end};
    ++raysBuilt_;
}

void SunbeamsScene::paint(canvas::Canvas& canvas, QSizeF size, double t) {
    if (!(size.width() > 0 && size.height() > 0)) {
        return;
    }
    const double s = scaleFor(size);
    const QRectF card = cardArea(size);
    const bool dark = onDark();
    if (s != lastScale_ || dark != lastDark_ || card != lastArea_) {
        if (s != lastScale_) {
            cloudImages_ = paintClouds(s);
        }
        lastScale_ = s;
        lastDark_ = dark;
        lastArea_ = card;
        buildRays(card, s, dark);
    }
    canvas.save();
    canvas.clipRect(card);
    sun_.draw(canvas, sunPaint_, {card.left() - 20 * s, card.top() - 30 * s}, 170 * s, 1, dark ? 0.4 : 0.28);
    clouds(canvas, 0, card, t, s);
    clouds(canvas, 1, card, t, s);
    rays(canvas, card, t, s, dark);
    clouds(canvas, 2, card, t, s);
    canvas.restore();
}

void SunbeamsScene::clouds(canvas::Canvas& canvas, int i, const QRectF& card, double t, double s) {
    const CloudDepth& d = depths_[size_t(i)];
    cloudPaint_.color = Color(0xFFFFFF).withOpacity(1 - 0.15 * d.haze);
    for (int j = 0; j < int(d.clouds.size()); ++j) {
        const double x = place(d, j, card, t, s).first;
        const QImage& image = (*cloudImages_)[size_t(i)][size_t(j)];
        const double w = image.width() / 3.0;
        const double h = image.height() / 3.0;
        if (x + w / 2 < card.left() || x - w / 2 > card.right()) {
            continue;
        }
        const double base = card.top() + (18 * hash01(31 * i + j, 1508) - 9 + d.baseline) * s;
        canvas.drawImageRect(image, QRectF(0, 0, image.width(), image.height()),
                             QRectF(x - w / 2, base - 1.2 * d.clouds[size_t(j)].size * s, w, h), cloudPaint_);
    }
}

void SunbeamsScene::rays(canvas::Canvas& canvas, const QRectF& card, double t, double s, bool dark) {
    const QImage& ray = rayImage(dark);
    const double reach = 340 * s * std::sin(0.36);
    // The fade leaves nothing of the beams below its end: the layer stops there (on the next whole
    // device row, where the canvas maps rows to rows), two units on so no pixel it reaches is cut.
    double bottom = std::min(card.bottom(), fade_.second + 2);
    const QTransform m = canvas.getTransform();
    const double sy = m.m22() * canvas.deviceScale();
    const double oy = m.dy() * canvas.deviceScale();
    if (m.type() <= QTransform::TxScale && sy > 0) {
        bottom = std::min(card.bottom(), (std::ceil(oy + bottom * sy) - oy) / sy);
    }
    const QRectF layer(card.topLeft(), QPointF(card.right(), bottom));
    canvas.saveLayer(layer, rayLayerPaint_);
    for (const auto& [i, strength] : {std::pair{1, 0.55}, std::pair{2, 1.0}}) {
        const CloudDepth& d = depths_[size_t(i)];
        const int n = int(d.clouds.size());
        for (int j = 0; j < n; ++j) {
            const auto [x, span] = place(d, j, card, t, s);
            const double y0 = card.top() + (18 * hash01(31 * i + j, 1508) - 9 + d.baseline - 22) * s;
            const Cloud& here = d.clouds[size_t(j)];
            const Cloud& next = d.clouds[size_t((j + 1) % n)];
            for (double p : {x, x - span}) {
                const double u = p + 0.38 * here.aspect * here.size * s;
                const double g = p + span / n - 0.38 * next.aspect * next.size * s - u;
                for (int l = 0; l < 3; ++l) {
                    const int v = 17 * i + 3 * j + l;
                    const double b = ((l == 1 ? 0.42 : 0.26) * g + 12 * s) * (dark ? 1 : 0.85);
                    const double xt = u + (0.14 + 0.36 * l) * g;
                    if (xt + b + reach < card.left() || xt - b > card.right()) {
                        continue;
                    }
                    const double f = noise1(1520 + v, 3.7 * v + 0.1 * t);
                    const double alpha =
                        (dark ? 0.72 : 0.26) * strength * (l == 1 ? 1 : 0.7) * (0.35 + 0.65 * f);
                    rayPaint_.color = Color(0xFFFFFF).withOpacity(alpha);
                    canvas.save();
                    canvas.translate(xt, y0);
                    canvas.rotate(-0.36);
                    canvas.drawImageRect(ray, QRectF(0, 0, 64, 256), QRectF(-b / 2, 0, b, 340 * s),
                                         rayPaint_);
                    canvas.restore();
                }
            }
        }
    }
    canvas.drawRect(layer, rayFade_);
    canvas.restore();
}

}  // namespace zt::cosmetics
