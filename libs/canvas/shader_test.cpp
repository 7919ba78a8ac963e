#include "libs/canvas/shader.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <thread>
#include <vector>

#include "libs/canvas/canvas_test_support.h"
#include "libs/canvas/raster_canvas.h"

namespace zt::canvas {
namespace {

using testing::blank;
using testing::px;

// The share of pixels whose channels differ by more than `tolerance`.
double shareDifferent(const QImage& a, const QImage& b, int tolerance) {
    int n = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = px(a, x, y);
            const QRgb q = px(b, x, y);
            n += std::abs(qRed(p) - qRed(q)) > tolerance || std::abs(qGreen(p) - qGreen(q)) > tolerance ||
                 std::abs(qBlue(p) - qBlue(q)) > tolerance || std::abs(qAlpha(p) - qAlpha(q)) > tolerance;
        }
    }
    return double(n) / (a.width() * a.height());
}

constexpr double kPi = std::numbers::pi;

// Paints that send the same shader through QPainter's brush or through the software path (an identity
// colour filter is something QPainter cannot apply to a brush).
Paint throughBrush(std::shared_ptr<const Shader> shader) {
    Paint p;
    p.shader = std::move(shader);
    return p;
}

Paint throughSoftware(std::shared_ptr<const Shader> shader) {
    Paint p = throughBrush(std::move(shader));
    p.colorFilter = ColorFilter::matrix({1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0});
    return p;
}

QImage fill(const Paint& paint, int size = 101) {
    QImage image = blank(size, size);
    RasterCanvas canvas(image);
    canvas.drawRect(QRectF(0, 0, size, size), paint);
    return image;
}

void expectColor(QRgb got, QRgb want, int tolerance) {
    EXPECT_NEAR(qRed(got), qRed(want), tolerance);
    EXPECT_NEAR(qGreen(got), qGreen(want), tolerance);
    EXPECT_NEAR(qBlue(got), qBlue(want), tolerance);
    EXPECT_NEAR(qAlpha(got), qAlpha(want), tolerance);
}

TEST(ShaderTest, SweepTurnsClockwiseFromTheRightOnBothPaths) {
    // Red at 0°, green at 90° (below the centre: y grows down), blue at 180°, yellow at 270°.
    const std::vector<Color> colors = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFF00, 0xFFFF0000};
    const auto sweep = Shader::sweep(QPointF(50.5, 50.5), colors);
    ASSERT_TRUE(sweep->brush().has_value());
    struct Probe {
        int x;
        int y;
        QRgb color;
    };
    const Probe probes[] = {
        {90, 50, 0xFFFF0000}, {50, 90, 0xFF00FF00}, {10, 50, 0xFF0000FF}, {50, 10, 0xFFFFFF00}};
    for (const Paint& paint : {throughBrush(sweep), throughSoftware(sweep)}) {
        SCOPED_TRACE(paint.colorFilter ? "software" : "brush");
        const QImage image = fill(paint);
        for (const Probe& p : probes) {
            SCOPED_TRACE(p.x * 1000 + p.y);
            // One pixel off the axis is about 1.5° of the turn.
            expectColor(px(image, p.x, p.y), p.color, 12);
        }
    }
    // The sampled colours themselves, exactly on the axes.
    expectColor(sweep->sample(QPointF(60.5, 50.5)).toRgb(), 0xFFFF0000, 1);
    expectColor(sweep->sample(QPointF(50.5, 60.5)).toRgb(), 0xFF00FF00, 1);
    expectColor(sweep->sample(QPointF(40.5, 50.5)).toRgb(), 0xFF0000FF, 1);
}

TEST(ShaderTest, SweepRotationAndPartialTurns) {
    // Rotated a quarter turn clockwise by its matrix, red starts below the centre.
    const Matrix4 turn =
        toMatrix4(QTransform().translate(50.5, 50.5).rotateRadians(kPi / 2).translate(-50.5, -50.5));
    const auto rotated =
        Shader::sweep(QPointF(50.5, 50.5), {0xFFFF0000, 0xFF0000FF}, {}, TileMode::Clamp, 0, 2 * kPi, turn);
    expectColor(px(fill(throughBrush(rotated)), 50, 95), 0xFFFF0000, 14);
    // A half sweep from 0 to π clamps: the upper half keeps the end colours.
    const auto half =
        Shader::sweep(QPointF(50.5, 50.5), {0xFFFF0000, 0xFF0000FF}, {}, TileMode::Clamp, 0, kPi);
    for (const Paint& paint : {throughBrush(half), throughSoftware(half)}) {
        const QImage image = fill(paint);
        expectColor(px(image, 50, 95), 0xFF800080, 12);  // half way: 90°
        expectColor(px(image, 50, 5), 0xFF0000FF, 3);    // beyond the end
    }
}

