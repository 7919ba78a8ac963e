#include "core/widgets/app_icon_image.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QImageReader>
#include <QThreadPool>
#include <algorithm>
#include <cstdlib>

namespace zt {
namespace {

// The icon is the square asset at the asked width, with its picture in it (not the placeholder fill a
// picture that could not be read leaves).
TEST(AppIconImage, DecodesTheAssetAtTheAskedWidth) {
    for (const int pixels : {28, 100, 200, 512}) {
        const QImage icon = AppIconImage::decoded(pixels).toImage();
        ASSERT_FALSE(icon.isNull()) << pixels;
        EXPECT_EQ(icon.size(), QSize(pixels, pixels));
        EXPECT_GT(qAlpha(icon.pixel(pixels / 2, pixels / 2)), 0) << pixels;
    }
}

// The small copy is the same picture as the full asset: at the sides it serves the two decode alike but
// for the odd pixel of an edge, less than two levels of 255 apart on average (another icon is some 60
// apart; a copy left behind by a redrawn icon fails here).
TEST(AppIconImage, TheSmallCopyShowsWhatTheFullAssetShows) {
    for (const int pixels : {28, 100, 128}) {
        QImageReader reader(AppIconImage::kAsset, "png");
        reader.setScaledSize(QSize(pixels, pixels));
        const QImage full = reader.read().convertToFormat(QImage::Format_ARGB32);
        const QImage small = AppIconImage::decoded(pixels).toImage().convertToFormat(QImage::Format_ARGB32);
        ASSERT_EQ(small.size(), full.size()) << pixels;
        double total = 0;
        for (int y = 0; y < pixels; ++y) {
            for (int x = 0; x < pixels; ++x) {
                const QRgb a = full.pixel(x, y);
                const QRgb b = small.pixel(x, y);
                total += std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                                   std::abs(qBlue(a) - qBlue(b)), std::abs(qAlpha(a) - qAlpha(b))});
            }
        }
        EXPECT_LT(total / (pixels * pixels), 2.0) << pixels;
    }
}

// The picture decoded on a worker thread as the icon is made is what its first paint shows, made
// right after (before the worker may have finished) or long after: the icon's middle is the picture's
// middle, not the placeholder a missing picture leaves.
TEST(AppIconImage, TheFirstPaintShowsThePictureDecodedBesideTheMaking) {
    const QImage expected = AppIconImage::decoded(100).toImage().convertToFormat(QImage::Format_ARGB32);
    for (const bool settled : {false, true}) {
        SCOPED_TRACE(settled ? "painted after the decoding" : "painted at once");
        AppIconImage icon(100, 20);
        if (settled) {
            QThreadPool::globalInstance()->waitForDone();
        }
        const QImage shown = icon.grab().toImage().convertToFormat(QImage::Format_ARGB32);
        ASSERT_EQ(shown.size(), QSize(100, 100));
        for (const QPoint at : {QPoint(50, 50), QPoint(30, 60), QPoint(70, 40)}) {
            EXPECT_EQ(shown.pixel(at), expected.pixel(at)) << at.x() << "," << at.y();
        }
    }
}

}  // namespace
}  // namespace zt
