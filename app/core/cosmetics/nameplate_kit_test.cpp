// The nameplate drawing kit: the smooth step either way round, the sampler's points (its last
// interval shorter, a single point for an empty range or a step that would never end), the noises'
// determinism and normalisation, even stops, glows that draw nothing, the pine's paths, the star
// field's survivors, hand-laid meshes against the canvas's triangles and kept glows against drawn ones.

#include "core/cosmetics/nameplate_kit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "core/cosmetics/cosmetic_art.h"
#include "libs/canvas/call_log_canvas.h"
#include "libs/canvas/clip_coverage.h"
#include "libs/canvas/canvas_test_support.h"
#include "libs/canvas/picture.h"
#include "libs/canvas/raster_canvas.h"
#include "libs/canvas/rrect.h"
#include "libs/canvas/vertices.h"

namespace zt::cosmetics {
namespace {

using canvas::CallLogCanvas;

TEST(NameplateKit, SmoothstepRisesOrFalls) {
    EXPECT_EQ(smoothstep(6.2, 2.4, 2.4), 1);
    EXPECT_EQ(smoothstep(6.2, 2.4, -10), 1);
    EXPECT_EQ(smoothstep(6.2, 2.4, 6.2), 0);
    EXPECT_EQ(smoothstep(6.2, 2.4, 9), 0);
    EXPECT_DOUBLE_EQ(smoothstep(0, 1, 0.5), 0.5);
    EXPECT_DOUBLE_EQ(smoothstep(0, 1, 0.25), 0.25 * 0.25 * 2.5);
    EXPECT_EQ(smoothstep(3, 3, 2.9), 0);
    EXPECT_EQ(smoothstep(3, 3, 3), 1);
}

TEST(NameplateKit, CurveSamplesUpToAndIncludingTheEnd) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        const char* name;
        double x0, x1, dx;
        std::vector<double> xs;
    };
    const Case cases[] = {
        {"last interval shorter", 0, 10, 4, {0, 4, 8, 10}},
        {"exact steps", 0, 6, 2, {0, 2, 4, 6}},
        {"empty range", 5, 5, 1, {5}},
        {"reversed range", 8, 2, 1, {2}},
        {"step 0", 0, 10, 0, {10}},
        {"negative step", 0, 10, -1, {10}},
        {"NaN step", 0, 10, nan, {10}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto points = curve([](double x) { return 2 * x + 1; }, c.x0, c.x1, c.dx);
        ASSERT_EQ(points.size(), c.xs.size());
        for (size_t i = 0; i < points.size(); ++i) {
            EXPECT_DOUBLE_EQ(points[i].x(), c.xs[i]);
            EXPECT_DOUBLE_EQ(points[i].y(), 2 * c.xs[i] + 1);
        }
    }
    // dx is added step by step, so the samples drift as sums do.
    const auto tenths = curve([](double) { return 0.0; }, 0, 1, 0.1);
    double x = 0;
    for (size_t i = 0; i + 1 < tenths.size(); ++i, x += 0.1) {
        EXPECT_EQ(tenths[i].x(), x);
    }
}

TEST(NameplateKit, SilhouetteClosesTheProfileDownToTheBase) {
    const canvas::Path path = silhouette({QPointF(0, 5), QPointF(10, 2), QPointF(20, 7)}, 30);
    EXPECT_EQ(path.bounds(), QRectF(0, 2, 20, 28));
    EXPECT_TRUE(silhouette({}, 10).isEmpty());
}

TEST(NameplateKit, NoisesAreDeterministicAndNormalised) {
    EXPECT_EQ(fbm(3, 1.7), fbm(3, 1.7));
    EXPECT_EQ(ridged(3, 1.7), ridged(3, 1.7));
    EXPECT_DOUBLE_EQ(fbm(9, 2.35, 1), noise1(9, 2.35));
    const double second = (0.5 * noise1(9, 2.35) + 0.25 * noise1(9 + 31, 2.35 * 2.07)) / 0.75;
    EXPECT_DOUBLE_EQ(fbm(9, 2.35, 2), second);
    const double n = 2 * noise1(4, 0.8) - 1;
    EXPECT_DOUBLE_EQ(ridged(4, 0.8, 1), (1 - std::abs(n)) * (1 - std::abs(n)));
    for (int i = 0; i < 2000; ++i) {
        const double x = i * 0.173 - 40;
        ASSERT_GE(fbm(11, x), 0);
        ASSERT_LT(fbm(11, x), 1);
        ASSERT_GE(ridged(11, x), 0);
        ASSERT_LE(ridged(11, x), 1);
    }
}

TEST(NameplateKit, EvenStops) {
    EXPECT_EQ(evenStops(2), (std::vector<double>{0, 1}));
    EXPECT_EQ(evenStops(3), (std::vector<double>{0, 0.5, 1}));
    EXPECT_EQ(evenStops(5), (std::vector<double>{0, 0.25, 0.5, 0.75, 1}));
    EXPECT_TRUE(linear(QPointF(0, 0), QPointF(10, 0), {0xFF000000u, 0xFFFFFFFFu})->isValid());
    EXPECT_TRUE(radial(QPointF(0, 0), {0xFF000000u, 0x80FFFFFFu, 0u}, 4)->isValid());
}

TEST(NameplateKit, GlowsDrawNothingWhenInvisibleOrFlat) {
    struct Case {
        const char* name;
        std::function<void(canvas::Canvas&)> draw;
        int circles;
    };
    const Case cases[] = {
        {"alpha 0", [](canvas::Canvas& c) { softGlow(c, QPointF(5, 5), 0x00FFFFFFu, 4); }, 0},
        {"radius 0", [](canvas::Canvas& c) { softGlow(c, QPointF(5, 5), 0xFFFFFFFFu, 0); }, 0},
        {"faint but visible", [](canvas::Canvas& c) { softGlow(c, QPointF(5, 5), 0x01FFFFFFu, 4); }, 1},
        {"ellipse rx 0", [](canvas::Canvas& c) { ellipseGlow(c, QPointF(5, 5), 0xFFFFFFFFu, 0, 3); }, 0},
        {"ellipse ry 0", [](canvas::Canvas& c) { ellipseGlow(c, QPointF(5, 5), 0xFFFFFFFFu, 3, 0); }, 0},
        {"ellipse", [](canvas::Canvas& c) { ellipseGlow(c, QPointF(5, 5), 0xFFFFFFFFu, 6, 3); }, 1},
    };
    for (const Case& c : cases) {
        CallLogCanvas log;
        c.draw(log);
        EXPECT_EQ(log.count(QStringLiteral("drawCircle")), c.circles) << c.name;
        EXPECT_EQ(log.saveCount(), 1) << c.name;
    }
    // A given paint keeps the shader and its own blend.
    canvas::Paint additive;
    additive.blendMode = canvas::BlendMode::Plus;
    CallLogCanvas log;
    softGlow(log, QPointF(0, 0), 0xFFFF8800u, 5, &additive);
    ASSERT_NE(additive.shader, nullptr);
    EXPECT_EQ(log.calls().back().blendMode, canvas::BlendMode::Plus);
    EXPECT_EQ(log.calls().back().bounds, QRectF(-5, -5, 10, 10));
}

TEST(NameplateKit, BlurredDrawsInsideOneBlurLayerGrownByThreeSigmas) {
    CallLogCanvas log;
    blurred(
        log, QRectF(10, 10, 20, 20), [&log] { log.drawCircle(QPointF(20, 20), 4, canvas::Paint()); }, 2, 3,
        canvas::BlendMode::Plus);
    ASSERT_EQ(log.calls().size(), 3u);
    EXPECT_EQ(log.calls()[0].name, u"saveLayer");
    EXPECT_EQ(log.calls()[0].bounds, QRectF(1, 1, 38, 38));
    EXPECT_EQ(log.calls()[0].blendMode, canvas::BlendMode::Plus);
    EXPECT_EQ(log.calls()[1].name, u"drawCircle");
    EXPECT_EQ(log.saveCount(), 1);
}

TEST(NameplateKit, PineDrawsTrunkTiersAndOnlyWithSnowTheCaps) {
    const canvas::Paint green = canvas::Paint::fill(0xFF103020u);
    const canvas::Paint white = canvas::Paint::fill(0xFFFFFFFFu);
    CallLogCanvas bare;
    pine(bare, QPointF(50, 100), 40, green, 7);
    ASSERT_EQ(bare.calls().size(), 2u);
    EXPECT_EQ(bare.calls()[0].name, u"drawRect");
    EXPECT_EQ(bare.calls()[1].name, u"drawPath");
    for (const auto& call : bare.calls()) {
        EXPECT_EQ(call.color, green.color);
    }
    // The top tier's apex is at the full height.
    EXPECT_NEAR(bare.calls()[1].bounds.top(), 60, 1e-9);
    CallLogCanvas snowy;
    pine(snowy, QPointF(50, 100), 40, green, 7, &white);
    ASSERT_EQ(snowy.calls().size(), 3u);
    EXPECT_EQ(snowy.calls()[2].color, white.color);
}

TEST(NameplateKit, StarfieldKeepsStarsAwayFromTheAvoidedArea) {
    const QRectF area(0, 0, 300, 60);
    const QRectF avoid(224, 6, 76, 48);
    auto stars = [&](int count, const std::function<double(QPointF)>& where) {
        CallLogCanvas log;
        starfield(log, area, avoid, count, 40, 1, 0.015, where);
        return log.named(QStringLiteral("drawCircle"));
    };
    EXPECT_TRUE(stars(0, {}).empty());
    EXPECT_TRUE(stars(200, [](QPointF) { return -0.1; }).empty());
    // With every star allowed, exactly those outside the avoided area grown by 2 px remain (a glow
    // is a circle too, drawn with a shader).
    int outside = 0;
    for (int i = 0; i < 200; ++i) {
        const QPointF p(300 * hash01(40, i), 60 * hash01(41, i));
        const bool inside = p.x() >= 222 && p.x() < 302 && p.y() >= 4 && p.y() < 56;
        outside += inside ? 0 : 1;
    }
    int plain = 0;
    for (const auto& call : stars(200, [](QPointF) { return 1.0; })) {
        plain += call.shader ? 0 : 1;
        EXPECT_FALSE(QRectF(222, 4, 80, 52).contains(call.bounds.center()));
    }
    EXPECT_EQ(plain, outside);
    int noWhere = 0;
    for (const auto& call : stars(200, {})) {
        noWhere += call.shader ? 0 : 1;
    }
    EXPECT_EQ(noWhere, outside);
}

// Meshes laid by hand cover the pixels the canvas's triangles cover, each once (an opaque sprite lays
// all or nothing), and sample within 2/255 of them: triangles with edges along rows and through pixel
// centres, a sliver, either winding, two meshes laid over each other, parts past the canvas, texels at
// and past the sprite's last column, at scales 1, 1.5 and 2 and part-pixel places (where the sprite's
// rows fall between the canvas's and two rows are mixed). Over a sprite with clear stretches (whole
// blocks of columns and rows, which are passed over, beside faint texels) the samples are as close. A
// mesh of hundreds of triangles folded over itself shows its later triangles over its earlier ones.
// Laid eight pixels at a time or four, the bytes are the same.
TEST(NameplateKit, MeshesLaidByHandCoverWhatTheCanvasTrianglesCover) {
    QImage opaque(41, 30, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < opaque.height(); ++y) {
        for (int x = 0; x < opaque.width(); ++x) {
            opaque.setPixel(
                x, y,
                qRgb((37 * x + 11 * y) % 256, (5 * x * y) % 256, x == opaque.width() - 1 ? 255 : 9 * y));
        }
    }
    QImage holed = opaque;
    for (int y = 0; y < holed.height(); ++y) {
        for (int x = 0; x < holed.width(); ++x) {
            const bool clear = (x >= 16 && x < 32 && y < 6) || (y >= 8 && y < 11) || x < 3;
            const bool faint = x == 15 || x == 32 || y == 11 || y == 7 || (x + y) % 7 == 0;
            holed.setPixel(x, y,
                           clear   ? 0u
                           : faint ? qPremultiply(qRgba(200, 90, 40, 60))
                                   : opaque.pixel(x, y));
        }
    }
    struct Mesh {
        std::vector<QPointF> positions;
        std::vector<quint16> indices;
        size_t shiftedFrom = std::numeric_limits<size_t>::max();  // vertices sampling 7 texels further
    };
    // A grid of two rows of quads whose upper rows lean, as swaying grass does.
    Mesh grid;
    for (int j = 0; j <= 3; ++j) {
        for (int k = 0; k <= 2; ++k) {
            grid.positions.emplace_back(2 + 6.5 * j + (2 - k) * 0.9 * std::sin(j + 1.0), 1 + 5.25 * k);
        }
    }
    for (int j = 0; j < 3; ++j) {
        for (int k = 0; k < 2; ++k) {
            const auto v = quint16(3 * j + k);
            grid.indices.insert(grid.indices.end(), {v, quint16(v + 3), quint16(v + 1), quint16(v + 1),
                                                     quint16(v + 3), quint16(v + 4)});
        }
    }
    const Mesh shapes = {{{2.5, 2.5},
                          {12.5, 2.5},
                          {7.5, 12.5},  // flat top through pixel centres
                          {14, 12.5},
                          {24, 12.5},
                          {19, 2.5},  // flat bottom
                          {0.2, 13.5},
                          {26.7, 14},
                          {0.4, 14.6},  // a sliver
                          {25, 1},
                          {21, 9},
                          {29, 6},  // wound the other way
                          {-6, 4},
                          {8, 16},
                          {40, 10}},  // past both sides of the canvas
                         {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14}};
    // A mesh of many narrow columns, folded over itself: a second copy, half a column across, comes
    // after the first in the mesh's order and lies over it, so a pixel under both shows the second.
    Mesh folded;
    for (int copy = 0; copy < 2; ++copy) {
        const auto base = quint16(folded.positions.size());
        if (copy == 1) {
            folded.shiftedFrom = base;
        }
        for (int j = 0; j <= 30; ++j) {
            for (int k = 0; k <= 3; ++k) {
                folded.positions.emplace_back(1 + 0.5 * copy + j + (3 - k) * 0.3 * std::sin(0.7 * j),
                                              1 + 5 * k);
            }
        }
        for (int j = 0; j < 30; ++j) {
            for (int k = 0; k < 3; ++k) {
                const auto v = quint16(base + 4 * j + k);
                folded.indices.insert(folded.indices.end(), {v, quint16(v + 4), quint16(v + 1),
                                                             quint16(v + 1), quint16(v + 4), quint16(v + 5)});
            }
        }
    }
    struct Case {
        double scale;
        QPointF place;
        std::vector<Mesh> meshes;  // laid in one go, the later over the earlier
        const QImage* sprite;
    };
    const Case cases[] = {{1, {0, 0}, {grid}, &opaque},
                          {2, {0, 0}, {grid, shapes}, &opaque},
                          {1.5, {0.25, 0}, {shapes}, &opaque},
                          {2, {0.3, 0.4}, {grid}, &opaque},
                          {1, {0.5, 0.5}, {shapes, grid}, &opaque},
                          {1, {0, 0}, {grid, shapes}, &holed},
                          {2, {0, 0}, {shapes, grid}, &holed},
                          {1.5, {0.25, 0.6}, {shapes, grid}, &holed},
                          {1, {0, 0}, {folded}, &opaque},
                          {2, {0.3, 0.4}, {folded}, &holed}};
    // Beyond the canvas on every side, so only the canvas's edges cut the meshes.
    const QRectF area(-2, -2, 40, 24);
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "scale " << c.scale << " at " << c.place.x() << ","
                                          << c.place.y() << (c.sprite == &holed ? " holed" : ""));
        const QImage& sprite = *c.sprite;
        const auto textureOf = [&](const Mesh& mesh) {
            // Across, the sprite is stretched and runs past its last column; down, its rows follow the
            // canvas's.
            std::vector<QPointF> texture;
            for (size_t i = 0; i < mesh.positions.size(); ++i) {
                const QPointF& p = mesh.positions[i];
                texture.emplace_back(1.45 * c.scale * p.x() - 3 + (i >= mesh.shiftedFrom ? 7 : 0),
                                     c.scale * p.y());
            }
            return texture;
        };
        const auto onCanvas = [&](bool byHand) {
            QImage image =
                canvas::testing::blank(int(std::ceil(32 * c.scale)) + 2, int(std::ceil(18 * c.scale)) + 2);
            canvas::RasterCanvas canvas(image);
            canvas.translate(c.place.x(), c.place.y());
            canvas.scale(c.scale);
            RowMeshPixels meshes;
            if (byHand) {
                EXPECT_TRUE(meshes.begin(canvas, area));
                for (const Mesh& mesh : c.meshes) {
                    EXPECT_TRUE(meshes.add(sprite, mesh.positions, textureOf(mesh), mesh.indices));
                }
                meshes.lay(canvas, canvas::Paint());
            } else {
                canvas::Paint paint;
                paint.shader = canvas::Shader::image(sprite);
                for (const Mesh& mesh : c.meshes) {
                    canvas.drawVertices(canvas::Vertices::make(canvas::VertexMode::Triangles, mesh.positions,
                                                               textureOf(mesh), {}, mesh.indices),
                                        canvas::BlendMode::SrcOver, paint);
                }
            }
            canvas.end();
            return image;
        };
        const QImage laid = onCanvas(true);
        const QImage drawn = onCanvas(false);
        EXPECT_LE(canvas::testing::maxDifference(laid, drawn), 2);
        // Eight pixels at a time (where the processor has the lanes for it) lays the bytes of four.
        RowMeshPixels::layFourAtATime(true);
        const QImage four = onCanvas(true);
        RowMeshPixels::layFourAtATime(false);
        EXPECT_EQ(canvas::testing::maxDifference(laid, four), 0);
        if (c.sprite == &holed) {
            continue;
        }
        int covered = 0;
        for (int y = 0; y < laid.height(); ++y) {
            for (int x = 0; x < laid.width(); ++x) {
                const int alpha = qAlpha(laid.pixel(x, y));
                ASSERT_EQ(alpha, qAlpha(drawn.pixel(x, y))) << x << "," << y;
                covered += alpha == 255 ? 1 : 0;
            }
        }
        EXPECT_GT(covered, 150);
    }
}

