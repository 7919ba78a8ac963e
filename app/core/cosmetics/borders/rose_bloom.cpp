/*
 * Paints a layered rose from overlapping petal outlines and keeps the finished pictures in a list
 * per thread, so a repeated request costs a lookup and not a redraw. A miss goes from the cache
 * through a render step, which makes a clear square image with a raster canvas on it, to a
 * short-lived painter object that works from the bottom up: shadow, sepals, petal rings from the
 * outside in, then the heart. Irregularities come from hashes of fixed indices, not from a clock
 * or running generator. The leaf, bud and loose petal outlines at the end stand apart from this
 * path.
 */
#include "core/cosmetics/borders/rose_bloom.h"

#include <cmath>
#include <vector>

#include "core/cosmetics/cosmetic_art.h"
#include "libs/canvas/raster_canvas.h"

namespace zt::cosmetics {

using canvas::Color;
using canvas::Paint;
using canvas::Path;
using canvas::Shader;

const RosePalette& darkRedRosePalette() {
    static const RosePalette palette{
        .petalDeep = 0xFF1E0106,
        .petalBase = 0xFF560414,
        .petalShade = 0xFF8E0C22,
        .petalMid = 0xFFB8142F,
        .petalLight = 0xFFE2465E,
        .petalOutline = 0x73300008,
        .petalShadow = 0xD9140004,
        .heartGlow = 0xCC2B0208,
        .heartArc = 0xFF8E0B22,
        .heartShine = 0xCCF25A70,
        .bud = 0xFF7A0A1C,
        .budTip = 0x99D8405A,
        .loosePetal = 0xFF960C24,
        .glow = 0x9E900E26,
    };
    return palette;
}

namespace {

// A finished picture with the key it was painted for. The first three fields are that key and are
// compared exactly, so sizes 12 and 12.001 make two entries.
struct CachedBloom {
    double size;
    bool simple;
    // Held by value, so an entry stays comparable after the caller's palette is gone.
    RosePalette palette;
    QImage image;
};

// One per thread: the briar card frame bakes its blooms on a worker too.
std::vector<CachedBloom>& bloomCache() {
    thread_local std::vector<CachedBloom> cache;
    return cache;
}

// One ring of petals in units of the bloom's radius: `scale` sets petal length and `lift` moves
// the ring's centre up. At radius 100 the innermost full ring has petals about 27 long, centred
// 15.5 higher than the outermost.
struct Ring {
    double scale;
    int count;
    double lift;
};

// Outermost first, which is also the order of drawing. `paint` repeats the lengths of both tables
// (6 and 4) and the last lift of each (0.155 and 0.14) as literals, so a change here must be made
// there too.
constexpr Ring kFullRings[] = {{1.0, 5, 0},    {0.84, 5, 0.035}, {0.68, 4, 0.07},
                               {0.53, 4, 0.1}, {0.39, 3, 0.13},  {0.27, 3, 0.155}};
constexpr Ring kSimpleRings[] = {{1.0, 5, 0}, {0.76, 4, 0.05}, {0.53, 4, 0.1}, {0.33, 3, 0.14}};

// One bloom being drawn at S image pixels about c, squashed to 0.9 vertically.
class Bloom {
public:
    Bloom(const RosePalette& palette, bool simple, double s, QPointF c)
        : palette_(palette), simple_(simple), s_(s), c_(c), stroke_(strokePaint()) {
        stroke_.strokeCap = canvas::StrokeCap::Round;
        stroke_.strokeJoin = canvas::StrokeJoin::Round;
    }

    // The order is the stacking: each later step covers the inner ends of what came before, and
    // the heart covers the point where the last petals meet.
    void paint(canvas::Canvas& canvas) {
        shadow(canvas);
        if (!simple_) {
            sepals(canvas);
        }
        const auto* rings = simple_ ? kSimpleRings : kFullRings;
        const int ringCount = simple_ ? 4 : 6;
        for (int i = 0; i < ringCount; ++i) {
            const Ring& ring = rings[i];
            const QPointF rc = c_ - QPointF(0, ring.lift * s_);
            for (int o = 0; o < ring.count; ++o) {
                petal(canvas, i, o, ring, rc);
            }
        }
        heart(canvas, c_ - QPointF(0, (simple_ ? 0.14 : 0.155) * s_));
    }

private:
    // A point `d` from `c` at `angle`, with y growing downwards: a quarter turn at d = 10 gives
    // (0, 9), below the centre. Outlines built from it share the same squash.
    static QPointF at(QPointF c, double angle, double d) {
        return c + QPointF(std::cos(angle) * d, std::sin(angle) * d * 0.9);
    }

