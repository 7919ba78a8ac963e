/*
 * Supplies shared drawing helpers: ready-made paints, a stroke-to-outline conversion, colour and
 * size scaling, and small shapes in unit coordinates. The paint makers build on one another and
 * return values that the caller can alter freely. The shapes are built once in each thread and
 * handed out by reference; drawUnit() places, turns and sizes them through the canvas transform,
 * so the paths themselves stay unchanged.
 */
#include "core/cosmetics/cosmetic_art.h"

#include <QPainterPathStroker>
#include <algorithm>

namespace zt::cosmetics {

using canvas::Color;
using canvas::Paint;
using canvas::Path;

Paint fillPaint() {
    Paint p;
    p.antiAlias = true;
    return p;
}

Paint strokePaint(double width) {
    Paint p;
    p.style = canvas::PaintStyle::Stroke;
    p.strokeWidth = width;
    p.antiAlias = true;
    return p;
}

Paint roundStroke(bool roundJoin) {
    Paint p = strokePaint();
    p.strokeCap = canvas::StrokeCap::Round;
    if (roundJoin) {
        p.strokeJoin = canvas::StrokeJoin::Round;
    }
    return p;
}

canvas::Path strokeOutlineOf(const canvas::Path& path, const Paint& paint) {
    const Qt::PenCapStyle cap = paint.strokeCap == canvas::StrokeCap::Round    ? Qt::RoundCap
                                : paint.strokeCap == canvas::StrokeCap::Square ? Qt::SquareCap
                                                                               : Qt::FlatCap;
    // The SVG variant is the one that reads the limit as miter length over stroke width, falling
    // back to a bevel beyond it.
    const Qt::PenJoinStyle join = paint.strokeJoin == canvas::StrokeJoin::Round   ? Qt::RoundJoin
                                  : paint.strokeJoin == canvas::StrokeJoin::Bevel ? Qt::BevelJoin
                                                                                  : Qt::SvgMiterJoin;
    // One stroker a thread, kept: one made for each outline allocates its buffers anew every time.
    thread_local QPainterPathStroker stroker;
    // The stroker still holds the previous call's settings, so each one must be set anew here; one
    // left out would carry over into this outline.
    stroker.setWidth(std::max(0.0, paint.strokeWidth));
    stroker.setCapStyle(cap);
    stroker.setJoinStyle(join);
    stroker.setMiterLimit(paint.strokeMiterLimit);
    QPainterPath outline = stroker.createStroke(path.qpath());
    // A stroke's outline can overlap itself, and QPainterPath's default odd-even rule would leave
    // holes there.
    outline.setFillRule(Qt::WindingFill);
    return canvas::Path(outline);
}

// Plus adds the colour to what is already drawn, so overlapping shapes brighten each other.
Paint lightPaint() {
    Paint p = fillPaint();
    p.blendMode = canvas::BlendMode::Plus;
    return p;
}

canvas::MaskFilter glow(double sigma) {
    return canvas::MaskFilter::blur(canvas::BlurStyle::Normal, sigma);
}

// Spreads the colours evenly over 0 to 1 and mixes the two neighbours, alpha included. Five
// colours at t = 0.6 give c = 2.4, hence 40 % of the way from colour 2 to colour 3. An empty span
// gives colour value 0.
Color rampAt(std::span<const Color> colors, double t) {
    const int n = int(colors.size());
    if (n == 0) {
        return Color(0);
    }
    if (n == 1) {
        return colors[0];
    }
    const double c = std::clamp(t, 0.0, 1.0) * (n - 1);
    // At t = 1 the floor would be n - 1 and b would lie past the end; the cap at n - 2 makes f =
    // 1, which yields the last colour exactly.
    const int i = std::clamp(int(std::floor(c)), 0, n - 2);
    const double f = c - i;
    const Color a = colors[size_t(i)];
    const Color b = colors[size_t(i) + 1];
    auto mix = [f](int x, int y) { return std::clamp(int(std::lround(x + (y - x) * f)), 0, 255); };
    return Color::fromARGB(mix(a.alpha(), b.alpha()), mix(a.red(), b.red()), mix(a.green(), b.green()),
                           mix(a.blue(), b.blue()));
}

// Scale 1 at a shorter side of 340; the limits take hold below 136 and above 544.
double sceneScale(QSizeF size) {
    return std::clamp(std::min(size.width(), size.height()) / 340.0, 0.4, 1.6);
}

void drawUnit(canvas::Canvas& canvas, const Path& path, const Paint& paint, QPointF centre, double angle,
              double scale) {
    drawUnit(canvas, path, paint, centre, angle, scale, scale);
}

void drawUnit(canvas::Canvas& canvas, const Path& path, const Paint& paint, QPointF centre, double angle,
              double scale, double scaleY) {
    canvas.save();
    // Points are scaled first, then turned, then moved, so an uneven scale follows the shape's own
    // axes and the turn is about the path's origin.
    canvas.translate(centre.x(), centre.y());
    canvas.rotate(angle);
    canvas.scale(scale, scaleY);
    canvas.drawPath(path, paint);
    canvas.restore();
}

namespace {

Path buildSparkle() {
    Path p;
    p.moveTo(0, -1);
    // Control points this close to the centre pinch the sides in: each curve's middle is only
    // about 0.41 from the centre, against 1 at the tips.
    p.quadraticBezierTo(0.077, -0.077, 1, 0);
    p.quadraticBezierTo(0.077, 0.077, 0, 1);
    p.quadraticBezierTo(-0.077, 0.077, -1, 0);
    p.quadraticBezierTo(-0.077, -0.077, 0, -1);
    p.close();
    return p;
}

Path buildLeaf() {
    Path p;
    // The origin is the stem end and the tip points up, so drawUnit() turns the leaf about its
    // base and its centre argument is that base.
    p.moveTo(0, 0);
    p.cubicTo(-0.5, -0.22, -0.42, -0.78, 0, -1);
    p.cubicTo(0.42, -0.78, 0.5, -0.22, 0, 0);
    p.close();
    return p;
}

Path buildPetal() {
    Path p;
    p.moveTo(0, 0);
    p.cubicTo(-0.55, -0.2, -0.6, -0.8, -0.2, -1);
    // The notch: the edge dips to 0.86 between two tips at height 1.
    p.lineTo(0, -0.86);
    p.lineTo(0.2, -1);
    p.cubicTo(0.6, -0.8, 0.55, -0.2, 0, 0);
    p.close();
    return p;
}

Path buildHeart() {
    Path p;
    // Unlike the leaf and petal, the heart has its origin inside, so it turns about its middle.
    p.moveTo(0, 0.75);
    p.cubicTo(-0.2, 0.55, -1, 0.1, -1, -0.35);
    p.cubicTo(-1, -0.8, -0.45, -1.05, 0, -0.55);
    p.cubicTo(0.45, -1.05, 1, -0.8, 1, -0.35);
    p.cubicTo(1, 0.1, 0.2, 0.55, 0, 0.75);
    p.close();
    return p;
}

}  // namespace

const Path& unitSparkle() {
    // One per thread: a path fills caches on its first draw, which threads drawing at once must
    // not share (frames are drawn ahead on workers).
    thread_local const Path path = buildSparkle();
    return path;
}

// The reference belongs to the calling thread and dies with it, so fetch it where it's drawn
// instead of passing it to another thread.
const Path& unitLeaf() {
    thread_local const Path path = buildLeaf();
    return path;
}

const Path& unitPetal() {
    thread_local const Path path = buildPetal();
    return path;
}

const Path& unitHeart() {
    thread_local const Path path = buildHeart();
    return path;
}

}  // namespace zt::cosmetics
