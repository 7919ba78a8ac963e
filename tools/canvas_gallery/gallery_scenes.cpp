/*
 * Supplies a set of titled test drawings, each exercising one area of the canvas library: shaders,
 * strokes, path operations, blending, layers, blurs, vertex and atlas batches, pictures, text and
 * clips. The caller fetches the table from scenes() and runs an entry's function on a canvas of
 * its own. Coordinates are laid out for a cell of about 200 by 200 units, with y pointing down.
 * The scenes share no state and can run in any order, because each pairs its saves and layers with
 * restores and leaves the caller's transform and clip as it found them. Sprites, recorded pictures
 * and meshes are rebuilt on each run.
 */
#include "tools/canvas_gallery/gallery_scenes.h"

#include <QImage>
#include <cmath>
#include <numbers>

#include "libs/canvas/blur.h"
#include "libs/canvas/path_measure.h"
#include "libs/canvas/picture.h"
#include "libs/canvas/raster_canvas.h"

namespace zt::gallery {

namespace {

using namespace canvas;
constexpr double kPi = std::numbers::pi;

Paint fillOf(Color c) {
    return Paint::fill(c);
}

// Integer division turns pixels into cell numbers, so cell must not be 0. The pattern repeats
// every 2 * cell pixels: 40 / 10 and 32 / 8 both give four cells a side, an even count that lets
// repeated tiles join without a doubled cell.
QImage checker(int size, int cell) {
    QImage img(size, size, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            const bool dark = ((x / cell) + (y / cell)) % 2 == 0;
            // Both colours are opaque, so they are already valid premultiplied values. A
            // translucent colour would have to be multiplied by its alpha before being written
            // here.
            img.setPixel(x, y, dark ? 0xFF3A6EA5 : 0xFFF2C14E);
        }
    }
    return img;
}

void gradients(Canvas& c) {
    const TileMode modes[] = {TileMode::Clamp, TileMode::Repeat, TileMode::Mirror, TileMode::Decal};
    for (int i = 0; i < 4; ++i) {
        Paint p;
        // The gradient runs only from x = 70 to 130 while the bar covers 10 to 190, leaving 60
        // units on either side where the tile mode alone decides the colour.
        p.shader = Shader::linear(QPointF(70, 0), QPointF(130, 0), {0xFFE63946, 0xFF1D3557}, {}, modes[i]);
        c.drawRect(QRectF(10, 10 + 42 * i, 180, 34), p);
    }
}

void radialAndSweep(Canvas& c) {
    Paint p;
    p.shader = Shader::radial(QPointF(50, 50), 40, {0xFFFFFFFF, 0xFFFFB703, 0x00FB8500}, {0, 0.4, 1});
    c.drawCircle(QPointF(50, 50), 45, p);
    // The radius of 14 is far smaller than the disc's 45, so the mirrored ramp runs back and forth
    // about 3.2 times before the edge.
    p.shader = Shader::radial(QPointF(150, 50), 14, {0xFF8ECAE6, 0xFF023047}, {}, TileMode::Mirror);
    c.drawCircle(QPointF(150, 50), 45, p);
    // A full sweep (red at 0, green at 90°, blue at 180°, clockwise) and a clamped partial sweep.
    p.shader = Shader::sweep(QPointF(50, 135), {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFF00, 0xFFFF0000});
    c.drawCircle(QPointF(50, 135), 42, p);
    // QTransform applies the last call to a point first: the centre moves to the origin, turns by
    // -90° and moves back, so (150, 135) stays fixed. The direction that pointed right now points
    // up, so the half sweep runs from the top through the right to the bottom, and clamping fills
    // the left half.
    const Matrix4 turn =
        toMatrix4(QTransform().translate(150, 135).rotateRadians(-kPi / 2).translate(-150, -135));
    p.shader = Shader::sweep(QPointF(150, 135), {0xFF06D6A0, 0xFF118AB2}, {}, TileMode::Clamp, 0, kPi, turn);
    c.drawCircle(QPointF(150, 135), 42, p);
}

void imageShaders(Canvas& c) {
    const QImage img = checker(40, 10);
    Paint p;
    // The 40-unit tile sits at y = 20 to 60 inside a rectangle reaching from 5 to 85, so its top
    // and bottom rows are stretched over the rest while x repeats.
    p.shader = Shader::image(img, TileMode::Repeat, TileMode::Clamp, FilterQuality::Medium,
                             toMatrix4(QTransform::fromTranslate(20, 20)));
    c.drawRect(QRectF(5, 5, 190, 80), p);
    p.shader = Shader::image(img, TileMode::Mirror, TileMode::Mirror, FilterQuality::None,
                             toMatrix4(QTransform().translate(100, 140).rotateRadians(0.3).scale(0.8, 0.8)));
    c.drawCircle(QPointF(100, 138), 45, p);
}

void strokes(Canvas& c) {
    const StrokeCap caps[] = {StrokeCap::Butt, StrokeCap::Round, StrokeCap::Square};
    for (int i = 0; i < 3; ++i) {
        Paint p = Paint::stroke(12, 0xFF264653);
        p.strokeCap = caps[i];
        c.drawLine(QPointF(30, 25 + 25 * i), QPointF(170, 25 + 25 * i), p);
        // The thin line on the same end points shows where the geometry really stops. Round and
        // square caps reach 12 / 2 = 6 units past it, a butt cap none.
        c.drawLine(QPointF(30, 25 + 25 * i), QPointF(170, 25 + 25 * i), Paint::stroke(0, 0xFFE76F51));
    }
    const StrokeJoin joins[] = {StrokeJoin::Miter, StrokeJoin::Round, StrokeJoin::Bevel};
    for (int i = 0; i < 3; ++i) {
        Paint p = Paint::stroke(10, 0xFF2A9D8F);
        p.strokeJoin = joins[i];
        Path path;
        path.moveTo(20 + 60 * i, 170);
        // The legs lean 20 across for 60 down, a half angle of about 18.4°, so the miter is 1 /
        // sin(18.4°), or about 3.2, times the stroke width. A miter limit below that would turn
        // this corner into a bevel.
        path.lineTo(40 + 60 * i, 110);
        path.lineTo(60 + 60 * i, 170);
        c.drawPath(path, p);
    }
}

void pathOps(Canvas& c) {
    Path a;
    a.addCircle(QPointF(45, 45), 30);
    Path b;
    b.addRect(QRectF(45, 25, 45, 45));
    // Operand order matters for Difference, which keeps the part of the circle a outside the
    // rectangle b. The rectangle's left edge passes through the circle's centre, so each operation
    // gives a clearly different shape.
    const PathOp ops[] = {PathOp::Union, PathOp::Difference, PathOp::Intersect, PathOp::Xor};
    const Color colors[] = {0xFF6A4C93, 0xFF1982C4, 0xFF8AC926, 0xFFFF595E};
    for (int i = 0; i < 4; ++i) {
        c.save();
        // Index i maps to column i % 2 and row i / 2, for example i = 3 goes to (95, 90). The save
        // and restore around it keep the offsets from adding up.
        c.translate(95 * (i % 2), 90 * (i / 2));
        c.drawPath(Path::combine(ops[i], a, b), fillOf(colors[i]));
        c.restore();
    }
    // Even-odd: a star with a hole.
    Path star;
    for (int k = 0; k < 5; ++k) {
        // Steps of 4π/5 (144°) visit every second corner of a pentagon, so the edges cross and
        // wind twice round the middle. Even-odd filling leaves that middle empty, while a non-zero
        // rule would fill it.
        const double ang = -kPi / 2 + k * 4 * kPi / 5;
        const QPointF p(100 + 22 * std::cos(ang), 92 + 22 * std::sin(ang));
        k == 0 ? star.moveTo(p) : star.lineTo(p);
    }
    star.close();
    star.setFillType(FillType::EvenOdd);
    c.drawPath(star, fillOf(0xFF222222));
}

void arcsAndMeasure(Canvas& c) {
    Paint arc = Paint::stroke(6, 0xFFEF476F);
    arc.strokeCap = StrokeCap::Round;
    // From the top (−π/2) a quarter turn clockwise ends at the right.
    c.drawArc(QRectF(15, 15, 70, 70), -kPi / 2, kPi / 2, false, arc);
    c.drawArc(QRectF(15, 15, 70, 70), kPi / 2, kPi / 3, true, fillOf(0xFF06D6A0));
    Path svg;
    svg.moveTo(110, 70);
    // The end points are 70 apart and the horizontal radius spans 80, so the ellipse reaches both
    // without its radii having to be enlarged.
    svg.arcToPoint(QPointF(180, 70), QSizeF(40, 25), 0, true, true);
    c.drawPath(svg, Paint::stroke(3, 0xFF118AB2));
    // A rounded rectangle's outline: its start (green) and dots every 12 units clockwise, brighter later.
    Path rr;
    rr.addRRect(RRect::fromRectAndRadius(QRectF(30, 105, 140, 70), 20));
    c.drawPath(rr, Paint::stroke(1.5, 0xFF888888));
    const PathMeasure measure(rr);
    const PathMetric& m = measure.contours().front();
    // The outline is 260 of straight edge plus 2π · 20 of corners, about 385.7 long, giving 33
    // dots from 0 to 384. The strict bound keeps d inside the contour, which dereferencing t
    // relies on, and keeps the alpha between 60 and 254.
    for (double d = 0; d < m.length(); d += 12) {
        const auto t = m.tangentForOffset(d);
        const int a = int(60 + 195 * d / m.length());
        c.drawCircle(t->position, 3, fillOf(Color::fromARGB(a, 255, 120, 0)));
    }
    c.drawCircle(m.tangentForOffset(0)->position, 5, fillOf(0xFF00A000));
    c.drawPath(m.extractPath(m.length() * 0.4, m.length() * 0.6), Paint::stroke(4, 0xFF073B4C));
}

void blendModes(Canvas& c) {
    c.drawRect(QRectF(0, 0, 200, 200), fillOf(0xFF9CB8C9));
    const BlendMode modes[] = {BlendMode::Plus, BlendMode::Modulate, BlendMode::Screen, BlendMode::Multiply};
    for (int i = 0; i < 4; ++i) {
        const double x = 50 + 100 * (i % 2);
        const double y = 48 + 90 * (i / 2);
        c.drawCircle(QPointF(x - 12, y), 26, fillOf(0xFFE63946));
        // The alpha of 0xC0, about 0.75, is what separates Modulate from Multiply. Modulate also
        // multiplies alpha, while Multiply lets the backdrop through where the source is not
        // opaque; with an opaque disc on this opaque backdrop both would look the same.
        Paint p = fillOf(0xC0F1C40F);
        p.blendMode = modes[i];
        c.drawCircle(QPointF(x + 12, y + 8), 26, p);
    }
}

void layers(Canvas& c) {
    // Opacity: two overlapping discs composited as one at 50 %.
    Paint half;
    // Only the alpha matters for the layer. Drawn singly at half opacity, the discs would reach 75
    // % where they overlap; inside the layer they merge first and the overlap stays at 50 %.
    half.color = Color(0x80000000);
    c.saveLayer(QRectF(5, 5, 90, 90), half);
    c.drawCircle(QPointF(40, 50), 30, fillOf(0xFF2A9D8F));
    c.drawCircle(QPointF(60, 50), 30, fillOf(0xFF2A9D8F));
    c.restore();
    // Bounds: the layer rectangle cuts the disc.
    c.saveLayer(QRectF(110, 20, 70, 50), Paint());
    c.drawCircle(QPointF(145, 45), 40, fillOf(0xFFE76F51));
    c.restore();
    // Drawn after the restore, so the layer's bounds do not cut the outline, half of whose width
    // lies outside them.
    c.drawRect(QRectF(110, 20, 70, 50), Paint::stroke(1, 0xFF000000));
    // Colour matrices: a red-only and a cyan-only copy screened over the original, shifted apart.
    auto face = [&c](double dx) {
        c.drawCircle(QPointF(100 + dx, 145), 30, fillOf(0xFFF4A261));
        c.drawRect(QRectF(85 + dx, 135, 8, 8), fillOf(0xFF264653));
        c.drawRect(QRectF(107 + dx, 135, 8, 8), fillOf(0xFF264653));
    };
    face(0);
    Paint red;
    red.blendMode = BlendMode::Screen;
    red.color = Color(0xA0000000);
    // The 20 values are four rows of five, giving output red, green, blue and alpha from the input
    // channels plus an offset. Here red and alpha pass and the rest become 0, so 0xF4A261 turns
    // into (244, 0, 0). The alpha row must stay, or the layer would vanish.
    red.colorFilter = ColorFilter::matrix({1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0});
    c.saveLayer(QRectF(40, 100, 120, 90), red);
    face(-6);
    c.restore();
    // Copying keeps the Screen mode and the alpha of 0xA0; only the matrix changes, to pass green
    // and blue.
    Paint cyan = red;
    cyan.colorFilter = ColorFilter::matrix({0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0});
    c.saveLayer(QRectF(40, 100, 120, 90), cyan);
    face(6);
    c.restore();
}

void blurs(Canvas& c) {
    const BlurStyle styles[] = {BlurStyle::Normal, BlurStyle::Solid, BlurStyle::Outer, BlurStyle::Inner};
    for (int i = 0; i < 4; ++i) {
        Paint p = fillOf(0xFF3D5A80);
        p.maskFilter = MaskFilter::blur(styles[i], 6);
        c.drawCircle(QPointF(50 + 100 * (i % 2), 45 + 90 * (i / 2)), 28, p);
    }
    // A blurred layer (σ 4, clamped edges) of a sharp stripe pattern.
    Paint layer;
    layer.imageFilter = ImageFilter::blur(4, 4, TileMode::Clamp);
    // The filter belongs to the layer, so the stripes are blurred together when it is restored,
    // not one by one. Six stripes at a pitch of 10 fill the 60-unit width exactly.
    c.saveLayer(QRectF(70, 80, 60, 40), layer);
    for (int k = 0; k < 6; ++k) {
        c.drawRect(QRectF(70 + 10 * k, 80, 5, 40), fillOf(0xFFEE6C4D));
    }
    c.restore();
}

void vertexBatch(Canvas& c) {
    // A colour-interpolated mesh of a 6 × 6 grid and a textured fan.
    std::vector<QPointF> pos;
    std::vector<Color> colors;
    std::vector<quint16> idx;
    const int n = 6;
    for (int j = 0; j <= n; ++j) {
        for (int i = 0; i <= n; ++i) {
            pos.emplace_back(10 + 15 * i + 3 * std::sin(j), 10 + 15 * j + 3 * std::cos(i));
            // With i and j up to 6 the channels stay within 0 to 255: 40 · 6 = 240 and 200 - 180 =
            // 20. A larger n would push them out of range, so these factors must change with it.
            colors.push_back(Color::fromARGB(255, 40 * i, 40 * j, 200 - 30 * i));
        }
    }
    for (int j = 0; j < n; ++j) {
        for (int i = 0; i < n; ++i) {
            // Vertices are stored row by row, n + 1 to a row. For i = 2, j = 1 the corner a is 9,
            // and the cell becomes triangles 9, 10, 16 and 10, 17, 16, sharing the diagonal 10–16.
            // Indices are 16 bits wide, which caps the mesh at 65536 vertices.
            const quint16 a = quint16(j * (n + 1) + i);
            idx.insert(idx.end(), {a, quint16(a + 1), quint16(a + n + 1), quint16(a + 1), quint16(a + n + 2),
                                   quint16(a + n + 1)});
        }
    }
    c.drawVertices(Vertices::make(VertexMode::Triangles, pos, {}, colors, idx), BlendMode::Modulate,
                   fillOf(0xFFFFFFFF));
    // A textured quad strip, tinted by its vertex colours.
    const QImage img = checker(32, 8);
    Paint p = fillOf(0xFFFFFFFF);
    p.shader = Shader::image(img);
    // Points alternate between top and bottom edge, so six of them make four triangles. Positions,
    // texture coordinates (in pixels of the 32-pixel image) and tints match by index and must keep
    // equal lengths.
    const std::vector<QPointF> strip = {{110, 110}, {110, 180}, {145, 100},
                                        {150, 170}, {185, 115}, {190, 180}};
    const std::vector<QPointF> tex = {{0, 0}, {0, 32}, {16, 0}, {16, 32}, {32, 0}, {32, 32}};
    const std::vector<Color> tint = {0xFFFFFFFF, 0xFFFFFFFF, 0xFFFF8080, 0xFFFF8080, 0x80FFFFFF, 0x80FFFFFF};
    c.drawVertices(Vertices::make(VertexMode::TriangleStrip, strip, tex, tint), BlendMode::Modulate, p);
}

void atlasRing(Canvas& c) {
    // A soft ring drawn the cheap way: one quarter image, four rotated sprites, tinted and added up.
    const int q = 90;
    QImage quarter(q, q, QImage::Format_ARGB32_Premultiplied);
    // A QImage created by size holds uninitialised pixels, so it must be cleared before anything
    // is blended onto it.
    quarter.fill(Qt::transparent);
    {
        // A radial profile centred on the quarter's corner, so the four turned copies meet without seams.
        RasterCanvas qc(quarter);
        Paint ring;
        // Along the radius of 90 the ring rises from 45, is solid from 57.6 to 64.8 and is gone by
        // 79.2. It fades out before the sprite's outer edges, so no straight cut shows.
        ring.shader = Shader::radial(QPointF(0, 0), q, {0x00FFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0x00FFFFFF},
                                     {0.5, 0.64, 0.72, 0.88});
        qc.drawRect(QRectF(0, 0, q, q), ring);
    }
    c.drawRect(QRectF(0, 0, 200, 200), fillOf(0xFF101828));
    // Each entry holds a cosine, a sine and an offset. The four are turns of 0°, 90°, 180° and
    // 270° that all put the sprite's corner (0, 0) at (100, 100).
    const RSTransform xf[4] = {{1, 0, 100, 100}, {0, 1, 100, 100}, {-1, 0, 100, 100}, {0, -1, 100, 100}};
    const QRectF rects[4] = {QRectF(0, 0, q, q), QRectF(0, 0, q, q), QRectF(0, 0, q, q), QRectF(0, 0, q, q)};
    const Color tints[4] = {0xFF4CC9F0, 0xFFF72585, 0xFF7209B7, 0xFF4361EE};
    Paint p;
    p.blendMode = BlendMode::Plus;
    p.filterQuality = FilterQuality::Low;
    c.drawAtlas(quarter, xf, rects, tints, BlendMode::Modulate, std::nullopt, p);
    // The first sprite is added once more, so the lower right quarter glows brighter than the
    // others.
    c.drawAtlas(quarter, std::span(xf, 1), std::span(rects, 1), std::span(tints, 1), BlendMode::Modulate,
                std::nullopt, p);
}

void pictures(Canvas& c) {
    PictureRecorder recorder;
    Canvas& r = recorder.beginRecording(QRectF(-20, -20, 40, 40));
    Paint petal = fillOf(0xFFFF8FAB);
    for (int k = 0; k < 5; ++k) {
        r.save();
        // Each petal is drawn above the origin and turned about it in steps of 72°. The centre
        // disc, recorded last, covers the petals' inner ends.
        r.rotate(k * 2 * kPi / 5);
        r.drawOval(QRectF(-5, -20, 10, 18), petal);
        r.restore();
    }
    r.drawCircle(QPointF(0, 0), 5, fillOf(0xFFFFD166));
    const Picture flower = recorder.endRecording();
    for (int k = 0; k < 4; ++k) {
        c.save();
        c.translate(40 + 40 * k, 45);
        // Scaling after the translation keeps the spacing at 40 units while the flowers grow from
        // 0.6 to 1.35 times their size.
        c.scale(0.6 + 0.25 * k);
        c.drawPicture(flower);
        c.restore();
    }
    // The same picture rasterised once and drawn as an image.
    PictureRecorder big;
    Canvas& b = big.beginRecording();
    b.translate(40, 40);
    // The flower reaches 20 units from its origin, so doubled and centred at (40, 40) it just
    // fills the 80 by 80 image. Offset, scale and image size must change together.
    b.scale(2);
    b.drawPicture(flower);
    const QImage image = big.endRecording().toImage(80, 80);
    c.drawImage(image, QPointF(60, 100), Paint());
}

void text(Canvas& c) {
    TextStyle style;
    style.fontSize = 28;
    style.fontWeight = 800;
    style.color = 0xFF1D3557;
    const Paragraph fillText(QStringLiteral("Zantu 42"), style);
    c.drawParagraph(fillText, QPointF(10, 10));
    TextStyle outlined = style;
    Paint stroke = Paint::stroke(2.5, 0xFFE63946);
    stroke.strokeJoin = StrokeJoin::Round;
    outlined.foreground = stroke;
    c.drawParagraph(Paragraph(QStringLiteral("Outline"), outlined), QPointF(10, 50));
    // A label on a tilted plane through a perspective matrix, as on a die's face.
    QTransform plane;
    plane.translate(100, 140);
    // The third value makes the divisor w = 1 + 0.0018x, so the left side is enlarged and the
    // right side shrinks: w is 0.91 at x = -50 and 1.09 at x = 50.
    QTransform persp(1, 0.15, 0.0018, 0.1, 0.9, 0.0, 0, 0, 1);
    c.save();
    c.transform(plane);
    // Points pass through the perspective first and are then moved to (100, 140). In the reverse
    // order the offset itself would be divided by w and the label would land elsewhere.
    c.transform(persp);
    TextStyle label = style;
    label.fontSize = 44;
    label.color = 0xFF2A9D8F;
    const Paragraph twenty(QStringLiteral("20"), label, TextAlign::Center);
    // Centring the paragraph on the origin keeps w close to 1 at its middle, so it tilts in place.
    c.drawParagraph(twenty, QPointF(-twenty.width() / 2, -twenty.height() / 2));
    c.restore();
}

void clips(Canvas& c) {
    c.save();
    Path circle;
    circle.addCircle(QPointF(55, 55), 42);
    c.clipPath(circle);
    for (int k = 0; k < 10; ++k) {
        c.drawRect(QRectF(0, 10 * k, 200, 5), fillOf(0xFF457B9D));
    }
    c.restore();
    // A rectangle clip with fractional edges stays soft instead of snapping to whole pixels.
    c.save();
    // The left edge at 110.5 covers half a pixel and the top at 15.25 three quarters, at a scale
    // of 1; the right and bottom edges fall on whole numbers, 181 and 96.
    c.clipRect(QRectF(110.5, 15.25, 70.5, 80.75));
    c.drawRect(QRectF(100, 0, 100, 120), fillOf(0xFFE9C46A));
    c.restore();
    // A rotated rounded-rectangle clip over a gradient.
    c.save();
    c.translate(100, 145);
    c.rotate(0.35);
    c.clipRRect(RRect::fromRectAndRadius(QRectF(-70, -28, 140, 56), 18));
    Paint g;
    g.shader = Shader::linear(QPointF(-70, 0), QPointF(70, 0), {0xFF264653, 0xFF2A9D8F, 0xFFE9C46A});
    // This paints the whole clip area, so the clip must be set first. Clip and gradient share the
    // rotated frame, where both run from -70 to 70.
    c.drawPaint(g);
    c.restore();
}

void softDiscs(Canvas& c) {
    // Many soft discs from one atlas cell, additive, as the cosmetics draw clouds and bokeh.
    QImage disc(64, 64, QImage::Format_ARGB32_Premultiplied);
    disc.fill(Qt::transparent);
    {
        RasterCanvas dc(disc);
        Paint p;
        // A radius of 31 in a 64-pixel cell leaves a clear margin of one pixel, so filtered
        // sampling at the sprite's border finds only transparency.
        p.shader = Shader::radial(QPointF(32, 32), 31, {0xFFFFFFFF, 0x80FFFFFF, 0x00FFFFFF}, {0, 0.5, 1});
        dc.drawCircle(QPointF(32, 32), 31, p);
    }
    c.drawRect(QRectF(0, 0, 200, 200), fillOf(0xFF0B132B));
    std::vector<RSTransform> xf;
    std::vector<QRectF> rects;
    std::vector<Color> tints;
    for (int k = 0; k < 60; ++k) {
        const double a = k * 2.399963;
        // Growing with the square root of k spreads the discs at an even density, since each step
        // adds the same area. The distance runs from 4 at k = 0 to about 50 at k = 59.
        const double r = 6 * std::sqrt(double(k)) + 4;
        const double s = 0.25 + 0.012 * k;
        // The anchor (32, 32) is the disc's centre, so scaling leaves each disc centred on its
        // spiral point.
        xf.push_back(RSTransform::fromComponents(0, s, QPointF(32, 32),
                                                 QPointF(100 + r * std::cos(a), 95 + r * std::sin(a))));
        rects.emplace_back(0, 0, 64, 64);
        // Red climbs from 80 to 198 and blue falls from 255 to 137. Red would pass 255 from k =
        // 88, which limits how many discs this formula can serve.
        tints.push_back(Color::fromARGB(110, 80 + 2 * k, 160, 255 - 2 * k));
    }
    Paint p;
    p.blendMode = BlendMode::Plus;
    p.filterQuality = FilterQuality::Low;
    c.drawAtlas(disc, xf, rects, tints, BlendMode::Modulate, std::nullopt, p);
}

}  // namespace