TEST(ShaderTest, LinearTileModes) {
    const std::vector<Color> colors = {0xFF000000, 0xFFFFFFFF};
    struct Case {
        TileMode mode;
        double t;
        int grey;  // -1: transparent
    };
    const Case cases[] = {
        {TileMode::Clamp, -0.5, 0},    {TileMode::Clamp, 0.25, 64},    {TileMode::Clamp, 1.5, 255},
        {TileMode::Repeat, 1.25, 64},  {TileMode::Repeat, -0.25, 191}, {TileMode::Mirror, 1.25, 191},
        {TileMode::Mirror, -0.25, 64}, {TileMode::Decal, 0.5, 128},    {TileMode::Decal, 1.2, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.mode) * 100 + int(c.t * 100));
        const auto shader = Shader::linear(QPointF(0, 0), QPointF(100, 0), colors, {}, c.mode);
        const QRgb got = shader->sample(QPointF(100 * c.t, 7)).toRgb();
        if (c.grey < 0) {
            EXPECT_EQ(got, 0u);
        } else {
            expectColor(got, qRgb(c.grey, c.grey, c.grey), 1);
        }
    }
}

TEST(ShaderTest, BrushAndSoftwareDrawTheSameGradients) {
    const std::vector<Color> colors = {0xFFE63946, 0x801D3557, 0x00F1FAEE};
    const std::shared_ptr<const Shader> shaders[] = {
        Shader::linear(QPointF(10, 20), QPointF(80, 60), colors, {0, 0.3, 1}, TileMode::Clamp),
        Shader::linear(QPointF(30, 0), QPointF(50, 0), colors, {}, TileMode::Mirror),
        Shader::radial(QPointF(40, 50), 30, colors, {}, TileMode::Repeat),
        Shader::radial(QPointF(50, 50), 40, colors, {}, TileMode::Clamp,
                       toMatrix4(QTransform().translate(50, 50).scale(1, 0.5).translate(-50, -50))),
    };
    for (size_t i = 0; i < std::size(shaders); ++i) {
        SCOPED_TRACE(i);
        ASSERT_TRUE(shaders[i]->brush().has_value());
        // Where a repeating gradient jumps from its last colour back to its first, the two may pick either
        // side for a pixel; everywhere else they agree.
        EXPECT_LT(shareDifferent(fill(throughBrush(shaders[i])), fill(throughSoftware(shaders[i])), 4), 0.01);
    }
}

TEST(ShaderTest, ImageShaderRepeatsOnOneAxisOnly) {
    QImage image = blank(4, 2);
    for (int x = 0; x < 4; ++x) {
        reinterpret_cast<QRgb*>(image.scanLine(0))[x] = qRgb(60 * x, 0, 0);
        reinterpret_cast<QRgb*>(image.scanLine(1))[x] = qRgb(60 * x, 200, 0);
    }
    const auto shader = Shader::image(image, TileMode::Repeat, TileMode::Clamp, FilterQuality::None);
    EXPECT_FALSE(shader->brush().has_value());
    EXPECT_EQ(shader->sample(QPointF(5.5, 0.5)).toRgb(), qRgb(60, 0, 0));     // x wraps to 1
    EXPECT_EQ(shader->sample(QPointF(-0.5, 0.5)).toRgb(), qRgb(180, 0, 0));   // and from the left
    EXPECT_EQ(shader->sample(QPointF(2.5, 9.0)).toRgb(), qRgb(120, 200, 0));  // y clamps to the last row
    EXPECT_EQ(shader->sample(QPointF(2.5, -9.0)).toRgb(), qRgb(120, 0, 0));
    const auto both = Shader::image(image, TileMode::Repeat, TileMode::Repeat);
    EXPECT_TRUE(both->brush().has_value());
    const auto decal = Shader::image(image, TileMode::Decal, TileMode::Decal, FilterQuality::None);
    EXPECT_EQ(decal->sample(QPointF(4.5, 0.5)).toRgb(), 0u);
    // Bilinear sampling between two texel centres.
    const auto smooth = Shader::image(image, TileMode::Clamp, TileMode::Clamp, FilterQuality::Medium);
    EXPECT_EQ(qRed(smooth->sample(QPointF(1.0, 0.5)).toRgb()), 30);
}

