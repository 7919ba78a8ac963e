// One case per id of the card registry: cards of 150 × 180, 340 × 480 and 544 × 650 on a light and a
// dark surface, without and with the profile card's keep-clear rects, at the still time and
// t = 0, 1.37, 97.5 and −3. For each card, every time draws byte-identical frames twice over, and the
// still frame equals that of a frame first used at another size and colour (its caches rebuilt, not
// patched); the calls hold no NaN or infinity; no pixel above alpha 8/255 lies more than the 10 px
// overhang outside the card. A frame that breaks the rules shows the checks bite.

#include <gtest/gtest.h>

#include <cmath>

#include "core/cosmetics/card_art.h"
#include "core/cosmetics/smoke_cases.h"
#include "libs/canvas/call_log_canvas.h"
#include "libs/canvas/canvas_test_support.h"
#include "libs/canvas/raster_canvas.h"
#include "tools/cosmetics_gallery/card_review.h"
#include "tools/cosmetics_gallery/cosmetic_review.h"

namespace zt::cosmetics {
namespace {

constexpr double kMargin = 16;  // room round the overhang, so a breach shows

struct Card {
    QSizeF size;
    QColor surface;
    KeepClear keepClear;
};

QImage paintFrame(CardArt& art, const Card& c, std::optional<double> t) {
    QImage image = canvas::testing::blank(int(std::ceil(c.size.width() + 20 + 2 * kMargin)),
                                          int(std::ceil(c.size.height() + 20 + 2 * kMargin)));
    canvas::RasterCanvas canvas(image);
    review::paintCard(canvas, art, QRectF(QPointF(10 + kMargin, 10 + kMargin), c.size), c.surface,
                      c.keepClear, t);
    canvas.end();
    return image;
}

QString badGeometry(CardArt& art, const Card& c, std::optional<double> t) {
    canvas::CallLogCanvas log(1, true);
    review::paintCard(log, art, QRectF(QPointF(0, 0), c.size), c.surface, c.keepClear, t);
    return review::badGeometryOf(log);
}

// How far visible pixels reach beyond the card grown by the overhang (pixels count at their centres).
double beyondOverhang(const QImage& image, QSizeF size) {
    const QRectF box(kMargin, kMargin, size.width() + 20, size.height() + 20);
    return review::reachBeyond(image, box);
}

// Draws past the overhang and from a NaN.
class Breaker final : public CardArt {
public:
    void paintFront(canvas::Canvas& c, const CardShape& s, double) override {
        canvas::Paint paint;
        c.drawCircle(QPointF(s.w() + 14, s.h() / 2), 3, paint);
        c.drawCircle(QPointF(std::nan(""), 0), 3, paint);
    }
};

TEST(CardsSmoke, TheChecksSeeABreach) {
    Breaker art;
    const Card c{QSizeF(150, 180), QColor(0xFFFBFE), nullptr};
    EXPECT_GT(beyondOverhang(paintFrame(art, c, 0), c.size), 0);
    EXPECT_EQ(badGeometry(art, c, 0), QStringLiteral("drawCircle"));
}

TEST(CardsSmoke, TheTableHoldsCards) {
    EXPECT_FALSE(review::cardArts().empty());
}

class EveryCard : public ::testing::TestWithParam<review::SizedCase<review::ReviewedCard>> {};

TEST_P(EveryCard, DrawsStableBoundedFramesAtEverySizeSurfaceAndTime) {
    const review::ReviewedCard& entry = std::get<0>(GetParam());
    const QColor surfaces[] = {QColor(0xFFFBFE), QColor(0x1C1B1F)};
    const std::optional<double> times[] = {std::nullopt, 0.0, 1.37, 97.5, -3.0};
    {
        const QSizeF size = review::reviewCardSizes().at(size_t(std::get<1>(GetParam())));
        for (const QColor& surface : surfaces) {
            for (bool kept : {false, true}) {
                const Card c{size, surface, kept ? review::profileKeepClear(size.width()) : nullptr};
                SCOPED_TRACE(qPrintable(QStringLiteral("%1 %2x%3 %4%5")
                                            .arg(entry.id)
                                            .arg(size.width())
                                            .arg(size.height())
                                            .arg(surface.name())
                                            .arg(kept ? QStringLiteral(" kept clear") : QString())));
                auto art = entry.make();
                paintFrame(*art, c, std::nullopt);  // starts every sprite it needs
                review::drainSprites();
                QImage still;
                for (const std::optional<double>& t : times) {
                    SCOPED_TRACE(t ? QString::number(*t).toStdString() : std::string("still"));
                    const QImage first = paintFrame(*art, c, t);
                    ASSERT_TRUE(canvas::testing::sameBytes(first, paintFrame(*art, c, t)));
                    EXPECT_EQ(badGeometry(*art, c, t), QString());
                    EXPECT_LE(beyondOverhang(first, size), 0.0);
                    if (!t) {
                        still = first;
                    }
                }
                auto moved = entry.make();
                const Card other{size * 1.3 + QSizeF(7, 3), surfaces[surface == surfaces[0] ? 1 : 0],
                                 nullptr};
                paintFrame(*moved, other, std::nullopt);
                ASSERT_TRUE(canvas::testing::sameBytes(still, paintFrame(*moved, c, std::nullopt)));
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(CardsSmoke, EveryCard,
                         review::everySize(review::cardArts(), int(review::reviewCardSizes().size())),
                         review::SizedCaseName());

}  // namespace
}  // namespace zt::cosmetics