// The scene functions are local to this source, so a new one is reachable only through an entry
// here. Titles name the variants in drawing order and must follow any reordering inside a scene.
std::vector<Scene> scenes() {
    return {
        {QStringLiteral("linear: clamp repeat mirror decal"), gradients},
        {QStringLiteral("radial, mirror; sweep full, partial"), radialAndSweep},
        {QStringLiteral("image shader: repeat-x, mirror"), imageShaders},
        {QStringLiteral("caps butt round square; joins"), strokes},
        {QStringLiteral("union diff intersect xor; even-odd"), pathOps},
        {QStringLiteral("arcs, arcToPoint, rrect measure"), arcsAndMeasure},
        {QStringLiteral("plus modulate screen multiply"), blendModes},
        {QStringLiteral("layer opacity, bounds, matrices"), layers},
        {QStringLiteral("mask blur N S O I; layer blur"), blurs},
        {QStringLiteral("vertex colours; textured strip"), vertexBatch},
        {QStringLiteral("atlas: ring from one quarter"), atlasRing},
        {QStringLiteral("picture replay and raster"), pictures},
        {QStringLiteral("text fill, outline, perspective"), text},
        {QStringLiteral("AA clips: path, fractional rect"), clips},
        {QStringLiteral("atlas: 60 additive soft discs"), softDiscs},
    };
}

}  // namespace zt::gallery