    void shadow(canvas::Canvas& canvas) {
        Paint p = fillPaint();
        p.color = 0x73000000;
        p.maskFilter = glow(0.1 * s_);
        const QPointF o = c_ + QPointF(0.06 * s_, 0.1 * s_);
        canvas.drawOval(QRectF(o.x() - 0.855 * s_, o.y() - 0.95 * s_, 1.71 * s_, 1.9 * s_), p);
    }

    // Tips reach 1.3 radii, or 3.9 × size in a cached image whose half side is 4.2 × size, so a
    // longer sepal soon meets the image's edge.
    void sepals(canvas::Canvas& canvas) {
        Paint p = fillPaint();
        for (int i = 0; i < 5; ++i) {
            const double a = (i + 0.5) * 2 * M_PI / 5 + 0.3 + (hash01(i, 311) - 0.5) * 0.3;
            const QPointF b1 = at(c_, a - 0.2, 0.7 * s_);
            const QPointF b2 = at(c_, a + 0.2, 0.7 * s_);
            const QPointF tip = at(c_, a + 0.12, 1.3 * s_);
            Path path;
            path.moveTo(b1);
            const QPointF k1 = at(c_, a - 0.14, 1.05 * s_);
            path.quadraticBezierTo(k1.x(), k1.y(), tip.x(), tip.y());
            const QPointF k2 = at(c_, a + 0.2, 1.02 * s_);
            path.quadraticBezierTo(k2.x(), k2.y(), b2.x(), b2.y());
            path.close();
            p.shader = Shader::linear(at(c_, a, 0.7 * s_), tip, {0xFF14301A, 0xFF3E7A43});
            canvas.drawPath(path, p);
        }
    }

    // `theta` is the petal's axis, `spread` its full opening angle and `length` its reach from
    // `rc`; `k` only shifts the phase of the edge's ripple.
    struct Petal {
        QPointF rc;
        double theta;
        double spread;
        double length;
        bool notched;
        int k;
    };

    // The petal's outer edge at `s`, from -1 (one side) through 0 (the axis) to 1. The reach falls
    // from the full length on the axis to 0.7 of it at the sides, less a narrow dip in the middle
    // if notched: with k = 0 and no inset, s = 0 gives 0.955 of the length. The `max` keeps the
    // root from a negative number if rounding takes `s` past 1.
    QPointF edge(const Petal& q, double s, double inset) const {
        const double notch = q.notched ? 0.045 * q.length * std::exp(-(s / 0.13) * (s / 0.13)) : 0;
        const double rho = (0.7 + 0.3 * std::sqrt(std::max(0.0, 1 - s * s))) * q.length - notch +
                           0.02 * q.length * std::sin(5.3 * s + 1.7 * q.k) - inset;
        return at(q.rc, q.theta + s * q.spread / 2, rho);
    }

    Path outline(const Petal& q) const {
        Path path;
        path.moveTo(at(q.rc, q.theta - 0.3 * q.spread, 0.12 * q.length));
        const QPointF k1 = at(q.rc, q.theta - 0.56 * q.spread, 0.55 * q.length);
        const QPointF e0 = edge(q, -1, 0);
        path.quadraticBezierTo(k1.x(), k1.y(), e0.x(), e0.y());
        // Starts at 1 because the curve before it already ended at s = -1; step 24 lands on s = 1,
        // where the closing curve begins.
        for (int j = 1; j <= 24; ++j) {
            path.lineTo(edge(q, -1 + j / 12.0, 0));
        }
        const QPointF k2 = at(q.rc, q.theta + 0.56 * q.spread, 0.55 * q.length);
        const QPointF end = at(q.rc, q.theta + 0.3 * q.spread, 0.12 * q.length);
        path.quadraticBezierTo(k2.x(), k2.y(), end.x(), end.y());
        path.close();
        return path;
    }

