// The kit's probe plate, whose sliding mist is laid from kept blurred pixels where it lies clear of
// the plate's edges and blurred anew on pixels cut at the plate's columns where an edge cuts it.

#include <gtest/gtest.h>

#include "core/cosmetics/nameplate_test_support.h"
#include "libs/canvas/canvas_test_support.h"
#include "tools/cosmetics_gallery/cosmetic_review.h"
#include "tools/cosmetics_gallery/plate_review.h"

namespace zt::cosmetics {
namespace {

// At times where the mist lies clear of the edges (t 6.5, 8.2 at x of 0.54 w, 0.68 w), where the left
// edge cuts it (t 1, 3) and where the right one does (t 11.5), at whole and fractional ratios and
// places: one plate moved through them all lays what a fresh one lays, and as the plate shows on a
// coloured ground through its rounded clip it is what the canvas draws (a recording) within 3 (an
// edge at a fraction of a pixel cuts the mist at the whole pixel, where the clip covers it in part).
TEST(KitProbePlate, TheSlidingMistIsLaidAsItIsDrawn) {
    struct Case {
        double w;
        double ratio;
        QPointF place;  // device pixels
        double t;
    };
    const Case cases[] = {
        {600, 2, {0, 0}, 6.5},      {600, 2, {0, 0}, 8.2},    {600, 2, {0, 0}, 1},
        {600, 2, {0, 0}, 11.5},     {300, 1, {0, 0}, 6.5},    {300, 1.25, {0.3, 0.6}, 8.2},
        {300, 1.25, {0.3, 0.6}, 3}, {300, 2, {0.5, 0}, 11.5},
    };
    for (const bool light : {false, true}) {
        const review::ReviewedPlate probe = review::probePlate(light);
        const auto kept = probe.make();
        for (const Case& c : cases) {
            SCOPED_TRACE(::testing::Message() << light << " " << c.w << "@" << c.ratio << " t " << c.t << " +"
                                              << c.place.x() << "," << c.place.y());
            const PlateShape shape{QSizeF(c.w, 64), 14, c.ratio};
            const auto fresh = probe.make();
            EXPECT_TRUE(
                canvas::testing::sameBytes(zt::testing::movingLayer(*kept, shape, c.t, c.place, false),
                                           zt::testing::movingLayer(*fresh, shape, c.t, c.place, false)));
            const QImage ground = canvas::testing::blank(int(std::ceil(c.w * c.ratio)) + 2,
                                                         int(std::ceil(64 * c.ratio)) + 2, 0xFF30405Cu);
            const auto plateAt = [&](canvas::Canvas& on) {
                on.translate(c.place.x(), c.place.y());
                on.scale(c.ratio);
                review::paintPlate(on, *fresh, QSizeF(c.w, 64), c.ratio, c.t);
            };
            EXPECT_LE(canvas::testing::maxDifference(canvas::testing::paintedOn(ground, false, plateAt),
                                                     canvas::testing::paintedOn(ground, true, plateAt)),
                      3);
        }
    }
}

}  // namespace
}  // namespace zt::cosmetics