TEST(ShaderTest, BadGradientsDrawNothing) {
    const auto mismatched =
        Shader::linear(QPointF(0, 0), QPointF(1, 0), {0xFF000000, 0xFFFFFFFF}, {0, 0.5, 1});
    EXPECT_FALSE(mismatched->isValid());
    EXPECT_FALSE(mismatched->error().isEmpty());
    const auto decreasing = Shader::radial(QPointF(0, 0), 5, {0xFF000000, 0xFFFFFFFF}, {0.8, 0.2});
    EXPECT_FALSE(decreasing->isValid());
    EXPECT_FALSE(Shader::sweep(QPointF(), {})->isValid());
    const QImage image = fill(throughBrush(mismatched), 8);
    EXPECT_EQ(px(image, 4, 4), 0u);
    // A degenerate gradient (both ends at one point) draws its last colour when clamped.
    const auto point = Shader::linear(QPointF(3, 3), QPointF(3, 3), {0xFF000000, 0xFF00FF00});
    EXPECT_TRUE(point->isValid());
    EXPECT_EQ(point->sample(QPointF(0, 0)).toRgb(), 0xFF00FF00u);
    // Repeated, it draws the mean: the middle of its table, through the brush as sampled.
    const auto repeated =
        Shader::linear(QPointF(3, 3), QPointF(3, 3), {0xFF000000, 0xFF00FF00}, {}, TileMode::Repeat);
    const QRgb mean = repeated->sample(QPointF(0, 0)).toRgb();
    EXPECT_EQ(qGreen(mean), 128);
    EXPECT_EQ(px(fill(throughBrush(repeated), 8), 4, 4), mean);
}

TEST(ShaderTest, AGradientSampledFromManyThreadsAtOnceGivesWhatOneThreadGives) {
    // Its table is made on the first sample, by whichever thread comes first.
    const std::vector<Color> colours = {0x00FF0000, 0xFF00FF00, 0x800000FF};
    const auto alone = Shader::radial(QPointF(0, 0), 64, colours, {0, 0.3, 1});
    std::vector<QRgb> expected;
    for (int x = 0; x < 64; ++x) {
        expected.push_back(alone->sample(QPointF(x + 0.5, 0)).toRgb());
    }
    for (int round = 0; round < 20; ++round) {
        const auto shared = Shader::radial(QPointF(0, 0), 64, colours, {0, 0.3, 1});
        std::vector<std::vector<QRgb>> seen(4);
        std::vector<std::thread> threads;
        for (auto& samples : seen) {
            threads.emplace_back([&shared, &samples] {
                for (int x = 0; x < 64; ++x) {
                    samples.push_back(shared->sample(QPointF(x + 0.5, 0)).toRgb());
                }
            });
        }
        for (std::thread& t : threads) {
            t.join();
        }
        for (const auto& samples : seen) {
            ASSERT_EQ(samples, expected) << round;
        }
    }
}

class Checker final : public FragmentShader {
public:
    Premul shade(double x, double y) const override {
        const float k = floatAt(0);
        return (int(std::floor(x / 10)) + int(std::floor(y / 10))) % 2 ? Premul{k, k, k, 1}
                                                                       : Premul{0, 0, 0, 1};
    }
    std::unique_ptr<FragmentShader> clone() const override { return std::make_unique<Checker>(*this); }
};

TEST(ShaderTest, FragmentShadersKeepTheUniformsTheyWereMadeWith) {
    Checker program;
    program.setFloat(0, 1.0f);
    const auto white = Shader::fragment(program);
    program.setFloat(0, 0.5f);
    const auto grey = Shader::fragment(program);
    EXPECT_EQ(white->sample(QPointF(15, 5)).toRgb(), 0xFFFFFFFFu);
    EXPECT_EQ(grey->sample(QPointF(15, 5)).toRgb(), qRgb(128, 128, 128));
    const QImage image = fill(throughBrush(white), 40);
    EXPECT_EQ(px(image, 15, 5), 0xFFFFFFFFu);
    EXPECT_EQ(px(image, 5, 5), 0xFF000000u);
}

}  // namespace
}  // namespace zt::canvas