    void petal(canvas::Canvas& canvas, int i, int o, const Ring& ring, QPointF rc) {
        // Distinct for each petal while a ring has at most seven, since rings are seven apart:
        // ring 1, petal 2 is 9. It seeds the hashes, so changing it reshapes the rose.
        const int k = 7 * i + o;
        Petal q;
        q.rc = rc;
        q.k = k;
        // Wider than an even share so that neighbours overlap: of five petals each has 72 degrees,
        // and the simple bloom opens them to 100.8.
        q.spread =
            simple_ ? (2 * M_PI / ring.count) * 1.4 : (2 * M_PI / ring.count) * (1.25 + 0.2 * hash01(k, 303));
        q.theta = 0.95 * i + 0.3 + 2 * M_PI * o / ring.count + (hash01(k, 301) - 0.5) * 0.5;
        const double wave = i == 0 ? 0.06 * std::sin(q.theta) : 0;
        q.length = ring.scale * s_ * (0.9 + 0.16 * hash01(k, 302) + wave);
        q.notched = i < 4 || simple_;
        const Path shape = outline(q);

        // The outermost ring has no petals beneath it to receive a shadow.
        if (i > 0) {
            Paint shadow = fillPaint();
            shadow.color = palette_.petalShadow;
            shadow.maskFilter = glow(0.045 * s_);
            canvas.drawPath(shape.shifted(QPointF(0.02 * s_, 0.05 * s_)), shadow);
        }
        // 1 for a petal pointing up and left (theta = -2.3), 0 for the opposite one. It picks the
        // two outer gradient colours and decides whether the petal gets a lit rim.
        const double light = 0.5 + 0.5 * std::cos(q.theta + 2.3);
        Paint body = fillPaint();
        body.shader = Shader::radial(rc, q.length,
                                     {palette_.petalDeep, palette_.petalBase,
                                      Color::lerp(palette_.petalShade, palette_.petalMid, light),
                                      Color::lerp(palette_.petalMid, palette_.petalLight, light)},
                                     {0, 0.5, 0.86, 1});
        canvas.drawPath(shape, body);
        stroke_.shader.reset();
        stroke_.color = palette_.petalOutline;
        stroke_.strokeWidth = (simple_ ? 0.012 : 0.007) * s_;
        canvas.drawPath(shape, stroke_);
        // The rim's opacity starts from 0 at this same threshold, so petals just above it do not
        // stand out from those just below; at full light it is 0.585.
        if (light > 0.35) {
            Path rim;
            for (int j = 3; j <= 21; ++j) {
                const double s = -1 + j / 12.0;
                rim.moveTo(edge(q, s, 0.012 * s_));
                rim.lineTo(edge(q, std::min(s + 1 / 12.0, 1.0), 0.012 * s_));
            }
            stroke_.color = palette_.petalLight.withOpacity((light - 0.35) * 0.9);
            stroke_.strokeWidth = (simple_ ? 0.028 : 0.014) * s_;
            canvas.drawPath(rim, stroke_);
        }
    }

    void heart(canvas::Canvas& canvas, QPointF hc) {
        Paint glowPaint = fillPaint();
        glowPaint.shader = Shader::radial(
            hc, 0.2 * s_, {palette_.petalDeep, palette_.heartGlow, palette_.heartGlow.withAlpha(0)},
            {0, 0.55, 1});
        canvas.drawCircle(hc, 0.2 * s_, glowPaint);
        struct Curl {
            double q;
            double start;
        };
        static constexpr Curl kFull[] = {{0.16, 0.4}, {0.11, 2.6}, {0.065, 4.4}};
        static constexpr Curl kSimple[] = {{0.12, 0.6}};
        const QPointF o = hc + QPointF(0.012 * s_, 0);
        // Each curl is a wide dark arc with a narrower bright one on it. The bright arc begins 0.3
        // later and runs 2.6 of the 3.9 radians, so dark shows at both ends.
        for (const Curl& curl : simple_ ? std::span<const Curl>(kSimple) : std::span<const Curl>(kFull)) {
            const double hw = curl.q * s_;
            const double hh = 0.9 * curl.q * s_;
            const QRectF oval(o.x() - hw, o.y() - hh, 2 * hw, 2 * hh);
            stroke_.color = palette_.heartArc;
            stroke_.strokeWidth = (simple_ ? 0.05 : 0.035) * s_;
            canvas.drawArc(oval, curl.start, 3.9, false, stroke_);
            stroke_.color = palette_.heartShine;
            stroke_.strokeWidth = (simple_ ? 0.02 : 0.014) * s_;
            canvas.drawArc(oval, curl.start + 0.3, 2.6, false, stroke_);
        }
    }

