// One table over every id of the bubble registry: sizes 40 × 30, 40 × 50, 120 × 34, 304 × 85 and
// 600 × 240, a light and a dark bubble, mirrored or not, at the still time and t = 0, 1.37, 97.5 and
// −3. For each case, after the sprite registry is drained, two frames of all passes are
// byte-identical and equal to the frame of a painter first used at another size and colour; the
// geometry holds no NaN or infinity; no pixel above alpha 8/255 lies outside the bubble grown by the
// overhang (12, 7, 12, 14). A painter that breaks the rules shows the checks bite.

#include <gtest/gtest.h>

#include <QPointF>
#include <cmath>

#include "core/cosmetics/bubble_decorations.h"
#include "core/cosmetics/smoke_cases.h"
#include "libs/canvas/call_log_canvas.h"
#include "libs/canvas/canvas_test_support.h"
#include "libs/canvas/raster_canvas.h"
#include "tools/cosmetics_gallery/bubble_review.h"
#include "tools/cosmetics_gallery/cosmetic_review.h"

namespace zt::cosmetics {
namespace {

constexpr double kMargin = 24;  // room round the overhang, so a breach shows

struct Case {
    QSizeF size;
    QColor colour;
    bool mirrored;
    double t;
};

QImage paintFrame(BubbleArt& art, const Case& c) {
    QImage image = canvas::testing::blank(int(std::ceil(c.size.width() + 24 + 2 * kMargin)),
                                          int(std::ceil(c.size.height() + 21 + 2 * kMargin)));
    canvas::RasterCanvas canvas(image);
    review::paintBubble(canvas, art, QRectF(QPointF(12 + kMargin, 7 + kMargin), c.size), c.colour, c.mirrored,
                        c.t);
    canvas.end();
    return image;
}

QString badGeometry(BubbleArt& art, const Case& c) {
    canvas::CallLogCanvas log(1, true);
    review::paintBubble(log, art, QRectF(QPointF(0, 0), c.size), c.colour, c.mirrored, c.t);
    return review::badGeometryOf(log);
}

// How far visible pixels reach beyond the overhang box (pixels count at their centres).
double beyondOverhang(const QImage& image, QSizeF size) {
    const QRectF box(kMargin, kMargin, size.width() + 24, size.height() + 21);
    return review::reachBeyond(image, box);
}

class Breaker final : public BubbleArt {
public:
    void paintFront(canvas::Canvas& c, const BubbleShape& s, double) override {
        canvas::Paint paint;
        c.drawCircle(QPointF(s.w() + 16, s.h() / 2), 3, paint);
        c.drawCircle(QPointF(std::nan(""), 0), 3, paint);
    }
};

TEST(BubblesSmoke, TheChecksSeeABreach) {
    Breaker art;
    const Case c{QSizeF(120, 34), QColor(0xE4E8FF), false, 0};
    EXPECT_GT(beyondOverhang(paintFrame(art, c), c.size), 0);
    EXPECT_EQ(badGeometry(art, c), QStringLiteral("drawCircle"));
}

TEST(BubblesSmoke, TheTableHoldsBubbles) {
    EXPECT_FALSE(review::bubbleArts().empty());
}

class EveryBubble : public ::testing::TestWithParam<review::SizedCase<review::ReviewedBubble>> {};

TEST_P(EveryBubble, DrawsStableBoundedFramesAtEverySizeColourAndTime) {
    const review::ReviewedBubble& entry = std::get<0>(GetParam());
    const QColor colours[] = {QColor(0xE4E8FF), QColor(0x1C1B1F)};
    const std::optional<double> times[] = {std::nullopt, 0.0, 1.37, 97.5, -3.0};
    {
        const QSizeF size = review::reviewSizes().at(size_t(std::get<1>(GetParam())));
        for (const QColor& colour : colours) {
            for (bool mirrored : {false, true}) {
                for (const std::optional<double>& time : times) {
                    auto art = entry.make();
                    const Case c{size, colour, mirrored, time.value_or(art->stillTime())};
                    SCOPED_TRACE(qPrintable(QStringLiteral("%1 %2x%3 %4 %5 t %6")
                                                .arg(entry.id)
                                                .arg(size.width())
                                                .arg(size.height())
                                                .arg(colour.name())
                                                .arg(mirrored ? QStringLiteral("mirrored") : QString())
                                                .arg(c.t)));
                    paintFrame(*art, c);  // starts every sprite it needs
                    review::drainSprites();
                    const QImage first = paintFrame(*art, c);
                    ASSERT_TRUE(canvas::testing::sameBytes(first, paintFrame(*art, c)));

                    auto moved = entry.make();
                    const Case other{size * 1.3 + QSizeF(7, 3), colours[colour == colours[0] ? 1 : 0],
                                     mirrored, c.t};
                    paintFrame(*moved, other);
                    ASSERT_TRUE(canvas::testing::sameBytes(first, paintFrame(*moved, c)));

                    EXPECT_EQ(badGeometry(*art, c), QString());
                    EXPECT_LE(beyondOverhang(first, size), 0.0);
                }
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(BubblesSmoke, EveryBubble,
                         review::everySize(review::bubbleArts(), int(review::reviewSizes().size())),
                         review::SizedCaseName());

}  // namespace
}  // namespace zt::cosmetics
