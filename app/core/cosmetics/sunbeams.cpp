/*
 * Paints a moving sky for a card: a sun glow, clouds drifting at three depths, and slanting beams
 * that fall through the gaps between the clouds. paint renews what depends on scale, area or theme
 * when one of them changes, then lays the parts from back to front. Both the cloud drawing and
 * beamsAt take their positions from place, so the beams travel with the gaps. Cloud and ray images
 * are shared between scenes, the clouds through a small cache under a mutex. Beams are blended
 * straight into a kept pixel layer where the canvas allows it, and otherwise drawn through a
 * canvas layer.
 */
#include "core/cosmetics/sunbeams.h"

#include <QMutex>
#include <QMutexLocker>
#include <QTransform>
#include <QtConcurrent/QtConcurrentMap>
#include <emmintrin.h>
#include <algorithm>
#include <cmath>
#include <numbers>

#include "core/cosmetics/cosmetic_art.h"
#include "libs/canvas/byte_lanes.h"
#include "libs/canvas/canvas.h"
#include "libs/canvas/pixel_arithmetic.h"
#include "libs/canvas/path.h"
#include "libs/canvas/picture.h"
#include "libs/canvas/shader.h"

namespace zt::cosmetics {

using canvas::Color;
using canvas::Paint;

namespace {

constexpr double kPi = std::numbers::pi;
constexpr int kKeptScales = 4;

// One set of cloud images and the scale, rounded to hundredths, it was painted for. The pointer is
// shared, so a scene still holding a set keeps it after the cache has let it go.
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

// Paints the beam texture the scene stretches to each beam's size: the seven colours run down its
// length, then a mask fades it out towards both long sides. The layer keeps the mask's
// destination-in blend to the gradient alone.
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
        // Nine stops approximate sin² across the width: alpha 0 at both sides, 0.5 at stop 2 and 1
        // at stop 4, so a beam has no hard side edge.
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

// Builds a cloud from hashes of `k` alone, so the same `k` gives the same cloud in every scene.
// paintClouds relies on this when it shares images by scale. Lengths are in units of the cloud's
// size, with y upwards from its flat base.
SunbeamsScene::Cloud SunbeamsScene::cumulus(int k, double z) {
    auto rnd = [k](int j, int seed, double lo, double hi) { return hashRange(37 * k + j, seed, lo, hi); };
    auto dome = [&rnd](double cx, double hw, double ht, int n, double rMin, double rMax, int seed) {
        // The first entry is no circle: it carries the row's centre in x, with radius -1 as a
        // filler. paintCloud's silhouette reads that x and starts its loops at 1.
        std::vector<Dome> row{{cx, 0, -1}};
        for (int i = 0; i < n; ++i) {
            // The angle goes from π at the left to 0 at the right in `n` steps. Each circle strays
            // up to 0.3 of a step, so neighbours stay at least 0.4 of a step apart and keep their
            // order.
            const double a = kPi - (i + 0.5 + rnd(i, seed, -0.3, 0.3)) / n * kPi;
            // Circles at the top of the arc come out larger than those at the sides, by a factor
            // of up to 1.1 against 0.65. Pulling each centre in by 0.55 of the radius leaves 0.45
            // of it outside the arc.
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
        // The same 31 i + j seeds the cloud's height offset in both clouds and beamsAt. All three
        // must agree, or beams would start at another height than their cloud.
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
    // Images hold three pixels per canvas unit, which clouds undoes by dividing by 3. For size 46
    // at key 1, S is 138 and the image is ceil(1.42 × 138) = 196 pixels high.
    const double S = 3 * cloud.size * key;
    const int wi = int(std::ceil((cloud.aspect + 0.6) * S));
    const int hi = int(std::ceil(1.42 * S));
    canvas::PictureRecorder recorder;
    canvas::Canvas& c = recorder.beginRecording(QRectF(0, 0, wi, hi));
    // The origin moves to the middle of the cloud's base, with 1.2 S above it and the rest of the
    // height below for blur. clouds uses the same 1.2 to set the base on its line.
    c.translate(wi / 2.0, 1.2 * S);
    const QRectF bounds(-wi / 2.0, -1.2 * S, wi, hi);

    // `a` is the haze. As it grows, the lit, middle and deep tones all move towards one shared
    // colour, which lowers the contrast of far clouds, and the mask's blur below widens from 0.014
    // S to 0.044 S.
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
        // The oval fills the space between the circles, which could otherwise leave holes in the
        // middle. Everything below y 0 is then cut away to give the flat base.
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
        // Each row needs a layer of its own: source-in and source-atop work on whatever is already
        // there, and without the layer the front row's passes would recolour the back row too.
        c.saveLayer(bounds, Paint());
        c.drawPath(row.path, mask);
        Paint body;
        // Source-in swaps the mask's colour for the gradient but keeps its blurred alpha. The
        // later source-atop passes then colour the cloud without widening it.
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
        // The shade is the row's own outline moved right and down, so the upper left stays lit,
        // the side on which paint puts the sun. The second, wider shift deepens the far side.
        c.drawPath(row.path.shifted({0.08 * S, 0.14 * S}), shade);
        shade.maskFilter = glow(0.2 * S);
        shade.color = deep.withOpacity(0.45);
        c.drawPath(row.path.shifted({0.2 * S, 0.34 * S}), shade);
        // The back row is shaded by the front row's outline, moved up a little so the shadow shows
        // above the front row once that is painted over it.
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
    // The fade starts at full alpha exactly at this rectangle's top edge, so no seam shows there.
    // It is gone just under the base, which also removes blur spilling below.
    c.drawRect(QRectF(QPointF(-wi / 2.0, -0.08 * S), QPointF(wi / 2.0, hi - 1.2 * S)), bottom);
    return recorder.endRecording().toImage(wi, hi);
}

std::shared_ptr<const SunbeamsScene::CloudImages> SunbeamsScene::paintClouds(double s) const {
    // Rounding lets near scales share a set: 0.996 and 1.004 both give 1. Equal hundredths yield
    // the same double, so the plain comparison below is enough.
    const double key = std::round(100 * s) / 100;
    // The lock is held through the painting as well, so a second scene asking for the same scale
    // waits and takes the finished set. The tasks started below must not take it themselves.
    const QMutexLocker lock(&paintedLock);
    std::vector<Painted>& cache = painted();
    for (const Painted& entry : cache) {
        if (entry.key == key) {
            return entry.images;
        }
    }
    if (int(cache.size()) >= kKeptScales) {
        // The oldest inserted set goes, even if it was used a moment ago, since a hit does not
        // move its entry.
        cache.erase(cache.begin());
    }
    // Each cloud is painted from its own shape alone: all at once on the application's pool, this
    // thread taking its share.
    auto images = std::make_shared<CloudImages>();
    // All image slots are created before the tasks start. Each task then writes one slot of its
    // own and no vector grows under another.
    std::vector<std::pair<size_t, size_t>> each;
    for (size_t i = 0; i < depths_.size(); ++i) {
        images->emplace_back(depths_[i].clouds.size());
        for (size_t j = 0; j < depths_[i].clouds.size(); ++j) {
            each.emplace_back(i, j);
        }
    }
    QtConcurrent::blockingMap(each, [&](const std::pair<size_t, size_t>& at) {
        const CloudDepth& d = depths_[at.first];
        (*images)[at.first][at.second] = paintCloud(d.clouds[at.second], d.haze, key);
    });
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

// Empties the cache only: scenes keep the sets they hold, and the count of painted sets is not
// reset.
void SunbeamsScene::dropClouds() {
    const QMutexLocker lock(&paintedLock);
    painted().clear();
}

// Both images are painted on the first call, whichever theme asks, and are kept for the rest of
// the program, so the returned reference stays valid.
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
    shapePaint_.color = 0xFFFFFFFFu;
    shapePaint_.filterQuality = canvas::FilterQuality::Medium;
    beamBlit_.color = 0xFFFFFFFFu;
    beamBlit_.filterQuality = canvas::FilterQuality::None;
    // The most beamsAt can add: 2 depths × 2 clouds × 2 copies × 3 beams.
    beams_.reserve(24);
}

std::pair<double, double> SunbeamsScene::place(const CloudDepth& depth, int j, const QRectF& card, double t,
                                               double s) {
    const double n = double(depth.clouds.size());
    const double widest = depth.widest();
    // The margin on each side is 0.625 of the widest cloud. A cloud's image reaches (aspect + 0.6)
    // / 2 sizes from its centre; at the smallest aspect, 2.4, both come to 1.5, so a cloud jumps
    // back to the left only once it is out of sight.
    const double span = card.width() + 1.25 * widest * s;
    // Dividing by the span turns the drift into a share of the loop, so clouds move `speed` × s
    // per unit of time whatever the card's width. j / n spaces them evenly.
    const double p = depth.phase + j / n + t * depth.speed * s / span;
    return {card.left() - 0.625 * widest * s + frac(p) * span, span};
}

void SunbeamsScene::buildRays(const QRectF& card, double s, bool dark) {
    rayPaint_.colorFilter.reset();
    rayPaint_.blendMode = dark ? canvas::BlendMode::Plus : canvas::BlendMode::SrcOver;
    const double start = card.top() + 48 * s;
    // The beams end 250 s down, or 16 s above the card's bottom if that comes first, but at least
    // 40 s after the fade starts. At s 1 a card 500 high gives 48 to 250; one 80 high gives 88
    // instead of 64.
    const double end = std::max(std::min(card.top() + 250 * s, card.bottom() - 16 * s), start + 40 * s);
    rayFade_.shader = canvas::Shader::linear(
        {0, start}, {0, end},
        {Color(0xFF000000), Color(0xFF000000), Color(0x80000000), Color(0x1F000000), Color(0x00000000)},
        {0, 0.25, 0.6, 0.84, 1});
    fade_ = {start, end};
    // The kept beam shapes and fade are of the old size, theme or fade.
    beamPlace_.reset();
    ++raysBuilt_;
}

void SunbeamsScene::paint(canvas::Canvas& canvas, QSizeF size, double t) {
    // Written as a negated test so that a NaN size returns as well.
    if (!(size.width() > 0 && size.height() > 0)) {
        return;
    }
    const double s = scaleFor(size);
    const QRectF card = cardArea(size);
    const bool dark = onDark();
    if (s != lastScale_ || dark != lastDark_ || card != lastArea_) {
        // Clouds depend on the scale alone; a new theme or area at the same scale keeps the
        // images.
        if (s != lastScale_) {
            cloudImages_ = paintClouds(s);
        }
        lastScale_ = s;
        lastDark_ = dark;
        lastArea_ = card;
        buildRays(card, s, dark);
        sunStill_.reset();
    }
    canvas.save();
    canvas.clipRect(card);
    // The sun never moves: baked once per card area and theme over the card's pixels it reaches, and
    // laid as it is under the card's clip (so that clip cuts it once, as it cuts the glow drawn).
    const QPointF sun(card.left() - 20 * s, card.top() - 30 * s);
    const double reach = 170 * s;
    const QRectF glow = QRectF(sun.x() - reach, sun.y() - reach, 2 * reach, 2 * reach).intersected(card);
    if (!glow.isEmpty()) {
        sunStill_.draw(canvas, glow,
                       [&](canvas::Canvas& c) { sun_.draw(c, sunPaint_, sun, reach, 1, dark ? 0.4 : 0.28); });
    }
    clouds(canvas, 0, card, t, s);
    clouds(canvas, 1, card, t, s);
    // The beams go over the two farther depths and under the nearest one, whose clouds therefore
    // cover them.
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

void SunbeamsScene::beamsAt(const QRectF& card, double t, double s, bool dark) {
    beams_.clear();
    // How far a beam's lower end lies to the right of its top: 340 s long at 0.36 radians gives
    // about 120 s. The culling below needs it to keep beams that start left of the card and slant
    // into it.
    const double reach = 340 * s * std::sin(0.36);
    for (const auto& [i, strength] : {std::pair{1, 0.55}, std::pair{2, 1.0}}) {
        const CloudDepth& d = depths_[size_t(i)];
        const int n = int(d.clouds.size());
        for (int j = 0; j < n; ++j) {
            const auto [x, span] = place(d, j, card, t, s);
            const double y0 = card.top() + (18 * hash01(31 * i + j, 1508) - 9 + d.baseline - 22) * s;
            const Cloud& here = d.clouds[size_t(j)];
            const Cloud& next = d.clouds[size_t((j + 1) % n)];
            // The copy one span to the left covers the gap behind a cloud that is leaving on the
            // right, where that gap has already come round to the left side.
            for (double p : {x, x - span}) {
                const double u = p + 0.38 * here.aspect * here.size * s;
                const double g = p + span / n - 0.38 * next.aspect * next.size * s - u;
                for (int l = 0; l < 3; ++l) {
                    // The number leaves out `p`, so both copies of a beam flicker alike and
                    // nothing jumps at the wrap. It differs for each beam: 17 to 22 for depth 1,
                    // 34 to 39 for depth 2.
                    const int v = 17 * i + 3 * j + l;
                    const double b = ((l == 1 ? 0.42 : 0.26) * g + 12 * s) * (dark ? 1 : 0.85);
                    const double xt = u + (0.14 + 0.36 * l) * g;
                    if (xt + b + reach < card.left() || xt - b > card.right()) {
                        continue;
                    }
                    const double f = noise1(1520 + v, 3.7 * v + 0.1 * t);
                    const double alpha =
                        (dark ? 0.72 : 0.26) * strength * (l == 1 ? 1 : 0.7) * (0.35 + 0.65 * f);
                    // Both clouds of a depth leave the same gap after them, so a beam's width (and its
                    // shape) depends on its depth, its cloud's row and whether it is the middle one.
                    beams_.push_back({4 * (i - 1) + 2 * j + (l == 1 ? 1 : 0), xt, y0, b, alpha});
                }
            }
        }
    }
}

void SunbeamsScene::rays(canvas::Canvas& canvas, const QRectF& card, double t, double s, bool dark) {
    // The fade leaves nothing of the beams below its end: the layer stops there (on the next whole
    // device row, where the canvas maps rows to rows), two units on so no pixel it reaches is cut.
    double bottom = std::min(card.bottom(), fade_.second + 2);
    const QTransform m = canvas.getTransform();
    const double sy = m.m22() * canvas.deviceScale();
    const double oy = m.dy() * canvas.deviceScale();
    if (m.type() <= QTransform::TxScale && sy > 0) {
        // Only for transforms without rotation or shear. At a scale of 1.5 with no offset, a
        // bottom of 251 falls on row 376.5 and moves to 377 / 1.5 = 251.33. raysOnPixels needs
        // such a whole height.
        bottom = std::min(card.bottom(), (std::ceil(oy + bottom * sy) - oy) / sy);
    }
    beamsAt(card, t, s, dark);
    if (raysOnPixels(canvas, card, s, dark, bottom)) {
        return;
    }
    const QImage& ray = rayImage(dark);
    const QRectF layer(card.topLeft(), QPointF(card.right(), bottom));
    // The fade is a destination-in blend, so the beams need a layer; drawn directly, it would
    // erase the sun and clouds below them as well.
    canvas.saveLayer(layer, rayLayerPaint_);
    for (const Beam& beam : beams_) {
        rayPaint_.color = Color(0xFFFFFF).withOpacity(beam.alpha);
        canvas.save();
        canvas.translate(beam.x, beam.y);
        canvas.rotate(-0.36);
        canvas.drawImageRect(ray, QRectF(0, 0, 64, 256), QRectF(-beam.width / 2, 0, beam.width, 340 * s),
                             rayPaint_);
        canvas.restore();
    }
    canvas.drawRect(layer, rayFade_);
    canvas.restore();
}

namespace {

// The source alpha of each pixel, in all four of its 16-bit channels.
inline __m128i alphaLanes(__m128i p) {
    // Unpacked, a little-endian QRgb has its channels in the order blue, green, red, alpha, so
    // alpha is lane 3 of each half. The selector 0xFF repeats lane 3 four times.
    return _mm_shufflehi_epi16(_mm_shufflelo_epi16(p, 0xFF), 0xFF);
}

// `count` pixels blended into `out` at the raster engine's opacity `ca` (0..255): pixel k of the source
// is `row[k + 1]` weighed by `w0` and `row[k]` by `w1` (256ths, 256 together), a beam shifted by a
// fraction of a pixel. Added (`kAdd`) or laid over as the engine's plus and source-over blend an
// image at an opacity.
template <bool kAdd>
void layShifted(const QRgb* row, QRgb* out, int count, int w0, int w1, int ca) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i a0 = _mm_set1_epi16(short(w0));
    const __m128i a1 = _mm_set1_epi16(short(w1));
    const __m128i half = _mm_set1_epi16(128);
    const __m128i full = _mm_set1_epi16(255);
    const __m128i alpha = _mm_set1_epi16(short(ca));
    const __m128i rest = _mm_set1_epi16(short(255 - ca));
    const auto weigh = [&](__m128i p0, __m128i p1) {
        // The weights add up to 256, so the largest sum is 255 × 256 + 128 = 65408. That fits 16
        // unsigned bits, and the logical shift reads it as such. With weights 192 and 64, values
        // 100 and 200 give 125.
        return _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(_mm_mullo_epi16(p0, a0), _mm_mullo_epi16(p1, a1)), half),
                              8);
    };
    const auto blend = [&](__m128i d, __m128i p0, __m128i p1) {
        __m128i lanes[2];
        for (int h = 0; h < 2; ++h) {
            const __m128i s = weigh(h ? _mm_unpackhi_epi8(p0, zero) : _mm_unpacklo_epi8(p0, zero),
                                    h ? _mm_unpackhi_epi8(p1, zero) : _mm_unpacklo_epi8(p1, zero));
            const __m128i dh = h ? _mm_unpackhi_epi8(d, zero) : _mm_unpacklo_epi8(d, zero);
            if constexpr (kAdd) {
                // (s + d, saturated) × opacity + d × (1 − opacity)
                const __m128i sum = _mm_min_epi16(_mm_add_epi16(s, dh), full);
                lanes[h] = interpolate255Lanes(sum, alpha, dh, rest);
            } else {
                // s × opacity, then over: + d × (1 − its alpha)
                const __m128i sa = byteMulLanes(s, alpha);
                lanes[h] = _mm_add_epi16(sa, byteMulLanes(dh, _mm_sub_epi16(full, alphaLanes(sa))));
            }
        }
        return _mm_packus_epi16(lanes[0], lanes[1]);
    };
    int k = 0;
    for (; k + 4 <= count; k += 4) {
        // The last pixel reads `row[count]`, so the source must hold one more pixel than is
        // written; makeShape's clear end pixels provide it.
        const __m128i p0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + k + 1));
        const __m128i p1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + k));
        __m128i* o = reinterpret_cast<__m128i*>(out + k);
        _mm_storeu_si128(o, blend(_mm_loadu_si128(o), p0, p1));
    }
    for (; k < count; ++k) {
        const __m128i p0 = _mm_cvtsi32_si128(int(row[k + 1]));
        const __m128i p1 = _mm_cvtsi32_si128(int(row[k]));
        out[k] = QRgb(_mm_cvtsi128_si32(blend(_mm_cvtsi32_si128(int(out[k])), p0, p1)));
    }
}