// A grid whose rows of vertices share a height and whose texture rows follow the canvas's, laid a row
// at a time, lays the pixels its triangles lay and within a rounding step of their samples: over a
// sprite with clear stretches, one clear at its left and right ends on some rows (rows whose first
// and last cells lay nothing) and one laid opaque, at whole and part scales and part-pixel places, with
// texels past the sprite's sides and the grid past the canvas's left edge. Meshes of any other shape
// are left to the triangles.
TEST(NameplateKit, AGridLaidRowByRowLaysWhatItsTrianglesLay) {
    QImage opaque(48, 30, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < opaque.height(); ++y) {
        for (int x = 0; x < opaque.width(); ++x) {
            opaque.setPixel(x, y, qRgb((37 * x + 11 * y) % 256, (5 * x * y) % 256, 9 * y % 256));
        }
    }
    QImage holed = opaque;
    for (int y = 0; y < holed.height(); ++y) {
        for (int x = 0; x < holed.width(); ++x) {
            const bool clear = (x >= 16 && x < 32 && y < 9) || (y >= 14 && y < 17) || x < 4;
            const bool faint = x == 15 || x == 32 || y == 17 || (x + y) % 7 == 0;
            holed.setPixel(x, y,
                           clear   ? 0u
                           : faint ? qPremultiply(qRgba(200, 90, 40, 60))
                                   : opaque.pixel(x, y));
        }
    }
    QImage ends = opaque;
    for (int y = 0; y < ends.height(); ++y) {
        for (int x = 0; x < ends.width(); ++x) {
            if ((y < 12 && x < 22) || (y >= 20 && x >= 30) || (y >= 8 && y < 11 && x >= 40)) {
                ends.setPixel(x, y, 0u);
            }
        }
    }
    // Columns 5.5 apart over five rows of vertices, the upper rows swaying each column its own way.
    constexpr int kColumns = 6;
    constexpr int kRows = 4;
    const auto gridAt = [](double sway) {
        std::vector<QPointF> positions;
        for (int j = 0; j <= kColumns; ++j) {
            for (int k = 0; k <= kRows; ++k) {
                const double lean = (kRows - k) / double(kRows);
                positions.emplace_back(-1.5 + 5.5 * j + sway * lean * lean * std::sin(1.7 * j + 0.4),
                                       0.75 + 4.1 * k);
            }
        }
        return positions;
    };
    std::vector<quint16> indices;
    for (int j = 0; j < kColumns; ++j) {
        for (int k = 0; k < kRows; ++k) {
            const auto v = quint16((kRows + 1) * j + k);
            indices.insert(indices.end(), {v, quint16(v + kRows + 1), quint16(v + 1), quint16(v + 1),
                                           quint16(v + kRows + 1), quint16(v + kRows + 2)});
        }
    }
    struct Case {
        double scale;
        QPointF place;
        double sway;
    };
    const Case cases[] = {{1, {0, 0}, 1.3},        {2, {0, 0}, 2.1},      {1.25, {0.3, 0.4}, 1.7},
                          {1.5, {0.25, 0.6}, 0.9}, {2, {0.5, 0.5}, -2.4}, {1, {0.7, 0.1}, 2.75}};
    const QRectF area(-4, -2, 40, 24);
    for (const Case& c : cases) {
        for (const QImage* sprite : {&opaque, &holed, &ends}) {
            SCOPED_TRACE(::testing::Message()
                         << "scale " << c.scale << " at " << c.place.x() << "," << c.place.y() << " sway "
                         << c.sway << (sprite == &holed ? " holed" : sprite == &ends ? " clear ends" : ""));
            const std::vector<QPointF> positions = gridAt(c.sway);
            // Across, the sprite is stretched and runs past both its sides; down, its rows follow the
            // canvas's.
            std::vector<QPointF> texture;
            for (int j = 0; j <= kColumns; ++j) {
                for (int k = 0; k <= kRows; ++k) {
                    texture.emplace_back(1.3 * c.scale * (-1.5 + 5.5 * j) + 1, c.scale * (0.75 + 4.1 * k));
                }
            }
            const auto laid = [&](bool rows) {
                QImage image = canvas::testing::blank(int(std::ceil(32 * c.scale)) + 2,
                                                      int(std::ceil(18 * c.scale)) + 2);
                canvas::RasterCanvas canvas(image);
                canvas.translate(c.place.x(), c.place.y());
                canvas.scale(c.scale);
                RowMeshPixels meshes;
                EXPECT_TRUE(meshes.begin(canvas, area));
                EXPECT_TRUE(rows ? meshes.addGrid(*sprite, positions, texture, kColumns, kRows)
                                 : meshes.add(*sprite, positions, texture, indices));
                meshes.lay(canvas, canvas::Paint());
                canvas.end();
                return image;
            };
            const QImage byRows = laid(true);
            const QImage byTriangles = laid(false);
            EXPECT_LE(canvas::testing::maxDifference(byRows, byTriangles), 1);
            // Rows whose crossings are found four lines at a time (where the processor has the lanes
            // for it) lay the bytes of one at a time.
            RowMeshPixels::layFourAtATime(true);
            const QImage oneLineAtATime = laid(true);
            RowMeshPixels::layFourAtATime(false);
            EXPECT_EQ(canvas::testing::maxDifference(byRows, oneLineAtATime), 0);
            if (sprite != &opaque) {
                continue;
            }
            // Over the opaque sprite, the very pixels.
            int covered = 0;
            for (int y = 0; y < byRows.height(); ++y) {
                for (int x = 0; x < byRows.width(); ++x) {
                    ASSERT_EQ(qAlpha(byRows.pixel(x, y)), qAlpha(byTriangles.pixel(x, y))) << x << "," << y;
                    covered += qAlpha(byRows.pixel(x, y)) == 255 ? 1 : 0;
                }
            }
            EXPECT_GT(covered, 300);
        }
    }
    // Not such a grid: a vertex off its row's height, texture rows that do not follow the canvas's,
    // columns out of order, fewer vertices than the grid has.
    QImage image = canvas::testing::blank(40, 24);
    canvas::RasterCanvas canvas(image);
    RowMeshPixels meshes;
    ASSERT_TRUE(meshes.begin(canvas, area));
    const std::vector<QPointF> grid = gridAt(1);
    std::vector<QPointF> texture(grid.size());
    for (size_t i = 0; i < grid.size(); ++i) {
        texture[i] = {grid[i].x() + 3, grid[i].y()};
    }
    std::vector<QPointF> offRow = grid;
    offRow[7].ry() += 0.1;
    std::vector<QPointF> stretched = texture;
    for (QPointF& p : stretched) {
        p.ry() *= 1.5;
    }
    std::vector<QPointF> crossed = grid;
    std::swap(crossed[6], crossed[11]);
    EXPECT_FALSE(meshes.addGrid(opaque, offRow, texture, kColumns, kRows));
    EXPECT_FALSE(meshes.addGrid(opaque, grid, stretched, kColumns, kRows));
    EXPECT_FALSE(meshes.addGrid(opaque, crossed, texture, kColumns, kRows));
    EXPECT_FALSE(meshes.addGrid(opaque, grid, texture, kColumns + 1, kRows));
    meshes.lay(canvas, canvas::Paint());
    canvas.end();
    EXPECT_EQ(canvas::testing::maxDifference(image, canvas::testing::blank(40, 24)), 0);
}

