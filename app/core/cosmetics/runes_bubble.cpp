// The runes bubble ("bubble.runes").

#include <algorithm>
#include <cmath>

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

}  // namespace

RunesBubble::RunesBubble() : stroke_(strokePaint(1)) {
    stroke_.strokeCap = canvas::StrokeCap::Round;
    stroke_.strokeJoin = canvas::StrokeJoin::Round;
}

const std::vector<canvas::Path>& RunesBubble::runes() {
    static const std::vector<canvas::Path> paths = [] {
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
    ensure(shape);
    const bool dark = shape.dark();
    const canvas::Color glow = dark ? 0xFF9C6BFFu : 0xFF4A2A9Eu;
    const canvas::Color ink = dark ? 0xFFEBDDFFu : 0xFF4A2A9Eu;
    stroke_.style = canvas::PaintStyle::Stroke;
    stroke_.shader.reset();
    stroke_.blendMode = dark ? canvas::BlendMode::Plus : canvas::BlendMode::SrcOver;

    const double length = band_->length();
    const int n = glyphCount(length);
    const double spacing = length / n;
    const double drift = spacing > 0 ? positiveMod(4 * t, spacing) : 0;
    const auto& glyphs = runes();
    for (int i = 0; i < n; ++i) {
        const double e = i * spacing + drift;
        const QPointF anchor = band_->at(e) + band_->normal(e) * 1.1;
        const QPointF tangent = band_->tangent(e);
        const double level = 0.35 + 0.65 * bump(frac(t / 3.6 - double(i) / n));
        const canvas::Path& glyph = glyphs[size_t(glyphAt(i, t, length))];
        canvas.save();
        canvas.translate(anchor.x(), anchor.y());
        canvas.rotate(std::atan2(tangent.y(), tangent.x()));
        canvas.scale(2.35);
        stroke_.strokeWidth = 1.0;
        stroke_.color = bubble::alpha(glow, (dark ? 0.5 : 0.3) * level);
        canvas.drawPath(glyph, stroke_);
        stroke_.strokeWidth = 0.42;
        stroke_.color = bubble::alpha(ink, 0.45 + 0.55 * level);
        canvas.drawPath(glyph, stroke_);
        canvas.restore();
    }
    stroke_.blendMode = canvas::BlendMode::SrcOver;
}

}  // namespace zt::cosmetics
