#include "libs/canvas/blur.h"

#include <gtest/gtest.h>

#include <QPainter>
#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

#include "libs/canvas/canvas_test_support.h"
#include "libs/canvas/raster_canvas.h"

namespace zt::canvas {
namespace {

using testing::blank;
using testing::px;

// Coverage of a disc of radius R blurred by a Gaussian of sigma s, at distance d from its centre:
// the Gaussian integrated over rings round the point, each ring weighted by the share inside the disc.
double blurredDisc(double d, double R, double s) {
    const int n = 4000;
    double sum = 0;
    double weight = 0;
    for (int i = 0; i < n; ++i) {
        const double rho = (i + 0.5) / n * 6 * s;
        const double w = std::exp(-rho * rho / (2 * s * s)) * rho;
        double inside;
        if (d < 1e-9) {
            inside = rho <= R ? 1 : 0;
        } else {
            const double e = (R * R - d * d - rho * rho) / (2 * d * rho);
            inside = e >= 1 ? 1 : e <= -1 ? 0 : 1 - std::acos(e) / std::numbers::pi;
        }
        sum += w * inside;
        weight += w;
    }
    return sum / weight;
}

// The largest gap between the drawn profile along a row through the centre and the reference.
double profileError(const QImage& image, double radius, double sigma) {
    double worst = 0;
    for (int x = 64; x < image.width(); ++x) {
        const double d = x - 64;
        const double got = qAlpha(px(image, x, 64)) / 255.0;
        worst = std::max(worst, std::abs(got - blurredDisc(d, radius, sigma)));
    }
    return worst;
}

TEST(BlurTest, RadiusAndSigmaConvert) {
    EXPECT_DOUBLE_EQ(radiusToSigma(10), 0.57735 * 10 + 0.5);
    EXPECT_DOUBLE_EQ(radiusToSigma(0), 0);
    EXPECT_NEAR(sigmaToRadius(radiusToSigma(7.5)), 7.5, 1e-12);
    EXPECT_DOUBLE_EQ(sigmaToRadius(0.3), 0);
}

TEST(BlurTest, ThreeBoxesHaveTheGaussiansVariance) {
    for (double sigma : {2.0, 2.7, 5.0, 8.0, 32.0}) {
        SCOPED_TRACE(sigma);
        const BoxPasses p = boxPassesForSigma(sigma);
        double variance = 0;
        double mean = 0;
        for (const BoxFilter& b : p.pass) {
            variance += (double(b.size) * b.size - 1) / 12.0;
            mean += (b.size - 1) / 2.0 - b.left;
        }
        EXPECT_NEAR(std::sqrt(variance), sigma, sigma * 0.06 + 0.3);
        EXPECT_NEAR(mean, 0, 1e-12);  // the even-size variant stays centred
    }
}

// The sampled Gaussian of one line of floats, tap by tap from the left, as a sample alone takes it;
// samples beyond the line count as clear.
std::vector<float> sampledLine(const std::vector<float>& in, double sigma) {
    const int r = std::max(1, int(std::ceil(3 * sigma)));
    std::vector<float> kernel;
    double sum = 0;
    for (int k = -r; k <= r; ++k) {
        const double w = std::exp(-(k * k) / (2 * sigma * sigma));
        kernel.push_back(float(w));
        sum += w;
    }
    for (float& w : kernel) {
        w = float(w / sum);
    }
    std::vector<float> out(in.size());
    for (int j = 0; j < int(in.size()); ++j) {
        float acc = 0;
        for (int t = j - r; t <= j + r; ++t) {
            acc += kernel[size_t(t - j + r)] * (t >= 0 && t < int(in.size()) ? in[size_t(t)] : 0.0f);
        }
        out[size_t(j)] = acc;
    }
    return out;
}

TEST(BlurTest, SmallMaskBlursMatchTheSampledGaussianToTheByte) {
    // Rows and columns run many samples side by side; each stays the sum a sample alone makes, at
    // every width (whole runs and the ones left over), rounded to bytes between the two passes.
    const auto toByte = [](float v) { return quint8(std::clamp(int(v + 0.5f), 0, 255)); };
    for (const QSize size :
         {QSize(1, 5), QSize(7, 9), QSize(8, 3), QSize(17, 33), QSize(40, 20), QSize(101, 13)}) {
        for (const double sigma : {0.4, 0.68, 1.5}) {
            SCOPED_TRACE(QStringLiteral("%1x%2 sigma %3")
                             .arg(size.width())
                             .arg(size.height())
                             .arg(sigma)
                             .toStdString());
            QImage mask(size, QImage::Format_Alpha8);
            quint32 seed = 12345;
            for (int y = 0; y < size.height(); ++y) {
                for (int x = 0; x < size.width(); ++x) {
                    seed = seed * 1664525u + 1013904223u;
                    // Clear stretches as well as covered ones.
                    mask.scanLine(y)[x] = (seed >> 28) < 5 ? 0 : quint8(seed >> 24);
                }
            }
            std::vector<std::vector<quint8>> expected(size_t(size.height()),
                                                      std::vector<quint8>(size_t(size.width())));
            for (int y = 0; y < size.height(); ++y) {
                std::vector<float> row;
                for (int x = 0; x < size.width(); ++x) {
                    row.push_back(float(mask.constScanLine(y)[x]));
                }
                const std::vector<float> out = sampledLine(row, sigma);
                for (int x = 0; x < size.width(); ++x) {
                    expected[size_t(y)][size_t(x)] = toByte(out[size_t(x)]);
                }
            }
            for (int x = 0; x < size.width(); ++x) {
                std::vector<float> column;
                for (int y = 0; y < size.height(); ++y) {
                    column.push_back(float(expected[size_t(y)][size_t(x)]));
                }
                const std::vector<float> out = sampledLine(column, sigma);
                for (int y = 0; y < size.height(); ++y) {
                    expected[size_t(y)][size_t(x)] = toByte(out[size_t(y)]);
                }
            }
            blurMask(mask, sigma, sigma);
            int wrong = 0;
            for (int y = 0; y < size.height(); ++y) {
                for (int x = 0; x < size.width(); ++x) {
                    wrong += mask.constScanLine(y)[x] != expected[size_t(y)][size_t(x)];
                }
            }
            EXPECT_EQ(wrong, 0);
        }
    }
}

TEST(BlurTest, MaskBlurOfADiscFollowsTheGaussianProfile) {
    struct Case {
        double radius;
        double sigma;
        double tolerance;
    };
    // Small sigmas use the sampled kernel, larger ones the three boxes.
    const Case cases[] = {{30, 1.2, 0.02}, {30, 6, 0.025}, {20, 12, 0.025}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sigma);
        QImage image = blank(128, 128);
        {
            RasterCanvas canvas(image);
            Paint paint = Paint::fill(0xFFFFFFFF);
            paint.maskFilter = MaskFilter::blur(BlurStyle::Normal, c.sigma);
            canvas.drawCircle(QPointF(64.5, 64.5), c.radius, paint);
        }
        EXPECT_LT(profileError(image, c.radius, c.sigma), c.tolerance);
    }
}

TEST(BlurTest, LayerBlurOfADiscFollowsTheGaussianProfile) {
    QImage image = blank(128, 128);
    {
        RasterCanvas canvas(image);
        Paint layer;
        layer.imageFilter = ImageFilter::blur(6, 6, TileMode::Decal);
        canvas.saveLayer(QRectF(0, 0, 128, 128), layer);
        canvas.drawCircle(QPointF(64.5, 64.5), 30, Paint::fill(0xFFFFFFFF));
        canvas.restore();
    }
    EXPECT_LT(profileError(image, 30, 6), 0.025);
}

TEST(BlurTest, BlurScalesWithTheTransform) {
    // σ 3 under a scale of 2 is σ 6 on the device.
    QImage image = blank(128, 128);
    {
        RasterCanvas canvas(image);
        canvas.scale(2);
        Paint paint = Paint::fill(0xFFFFFFFF);
        paint.maskFilter = MaskFilter::blur(BlurStyle::Normal, 3);
        canvas.drawCircle(QPointF(32.25, 32.25), 15, paint);
    }
    EXPECT_LT(profileError(image, 30, 6), 0.025);
}

TEST(BlurTest, EdgesFollowTheTileMode) {
    struct Case {
        TileMode edges;
        int cornerMin;
        int cornerMax;
    };
    // A uniform image stays uniform when the edges repeat what is there; a decal image fades at its edges.
    const Case cases[] = {{TileMode::Clamp, 200, 200},
                          {TileMode::Mirror, 200, 200},
                          {TileMode::Repeat, 200, 200},
                          {TileMode::Decal, 40, 70}};
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.edges));
        QImage image = blank(40, 30, 0xC8C8C8C8);
        blurImage(image, 5, 5, c.edges);
        const int corner = qAlpha(px(image, 0, 0));
        EXPECT_GE(corner, c.cornerMin);
        EXPECT_LE(corner, c.cornerMax);
        EXPECT_GE(qAlpha(px(image, 20, 15)), 195);
    }
}

