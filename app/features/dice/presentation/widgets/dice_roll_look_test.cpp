// Rolls and flips as a chat shows them, at 420 and 900 px: rolls of 1, 5 and 12 dice, a d100, a
// critical and a fumble, each at rest and a third into its tumble, drawn from face atlases baked by the
// cache; flips at rest and mid-toss. With ZT_LOOK_DIR set the sheets are written there for looking at.

#include <gtest/gtest.h>

#include <QDir>
#include <QImage>
#include <QPainter>

#include "core/theme/zt_tokens.h"
#include "features/coin/presentation/coin_flip_view.h"
#include "features/dice/presentation/painting/dice_caches.h"
#include "features/dice/presentation/widgets/dice_roll_view.h"
#include "testing/support/test_support.h"

using namespace Qt::Literals::StringLiterals;

namespace zt {
namespace {

// Derives the total and the notation from the same dice and modifier, so a sample cannot
// contradict itself: the five mixed dice sum to 33, and with modifier 2 the total is 35.
DiceRoll rollOf(QList<DieResult> dice, qint64 modifier, std::optional<QString> label, qint64 seed) {
    DiceRoll roll;
    roll.dice = std::move(dice);
    roll.modifier = modifier;
    roll.total = modifier;
    for (const DieResult& d : roll.dice)
        roll.total += d.value;
    roll.notation = describeDice(roll.dice, modifier);
    roll.label = std::move(label);
    roll.seed = seed;
    return roll;
}

TEST(DiceRollLook, RollsAndFlipsAt420And900) {
    DiceFaceAtlasCache::instance().resetForTests();
    QList<DieResult> five{{4, 3}, {6, 5}, {8, 2}, {12, 9}, {20, 14}};
    QList<DieResult> twelve;
    // (i * 5) % 6 runs 0, 5, 4, 3, 2, 1 and repeats, so the twelve dice show every face twice: sum
    // 42, total 39 after the modifier.
    for (int i = 0; i < 12; ++i)
        twelve.append(DieResult{6, 1 + (i * 5) % 6});
    const std::vector<DiceRoll> rolls{
        rollOf({{20, 12}}, 0, std::nullopt, 11), rollOf(five, 2, u"Sneak attack"_s, 12),
        rollOf(twelve, -3, u"Fireball"_s, 13),   rollOf({{100, 37}}, 0, u"Percentile"_s, 14),
        rollOf({{20, 20}}, 5, u"Attack"_s, 15),  rollOf({{20, 1}, {20, 1}}, 0, u"Saving throw"_s, 16),
    };
    // The tag looks at die values alone, so the modifier of 5 does not stop a lone 20 from being
    // critical.
    EXPECT_EQ(DiceRollView::tagOf(rolls[4]), DiceRollView::Tag::critical);
    EXPECT_EQ(DiceRollView::tagOf(rolls[5]), DiceRollView::Tag::fumble);
    // Every die's atlas baked as a chat's first rolls would have them.
    for (const DiceRoll& roll : rolls) {
        // The probe is made just for its keys and theme. Awaiting each atlas here is what lets the
        // views below find them all by peek and be ready on creation.
        const auto probe = DiceRollView::create(roll, false);
        for (int i = 0; i < roll.dice.size(); ++i)
            ASSERT_TRUE(testing::await(
                DiceFaceAtlasCache::instance().atlasFor(probe->atlasKeyFor(i), probe->theme())));
    }
    const CoinFlipTexts texts{u"Coin flip"_s, u"Heads"_s, u"Tails"_s};
    ZtTokens tokens;
    tokens.colors.ink = QColor(0xFF202124);
    tokens.colors.inkMuted = QColor(0xFF5F6368);
    tokens.colors.warning = QColor(0xFFE0A000);
    tokens.colors.danger = QColor(0xFFD03030);
    tokens.colors.line = QColor(0xFFE0E0E0);

    for (const double width : {420.0, 900.0}) {
        SCOPED_TRACE(width);
        // Takes the throwaway first frames, which keeps them off the sheet.
        QImage scratch(int(width), 600, QImage::Format_ARGB32_Premultiplied);
        QImage sheet(int(width), 3000, QImage::Format_ARGB32_Premultiplied);
        sheet.fill(0xFFFFFFFF);
        QPainter painter(&sheet);
        painter.setRenderHint(QPainter::Antialiasing);
        // Leaves 8 px on both sides: 404 and 884. Both exceed kMaxWidth, so the rolls themselves
        // are laid out for 360 at either width.
        const double inner = width - 16;
        double y = 8;
        for (const DiceRoll& roll : rolls) {
            for (const bool tumbling : {false, true}) {
                const auto view = DiceRollView::create(roll, tumbling);
                ASSERT_TRUE(view->ready()) << "every atlas at hand";
                EXPECT_FALSE(view->fades()) << "shown at once";
                EXPECT_FALSE(view->plainPath());
                QPainter first(&scratch);
                view->paint(first, QPointF(0, 0), inner, 0, tokens);  // the first frame starts its clocks
                first.end();
                // At 500 ms after the frame at 0 a tumbling view is at t = 1/3. Without that
                // earlier frame this call would start the clocks itself and draw t = 0. A resting
                // view has t = 1 throughout.
                view->paint(painter, QPointF(8, y), inner, DiceRollView::kTumbleMs / 3, tokens);
                // sizeFor keeps its unbounded default height, as paint does, so the step matches
                // what was drawn.
                y += DiceRollView::sizeFor(roll, inner).height() + 12;
            }
        }
        for (const CoinFlip& flip : {CoinFlip{CoinSide::heads, std::nullopt, 7},
                                     CoinFlip{CoinSide::tails, u"Who keeps watch"_s, 8}}) {
            for (const bool tossing : {false, true}) {
                CoinFlipView view(flip, tossing);
                // Flips get the same two calls, at 0 and then at 430 ms.
                QPainter first(&scratch);
                view.paint(first, QPointF(0, 0), inner, 0, tokens, texts);
                first.end();
                view.paint(painter, QPointF(8, y), inner, 430, tokens, texts);
                y += view.sizeFor(inner, texts).height() + 12;
            }
        }
        // Ended before the sheet is copied and saved, as an image should not be read while a
        // painter is active on it.
        painter.end();
        // Content past the bottom would be clipped without an error, so this check is what reveals
        // a sheet that has become too short.
        EXPECT_LT(y, sheet.height());
        const QString dir = qEnvironmentVariable("ZT_LOOK_DIR");
        if (!dir.isEmpty()) {
            QDir().mkpath(dir);
            // Cropped to the height in use; the files are dice_rolls_420.png and
            // dice_rolls_900.png.
            sheet.copy(0, 0, int(width), int(y))
                .save(dir + u"/dice_rolls_"_s + QString::number(int(width)) + u".png"_s);
        }
    }
}

}  // namespace
}  // namespace zt
