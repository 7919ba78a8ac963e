/*
 * Checks triangle batches and sprite atlases by drawing them into small images and comparing
 * pixels with worked values, with the blend function, or with a second drawing of the same shapes.
 * The rasterizer is also tested directly, through the runs it reports to a callback, against
 * barycentric weights and exact integer edge tests. Where a canvas draws, it is closed, by leaving
 * its block or by calling end, before the image is read. Exact comparisons are used where the
 * arithmetic has one right answer, and a tolerance of a step or two where rounding may differ.
 */
#include "libs/canvas/vertices.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <map>
#include <numbers>
#include <random>
#include <utility>
#include <vector>

#include "libs/canvas/blend.h"
#include "libs/canvas/canvas_test_support.h"
#include "libs/canvas/raster_canvas.h"
#include "libs/canvas/rasterizer.h"
#include "libs/canvas/shader.h"

namespace zt::canvas {
namespace {

using testing::blank;
using testing::px;

// Opaque white is neutral under Modulate, so vertex colours and texels reach the image unchanged.
const Paint kWhite = Paint::fill(0xFFFFFFFF);

TEST(VerticesTest, ColoursAreInterpolatedPremultiplied) {
    // At the centroid each vertex weighs a third: the mean of the premultiplied colours.
    const std::vector<QPointF> pos = {{2.5, 2.5}, {92.5, 2.5}, {2.5, 92.5}};
    // The half-transparent green premultiplies to 128 and the last vertex is clear. Averaging
    // before premultiplying would give about 43 for red at the centroid, instead of the 85
    // expected below.
    const std::vector<Color> colors = {0xFFFF0000, 0x8000FF00, 0x00000000};
    QImage image = blank(100, 100);
    {
        RasterCanvas canvas(image);
        canvas.drawVertices(Vertices::make(VertexMode::Triangles, pos, {}, colors), BlendMode::Modulate,
                            kWhite);
    }
    const QRgb c = px(image, 32, 32);  // its centre (32.5, 32.5) is the centroid
    EXPECT_NEAR(qRed(c), 255 / 3.0, 1);
    EXPECT_NEAR(qGreen(c), 128 / 3.0, 1);
    EXPECT_EQ(qBlue(c), 0);
    EXPECT_NEAR(qAlpha(c), (255 + 128) / 3.0, 1);
}

TEST(VerticesTest, MeshesAreSeamFree) {
    // A jittered grid drawn additively: every pixel inside is covered by exactly one triangle.
    const int n = 7;
    // The outer vertices stay on the grid, so the mesh fills the square from 4 to 4 + 12 * 7 = 88
    // exactly. Only inner vertices move, by at most 3.3 across and 3.1 down against a spacing of
    // 12.
    std::vector<QPointF> pos;
    for (int j = 0; j <= n; ++j) {
        for (int i = 0; i <= n; ++i) {
            const bool inner = i > 0 && i < n && j > 0 && j < n;
            pos.emplace_back(4 + 12 * i + (inner ? 3.3 * std::sin(i * 7.1 + j) : 0),
                             4 + 12 * j + (inner ? 3.1 * std::cos(i * 3.7 - j) : 0));
        }
    }
    std::vector<quint16> idx;
    for (int j = 0; j < n; ++j) {
        for (int i = 0; i < n; ++i) {
            // Top-left vertex of the cell, in rows of n + 1 = 8 vertices. For j = 1, i = 2 it is
            // 10, and the cell's triangles are (10, 11, 18) and (11, 19, 18), which share the
            // diagonal from 11 to 18.
            const quint16 a = quint16(j * (n + 1) + i);
            idx.insert(idx.end(), {a, quint16(a + 1), quint16(a + n + 1), quint16(a + 1), quint16(a + n + 2),
                                   quint16(a + n + 1)});
        }
    }
    std::vector<Color> colors(pos.size(), Color(0x40FFFFFF));  // premultiplied 0x40404040
    QImage image = blank(96, 96);
    {
        RasterCanvas canvas(image);
        Paint add = kWhite;
        // Adding makes both kinds of error visible: a pixel missed at a shared edge stays 0, and
        // one drawn by two triangles becomes 0x80 per channel instead of 0x40.
        add.blendMode = BlendMode::Plus;
        canvas.drawVertices(Vertices::make(VertexMode::Triangles, pos, {}, colors, idx), BlendMode::Modulate,
                            add);
    }
    // Pixels 4 to 87 have their centres, 4.5 to 87.5, inside the square, so none of them may
    // differ, not even along the outer edges.
    for (int y = 4; y < 88; ++y) {
        for (int x = 4; x < 88; ++x) {
            ASSERT_EQ(px(image, x, y), 0x40404040u) << x << "," << y;
        }
    }
    EXPECT_EQ(px(image, 2, 2), 0u);
    EXPECT_EQ(px(image, 88, 50), 0u);
}

TEST(RasterizerTest, SnappingRoundsAsLlroundDoes) {
    // Halves away from zero, the doubles just either side of a half, negatives and far coordinates.
    const double below = std::nextafter(0.5, 0.0);
    const double above = std::nextafter(0.5, 1.0);
    // 2.5 must give 3, where rounding halves to even gives 2. The last two values round to
    // 2147483648 and -2147483649, just outside 32 bits, so a narrower result type would show.
    for (double v : {0.0, -0.0, 0.5, -0.5, 1.5, -1.5, 2.5, -2.5, below, -below, above, -above, 0.25, -0.75,
                     255.49, -255.51, 1e9 + 0.5, -1e9 - 0.5, 2147483647.5, -2147483648.5}) {
        EXPECT_EQ(roundToFixed(v), std::llround(v)) << v;
    }
}

TEST(RasterizerTest, RunsHoldThePixelsWhoseCentresAreInsideWithTheirWeights) {
    // Either winding, slivers, a triangle cut by the bounds: every pixel whose centre is clearly
    // inside is in exactly one run, none clearly outside is, and a run's weights stepped to a pixel are
    // that centre's barycentric weights.
    struct Case {
        QPointF a, b, c;
    };
    // The second triangle is the first with its vertices reversed. The third is 18 pixels wide and
    // less than 2 high, and the fourth sticks out of the bounds on all four sides.
    const Case cases[] = {
        {{2.3, 1.7}, {17.9, 4.2}, {6.1, 15.4}}, {{6.1, 15.4}, {17.9, 4.2}, {2.3, 1.7}},
        {{1, 1}, {19, 1.4}, {10, 2.9}},         {{-6.2, -3.1}, {25.7, 8.8}, {3.3, 30.2}},
        {{3.25, 2.75}, {14.75, 9.25}, {8.5, 18.5}},
    };
    const QRect bounds(0, 0, 20, 20);
    for (const Case& c : cases) {
        const QPointF v[3] = {c.a, c.b, c.c};
        // Twice the signed area of the triangle p, q, r; its sign depends on the winding.
        auto cross = [](QPointF p, QPointF q, QPointF r) {
            return (q.x() - p.x()) * (r.y() - p.y()) - (q.y() - p.y()) * (r.x() - p.x());
        };
        const double area = cross(v[0], v[1], v[2]);
        // Each weight is the area opposite its vertex over the whole area: 1 at that vertex and 0
        // along the edge facing it. Numerator and denominator change sign together when the
        // winding is reversed, so inside points have positive weights either way.
        auto weights = [&](QPointF p) {
            return std::array<double, 3>{cross(v[1], v[2], p) / area, cross(v[2], v[0], p) / area,
                                         cross(v[0], v[1], p) / area};
        };
        std::map<std::pair<int, int>, int> seen;
        // A run is row y with the pixels x0 to x1, both ends included. w holds the three weights
        // at the centre of x0, in the order the vertices were passed, and step is what each weight
        // gains per pixel to the right.
        rasterizeTriangleSpans(c.a, c.b, c.c, bounds, [&](int y, int x0, int x1, const double* w,
                                                          const double* step) {
            for (int x = x0; x <= x1; ++x) {
                // Counted rather than marked, so that a pixel reported by two runs fails the check
                // for exactly one.
                ++seen[{x, y}];
                const std::array<double, 3> expected = weights(QPointF(x + 0.5, y + 0.5));
                for (int k = 0; k < 3; ++k) {
                    // For a run starting at x0 = 5, pixel 8 is checked as w + 3 * step, so an
                    // error in the step grows along the run and shows at its far end.
                    EXPECT_NEAR(w[k] + step[k] * (x - x0), expected[size_t(k)], 1e-3) << x << "," << y;
                }
            }
        });
        for (int y = 0; y < 20; ++y) {
            for (int x = 0; x < 20; ++x) {
                const std::array<double, 3> l = weights(QPointF(x + 0.5, y + 0.5));
                // The weights add up to 1, so the smallest decides: positive means inside,
                // negative outside. Centres within 0.001 of an edge are not judged, because
                // rounding the vertices to the rasterizer's fixed grid can move the edge across
                // them.
                const double least = std::min({l[0], l[1], l[2]});
                const auto it = seen.find({x, y});
                const int count = it == seen.end() ? 0 : it->second;
                if (least > 1e-3) {
                    EXPECT_EQ(count, 1) << x << "," << y;
                } else if (least < -1e-3) {
                    EXPECT_EQ(count, 0) << x << "," << y;
                }
            }
        }
    }
}

TEST(RasterizerTest, WideRowsHoldExactlyThePixelsOfTheEdgeTests) {
    // Rows wider than the walked ones find their run from the edges' crossings: the runs must hold the
    // very pixels the exact edge tests hold (top-left rule included), with the weights of their first
    // pixel. Wide triangles of either winding, ones cut by the bounds on every side, slivers a pixel
    // high and long, and vertices on pixel centres so that centres fall exactly on edges.
    struct Case {
        QPointF a, b, c;
    };
    // The first two are one triangle in both windings, with corners on pixel centres, so the
    // centres of row 0 lie along its horizontal edge. In the seventh the diagonal x + y = 64 runs
    // through the centre of each pixel with x + y = 63, although the corners are whole numbers.
    std::vector<Case> cases = {
        {{0.5, 0.5}, {60.5, 0.5}, {0.5, 40.5}},     {{0.5, 40.5}, {60.5, 0.5}, {0.5, 0.5}},
        {{60.5, 40.5}, {0.5, 40.5}, {60.5, 0.5}},   {{-30.2, 10.1}, {90.7, 12.9}, {20.3, 70.4}},
        {{1.1, 20.0}, {63.9, 20.6}, {30.0, 21.4}},  {{2.5, 3.5}, {62.5, 33.5}, {12.5, 63.5}},
        {{64.0, 0.0}, {0.0, 64.0}, {64.0, 64.0}},   {{31.999, -5}, {32.001, 70}, {-40, 32}},
    };
    // A fixed, portable scatter of further triangles (std::mt19937's outputs are the same everywhere).
    std::mt19937 random(7);
    // Steps of 0.005 from -20 up to 79.995, so that vertices fall both inside the 64-pixel bounds
    // and beyond each side of them.
    const auto coordinate = [&] { return double(random() % 20000) / 200.0 - 20.0; };
    for (int i = 0; i < 200; ++i) {
        // Values in braces are evaluated from left to right, so the generator's numbers go to the
        // same coordinates with any compiler. As arguments of an ordinary call their order would
        // be open.
        cases.push_back({{coordinate(), coordinate()}, {coordinate(), coordinate()}, {coordinate(), coordinate()}});
    }
    const QRect bounds(0, 0, 64, 64);
    for (const Case& c : cases) {
        FixedPoint v[3];
        // The reference below works from the snapped vertices, not from the doubles. It thus has
        // the same rounding behind it as the rasterizer, and the two can be compared pixel for
        // pixel without a margin.
        ASSERT_TRUE(snapToFixed(c.a, v[0]) && snapToFixed(c.b, v[1]) && snapToFixed(c.c, v[2]));
        // The cross product in 64-bit integers: exactly 0 for a point on the line, so the tie rule
        // can be tested without rounding noise.
        const auto edge = [](FixedPoint p0, FixedPoint p1, std::int64_t x, std::int64_t y) {
            return (p1.x - p0.x) * (y - p0.y) - (p1.y - p0.y) * (x - p0.x);
        };
        std::int64_t area = edge(v[0], v[1], v[2].x, v[2].y);
        // A copy put into positive winding for the inside test. v keeps the caller's order, which
        // the weights must follow.
        FixedPoint o[3] = {v[0], v[1], v[2]};
        if (area < 0) {
            std::swap(o[1], o[2]);
            area = -area;
        }
        // Decides who owns a centre lying exactly on an edge. In positive winding with y pointing
        // down, an edge going up is a left edge and a horizontal one going right is a top edge;
        // these get 0 and keep the centre. The others get -1, which turns an exact 0 negative and
        // fails the >= 0 test. Two triangles sharing an edge therefore never both claim a centre
        // on it.
        const auto bias = [](FixedPoint p0, FixedPoint p1) {
            return (p1.y - p0.y < 0 || (p1.y == p0.y && p1.x - p0.x > 0)) ? 0 : -1;
        };
        const auto inside = [&](int x, int y) {
            // The pixel centre in 1/256 pixel: x = 2 gives 2 * 256 + 128 = 640, which is 2.5
            // pixels.
            const std::int64_t cx = std::int64_t(x) * 256 + 128, cy = std::int64_t(y) * 256 + 128;
            return area != 0 && edge(o[1], o[2], cx, cy) + bias(o[1], o[2]) >= 0 &&
                   edge(o[2], o[0], cx, cy) + bias(o[2], o[0]) >= 0 &&
                   edge(o[0], o[1], cx, cy) + bias(o[0], o[1]) >= 0;
        };
        std::map<std::pair<int, int>, int> seen;
        rasterizeTriangleSpans(c.a, c.b, c.c, bounds, [&](int y, int x0, int x1, const double* w, const double*) {
            for (int x = x0; x <= x1; ++x) {
                ++seen[{x, y}];
            }
            const std::int64_t cx = std::int64_t(x0) * 256 + 128, cy = std::int64_t(y) * 256 + 128;
            // Taken from v and divided by the signed area, so that a reversed triangle still gets
            // its weights in the order a, b, c. All terms are whole numbers before the division,
            // which is why 1e-12 is margin enough.
            const double weights[3] = {double(edge(v[1], v[2], cx, cy)), double(edge(v[2], v[0], cx, cy)),
                                       double(edge(v[0], v[1], cx, cy))};
            const double signedArea = double(edge(v[0], v[1], v[2].x, v[2].y));
            for (int k = 0; k < 3; ++k) {
                EXPECT_NEAR(w[k], weights[k] / signedArea, 1e-12) << x0 << "," << y;
            }
        });
        for (int y = 0; y < 64; ++y) {
            for (int x = 0; x < 64; ++x) {
                const auto it = seen.find({x, y});
                // Compares counts, so a missing pixel, an extra one and a doubled one all fail,
                // and the message gives the triangle to reproduce it.
                ASSERT_EQ(it == seen.end() ? 0 : it->second, inside(x, y) ? 1 : 0)
                    << x << "," << y << " of (" << c.a.x() << "," << c.a.y() << ") (" << c.b.x() << ","
                    << c.b.y() << ") (" << c.c.x() << "," << c.c.y() << ")";
            }
        }
    }
}

TEST(VerticesTest, OverlappingTrianglesBlendOneAfterTheOther) {
    // With additive blending two triangles of one batch over each other add up.
    const std::vector<QPointF> pos = {{0, 0}, {20, 0}, {0, 20}, {0, 0}, {20, 0}, {0, 20}};
    const std::vector<Color> colors(6, Color(0x40FF0000));  // premultiplied 0x40400000
    QImage image = blank(20, 20);
    {
        RasterCanvas canvas(image);
        Paint add = kWhite;
        add.blendMode = BlendMode::Plus;
        canvas.drawVertices(Vertices::make(VertexMode::Triangles, pos, {}, colors), BlendMode::Modulate, add);
    }
    // 0x40 from each triangle. Filling the union of the two once would leave 0x40400000.
    EXPECT_EQ(px(image, 3, 3), 0x80800000u);
}

TEST(VerticesTest, VertexModesCombineShaderAndColours) {
    QImage tex = blank(2, 2, 0xFF808080);
    Paint textured = kWhite;
    // The texture is one even grey, so the sampling position has no influence and the expected
    // values test the combination alone.
    textured.shader = Shader::image(tex, TileMode::Clamp, TileMode::Clamp, FilterQuality::None);
    const std::vector<QPointF> pos = {{0, 0}, {10, 0}, {10, 10}, {0, 10}};
    const std::vector<QPointF> uv = {{0, 0}, {2, 0}, {2, 2}, {0, 2}};
    const std::vector<Color> red(4, Color(0xFFFF0000));
    struct Case {
        const char* name;
        BlendMode mode;
        Paint paint;
        QRgb expected;
    };
    Paint halfWhite = Paint::fill(0x80FFFFFF);
    Paint halfTextured = textured;
    halfTextured.color = Color(0x80FFFFFF);
    // The shader is the source of the blend and the vertex colour the destination, hence Src keeps
    // the texel and Dst the colour. The paint's alpha is applied once, afterwards: 0x80 * 0x80 /
    // 255 gives 0x40 for red in the fourth case. In the last case the paint's colour enters the
    // blend as opaque; if its alpha counted there too, the result would be 0x40400000.
    const Case cases[] = {
        {"modulate: texel × colour", BlendMode::Modulate, textured, 0xFF800000},
        {"dst: colours only", BlendMode::Dst, textured, 0xFFFF0000},
        {"src: shader only", BlendMode::Src, textured, 0xFF808080},
        {"paint alpha scales", BlendMode::Modulate, halfTextured, 0x80400000},
        {"no shader: opaque paint colour", BlendMode::Modulate, halfWhite, 0x80800000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QImage image = blank(10, 10);
        {
            RasterCanvas canvas(image);
            canvas.drawVertices(Vertices::make(VertexMode::TriangleFan, pos, uv, red), c.mode, c.paint);
        }
        const QRgb got = px(image, 5, 5);
        EXPECT_NEAR(qRed(got), qRed(c.expected), 1);
        EXPECT_NEAR(qGreen(got), qGreen(c.expected), 1);
        EXPECT_NEAR(qAlpha(got), qAlpha(c.expected), 1);
    }
}

// Every blend mode a batch is drawn with gives, pixel by pixel, what `blend` gives for its source over the
// backdrop (the fast paths write the sums out for a few modes, and skip clear samples for the modes a
// clear source leaves alone): vertex colours alone, a sprite drawn one to one, and a sprite scaled up.
TEST(VerticesTest, BlendModesOfABatchAreThoseOfOneDraw) {
    // Left half clear, right half one premultiplied colour.
    QImage sprite = blank(8, 8);
    // Written straight into the image as a premultiplied value, so no colour channel may exceed
    // the alpha, 0xC0.
    for (int y = 0; y < 8; ++y) {
        for (int x = 4; x < 8; ++x) {
            reinterpret_cast<QRgb*>(sprite.scanLine(y))[x] = 0xC0603020;
        }
    }
    // A backdrop of varied colours, clear pixels among them.
    QImage backdrop = blank(16, 16);
    for (int y = 0; y < 16; ++y) {
        for (int x = 0; x < 16; ++x) {
            // One pixel in five is clear; the others have alphas from 40 to 40 + 13 * 15 = 235.
            // The channels are fractions of that alpha, which keeps the pixels valid as
            // premultiplied colours.
            const int a = (x + 2 * y) % 5 == 0 ? 0 : 40 + 13 * ((x * 7 + y * 3) % 16);
            reinterpret_cast<QRgb*>(backdrop.scanLine(y))[x] = qRgba(a * x / 16, a * y / 16, a / 2, a);
        }
    }
    enum class Source { Colours, OneToOne, Scaled };
    const std::vector<Color> white(4, Color(0xFFFFFFFF));
    for (BlendMode mode : {BlendMode::SrcOver, BlendMode::Plus, BlendMode::SrcATop, BlendMode::DstOut,
                           BlendMode::SrcIn, BlendMode::Screen}) {
        for (Source source : {Source::Colours, Source::OneToOne, Source::Scaled}) {
            SCOPED_TRACE(::testing::Message() << "mode " << int(mode) << ", source " << int(source));
            // The scaled quad covers the whole image. The 8-pixel one leaves the rest of the
            // backdrop free, and those pixels must come out untouched.
            const double side = source == Source::Scaled ? 16 : 8;
            const std::vector<QPointF> pos = {{0, 0}, {side, 0}, {side, side}, {0, side}};
            const std::vector<QPointF> uv = {{0, 0}, {8, 0}, {8, 8}, {0, 8}};
            Paint paint = Paint::fill(0xB0C08040);
            paint.blendMode = mode;
            if (source != Source::Colours) {
                // White with the alpha of the plain paint, so the sprite is only faded and one
                // alpha factor serves all three sources in the expected value.
                paint.color = Color(0xB0FFFFFF);
                // At one to one each sample falls on a texel's centre, where smoothing returns
                // that texel alone, so the comparison needs no filtering of its own.
                paint.shader = Shader::image(sprite, TileMode::Clamp, TileMode::Clamp, FilterQuality::Low);
            }
            QImage image = backdrop.copy();
            {
                RasterCanvas canvas(image);
                canvas.drawVertices(Vertices::make(VertexMode::TriangleFan, pos, uv, white),
                                    BlendMode::Modulate, paint);
            }
            const float alpha = float(0xB0) / 255.0f;
            for (int y = 0; y < 16; ++y) {
                for (int x = 0; x < 16; ++x) {
                    QRgb expected = px(backdrop, x, y);
                    if (x < side && y < side) {
                        // The sprite's texel under the pixel; skipped where a scaled sample blends both
                        // halves.
                        const int u = source == Source::Scaled ? x / 2 : x;
                        // At twice the size pixel 7 samples at 7.5 / 2 = 3.75 and pixel 8 at 4.25.
                        // Both lie between the centres of texels 3 (clear) and 4 (coloured), at
                        // 3.5 and 4.5. Pixels 6 and 9 already mix equal texels.
                        if (source == Source::Scaled && (x == 7 || x == 8)) {
                            continue;
                        }
                        // Reading row 0 is enough, since the sprite's rows are all alike. The
                        // vertex-colour case starts from the opaque colour because the paint's
                        // alpha is multiplied in by scaled below; using 0xB0 here as well would
                        // count it twice.
                        const Premul s = source == Source::Colours ? Premul::fromColor(Color(0xFFC08040))
                                                                   : Premul::fromRgb(px(sprite, u, 0));
                        expected = blend(mode, s.scaled(alpha), Premul::fromRgb(expected)).toRgb();
                    }
                    const QRgb got = px(image, x, y);
                    SCOPED_TRACE(::testing::Message() << "pixel " << x << ", " << y);
                    EXPECT_NEAR(qRed(got), qRed(expected), 1);
                    EXPECT_NEAR(qGreen(got), qGreen(expected), 1);
                    EXPECT_NEAR(qBlue(got), qBlue(expected), 1);
                    EXPECT_NEAR(qAlpha(got), qAlpha(expected), 1);
                }
            }
        }
    }
}

TEST(VerticesTest, TextureSamplingNearestOrBilinearClamped) {
    QImage tex = blank(2, 1);
    reinterpret_cast<QRgb*>(tex.scanLine(0))[0] = 0xFF000000;
    reinterpret_cast<QRgb*>(tex.scanLine(0))[1] = 0xFFFFFFFF;
    const std::vector<QPointF> pos = {{0, 0}, {40, 0}, {40, 4}, {0, 4}};
    // Two texels across 40 pixels: pixel x samples at (x + 0.5) / 20. The ends, 0.025 and 1.975,
    // lie outside the texel centres 0.5 and 1.5, so smoothing has to clamp there to give pure
    // black and white.
    const std::vector<QPointF> uv = {{0, 0}, {2, 0}, {2, 1}, {0, 1}};
    for (FilterQuality q : {FilterQuality::None, FilterQuality::Low}) {
        SCOPED_TRACE(int(q));
        Paint paint = kWhite;
        paint.shader = Shader::image(tex, TileMode::Clamp, TileMode::Clamp, q);
        QImage image = blank(40, 4);
        {
            RasterCanvas canvas(image);
            canvas.drawVertices(Vertices::make(VertexMode::TriangleFan, pos, uv), BlendMode::Modulate, paint);
        }
        EXPECT_EQ(qRed(px(image, 0, 2)), 0);     // clamped at the left edge
        EXPECT_EQ(qRed(px(image, 39, 2)), 255);  // and at the right
        const int mid = qRed(px(image, 19, 2));  // texel coordinate 0.975
        if (q == FilterQuality::None) {
            EXPECT_EQ(mid, 0);
        } else {
            // 0.975 is 0.475 past the centre of the black texel, so the white one weighs 0.475:
            // about 121.
            EXPECT_NEAR(mid, 0.475 * 255, 2);
        }
    }
}

TEST(VerticesTest, StripsFansAndBadInput) {
    // With five vertices the list has room for one whole triangle and drops two vertices, while a
    // strip and a fan each give 5 - 2 = 3.
    const std::vector<QPointF> five = {{0, 0}, {1, 0}, {0, 1}, {1, 1}, {0, 2}};
    EXPECT_EQ(Vertices::make(VertexMode::Triangles, five).triangleCount(), 1);
    EXPECT_EQ(Vertices::make(VertexMode::TriangleStrip, five).triangleCount(), 3);
    EXPECT_EQ(Vertices::make(VertexMode::TriangleFan, five).triangleCount(), 3);
    EXPECT_EQ(Vertices::make(VertexMode::TriangleFan, five, {}, {}, {0, 1, 2, 3}).triangleCount(), 2);

    const float positions[] = {0, 0, 10, 0, 0, 10};
    const qint32 colors[] = {qint32(0xFFFF0000), qint32(0xFF00FF00), qint32(0xFF0000FF)};
    const quint16 indices[] = {0, 1, 2};
    const Vertices raw = Vertices::raw(VertexMode::Triangles, positions, {}, colors, indices);
    EXPECT_TRUE(raw.isValid());
    EXPECT_EQ(raw.vertexCount(), 3);
    EXPECT_EQ(raw.bounds(), QRectF(0, 0, 10, 10));

    const float odd[] = {0, 0, 1};
    const quint16 beyond[] = {0, 1, 3};
    // In order: three position values, which make no whole pairs; two colours for three vertices;
    // index 3 where 2 is the last; one texture point for five vertices. Together they reach the
    // checks in raw and those in build.
    const Vertices bad[] = {
        Vertices::raw(VertexMode::Triangles, odd),
        Vertices::raw(VertexMode::Triangles, positions, {}, std::span(colors, 2)),
        Vertices::raw(VertexMode::Triangles, positions, {}, {}, beyond),
        Vertices::make(VertexMode::Triangles, five, {{0, 0}}),
    };
    for (const Vertices& v : bad) {
        EXPECT_FALSE(v.isValid());
        EXPECT_FALSE(v.error().isEmpty());
        QImage image = blank(10, 10);
        RasterCanvas canvas(image);
        canvas.drawVertices(v, BlendMode::Modulate, kWhite);
        canvas.end();
        // For the two batches using the full position list this pixel lies inside the triangle, so
        // it would be white had the error not stopped the drawing.
        EXPECT_EQ(px(image, 2, 2), 0u);
    }
}

TEST(VerticesTest, TrianglesFollowTheTransformAndTheClip) {
    const std::vector<QPointF> pos = {{0, 0}, {10, 0}, {10, 10}, {0, 10}};
    QImage image = blank(40, 40);
    {
        RasterCanvas canvas(image);
        // Set before the transform, so the clip is in image pixels. The quad then lands on x 20 to
        // 40 and y 10 to 30, since a point maps to 20 + 2x, 10 + 2y, and the clip cuts it at x =
        // 30.
        canvas.clipRect(QRectF(0, 0, 30, 40));
        canvas.translate(20, 10);
        canvas.scale(2);
        canvas.drawVertices(Vertices::make(VertexMode::TriangleFan, pos), BlendMode::Modulate,
                            Paint::fill(0xFF00FF00));
    }
    EXPECT_EQ(px(image, 25, 15), 0xFF00FF00u);
    EXPECT_EQ(px(image, 35, 15), 0u);  // clipped
    EXPECT_EQ(px(image, 19, 15), 0u);
    EXPECT_EQ(px(image, 25, 9), 0u);
}

TEST(AtlasTest, SpritesArePlacedTintedAndKeptInTheirCell) {
    // Two cells: left red, right blue. The sprite of the left cell, smoothed and enlarged, never picks
    // up blue from its neighbour.
    QImage atlas = blank(8, 4);
    for (int y = 0; y < 4; ++y) {
        for (int x = 0; x < 8; ++x) {
            reinterpret_cast<QRgb*>(atlas.scanLine(y))[x] = x < 4 ? 0xFFFF0000 : 0xFF0000FF;
        }
    }
    const RSTransform placements[] = {
        {4, 0, 0, 0},  // 4× at the origin
        RSTransform::fromComponents(std::numbers::pi / 2, 2, QPointF(0, 0), QPointF(40, 20)),  // turned
    };
    const QRectF rects[] = {QRectF(0, 0, 4, 4), QRectF(4, 0, 4, 2)};
    // White leaves the first sprite's red as it is; green on the blue cell multiplies to black,
    // which shows that each sprite gets its own tint.
    const Color tints[] = {0xFFFFFFFF, 0xFF00FF00};
    QImage image = blank(48, 48);
    {
        RasterCanvas canvas(image);
        Paint paint;
        paint.filterQuality = FilterQuality::Medium;
        canvas.drawAtlas(atlas, placements, rects, tints, BlendMode::Modulate, std::nullopt, paint);
    }
    // The last pixel, 15, samples at 15.5 / 4 = 3.875, beyond the centre of texel 3. Smoothing
    // without a limit at the cell's edge would mix in 0.375 of the blue texel 4.
    for (int x = 0; x < 16; ++x) {
        EXPECT_EQ(px(image, x, 8), 0xFFFF0000u) << x;
    }
    EXPECT_EQ(px(image, 16, 8), 0u);
    // The second sprite: 8 × 4 after scaling, turned a quarter clockwise about its corner at (40, 20),
    // so it covers x 36..40, y 20..28, blue × green = black.
    EXPECT_EQ(px(image, 38, 24), 0xFF000000u);
    EXPECT_EQ(px(image, 41, 24), 0u);
    EXPECT_EQ(px(image, 38, 29), 0u);
}

TEST(AtlasTest, ASpriteTurnedByQuarterTurnsAtWholePixelsCopiesItsTexels) {
    // Every texel different, some clear, edges included: each quarter turn about a pixel corner puts
    // texel (i, j) on exactly one pixel, unchanged.
    QImage sprite = blank(9, 7);
    for (int j = 0; j < sprite.height(); ++j) {
        for (int i = 0; i < sprite.width(); ++i) {
            const int a = (i * 7 + j * 3) % 5 == 0 ? 0 : 40 + 23 * ((i + 2 * j) % 10);
            // The remainder keeps each channel at or below the alpha, as premultiplied pixels
            // require, and makes clear texels all zero.
            const auto c = [a](int v) { return uint(v % (a + 1)); };
            reinterpret_cast<QRgb*>(sprite.scanLine(j))[i] = qRgba(c(i * 31), c(j * 57), c(i * j * 13), a);
        }
    }
    const QPointF centre(20, 20);
    struct Turn {
        RSTransform place;
        QPoint (*pixelOf)(int i, int j);
    };
    // Worked from texel centres. For {0, 1} a point (x, y) goes to (20 - y, 20 + x), so texel (0,
    // 0) with its centre at (0.5, 0.5) lands at (19.5, 20.5), in pixel (19, 20). That is where the
    // 19 in the turned cases comes from.
    const Turn turns[] = {
        {{1, 0, 20, 20}, [](int i, int j) { return QPoint(20 + i, 20 + j); }},
        {{0, 1, 20, 20}, [](int i, int j) { return QPoint(19 - j, 20 + i); }},
        {{-1, 0, 20, 20}, [](int i, int j) { return QPoint(19 - i, 19 - j); }},
        {{0, -1, 20, 20}, [](int i, int j) { return QPoint(20 + j, 19 - i); }},
    };
    for (const Turn& turn : turns) {
        QImage image = blank(40, 40);
        {
            RasterCanvas canvas(image);
            Paint paint;
            paint.antiAlias = false;
            // Smoothing stays on deliberately: samples that hit the texel centres must still
            // return the texels unchanged, which the exact comparison below demands.
            paint.filterQuality = FilterQuality::Low;
            const RSTransform places[] = {turn.place};
            const QRectF rects[] = {QRectF(0, 0, sprite.width(), sprite.height())};
            const Color tints[] = {0xFFFFFFFF};
            canvas.drawAtlas(sprite, places, rects, tints, BlendMode::Modulate, std::nullopt, paint);
        }
        int drawn = 0;
        for (int j = 0; j < sprite.height(); ++j) {
            for (int i = 0; i < sprite.width(); ++i) {
                const QPoint at = turn.pixelOf(i, j);
                EXPECT_EQ(px(image, at.x(), at.y()), px(sprite, i, j))
                    << "turn " << turn.place.scos << "," << turn.place.ssin << " texel " << i << "," << j;
                drawn += px(image, at.x(), at.y()) != 0 ? 1 : 0;
            }
        }
        // Guards the test itself: clear texels would also match an empty image, so more than 40 of
        // the 63 must really have been painted.
        EXPECT_GT(drawn, 40);
    }
}

TEST(AtlasTest, OnAHiDpiImageSpritesCoverTheirSizeInDevicePixels) {
    // A 4 × 4 sprite at scale 1 on an image of pixel ratio 2 covers 8 × 8 pixels, from (20, 20).
    QImage atlas = blank(4, 4, 0xFFFFFFFF);
    QImage image = blank(48, 48);
    // Drawing coordinates now count two pixels each: the place (10, 10) becomes pixel (20, 20),
    // and the size 4 becomes 8, up to pixel 27.
    image.setDevicePixelRatio(2);
    {
        RasterCanvas canvas(image);
        const float xforms[] = {1, 0, 10, 10};
        const float rects[] = {0, 0, 4, 4};
        canvas.drawRawAtlas(atlas, xforms, rects, {}, BlendMode::Modulate, std::nullopt, Paint());
    }
    for (int d : {0, 7}) {
        EXPECT_EQ(px(image, 20 + d, 20 + d), 0xFFFFFFFFu) << d;
    }
    EXPECT_EQ(px(image, 19, 24), 0u);
    EXPECT_EQ(px(image, 28, 24), 0u);
}

TEST(AtlasTest, AtlasRunsThatLeaveOutClearEndsDrawTheQuadsOfAVertexBatch) {
    // An atlas leaves out the clear ends of runs along its image's rows or columns: it must lay the very
    // bytes of a vertex batch of the same quads and texture points, which samples every pixel. Images
    // clear round a ring quarter, round a sprite whose inside has a clear hole and in whole rows, placed
    // at whole and sub-pixel places, by quarter and other turns, enlarged and shrunk, over a coloured
    // ground, with over and plus.
    const auto ring = [] {
        QImage q = blank(40, 40);
        for (int y = 0; y < 40; ++y) {
            for (int x = 0; x < 40; ++x) {
                const double d = std::hypot(x + 0.5, y + 0.5);
                // Alpha rises from 0 at radius 18 to its peak at 27.5 and falls back to 0 at 37.
                // The ring's centre is the image's corner, so four quarter turns about one place
                // close the full circle.
                const int a = d < 18 || d > 37 ? 0 : int(255 * std::sin((d - 18) / 19 * std::numbers::pi));
                reinterpret_cast<QRgb*>(q.scanLine(y))[x] = qRgba(a, a * 3 / 4, a / 2, a);
            }
        }
        return q;
    };
    const auto holed = [] {
        QImage q = blank(24, 17);
        for (int y = 0; y < 17; ++y) {
            for (int x = 0; x < 24; ++x) {
                // Rows 3 to 13 are painted in columns 4 to 9 and 15 to 20, so the clear stretch
                // between them lies inside a run and not at its end. Row 8 also has a texel in
                // column 0, which makes its painted part start at the very edge. Rows 0 to 2 and
                // 14 to 16 are wholly clear.
                const bool painted = (y > 2 && y < 14 && x > 3 && x < 21 && !(x > 9 && x < 15)) || (y == 8 && x == 0);
                const int a = painted ? 60 + (x * 11 + y * 7) % 190 : 0;
                reinterpret_cast<QRgb*>(q.scanLine(y))[x] = qRgba(a / 2, a, a / 3, a);
            }
        }
        return q;
    };
    struct Case {
        const char* name;
        QImage image;
        std::vector<RSTransform> places;
    };
    const double r = 1 / 1.5;
    const std::vector<Case> cases = {
        {"ring quarters round a pixel corner", ring(),
         {{1, 0, 48, 48}, {0, 1, 48, 48}, {-1, 0, 48, 48}, {0, -1, 48, 48}}},
        {"ring quarters round a sub-pixel centre", ring(),
         {{1, 0, 47.3, 48.6}, {0, 1, 47.3, 48.6}, {-1, 0, 47.3, 48.6}, {0, -1, 47.3, 48.6}}},
        {"ring quarters shrunk", ring(), {{r, 0, 40.2, 41.7}, {0, r, 40.2, 41.7}, {-r, 0, 40.2, 41.7}, {0, -r, 40.2, 41.7}}},
        {"ring turned a little and enlarged", ring(), {RSTransform::fromComponents(0.3, 1.7, QPointF(0, 0), QPointF(20, 10))}},
        {"holed sprite enlarged and mirrored", holed(), {{2.5, 0, 5.5, 9.25}, {-1.75, 0, 90.5, 50.5}, {0, 2, 60, 2.5}}},
    };
    for (const Case& c : cases) {
        const QRectF whole(0, 0, c.image.width(), c.image.height());
        for (const BlendMode mode : {BlendMode::SrcOver, BlendMode::Plus}) {
            Paint paint;
            paint.antiAlias = false;
            paint.filterQuality = FilterQuality::Low;
            paint.blendMode = mode;
            const Color tint = Color(0xFFFFD27A).withOpacity(0.7);
            std::vector<QPointF> pos;
            std::vector<QPointF> uv;
            std::vector<Color> tints;
            std::vector<QRectF> rects;
            std::vector<quint16> idx;
            for (const RSTransform& place : c.places) {
                // The batch takes its corners from the same transform the atlas is given, so both
                // drawings describe identical quads.
                const QTransform m = place.toQTransform();
                const int base = int(pos.size());
                for (const QPointF& p : {whole.topLeft(), whole.topRight(), whole.bottomRight(), whole.bottomLeft()}) {
                    pos.push_back(m.map(p));
                    uv.push_back(p);
                    tints.push_back(tint);
                }
                // Two triangles per quad, split along the diagonal from top left to bottom right.
                // The second place has base 4 and gives 4, 5, 6 and 4, 6, 7.
                for (int k : {0, 1, 2, 0, 2, 3}) {
                    idx.push_back(quint16(base + k));
                }
                rects.push_back(whole);
            }
            QImage atlas = blank(100, 100, 0xFF203050);
            // Both drawings start from the same ground, so any differing pixel comes from the way
            // it was drawn.
            QImage batch = atlas.copy();
            {
                RasterCanvas canvas(atlas);
                const std::vector<Color> each(c.places.size(), tint);
                canvas.drawAtlas(c.image, c.places, rects, each, BlendMode::Modulate, std::nullopt, paint);
            }
            {
                RasterCanvas canvas(batch);
                Paint textured = paint;
                textured.shader = Shader::image(c.image, TileMode::Clamp, TileMode::Clamp, FilterQuality::Low);
                canvas.drawVertices(Vertices::make(VertexMode::Triangles, pos, uv, tints, idx), BlendMode::Modulate,
                                    textured);
            }
            for (int y = 0; y < 100; ++y) {
                for (int x = 0; x < 100; ++x) {
                    // Compared without a tolerance: the atlas and the batch may differ in which
                    // pixels they skip, but not in a single bit of the result.
                    ASSERT_EQ(px(atlas, x, y), px(batch, x, y)) << c.name << " " << int(mode) << " at " << x << "," << y;
                }
            }
        }
    }
}

TEST(AtlasTest, AnAtlasRedrawnAfterItsPixelsChangeDrawsTheNewPixels) {
    // Atlas shaders are kept per image between draws: a changed image must not draw its old pixels.
    QImage sprite = blank(16, 16, 0xFFFF0000);
    const RSTransform place{1, 0, 2, 2};
    const QRectF rect(0, 0, 16, 16);
    const Color tint = 0xFFFFFFFF;
    Paint paint;
    paint.filterQuality = FilterQuality::Low;
    QImage image = blank(20, 20);
    // The same image object is refilled each time, so a shader kept from the round before would
    // show the previous colour. The last fill is clear, and old pixels would then appear where
    // nothing belongs.
    for (const QRgb colour : {0xFFFF0000u, 0xFF00FF00u, 0x00000000u}) {
        sprite.fill(colour);
        // Clears what the previous round drew; otherwise the clear sprite would leave green behind
        // and the check would fail.
        image.fill(0);
        RasterCanvas canvas(image);
        // Lists of one element, each made as a span from a pointer and a count.
        canvas.drawAtlas(sprite, {&place, 1}, {&rect, 1}, {&tint, 1}, BlendMode::Modulate, std::nullopt, paint);
        canvas.end();
        EXPECT_EQ(px(image, 9, 9), colour);
    }
}

TEST(AtlasTest, RawListsMustMatch) {
    QImage atlas = blank(4, 4, 0xFFFFFFFF);
    const float xforms[] = {1, 0, 0, 0};
    const float rects[] = {0, 0, 4, 4};
    const float shortRects[] = {0, 0, 4};
    QImage image = blank(8, 8);
    {
        RasterCanvas canvas(image);
        // Three values do not make a rectangle, so nothing may be drawn. The second drawing
        // differs only in its complete list, which shows that the list caused the empty result.
        canvas.drawRawAtlas(atlas, xforms, shortRects, {}, BlendMode::Modulate, std::nullopt, Paint());
    }
    EXPECT_EQ(px(image, 1, 1), 0u);
    {
        RasterCanvas canvas(image);
        canvas.drawRawAtlas(atlas, xforms, rects, {}, BlendMode::Modulate, std::nullopt, Paint());
    }
    EXPECT_EQ(px(image, 1, 1), 0xFFFFFFFFu);
    EXPECT_EQ(px(image, 5, 5), 0u);
}

}  // namespace
}  // namespace zt::canvas