// A grid laid straight onto a canvas under a rounded clip, a row at a time, lays the bytes of laying its
// image through the clip: over a patterned ground, at whole and part scales and places, with the
// grid reaching past the clip and the canvas on every side, eight or four pixels at a time, and where
// another mesh waits to be laid (both are then laid as one image).
TEST(NameplateKit, AGridLaidStraightThroughTheClipLaysWhatItsImageLays) {
    QImage sprite(96, 48, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < sprite.height(); ++y) {
        for (int x = 0; x < sprite.width(); ++x) {
            const bool clear = (x >= 30 && x < 50 && y < 20) || (x + 2 * y) % 23 < 3;
            const int a = (x * 11 + y * 5) % 3 == 0 ? 255 : 40 + (x * y) % 200;
            sprite.setPixel(x, y, clear ? 0u : qPremultiply(qRgba((7 * x) % 256, (3 * y) % 256, 120, a)));
        }
    }
    QImage ground(82, 56, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < ground.height(); ++y) {
        for (int x = 0; x < ground.width(); ++x) {
            ground.setPixel(x, y, qRgb((5 * x + 3 * y) % 256, (x * y) % 256, (9 * y) % 256));
        }
    }
    constexpr int kColumns = 7;
    constexpr int kRows = 4;
    struct Case {
        double scale;
        QPointF place;
        double sway;
    };
    const Case cases[] = {{1, {0, 0}, 1.4}, {2, {0, 0}, -2.2}, {2, {0.5, 0.25}, 1.9}, {1.5, {0.3, 0.6}, 2.6}};
    for (const Case& c : cases) {
        std::vector<QPointF> positions;
        std::vector<QPointF> texture;
        for (int j = 0; j <= kColumns; ++j) {
            for (int k = 0; k <= kRows; ++k) {
                const double lean = (kRows - k) / double(kRows);
                const double x = -3 + 6.5 * j;
                const double y = -1.5 + 7.5 * k;
                positions.emplace_back(x + c.sway * lean * lean * std::sin(1.9 * j + 0.3), y);
                texture.emplace_back(c.scale * x + 2, c.scale * y);
            }
        }
        std::vector<QPointF> pending = {{2, 2}, {14, 3}, {6, 12}};
        std::vector<QPointF> pendingTexture = {{4, 4}, {28, 6}, {12, 24}};
        for (const bool withPending : {false, true}) {
            SCOPED_TRACE(::testing::Message() << "scale " << c.scale << " at " << c.place.x() << ","
                                              << c.place.y() << " sway " << c.sway
                                              << (withPending ? " after another mesh" : ""));
            const auto laid = [&](bool straight) {
                QImage image = ground.copy();
                canvas::RasterCanvas canvas(image);
                canvas.translate(c.place.x(), c.place.y());
                canvas.scale(c.scale);
                canvas.clipRRect(canvas::RRect::fromRectAndRadius(QRectF(1.3, 0.6, 36.2, 24.1), 7.5),
                                 canvas::ClipOp::Intersect, true);
                RowMeshPixels meshes;
                EXPECT_TRUE(meshes.begin(canvas, QRectF(-6, -4, 60, 36)));
                if (withPending) {
                    EXPECT_TRUE(meshes.add(sprite, pending, pendingTexture, {0, 1, 2}));
                }
                if (straight) {
                    EXPECT_TRUE(meshes.layGrid(canvas, canvas::Paint(), sprite, positions, texture, kColumns, kRows));
                } else {
                    EXPECT_TRUE(meshes.addGrid(sprite, positions, texture, kColumns, kRows));
                    meshes.lay(canvas, canvas::Paint());
                }
                canvas.end();
                return image;
            };
            const canvas::ClipCoverage::Use use = canvas::ClipCoverage::setUse(canvas::ClipCoverage::Use::Always);
            const quint64 before = canvas::ClipCoverage::laid();
            const QImage straight = laid(true);
            EXPECT_GT(canvas::ClipCoverage::laid(), before);
            RowMeshPixels::layFourAtATime(true);
            const QImage four = laid(true);
            RowMeshPixels::layFourAtATime(false);
            canvas::ClipCoverage::setUse(use);
            const QImage throughImage = laid(false);
            EXPECT_TRUE(canvas::testing::sameBytes(straight, throughImage));
            EXPECT_TRUE(canvas::testing::sameBytes(four, throughImage));
            EXPECT_FALSE(canvas::testing::sameBytes(throughImage, ground));
        }
    }
}

