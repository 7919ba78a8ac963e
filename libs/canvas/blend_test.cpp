#include "libs/canvas/blend.h"

#include <gtest/gtest.h>

#include <QPainter>
#include <iterator>

#include "libs/canvas/canvas_test_support.h"
#include "libs/canvas/pixel_arithmetic.h"
#include "libs/canvas/raster_canvas.h"

namespace zt::canvas {
namespace {

using testing::blank;
using testing::px;

// Pairs of premultiplied pixels that cover the interesting corners: opaque, translucent, transparent,
// dark, bright.
const QRgb kSamples[] = {0x00000000, 0xFF000000, 0xFFFFFFFF, 0xFF336699, 0x80402010,
                         0x40404040, 0xC0C08000, 0xFF10E0A0, 0x20002010, 0xFFFF0000};

TEST(BlendTest, SoftwareFormulasAgreeWithQPainter) {
    const BlendMode modes[] = {
        BlendMode::Clear,     BlendMode::Src,        BlendMode::Dst,       BlendMode::SrcOver,
        BlendMode::DstOver,   BlendMode::SrcIn,      BlendMode::DstIn,     BlendMode::SrcOut,
        BlendMode::DstOut,    BlendMode::SrcATop,    BlendMode::DstATop,   BlendMode::Xor,
        BlendMode::Plus,      BlendMode::Screen,     BlendMode::Overlay,   BlendMode::Darken,
        BlendMode::Lighten,   BlendMode::ColorDodge, BlendMode::ColorBurn, BlendMode::HardLight,
        BlendMode::SoftLight, BlendMode::Difference, BlendMode::Exclusion, BlendMode::Multiply,
    };
    for (BlendMode mode : modes) {
        SCOPED_TRACE(int(mode));
        int worst = 0;
        for (QRgb s : kSamples) {
            for (QRgb d : kSamples) {
                QImage dst = blank(1, 1, d);
                QImage src = blank(1, 1, s);
                {
                    QPainter p(&dst);
                    p.setCompositionMode(*qtCompositionMode(mode));
                    p.drawImage(0, 0, src);
                }
                const QRgb qt = px(dst, 0, 0);
                const QRgb ours = blend(mode, Premul::fromRgb(s), Premul::fromRgb(d)).toRgb();
                worst = std::max({worst, std::abs(qRed(qt) - qRed(ours)), std::abs(qGreen(qt) - qGreen(ours)),
                                  std::abs(qBlue(qt) - qBlue(ours)), std::abs(qAlpha(qt) - qAlpha(ours))});
            }
        }
        // Dodge, burn and soft light round differently in Qt's integer code; the rest agree to a step.
        const bool loose =
            mode == BlendMode::ColorDodge || mode == BlendMode::ColorBurn || mode == BlendMode::SoftLight;
        EXPECT_LE(worst, loose ? 8 : 2);
    }
    EXPECT_FALSE(qtCompositionMode(BlendMode::Modulate).has_value());
}

TEST(BlendTest, SaturatedAddsClampEveryChannelAsTheEnginesPlusDoes) {
    // Every pair of byte values, in each channel with the others carrying other pairs, so a carry
    // leaking into a neighbour or a clamp filling the wrong channel shows.
    QImage dst(256, 256, QImage::Format_ARGB32_Premultiplied);
    QImage src(256, 256, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < 256; ++y) {
        for (int x = 0; x < 256; ++x) {
            const quint32 a = quint32(x), b = quint32(y);
            reinterpret_cast<quint32*>(dst.scanLine(y))[x] = a << 24 | b << 16 | (255 - a) << 8 | (a ^ b);
            reinterpret_cast<quint32*>(src.scanLine(y))[x] =
                b << 24 | a << 16 | (255 - b) << 8 | (255 - (a ^ b));
        }
    }
    QImage summed = dst;
    {
        QPainter p(&summed);
        p.setCompositionMode(QPainter::CompositionMode_Plus);
        p.drawImage(0, 0, src);
    }
    int wrong = 0;
    for (int y = 0; y < 256; ++y) {
        for (int x = 0; x < 256; ++x) {
            const quint32 d = reinterpret_cast<const quint32*>(dst.constScanLine(y))[x];
            const quint32 s = reinterpret_cast<const quint32*>(src.constScanLine(y))[x];
            wrong += addSaturated(d, s) != reinterpret_cast<const quint32*>(summed.constScanLine(y))[x];
        }
    }
    EXPECT_EQ(wrong, 0);
}

TEST(BlendTest, SourceOverLaysAPixelAsTheEnginesImageDrawDoes) {
    // Every source alpha, clear through the middle to opaque, its colours each a different share of it,
    // over destinations with different bytes in every channel: a channel weighed by the wrong alpha,
    // read from a neighbour or carried into one shows against what QPainter lays.
    const QRgb dsts[] = {0x00000000, 0xFFFFFFFF, 0xFF336699, 0x80402010, 0xC0C08000, 0x20002010, 0xFF10E0A0};
    constexpr int kRows = int(std::size(dsts));
    QImage src = blank(256, kRows);
    QImage laid = blank(256, kRows);
    for (int y = 0; y < kRows; ++y) {
        for (quint32 a = 0; a < 256; ++a) {
            reinterpret_cast<QRgb*>(src.scanLine(y))[a] = a << 24 | (a * 3 / 4) << 16 | (a / 2) << 8 | a / 5;
            reinterpret_cast<QRgb*>(laid.scanLine(y))[a] = dsts[y];
        }
    }
    {
        QPainter p(&laid);
        p.drawImage(0, 0, src);
    }
    int wrong = 0;
    for (int y = 0; y < kRows; ++y) {
        for (int a = 0; a < 256; ++a) {
            wrong += sourceOver(px(src, a, y), dsts[y]) != px(laid, a, y);
        }
    }
    EXPECT_EQ(wrong, 0);
    // Callers skip a clear source and stop at an opaque one before the arithmetic: both must be what
    // it gives anyway.
    for (const QRgb d : dsts) {
        SCOPED_TRACE(d);
        EXPECT_EQ(sourceOver(0, d), d);
        EXPECT_EQ(sourceOver(0xFF336699, d), 0xFF336699u);
        EXPECT_EQ(sourceOver(0x80402010, 0), 0x80402010u);
    }
}

TEST(BlendTest, ModulateMultipliesEveryChannelOnTheCanvas) {
    // A 2 × 2 destination and a 2 × 2 source image; each result pixel is source × destination, alpha too.
    const QRgb dstPixels[4] = {0xFFFFFFFF, 0xFF804020, 0x80402000, 0x00000000};
    const QRgb srcPixels[4] = {0xFF336699, 0x80808080, 0xFFFFFFFF, 0xFF00FF00};
    QImage dst = blank(2, 2);
    QImage src = blank(2, 2);
    for (int i = 0; i < 4; ++i) {
        reinterpret_cast<QRgb*>(dst.scanLine(i / 2))[i % 2] = dstPixels[i];
        reinterpret_cast<QRgb*>(src.scanLine(i / 2))[i % 2] = srcPixels[i];
    }
    {
        RasterCanvas canvas(dst);
        Paint paint;
        paint.blendMode = BlendMode::Modulate;
        canvas.drawImage(src, QPointF(0, 0), paint);
    }
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        const QRgb s = srcPixels[i];
        const QRgb d = dstPixels[i];
        auto mul = [](int a, int b) { return (a * b + 127) / 255; };
        const QRgb got = px(dst, i % 2, i / 2);
        EXPECT_NEAR(qRed(got), mul(qRed(s), qRed(d)), 1);
        EXPECT_NEAR(qGreen(got), mul(qGreen(s), qGreen(d)), 1);
        EXPECT_NEAR(qBlue(got), mul(qBlue(s), qBlue(d)), 1);
        EXPECT_NEAR(qAlpha(got), mul(qAlpha(s), qAlpha(d)), 1);
    }
}

TEST(BlendTest, PartialCoverageBlendsTowardsTheResult) {
    // At half coverage a destination-in of a transparent source keeps half of the destination, the way
    // QPainter treats anti-aliased edges.
    const Premul dst = Premul::fromRgb(0xFF808080);
    const Premul half = blendCoverage(BlendMode::DstIn, Premul{}, dst, 0.5f);
    EXPECT_NEAR(half.a, 0.5f, 1e-6);
    const Premul none = blendCoverage(BlendMode::Src, Premul::fromRgb(0xFFFF0000), dst, 0.0f);
    EXPECT_EQ(none.toRgb(), dst.toRgb());
}

}  // namespace
}  // namespace zt::canvas
