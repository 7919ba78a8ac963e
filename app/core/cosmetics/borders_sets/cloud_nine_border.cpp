#include "core/cosmetics/borders_sets/cloud_nine_border.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

#include "core/cosmetics/borders/ring_pixels.h"
#include "core/cosmetics/borders_sets/still_art.h"
#include "core/cosmetics/cosmetic_art.h"
#include "libs/canvas/raster_canvas.h"

namespace zt::cosmetics {

using canvas::BlendMode;
using canvas::Color;
using canvas::Paint;
using canvas::Path;
using canvas::Shader;

namespace {

constexpr double kTwoPi = 2 * M_PI;

struct Heap {
    double angle, scale, lean, shift;
};
constexpr std::array<Heap, 3> kHeaps = {
    {{0.7, 0.52, -0.1, 0.26}, {-0.9, 0.3, 0.1, 0.0}, {2.5, 0.26, -0.15, -0.2}}};

struct Template {
    double x, y, size;
    int row;
};
constexpr std::array<Template, 6> kSmallPuffs = {{{-0.4, -0.2, 0.3, 0},
                                                  {0.08, -0.22, 0.34, 0},
                                                  {0.5, -0.18, 0.26, 0},
                                                  {-0.16, -0.58, 0.3, 1},
                                                  {0.24, -0.6, 0.27, 1},
                                                  {0.03, -0.9, 0.22, 3}}};
constexpr std::array<Template, 10> kLargePuffs = {{{-0.5, -0.18, 0.24, 0},
                                                   {-0.2, -0.2, 0.29, 0},
                                                   {0.18, -0.19, 0.3, 0},
                                                   {0.54, -0.15, 0.24, 0},
                                                   {-0.38, -0.47, 0.29, 1},
                                                   {0.04, -0.53, 0.33, 1},
                                                   {0.42, -0.44, 0.25, 1},
                                                   {-0.17, -0.78, 0.24, 2},
                                                   {0.19, -0.76, 0.22, 2},
                                                   {0.01, -0.97, 0.17, 3}}};

struct Piece {
    double offset, height, radius;
};
constexpr std::array<Piece, 4> kPieces = {
    {{-1.7, 0.3, 0.6}, {-0.85, 0.7, 0.8}, {0.9, 0.5, 0.72}, {0.0, 1.0, 1.0}}};

double smooth(double e) {
    return e * e * (3 - 2 * e);
}

const GradientLut& lightLut() {
    static constexpr std::array<Color, 3> kColours = {0xFFFFF6EA, 0xFFFFFFFF, 0xFFFFFFFF};
    static constexpr std::array<double, 3> kStops = {0, 0.4, 1};
    static const GradientLut lut(kColours, kStops);
    return lut;
}

// A circle traced counter-clockwise, so that under the non-zero rule it cuts a hole into clockwise
// shapes round it.
void addHole(Path& path, double radius) {
    const QRectF oval(-radius, -radius, 2 * radius, 2 * radius);
    path.moveTo(radius, 0);
    path.arcTo(oval, 0, -M_PI);
    path.arcTo(oval, -M_PI, -M_PI);
    path.close();
}

std::vector<CloudNineBorder::LowPuff> low(int count, int seed, double a, double b, double c, double d) {
    std::vector<CloudNineBorder::LowPuff> out;
    for (int i = 0; i < count; ++i) {
        out.push_back({kTwoPi * (i + 0.64 * hash01(i, seed) - 0.32) / count,
                       a + (b - a) * hash01(i, seed + 1), c + (d - c) * std::pow(hash01(i, seed + 2), 1.3),
                       kTwoPi * hash01(i, seed + 3)});
    }
    return out;
}

Paint plain(BlendMode mode = BlendMode::SrcOver) {
    Paint p;
    p.blendMode = mode;
    return p;
}

}  // namespace

CloudNineBorder::CloudNineBorder()
    : bodyPaint_(fillPaint()),
      litPaint_(fillPaint()),
      rimLayerPaint_(plain(BlendMode::SrcATop)),
      rimPaint_(fillPaint()),
      rimCutPaint_(fillPaint()),
      rimFillPaint_(plain(BlendMode::SrcIn)),
      shadowPaint_(fillPaint()),
      shadowLayerPaint_(plain(BlendMode::SrcATop)),
      sunWashPaint_(fillPaint()),
      bloomPaint_(fillPaint()),
      sunPaint_(fillPaint()),
      liftPaint_(fillPaint()) {
    bodyPaint_.color = 0xFFC7D6EA;
    litPaint_.blendMode = BlendMode::SrcATop;
    rimCutPaint_.blendMode = BlendMode::DstOut;
    shadowPaint_.color = 0x998FA6C8;
    shadowPaint_.blendMode = BlendMode::SrcATop;
    shadowLayerPaint_.color = 0x99000000;
    sunWashPaint_.blendMode = BlendMode::SrcATop;
}

CloudNineBorder::~CloudNineBorder() = default;

CloudNineBorder::Surface::Surface() = default;
CloudNineBorder::Surface::~Surface() = default;

double CloudNineBorder::notch(double theta) {
    const double u = angleDistance(theta, 0.12) / 0.32;
    if (u >= 1) {
        return 1;
    }
    const double s = std::sin(u * M_PI / 2);
    return s * s;
}

void CloudNineBorder::build(const RingMetrics& m) {
    const double r = m.radius, w = m.width, ring = m.ring();
    small_ = r < 30;
    toSun_ = unitAt(-0.7);
    bandMeshes_.clear();
    bandPixels_.clear();

    puffGroups_.assign(small_ ? 2 : 3, {});
    const double e = ring + 0.2 * w;
    const std::span<const Template> puffs =
        small_ ? std::span<const Template>(kSmallPuffs) : std::span<const Template>(kLargePuffs);
    auto layerOf = [&](int row) {
        if (small_) {
            return row == 0 ? 1 : 0;
        }
        return row == 0 ? 2 : row == 1 ? 1 : 0;
    };
    for (size_t h = 0; h < kHeaps.size(); ++h) {
        const Heap& heap = kHeaps[h];
        const double s = r * heap.scale * (small_ ? 0.85 : 1);
        for (size_t j = 0; j < puffs.size(); ++j) {
            const Template& p = puffs[j];
            const std::int64_t k = 31 * std::int64_t(h) + std::int64_t(j);
            const double jx = 0.1 * hash01(k, 711) - 0.05;
            const double jy = 0.08 * hash01(k, 712) - 0.04;
            double radius = p.size * s * (0.88 + 0.24 * hash01(k, 713));
            const double phase = kTwoPi * hash01(k, 714);
            QPointF centre;
            if (p.row == 0) {
                const double arc = (p.x + heap.shift + jx) * s;
                const double k0 = std::clamp(std::abs(p.x) / 0.55, 0.0, 1.0);
                const double shrink = 1 - 0.45 * k0;
                centre = polar(QPointF(), heap.angle + arc / e, e + (-p.y - jy) * s * 0.75 * shrink);
                radius *= shrink;
            } else {
                centre = polar(QPointF(), heap.angle, e) +
                         s * QPointF(p.x + heap.shift - heap.lean * p.y + jx, p.y + jy);
            }
            puffGroups_[size_t(layerOf(p.row))].push_back(
                {centre, radius, phase, !small_ && radius > 1.4 * w});
        }
    }

    if (small_) {
        lowGroups_ = {low(8, 21, 0.5, 0.75, 1.15, 1.5), low(14, 31, 0.15, 0.3, 1.1, 1.5)};
        layerSpeeds_ = {kTwoPi / 150, kTwoPi / 115};
    } else {
        lowGroups_ = {{}, low(22, 21, 0.6, 0.9, 0.95, 1.4), low(34, 31, 0.15, 0.4, 0.9, 1.35)};
        layerSpeeds_ = {0, kTwoPi / 150, kTwoPi / 115};
    }
    rimBumps_.clear();
    const int bumps = small_ ? 8 : 10;
    for (int i = 0; i < bumps; ++i) {
        rimBumps_.push_back({kTwoPi * (i + 0.6 * hash01(i, 81) - 0.3) / bumps, 0.05 + 0.065 * hash01(i, 82),
                             kTwoPi * hash01(i, 83)});
    }

    const double l = ring + 3.5 * w;
    lightFrom_ = toSun_ * l;
    lightTo_ = -toSun_ * l;
    sun_ = polar(QPointF(), -0.9, e) +
           (small_ ? QPointF(0.21, -0.41) * 0.3 * r * 0.85 : QPointF(0.36, -0.6) * 0.3 * r);
    sunR_ = (small_ ? 1.3 : 1.55) * w;
    bloomR_ = 2.7 * sunR_;
    liftR_ = ring + (small_ ? 2.6 : 2.2) * w;

    bodyPaint_.maskFilter = glow(small_ ? 0.35 : 0.45);
    litPaint_.shader =
        Shader::linear(lightFrom_, lightTo_, {0xFFFFF6EA, 0xFFFFFFFF, 0xFFFFFFFF}, {0, 0.4, 1});
    litPaint_.maskFilter = glow((small_ ? 0.24 : 0.3) * w);
    const double q = 0.75 * r + ring;
    const auto rim =
        Shader::radial(QPointF(), q, {0x00FFE6C8, 0x00FFE6C8, 0xF2FFE6C8},
                       {0, std::min(1.0, (ring + 0.9 * w) / q), std::min(1.0, (ring + 1.9 * w) / q)});
    rimPaint_.shader = rim;
    rimPaint_.maskFilter = glow(0.12 * w);
    rimCutPaint_.maskFilter = glow(0.3 * w);
    rimFillPaint_.shader = rim;
    shadowPaint_.maskFilter = glow(0.45 * w + 0.3);
    sunWashPaint_.shader = Shader::radial(sun_, 1.1 * r, {0x80FFE6C8, 0x33FFE6C8, 0x00FFE6C8}, {0, 0.45, 1});
    bloomPaint_.shader = Shader::radial(sun_, bloomR_, {0x99FFE7B0, 0x40FFD98A, 0x00FFD27A}, {0, 0.42, 1});
    sunPaint_.shader =
        Shader::radial(sun_, sunR_, {0xFFFFFEF6, 0xFFFFF5D4, 0xFFFFE3A0, 0x00FFD98A}, {0, 0.5, 0.82, 1});
    liftPaint_.shader =
        Shader::radial(-toSun_ * 0.5 * w, liftR_, {0x002A3B5C, 0x002A3B5C, 0x2E2A3B5C, 0x002A3B5C},
                       {0, (r - 1) / liftR_, (ring + 0.6 * w) / liftR_, 1});
}

void CloudNineBorder::rimAt(double t) {
    const double r = m().radius, w = m().width;
    rimDiscs_.clear();
    const double v = layerSpeeds_.back();
    const double l = m().gap + 0.65 * w;
    for (const RimBump& bump : rimBumps_) {
        const double theta = bump.angle + v * t;
        const double e = std::clamp((angleDistance(theta, -M_PI / 2) - 0.35) / 0.75, 0.0, 1.0);
        const double h = r * bump.size * (0.25 + 0.75 * smooth(e)) * notch(theta) *
                         (0.88 + 0.12 * std::sin(0.33 * t + bump.phase));
        const double mid = (l + h) / 2;
        for (const Piece& piece : kPieces) {
            const double c = h * piece.height;
            if (!(c > 0.8)) {
                continue;
            }
            const double rho = (l + c) / 2 * piece.radius;
            rimDiscs_.emplace_back(polar(QPointF(), theta + piece.offset * mid * 0.9 / r, r - c + rho), rho);
        }
    }
    clip_.reset();
    const double half = 1.75 * r + 7;
    clip_.addRect(QRectF(-half, -half, 2 * half, 2 * half));
    addHole(clip_, r - 0.8);
    for (const Disc& d : rimDiscs_) {
        clip_.addCircle(d.first, d.second);
    }
}

void CloudNineBorder::silhouette(int layer, double t, bool paths) {
    const double r = m().radius, w = m().width, ring = m().ring();
    shape_.reset();
    discs_.clear();
    bandPoints_.clear();
    bandWidths_.clear();
    const double c = 0.15 * w;
    auto add = [&](QPointF centre, double radius) {
        discs_.emplace_back(centre, radius);
        if (paths) {
            shape_.addCircle(centre, radius);
        }
    };
    if (layer == int(puffGroups_.size()) - 1) {
        const double d = r - 1;
        for (int i = 0; i <= 96; ++i) {
            const double theta = kTwoPi * i / 96;
            const QPointF u(std::cos(theta), std::sin(theta));
            const double g = d + (ring + c - d) * (0.75 * notch(theta) + 0.25);
            if (paths) {
                i == 0 ? shape_.moveTo(u * g) : shape_.lineTo(u * g);
            }
            if (i < 96) {
                bandPoints_.push_back(u * ((d + g) / 2));
                bandWidths_.push_back((g - d) / 2);
            }
        }
        if (paths) {
            shape_.close();
            addHole(shape_, d);
        }
        for (const Disc& disc : rimDiscs_) {
            add(disc.first, disc.second);
        }
    }
    const double v = layerSpeeds_[size_t(layer)];
    for (const LowPuff& puff : lowGroups_[size_t(layer)]) {
        const double theta = puff.angle + v * t;
        const double h = notch(theta);
        const double lambda = smooth(h);
        if (lambda < 0.05) {
            continue;
        }
        const double band = (r - 1) + (ring + c - (r - 1)) * (0.75 * h + 0.25);
        const double outer = band + (ring + (puff.reach + 0.45) * w - band) * lambda;
        const double size = w * puff.size * lambda * (1 + 0.05 * std::sin(0.45 * t + puff.phase));
        const double distance = std::min(std::max(outer - size, r), band - 0.2 * size);
        add(polar(QPointF(), theta, distance), outer - distance);
    }
    for (const HeapPuff& puff : puffGroups_[size_t(layer)]) {
        const QPointF centre = puff.centre + QPointF(0.14 * w * std::sin(1.7 * puff.phase + 0.31 * t),
                                                     0.1 * w * std::cos(0.27 * t + puff.phase));
        const double radius = puff.radius * (1 + 0.06 * std::sin(0.5 * t + puff.phase));
        add(centre, radius);
        if (puff.big) {
            for (int k = 0; k < 2; ++k) {
                const double spread = 0.55 + 0.12 * std::sin(puff.phase + 0.23 * t + k);
                const double beta = (k == 0 ? -spread : spread) - M_PI / 2;
                add(centre + 0.74 * radius * QPointF(std::cos(beta), std::sin(beta)),
                    (k == 0 ? 0.42 : 0.36) * radius);
            }
        }
    }
}

std::int32_t CloudNineBorder::lightColor(double x, double y) const {
    const QPointF d = lightTo_ - lightFrom_;
    const QPointF p = QPointF(x, y) - lightFrom_;
    const double s = std::clamp((p.x() * d.x() + p.y() * d.y()) / (d.x() * d.x() + d.y() * d.y()), 0.0, 1.0);
    return lightLut().at(s);
}

QRectF CloudNineBorder::square(QPointF centre) const {
    const double half = m().ring() + 0.78 * m().radius;
    return {centre.x() - half, centre.y() - half, 2 * half, 2 * half};
}

void CloudNineBorder::back(canvas::Canvas& canvas, QPointF centre, double) {
    canvas.save();
    canvas.translate(centre.x(), centre.y());
    canvas.drawCircle(-toSun_ * 0.5 * m().width, liftR_, liftPaint_);
    canvas.drawCircle(sun_, bloomR_, bloomPaint_);
    canvas.drawCircle(sun_, sunR_, sunPaint_);
    canvas.restore();
}

void CloudNineBorder::softPass(canvas::Canvas& canvas, QPointF offset, BlendMode mode, double sigma,
                               std::optional<std::int32_t> colour) {
    softDiscs(canvas, offset, mode, sigma, colour);
    softBand(canvas, offset, mode, sigma, colour);
}

void CloudNineBorder::softDiscs(canvas::Canvas& canvas, QPointF offset, BlendMode mode, double sigma,
                                std::optional<std::int32_t> colour) {
    const SoftDiscBatch::ColorAt lightAt = [this, offset](double x, double y) {
        return lightColor(x - offset.x(), y - offset.y());
    };
    softPaint_.blendMode = mode;
    batch_.begin(canvas, softPaint_, 2);
    for (const Disc& disc : discs_) {
        if (colour) {
            batch_.add(disc.first + offset, disc.second, sigma, *colour);
        } else {
            batch_.add(disc.first + offset, disc.second, sigma, 0, lightAt);
        }
    }
    batch_.flush();
}

void CloudNineBorder::softBand(canvas::Canvas& canvas, QPointF offset, BlendMode mode, double sigma,
                               std::optional<std::int32_t> colour) {
    if (bandPoints_.empty()) {
        return;
    }
    const SoftDiscBatch::ColorAt lightAt = [this, offset](double x, double y) {
        return lightColor(x - offset.x(), y - offset.y());
    };
    softPaint_.blendMode = mode;
    const MeshKey key{offset.x(), offset.y(), sigma, colour};
    if (auto it = bandMeshes_.find(key); it != bandMeshes_.end()) {
        softPaint_.shader.reset();
        softPaint_.color = 0xFFFFFFFF;
        canvas.drawVertices(it->second, BlendMode::Modulate, softPaint_);
        return;
    }
    std::vector<QPointF> points = bandPoints_;
    if (!offset.isNull()) {
        for (QPointF& p : points) {
            p += offset;
        }
    }
    SoftLine::Options options;
    options.closed = true;
    options.keep = true;
    if (!colour) {
        options.colorAt = lightAt;
    }
    const std::vector<double>& widths = bandWidths_;
    std::optional<canvas::Vertices> mesh = line_.draw(
        canvas, softPaint_, points, int(points.size()),
        colour ? Color(std::uint32_t(*colour)) : Color(0xFFFFFFFF),
        [&widths](int i) { return widths[size_t(i)]; }, sigma, options);
    if (mesh) {
        bandMeshes_.emplace(key, *mesh);
    }
}

void CloudNineBorder::front(canvas::Canvas& canvas, QPointF centre, double t) {
    if (!SoftDiscBatch::atlas()) {
        frontPaths(canvas, centre, t);
        return;
    }
    if (auto* raster = dynamic_cast<canvas::RasterCanvas*>(&canvas);
        raster != nullptr && frontOnSurfaces(*raster, centre, t)) {
        return;
    }
    const double w = m().width;
    openFront(canvas, centre, t);
    const QRectF q = square(QPointF());
    const QPointF litOffset = toSun_ * (small_ ? 0.55 : 0.75) * w;
    const QPointF rimOffset = -toSun_ * 0.42 * w;
    for (int i = 0; i < int(puffGroups_.size()); ++i) {
        silhouette(i, t, false);
        if (!small_ && i > 0) {
            canvas.saveLayer(q, shadowLayerPaint_);
            softPass(canvas, -toSun_ * 0.3 * w, BlendMode::SrcOver, 0.45 * w + 0.3, packed(0xFF8FA6C8));
            canvas.restore();
        }
        canvas.saveLayer(q, layerPaint_);
        softPass(canvas, QPointF(), BlendMode::SrcOver, small_ ? 0.35 : 0.45, packed(0xFFC7D6EA));
        softPass(canvas, litOffset, BlendMode::SrcATop, (small_ ? 0.24 : 0.3) * w, std::nullopt);
        if (!small_) {
            canvas.saveLayer(q, rimLayerPaint_);
            softPass(canvas, QPointF(), BlendMode::SrcOver, 0.12 * w, packed(0xFFFFFFFF));
            softPass(canvas, rimOffset, BlendMode::DstOut, 0.3 * w, packed(0xFFFFFFFF));
            canvas.drawPaint(rimFillPaint_);
            canvas.restore();
        }
        canvas.restore();
    }
    if (!small_) {
        canvas.drawCircle(sun_, 1.1 * m().radius, sunWashPaint_);
    }
    canvas.restore();
}

void CloudNineBorder::openSurface(Surface& s, QPointF centre, bool clipped) {
    if (s.image.size() != layerRect_.size()) {
        s.image = QImage(layerRect_.size(), QImage::Format_ARGB32_Premultiplied);
        s.image.fill(0);
    } else if (!s.dirty.isEmpty()) {
        const qsizetype stride = s.image.bytesPerLine();
        uchar* bits = s.image.bits();
        for (int y = s.dirty.top(); y <= s.dirty.bottom(); ++y) {
            std::memset(bits + stride * y + qsizetype(s.dirty.left()) * 4, 0, size_t(s.dirty.width()) * 4);
        }
    }
    s.dirty = QRect();
    if (s.canvas) {
        return;
    }
    s.canvas = std::make_unique<canvas::RasterCanvas>(s.image);
    s.canvas->transform(toLayer_);
    s.canvas->translate(centre.x(), centre.y());
    if (clipped) {
        // The clips a layer of the drawing on the target has: the frame layer's bounds and the
        // ring's clip, and its own bounds; the small painter has no frame layer.
        const QRectF q = square(QPointF());
        if (!small_) {
            s.canvas->clipRect(q);
        }
        s.canvas->clipPath(clip_);
        if (!small_ && &s == &frame_) {
            return;
        }
        s.canvas->clipRect(q);
    }
}

void CloudNineBorder::layOnto(Surface& onto, const QImage& from, const Paint& paint, const QRect& pixels, QPoint at) {
    if (pixels.isEmpty()) {
        return;
    }
    canvas::RasterCanvas& c = *onto.canvas;
    const QRect to = pixels.translated(at);
    c.drawImageRect(from, QRectF(pixels), c.getTransform().inverted().mapRect(QRectF(to)), paint);
    onto.dirty |= to;
}

QRect CloudNineBorder::discPixels(QPointF centre, QPointF offset, double sigma) const {
    // The quads `SoftDiscBatch::add` lays, on the layer's pixels, and a pixel's margin for the
    // rasteriser's rounding.
    const QTransform place = QTransform::fromTranslate(centre.x(), centre.y()) * toLayer_;
    QRectF local;
    for (const Disc& d : discs_) {
        if (!(d.second > 0)) {
            continue;
        }
        const int b = std::clamp(int(std::lround(sigma / d.second * 40)), 0, 40);
        const double h = d.second * (1 + 3 * b / 40.0) * 32.0 / 31.0;
        const QPointF c = d.first + offset;
        local |= QRectF(c.x() - h, c.y() - h, 2 * h, 2 * h);
    }
    if (local.isEmpty()) {
        return {};
    }
    return place.mapRect(local).toAlignedRect().adjusted(-2, -2, 2, 2).intersected(QRect(QPoint(), layerRect_.size()));
}

const CloudNineBorder::BandPixels& CloudNineBorder::bandPixels(QPointF centre, QPointF offset, double sigma,
                                                               std::optional<std::int32_t> colour) {
    const QTransform place = QTransform::fromTranslate(centre.x(), centre.y()) * toLayer_;
    if (place != bandPlace_ || layerRect_.size() != bandSize_) {
        bandPixels_.clear();
        bandPlace_ = place;
        bandSize_ = layerRect_.size();
    }
    const auto [it, fresh] = bandPixels_.try_emplace(MeshKey{offset.x(), offset.y(), sigma, colour});
    if (fresh) {
        openSurface(scratch_, centre, false);
        softBand(*scratch_.canvas, offset, BlendMode::SrcOver, sigma, colour);
        scratch_.dirty = scratch_.image.rect();
        // Clear pixels lay as nothing under every mode a pass uses: only the covered ones are kept.
        const QRect used = ringpx::usedBounds(scratch_.image);
        if (!used.isEmpty()) {
            it->second.at = used.topLeft();
            it->second.image = scratch_.image.copy(used);
        }
    }
    return it->second;
}

void CloudNineBorder::passOnto(Surface& onto, QPointF centre, QPointF offset, BlendMode mode, double sigma,
                               std::optional<std::int32_t> colour) {
    // Over a clear image the discs make one draw's source; blending that once with the pass's mode
    // is blending each disc in turn (over, atop and out compose that way). The band is a draw of its
    // own: under a clip's soft edge two draws are not the blend of their sum.
    Paint paint;
    paint.blendMode = mode;
    // Clear pixels lay as nothing under each of these modes: only the discs' pixels are cleared
    // and laid.
    openSurface(scratch_, centre, false);
    softDiscs(*scratch_.canvas, offset, BlendMode::SrcOver, sigma, colour);
    scratch_.dirty = discPixels(centre, offset, sigma);
    layOnto(onto, scratch_.image, paint, scratch_.dirty);
    if (!bandPoints_.empty()) {
        const BandPixels& band = bandPixels(centre, offset, sigma, colour);
        if (!band.image.isNull()) {
            layOnto(onto, band.image, paint, band.image.rect(), band.at);
        }
    }
}

bool CloudNineBorder::frontOnSurfaces(canvas::RasterCanvas& target, QPointF centre, double t) {
    const double ratio = target.deviceScale();
    const QTransform toDevice = target.getTransform() * QTransform::fromScale(ratio, ratio);
    if (toDevice.type() > QTransform::TxScale || toDevice.m11() <= 0 || toDevice.m22() <= 0) {
        return false;
    }
    rimAt(t);
    layerRect_ = target.deviceClipBounds().intersected(toDevice.mapRect(square(centre))).toAlignedRect();
    if (layerRect_.isEmpty()) {
        return true;
    }
    toLayer_ = toDevice * QTransform::fromTranslate(-layerRect_.left(), -layerRect_.top());
    // Where the target's pixels under the layers lie in its current local space.
    const auto onTarget = [&](const QRect& pixels) {
        const double k = target.deviceScale();
        return (target.getTransform() * QTransform::fromScale(k, k))
            .inverted()
            .mapRect(QRectF(pixels.translated(layerRect_.topLeft())));
    };
    const double w = m().width;
    const QPointF litOffset = toSun_ * (small_ ? 0.55 : 0.75) * w;
    const QPointF rimOffset = -toSun_ * 0.42 * w;
    if (small_) {
        target.save();
        target.translate(centre.x(), centre.y());
        target.clipPath(clip_);
    } else {
        openSurface(frame_, centre, true);
    }
    for (int i = 0; i < int(puffGroups_.size()); ++i) {
        silhouette(i, t, false);
        if (!small_ && i > 0) {
            openSurface(inner_, centre, true);
            passOnto(inner_, centre, -toSun_ * 0.3 * w, BlendMode::SrcOver, 0.45 * w + 0.3, packed(0xFF8FA6C8));
            layOnto(frame_, inner_.image, shadowLayerPaint_, inner_.dirty);
        }
        openSurface(layer_, centre, true);
        passOnto(layer_, centre, QPointF(), BlendMode::SrcOver, small_ ? 0.35 : 0.45, packed(0xFFC7D6EA));
        passOnto(layer_, centre, litOffset, BlendMode::SrcATop, (small_ ? 0.24 : 0.3) * w, std::nullopt);
        if (!small_) {
            openSurface(inner_, centre, true);
            passOnto(inner_, centre, QPointF(), BlendMode::SrcOver, 0.12 * w, packed(0xFFFFFFFF));
            passOnto(inner_, centre, rimOffset, BlendMode::DstOut, 0.3 * w, packed(0xFFFFFFFF));
            inner_.canvas->drawPaint(rimFillPaint_);
            layOnto(layer_, inner_.image, rimLayerPaint_, inner_.dirty);
        }
        if (small_) {
            if (!layer_.dirty.isEmpty()) {
                target.drawImageRect(layer_.image, QRectF(layer_.dirty), onTarget(layer_.dirty), layerPaint_);
            }
        } else {
            layOnto(frame_, layer_.image, layerPaint_, layer_.dirty);
        }
    }
    if (small_) {
        target.restore();
    } else {
        frame_.canvas->drawCircle(sun_, 1.1 * m().radius, sunWashPaint_);
        frame_.canvas->end();
        if (!frame_.dirty.isEmpty()) {
            target.drawImageRect(frame_.image, QRectF(frame_.dirty), onTarget(frame_.dirty), frameLayerPaint_);
        }
    }
    for (Surface* s : {&frame_, &layer_, &inner_, &scratch_}) {
        s->canvas.reset();
    }
    return true;
}

void CloudNineBorder::openFront(canvas::Canvas& canvas, QPointF centre, double t) {
    rimAt(t);
    if (small_) {
        canvas.save();
    } else {
        canvas.saveLayer(square(centre), frameLayerPaint_);
    }
    canvas.translate(centre.x(), centre.y());
    canvas.clipPath(clip_);
}

void CloudNineBorder::frontPaths(canvas::Canvas& canvas, QPointF centre, double t) {
    const double w = m().width;
    openFront(canvas, centre, t);
    const QRectF q = square(QPointF());
    const QPointF litOffset = toSun_ * (small_ ? 0.55 : 0.75) * w;
    const QPointF rimOffset = -toSun_ * 0.42 * w;
    for (int i = 0; i < int(puffGroups_.size()); ++i) {
        silhouette(i, t, true);
        if (!small_ && i > 0) {
            canvas.save();
            canvas.translate(-toSun_.x() * 0.3 * w, -toSun_.y() * 0.3 * w);
            canvas.drawPath(shape_, shadowPaint_);
            canvas.restore();
        }
        canvas.saveLayer(q, layerPaint_);
        canvas.drawPath(shape_, bodyPaint_);
        canvas.save();
        canvas.translate(litOffset.x(), litOffset.y());
        canvas.drawPath(shape_, litPaint_);
        canvas.restore();
        if (!small_) {
            canvas.saveLayer(q, rimLayerPaint_);
            canvas.drawPath(shape_, rimPaint_);
            canvas.save();
            canvas.translate(rimOffset.x(), rimOffset.y());
            canvas.drawPath(shape_, rimCutPaint_);
            canvas.restore();
            canvas.restore();
        }
        canvas.restore();
    }
    if (!small_) {
        canvas.drawCircle(sun_, 1.1 * m().radius, sunWashPaint_);
    }
    canvas.restore();
}

}  // namespace zt::cosmetics