// One object laying grid after grid, as a plate's layers take turns frame after frame, lays the bytes
// a new object lays for each: what it keeps of a grid is not taken for another whose sprite, texture
// points or rows differ, nor for its sprite once that is drawn on.
TEST(NameplateKit, AGridKeptFromFrameToFrameLaysWhatANewOneLays) {
    constexpr int kColumns = 5;
    constexpr int kRows = 4;
    // Clear above its middle over 32 texels from `hole`, and across three rows lower down.
    const auto spriteWith = [](int hole) {
        QImage sprite(64, 26, QImage::Format_ARGB32_Premultiplied);
        for (int y = 0; y < sprite.height(); ++y) {
            for (int x = 0; x < sprite.width(); ++x) {
                const bool clear = (x >= hole && x < hole + 32 && y < 10) || (y >= 15 && y < 18);
                sprite.setPixel(x, y, clear ? 0u : qRgb((29 * x + 7 * y) % 256, (3 * x * y) % 256, 11 * y % 256));
            }
        }
        return sprite;
    };
    QImage left = spriteWith(0);
    const QImage right = spriteWith(32);
    struct Frame {
        const QImage* sprite;
        double sway;
        double shift;  // of the texture points across
        double top;    // of the grid's rows
    };
    const Frame frames[] = {{&left, 1.2, 0, 0.5},  {&right, 1.2, 0, 0.5},  {&left, -1.8, 0, 0.5},
                            {&right, 2.3, 0, 0.5}, {&left, 0.4, 6, 0.5},   {&left, 0.4, 6, 2.25},
                            {&right, 1.1, 3, 1.5}, {&left, -0.7, 0, 0.5},  {&right, 0.9, 6, 2.25},
                            {&left, 1.6, 0, 0.5},  {&right, -1.3, 0, 0.5}, {&left, 1.6, 0, 0.5}};
    const QRectF area(-4, -2, 34, 24);
    const auto frameOn = [&](RowMeshPixels& meshes, const Frame& f) {
        std::vector<QPointF> positions;
        std::vector<QPointF> texture;
        for (int j = 0; j <= kColumns; ++j) {
            for (int k = 0; k <= kRows; ++k) {
                const double lean = (kRows - k) / double(kRows);
                const double x = -1 + 6 * j;
                const double y = f.top + 3.9 * k;
                positions.emplace_back(x + f.sway * lean * lean * std::cos(1.3 * j), y);
                texture.emplace_back(2 * x + f.shift, 2 * y);
            }
        }
        QImage image = canvas::testing::blank(62, 42);
        canvas::RasterCanvas canvas(image);
        canvas.scale(2);
        EXPECT_TRUE(meshes.begin(canvas, area));
        EXPECT_TRUE(meshes.addGrid(*f.sprite, positions, texture, kColumns, kRows));
        meshes.lay(canvas, canvas::Paint());
        canvas.end();
        return image;
    };
    RowMeshPixels kept;
    for (size_t i = 0; i < std::size(frames); ++i) {
        SCOPED_TRACE(::testing::Message() << "frame " << i);
        if (i == 9) {
            // Drawn on where the kept grids found it clear.
            for (int y = 0; y < 10; ++y) {
                for (int x = 2; x < 14; ++x) {
                    left.setPixel(x, y, qRgb(200, 40, 90));
                }
            }
        }
        RowMeshPixels fresh;
        const QImage expected = frameOn(fresh, frames[i]);
        EXPECT_EQ(canvas::testing::maxDifference(frameOn(kept, frames[i]), expected), 0);
    }
}

