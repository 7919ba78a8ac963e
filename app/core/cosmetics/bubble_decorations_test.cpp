// The bubble decorations' library: the shape's clamped radius, edge lookups, corner middles and
// signed distance; the perimeter's landmarks, wrap, normals and offsets; ribbons; the alpha,
// smoothstep and shade helpers; the inner glow's rings; filled stroke outlines against the strokes; the size
// caches' staleness (exact values, colour only for `Sized`); the registry's order, fall-through and fresh
// painters; and the passes composed from baked coverages against their vector form.

#include "core/cosmetics/bubble_decorations.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <random>

#include "core/cosmetics/bubble_painters.h"
#include "core/cosmetics/bubble_painters_more.h"
#include "core/cosmetics/bubble_pixels.h"
#include "core/cosmetics/bubble_sets.h"
#include "core/cosmetics/cosmetic_art.h"
#include "libs/canvas/call_log_canvas.h"
#include "libs/canvas/canvas_test_support.h"
#include "libs/canvas/picture.h"
#include "libs/canvas/raster_canvas.h"

namespace zt::cosmetics {
namespace {

constexpr double kNear = 1e-3;

void expectNear(QPointF actual, QPointF expected, double tolerance = kNear) {
    EXPECT_NEAR(actual.x(), expected.x(), tolerance);
    EXPECT_NEAR(actual.y(), expected.y(), tolerance);
}

BubbleShape shapeOf(double w, double h, double r, QColor colour = QColor(0xE4E8FF)) {
    return BubbleShape(QSizeF(w, h), colour, r);
}

TEST(BubbleShapeTest, TheRadiusIsClampedToHalfTheShorterSideAndNeverNegative) {
    const BubbleShape pill = shapeOf(100, 30, 20);
    EXPECT_EQ(pill.radius(), 15);
    EXPECT_EQ(Perimeter(pill).side(), 0);

    const BubbleShape sharp = shapeOf(80, 40, -4);
    EXPECT_EQ(sharp.radius(), 0);
    const Perimeter p(sharp);
    EXPECT_EQ(p.right(), p.top());
    EXPECT_EQ(p.top(), 80);
    EXPECT_EQ(sharp.cornerMid(false, false), QPointF(0, 0));
    EXPECT_EQ(sharp.cornerMid(true, true), QPointF(80, 40));
    EXPECT_EQ(sharp.cornerMid(false, true), QPointF(80, 0));

    const BubbleShape tall = shapeOf(20, 30, 12);
    EXPECT_EQ(tall.radius(), 10);
    EXPECT_EQ(Perimeter(tall).top(), 0);
    EXPECT_EQ(Perimeter(tall).side(), 10);
}

TEST(BubbleShapeTest, EdgeLookupsFollowTheCornersAndClampTheirArgument) {
    const BubbleShape shape = shapeOf(100, 40, 10);
    struct Case {
        double x, top;
    };
    for (const Case& c : {Case{0, 10}, Case{10, 0}, Case{50, 0}, Case{90, 0}, Case{100, 10},
                          Case{5, 10 - std::sqrt(100.0 - 25.0)}, Case{-5, 10}, Case{130, 10}}) {
        SCOPED_TRACE(c.x);
        EXPECT_NEAR(shape.topAt(c.x), c.top, 1e-9);
        EXPECT_NEAR(shape.bottomAt(c.x), 40 - c.top, 1e-9);
    }
    EXPECT_NEAR(shape.leftAt(0), 10, 1e-9);
    EXPECT_NEAR(shape.leftAt(20), 0, 1e-9);
    EXPECT_NEAR(shape.rightAt(-3), 90, 1e-9);
    EXPECT_NEAR(shape.rightAt(20), 100, 1e-9);
    expectNear(shape.cornerMid(true, false), QPointF(10 * 0.2928932188134524, 40 - 10 * 0.2928932188134524));
}

TEST(BubbleShapeTest, OutsideIsTheSignedDistanceFromTheOutline) {
    const BubbleShape shape = shapeOf(100, 40, 10);
    EXPECT_NEAR(shape.outside(QPointF(50, 20)), -20, 1e-9);
    EXPECT_NEAR(shape.outside(QPointF(103, 20)), 3, 1e-9);
    EXPECT_NEAR(shape.outside(QPointF(-2, 20)), 2, 1e-9);
    // Beyond the bottom-right corner: its distance from the corner's arc.
    EXPECT_NEAR(shape.outside(QPointF(103, 44)), std::hypot(13, 14) - 10, 1e-9);
    EXPECT_NEAR(shape.outside(QPointF(90, 30)), -10, 1e-9);  // the corner's centre
}

TEST(PerimeterTest, LandmarksLieWhereTheirFormulasSay) {
    const BubbleShape shape = shapeOf(120, 50, 12);
    const Perimeter p(shape);
    const double q = 12 * M_PI / 2;
    EXPECT_NEAR(p.length(), 2 * (120 - 24) + 2 * (50 - 24) + 4 * q, 5e-3);
    struct Case {
        const char* name;
        double s;
        QPointF at;
        QPointF normal;
    };
    // Points at the landmarks themselves (the measure's arcs are within a few hundredths of their
    // formula length); normals a pixel into the straight part that follows.
    const Case cases[] = {
        {"start", 0, {12, 0}, {0, -1}},
        {"top middle", p.top() / 2, {60, 0}, {0, -1}},
        {"right", p.right(), {120, 12}, {1, 0}},
        {"bottom right", p.bottomRight(), {120, 38}, {1, 0}},
        {"bottom", p.bottom(), {108, 50}, {0, 1}},
        {"bottom left", p.bottomLeft(), {12, 50}, {-1, 0}},
        {"left", p.left(), {0, 38}, {-1, 0}},
        {"top left", p.topLeft(), {0, 12}, {0, -1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        expectNear(p.at(c.s), c.at, 0.03);
    }
    struct Straight {
        double s;
        QPointF normal;
    };
    for (const Straight& c : {Straight{1, {0, -1}}, Straight{p.right() + 1, {1, 0}},
                              Straight{p.bottomRight() - 1, {1, 0}}, Straight{p.bottom() + 1, {0, 1}},
                              Straight{p.left() + 1, {-1, 0}}, Straight{p.topLeft() - 1, {-1, 0}}}) {
        SCOPED_TRACE(c.s);
        expectNear(p.normal(c.s), c.normal, 1e-6);
    }
    // The middle of the top-right corner faces diagonally out.
    expectNear(p.normal(p.top() + q / 2), QPointF(M_SQRT1_2, -M_SQRT1_2), 0.05);
}

TEST(PerimeterTest, ArcLengthsWrapRoundTheLap) {
    const Perimeter p(shapeOf(100, 40, 10));
    expectNear(p.at(-1), p.at(p.length() - 1));
    expectNear(p.at(p.length()), p.at(0));
    expectNear(p.at(0), QPointF(10, 0));
    expectNear(p.at(2 * p.length() + 5), p.at(5));
    EXPECT_GE(p.wrap(-1e-12), 0);
    EXPECT_LT(p.wrap(-1e-12), p.length());
    expectNear(p.normal(0), QPointF(0, -1));
    expectNear(p.off(0, 4), QPointF(10, -4));
    expectNear(p.off(p.top() / 2, -3), QPointF(50, 3));
}

TEST(RibbonTest, OnePointIsEmptyAndTwoMakeAQuadrilateralOrATriangle) {
    const std::vector<QPointF> one = {{3, 4}};
    EXPECT_TRUE(ribbon(one, [](double) { return 2.0; }).isEmpty());

    const std::vector<QPointF> two = {{0, 0}, {10, 0}};
    const QPainterPath quad = ribbon(two, [](double) { return 2.0; }).qpath();
    ASSERT_GE(quad.elementCount(), 4);
    const QPointF corners[] = {{0, 2}, {10, 2}, {10, -2}, {0, -2}};
    for (int i = 0; i < 4; ++i) {
        expectNear(QPointF(quad.elementAt(i)), corners[i]);
    }
    // The half-width is asked by the point's fraction: 0 at the first, 1 at the last.
    const QPainterPath wedge = ribbon(two, [](double t) { return 3 * t; }).qpath();
    expectNear(QPointF(wedge.elementAt(0)), QPointF(0, 0));
    expectNear(QPointF(wedge.elementAt(1)), QPointF(10, 3));
    expectNear(QPointF(wedge.elementAt(2)), QPointF(10, -3));
    expectNear(QPointF(wedge.elementAt(3)), QPointF(0, 0));
}

TEST(BubbleHelpersTest, AlphaSmoothstepAndShades) {
    EXPECT_EQ(bubble::alpha(canvas::Color(0x80123456u), 3).argb, 0xFF123456u);
    EXPECT_EQ(bubble::alpha(canvas::Color(0x80123456u), -1).argb, 0x00123456u);
    EXPECT_EQ(bubble::solid(canvas::Color(0x00123456u)).argb, 0xFF123456u);
    EXPECT_EQ(bubble::lerp(2.0, 6.0, 0.25), 3.0);

    struct Case {
        double x, y;
    };
    for (const Case& c :
         {Case{-3, 0}, Case{0, 0}, Case{0.25, 0.15625}, Case{0.5, 0.5}, Case{1, 1}, Case{7, 1}}) {
        EXPECT_DOUBLE_EQ(bubble::smoothstep(c.x), c.y) << c.x;
    }
    EXPECT_TRUE(std::isnan(bubble::smoothstep(std::nan(""))));

    const std::array<canvas::Color, 3> petal = {0xFFF59ABBu, 0xFFF8CADBu, 0xFFFBEDF3u};
    const auto shaders = bubble::shades(petal);
    auto colourAt = [](const canvas::Shader& s, QPointF p) { return s.sample(p).toRgb(); };
    // The gradient runs from the petal's base (0, 0) up to its tip (0, −1).
    EXPECT_EQ(colourAt(*shaders[0], QPointF(0, 0)), canvas::Color(0xFFF59ABBu).premultiplied());
    EXPECT_EQ(colourAt(*shaders[0], QPointF(0, -1)), canvas::Color(0xFFFBEDF3u).premultiplied());
    EXPECT_EQ(colourAt(*shaders[3], QPointF(0, 0)),
              canvas::Color::lerp(0xFFF59ABBu, 0xFFB0506Fu, 0.42).premultiplied());
}

TEST(BubbleHelpersTest, InnerGlowStrokesFourFadingRingsInside) {
    const BubbleShape shape = shapeOf(80, 40, 3);
    canvas::CallLogCanvas log;
    canvas::Paint paint = canvas::Paint::fill();
    paint.blendMode = canvas::BlendMode::Plus;
    innerGlow(log, shape, paint, 0xFFE9C766u, 0.16);
    const auto rings = log.named(QStringLiteral("drawRRect"));
    ASSERT_EQ(rings.size(), 4u);
    const double insets[] = {0.8, 2.1, 3.4, 4.8};
    const double alphas[] = {0.16, 0.088, 0.0448, 0.0192};
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(rings[size_t(i)].color.alpha(), canvas::Color::alphaByte(alphas[i]));
        EXPECT_EQ(rings[size_t(i)].strokeWidth, 1.5);
        EXPECT_EQ(rings[size_t(i)].style, canvas::PaintStyle::Stroke);
        EXPECT_EQ(rings[size_t(i)].blendMode, canvas::BlendMode::SrcOver);
        EXPECT_EQ(rings[size_t(i)].bounds,
                  QRectF(0, 0, 80, 40).adjusted(insets[i], insets[i], -insets[i], -insets[i]));
    }
    // At radius 3 the two inner rings have square corners.
    EXPECT_EQ(shape.inset(3.4).topLeft, QPointF(0, 0));
    EXPECT_EQ(shape.inset(4.8).bottomRight, QPointF(0, 0));
    EXPECT_NEAR(shape.inset(2.1).topLeft.x(), 0.9, 1e-9);
    EXPECT_EQ(paint.style, canvas::PaintStyle::Stroke);
    EXPECT_EQ(paint.blendMode, canvas::BlendMode::SrcOver);
}

TEST(BubbleHelpersTest, AFilledStrokeOutlineDrawsWhatTheStrokeDraws) {
    // Caps, joins and small curves, turned and scaled as the painters draw them, at two device scales:
    // the outline filled lands within a few levels of the stroke (only flattened curves differ).
    canvas::Path glyph;
    glyph.moveTo(0, 1);
    glyph.lineTo(0, -1);
    glyph.moveTo(0, -0.2);
    glyph.lineTo(0.45, -0.6);
    canvas::Path corner;
    corner.moveTo(-4, 4);
    corner.lineTo(0, -3);
    corner.lineTo(4, 4);
    canvas::Path dot;
    dot.addCircle(QPointF(0, 0), 1.2);
    struct Case {
        const char* name;
        const canvas::Path& path;
        canvas::StrokeCap cap;
        canvas::StrokeJoin join;
        double width;
        double scale;
    };
    const Case cases[] = {
        {"round-capped strokes", glyph, canvas::StrokeCap::Round, canvas::StrokeJoin::Round, 1.0, 2.35},
        {"thin round-capped strokes", glyph, canvas::StrokeCap::Round, canvas::StrokeJoin::Round, 0.42, 2.35},
        {"a miter join", corner, canvas::StrokeCap::Butt, canvas::StrokeJoin::Miter, 1.5, 1},
        {"a square cap and bevel", corner, canvas::StrokeCap::Square, canvas::StrokeJoin::Bevel, 1.2, 1},
        {"a small ring", dot, canvas::StrokeCap::Butt, canvas::StrokeJoin::Round, 0.8, 2},
    };
    for (const Case& c : cases) {
        for (double ratio : {1.0, 2.0}) {
            SCOPED_TRACE(std::string(c.name) + " at ratio " + std::to_string(ratio));
            if (strokesAsHairline(c.width * c.scale * ratio)) {
                continue;  // drawn as strokes by the painters
            }
            canvas::Paint stroke;
            stroke.style = canvas::PaintStyle::Stroke;
            stroke.strokeWidth = c.width;
            stroke.strokeCap = c.cap;
            stroke.strokeJoin = c.join;
            stroke.color = 0xC0402080u;
            canvas::Paint fill;
            fill.color = stroke.color;
            const canvas::Path outline = flatStrokeOutline(c.path, stroke, 0.05 / (c.scale * ratio));
            auto draw = [&](const canvas::Path& path, const canvas::Paint& paint) {
                QImage image = canvas::testing::blank(int(70 * ratio), int(50 * ratio));
                image.setDevicePixelRatio(ratio);
                canvas::RasterCanvas canvas(image);
                canvas.translate(30.3, 24.6);
                canvas.rotate(0.4);
                canvas.scale(c.scale);
                canvas.drawPath(path, paint);
                canvas.end();
                return image;
            };
            const QImage stroked = draw(c.path, stroke);
            EXPECT_LE(canvas::testing::maxDifference(draw(outline, fill), stroked), 3);
            EXPECT_GT(canvas::testing::maxDifference(stroked, draw(c.path, fill)), 0);  // the check bites
        }
    }
    EXPECT_TRUE(strokesAsHairline(0.42 * 2.35));
    EXPECT_FALSE(strokesAsHairline(1.05));
}

TEST(BubbleCacheTest, StaleOnlyWhenTheExactKeyChanged) {
    SizedCache sized;
    Sized coloured;
    EXPECT_EQ(sized.builtRadius(), -1);
    const BubbleShape first = shapeOf(100, 30, 12);
    EXPECT_TRUE(sized.stale(first));
    EXPECT_TRUE(coloured.stale(first));
    EXPECT_FALSE(sized.stale(shapeOf(100, 30, 12)));  // an equal shape, another object

    // One more line of text: one rebuild, then fresh again.
    const BubbleShape grown = shapeOf(100, 50, 12);
    EXPECT_TRUE(sized.stale(grown));
    EXPECT_FALSE(sized.stale(grown));
    EXPECT_EQ(sized.builtSize(), QSizeF(100, 50));

    // Radii asked above half the shorter side clamp alike.
    EXPECT_TRUE(sized.stale(shapeOf(100, 30, 20)));
    EXPECT_FALSE(sized.stale(shapeOf(100, 30, 25)));
    EXPECT_TRUE(sized.stale(shapeOf(100, 30, 14.999)));

    // A colour alone rebuilds only the colour-keyed cache.
    EXPECT_FALSE(coloured.stale(shapeOf(100, 30, 12)));
    EXPECT_FALSE(sized.stale(shapeOf(100, 30, 14.999, QColor(0x202020))));
    EXPECT_TRUE(coloured.stale(shapeOf(100, 30, 12, QColor(0x202020))));
    EXPECT_FALSE(coloured.stale(shapeOf(100, 30, 12, QColor(0x202020))));
}

TEST(BubbleShapeTest, DarkMeansLuminanceBelowPointThree) {
    EXPECT_TRUE(shapeOf(10, 10, 2, QColor(0x1C1B1F)).dark());
    EXPECT_FALSE(shapeOf(10, 10, 2, QColor(0xE4E8FF)).dark());
    // Grey 149 sits just above 0.3 and grey 148 just below.
    EXPECT_FALSE(shapeOf(10, 10, 2, QColor(149, 149, 149)).dark());
    EXPECT_TRUE(shapeOf(10, 10, 2, QColor(148, 148, 148)).dark());
}

TEST(BubbleRegistryTest, TwentyFourIdsInOrderEachCallANewPainter) {
    const auto& entries = bubbleEntries();
    ASSERT_EQ(entries.size(), 24u);
    EXPECT_EQ(entries.front().id, QStringLiteral("bubble.vines"));
    EXPECT_EQ(entries[1].id, QStringLiteral("bubble.aqua"));
    EXPECT_EQ(entries[2].id, QStringLiteral("bubble.lace"));
    EXPECT_EQ(entries[14].id, QStringLiteral("bubble.spiderweb"));
    EXPECT_EQ(entries.back().id, QStringLiteral("bubble.moonfiligree"));

    auto vines = bubbleArtFor(QStringLiteral("bubble.vines"));
    ASSERT_TRUE(vines);
    EXPECT_TRUE(dynamic_cast<VinesBubble*>(vines.get()));
    EXPECT_NE(vines, bubbleArtFor(QStringLiteral("bubble.vines")));
    EXPECT_TRUE(dynamic_cast<AquaBubble*>(bubbleArtFor(QStringLiteral("bubble.aqua")).get()));
    EXPECT_TRUE(dynamic_cast<LaceBubble*>(bubbleArtFor(QStringLiteral("bubble.lace")).get()));
    EXPECT_EQ(vines->stillTime(), 2.1);
    EXPECT_EQ(bubbleArtFor(QStringLiteral("bubble.aqua"))->stillTime(), 0.8);
    EXPECT_EQ(bubbleArtFor(QStringLiteral("bubble.lace"))->stillTime(), 0.6);
    EXPECT_FALSE(vines->layered());

    EXPECT_FALSE(bubbleArtFor(std::nullopt));
    EXPECT_FALSE(bubbleArtFor(QStringLiteral("bubble.nothing")));
    EXPECT_FALSE(bubbleArtFor(QStringLiteral("BUBBLE.VINES")));
}

// One moving pass of `art` at `t` on a clear image of the bubble grown by the overhang, the bubble's
// corner at `at`: straight on the raster canvas (the painter may compose it from coverages), or
// recorded and replayed (the vector form). `onto`: a front pass handed the image it draws on, which
// starts as `ground`.
QImage movingPass(BubbleArt& art, const BubbleShape& shape, double scale, QPointF at, bool mirrored,
                  bool front, double t, bool vector, bool onto = false, QRgb ground = 0) {
    const QSizeF full = shape.rect().marginsAdded(kBubbleOverhang).size() + QSizeF(1, 1);
    QImage image(int(std::ceil(full.width() * scale)), int(std::ceil(full.height() * scale)),
                 QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(scale);
    image.fill(ground);
    canvas::RasterCanvas c(image);
    c.translate(at.x(), at.y());
    if (mirrored) {
        c.translate(shape.w(), 0);
        c.scale(-1, 1);
    }
    auto pass = [&](canvas::Canvas& on) {
        if (front && onto) {
            art.paintFrontOnto(on, shape, t, image);
        } else {
            front ? art.paintFront(on, shape, t) : art.paintBack(on, shape, t);
        }
    };
    if (vector) {
        canvas::PictureRecorder recorder;
        pass(recorder.beginRecording());
        c.drawPicture(recorder.endRecording());
    } else {
        pass(c);
    }
    c.end();
    return image;
}

int worstChannel(const QImage& a, const QImage& b) {
    int worst = 0;
    for (int y = 0; y < a.height(); ++y) {
        const auto* la = reinterpret_cast<const QRgb*>(a.constScanLine(y));
        const auto* lb = reinterpret_cast<const QRgb*>(b.constScanLine(y));
        for (int x = 0; x < a.width(); ++x) {
            for (int shift : {0, 8, 16, 24}) {
                worst =
                    std::max(worst, std::abs(int((la[x] >> shift) & 0xFF) - int((lb[x] >> shift) & 0xFF)));
            }
        }
    }
    return worst;
}

TEST(CoverageStackTest, ComposedPassesDrawWhatTheirVectorFormDraws) {
    // One painter per art through the whole table: coverages kept across a change of size, radius,
    // colour, device scale, sub-pixel place or mirroring would show as a difference.
    struct Case {
        QSizeF size;
        double radius;
        QColor colour;
        double scale;
        QPointF at;
        bool mirrored;
    };
    const Case cases[] = {
        {QSizeF(304, 85), 12, QColor(0xE4E8FF), 1, QPointF(12, 7), false},
        {QSizeF(304, 85), 12, QColor(0x2B2D42), 1, QPointF(12, 7), true},
        {QSizeF(304, 85), 12, QColor(0x2B2D42), 2, QPointF(12, 7), false},
        {QSizeF(120, 40), 8, QColor(0xE4E8FF), 2, QPointF(12, 7), true},
        {QSizeF(120, 40), 8, QColor(0xE4E8FF), 1, QPointF(12.37, 7.5), false},
        {QSizeF(60, 30), 15, QColor(0x1C1B1F), 1.5, QPointF(12, 7), false},
        {QSizeF(304, 85), 12, QColor::fromRgba(0x99E4E8FFu), 1, QPointF(12, 7), false},
    };
    const double times[] = {0.4, 1.0, 37.25, 2.0, 4000.5};
    for (const char* id :
         {"bubble.neon", "bubble.holofoil", "bubble.silverlining", "bubble.ember", "bubble.starlit",
          "bubble.aqua", "bubble.runes", "bubble.vines", "bubble.slime", "bubble.rivets"}) {
        const auto art = bubbleArtFor(QString::fromLatin1(id));
        ASSERT_TRUE(art) << id;
        for (const Case& c : cases) {
            const BubbleShape shape(c.size, c.colour, c.radius);
            for (double t : times) {
                for (bool front : {false, true}) {
                    SCOPED_TRACE(testing::Message() << id << ' ' << c.size.width() << 'x' << c.size.height()
                                                    << " scale " << c.scale << (c.mirrored ? " mirrored" : "")
                                                    << " t " << t << (front ? " front" : " back"));
                    const QImage vector = movingPass(*art, shape, c.scale, c.at, c.mirrored, front, t, true);
                    const QImage composed =
                        movingPass(*art, shape, c.scale, c.at, c.mirrored, front, t, false);
                    // Regrouped blending and the raster engine's gradient tables round apart by a few
                    // levels; the review sheets allow 8.
                    EXPECT_LE(worstChannel(composed, vector), 8);
                }
            }
        }
    }
}

TEST(BubbleArtOnto, AFrontPassOnTheCanvasImageDrawsWhatItDrawsThroughTheCanvas) {
    // Pieces composed straight into the image must land where and as the pass's own image laid there
    // puts them: a piece placed against the wrong origin or scale, or blended over pixels it should
    // not see, shows as a difference. Fractional ratios and sub-pixel places move the device grid. A
    // layered art draws on its clear layer (the same bytes either way); any other over the still (a
    // ground here), where it blends in place as the vector form does.
    struct Case {
        double scale;
        QPointF at;
        bool mirrored;
        QColor colour;
    };
    const Case cases[] = {
        {1, QPointF(12, 7), false, QColor(0xE4E8FF)},
        {1.25, QPointF(12.3, 7.6), true, QColor(0x2B2D42)},
        {2, QPointF(12, 7), true, QColor(0xE4E8FF)},
        {1.5, QPointF(12.5, 7.25), false, QColor(0x2B2D42)},
    };
    for (const BubbleEntry& entry : bubbleEntries()) {
        const auto art = bubbleArtFor(entry.id);
        if (!art) {
            continue;
        }
        const std::vector<QRgb> grounds =
            art->layered() ? std::vector<QRgb>{0} : std::vector<QRgb>{0xFFF4F1EAu, 0x80303040u};
        for (const Case& c : cases) {
            const BubbleShape shape(QSizeF(240, 64), c.colour, 12);
            for (const QRgb ground : grounds) {
                for (double t : {0.4, 37.25}) {
                    SCOPED_TRACE(testing::Message() << entry.id.toStdString() << " scale " << c.scale
                                                    << (c.mirrored ? " mirrored" : "") << " ground "
                                                    << std::hex << ground << std::dec << " t " << t);
                    const QImage onto =
                        movingPass(*art, shape, c.scale, c.at, c.mirrored, true, t, false, true, ground);
                    const QImage through =
                        movingPass(*art, shape, c.scale, c.at, c.mirrored, true, t, false, false, ground);
                    // Blending pieces in place rounds apart from laying their image over the ground by
                    // a level or three.
                    EXPECT_LE(worstChannel(onto, through), art->layered() ? 0 : 3);
                }
            }
        }
    }
}

TEST(SilverLiningBubbleComposed, AFrameComposedOverTheLastOneIsTheFrameComposedAfresh) {
    // Between steps of the clock only the pixels near the outline are composed again: a pixel the
    // outline passed unseen, or one left from before a jump of the clock, would show against a
    // painter composing the whole frame.
    // The layers' shifts land on other rows at a fractional ratio; mirrored, the outline runs the
    // other way across the columns.
    struct Case {
        double scale;
        bool mirrored;
    };
    for (const QColor colour : {QColor(0xE4E8FF), QColor(0x2B2D42)}) {
        const BubbleShape shape(QSizeF(304, 85), colour, 12);
        for (const Case c : {Case{1.0, false}, Case{2.0, false}, Case{1.25, true}}) {
            SilverLiningBubble kept;
            for (int step = 0; step < 24; ++step) {
                // Steps of the clock, a jump back, steps from there.
                const double t = step < 12 ? 37.25 + step / 30.0 : 2.0 + (step - 12) / 30.0;
                SilverLiningBubble fresh;
                const QImage composed =
                    movingPass(kept, shape, c.scale, QPointF(12.25, 7), c.mirrored, false, t, false);
                EXPECT_EQ(composed,
                          movingPass(fresh, shape, c.scale, QPointF(12.25, 7), c.mirrored, false, t, false))
                    << "scale " << c.scale << (c.mirrored ? " mirrored" : "") << " step " << step;
            }
        }
    }
}

TEST(HandLaidDeviceTest, OnlyARasterCanvasThatMovesAndScalesAsNeededIsLaidByHand) {
    const HandLaidNeeds plain;
    const HandLaidNeeds upright{.upright = true};
    const HandLaidNeeds even{.evenScale = true};
    const HandLaidNeeds anywhere{.withinReach = false};
    struct Case {
        const char* name;
        QTransform transform;
        double ratio;
        HandLaidNeeds needs;
        bool laid;
    };
    const Case cases[] = {
        {"plain scale and shift", QTransform(1.5, 0, 0, 1.5, 3.25, -7.5), 1, plain, true},
        {"upright at a fractional ratio", QTransform(1.5, 0, 0, 0.75, 3.25, 2), 1.25, upright, true},
        {"flipped across", QTransform(-1, 0, 0, 1, 40, 0), 2, plain, true},
        {"flipped across, upright needed", QTransform(-1, 0, 0, 1, 40, 0), 2, upright, false},
        {"flipped down, upright needed", QTransform(1, 0, 0, -1, 0, 40), 1, upright, false},
        {"turned", QTransform().rotateRadians(0.3), 1, plain, false},
        {"sheared", QTransform(1, 0, 0.2, 1, 0, 0), 1, plain, false},
        {"no scale", QTransform(0, 0, 0, 1, 0, 0), 1, plain, false},
        {"even scale at a fractional ratio", QTransform(0.8, 0, 0, 0.8, 1.5, 2.5), 1.25, even, true},
        {"uneven scale, even needed", QTransform(2, 0, 0, 3, 0, 0), 2, even, false},
        {"even but flipped, even needed", QTransform(-2, 0, 0, -2, 50, 50), 1, even, false},
        {"uneven scale", QTransform(2, 0, 0, 3, 0, 0), 2, plain, true},
        {"shifted out of reach", QTransform(1, 0, 0, 1, 2e7, 0), 1, plain, false},
        {"shifted out of reach, reach not needed", QTransform(1, 0, 0, 1, 2e7, 0), 1, anywhere, true},
    };
    for (const Case& c : cases) {
        QImage image(8, 8, QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(c.ratio);
        canvas::RasterCanvas raster(image);
        raster.transform(c.transform);
        const std::optional<QTransform> device = handLaidDevice(raster, c.needs);
        ASSERT_EQ(device.has_value(), c.laid) << c.name;
        if (device) {
            EXPECT_EQ(*device, c.transform * QTransform::fromScale(c.ratio, c.ratio)) << c.name;
        }
    }
    canvas::PictureRecorder recorder;
    EXPECT_FALSE(handLaidDevice(recorder.beginRecording(QRectF(0, 0, 8, 8)))) << "a recording canvas";
}

TEST(PassPixelsTest, HairlinesLayTheRasterEnginesStrokes) {
    // Strokes of a device pixel or less, composed by hand on a clear canvas, against the canvas's own
    // strokes of the same paths: both blend every step of the stepped line into clear pixels, so the
    // bytes are equal. Lines of every slope and direction, short ones within one pixel, curves
    // halved to flatness, caps, closed outlines, several subpaths, and lines leaving the canvas.
    auto path = [](std::initializer_list<QPointF> points, bool close = false) {
        canvas::Path p;
        bool first = true;
        for (const QPointF& q : points) {
            first ? p.moveTo(q.x(), q.y()) : p.lineTo(q.x(), q.y());
            first = false;
        }
        if (close) {
            p.close();
        }
        return p;
    };
    canvas::Path curves;
    curves.moveTo(2, 3);
    curves.cubicTo(10, -4, 30, 22, 36, 6);
    curves.moveTo(5, 25);
    curves.quadraticBezierTo(20, 8, 38, 26);
    struct Case {
        const char* name;
        canvas::Path path;
        QTransform local;
        double width;
        canvas::StrokeCap cap;
    };
    const Case cases[] = {
        {"shallow and steep, both ways",
         path({{3.3, 4.1}, {37.6, 11.9}, {30.2, 27.7}, {8.9, 5.2}, {3.1, 26.4}}), QTransform(), 0.65,
         canvas::StrokeCap::Butt},
        {"within one pixel", path({{10.2, 10.7}, {10.9, 10.1}, {11.6, 10.3}, {11.7, 11.1}}), QTransform(),
         0.6, canvas::StrokeCap::Round},
        {"capped ends of open subpaths", curves, QTransform(), 0.45, canvas::StrokeCap::Round},
        {"closed, uncapped", VinesBubble::leafShape(),
         QTransform::fromTranslate(20, 24).rotateRadians(0.4).scale(15, 15), 0.04, canvas::StrokeCap::Square},
        {"turned and scaled veins", VinesBubble::veinShape(),
         QTransform::fromTranslate(18.5, 26.25).rotateRadians(-2.2).scale(19, 19), 0.03,
         canvas::StrokeCap::Round},
        {"leaving the canvas", path({{-6, 12.5}, {20, -3.3}, {47, 31}, {14.7, 45}}), QTransform(), 0.6,
         canvas::StrokeCap::Butt},
    };
    for (const Case& c : cases) {
        for (double scale : {1.0, 1.5}) {
            for (bool mirrored : {false, true}) {
                SCOPED_TRACE(testing::Message()
                             << c.name << " scale " << scale << (mirrored ? " mirrored" : ""));
                auto draw = [&](bool composed) {
                    QImage image(int(40 * scale), int(30 * scale), QImage::Format_ARGB32_Premultiplied);
                    image.setDevicePixelRatio(scale);
                    image.fill(0);
                    canvas::RasterCanvas raster(image);
                    if (mirrored) {
                        raster.translate(40, 0);
                        raster.scale(-1, 1);
                    }
                    const canvas::Color colour = 0xC03A6E2Bu;
                    if (composed) {
                        PassPixels pixels;
                        EXPECT_TRUE(pixels.begin(raster, QRectF(0, 0, 40, 30)));
                        // The canvas's transform as the vector form's `transform` leaves it.
                        raster.save();
                        raster.transform(c.local);
                        const QTransform onCanvas = raster.getTransform();
                        raster.restore();
                        EXPECT_TRUE(pixels.hairline(onCanvas, c.width));
                        pixels.hairline(c.path, onCanvas, colour, c.width, c.cap != canvas::StrokeCap::Butt);
                        pixels.end(raster);
                    } else {
                        canvas::Paint stroke = strokePaint(c.width);
                        stroke.strokeCap = c.cap;
                        stroke.color = colour;
                        raster.transform(c.local);
                        raster.drawPath(c.path, stroke);
                    }
                    raster.end();
                    return image;
                };
                const QImage vector = draw(false);
                EXPECT_NE(vector, canvas::testing::blank(vector.width(), vector.height()));
                EXPECT_EQ(worstChannel(draw(true), vector), 0);
            }
        }
    }
    // Every direction round the circle (near-diagonal ones included), lines from a fraction of a pixel
    // to many pixels long, from starts spread over a pixel, capped and not, under plain and half
    // scales: one line at a time, so a miss names its line.
    int lines = 0, misses = 0;
    for (int step = 0; step < 96; ++step) {
        const double angle = step * 2 * M_PI / 96 + 0.013;
        for (double length : {0.35, 0.8, 1.3, 2.6, 9.7}) {
            for (int place = 0; place < 5; ++place) {
                const QPointF from(14 + 0.21 * place, 13 + 0.37 * place);
                const QPointF to = from + length * QPointF(std::cos(angle), std::sin(angle));
                for (bool capped : {false, true}) {
                    for (double scale : {1.0, 1.5}) {
                        const canvas::Path line = path({from, to});
                        auto draw = [&](bool composed) {
                            QImage image(int(30 * scale), int(28 * scale),
                                         QImage::Format_ARGB32_Premultiplied);
                            image.setDevicePixelRatio(scale);
                            image.fill(0);
                            canvas::RasterCanvas raster(image);
                            const canvas::Color colour = 0xE0224466u;
                            if (composed) {
                                PassPixels pixels;
                                EXPECT_TRUE(pixels.begin(raster, QRectF(0, 0, 30, 28)));
                                pixels.hairline(line, pixels.canvasTransform(), colour, 0.5, capped);
                                pixels.end(raster);
                            } else {
                                canvas::Paint stroke = strokePaint(0.5);
                                stroke.strokeCap =
                                    capped ? canvas::StrokeCap::Round : canvas::StrokeCap::Butt;
                                stroke.color = colour;
                                raster.drawPath(line, stroke);
                            }
                            raster.end();
                            return image;
                        };
                        ++lines;
                        if (worstChannel(draw(true), draw(false)) != 0) {
                            ++misses;
                            ADD_FAILURE() << "line from " << from.x() << "," << from.y() << " to " << to.x()
                                          << "," << to.y() << (capped ? " capped" : "") << " scale " << scale;
                        }
                    }
                }
            }
        }
    }
    EXPECT_EQ(misses, 0) << "of " << lines << " lines";

    // Glyphs and leaves as their bubbles lay them: the canvas moved, turned and scaled for each, on the
    // canvas's own image and in a layer over the pass that starts away from the image's corner. Their
    // points fall on the stroker's grid of 1/64 pixel (as the runes' top row does), where
    // the device the engine strokes on decides the rounding: a line as tall as wide then steps along
    // the other axis, a pixel off. Where strokes cross, the pass blends them into its own image before
    // laying it, a level or two apart.
    struct Shape {
        const char* name;
        const canvas::Path* path;
        double scale;
        double width;
    };
    std::vector<Shape> shapes;
    for (const canvas::Path& glyph : RunesBubble::runes()) {
        shapes.push_back({"rune", &glyph, 2.35, 0.42});
    }
    shapes.push_back({"leaf edge", &VinesBubble::leafShape(), 9, 0.07});
    shapes.push_back({"vein", &VinesBubble::veinShape(), 11, 0.06});
    int drawn = 0, glyphMisses = 0;
    for (const Shape& shape : shapes) {
        for (double turn : {0.0, M_PI / 2, M_PI, -M_PI / 2, 0.3, 2.2}) {
            for (int place = 0; place < 6; ++place) {
                // The runes' top row: at y = -1.1 under a shift of 20 their points reach 21.25.
                const QPointF anchor(4.09042716060276 + 0.125 * place, -1.1 + (place < 3 ? 0 : 0.29 * place));
                for (double ratio : {1.0, 1.5}) {
                    for (bool layer : {false, true}) {
                        bool thin = false;
                        auto draw = [&](bool composed) {
                            QImage image(int(64 * ratio), int(48 * ratio),
                                         QImage::Format_ARGB32_Premultiplied);
                            image.setDevicePixelRatio(ratio);
                            image.fill(0);
                            canvas::RasterCanvas raster(image);
                            raster.translate(20, 20);
                            const QRectF bounds(-15, -15, 49, 39);
                            if (layer) {
                                raster.saveLayer(bounds, canvas::Paint());
                            }
                            const canvas::Color colour = 0xE04A2A9Eu;
                            if (composed) {
                                PassPixels pixels;
                                EXPECT_TRUE(pixels.begin(raster, bounds));
                                const QTransform onCanvas =
                                    pixels.canvasTransform(anchor, turn, shape.scale, shape.scale);
                                thin = pixels.hairline(onCanvas, shape.width);
                                pixels.hairline(*shape.path, onCanvas, colour, shape.width, true);
                                pixels.end(raster);
                            } else {
                                canvas::Paint stroke = strokePaint(shape.width);
                                stroke.strokeCap = canvas::StrokeCap::Round;
                                stroke.color = colour;
                                raster.translate(anchor.x(), anchor.y());
                                raster.rotate(turn);
                                raster.scale(shape.scale);
                                raster.drawPath(*shape.path, stroke);
                            }
                            raster.end();
                            return image;
                        };
                        const QImage composed = draw(true);
                        if (!thin) {
                            continue;
                        }
                        ++drawn;
                        const int worst = worstChannel(composed, draw(false));
                        if (worst > 3 && ++glyphMisses < 20) {
                            ADD_FAILURE() << shape.name << " " << (&shape - shapes.data()) << " turn " << turn
                                          << " at " << anchor.x() << "," << anchor.y() << " ratio " << ratio
                                          << (layer ? " in a layer" : "") << ": " << worst;
                        }
                    }
                }
            }
        }
    }
    EXPECT_GT(drawn, 1000);
    EXPECT_EQ(glyphMisses, 0);

    // Wider strokes, and any under a mapping that does not keep angles, are the stroker's.
    QImage image = canvas::testing::blank(40, 30);
    canvas::RasterCanvas raster(image);
    PassPixels pixels;
    ASSERT_TRUE(pixels.begin(raster, QRectF(0, 0, 40, 30)));
    EXPECT_TRUE(pixels.hairline(QTransform::fromScale(4, 4), 0.25));
    EXPECT_FALSE(pixels.hairline(QTransform::fromScale(4, 4), 0.3));
    EXPECT_FALSE(pixels.hairline(QTransform::fromScale(2, 1), 0.2));
    pixels.end(raster);
}

TEST(PassPixelsTest, GradientFillsAndHairlinesLayTheCanvasGradients) {
    // A toothed outline filled, and stroked as a hairline, with a linear gradient whose middle stop is
    // translucent and of another colour (the canvas's brushes mix such stops per component, not
    // premultiplied), composed by hand against the canvas's own drawing, at a turn and a fraction of
    // a pixel off the grid (the engine's rasteriser holds points in 64ths of a pixel).
    canvas::Path teeth;
    for (int i = 0; i < 24; ++i) {
        const double a = M_PI * i / 12, r = i % 2 == 0 ? 11.3 : 7.6;
        const QPointF p(std::cos(a) * r, std::sin(a) * r);
        i == 0 ? teeth.moveTo(p.x(), p.y()) : teeth.lineTo(p.x(), p.y());
    }
    teeth.close();
    const std::vector<canvas::Color> colours = {0xFFF3DFA2u, canvas::Color(0xFFE6C985u).withOpacity(0.2),
                                                0xFF5C4219u};
    const std::vector<double> stops = {0, 0.5, 1};
    const QPointF from(-9, -7), to(9, 7);
    const QTransform local = QTransform::fromTranslate(20.37, 15.81).rotateRadians(0.3);
    for (double scale : {1.0, 2.0}) {
        for (bool hairline : {false, true}) {
            SCOPED_TRACE(testing::Message() << "scale " << scale << (hairline ? " hairline" : " fill"));
            auto draw = [&](bool composed) {
                QImage image(int(40 * scale), int(32 * scale), QImage::Format_ARGB32_Premultiplied);
                image.setDevicePixelRatio(scale);
                image.fill(0);
                canvas::RasterCanvas raster(image);
                const QPointF a = local.map(from), b = local.map(to);
                const double width = 0.4;
                if (composed) {
                    PassPixels pixels;
                    EXPECT_TRUE(pixels.begin(raster, QRectF(0, 0, 40, 32)));
                    const quint32* table = PassPixels::gradientTable(colours, stops);
                    if (hairline) {
                        EXPECT_TRUE(pixels.hairline(local, width));
                        pixels.hairlineLinear(teeth, local, table, a, b, width);
                    } else {
                        pixels.fillPathLinear(teeth.transformed(local), QTransform(), table, a, b);
                    }
                    pixels.end(raster);
                } else {
                    canvas::Paint paint = hairline ? strokePaint(width) : fillPaint();
                    paint.shader = canvas::Shader::linear(a, b, colours, stops);
                    if (hairline) {
                        // Turned with the outline, so the gradient is given in the outline's units.
                        paint.shader = canvas::Shader::linear(from, to, colours, stops);
                        raster.transform(local);
                        raster.drawPath(teeth, paint);
                    } else {
                        raster.drawPath(teeth.transformed(local), paint);
                    }
                }
                raster.end();
                return image;
            };
            const QImage vector = draw(false);
            EXPECT_NE(vector, canvas::testing::blank(vector.width(), vector.height()));
            EXPECT_LE(worstChannel(draw(true), vector), 3);
        }
    }
}

TEST(PassPixelsTest, APassOnTheCanvasImageAddsSoftEdgesOverBrightPixelsAsTheEngine) {
    // The engine adds a piece's whole colour, saturates and only then takes the coverage's share, so
    // what an added piece gives an edge pixel depends on the pixel under it: over a bright ground a
    // pass composed into an image of its own and added afterwards gives edges too bright. Composed straight
    // onto the canvas's image, fills, a stroke's outline and capped hairlines come out as the canvas draws
    // them.
    canvas::Path teeth;
    for (int i = 0; i < 24; ++i) {
        const double a = M_PI * i / 12, r = i % 2 == 0 ? 11.3 : 7.6;
        const QPointF p(20.37 + std::cos(a) * r, 15.81 + std::sin(a) * r);
        i == 0 ? teeth.moveTo(p.x(), p.y()) : teeth.lineTo(p.x(), p.y());
    }
    canvas::Path open = teeth;
    teeth.close();
    const std::vector<canvas::Color> colours = {canvas::Color(0xFF9FE8FFu).withOpacity(0.8),
                                                canvas::Color(0xFFE3A8FFu).withOpacity(0.4), 0x009FE8FFu};
    const std::vector<double> stops = {0, 0.45, 1};
    const QPointF from(11, 6), to(29, 25);
    enum class Piece { Fill, Stroke, Hairline };
    for (double scale : {1.0, 2.0}) {
        for (Piece piece : {Piece::Fill, Piece::Stroke, Piece::Hairline}) {
            SCOPED_TRACE(testing::Message() << "scale " << scale << " piece " << int(piece));
            canvas::Paint stroke = strokePaint(piece == Piece::Stroke ? 1.3 : 0.4);
            stroke.strokeCap = canvas::StrokeCap::Round;
            stroke.strokeJoin = canvas::StrokeJoin::Round;
            auto draw = [&](bool composed) {
                QImage image = canvas::testing::blank(int(40 * scale), int(32 * scale), 0xB0A89880u);
                image.setDevicePixelRatio(scale);
                canvas::RasterCanvas raster(image);
                if (composed) {
                    PassPixels pixels;
                    EXPECT_TRUE(pixels.begin(raster, QRectF(0, 0, 40, 32), image));
                    const quint32* table = PassPixels::gradientTable(colours, stops);
                    if (piece == Piece::Hairline) {
                        EXPECT_TRUE(pixels.hairline(QTransform(), stroke.strokeWidth));
                        pixels.hairlineLinear(open, QTransform(), table, from, to, stroke.strokeWidth, true,
                                              true);
                    } else {
                        pixels.fillPathLinear(piece == Piece::Fill ? teeth : strokeOutlineOf(open, stroke),
                                              QTransform(), table, from, to, PassPixels::Curves::Own, true);
                    }
                    pixels.end(raster);
                } else {
                    canvas::Paint paint = piece == Piece::Fill ? fillPaint() : stroke;
                    paint.blendMode = canvas::BlendMode::Plus;
                    paint.shader = canvas::Shader::linear(from, to, colours, stops);
                    raster.drawPath(piece == Piece::Fill ? teeth : open, paint);
                }
                raster.end();
                return image;
            };
            const QImage vector = draw(false);
            EXPECT_NE(vector, canvas::testing::blank(vector.width(), vector.height(), 0xB0A89880u));
            EXPECT_LE(canvas::testing::maxDifference(draw(true), vector), 3);
        }
    }
}

TEST(PassPixelsTest, AGradientFillLaidOverAGroundOfManyColoursKeepsEachPixelsOwnColourAndShare) {
    // Laid over what is there, a gradient's pixels are worked out several at once: each must take its
    // own column's colour, its own coverage and its own pixel under it. A ground that changes every
    // pixel (translucent, some pixels clear, some opaque), slim teeth whose rows cover runs of every
    // length, and a steep gradient with a clear end show a pixel taking a neighbour's share of any of
    // these; the engine's own drawing is the reference. Turned with the gradient running up as well as
    // across, straight across (a colour a column) and straight down (a colour a row), and at a fraction
    // of a pixel off the grid.
    canvas::Path teeth;
    for (int i = 0; i < 30; ++i) {
        const double a = M_PI * i / 15, r = i % 2 == 0 ? 13.7 : 3.1;
        const QPointF p(20.37 + std::cos(a) * r, 15.81 + std::sin(a) * r);
        i == 0 ? teeth.moveTo(p.x(), p.y()) : teeth.lineTo(p.x(), p.y());
    }
    teeth.close();
    const std::vector<canvas::Color> colours = {0xFF2040E0u, canvas::Color(0xFFF0C020u).withOpacity(0.6),
                                                0x00E02060u};
    const std::vector<double> stops = {0, 0.5, 1};
    struct Case {
        QPointF from, to;
        double scale;
    };
    for (const Case& c :
         {Case{{9, 15}, {21, 15}, 1.0}, Case{{30, 4}, {12, 28}, 2.0}, Case{{8, 8}, {32, 26}, 1.0},
          Case{{20.3, 29}, {20.3, 5.5}, 2.0}, Case{{33, 12}, {7, 12}, 2.0}}) {
        SCOPED_TRACE(testing::Message()
                     << "scale " << c.scale << " from " << c.from.x() << "," << c.from.y());
        auto draw = [&](bool composed) {
            QImage image(int(40 * c.scale), int(32 * c.scale), QImage::Format_ARGB32_Premultiplied);
            for (int y = 0; y < image.height(); ++y) {
                auto* row = reinterpret_cast<quint32*>(image.scanLine(y));
                for (int x = 0; x < image.width(); ++x) {
                    const int k = (x * 7 + y * 13) % 11;
                    const quint32 a = k == 0 ? 0 : (k == 1 ? 255 : quint32(40 + 19 * k));
                    row[x] = (a << 24) | (quint32((x * 37) % 256) * a / 255 << 16) |
                             (quint32((y * 53) % 256) * a / 255 << 8) | (quint32((x * y) % 256) * a / 255);
                }
            }
            image.setDevicePixelRatio(c.scale);
            canvas::RasterCanvas raster(image);
            if (composed) {
                PassPixels pixels;
                EXPECT_TRUE(pixels.begin(raster, QRectF(0, 0, 40, 32), image));
                pixels.fillPathLinear(teeth, QTransform(), PassPixels::gradientTable(colours, stops), c.from,
                                      c.to);
                pixels.end(raster);
            } else {
                canvas::Paint paint = fillPaint();
                paint.shader = canvas::Shader::linear(c.from, c.to, colours, stops);
                raster.drawPath(teeth, paint);
            }
            raster.end();
            return image;
        };
        const QImage vector = draw(false);
        EXPECT_LE(canvas::testing::maxDifference(draw(true), vector), 3);
    }
}

TEST(PassPixelsTest, PassesOnOneThreadTakeTurnsWithTheImageItLends) {
    // Passes run one after another on a thread compose in one image it lends them in turn. A pass
    // begun inside another keeps an image of its own; a pass dropped unended, or begun again before
    // its end, leaves the image clear; a small pass after a larger one works in the larger image. No
    // pass may show another's pieces.
    const std::vector<QPointF> square = {{2.3, 2.1}, {14.6, 2.1}, {14.6, 13.8}, {2.3, 13.8}};
    const std::vector<QPointF> wedge = {{20.2, 3.4}, {37.5, 9.1}, {22.7, 27.6}};
    // Over the square's pixels: what a pass that leaves it behind would show there.
    const std::vector<QPointF> notch = {{1.2, 1.4}, {15.3, 1.4}, {1.2, 15.1}};
    const QRectF whole(0, 0, 40, 30), corner(0, 0, 16, 16);
    auto fill = [](PassPixels& pass, const std::vector<QPointF>& shape, canvas::Color colour) {
        pass.fill(std::span<const QPointF>(shape), QTransform(), colour, false);
    };
    struct Piece {
        const std::vector<QPointF>* shape;
        canvas::Color colour;
    };
    // Each piece composed by a fresh pass of its own onto a clear image.
    auto expected = [&](std::initializer_list<Piece> pieces) {
        QImage image = canvas::testing::blank(40, 30);
        canvas::RasterCanvas raster(image);
        for (const Piece& piece : pieces) {
            PassPixels pass;
            EXPECT_TRUE(pass.begin(raster, whole));
            fill(pass, *piece.shape, piece.colour);
            pass.end(raster);
        }
        raster.end();
        return image;
    };
    const canvas::Color red = 0xFFD03030u, green = 0xC030A040u, blue = 0x803050E0u;
    {
        SCOPED_TRACE("dropped unended, then a smaller pass");
        QImage image = canvas::testing::blank(40, 30);
        canvas::RasterCanvas raster(image);
        {
            PassPixels dropped;
            EXPECT_TRUE(dropped.begin(raster, whole));
            fill(dropped, notch, red);
        }
        PassPixels small;
        EXPECT_TRUE(small.begin(raster, corner));
        fill(small, square, blue);
        small.end(raster);
        raster.end();
        EXPECT_EQ(canvas::testing::maxDifference(image, expected({{&square, blue}})), 0);
    }
    {
        SCOPED_TRACE("one inside another");
        QImage image = canvas::testing::blank(40, 30);
        canvas::RasterCanvas raster(image);
        PassPixels outer, inner;
        EXPECT_TRUE(outer.begin(raster, whole));
        fill(outer, square, blue);
        EXPECT_TRUE(inner.begin(raster, whole));
        fill(inner, wedge, green);
        inner.end(raster);
        outer.end(raster);
        raster.end();
        EXPECT_EQ(canvas::testing::maxDifference(image, expected({{&wedge, green}, {&square, blue}})), 0);
    }
    {
        SCOPED_TRACE("begun again before its end");
        QImage image = canvas::testing::blank(40, 30);
        canvas::RasterCanvas raster(image);
        PassPixels pass;
        EXPECT_TRUE(pass.begin(raster, whole));
        fill(pass, notch, red);
        EXPECT_TRUE(pass.begin(raster, whole));
        fill(pass, square, green);
        pass.end(raster);
        PassPixels next;
        EXPECT_TRUE(next.begin(raster, whole));
        next.end(raster);
        raster.end();
        EXPECT_EQ(canvas::testing::maxDifference(image, expected({{&square, green}})), 0);
    }
}

TEST(PassPixelsTest, PointsOnTheEnginesGridRoundAlikeBothWays) {
    // Halves either side of zero and of whole pixels, values just short of them, shifts that move a
    // point across zero, and the far end of the range the two-at-a-time path takes.
    std::vector<QPointF> points = {
        {0, 0},
        {-0.0, 0.25},
        {1.0 / 128, -1.0 / 128},
        {3.0 / 128, -3.0 / 128},
        {0.0078125, -0.0078124},
        {7.5 / 64, -7.5 / 64},
        {12.34567, 98.7654321},
        {-0.3, 0.7},
        {16777215.99, -16777215.99},
        {5 + 1.0 / 128, 5 - 1.0 / 128},
    };
    std::mt19937 random(7);
    for (int i = 0; i < 2000; ++i) {
        // Half of them on the 128ths of a pixel, where the halves of the 64ths lie.
        const double x = (int(random() % 200000) - 100000) / (i % 2 == 0 ? 128.0 : 997.0);
        const double y = (int(random() % 200000) - 100000) / (i % 2 == 0 ? 128.0 : 1013.0);
        points.emplace_back(x, y);
    }
    for (const QPointF shift : {QPointF(0, 0), QPointF(3, -2), QPointF(-700, 41)}) {
        SCOPED_TRACE(shift.x());
        std::vector<QPointF> wide = points, narrow = points;
        roundTo64ths(wide.data(), wide.size(), shift, true);
        roundTo64ths(narrow.data(), narrow.size(), shift, false);
        EXPECT_EQ(std::memcmp(wide.data(), narrow.data(), wide.size() * sizeof(QPointF)), 0);
        // And they are the 64ths std::round gives.
        for (size_t i = 0; i < points.size(); ++i) {
            const QPointF q = points[i] - shift;
            ASSERT_EQ(narrow[i].x(), std::round(q.x() * 64) / 64) << i;
            ASSERT_EQ(narrow[i].y(), std::round(q.y() * 64) / 64) << i;
        }
    }
}

TEST(PassPixelsTest, OnlyARasterCanvasWithAPlainScaleTakesTheImage) {
    QImage image = canvas::testing::blank(80, 60);
    const QRectF bounds(0, 0, 40, 30);
    struct Case {
        const char* name;
        std::function<void(canvas::Canvas&)> setUp;
        bool takes;
    };
    const Case cases[] = {
        {"plain", [](canvas::Canvas&) {}, true},
        {"moved between pixels and mirrored",
         [](canvas::Canvas& c) {
             c.translate(40.3, 2.6);
             c.scale(-1, 1);
         },
         true},
        {"turned", [](canvas::Canvas& c) { c.rotate(0.3); }, false},
        {"skewed", [](canvas::Canvas& c) { c.skew(0.2, 0); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        canvas::RasterCanvas raster(image);
        c.setUp(raster);
        PassPixels pixels;
        EXPECT_EQ(pixels.begin(raster, bounds), c.takes);
        pixels.end(raster);
    }
    canvas::CallLogCanvas log(1, true);
    PassPixels pixels;
    EXPECT_FALSE(pixels.begin(log, bounds));
}

}  // namespace
}  // namespace zt::cosmetics