// Each of `count` pixels times `a` / 255, as the raster engine's destination-in rounds it.
void scaleRow(QRgb* out, int count, int a) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i w = _mm_set1_epi16(short(a));
    int k = 0;
    for (; k + 4 <= count; k += 4) {
        __m128i* o = reinterpret_cast<__m128i*>(out + k);
        const __m128i d = _mm_loadu_si128(o);
        _mm_storeu_si128(o, _mm_packus_epi16(byteMulLanes(_mm_unpacklo_epi8(d, zero), w),
                                             byteMulLanes(_mm_unpackhi_epi8(d, zero), w)));
    }
    for (; k < count; ++k) {
        // The leftover pixels must round exactly as the lanes above do, or the last columns of a
        // row would differ in shade.
        out[k] = canvas::byteMul(out[k], quint32(a));
    }
}

}  // namespace

// Bakes one beam as trimmed rows of pixels that can be laid at any column. Within one place a
// shape's height, width and slant stay the same while the beam drifts, so raysOnPixels reuses it
// from frame to frame and bakes again only when height or width changes.
void SunbeamsScene::makeShape(const Beam& beam, const ringpx::DevicePlace& place, double s, int lastRow,
                              bool dark) {
    BeamShape& shape = shapes_[size_t(beam.shape)];
    shape = BeamShape();
    shape.made = true;
    const QPointF d = place.device(QPointF(beam.x, beam.y));
    const int row = int(std::floor(d.y()));
    shape.y = beam.y;
    shape.width = beam.width;
    // Drawn with its top centre on column 0 of the device row it lies in, at its own fraction of a row.
    ringpx::DevicePlace at = place;
    at.centre = QPointF(beam.x, beam.y);
    // The vertical fraction is baked in because it does not change as the beam drifts. The
    // horizontal one is left at 0, since layShifted supplies it for each frame.
    at.fraction = QPointF(0, d.y() - row);
    const QRectF local(-beam.width / 2, 0, beam.width, 340 * s);
    const QRectF turned = QTransform().rotateRadians(-0.36).mapRect(local);
    const QRectF device(at.fraction + turned.topLeft() * place.scale, turned.size() * place.scale);
    const int top = int(std::floor(device.top())) - 1;
    // Rows are counted from the beam's own row, hence `lastRow - row`; nothing below the layer is
    // baked.
    const int bottom = std::min(int(std::ceil(device.bottom())) + 1, lastRow - row);
    if (bottom < top) {
        // The shape stays marked as made with no rows, so a beam lying wholly below the layer is
        // not tried again each frame.
        return;
    }
    const QRect box(QPoint(int(std::floor(device.left())) - 1, top),
                    QPoint(int(std::ceil(device.right())) + 1, bottom));
    const QImage& ray = rayImage(dark);
    const QImage image = ringpx::bake(at, box, [&](canvas::Canvas& c) {
        c.translate(beam.x, beam.y);
        c.rotate(-0.36);
        c.drawImageRect(ray, QRectF(0, 0, 64, 256), local, shapePaint_);
    });
    if (image.isNull()) {
        // A failed bake is marked as not made, so the next frame tries again; this frame the beam
        // has no rows to lay.
        shape.made = false;
        return;
    }
    shape.top = box.top();
    for (int y = 0; y < image.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        int first = 0;
        int last = image.width() - 1;
        while (first <= last && line[first] == 0) {
            ++first;
        }
        while (last >= first && line[last] == 0) {
            --last;
        }
        // A clear pixel before and after the run: the shifted copy reads one past each end.
        shape.first.push_back(box.left() + first);
        // A wholly clear row gets length 0 but keeps its entry, because the index in these lists
        // is the row number.
        shape.length.push_back(last - first + 1);
        shape.offset.push_back(int(shape.pixels.size()));
        shape.pixels.push_back(0);
        shape.pixels.insert(shape.pixels.end(), line + first, line + last + 1);
        shape.pixels.push_back(0);
    }
}