// A glow kept on pixels and laid at a frame's opacity: at full opacity within a rounding step of
// drawing it on the canvas where it stands still (at sub-pixel places, scales and past the canvas's
// edge), within a few 255ths where it slides to the nearest of four places across a pixel; laid
// through the canvas's rounded clip; a kept one moved through every case lays what a fresh one lays;
// nothing on a recording.
TEST(NameplateKit, FadingPixelsLayTheGlowAsDrawnAtItsOpacity) {
    struct Case {
        double scale;
        QPointF place;   // device pixels
        QPointF centre;  // units
        double opacity;
        int phases;
        int tolerance;
    };
    // The engine shades a glow drawn at an opacity below 1 from a ramp made at that opacity, which
    // strays from the opaque ramp's pixels laid at it by up to 9/255 in this bright, steep glow (the
    // plates' glows, softer and dimmer, stay within 3/255 of drawing them).
    const Case cases[] = {
        {1, {0, 0}, {20, 12}, 1.0, 0, 1},         {2, {0.5, 0.25}, {20.3, 11.7}, 0.35, 0, 10},
        {1.5, {0.3, 0}, {6, 20}, 0.2, 0, 8},      {2, {0, 0}, {20.13, 12}, 0.24, 4, 9},
        {2, {0, 0}, {21.38, 12}, 0.24, 4, 9},     {1, {0.25, 0}, {19.9, 12.2}, 0.12, 4, 4},
        {1, {0.25, 0}, {33.05, 12.2}, 1.0, 4, 6}, {2, {0, 0}, {21.38, 12}, 1.0, 4, 2}};
    const QRectF within(0, 0, 40, 24);
    const double turn = 0.42;
    const double rx = 5;
    const double ry = 14;
    const QSizeF reach(std::hypot(rx * std::cos(turn), ry * std::sin(turn)),
                       std::hypot(rx * std::sin(turn), ry * std::cos(turn)));
    FadingPixels kept[2];  // still, sliding
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "scale " << c.scale << " centre " << c.centre.x() << ","
                                          << c.centre.y() << " phases " << c.phases);
        canvas::Paint light = lightPaint();
        const auto glow = [&](canvas::Canvas& on, canvas::Color colour) {
            on.rotate(turn);
            ellipseGlow(on, QPointF(), colour, rx, ry, &light);
        };
        const auto onCanvas = [&](FadingPixels* fading) {
            QImage image = canvas::testing::blank(int(std::ceil(40 * c.scale)) + 2,
                                                  int(std::ceil(24 * c.scale)) + 2, 0xFF203040u);
            canvas::RasterCanvas canvas(image);
            canvas.translate(c.place.x(), c.place.y());
            canvas.scale(c.scale);
            canvas.clipRRect(canvas::RRect::fromRectAndRadius(within, 6), canvas::ClipOp::Intersect, true);
            if (fading != nullptr) {
                EXPECT_TRUE(fading->lay(canvas, c.centre, reach, within, c.opacity, canvas::BlendMode::Plus,
                                        c.phases,
                                        [&](canvas::Canvas& on) { glow(on, canvas::Color(0xFF96F0E6u)); }));
            } else {
                canvas.save();
                canvas.translate(c.centre.x(), c.centre.y());
                glow(canvas, canvas::Color(0xFF96F0E6u).withOpacity(c.opacity));
                canvas.restore();
            }
            canvas.end();
            return image;
        };
        FadingPixels fresh;
        const QImage laid = onCanvas(&kept[c.phases > 0 ? 1 : 0]);
        EXPECT_TRUE(canvas::testing::sameBytes(laid, onCanvas(&fresh)));
        EXPECT_GT(fresh.bytes(), 0);
        const QImage drawn = onCanvas(nullptr);
        EXPECT_LE(canvas::testing::maxDifference(laid, drawn), c.tolerance);
        EXPECT_GT(canvas::testing::maxDifference(
                      drawn, canvas::testing::blank(drawn.width(), drawn.height(), 0xFF203040u)),
                  20);  // the glow shows
    }
    canvas::PictureRecorder recorder;
    FadingPixels none;
    EXPECT_FALSE(none.lay(recorder.beginRecording(), QPointF(20, 12), reach, within, 1,
                          canvas::BlendMode::Plus, 0, [](canvas::Canvas&) {}));
}