    // A reference: the painter must not outlive the palette it was given. `RoseBloom::paint` uses
    // it as a temporary within one call.
    const RosePalette& palette_;
    bool simple_;
    double s_;
    QPointF c_;
    // Shared by petals and heart, so each stroke sets its own colour and width first.
    Paint stroke_;
};

QImage render(const RosePalette& palette, bool simple, double size) {
    // Size 10 gives 84 pixels a side, painted at radius 30 about (42, 42). A size of zero or less
    // gives one clear pixel, not a null image.
    const int n = int(std::ceil(8.4 * size));
    QImage image(std::max(1, n), std::max(1, n), QImage::Format_ARGB32_Premultiplied);
    image.fill(0);
    if (n > 0) {
        canvas::RasterCanvas canvas(image);
        RoseBloom::paint(canvas, palette, simple, 3 * size, QPointF(n / 2.0, n / 2.0));
        canvas.end();
    }
    return image;
}

// The outline's first half runs from the origin to the tip; the second returns through the same
// controls with x negated, which makes the shape symmetric about the y axis.
Path unitPath(double c1x, double c1y, double c2x, double c2y) {
    Path p;
    p.moveTo(0, 0);
    p.cubicTo(c1x, c1y, c2x, c2y, 0, -1);
    p.cubicTo(-c2x, c2y, -c1x, c1y, 0, 0);
    p.close();
    return p;
}

}  // namespace

QImage RoseBloom::image(const RosePalette& palette, bool simple, double size) {
    auto& cache = bloomCache();
    for (const CachedBloom& entry : cache) {
        if (entry.size == size && entry.simple == simple && entry.palette == palette) {
            return entry.image;
        }
    }
    // Clearing drops only the cache's own handles: a QImage returned earlier shares its pixels and
    // stays valid for whoever holds it.
    if (cache.size() > 24) {
        cache.clear();
    }
    cache.push_back(CachedBloom{size, simple, palette, render(palette, simple, size)});
    return cache.back().image;
}

void RoseBloom::paint(canvas::Canvas& canvas, const RosePalette& palette, bool simple, double s,
                      QPointF centre) {
    Bloom(palette, simple, s, centre).paint(canvas);
}

int RoseBloom::cachedImages() {
    return int(bloomCache().size());
}

QImage roseBloomImage(double size, bool simple) {
    return RoseBloom::image(darkRedRosePalette(), simple, size);
}

const Path& roseLeafShape() {
    // Per thread: a path is drawn by one thread at a time (see canvas::Path).
    thread_local const Path path = unitPath(-0.62, -0.12, -0.6, -0.72);
    return path;
}

const Path& roseLeafHalfShape() {
    // Per thread: a path is drawn by one thread at a time (see canvas::Path).
    thread_local const Path path = [] {
        // The same curve as the first half of `roseLeafShape`, closed straight down the middle;
        // the two sets of numbers must stay equal for the half to fit the leaf.
        Path p;
        p.moveTo(0, 0);
        p.cubicTo(-0.62, -0.12, -0.6, -0.72, 0, -1);
        p.close();
        return p;
    }();
    return path;
}

const Path& roseBudShape() {
    // Per thread: a path is drawn by one thread at a time (see canvas::Path).
    thread_local const Path path = unitPath(-0.55, -0.1, -0.5, -0.75);
    return path;
}

const Path& loosePetalShape() {
    // Per thread: a path is drawn by one thread at a time (see canvas::Path).
    thread_local const Path path = unitPath(-0.7, -0.15, -0.62, -0.95);
    return path;
}

}  // namespace zt::cosmetics
