// One table over every registered nameplate (and the kit probe plate, so the table is exercised
// before plates join): plates 120 × 40, 150 × 48, 200 × 56, 300 × 64, 600 × 64 and 800 × 100 at pixel
// ratios 1, 1.5 and 2, at the still time and t = 0, 1.37, 97.5, −3. For each case, after the sprite
// registry is drained: two frames are byte-identical, and equal to the frame of a plate first drawn
// at another size; the geometry holds no NaN or infinity; nothing lies outside the plate; the still
// layer is the same whatever time the moving layer was drawn at.

#include <gtest/gtest.h>

#include <cmath>
#include <optional>

#include "core/cosmetics/cosmetic_art.h"
#include "core/cosmetics/nameplate_art.h"
#include "core/cosmetics/smoke_cases.h"
#include "libs/canvas/call_log_canvas.h"
#include "libs/canvas/canvas_test_support.h"
#include "libs/canvas/raster_canvas.h"
#include "tools/cosmetics_gallery/cosmetic_review.h"
#include "tools/cosmetics_gallery/plate_review.h"

namespace zt::cosmetics {
namespace {

constexpr int kMargin = 8;

// The plate at (kMargin, kMargin) of an image with a clear margin round it, at the ratio's pixels.
QImage paintFrame(NameplateArt& art, QSizeF size, double ratio, double t) {
    const int w = int(std::ceil((size.width() + 2 * kMargin) * ratio));
    const int h = int(std::ceil((size.height() + 2 * kMargin) * ratio));
    QImage image = canvas::testing::blank(w, h);
    canvas::RasterCanvas c(image);
    c.scale(ratio);
    c.translate(kMargin, kMargin);
    review::paintPlate(c, art, size, ratio, t);
    c.end();
    return image;
}

QString badGeometry(NameplateArt& art, QSizeF size, double ratio, double t) {
    canvas::CallLogCanvas log(ratio, true);
    review::paintPlate(log, art, size, ratio, t);
    return review::badGeometryOf(log);
}

// How many pixels above alpha 8/255 lie outside the plate (pixel centres count).
int outside(const QImage& image, QSizeF size, double ratio) {
    const QRectF plate(kMargin * ratio, kMargin * ratio, size.width() * ratio, size.height() * ratio);
    int count = 0;
    for (int y = 0; y < image.height(); ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            if (qAlpha(row[x]) > 8 &&
                !plate.adjusted(-0.5, -0.5, 0.5, 0.5).contains(QPointF(x + 0.5, y + 0.5))) {
                ++count;
            }
        }
    }
    return count;
}

// A plate that breaks every rule, so the checks are seen to bite.
class Breaker final : public NameplateArt {
public:
    void paintStill(canvas::Canvas&, const PlateShape&) override {}
    bool layered() const override { return false; }
    void paintMoving(canvas::Canvas& c, const PlateShape& shape, double t) override {
        c.drawCircle(QPointF(shape.width() * frac(t), 5), 3, canvas::Paint());
        c.drawCircle(QPointF(std::nan(""), 0), 3, canvas::Paint());
    }
    canvas::Color calm() const override { return 0u; }
    bool isDark() const override { return false; }
    QString cacheKey() const override { return QStringLiteral("Breaker"); }
};

TEST(NameplatesSmoke, TheChecksSeeABreach) {
    Breaker art;
    EXPECT_EQ(badGeometry(art, QSizeF(100, 40), 1, 0.5), QStringLiteral("drawCircle"));
    // The painter's clip keeps a plate inside; the count sees paint that is not.
    QImage image = canvas::testing::blank(140, 60);
    canvas::RasterCanvas c(image);
    c.translate(kMargin, kMargin);
    c.drawRect(QRectF(-4, 0, 10, 10), canvas::Paint());
    EXPECT_GT(outside(image, QSizeF(100, 40), 1), 0);
    EXPECT_FALSE(canvas::testing::sameBytes(paintFrame(art, QSizeF(100, 40), 1, 0.2),
                                            paintFrame(art, QSizeF(100, 40), 1, 0.7)));
}

const QSizeF kPlateSizes[] = {{120, 40}, {150, 48}, {200, 56}, {300, 64}, {600, 64}, {800, 100}};

class EveryPlate : public ::testing::TestWithParam<review::SizedCase<review::ReviewedPlate>> {};

TEST_P(EveryPlate, DrawsStableBoundedFramesAtEverySizeRatioAndTime) {
    const review::ReviewedPlate& entry = std::get<0>(GetParam());
    const double ratios[] = {1, 1.5, 2};
    const std::optional<double> times[] = {std::nullopt, 0.0, 1.37, 97.5, -3.0};
    {
        const QSizeF size = kPlateSizes[std::get<1>(GetParam())];
        for (const double ratio : ratios) {
            PlateImages::clear();
            QImage still;
            for (const std::optional<double>& time : times) {
                auto art = entry.make();
                const double t = time.value_or(art->stillTime());
                SCOPED_TRACE(qPrintable(QStringLiteral("%1 %2x%3 @%4 t %5")
                                            .arg(entry.id)
                                            .arg(size.width())
                                            .arg(size.height())
                                            .arg(ratio)
                                            .arg(t)));
                paintFrame(*art, size, ratio, t);  // starts every sprite it needs
                review::drainSprites();
                const QImage first = paintFrame(*art, size, ratio, t);
                ASSERT_TRUE(canvas::testing::sameBytes(first, paintFrame(*art, size, ratio, t)));
                auto moved = entry.make();
                paintFrame(*moved, size * 1.3 + QSizeF(7, 3), ratio, t);
                review::drainSprites();
                ASSERT_TRUE(canvas::testing::sameBytes(first, paintFrame(*moved, size, ratio, t)));
                EXPECT_EQ(badGeometry(*art, size, ratio, t), QString());
                EXPECT_EQ(outside(first, size, ratio), 0);

                // The still layer, made afresh after the moving layer was drawn at t.
                PlateImages::clear();
                art->paintMoving(*std::make_unique<canvas::CallLogCanvas>(), PlateShape{size, 14, ratio}, t);
                const QImage again = art->stillImage(PlateShape{size, 14, ratio});
                if (still.isNull()) {
                    still = again;
                } else {
                    ASSERT_TRUE(canvas::testing::sameBytes(still, again));
                }
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(NameplatesSmoke, EveryPlate,
                         review::everySize(review::withProbe(review::plateArts(), review::probePlate()),
                                           int(std::size(kPlateSizes))),
                         review::SizedCaseName());

}  // namespace
}  // namespace zt::cosmetics