// A blurred band sliding past the edges of `within`, laid from its kept uncut places but for the
// blur's reach next to an edge that cuts it: what the drawing makes on pixels cut at that column (a
// place without phases), within the rounding of the nearest eighth of a pixel, at whole and
// fractional scales and sub-pixel places, cut on the left and on the right, on a clear and a
// coloured ground; a kept one moved through every case lays what a fresh one lays; nothing without
// phases or where `within` leaves no room for the strips.
TEST(NameplateKit, FadingPixelsLayACutDrawingAsDrawnOnCutPixels) {
    struct Case {
        double scale;
        QPointF place;   // device pixels
        double centreX;  // units
        QRgb ground;
    };
    const Case cases[] = {
        {2, {0, 0}, 6, 0},          {2, {0, 0}, 113, 0xFF203040u},     {1, {0, 0}, 3.4, 0xFF203040u},
        {1.25, {0.3, 0.6}, 9.7, 0}, {1.25, {0.3, 0.6}, 111.2, 0},      {2, {0.5, 0.25}, 60, 0xFF203040u},
        {1.5, {0.7, 0}, -20, 0},    {1, {0.4, 0}, 107.9, 0xFF203040u},
    };
    const QRectF within(0, 0, 120, 24);
    const double sigma = 3;
    const QSizeF reach(25 + 3 * sigma + 2, 3 + 3 * sigma + 2);
    const auto band = [&](canvas::Canvas& on) {
        blurred(
            on, QRectF(-25, -3, 50, 6),
            [&] {
                on.drawOval(QRectF(-25, -3, 50, 6), paintOf(0x90C8D4F0u));
                on.drawOval(QRectF(-12, -2, 30, 4), paintOf(0x60F0C8A0u));
            },
            sigma);
    };
    FadingPixels kept;
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "scale " << c.scale << " centre " << c.centreX << " +"
                                          << c.place.x() << "," << c.place.y() << " ground " << c.ground);
        const QPointF centre(c.centreX, 13);
        const auto onCanvas = [&](const std::function<void(canvas::Canvas&)>& lay) {
            QImage image = canvas::testing::blank(int(std::ceil(120 * c.scale)) + 2,
                                                  int(std::ceil(24 * c.scale)) + 2, c.ground);
            canvas::RasterCanvas canvas(image);
            canvas.translate(c.place.x(), c.place.y());
            canvas.scale(c.scale);
            lay(canvas);
            canvas.end();
            return image;
        };
        FadingPixels fresh;
        FadingPixels cut;
        FadingPixels whole;
        const auto cutLaid = [&](FadingPixels& f) {
            return onCanvas([&](canvas::Canvas& on) {
                EXPECT_TRUE(
                    f.layCut(on, centre, reach, within, 3 * sigma, 1, canvas::BlendMode::SrcOver, 8, band));
            });
        };
        const QImage laid = cutLaid(kept);
        EXPECT_TRUE(canvas::testing::sameBytes(laid, cutLaid(fresh)));
        const QImage drawn = onCanvas([&](canvas::Canvas& on) {
            EXPECT_TRUE(cut.lay(on, centre, reach, within, 1, canvas::BlendMode::SrcOver, 0, band));
        });
        EXPECT_LE(canvas::testing::maxDifference(laid, drawn), 2);
        const QImage uncut = onCanvas([&](canvas::Canvas& on) {
            EXPECT_TRUE(whole.lay(on, centre, reach, within, 1, canvas::BlendMode::SrcOver, 8, band));
        });
        const bool edge = c.centreX - 25 < 0 || c.centreX + 25 > 120;       // the ovals cross it
        EXPECT_EQ(canvas::testing::maxDifference(uncut, drawn) > 8, edge);  // the cut shows at an edge
    }
    const auto none = [&](const QRectF& narrow, int phases) {
        QImage image = canvas::testing::blank(80, 40);
        canvas::RasterCanvas canvas(image);
        FadingPixels f;
        return f.layCut(canvas, QPointF(0, 12), reach, narrow, 3 * sigma, 1, canvas::BlendMode::SrcOver,
                        phases, band);
    };
    EXPECT_FALSE(none(within, 0));
    EXPECT_FALSE(none(QRectF(0, 0, 30, 24), 8));
    canvas::PictureRecorder recorder;
    FadingPixels onRecording;
    EXPECT_FALSE(onRecording.layCut(recorder.beginRecording(), QPointF(6, 13), reach, within, 3 * sigma, 1,
                                    canvas::BlendMode::SrcOver, 8, band));
}

