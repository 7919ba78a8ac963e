/*
 * Paints a nameplate in two passes. The still pass lays sky, sun, hills and the far grass; the
 * moving pass bends the two nearer grass layers in the wind and floats dandelion seeds over them.
 * One painter serves all three grass depths, and its results come back as images keyed by layer.
 * Each frame turns the clock into a wind push per mesh column, then into vertices, which are
 * either laid by hand or, where the canvas does not allow that, drawn as triangles. Both routes
 * share the same vertex and index builders, so they must change together.
 */
#include "core/cosmetics/nameplates_meadow.h"

#include <algorithm>
#include <cmath>

#include "core/cosmetics/cosmetic_art.h"
#include "core/cosmetics/nameplate_kit.h"
#include "core/cosmetics/shader_images.h"

namespace zt::cosmetics {

using canvas::BlendMode;
using canvas::Color;
using canvas::Paint;
using canvas::Path;

namespace {

// The noise is subtracted, so larger values raise the crest above 0.66 h. Hills and bushes both
// call this, which keeps the bushes seated on the line.
double hillLine(const PlateShape& shape, double x) {
    return shape.height() * (0.66 - 0.06 * fbm(983, x / (2.2 * shape.unit()), 3));
}

}  // namespace

// Style and cap are set once here; dandelion changes only the width and colour of this stroke
// between its lines.
SummerMeadowPlate::SummerMeadowPlate() : TablePlate("nameplate.meadow") {
    seedStroke_.style = canvas::PaintStyle::Stroke;
    seedStroke_.strokeCap = canvas::StrokeCap::Round;
}

// The still places its glows here and paintGrass measures each blade's light from the same point,
// so moving it shifts both. On a 300 by 64 plate, where the unit is 39, it lies at (233.7, 35.84).
QPointF SummerMeadowPlate::sun(const PlateShape& shape) {
    return {shape.width() - 1.7 * shape.unit(), 0.56 * shape.height()};
}

QImage SummerMeadowPlate::grass(const PlateShape& shape) const {
    return texture(shape, QStringLiteral("grass0"), shape.size,
                   [&shape](canvas::Canvas& canvas) { paintGrass(canvas, shape, 0); });
}

void SummerMeadowPlate::paintStill(canvas::Canvas& canvas, const PlateShape& shape) {
    const double w = shape.width();
    const double h = shape.height();
    const double u = shape.unit();
    const double s = shape.scale();
    const QPointF S = sun(shape);
    fillDown(canvas, shape.rect(), {0xFFBCD0DEu, 0xFFF2D7A6u, 0xFFF4BE7Cu, 0xFFEDA866u}, {0, 0.4, 0.68, 1});
    ellipseGlow(canvas, S, 0x99FFD98Fu, 4.5 * u, 0.55 * h);
    softGlow(canvas, S, 0xCCFFE9B0u, 0.7 * h);
    // The disc spans 0.44 h to 0.68 h, below the hill line's 0.66 h, so the hills painted
    // afterwards cover its foot.
    canvas.drawCircle(
        S, 0.12 * h,
        gradientPaint(radial(S, {0xFFFFFDF0u, 0xFFFFF2C8u, 0xFFFFDC8Cu}, 0.12 * h, {0, 0.6, 1})));

    // Hills, bushes and their glow share one layer so that fadeInLayer fades them as a group and
    // leaves the sky and sun beneath untouched.
    canvas.saveLayer(shape.rect(), Paint());
    canvas.drawPath(silhouette(curve([&](double x) { return hillLine(shape, x); }, -2, w + 2, 2), h),
                    paintOf(0xFFD9B98Au));
    Path bushes;
    // Starts and ends one unit outside the plate, so bushes cut by an edge still appear. Noise
    // under 0.5 leaves gaps; above it the radius grows with the noise, from 0.035 h before the
    // random factor.
    for (double x = -u; x < w + u; x += 0.09 * u) {
        const double n = fbm(984, x / (1.1 * u), 3);
        if (n < 0.5) {
            continue;
        }
        const double r = h * (0.035 + 0.2 * (n - 0.5)) * (0.7 + 0.5 * hash01(985, std::lround(3 * x)));
        // Lifting the centre by 0.9 r sinks a tenth of the radius into the hill, so no bush hovers
        // above the crest.
        bushes.addCircle(QPointF(x, hillLine(shape, x) - 0.9 * r), r);
    }
    blurred(
        canvas, shape.rect(), [&] { canvas.drawPath(bushes, paintOf(0xFFC6A574u)); }, 0.5 * s);
    ellipseGlow(canvas, S, 0x80FFE2A8u, 3.6 * u, 0.3 * h);
    fadeInLayer(canvas, shape, artFrom(shape), artTo(shape));

    // Haze over the lowest 30 percent, painted after the hills' fade so it runs the full width,
    // and before the grass so the blades stay clear of it.
    fillDown(canvas, QRectF(QPointF(0, 0.7 * h), QPointF(w, h)), {0x00E9D6A8u, 0xB3E6D3A6u});
    drawImageOver(canvas, grass(shape), shape.rect());
}

// Every random value comes from the layer's seed and a blade or flower index, so a repaint gives
// the same grass. The canvas must hold nothing else, because the closing fade acts on whatever is
// already there.
void SummerMeadowPlate::paintGrass(canvas::Canvas& canvas, const PlateShape& shape, int layer) {
    const GrassLayer& L = kGrass[layer];
    const double w = shape.width();
    const double h = shape.height();
    const double u = shape.unit();
    const double s = shape.scale();
    const double baseY = L.base * h;
    const double H0 = L.height * h;
    // Depth from 0 (far) to 1 (near), with 0.5 for the middle layer; it blends colours and
    // thickens blades, stems and flowers.
    const double m = layer / 2.0;
    const int seed = L.seed;
    const QPointF S = sun(shape);

    const Color gc = Color::lerp(0xFFA88848u, 0xFF45501Eu, m);
    // On plates taller than 100 px the middle stop passes 1 (layer 2 roots below the plate); the
    // gradient keeps the stops' order and clamps them.
    fillDown(canvas, QRectF(QPointF(-4, baseY - 0.3 * H0), QPointF(w + 4, h + 4)),
             {gc.withOpacity(0), gc.withOpacity(0.85), gc.opaque()},
             {0, 0.3 * H0 / (0.3 * H0 + h + 4 - baseY), 1});

    // Density counts blades per unit, so a 300 px plate with a unit of 39 gets 200 far, 123 middle
    // and 77 near blades.
    const int N = int(std::lround(w / u * L.density));
    for (int f = 0; f < N; ++f) {
        const double x0 = w * hash01(seed, f);
        // Blades reach at most the layer's height, and the second factor shortens those in the
        // left fifth to three quarters, growing to full size by 0.8 w.
        const double Hf =
            H0 * (0.55 + 0.45 * hash01(seed + 1, f)) * (0.75 + 0.25 * smoothstep(0.2 * w, 0.8 * w, x0));
        const double lean = Hf * (0.5 * (hash01(seed + 2, f) - 0.5) - 0.08);
        const double kink = 0.4 + 0.3 * hash01(seed + 4, f);
        const double E = (0.9 + 1.4 * m) * s * (0.8 + 0.4 * hash01(seed + 3, f));
        const double bend = Hf * 0.08 * (hash01(seed + 5, f) - 0.5);
        // The blade's centre line from root (t = 0) to tip (t = 1). The kink term starts from zero
        // at its threshold, so the blade changes direction there without a jump.
        const auto at = [&](double t) {
            return QPointF(x0 + lean * t * t + (t > kink ? (t - kink) * bend : 0), baseY - Hf * t);
        };
        QPointF right[9];
        QPointF left[9];
        for (int i = 0; i <= 8; ++i) {
            const double t = i / 8.0;
            const QPointF p = at(t);
            // The tangent comes from points 0.05 either side, clamped so the ends use a one-sided
            // difference. It points up the blade, which makes the normal point right; the fallback
            // avoids dividing by zero on a blade of no length.
            const QPointF d = at(std::min(t + 0.05, 1.0)) - at(std::max(t - 0.05, 0.0));
            const double len = std::hypot(d.x(), d.y());
            const QPointF nrm = len > 0 ? QPointF(-d.y(), d.x()) / len : QPointF(1, 0);
            // The width falls to zero at t = 1, so both sides meet at the tip.
            const double half = std::pow(1 - t, 0.8) * E / 2;
            right[i] = p + nrm * half;
            left[i] = p - nrm * half;
        }
        Path blade;
        blade.moveTo(right[0]);
        for (int i = 1; i <= 8; ++i) {
            blade.lineTo(right[i]);
        }
        // Comes back down the left side in reverse, so the outline does not cross itself between
        // the two sides.
        for (int i = 8; i >= 0; --i) {
            blade.lineTo(left[i]);
        }
        blade.close();
        const QPointF tip = at(1);
        // Sunlight on the blade: 1 when the tip is level with the sun's x, 0 from 3.2 units away.
        // It warms the tip colour and raises the edge's opacity from 0.35 to 0.85.
        const double g = std::clamp(1 - std::abs(tip.x() - S.x()) / (3.2 * u), 0.0, 1.0);
        canvas.drawPath(blade, gradientPaint(linear(QPointF(x0, baseY), tip,
                                                    {Color::lerp(0xFFB08C46u, 0xFF3E4A1Au, m),
                                                     Color::lerp(Color::lerp(0xFFD8B460u, 0xFF7E8A30u, m),
                                                                 0xFFF6CC6Au, 0.6 * g)})));
        // Starts at sample 2, a quarter of the way up, so the foot of the blade gets no bright
        // edge. The 0.4 floor keeps the line visible on thin blades.
        Path edge;
        edge.moveTo(right[2]);
        for (int i = 3; i <= 8; ++i) {
            edge.lineTo(right[i]);
        }
        canvas.drawPath(edge,
                        strokeOf(std::max(0.28 * E, 0.4), Color(0xFFFFE296u).withOpacity(0.35 + 0.5 * g),
                                 canvas::StrokeCap::Round));
        // Roughly one middle blade in five carries a seed head: six ovals stepping down from the
        // tip, alternately right and left of the blade.
        if (layer == 1 && hash01(seed + 6, f) > 0.8) {
            Path head;
            const QPointF down = at(0.86) - tip;
            for (int i = 0; i < 6; ++i) {
                const QPointF c = tip + down * (i / 6.0) + QPointF(i % 2 == 0 ? 0.45 * E : -0.45 * E, 0);
                head.addOval(QRectF(c.x() - 0.375 * E, c.y() - 0.95 * E, 0.75 * E, 1.9 * E));
            }
            canvas.drawPath(head,
                            gradientPaint(linear(tip, tip + QPointF(0, 0.08 * h),
                                                 {Color::lerp(0xFFE8C77Au, 0xFFFFE6A6u, g), 0xFFB08A4Au})));
        }
    }

    if (layer > 0) {
        // At 300 px this gives 5 middle flowers and 3 near ones; the minimum of 4 and 3 holds on
        // plates with few units across.
        const int count = std::max(layer == 1 ? 4 : 3, int(std::lround(w / u * (layer == 1 ? 0.6 : 0.45))));
        const Paint stem = strokeOf(std::max(0.6 * s, 0.5), Color::lerp(0xFF8A8A44u, 0xFF4A5626u, m),
                                    canvas::StrokeCap::Round);
        // Keeps stems out of the right end on wide plates: the limit is w up to 150 px and w - 84
        // from 260 px, so 216 on a 300 px plate.
        const double right = w - 84 * smoothstep(150, 260, w);
        for (int i = 0; i < count; ++i) {
            // Each flower has its own slot and strays at most 0.35 of a slot from its middle, so
            // roots keep their order and never coincide. With 5 flowers between 135 and 216 px a
            // slot is 16.2 px wide.
            const double r =
                0.45 * w + (right - 0.45 * w) * (i + 0.5 + 0.7 * (hash01(seed + 20, i) - 0.5)) / count;
            const QPointF head(r + 0.2 * u * (hash01(seed + 21, i) - 0.5),
                               baseY - H0 * (0.45 + 0.35 * hash01(seed + 22, i)));
            // Tests the head alone and drops stem and flower together. The lost flower is not
            // replaced, so a plate can show fewer than count.
            if (nearButtons(shape, QRectF(head.x() - 0.1, head.y() - 0.1, 0.2, 0.2))) {
                continue;
            }
            Path line;
            line.moveTo(r, baseY);
            line.quadraticBezierTo((r + head.x()) / 2 + 0.03 * u, (baseY + head.y()) / 2, head.x(), head.y());
            canvas.drawPath(line, stem);
            flower(canvas, head, int(std::floor(4 * hash01(seed + 23, i))), i, (1.35 + 0.7 * m) * s);
        }
    }

    // DstIn multiplies what is on the canvas by this gradient's alpha, so it must come last:
    // anything painted later would show at full strength on the name side. Straight onto the plate
    // it would erase the sky too.
    Paint fade = gradientPaint(linear(QPointF(artFrom(shape), 0), QPointF(artTo(shape), 0),
                                      {0x00000000u, 0x59000000u, 0xFF000000u}, {0, 0.45, 1}));
    fade.blendMode = BlendMode::DstIn;
    canvas.drawRect(shape.rect(), fade);
}

void SummerMeadowPlate::flower(canvas::Canvas& canvas, QPointF c, int kind, int index, double z) {
    const double x = c.x();
    const double y = c.y();
    switch (kind) {
        case 0: {
            // The dark inside goes first; the cup's rim dips in the middle and leaves its upper
            // part showing.
            canvas.drawOval(QRectF(x - 0.85 * z, y - 0.45 * z - 0.275 * z, 1.7 * z, 0.55 * z),
                            paintOf(0xFF5A1610u));
            Path cup;
            cup.moveTo(x - 1.05 * z, y - 0.55 * z);
            cup.quadraticBezierTo(x - 0.5 * z, y - 0.25 * z, x, y - 0.45 * z);
            cup.quadraticBezierTo(x + 0.5 * z, y - 0.25 * z, x + 1.05 * z, y - 0.55 * z);
            cup.quadraticBezierTo(x + 0.95 * z, y + 0.55 * z, x, y + 0.7 * z);
            cup.quadraticBezierTo(x - 0.95 * z, y + 0.55 * z, x - 1.05 * z, y - 0.55 * z);
            cup.close();
            canvas.drawPath(cup, gradientPaint(linear(QPointF(x, y - 0.6 * z), QPointF(x, y + 0.7 * z),
                                                      {0xFFFF9A5Au, 0xFFE5432Au, 0xFFA8261Au}, {0, 0.5, 1})));
            break;
        }
        case 1: {
            Path cluster;
            for (int i = 0; i <= 6; ++i) {
                // Angles run from π to 2π, which is the upper half because y grows downwards; the
                // larger circle at the centre fills the cluster.
                const double a = kPi + i * kPi / 6;
                cluster.addCircle(QPointF(x + 0.7 * z * std::cos(a), y + 0.56 * z * std::sin(a)), 0.4 * z);
            }
            cluster.addCircle(c, 0.65 * z);
            canvas.drawPath(cluster, gradientPaint(radial(QPointF(x, y - 0.4 * z),
                                                          {0xFF8FA8FFu, 0xFF4A62D0u, 0xFF2E3C8Au}, 1.3 * z,
                                                          {0, 0.5, 1})));
            break;
        }
        case 2: {
            const Paint petal = paintOf(0xFFFFFCF2u);
            for (int i = 0; i < 8; ++i) {
                // Petals sit 45 degrees apart on a flattened ring, and the index, added in
                // radians, turns each daisy differently. The disc follows to cover their inner
                // ends.
                const double a = 2 * kPi * i / 8 + index;
                const QPointF p(x + 0.75 * z * std::cos(a), y + 0.4 * z * std::sin(a));
                canvas.drawOval(QRectF(p.x() - 0.45 * z, p.y() - 0.25 * z, 0.9 * z, 0.5 * z), petal);
            }
            canvas.drawCircle(c, 0.38 * z, paintOf(0xFFF2B630u));
            break;
        }
        default:
            canvas.drawOval(QRectF(x - 0.8 * z, y - 0.65 * z, 1.6 * z, 1.3 * z),
                            gradientPaint(radial(QPointF(x - 0.25 * z, y - 0.3 * z),
                                                 {0xFFFFF4A0u, 0xFFF5C518u, 0xFFB88A10u}, z, {0, 0.5, 1})));
            break;
    }
}

std::shared_ptr<const ShaderImage> SummerMeadowPlate::grassForMesh(const PlateShape& shape, int layer) const {
    return shaderTexture(shape, QStringLiteral("grass%1").arg(layer), shape.size,
                         [&shape, layer](canvas::Canvas& canvas) { paintGrass(canvas, shape, layer); });
}

double SummerMeadowPlate::wind(const PlateShape& shape, int layer, double x, double t) {
    const double u = shape.unit();
    const double A = 0.1 * u * kGrass[layer].sway;
    // Both terms add t to a position, so ripples and gusts travel left, as the seeds do. With
    // noise from 0 to 1 the push runs from -0.805 A to 1.195 A, so it favours the right.
    return A * (0.35 * std::sin(x / (1.4 * u) + 0.9 * t) +
                1.3 * (noise1(986 + layer, x / (2.2 * u) + 0.45 * t) - 0.35));
}

// The returned reference stays valid when other counts are added, since a map does not move its
// entries. Indices are 16 bits wide, which limits a mesh to 13106 columns.
const std::vector<quint16>& SummerMeadowPlate::indices(int columns) {
    auto it = indexCache_.find(columns);
    if (it == indexCache_.end()) {
        std::vector<quint16> list;
        list.reserve(size_t(24 * columns));
        for (int j = 0; j < columns; ++j) {
            for (int k = 0; k < 4; ++k) {
                // Vertices run down each column of five, so v + 5 is the same row one column on.
                // The first cell gives triangles 0, 5, 1 and 1, 5, 6.
                const int v = 5 * j + k;
                list.insert(list.end(), {quint16(v), quint16(v + 5), quint16(v + 1), quint16(v + 1),
                                         quint16(v + 5), quint16(v + 6)});
            }
        }
        it = indexCache_.emplace(columns, std::move(list)).first;
    }
    return it->second;
}

int SummerMeadowPlate::meshColumns(const PlateShape& shape) {
    return int(std::ceil((shape.width() - artFrom(shape)) / 8));
}

// Fills the caller's lists, discarding their contents but keeping their capacity for the next
// frame. Only positions bend; texture coordinates keep the upright x, and that difference is what
// sways the picture.
void SummerMeadowPlate::meshPoints(const PlateShape& shape, int layer, double t,
                                   std::vector<QPointF>& positions, std::vector<QPointF>& texture) {
    const GrassLayer& L = kGrass[layer];
    const double w = shape.width();
    const double h = shape.height();
    const double ratio = shape.pixelRatio;
    const double from = artFrom(shape);
    const double baseY = h * L.base;
    const double H = h * L.height;
    // Leaves 8 percent above the tallest blade, stopping at the plate's top.
    const double top = std::max(baseY - 1.08 * H, 0.0);
    const int columns = meshColumns(shape);
    positions.clear();
    texture.clear();
    positions.reserve(size_t(5 * (columns + 1)));
    texture.reserve(positions.capacity());
    // How far each row of vertices leans with the wind: the same in every column.
    double rowY[5];
    double lean[5];
    for (int k = 0; k <= 4; ++k) {
        rowY[k] = top + k * (h - top) / 4;
        // The lower clamp pins rows under the base line and also keeps pow from a negative base,
        // which would give NaN. Since top is at most 1.08 H above the base, the factor peaks near
        // 1.13, within the 1.2 cap.
        lean[k] = std::pow(std::clamp((baseY - rowY[k]) / H, 0.0, 1.2), 1.6);
    }
    for (int j = 0; j <= columns; ++j) {
        // The last column is clamped to the plate's edge, so it may be narrower than 8 px.
        const double x = std::min(from + 8 * j, w);
        const double sigma = wind(shape, layer, x, t);
        for (int k = 0; k <= 4; ++k) {
            positions.emplace_back(x + lean[k] * sigma, rowY[k]);
            texture.emplace_back(x * ratio, rowY[k] * ratio);
        }
    }
}

canvas::Vertices SummerMeadowPlate::mesh(const PlateShape& shape, int layer, double t) {
    std::vector<QPointF> positions;
    std::vector<QPointF> tex;
    meshPoints(shape, layer, t, positions, tex);
    return canvas::Vertices::make(canvas::VertexMode::Triangles, std::move(positions), std::move(tex), {},
                                  indices(meshColumns(shape)));
}

bool SummerMeadowPlate::layGrass(canvas::Canvas& canvas, const PlateShape& shape, double t) {
    // The tips sway by up to 1.2^1.6 · 0.1 u · 1.195 (under 0.17 u) either way of the plate's ends.
    const double sway = 0.2 * shape.unit() + 1;
    // Checked before any grass is laid, so false lets paintMoving draw both meshes without
    // doubling one.
    if (!sway_.begin(canvas, shape.rect().adjusted(-sway, 0, sway, 0))) {
        return false;
    }
    const std::vector<quint16>& triangles = indices(meshColumns(shape));
    for (int layer = 1; layer <= 2; ++layer) {
        const std::shared_ptr<const ShaderImage> grass = grassForMesh(shape, layer);
        // A missing sprite still ends in true: the caller must not fall back to drawing, or the
        // other layer would appear twice.
        if (!grass) {
            continue;
        }
        // Both layers reuse these two lists, so a layer has to be laid before the next one
        // overwrites them.
        meshPoints(shape, layer, t, positions_, texture_);
        // Each mesh is laid through the canvas's clip by itself, as each is drawn through it, which
        // matters where the clip covers a pixel in part.
        if (!sway_.layGrid(canvas, Paint(), grass->image(), positions_, texture_, meshColumns(shape), 4) &&
            sway_.add(grass->image(), positions_, texture_, triangles)) {
            sway_.lay(canvas, Paint());
        }
    }
    return true;
}

QPointF SummerMeadowPlate::seedAt(const PlateShape& shape, int i, double t) {
    const double w = shape.width();
    const double h = shape.height();
    const double u = shape.unit();
    // A life lasts 11 of t and the four seeds run a quarter of a life apart. The whole part of g
    // counts lives, and i + 4 * cycle gives each life its own starting x: seed 0 begins life 1,
    // key 4, at t = 9.57.
    const double g = i / 4.0 + t / 11 + 0.13;
    const double l = frac(g);
    const auto cycle = std::int64_t(std::floor(g));
    const double m = std::max(buttonsRoom(shape, 96), 0.4 * u);
    // Over one life the height goes from 0.92 h to -0.13 h, past the top edge, before the seed
    // starts again at the bottom.
    return {w - m - hash01(987, i + 4 * cycle) * u - 0.6 * u * l + 0.08 * u * std::sin(2 * i + 0.9 * t),
            (0.92 - 1.05 * l) * h + 0.03 * h * std::sin(1.3 * t + i)};
}

double SummerMeadowPlate::seedSize(const PlateShape& shape, int i, double t) {
    // Must stay the same phase as in seedAt, so that size zero falls exactly where the seed jumps
    // back down. Full size is reached after a fifth of the life.
    const double l = frac(i / 4.0 + t / 11 + 0.13);
    return (0.6 * hash01(988, i) + 2) * shape.scale() * std::min(5 * l, 1.0);
}

void SummerMeadowPlate::dandelion(canvas::Canvas& canvas, const PlateShape& shape, QPointF p, double a,
                                  double spin, double alpha) {
    const double tilt = 0.35 * std::sin(spin);
    const QPointF dir(std::sin(tilt), std::cos(tilt));
    seedStroke_.strokeWidth = 0.225 * a;
    seedStroke_.color = Color(0xFF96805Cu).withOpacity(0.85 * alpha);
    canvas.drawLine(p, p + 1.6 * a * dir, seedStroke_);
    seedFill_.color = Color(0xFF8C6E46u).withOpacity(0.9 * alpha);
    const QPointF body = p + 1.75 * a * dir;
    canvas.drawOval(QRectF(body.x() - 0.15 * a, body.y() - 0.275 * a, 0.3 * a, 0.55 * a), seedFill_);
    seedStroke_.strokeWidth = 0.175 * a;
    seedStroke_.color = Color(0xFFFFFFF8u).withOpacity(0.95 * alpha);
    for (int k = 0; k <= 8; ++k) {
        // Nine hairs fan over 2.6 radians around straight up plus the tilt.
        const double e = tilt - kPi / 2 + (k / 8.0 - 0.5) * 2.6;
        canvas.drawLine(p, p + QPointF(a * std::cos(e), 0.8 * a * std::sin(e)), seedStroke_);
    }
    const QPointF glow = p + QPointF(0, -0.4 * a);
    const Color colour = Color(0xFFFFFFF0u).withOpacity(0.35 * alpha);
    // Laid by hand where the canvas only scales and moves: the engine makes a glow's ramp anew at every
    // opacity it fades in at, and shades each pixel of it.
    if (seedGlow_.begin(canvas, shape.size, BlendMode::SrcOver) && seedGlow_.takes(1.3 * a, 1.3 * a)) {
        seedGlow_.addSoft(glow, colour, 1.3 * a, 1.3 * a);
        seedGlow_.lay(canvas);
        return;
    }
    softGlow(canvas, glow, colour, 1.3 * a);
}

void SummerMeadowPlate::paintMoving(canvas::Canvas& canvas, const PlateShape& shape, double t) {
    const bool laid = layGrass(canvas, shape, t);
    for (int i = 1; i <= 2 && !laid; ++i) {
        const std::shared_ptr<const ShaderImage> image = grassForMesh(shape, i);
        if (!image) {
            continue;
        }
        // The shader is fetched only when the sprite changes, for example with a new plate shape;
        // holding the pointer lets the next frame recognise it.
        if (image != bound_[i]) {
            bound_[i] = image;
            meshPaints_[i].shader = image->shader();
        }
        canvas.drawVertices(mesh(shape, i, t), BlendMode::SrcOver, meshPaints_[i]);
    }
    const double from = artFrom(shape);
    const double to = artTo(shape);
    for (int i = 0; i < 4; ++i) {
        const QPointF p = seedAt(shape, i, t);
        // Seeds fade across the same span as the art, and those at 2 percent or less are skipped.
        // They come after the grass, so they float in front of it.
        const double s = smoothstep(from, to, p.x());
        if (s <= 0.02) {
            continue;
        }
        dandelion(canvas, shape, p, seedSize(shape, i, t), 1.7 * i + 0.6 * t, s);
    }
}

std::unique_ptr<NameplateArt> makeSummerMeadowPlate() {
    return std::make_unique<SummerMeadowPlate>();
}

}  // namespace zt::cosmetics
