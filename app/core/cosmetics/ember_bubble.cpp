// The ember bubble ("bubble.ember").

#include <algorithm>
#include <cmath>

#include "core/cosmetics/bubble_painters_more.h"
#include "core/cosmetics/cosmetic_art.h"
#include "core/cosmetics/glow_batch.h"

namespace zt::cosmetics {

namespace {

// Paints a burning lower rim on a chat bubble. Each pass first calls ensure(), which lets build()
// sample the outline along the bottom and part way up both sides when the cached shape is stale;
// the samples become rows of points, two ribbons and a list of embers. The still passes draw these
// as glow and char meshes behind and glowing ribbons in front. The moving pass adds flickering
// pools, glints on the embers and rising sparks, all computed from the time given and with no
// state carried between frames. The passes share their paints, so each sets the blend modes it
// needs.
constexpr double kSparkWidth = 1.05;

// Built on first use and then shared by every ember bubble; it runs from a fully transparent dark
// red to an opaque cream.
const GlowRamp& heat() {
    static const GlowRamp ramp({0x00500A02u, 0xFF8E1604u, 0xFFE23E0Cu, 0xFFFF8A1Eu, 0xFFFFCF66u, 0xFFFFF4D8u},
                               0.22, 12);
    return ramp;
}

// Three octaves of value noise along s.
double octaves(int seed, double s) {
    // The weights add up to 1, so the sum keeps the range of a single noise. A call uses the seeds
    // seed to seed + 2, so callers must keep theirs at least 3 apart to get unrelated curves.
    return 0.6 * noise1(seed, s / 9) + 0.28 * noise1(seed + 1, s / 3.6) + 0.12 * noise1(seed + 2, s / 1.5);
}

}  // namespace

EmberBubble::EmberBubble() : light_(lightPaint()), fill_(fillPaint()), sparkStroke_(strokePaint(1)) {
    sparkStroke_.strokeCap = canvas::StrokeCap::Round;
}

void EmberBubble::ensure(const BubbleShape& shape) {
    if (cache_.stale(shape)) {
        build(shape);
    }
}

void EmberBubble::build(const BubbleShape& shape) {
    edge_.clear();
    glowMid_.clear();
    glowTop_.clear();
    charMid_.clear();
    charTop_.clear();
    embers_.clear();
    // The meshes are made from the rows cleared above, so both the light and the dark one must go
    // with them; paintBackStill makes them again when needed.
    glowMeshes_ = {};
    charMeshes_ = {};

    const Perimeter p(shape);
    const double h = shape.h(), r = shape.radius();
    // Both lengths follow the height until their cap: a height of 30 gives 12 for each, a height
    // of 50 gives 13 and 16.
    const double flame = std::min(0.4 * h, 13.0);
    const double reach = std::min(0.4 * h, 16.0);
    const double from = p.bottomRight() - reach;
    // A quarter circle of radius r is the length of the corner's arc; the extra 0.01 keeps
    // rounding from dropping the last sample.
    const double to = p.bottomLeft() + r * M_PI / 2 + reach + 0.01;
    for (int i = 0;; ++i) {
        // Computed from i and not summed up, so rounding errors do not grow along the edge.
        const double s = from + 1.2 * i;
        // Written as a negation so that a NaN length ends the loop as well.
        if (!(s <= to)) {
            break;
        }
        const QPointF at = p.at(s), tangent = p.tangent(s);
        const QPointF normal(tangent.y(), -tangent.x());
        // up is 0 at the bottom edge and 1 at r + reach above it, so v fades the fire out up the
        // sides: half way up, v is 0.75. The clamp also keeps v from going negative, which pow
        // below could not take.
        const double up = std::clamp((h - at.y()) / (r + reach), 0.0, 1.0);
        const double v = 1 - up * up;
        // The inward normal is tilted upwards before it is scaled to length 1, so on the sides the
        // flames lean up instead of pointing straight in.
        QPointF inward = QPointF(-tangent.y(), tangent.x()) + QPointF(0, -1.2);
        inward /= std::max(std::hypot(inward.x(), inward.y()), 1e-9);
        const double glow = (octaves(81, s) * 0.55 + 0.45) * flame * std::pow(v, 0.7);
        const double k = octaves(87, 1.3 * s);
        // The fourth power leaves low noise almost alone and lifts peaks: k = 0.5 gives about 2.1,
        // k = 1 gives 6.2, before the cap at 0.6 of the flame.
        const double soot = std::min(0.6 * flame, 1.5 * k + 1.1 + 3.6 * k * k * k * k) * v;
        // Every list gets one entry per sample, as mesh() pairs the rows by index. This row lies
        // 0.8 outside the outline and the embers 0.5 inside it.
        edge_.push_back(at + 0.8 * normal);
        glowMid_.push_back(at + 0.35 * glow * inward);
        glowTop_.push_back(at + glow * inward);
        charMid_.push_back(at + 0.55 * soot * inward);
        charTop_.push_back(at + soot * inward);
        embers_.push_back({at - 0.5 * normal, octaves(93, 1.7 * s) * v});
    }

    // Emptied before the early return, so that a shape with too few samples does not keep the
    // ribbons of the last one.
    fire_ = canvas::Path();
    core_ = canvas::Path();
    if (embers_.size() < 4) {
        return;
    }
    std::vector<QPointF> points;
    for (const Ember& e : embers_) {
        points.push_back(e.point);
    }
    const auto count = double(embers_.size());
    auto sample = [&](double f) {
        // Takes the nearest sample for a fraction of the way along: with 101 embers, 0.5 gives
        // number 50.
        return embers_[size_t(std::clamp(std::lround(f * (count - 1)), 0L, long(count) - 1))];
    };
    fire_ = ribbon(points, [&](double f) {
        const Ember e = sample(f);
        const double g = std::clamp((h - e.point.y()) / (r + reach), 0.0, 1.0);
        // The constant 0.14 keeps a thin line where the rim is cold. A heat of 0.6 near the bottom
        // gives 0.66 here and 0.225 for the core, which vanishes at 0.42 and below.
        return (std::max(e.heat - 0.2, 0.0) * 1.3 + 0.14) * (1 - g * g);
    });
    core_ = ribbon(points, [&](double f) { return std::max(sample(f).heat - 0.42, 0.0) * 1.25; });
}

// Joins three rows into two strips, a to b and b to c, with one colour per row blended in between.
// Corners are repeated, not indexed, so n samples give 12 * (n - 1) vertices.
canvas::Vertices EmberBubble::mesh(const std::vector<QPointF>& a, const std::vector<QPointF>& b,
                                   const std::vector<QPointF>& c, canvas::Color ca, canvas::Color cb,
                                   canvas::Color cc) {
    std::vector<float> positions;
    std::vector<qint32> colours;
    auto vertex = [&](QPointF p, canvas::Color colour) {
        positions.push_back(float(p.x()));
        positions.push_back(float(p.y()));
        colours.push_back(packed(colour));
    };
    auto quad = [&](QPointF p0, QPointF p1, QPointF p2, QPointF p3, canvas::Color c1, canvas::Color c2) {
        vertex(p0, c1);
        vertex(p1, c1);
        vertex(p2, c2);
        vertex(p0, c1);
        vertex(p2, c2);
        vertex(p3, c2);
    };
    const size_t n = std::min({a.size(), b.size(), c.size()});
    // Comparing i + 1 with n avoids n - 1, which would wrap round for empty rows; fewer than two
    // samples give no triangles.
    for (size_t i = 0; i + 1 < n; ++i) {
        quad(a[i], a[i + 1], b[i + 1], b[i], ca, cb);
        quad(b[i], b[i + 1], c[i + 1], c[i], cb, cc);
    }
    return canvas::Vertices::raw(canvas::VertexMode::Triangles, positions, {}, colours);
}

void EmberBubble::paintBackStill(canvas::Canvas& canvas, const BubbleShape& shape) {
    ensure(shape);
    const bool dark = shape.dark();
    const size_t slot = dark ? 1 : 0;
    if (!glowMeshes_[slot]) {
        // The outer two colours of a strip's fading end differ in alpha alone, so the glow thins
        // out without changing hue.
        glowMeshes_[slot] = dark ? mesh(edge_, glowMid_, glowTop_, 0xA6C2410Cu, 0x4D9A3412u, 0x009A3412u)
                                 : mesh(edge_, glowMid_, glowTop_, 0x8C6B2A0Eu, 0x40B45309u, 0x00B45309u);
    }
    if (!charMeshes_[slot]) {
        charMeshes_[slot] = dark ? mesh(edge_, charMid_, charTop_, 0xD9080404u, 0x8C0C0605u, 0x000C0605u)
                                 : mesh(edge_, charMid_, charTop_, 0xE61A0F0Bu, 0x99261711u, 0x00261711u);
    }
    fill_.shader.reset();
    fill_.blendMode = canvas::BlendMode::SrcOver;
    fill_.color = 0xFFFFFFFFu;
    canvas.save();
    // The rows start outside the outline, so the clip cuts them flush with the rounded edge and
    // leaves no gap along it.
    canvas.clipRRect(shape.rrect());
    canvas.drawVertices(*glowMeshes_[slot], canvas::BlendMode::Dst, fill_);
    canvas.drawVertices(*charMeshes_[slot], canvas::BlendMode::Dst, fill_);
    canvas.restore();
}

void EmberBubble::paintFrontStill(canvas::Canvas& canvas, const BubbleShape& shape) {
    ensure(shape);
    const bool dark = shape.dark();
    fill_.shader.reset();
    // On a dark bubble the fire adds light to what is below; on a light one, where adding would
    // soon saturate to white, it covers instead.
    fill_.blendMode = dark ? canvas::BlendMode::Plus : canvas::BlendMode::SrcOver;
    fill_.color = dark ? 0xE6FF6A1Au : 0xF2E0560Cu;
    canvas.drawPath(fire_, fill_);
    fill_.color = dark ? 0xFFFFC46Bu : 0xFFFFA62Bu;
    canvas.drawPath(core_, fill_);
    fill_.blendMode = canvas::BlendMode::SrcOver;
}

void EmberBubble::paintFront(canvas::Canvas& canvas, const BubbleShape& shape, double t) {
    ensure(shape);
    const bool dark = shape.dark();
    const double w = shape.w(), h = shape.h(), r = shape.radius();
    const GlowRamp& ramp = heat();
    light_.blendMode = dark ? canvas::BlendMode::Plus : canvas::BlendMode::SrcOver;
    // The pass runs in a clear layer, so its glows and sparks compose per pixel there (added glows
    // too) whenever the canvas takes the image; sparks thin enough for the hairline stroker stay strokes.
    const QTransform m = canvas.getTransform();
    // The hairline test comes first, so begin() is not called for thin sparks; a successful
    // begin() is matched by the end() at the bottom. The width is judged in device pixels: at a
    // scale of 2 it is 2.1.
    const bool composed =
        !strokesAsHairline(kSparkWidth * std::sqrt(std::abs(m.determinant())) * canvas.deviceScale()) &&
        pixels_.begin(canvas, QRectF(QPointF(0, 0), shape.size()).marginsAdded(kBubbleOverhang));
    auto glow = [&](QPointF centre, double radius, double heat, double alpha, double stretch = 1) {
        if (composed) {
            pixels_.glow(ramp, centre, radius, heat, alpha, stretch, dark);
        } else {
            ramp.draw(canvas, light_, centre, radius, heat, alpha, 0, stretch);
        }
    };

    // About one pool per 40 units of width: 200 gives 5 pools with a stretch of about 5.04.
    const int pools = int(std::lround(std::clamp(w / 40, 2.0, 7.0)));
    const double stretch = w / pools / 9 + 0.6;
    for (int j = 0; j < pools; ++j) {
        const double flicker = 0.35 + 0.65 * noise1(71, 0.7 * t + 2.7 * j);
        const QPointF centre((j + 0.5 + 0.6 * hash01(j, 70) - 0.3) * w / pools, h + 2);
        glow(centre, 6 + 2.5 * hash01(j, 72), 0.3 + (dark ? 0.35 : 0.2) * flicker, (dark ? 0.45 : 0.16) * flicker,
             stretch);
    }

    const auto n = std::int64_t(embers_.size());
    if (n > 0) {
        for (int j = 0; j < 4; ++j) {
            const double period = 1.6 + hash01(j, 74);
            const double u = (t + 0.7 * j) / period;
            const double g = std::floor(u);
            // An infinite or NaN time has no cycle number, and converting it to an integer below
            // would be undefined.
            if (!std::isfinite(g)) {
                break;
            }
            // The cycle number g chooses the ember, so a glint stays put for one period and then
            // moves. The double remainder keeps the index within 0 to n - 1 even for a product of
            // n or below zero.
            const std::int64_t pick =
                ((std::int64_t(std::floor(hash01(std::int64_t(g), 75 + j) * n)) % n) + n) % n;
            const Ember& ember = embers_[size_t(pick)];
            if (ember.heat >= 0.15) {
                const double bright = bump(u - g);
                glow(ember.point, 3.2, 0.78, (dark ? 0.8 : 0.5) * bright * (0.5 + 0.5 * ember.heat));
            }
        }
    }

    const double span = std::min(h + 6, 46.0);
    const double y0 = h - std::min(r / 2, 4.0);
    sparkStroke_.style = canvas::PaintStyle::Stroke;
    for (int j = 0; j < 6; ++j) {
        const double period = 1.8 + hash01(j, 76);
        const double v = frac(t / period + hash01(j, 77));
        const bool right = hash01(j, 78) > 0.45;
        const double out = 1.2 + 2.8 * hash01(j, 79);
        const double x0 = right ? w + out : -out;
        const double sign = right ? 1 : -1;
        const double rise = (0.55 + 0.45 * hash01(j, 80)) * span;
        // The course of a spark for u from 0 to 1: it starts exactly at x0, y0, drifts away from
        // the bubble with the square of u, and sways more the higher it gets.
        auto at = [&](double u) {
            return QPointF(x0 + sign * 3.2 * u * u + 1.4 * u * std::sin(6 * u + 1.3 * j + 0.9 * t),
                           y0 - u * rise);
        };
        // The spark is gone at v = 0.87 (1 / 1.15), which leaves a short pause before it starts
        // again.
        const double fade = std::sin(M_PI * std::min(1.15 * v, 1.0));
        const double wFade = fade * fade;
        if (!(wFade >= 0.04)) {
            continue;
        }
        const double c = dark ? 1 - 0.75 * v : 0.75 - 0.5 * v;
        // The tail is where the spark was 0.02 time units earlier on its course, so sparks with a
        // short period draw longer streaks.
        const QPointF head = at(v), tail = at(std::max(v - 0.02 / period, 0.0));
        glow(head, 2.4, 0.8 * c, 0.55 * wFade);
        sparkStroke_.blendMode = canvas::BlendMode::SrcOver;
        sparkStroke_.strokeWidth = kSparkWidth;
        sparkStroke_.color = bubble::alpha(rampAt(ramp.colors(), c), wFade);
        if (composed) {
            pixels_.fill(sparkOutline(tail, head), QTransform(), sparkStroke_.color, false);
        } else {
            canvas.drawLine(tail, head, sparkStroke_);
        }
    }
    if (composed) {
        pixels_.end(canvas);
    }
    light_.shader.reset();
    light_.blendMode = canvas::BlendMode::Plus;
}

std::span<const QPointF> EmberBubble::sparkOutline(QPointF tail, QPointF head) {
    // The round-capped stroke of a line is its two caps joined: the outline of one reference line,
    // made once, has its far cap moved to the line's length and is turned onto the line.
    struct Reference {
        std::vector<QPointF> points;
        double length = 10;
    };
    thread_local const Reference reference = [] {
        Reference r;
        canvas::Path line;
        line.moveTo(0, 0);
        line.lineTo(r.length, 0);
        canvas::Paint stroke = strokePaint(kSparkWidth);
        stroke.strokeCap = canvas::StrokeCap::Round;
        for (const std::vector<QPointF>& polygon :
             PassPixels::polygonsOf(flatStrokeOutline(line, stroke, 0.05 / (kSparkWidth * 4)))) {
            r.points.insert(r.points.end(), polygon.begin(), polygon.end());
        }
        return r;
    }();
    const QPointF d = head - tail;
    const double length = std::hypot(d.x(), d.y());
    // A line of no length has no direction; a fixed one avoids dividing by zero and leaves a round
    // dot.
    const QPointF along = length > 0 ? d / length : QPointF(1, 0);
    const QPointF across(-along.y(), along.x());
    spark_.resize(reference.points.size());
    for (size_t i = 0; i < spark_.size(); ++i) {
        const QPointF p = reference.points[i];
        // Points past the middle belong to the far cap and move with the line's end: for a length
        // of 3, x = 10.5 becomes 3.5, while the near cap stays.
        const double x = p.x() > reference.length / 2 ? p.x() - reference.length + length : p.x();
        spark_[i] = tail + along * x + across * p.y();
    }
    // The span views spark_, which the next call overwrites, so it must be used before then.
    return spark_;
}

}  // namespace zt::cosmetics