// Faint glows laid by hand, whose outer ramp rounds away at their opacity, against the same glows
// drawn on the canvas: round and stretched, at sub-pixel centres and whole and fractional scales, source-over
// on a coloured ground and added on a clear one. Every pixel the drawing lights by more than a rounding
// step is lit, and none is more than two rounding steps off.
TEST(NameplateKit, FaintGlowsLaidByHandLightWhatDrawingThemLights) {
    struct Case {
        double scale;
        QPointF centre;
        double rx;
        double ry;
    };
    // The last two are thin: much of their few rows lies within a pixel of the rim.
    const Case places[] = {{1, {20, 12}, 9, 9},
                           {1.25, {19.6, 12.3}, 14, 8},
                           {2, {20.25, 11.5}, 7, 11},
                           {1.25, {20.3, 12.1}, 15, 1.9},
                           {2, {19.8, 11.7}, 2.2, 9}};
    const double opacities[] = {0.6, 0.1, 0.03, 0.012, 0.006};
    for (const canvas::BlendMode mode : {canvas::BlendMode::SrcOver, canvas::BlendMode::Plus}) {
        const QRgb ground = mode == canvas::BlendMode::Plus ? 0u : 0xFF203040u;
        for (const Case& c : places) {
            for (const double opacity : opacities) {
                SCOPED_TRACE(::testing::Message()
                             << "scale " << c.scale << " radii " << c.rx << "," << c.ry << " opacity "
                             << opacity << " plus " << (mode == canvas::BlendMode::Plus));
                const auto paint = [&](bool byHand) {
                    QImage image = canvas::testing::blank(int(std::ceil(40 * c.scale)),
                                                          int(std::ceil(24 * c.scale)), ground);
                    canvas::RasterCanvas canvas(image);
                    canvas.scale(c.scale);
                    GlowPixels glows;
                    canvas::Paint paint;
                    paint.blendMode = mode;
                    if (byHand) {
                        EXPECT_TRUE(glows.begin(canvas, QSizeF(40, 24), mode));
                        glows.addSoft(c.centre, 0xFFFFC890u, c.rx, c.ry, opacity);
                        glows.lay(canvas);
                    } else {
                        paint.color = canvas::Color(0xFFFFFFFFu).withOpacity(opacity);
                        ellipseGlow(canvas, c.centre, 0xFFFFC890u, c.rx, c.ry, &paint);
                    }
                    canvas.end();
                    return image;
                };
                const QImage laid = paint(true);
                const QImage drawn = paint(false);
                EXPECT_LE(canvas::testing::maxDifference(laid, drawn), 2);
                const QImage bare = canvas::testing::blank(laid.width(), laid.height(), ground);
                int lit = 0;
                int missed = 0;
                for (int y = 0; y < drawn.height(); ++y) {
                    for (int x = 0; x < drawn.width(); ++x) {
                        const QImage d = drawn.copy(x, y, 1, 1);
                        if (canvas::testing::maxDifference(d, bare.copy(x, y, 1, 1)) > 1) {
                            ++lit;
                            missed += canvas::testing::maxDifference(laid.copy(x, y, 1, 1),
                                                                     bare.copy(x, y, 1, 1)) == 0;
                        }
                    }
                }
                EXPECT_EQ(missed, 0) << "of " << lit;
            }
        }
    }
}