// Shapes in rows and columns apart blur as each would alone, under the edges that blur only round
// what is drawn (each block of columns from its own first and last drawn row) and under those that
// take whole lines: a shape far down the image, under columns of its own, keeps its place.
TEST(BlurTest, ShapesApartBlurAsIfEachWereAlone) {
    const auto shape = [](QImage& image, int x0, int y0, int x1, int y1, QRgb colour) {
        for (int y = y0; y < y1; ++y) {
            for (int x = x0; x < x1; ++x) {
                reinterpret_cast<QRgb*>(image.scanLine(y))[x] = colour;
            }
        }
    };
    for (TileMode edges : {TileMode::Decal, TileMode::Clamp, TileMode::Repeat}) {
        SCOPED_TRACE(int(edges));
        QImage first = blank(110, 64);
        shape(first, 20, 2, 30, 9, 0xC0804020);
        QImage second = blank(110, 64);
        shape(second, 70, 44, 84, 52, 0xFF20A0FF);
        QImage both = first.copy();
        shape(both, 70, 44, 84, 52, 0xFF20A0FF);
        for (QImage* image : {&first, &second, &both}) {
            blurImage(*image, 2.5, 3, edges);
        }
        for (int y = 0; y < 64; ++y) {
            for (int x = 0; x < 110; ++x) {
                const QRgb alone = px(first, x, y) != 0 ? px(first, x, y) : px(second, x, y);
                ASSERT_EQ(px(both, x, y), alone) << x << ", " << y;
            }
        }
    }
}

