#include "core/widgets/app_icon_image.h"

#include <gtest/gtest.h>

#include <QImage>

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

}  // namespace
}  // namespace zt
