// The runes bubble ("bubble.runes").

#include <QTransform>
#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <tuple>

#include "core/cosmetics/bubble_painters_more.h"
#include "core/cosmetics/cosmetic_art.h"

namespace zt::cosmetics {

namespace {

using Stroke = std::array<double, 4>;

// Glyph strokes in the glyph's frame: x along the edge clockwise, y across the band (−1 outward).
const std::vector<std::vector<Stroke>>& runeTable() {
    static const std::vector<std::vector<Stroke>> table = {
        {{0, 1, 0, -1}, {0, -0.2, 0.45, -0.6}, {0, 0.25, 0.45, -0.15}},
        {{-0.4, 1, -0.4, -1}, {-0.4, -1, 0.4, -0.4}, {0.4, -0.4, 0.4, 1}},
        {{0, 1, 0, -1}, {0, -0.45, 0.45, 0}, {0.45, 0, 0, 0.45}},
        {{0, 1, 0, -1}, {0, -1, 0.45, -0.55}, {0, -0.45, 0.45, 0}},
        {{-0.2, 1, -0.2, -1}, {-0.2, -1, 0.35, -0.55}, {0.35, -0.55, -0.2, -0.1}, {-0.2, -0.1, 0.4, 1}},
        {{0.35, -0.7, -0.3, 0}, {-0.3, 0, 0.35, 0.7}},
        {{-0.45, -1, 0.45, 1}, {0.45, -1, -0.45, 1}},
        {{-0.4, 1, -0.4, -1}, {0.4, 1, 0.4, -1}, {-0.4, -0.3, 0.4, 0.3}},
        {{0, 1, 0, -1}, {-0.4, -0.35, 0.4, 0.2}},
        {{0, 1, 0, -1}, {0, 0, -0.45, -0.6}, {0, 0, 0.45, -0.6}},
        {{0.35, -1, -0.35, -0.3}, {-0.35, -0.3, 0.35, 0.3}, {0.35, 0.3, -0.35, 1}},
        {{0, 1, 0, -1}, {0, -1, -0.45, -0.45}, {0, -1, 0.45, -0.45}},
        {{-0.3, 1, -0.3, -1},
         {-0.3, -1, 0.35, -0.5},
         {0.35, -0.5, -0.3, 0},
         {-0.3, 0, 0.35, 0.5},
         {0.35, 0.5, -0.3, 1}},
        {{-0.42, 1, -0.42, -1}, {0.42, 1, 0.42, -1}, {-0.42, -1, 0.42, -0.2}, {0.42, -1, -0.42, -0.2}},
    };
    return table;
}

canvas::Path rune(const std::vector<Stroke>& strokes) {
    canvas::Path path;
    for (const Stroke& s : strokes) {
        path.moveTo(s[0], s[1]);
        path.lineTo(s[2], s[3]);
    }
    return path;
}

double positiveMod(double x, double m) {
    return x - std::floor(x / m) * m;
}

// The outline of the stroke from `a` to `b` (apart) `half` wide on each side with round caps, as
// the stroker runs it: along the side left of the way, round the far cap, back along the other side
// and round the near cap. Each cap is cut into as many equal pieces as keep it within a 96th of a
// pixel of its circle at `deviceHalf` pixels across its half-width.
std::vector<QPointF> capsule(QPointF a, QPointF b, double half, double deviceHalf) {
    constexpr double kStray = 1.0 / 96;
    const double step = deviceHalf > kStray / 2 ? 2 * std::acos(1 - kStray / deviceHalf) : M_PI;
    const int pieces = std::clamp(int(std::ceil(M_PI / step)), 2, 64);
    const QPointF way = b - a;
    const QPointF d = way / std::hypot(way.x(), way.y());
    const QPointF n(d.y(), -d.x());
    std::vector<QPointF> out;
    out.reserve(size_t(2 * pieces + 2));
    for (const auto& [end, along, across] : {std::tuple(b, d, n), std::tuple(a, -d, -n)}) {
        for (int i = 0; i <= pieces; ++i) {
            const double angle = M_PI * i / pieces;
            out.push_back(end + half * (across * std::cos(angle) + along * std::sin(angle)));
        }
    }
    // The first side starts at the near end: the near cap's last point.
    std::rotate(out.begin(), out.end() - 1, out.end());
    return out;
}

constexpr double kGlowWidth = 1.0;
constexpr double kInkWidth = 0.42;
constexpr double kGlyphScale = 2.35;

}  // namespace

RunesBubble::RunesBubble() : stroke_(strokePaint(1)), glyphFill_(fillPaint()) {
    stroke_.strokeCap = canvas::StrokeCap::Round;
    stroke_.strokeJoin = canvas::StrokeJoin::Round;
}

const std::vector<std::array<canvas::Path, 2>>& RunesBubble::strokedRunes() {
    // The glyphs never change, so their glow and ink strokes are outlined once, fine enough for a
    // device scale of four; filling an outline spares the stroker and the flattening of its round
    // caps for every glyph of every frame.
    // One per thread: a path fills caches on its first draw, which threads drawing at once must
    // not share (frames are drawn ahead on workers).
    thread_local const std::vector<std::array<canvas::Path, 2>> outlines = [] {
        canvas::Paint stroke = strokePaint(kGlowWidth);
        stroke.strokeCap = canvas::StrokeCap::Round;
        stroke.strokeJoin = canvas::StrokeJoin::Round;
        const double tolerance = 0.05 / (kGlyphScale * 4);
        std::vector<std::array<canvas::Path, 2>> all;
        for (const canvas::Path& glyph : runes()) {
            stroke.strokeWidth = kGlowWidth;
            canvas::Path glow = flatStrokeOutline(glyph, stroke, tolerance);
            stroke.strokeWidth = kInkWidth;
            all.push_back({std::move(glow), flatStrokeOutline(glyph, stroke, tolerance)});
        }
        return all;
    }();
    return outlines;
}

const std::vector<std::array<std::vector<std::vector<QPointF>>, 2>>& RunesBubble::runePolygons(
    double glyphScale) {
    // Filled per pixel, every point of an outline costs its edges at every glyph of every frame. Each
    // stroke of a glyph is one straight line with round caps, so its outline is a capsule, laid out
    // here with as few cap points as keep the caps within a 96th of a device pixel of their circles
    // (finer than the raster engine's grid for a fill's points, a 64th), once per size and thread; a
    // few sizes are kept.
    using Polygons = std::vector<std::array<std::vector<std::vector<QPointF>>, 2>>;
    thread_local std::vector<std::pair<double, Polygons>> kept;
    for (const auto& [scale, polygons] : kept) {
        if (scale == glyphScale) {
            return polygons;
        }
    }
    if (kept.size() >= 4) {
        kept.erase(kept.begin());
    }
    const double device = std::max(glyphScale, 1e-3);
    Polygons polygons;
    for (const auto& strokes : runeTable()) {
        std::array<std::vector<std::vector<QPointF>>, 2> glyph;
        for (int k = 0; k < 2; ++k) {
            const double half = (k == 0 ? kGlowWidth : kInkWidth) / 2;
            for (const Stroke& s : strokes) {
                glyph[size_t(k)].push_back(
                    capsule(QPointF(s[0], s[1]), QPointF(s[2], s[3]), half, half * device));
            }
        }
        polygons.push_back(std::move(glyph));
    }
    kept.emplace_back(glyphScale, std::move(polygons));
    return kept.back().second;
}

const std::vector<canvas::Path>& RunesBubble::runes() {
    thread_local const std::vector<canvas::Path> paths = [] {
        std::vector<canvas::Path> all;
        for (const auto& strokes : runeTable()) {
            all.push_back(rune(strokes));
        }
        return all;
    }();
    return paths;
}

int RunesBubble::glyphCount(double perimeterLength) {
    const double n = std::floor(perimeterLength / 12.5);
    return std::max(4, n > 0 ? int(n) : 0);
}

int RunesBubble::glyphAt(int slot, double t, double perimeterLength) {
    const int n = glyphCount(perimeterLength);
    const double spacing = perimeterLength / n;
    const double g = spacing > 0 ? std::floor(4 * t / spacing) : 0;
    const double index = positiveMod((double(slot) + g) * 5 + 3, 14);
    return std::isfinite(index) ? std::clamp(int(index), 0, 13) : 3;
}

void RunesBubble::ensure(const BubbleShape& shape) {
    if (!cache_.stale(shape)) {
        return;
    }
    band_.emplace(shape);
    const canvas::RRect inner = shape.rrect().deflated(2.2), outer = shape.rrect().inflated(4.4);
    rails_ = canvas::Path();
    rails_.addRRect(inner);
    rails_.addRRect(outer);
    ring_ = canvas::Path();
    ring_.setFillType(canvas::FillType::EvenOdd);
    ring_.addRRect(outer);
    ring_.addRRect(inner);
}

void RunesBubble::paintBackStill(canvas::Canvas& canvas, const BubbleShape& shape) {
    innerGlow(canvas, shape, stroke_, 0xFF9C6BFFu, shape.dark() ? 0.18 : 0.12);
}

void RunesBubble::paintFrontStill(canvas::Canvas& canvas, const BubbleShape& shape) {
    ensure(shape);
    const bool dark = shape.dark();
    stroke_.blendMode = canvas::BlendMode::SrcOver;
    canvas::Paint band = fillPaint();
    band.color = dark ? 0xE6221640u : 0xF2EFE8FBu;
    canvas.drawPath(ring_, band);

    const canvas::Color rail = dark ? 0xFF9C6BFFu : 0xFF4A2A9Eu;
    stroke_.style = canvas::PaintStyle::Stroke;
    stroke_.shader.reset();
    stroke_.blendMode = dark ? canvas::BlendMode::Plus : canvas::BlendMode::SrcOver;
    stroke_.strokeWidth = 1.6;
    stroke_.color = bubble::alpha(rail, dark ? 0.22 : 0.16);
    canvas.drawPath(rails_, stroke_);
    stroke_.strokeWidth = 0.6;
    stroke_.color = bubble::alpha(rail, dark ? 0.8 : 0.75);
    canvas.drawPath(rails_, stroke_);
    stroke_.blendMode = canvas::BlendMode::SrcOver;
}

void RunesBubble::paintFront(canvas::Canvas& canvas, const BubbleShape& shape, double t) {
    paintGlyphs(canvas, shape, t, nullptr);
}

void RunesBubble::paintFrontOnto(canvas::Canvas& canvas, const BubbleShape& shape, double t, QImage& pixels) {
    paintGlyphs(canvas, shape, t, &pixels);
}

void RunesBubble::paintGlyphs(canvas::Canvas& canvas, const BubbleShape& shape, double t, QImage* onto) {
    ensure(shape);
    const bool dark = shape.dark();
    const canvas::Color glow = dark ? 0xFF9C6BFFu : 0xFF4A2A9Eu;
    const canvas::Color ink = dark ? 0xFFEBDDFFu : 0xFF4A2A9Eu;
    glyphFill_.blendMode = dark ? canvas::BlendMode::Plus : canvas::BlendMode::SrcOver;

    const double length = band_->length();
    const int n = glyphCount(length);
    const double spacing = length / n;
    const double drift = spacing > 0 ? positiveMod(4 * t, spacing) : 0;
    const auto& glyphs = strokedRunes();
    // Device pixels per glyph unit: Qt draws strokes of a pixel or less with its hairline stroker,
    // which the outlines do not match, so those stay strokes.
    const QTransform m = canvas.getTransform();
    const double glyphScale = std::sqrt(std::abs(m.determinant())) * canvas.deviceScale() * kGlyphScale;
    const bool thinGlow = strokesAsHairline(kGlowWidth * glyphScale);
    const bool thinInk = strokesAsHairline(kInkWidth * glyphScale);
    stroke_.style = canvas::PaintStyle::Stroke;
    stroke_.shader.reset();
    stroke_.blendMode = glyphFill_.blendMode;
    // The pass runs in a clear layer, so the glyphs compose per pixel there (added ones too) whenever
    // the canvas takes the image: the filled outlines, and inks thin enough for the hairline stroker
    // laid as it lays them. An ink the stroker would not take is stroked over the pass afterwards
    // (glyphs lie apart, so nothing else comes between).
    // Composed on the layer itself when it is handed over: as over the clear image of a pass laid there.
    const QRectF bounds = QRectF(QPointF(0, 0), shape.size()).marginsAdded(kBubbleOverhang);
    const bool composed =
        !thinGlow && (onto ? pixels_.begin(canvas, bounds, *onto) : pixels_.begin(canvas, bounds));
    const auto& polygons = runePolygons(glyphScale);
    strokedLater_.assign(size_t(n), !composed);
    for (int pass = 0; pass < 2; ++pass) {
        for (int i = 0; i < n; ++i) {
            if (pass == 1 && !strokedLater_[size_t(i)]) {
                continue;
            }
            const double e = i * spacing + drift;
            const QPointF anchor = band_->at(e) + band_->normal(e) * 1.1;
            const QPointF tangent = band_->tangent(e);
            const double level = 0.35 + 0.65 * bump(frac(t / 3.6 - double(i) / n));
            const int index = glyphAt(i, t, length);
            const auto& glyph = glyphs[size_t(index)];
            const double turn = std::atan2(tangent.y(), tangent.x());
            const canvas::Color glowColour = bubble::alpha(glow, (dark ? 0.5 : 0.3) * level);
            const canvas::Color inkColour = bubble::alpha(ink, 0.45 + 0.55 * level);
            if (pass == 0) {
                if (!composed) {
                    continue;
                }
                const QTransform local = QTransform::fromTranslate(anchor.x(), anchor.y())
                                             .rotateRadians(turn)
                                             .scale(kGlyphScale, kGlyphScale);
                pixels_.fill(polygons[size_t(index)][0], local, glowColour, dark);
                if (!thinInk) {
                    pixels_.fill(polygons[size_t(index)][1], local, inkColour, dark);
                } else if (const QTransform onCanvas =
                               pixels_.canvasTransform(anchor, turn, kGlyphScale, kGlyphScale);
                           pixels_.hairline(onCanvas, kInkWidth)) {
                    // Under the canvas's transform as the stroked glyph below moves it.
                    pixels_.hairline(runes()[size_t(index)], onCanvas, inkColour, kInkWidth, true, dark);
                } else {
                    strokedLater_[size_t(i)] = true;
                }
                continue;
            }
            canvas.save();
            canvas.translate(anchor.x(), anchor.y());
            canvas.rotate(turn);
            canvas.scale(kGlyphScale);
            for (const auto& [outline, width, thin, colour] :
                 {std::tuple(&glyph[0], kGlowWidth, thinGlow, glowColour),
                  std::tuple(&glyph[1], kInkWidth, thinInk, inkColour)}) {
                if (composed && !thin) {
                    continue;  // composed already
                }
                if (thin) {
                    stroke_.strokeWidth = width;
                    stroke_.color = colour;
                    canvas.drawPath(runes()[size_t(index)], stroke_);
                } else {
                    glyphFill_.color = colour;
                    canvas.drawPath(*outline, glyphFill_);
                }
            }
            canvas.restore();
        }
        if (composed && pass == 0) {
            pixels_.end(canvas);
        }
    }
    stroke_.blendMode = canvas::BlendMode::SrcOver;
}

}  // namespace zt::cosmetics