TEST(BlurTest, MassIsKeptAndChannelsStayPremultiplied) {
    QImage image = blank(96, 96);
    for (int y = 40; y < 56; ++y) {
        for (int x = 30; x < 60; ++x) {
            reinterpret_cast<QRgb*>(image.scanLine(y))[x] = (x + y) % 2 ? 0xFFFF8000 : 0x80004080;
        }
    }
    auto total = [](const QImage& img) {
        double s = 0;
        for (int y = 0; y < img.height(); ++y) {
            for (int x = 0; x < img.width(); ++x) {
                s += qAlpha(px(img, x, y));
            }
        }
        return s;
    };
    const double before = total(image);
    blurImage(image, 7, 3, TileMode::Decal);
    EXPECT_NEAR(total(image), before, before * 0.005);
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QRgb p = px(image, x, y);
            ASSERT_LE(qRed(p), qAlpha(p));
            ASSERT_LE(qGreen(p), qAlpha(p));
            ASSERT_LE(qBlue(p), qAlpha(p));
        }
    }
}

// A box's shadow has long runs of equal rows and of equal columns: blurred as one image it gives the
// bytes of every row blurred on its own and then every column on its own, for both tile modes that
// window a line and one that does not, with the box near an edge and an odd, not block-sized width.
TEST(BlurTest, RepeatedRowsAndColumnsBlurAsEachLineAlone) {
    struct Case {
        QSize size;
        QRectF box;
        double radius;
        double sigma;
        TileMode edges;
    };
    const Case cases[] = {
        {{203, 301}, {20.5, 18.25, 160, 260}, 24, 7.9, TileMode::Clamp},
        {{203, 301}, {0, 40, 150, 261}, 10, 3.2, TileMode::Decal},
        {{130, 97}, {12, 12, 106, 73}, 18, 5, TileMode::Mirror},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size.width());
        QImage box(c.size, QImage::Format_ARGB32_Premultiplied);
        box.fill(0);
        {
            QPainter p(&box);
            p.setRenderHint(QPainter::Antialiasing);
            p.setPen(Qt::NoPen);
            p.setBrush(QColor(20, 10, 40, 90));
            p.drawRoundedRect(c.box, c.radius, c.radius);
        }
        QImage whole = box;
        blurImage(whole, c.sigma, c.sigma, c.edges);

        QImage lines = box;
        for (int y = 0; y < lines.height(); ++y) {
            QImage row = lines.copy(0, y, lines.width(), 1);
            blurImage(row, c.sigma, 0, c.edges);
            std::copy_n(row.constScanLine(0), lines.bytesPerLine(), lines.scanLine(y));
        }
        for (int x = 0; x < lines.width(); ++x) {
            QImage column = lines.copy(x, 0, 1, lines.height());
            blurImage(column, 0, c.sigma, c.edges);
            for (int y = 0; y < lines.height(); ++y) {
                reinterpret_cast<QRgb*>(lines.scanLine(y))[x] = column.pixel(0, y);
            }
        }
        EXPECT_EQ(whole, lines);
    }
}

// One opaque colour all over, its edges clamped, blurs into itself to the byte at any strength: a
// backdrop that is one flat fill needs no blur.
TEST(BlurTest, AFlatOpaqueImageWithClampedEdgesBlursIntoItself) {
    for (const double sigma : {0.75, 1.5, 3.0, 6.0, 12.0, 40.0}) {
        for (int v = 0; v < 256; v += 5) {
            const QColor colour(v, 255 - v, (v * 7) % 256);
            QImage image(97, 61, QImage::Format_ARGB32_Premultiplied);
            image.fill(colour);
            const QImage before = image.copy();
            blurImage(image, sigma, sigma, TileMode::Clamp);
            ASSERT_EQ(image, before) << "sigma " << sigma << " colour " << qPrintable(colour.name());
        }
    }
}

}  // namespace
}  // namespace zt::canvas
