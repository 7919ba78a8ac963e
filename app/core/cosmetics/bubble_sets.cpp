/*
 * Draws a bubble's edge as a cloud of breathing puffs, and offers helpers for smooth curves and
 * coloured strips. For each frame paintBack has ensure rebuild puffs, edge samples and colours if
 * the shape is stale, then silhouette set the outline for time t, then paintComposed blend the
 * layers into a kept image. When that returns false the same layers are filled as vector paths, so
 * their offsets, colours and order have to agree in both.
 */
#include "core/cosmetics/bubble_sets.h"

#include <QTransform>
#include <algorithm>
#include <bit>
#include <cmath>

#include "core/cosmetics/cosmetic_art.h"
#include "libs/canvas/pixel_arithmetic.h"
#include "libs/canvas/polygon_coverage.h"
#include "libs/canvas/raster_canvas.h"

namespace zt::cosmetics {

namespace {

canvas::Color mix(canvas::Color c, canvas::Color to, double k) {
    return canvas::Color::lerp(c, to, k);
}

}  // namespace

SilverLiningBubble::SilverLiningBubble() : fillPaint_(fillPaint()) {}

void SilverLiningBubble::ensure(const BubbleShape& shape) {
    if (cache_.stale(shape)) {
        build(shape);
    }
}

void SilverLiningBubble::build(const BubbleShape& shape) {
    // The kept image holds the old shape's colours, which a comparison of edge points would not
    // notice, so a rebuild has to force a full redraw.
    kept_ = false;
    const Perimeter p(shape);
    const double h = shape.h();
    const double length = p.length();
    puffs_.clear();
    bool lastBig = false;
    int i = 0;
    for (double s = 0; s < length - 3; ++i) {
        const QPointF position = p.at(s);
        const QPointF normal = p.normal(s);
        // y grows downwards, so f is 1 where the edge faces up, 0 at the sides and -1 at the
        // bottom; it weighs the three outsets.
        const double f = -normal.y();
        const bool big = !lastBig && hash01(i, 10) < 0.45;
        double radius = big ? hashRange(i, 11, 10, 13.5) : hashRange(i, 11, 5.6, 7.6);
        const double sideOut = big ? hashRange(i, 13, 4.6, 6.0) : hashRange(i, 13, 2.6, 3.8);
        const double topOut = big ? hashRange(i, 12, 3.3, 3.9) : hashRange(i, 12, 1.9, 2.8);
        const double bottomOut = big ? hashRange(i, 14, 2.2, 3.0) : hashRange(i, 14, 1.2, 1.9);
        double outset = f >= 0 ? bubble::lerp(sideOut, topOut, f) : bubble::lerp(sideOut, bottomOut, -f);
        radius = std::max(radius, outset + 1.5);
        // The circle's top at full breath (b = 1 in silhouette): outset grown by 0.35, radius by
        // 2.5 %. These numbers must follow silhouette's, or a puff could rise past the limit
        // tested here.
        const auto highest = [&] {
            return position.y() + (outset + 0.35 - 1.025 * radius) * normal.y() - 1.025 * radius;
        };
        // On an upper edge at y = 0 with the normal straight up the top is -(outset + 0.35), so an
        // outset of 3.9 gives -4.25 and shrinks to about 3.5. Where the normal leans sideways the
        // radius counts too, hence the second loop.
        while (highest() < -3.9 && outset > 1.2) {
            outset -= 0.1;
        }
        while (highest() < -3.9 && radius > outset + 1.3) {
            radius -= 0.2;
        }
        puffs_.push_back(
            {position, normal, radius, outset, hashRange(i, 17, 0.75, 1.1), 2 * M_PI * hash01(i, 18), big});
        // Foretells the next round's choice by the same test, so the step suits the coming size. A
        // radius of 12 before a small puff steps 17.6 × 0.5 to 0.6, about 8.8 to 10.6, which makes
        // neighbours overlap.
        const bool nextBig = !big && hash01(i + 1, 10) < 0.45;
        double step = (radius + (nextBig ? 10.5 : 5.6)) * hashRange(i, 19, 0.5, 0.6);
        if (f < -0.5) {
            step *= 1.4;
        }
        s += step;
        lastBig = big;
    }

    // The area round the bubble, used as a clip under a translucent fill so that the cloud's
    // layers do not show through it.
    canvas::Path box, bubble;
    box.addRect(shape.rect().adjusted(-24, -24, 24, 24));
    bubble.addRRect(shape.rrect());
    outside_ = canvas::Path::combine(canvas::PathOp::Difference, box, bubble);

    samples_.clear();
    const int n = int(std::ceil(length / 1.4));
    for (int j = 0; j < n; ++j) {
        const double s = length * j / n;
        Sample sample{p.at(s), p.normal(s), {}};
        // Lists the puffs silhouette will test for this sample. A centre lies radius minus outset
        // inside its edge point, so the circle reaches less than two radii from there; the 2 is a
        // margin.
        for (size_t k = 0; k < puffs_.size(); ++k) {
            const QPointF d = puffs_[k].position - sample.point;
            if (std::hypot(d.x(), d.y()) < 2 * puffs_[k].radius + 2) {
                sample.near.push_back(int(k));
            }
        }
        samples_.push_back(std::move(sample));
    }
    puffCentres_.assign(puffs_.size(), QPointF());
    puffRadii_.assign(puffs_.size(), 0);
    edgePoints_.assign(samples_.size(), QPointF());

    const canvas::Color c = bubble::solid(bubble::colourOf(shape.colour()));
    dark_ = shape.dark();
    constexpr canvas::Color kMist = 0xFFE8EEF8u, kSky = 0xFF8DA2C4u, kNight = 0xFF050912u;
    light_ = dark_ ? mix(c, kMist, 0.55) : mix(c, 0xFFFFFFFFu, 0.85);
    shadow_ = dark_ ? mix(c, kNight, 0.45) : mix(c, kSky, 0.42);
    const canvas::Color topTint = dark_ ? mix(c, kMist, 0.07) : mix(c, 0xFFFFFFFFu, 0.22);
    const canvas::Color bottomShade = dark_ ? mix(c, kNight, 0.22) : mix(c, kSky, 0.2);
    // The gradient runs from y = -4 to h + 4, so the middle stops lie at y = 5 and y = h - 6 with
    // the plain colour between them; for h = 40 they are 9/48 and 38/48. paintComposed reads the
    // arrays row by row, the vector path uses the shader.
    shades_ = {topTint, c, c, bottomShade};
    shadeStops_ = {0, 9 / (h + 8), (h - 2) / (h + 8), 1};
    shading_ = canvas::Shader::linear(QPointF(0.5, -4), QPointF(0.5, h + 4),
                                      std::vector<canvas::Color>(shades_.begin(), shades_.end()),
                                      std::vector<double>(shadeStops_.begin(), shadeStops_.end()));
    // A transparent tint means no tint layer: both drawing paths test its alpha, so a dark bubble
    // has three layers and a light one four.
    tintShade_ = dark_ ? canvas::Color(0) : mix(c, 0xFF34476Au, 0.32).withOpacity(0.3);
}

// Moves each puff along a sine; a speed of 1 makes one breath in 8 units of t. The centre shifts
// with the radius, so the puff's outermost point lies exactly outset + 0.35 b beyond the edge.
void SilverLiningBubble::silhouette(double t) {
    for (size_t k = 0; k < puffs_.size(); ++k) {
        const Puff& puff = puffs_[k];
        const double b = std::sin(puff.speed * t * 2 * M_PI / 8 + puff.phase);
        const double now = puff.radius * (1 + 0.025 * b);
        puffRadii_[k] = now;
        puffCentres_[k] = puff.position + puff.normal * (puff.outset + 0.35 * b - now);
    }
    for (size_t j = 0; j < samples_.size(); ++j) {
        const Sample& sample = samples_[j];
        // The outline lies where a ray from the sample along its normal leaves the farthest
        // circle. A centre 7 inside on that line with radius 10 gives d = -7, disc = 49 - (49 -
        // 100) = 100 and a = 3. Starting from 0 keeps the outline on the bubble's edge where no
        // circle reaches.
        double a = 0;
        for (int k : sample.near) {
            const QPointF m = puffCentres_[size_t(k)] - sample.point;
            const double radius = puffRadii_[size_t(k)];
            const double d = sample.normal.x() * m.x() + sample.normal.y() * m.y();
            const double disc = d * d - (m.x() * m.x() + m.y() * m.y() - radius * radius);
            if (disc > 0) {
                a = std::max(a, d + std::sqrt(disc));
            }
        }
        edgePoints_[j] = sample.point + sample.normal * a;
    }
}

void SilverLiningBubble::fill(canvas::Canvas& canvas, double dy) {
    if (dy == 0) {
        canvas.drawPath(outline_, fillPaint_);
        return;
    }
    canvas.save();
    canvas.translate(0, dy);
    canvas.drawPath(outline_, fillPaint_);
    canvas.restore();
}

namespace {

using canvas::byteMul;
using canvas::sourceOver;

inline quint32 over(quint32 d, quint32 colour, quint32 coverage) {
    const quint32 s = coverage == 255 ? colour : byteMul(colour, coverage);
    return sourceOver(s, d);
}

// The layers' coverages and rows. Every cell an edge adds to lies in a block a frame takes, so the
// cells are clear again once a frame is composed: one set per thread serves every cloud drawn on it,
// and a screen of clouds composes in cells that stay in the cache instead of a cold set per cloud.
struct CloudCells {
    std::array<canvas::PolygonCoverage, 4> coverage;
    std::array<std::vector<quint8>, 4> rows;
    // Per point of the outline, the least and greatest of its places in the layers.
    std::vector<QPointF> low, high;
};

CloudCells& cloudCells() {
    thread_local CloudCells cells;
    return cells;
}

}  // namespace

// Blends all layers in one pass over an image in device pixels, then draws it. Returns false
// before touching the canvas when the colour is translucent, the canvas is not a raster one, or
// the transform or size fails the tests below. edgePoints_ must already be set for this frame.
bool SilverLiningBubble::paintComposed(canvas::Canvas& canvas, const BubbleShape& shape) {
    if (!(shape.colour().alphaF() > 0.99) || dynamic_cast<canvas::RasterCanvas*>(&canvas) == nullptr) {
        return false;
    }
    const double ds = canvas.deviceScale();
    const QTransform device = canvas.getTransform() * QTransform::fromScale(ds, ds);
    // Each row gets a single shade, so rotation, shear and an upside-down flip are refused; a
    // sideways mirror (m11 below 0) passes. The bounds on the shift keep the conversion to int in
    // range.
    if (device.type() > QTransform::TxScale || !(device.m22() > 0) || !(std::abs(device.m11()) > 0) ||
        !std::isfinite(device.dx()) || !std::isfinite(device.dy()) || std::abs(device.dx()) > 1e7 ||
        std::abs(device.dy()) > 1e7) {
        return false;
    }
    // Splits the shift into whole pixels and a fraction, so a cloud moved by whole pixels can keep
    // its phase and reuse its image. A shift of 103.25 gives 103 and 0.25; -3.25 gives -4 and
    // 0.75.
    const QPoint whole(int(std::floor(device.dx())), int(std::floor(device.dy())));
    const QTransform phase = device * QTransform::fromTranslate(-whole.x(), -whole.y());
    const QRect box = phase.mapRect(shape.rect().marginsAdded(kBubbleOverhang)).toAlignedRect();
    if (box.isEmpty() || box.width() > 4096 || box.height() > 4096) {
        return false;
    }
    // A new QImage has undefined pixels, so every one has to be written: clearing kept_ leads to a
    // full redo.
    if (image_.size() != box.size()) {
        image_ = QImage(box.size(), QImage::Format_ARGB32_Premultiplied);
        kept_ = false;
    }
    // The image keeps the last frame. Between steps of the clock the outline moves a fraction of a
    // pixel, so only the blocks of columns that an edge of a layer reaches now or reached then can
    // change (elsewhere a pixel lies wholly inside or outside every layer in both); a larger move (a
    // jump of the clock, a step back) could pass over a pixel unseen and redoes the whole image.
    const double pixels = std::max(std::abs(phase.m11()), std::abs(phase.m22()));
    bool redo = !kept_ || keptPhase_ != phase || keptEdges_.size() != edgePoints_.size();
    for (size_t i = 0; !redo && i < edgePoints_.size(); ++i) {
        const QPointF d = edgePoints_[i] - keptEdges_[i];
        redo = std::max(std::abs(d.x()), std::abs(d.y())) * pixels > 0.5;
    }
    keptEdges_ = edgePoints_;
    // One bit per block of kBlock columns, 32 to a word, rounded up. The 2 extra columns make room
    // for the marking below, which can reach column width + 1.
    const int words = (box.width() + 2 + canvas::PolygonCoverage::kBlock * 32 - 1) / (canvas::PolygonCoverage::kBlock * 32);
    const size_t cells = size_t(words) * size_t(box.height());
    if (blocks_.size() != cells) {
        blocks_.assign(cells, 0);
        lastBlocks_.assign(cells, 0);
        redo = true;
    }
    std::swap(blocks_, lastBlocks_);
    std::fill(blocks_.begin(), blocks_.end(), 0u);
    struct Layer {
        double dy;
        quint32 colour;  // premultiplied; the last layer is shaded
    };
    std::array<Layer, 4> layers{};
    int count = 0;
    if (tintShade_.alpha() > 0) {
        layers[size_t(count++)] = {-0.6, tintShade_.premultiplied()};
    }
    layers[size_t(count++)] = {1.75, shadow_.premultiplied()};
    layers[size_t(count++)] = {0, light_.premultiplied()};
    layers[size_t(count++)] = {1.05, 0};
    CloudCells& layerCells = cloudCells();
    const size_t points = edgePoints_.size();
    layerCells.low.resize(points);
    layerCells.high.resize(points);
    for (int k = 0; k < count; ++k) {
        canvas::PolygonCoverage& cover = layerCells.coverage[size_t(k)];
        if (cover.box() != box.size()) {
            cover.reset(box.size());
            layerCells.rows[size_t(k)].assign(size_t(box.width()), 0);
        }
        mapped_.resize(points);
        // The layer's offset comes before the scale, in the bubble's own units: at a scale of 2
        // the shadow's 1.75 becomes 3.5 pixels.
        const QTransform at = QTransform::fromTranslate(0, layers[size_t(k)].dy) * phase *
                              QTransform::fromTranslate(-box.x(), -box.y());
        // A plain scale and shift: QTransform::map's own sums for it, without its call per point.
        const double m11 = at.m11(), m22 = at.m22(), dx = at.dx(), dy = at.dy();
        const QTransform::TransformationType type = at.type();
        for (size_t i = 0; i < points; ++i) {
            const QPointF p = edgePoints_[i];
            const QPointF q = type <= QTransform::TxTranslate ? QPointF(p.x() + dx, p.y() + dy)
                              : type == QTransform::TxScale   ? QPointF(m11 * p.x() + dx, m22 * p.y() + dy)
                                                              : at.map(p);
            mapped_[i] = q;
            QPointF& low = layerCells.low[i];
            QPointF& high = layerCells.high[i];
            if (k == 0) {
                low = high = q;
            } else {
                low = QPointF(std::min(low.x(), q.x()), std::min(low.y(), q.y()));
                high = QPointF(std::max(high.x(), q.x()), std::max(high.y(), q.y()));
            }
        }
        // From here the frame has to run to its end: takeBlocks below empties the cells, and a
        // return in between would leave them filled for the next cloud on this thread.
        cover.add(mapped_);
    }
    // Marks the blocks the cells of every layer's edge from point i to the next can lie in: the rows
    // and columns (cut to the box as the coverage cuts them, and the column after) between the least
    // and greatest of the edge's ends over the layers. That holds the blocks each layer's edge
    // reaches, and hardly more (the layers lie a pixel or two apart), found once for all of them; a
    // block marked that no edge reached is composed again as it was.
    const int height = box.height();
    const double right = double(box.width());
    for (size_t i = 0; i < points; ++i) {
        const size_t next = i + 1 == points ? 0 : i + 1;
        const QPointF lo(std::min(layerCells.low[i].x(), layerCells.low[next].x()),
                         std::min(layerCells.low[i].y(), layerCells.low[next].y()));
        const QPointF hi(std::max(layerCells.high[i].x(), layerCells.high[next].x()),
                         std::max(layerCells.high[i].y(), layerCells.high[next].y()));
        // The rows from ⌊lo⌋ to ⌊hi⌋ within the box; the clamped values are not negative, so their
        // whole parts are their floors.
        const int top = int(std::clamp(lo.y(), 0.0, double(height)));
        // An edge wholly above the box gives bottom = -1, one wholly below gives top = height;
        // either way no row is marked.
        const int bottom = hi.y() < 0 ? -1 : int(std::min(hi.y(), double(height - 1)));
        const int left = int(std::clamp(lo.x(), 0.0, right)) / canvas::PolygonCoverage::kBlock;
        const int last = (int(std::clamp(hi.x(), 0.0, right)) + 1) / canvas::PolygonCoverage::kBlock;
        for (int y = top; y <= bottom; ++y) {
            quint32* row = blocks_.data() + size_t(y) * size_t(words);
            for (int b = left; b <= last; ++b) {
                row[b >> 5] |= 1u << (b & 31);
            }
        }
    }
    want_.resize(size_t(words));
    std::array<canvas::PolygonCoverage*, 4> covers{};
    std::array<quint8*, 4> outs{};
    for (int k = 0; k < count; ++k) {
        covers[size_t(k)] = &layerCells.coverage[size_t(k)];
        outs[size_t(k)] = layerCells.rows[size_t(k)].data();
    }
    // The shading runs down the bubble: one colour per row, as the gradient's table gives it.
    const double h = shape.h();
    const double sy = phase.m22(), oy = phase.dy();
    for (int y = 0; y < box.height(); ++y) {
        const quint32* now = blocks_.data() + size_t(y) * size_t(words);
        const quint32* then = lastBlocks_.data() + size_t(y) * size_t(words);
        bool any = false;
        for (int i = 0; i < words; ++i) {
            want_[size_t(i)] = redo ? ~0u : (now[i] | then[i]);
            any = any || want_[size_t(i)] != 0;
        }
        // A row without marks has no edge now and had none before, so its pixels stand and its
        // cells hold nothing to take.
        if (!any) {
            continue;
        }
        canvas::PolygonCoverage::takeBlocks(std::span(covers.data(), size_t(count)), y, outs.data(),
                                            want_.data());
        // The row's centre taken back to the bubble's own y, less the 1.05 by which the shaded
        // layer is moved down. With h = 40, a local of 20 gives g = 24/48 = 0.5, between the
        // middle stops: the plain colour.
        const double local = (box.y() + y + 0.5 - oy) / sy - 1.05;
        const double g = std::clamp((local + 4) / (h + 8), 0.0, 1.0);
        const double q = int(g * (CoverageStack::kRamp - 1) + 0.5) / double(CoverageStack::kRamp - 1);
        size_t k = 0;
        while (k + 2 < shadeStops_.size() && q > shadeStops_[k + 1]) {
            ++k;
        }
        const double span = shadeStops_[k + 1] - shadeStops_[k];
        const double f = span > 0 ? std::clamp((q - shadeStops_[k]) / span, 0.0, 1.0) : 1.0;
        const quint32 shade = canvas::Color::lerp(shades_[k], shades_[k + 1], f).premultiplied();
        auto* line = reinterpret_cast<quint32*>(image_.scanLine(y));
        const quint8* last = layerCells.rows[size_t(count - 1)].data();
        // Only the wanted blocks, found from their bits.
        for (int i = 0; i < words; ++i) {
            // Each round clears the lowest set bit, so binary 1010 yields blocks 1 and 3. Bits a
            // redo sets past the right edge give an empty run, because end is cut to the width.
            for (quint32 bits = want_[size_t(i)]; bits != 0; bits &= bits - 1) {
                const int from = (i * 32 + std::countr_zero(bits)) * canvas::PolygonCoverage::kBlock;
                const int end = std::min(from + canvas::PolygonCoverage::kBlock, box.width());
                for (int x = from; x < end; ++x) {
                    if (last[x] == 255) {
                        line[x] = shade;
                        continue;
                    }
                    // Starting from transparent, not from the old pixel, lets a block be composed
                    // again with the same result and clears pixels the cloud has left.
                    quint32 d = 0;
                    for (int j = 0; j + 1 < count; ++j) {
                        const quint32 c = layerCells.rows[size_t(j)][size_t(x)];
                        if (c != 0) {
                            d = over(d, layers[size_t(j)].colour, c);
                        }
                    }
                    if (last[x] != 0) {
                        d = over(d, shade, last[x]);
                    }
                    line[x] = d;
                }
            }
        }
    }
    kept_ = true;
    keptPhase_ = phase;
    static const canvas::Paint blit = [] {
        canvas::Paint p;
        p.filterQuality = canvas::FilterQuality::None;
        return p;
    }();
    // The image is already in device pixels, so the canvas's transform is undone and the device
    // scale divided out; it then lands on whole pixels and needs no filtering.
    canvas.save();
    canvas.transform(canvas.getTransform().inverted());
    canvas.scale(1 / ds, 1 / ds);
    canvas.drawImage(image_, QPointF(whole.x() + box.x(), whole.y() + box.y()), blit);
    canvas.restore();
    return true;
}

void SilverLiningBubble::paintBack(canvas::Canvas& canvas, const BubbleShape& shape, double t) {
    ensure(shape);
    silhouette(t);
    if (paintComposed(canvas, shape)) {
        return;
    }
    // Only the vector fills need the outline as a path.
    outline_.reset();
    outline_.addPolygon(edgePoints_, true);
    canvas.save();
    if (!(shape.colour().alphaF() > 0.99)) {
        canvas.clipPath(outside_);
    }
    fillPaint_.shader.reset();
    if (tintShade_.alpha() > 0) {
        fillPaint_.color = tintShade_;
        fill(canvas, -0.6);
    }
    fillPaint_.color = shadow_;
    fill(canvas, 1.75);
    fillPaint_.color = light_;
    fill(canvas, 0);
    fillPaint_.color = 0xFFFFFFFFu;
    fillPaint_.shader = shading_;
    fill(canvas, 1.05);
    fillPaint_.shader.reset();
    canvas.restore();
}

// ---- The curve helpers ----

namespace sets {

namespace {

// Adds one span of a smooth curve whose tangent at each end runs parallel to the line between that
// point's neighbours, so adjoining spans meet without a corner. Points at 0, 6, 12 and 18 put the
// controls at 8 and 10. The path must already stand at from.
void cubicThrough(canvas::Path& path, QPointF before, QPointF from, QPointF to, QPointF after) {
    const QPointF c1 = from + (to - before) / 6, c2 = to - (after - from) / 6;
    path.cubicTo(c1.x(), c1.y(), c2.x(), c2.y(), to.x(), to.y());
}

}  // namespace

// Makes no moveTo, so the path must already stand at points[0]. An end point has no outer
// neighbour and takes that place itself. With one point or none nothing is added.
void smoothRun(canvas::Path& path, std::span<const QPointF> points) {
    const size_t n = points.size();
    if (n <= 1) {
        return;
    }
    for (size_t i = 0; i + 1 < n; ++i) {
        cubicThrough(path, points[i == 0 ? 0 : i - 1], points[i], points[i + 1],
                     points[std::min(i + 2, n - 1)]);
    }
}

// Neighbours wrap round the ends; adding n before taking 1 keeps the unsigned index from going
// below zero. Fewer than three points give an empty path.
canvas::Path smoothClosed(std::span<const QPointF> points) {
    canvas::Path path;
    const size_t n = points.size();
    if (n < 3) {
        return path;
    }
    path.moveTo(points[0]);
    for (size_t i = 0; i < n; ++i) {
        cubicThrough(path, points[(i + n - 1) % n], points[i], points[(i + 1) % n], points[(i + 2) % n]);
    }
    path.close();
    return path;
}

// Fills the band between two lines with two triangles for each pair of neighbouring columns, so 4
// columns give 18 vertices. The shortest of the four spans sets the number of columns, and fewer
// than two give no triangles.
canvas::Vertices strip(std::span<const QPointF> tops, std::span<const QPointF> bottoms,
                       std::span<const canvas::Color> topColours,
                       std::span<const canvas::Color> bottomColours) {
    std::vector<float> positions;
    std::vector<qint32> colours;
    auto vertex = [&](QPointF p, canvas::Color c) {
        positions.push_back(float(p.x()));
        positions.push_back(float(p.y()));
        colours.push_back(packed(c));
    };
    const size_t n = std::min({tops.size(), bottoms.size(), topColours.size(), bottomColours.size()});
    for (size_t i = 0; i + 1 < n; ++i) {
        vertex(tops[i], topColours[i]);
        vertex(tops[i + 1], topColours[i + 1]);
        vertex(bottoms[i + 1], bottomColours[i + 1]);
        vertex(tops[i], topColours[i]);
        vertex(bottoms[i + 1], bottomColours[i + 1]);
        vertex(bottoms[i], bottomColours[i]);
    }
    return canvas::Vertices::raw(canvas::VertexMode::Triangles, positions, {}, colours);
}

}  // namespace sets

}  // namespace zt::cosmetics