// Returns false when this route cannot be taken, and rays then draws the beams through the canvas.
// True means the beams are done, even when there was nothing to lay.
bool SunbeamsScene::raysOnPixels(canvas::Canvas& canvas, const QRectF& card, double s, bool dark,
                                 double bottom) {
    const std::optional<ringpx::DevicePlace> place = ringpx::placeOn(canvas, card.topLeft());
    if (!place) {
        return false;
    }
    const auto whole = [](double v) { return std::abs(v - std::round(v)) < 1e-6; };
    const double w = card.width() * place->scale;
    const double h = (bottom - card.top()) * place->scale;
    // The layer must cover whole device pixels, because its edge pixels are written in full and
    // could not be partly covered. The upper limit bounds the kept image.
    if (!whole(place->fraction.x()) || !whole(place->fraction.y()) || !whole(w) || !whole(h) || w < 1 ||
        h < 1 || w > 4096 || h > 4096) {
        return false;
    }
    const QRect rect(QPoint(int(std::lround(place->fraction.x())), int(std::lround(place->fraction.y()))),
                     QSize(int(std::lround(w)), int(std::lround(h))));
    // buildRays empties `beamPlace_`, so a new theme or fade comes through here even if place and
    // rectangle are unchanged.
    if (!beamPlace_ || !beamPlace_->sameAs(*place) || beamLayer_.rect != rect) {
        beamLayer_.reset(rect);
        if (beamLayer_.image.isNull()) {
            return false;
        }
        for (BeamShape& shape : shapes_) {
            shape = BeamShape();
        }
        // The fade's alpha on every row, read from it drawn over opaque white the way the layer is.
        const QImage column = ringpx::bake(
            *place, QRect(rect.left(), rect.top(), 1, rect.height()),
            [&](canvas::Canvas& c) { c.drawRect(QRectF(card.topLeft(), QPointF(card.right(), bottom)), rayFade_); },
            0xFFFFFFFFu);
        if (column.isNull()) {
            return false;
        }
        beamFade_.resize(size_t(rect.height()));
        for (int y = 0; y < rect.height(); ++y) {
            beamFade_[size_t(y)] = uchar(qAlpha(column.pixel(0, y)));
        }
    }
    beamPlace_ = place;
    ringpx::FramePixels& layer = beamLayer_;
    layer.clear();
    for (const Beam& beam : beams_) {
        BeamShape& shape = shapes_[size_t(beam.shape)];
        if (!shape.made || std::abs(shape.y - beam.y) > 1e-9 || std::abs(shape.width - beam.width) > 1e-9) {
            makeShape(beam, *place, s, rect.bottom(), dark);
        }
        const QPointF d = place->device(QPointF(beam.x, beam.y));
        const double column = std::floor(d.x());
        // Checked before the conversion to int, which is undefined for values out of range. The
        // negated form also catches NaN.
        if (!(std::abs(column) < 1e6)) {
            continue;
        }
        const int n = int(column);
        const double fx = d.x() - column;
        // The part of each pixel that moves to its right neighbour: a fraction of 0.25 gives 64,
        // leaving 192 for the pixel's own column.
        const int w1 = int(std::lround(fx * 256));
        // The opacity as the raster engine takes a painter's: in 256ths, then times 255 / 256.
        const int ca = (255 * int(std::lround(std::clamp(beam.alpha, 0.0, 1.0) * 256))) >> 8;
        const int row = int(std::floor(d.y())) + shape.top;
        for (int r = 0; r < int(shape.first.size()); ++r) {
            const int y = row + r;
            if (y < rect.top() || y > rect.bottom() || shape.length[size_t(r)] <= 0) {
                continue;
            }
            // The run and the pixel after it (where the run's last pixel lands shifted by one).
            int x0 = n + shape.first[size_t(r)];
            int x1 = x0 + shape.length[size_t(r)];
            const QRgb* source = shape.pixels.data() + shape.offset[size_t(r)];
            if (x0 < rect.left()) {
                // Source and target move together, so cutting at the left edge does not shift the
                // beam. The right end is inclusive, hence the + 1 in the counts below.
                source += rect.left() - x0;
                x0 = rect.left();
            }
            x1 = std::min(x1, rect.right());
            if (x1 < x0) {
                continue;
            }
            QRgb* out = layer.row(y) + x0;
            if (dark) {
                layShifted<true>(source, out, x1 - x0 + 1, 256 - w1, w1, ca);
            } else {
                layShifted<false>(source, out, x1 - x0 + 1, 256 - w1, w1, ca);
            }
            layer.dirty |= QRect(x0, y, x1 - x0 + 1, 1);
        }
    }
    const QRect dirty = layer.dirty.intersected(rect);
    if (dirty.isEmpty()) {
        // Still true: returning false would make rays draw the same beams a second way.
        return true;
    }
    // The fade is applied after all beams are added up, as the layer route does, and only within
    // the touched rectangle; the pixels outside it are clear.
    for (int y = dirty.top(); y <= dirty.bottom(); ++y) {
        const int a = beamFade_[size_t(y - rect.top())];
        if (a != 255) {
            scaleRow(layer.row(y) + dirty.left(), dirty.width(), a);
        }
    }
    // `dirty` is in device pixels, so it is moved by the layer's corner to address the image.
    ringpx::drawOnPixels(canvas, *place, layer.image, rect.topLeft(), dirty.translated(-rect.topLeft()),
                         beamBlit_);
    return true;
}

qsizetype SunbeamsScene::keptBeamBytes() const {
    qsizetype bytes = beamLayer_.image.sizeInBytes() + qsizetype(beamFade_.size());
    for (const BeamShape& shape : shapes_) {
        // Counts the elements in use, not the vectors' spare capacity, and leaves out the shared
        // ray and cloud images.
        bytes += qsizetype(shape.pixels.size() * sizeof(QRgb) +
                           (shape.first.size() + shape.length.size() + shape.offset.size()) * sizeof(int));
    }
    return bytes;
}

}  // namespace zt::cosmetics