// Glows that stand still, laid frame after frame from their kept pixels, against the same glows added
// afresh: byte for byte, through opacities that shrink their ramp, pass 1 or come back brighter than
// when they were first kept, round and thin, overlapping, at sub-pixel centres and whole and
// fractional scales, over and added; on a new scale the kept pixels are remade, and past the number
// kept the oldest make room.
TEST(NameplateKit, StillGlowsLayTheBytesOfGlowsAddedAfresh) {
    struct Glow {
        QPointF centre;
        double rx;
        double ry;
    };
    const Glow glows[] = {{{20, 12}, 9, 9},
                          {{19.6, 12.3}, 14, 8},
                          {{23.3, 11.1}, 15, 1.9},
                          {{12.8, 14.6}, 2.2, 2.2},
                          // Wide enough that a faint one weighs its ramp once before laying its pixels.
                          {{20.4, 11.8}, 19, 11}};
    const double opacities[] = {0.02, 0.6, 1, 0.1, 1.4, 0.006, 0.35};
    GlowPixels kept;
    for (const double scale : {2.0, 1.25, 1.0}) {
        for (const canvas::BlendMode mode : {canvas::BlendMode::SrcOver, canvas::BlendMode::Plus}) {
            const QRgb ground = mode == canvas::BlendMode::Plus ? 0x10204030u : 0xFF203040u;
            for (size_t frame = 0; frame < std::size(opacities); ++frame) {
                SCOPED_TRACE(::testing::Message() << "scale " << scale << " frame " << frame << " plus "
                                                  << (mode == canvas::BlendMode::Plus));
                const auto paint = [&](GlowPixels& glowPixels, bool still, int crowd) {
                    QImage image = canvas::testing::blank(int(std::ceil(40 * scale)),
                                                          int(std::ceil(24 * scale)), ground);
                    canvas::RasterCanvas canvas(image);
                    canvas.scale(scale);
                    EXPECT_TRUE(glowPixels.begin(canvas, QSizeF(40, 24), mode));
                    for (size_t i = 0; i < std::size(glows); ++i) {
                        const Glow& g = glows[i];
                        const double opacity = opacities[(frame + i) % std::size(opacities)];
                        const canvas::Color colour = i % 2 == 0 ? 0xFFFFC890u : 0xCC90E0FFu;
                        if (still) {
                            glowPixels.addSoftStill(g.centre, colour, g.rx, g.ry, opacity);
                        } else {
                            glowPixels.addSoft(g.centre, colour, g.rx, g.ry, opacity);
                        }
                    }
                    // More glows than are kept, once: the ones above are dropped and kept anew.
                    for (int k = 0; k < crowd; ++k) {
                        const QPointF at(1 + 0.13 * k, 2 + 0.07 * k);
                        if (still) {
                            glowPixels.addSoftStill(at, 0xFF80FF80u, 1.5, 1.5, 0.05);
                        } else {
                            glowPixels.addSoft(at, 0xFF80FF80u, 1.5, 1.5, 0.05);
                        }
                    }
                    glowPixels.lay(canvas);
                    canvas.end();
                    return image;
                };
                const int crowd = frame == 3 ? 300 : 0;
                GlowPixels fresh;
                EXPECT_TRUE(canvas::testing::sameBytes(paint(kept, true, crowd), paint(fresh, false, crowd)));
            }
        }
    }
}

// Glows laid eight pixels at a time where the processor allows against the same glows laid four at a
// time: byte for byte, wide and thin, overlapping, at sub-pixel centres and whole and fractional
// scales, at opacities that weigh each pixel, weigh the ramp once or leave it unscaled, over a
// coloured ground and added on a part-lit one.
TEST(NameplateKit, GlowsLaidEightAtATimeLayTheBytesOfFourAtATime) {
    struct Glow {
        QPointF centre;
        double rx;
        double ry;
        double opacity;
    };
    const Glow glows[] = {{{30.3, 18.6}, 26, 15, 0.012},  // wide and faint: its ramp weighed once
                          {{22.7, 20.2}, 17, 17, 0.45},
                          {{41.1, 15.4}, 21, 6, 1},      // its ramp unscaled
                          {{12.6, 24.9}, 30, 2.5, 0.3},  // thin: most of it near the rim
                          {{50.2, 9.8}, 9, 13, 0.08}};
    for (const double scale : {1.0, 1.25, 2.0}) {
        for (const canvas::BlendMode mode : {canvas::BlendMode::SrcOver, canvas::BlendMode::Plus}) {
            SCOPED_TRACE(::testing::Message()
                         << "scale " << scale << " plus " << (mode == canvas::BlendMode::Plus));
            const QRgb ground = mode == canvas::BlendMode::Plus ? 0x10204030u : 0xFF203040u;
            const auto paint = [&](bool four) {
                GlowPixels::layFourAtATime(four);
                QImage image =
                    canvas::testing::blank(int(std::ceil(64 * scale)), int(std::ceil(40 * scale)), ground);
                canvas::RasterCanvas canvas(image);
                canvas.scale(scale);
                GlowPixels glowPixels;
                EXPECT_TRUE(glowPixels.begin(canvas, QSizeF(64, 40), mode));
                for (size_t i = 0; i < std::size(glows); ++i) {
                    const Glow& g = glows[i];
                    glowPixels.addSoft(g.centre, i % 2 == 0 ? 0xFFFFC890u : 0xCC90E0FFu, g.rx, g.ry,
                                       g.opacity);
                }
                glowPixels.lay(canvas);
                canvas.end();
                GlowPixels::layFourAtATime(false);
                return image;
            };
            const QImage eights = paint(false);
            const QImage fours = paint(true);
            EXPECT_TRUE(canvas::testing::sameBytes(eights, fours));
            EXPECT_GT(canvas::testing::maxDifference(
                          eights, canvas::testing::blank(eights.width(), eights.height(), ground)),
                      16);
        }
    }
}

}  // namespace
}  // namespace zt::cosmetics
