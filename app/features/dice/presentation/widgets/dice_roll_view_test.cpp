// The roll view: the grid for every count and room, the result line's breakdown and tags, the atlas
// keys, and the life of the view on the list's clock: at rest without `animate`, no fade when every
// atlas is at hand, invisible until a late atlas arrives, and shown on the plain path when an atlas
// cannot be made.

#include "features/dice/presentation/widgets/dice_roll_view.h"

#include <gtest/gtest.h>
#include <qcoro/qcorofuture.h>

#include <QFuture>
#include <QImage>
#include <QPainter>
#include <QPromise>
#include <limits>
#include <stdexcept>

#include "core/theme/zt_tokens.h"
#include "testing/support/test_support.h"

using namespace Qt::Literals::StringLiterals;

namespace zt {
namespace {

// Passed as a width or height to mean the parent sets no limit, so the layout must choose its own
// size instead of dividing infinity.
constexpr double kUnbounded = std::numeric_limits<double>::infinity();

// Builds a roll whose total and notation agree with its dice. The sum starts from the modifier and
// reads `roll.dice`, since `dice` has been moved from by then. Values are positive, so even the
// lowest qint64 modifier does not overflow; one near the highest would.
DiceRoll rollOf(QList<DieResult> dice, qint64 modifier = 0, std::optional<QString> label = std::nullopt) {
    DiceRoll roll;
    roll.dice = std::move(dice);
    roll.modifier = modifier;
    roll.total = modifier;
    for (const DieResult& d : roll.dice)
        roll.total += d.value;
    roll.notation = describeDice(roll.dice, modifier);
    roll.seed = 4242;
    roll.label = std::move(label);
    return roll;
}

// Equal dice by default, which suits tests where only the count matters; 3 is neither the lowest
// nor the highest face, so such a roll earns no tag.
QList<DieResult> d6s(int count, int value = 3) {
    return QList<DieResult>(count, DieResult{6, value});
}

TEST(DiceLayout, GridForCountAndRoom) {
    struct Case {
        int count;
        double height, width;
        bool label;
        int columns;
        // An area of 0 means the case does not check that measure; the columns and the radius are
        // compared in every case.
        double radius, areaWidth, areaHeight;
    };
    // The expected numbers fit a margin and a gap of 9 around dice 2r wide. Five columns need 10r
    // + 54: at 360 that allows 30.6, held to 30, and the width becomes 354. Without a width limit
    // the grid takes 280, so r = 22.6. At 150 the sum gives 9.6, but the radius stays at 14. With
    // a height limit it may go lower: three rows in 136 leave 64 / 6 per radius, and a label takes
    // 24 more, leaving 40 / 6.
    const Case cases[] = {
        {1, kUnbounded, 360, false, 1, 30, 78, 78},
        {1, kUnbounded, 900, false, 1, 30, 78, 78},
        {5, kUnbounded, 360, false, 5, 30, 354, 78},  // the width would allow 30.6
        {6, kUnbounded, 360, false, 5, 30, 354, 147},
        {12, kUnbounded, 360, false, 5, 30, 354, 216},
        {5, kUnbounded, kUnbounded, false, 5, 22.6, 280, 0},
        {5, kUnbounded, 150, false, 5, 14, 194, 46},  // wider than the view allows
        {12, 136, 360, false, 5, 64.0 / 6, 0, 0},
        {12, 136, 360, true, 5, 40.0 / 6, 0, 0},
        {12, 60, 360, false, 5, 5, 0, 0},  // never below 5
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.count << " dice in " << c.width << " x " << c.height);
        const DiceLayout l = DiceLayout::forRoll(c.count, c.height, c.width, c.label);
        EXPECT_EQ(l.columns, c.columns);
        EXPECT_NEAR(l.radius, c.radius, 1e-9);
        if (c.areaWidth > 0) {
            EXPECT_NEAR(l.width, c.areaWidth, 1e-9);
        }
        if (c.areaHeight > 0) {
            EXPECT_NEAR(l.height, c.areaHeight, 1e-9);
        }
    }
    const DiceLayout twelve = DiceLayout::forRoll(12, kUnbounded, 360);
    // At radius 30 the first centre is 9 + 30 = 39 and the step is 2 × 30 + 9 = 69. Index 6 is row
    // 1, column 1, so 39 + 69 = 108 both ways; index 11 is row 2, column 1, so y is 39 + 138 =
    // 177.
    EXPECT_EQ(twelve.centerOf(0), QPointF(39, 39));
    EXPECT_EQ(twelve.centerOf(6), QPointF(108, 108)) << "rows fill left to right";
    EXPECT_EQ(twelve.centerOf(11), QPointF(108, 177));
}

TEST(DiceRollView, BreakdownAndTags) {
    // The sign is U+2212, not the ASCII hyphen, and a modifier of zero leaves out the brackets
    // altogether.
    EXPECT_EQ(DiceRollView::breakdown(rollOf({{6, 4}, {6, 5}}, -2)), u"4 + 5 (\u22122)"_s);
    EXPECT_EQ(DiceRollView::breakdown(rollOf({{20, 17}})), u"17"_s);
    EXPECT_EQ(DiceRollView::breakdown(rollOf({{6, 2}, {8, 7}}, 3)), u"2 + 7 (+3)"_s);
    // The magnitude of the lowest qint64 does not fit in a qint64, so formatting it by negating
    // the modifier would overflow.
    EXPECT_EQ(DiceRollView::breakdown(rollOf({{6, 2}}, std::numeric_limits<qint64>::min())),
              u"2 (\u22129223372036854775808)"_s);

    using Tag = DiceRollView::Tag;
    // Critical needs every die on its own highest face and fumble needs every die on 1; a mix
    // gives no tag. The d20 with a d4 shows that each die is measured against its own sides.
    EXPECT_EQ(DiceRollView::tagOf(rollOf({{6, 6}, {6, 6}})), Tag::critical);
    EXPECT_EQ(DiceRollView::tagOf(rollOf({{6, 1}, {6, 1}})), Tag::fumble);
    EXPECT_EQ(DiceRollView::tagOf(rollOf({{6, 6}, {6, 1}})), Tag::none);
    EXPECT_EQ(DiceRollView::tagOf(rollOf({{20, 20}, {4, 4}})), Tag::critical);
    EXPECT_EQ(DiceRollView::tagOf(rollOf({{2, 1}})), Tag::fumble);
}

// A row sized to the view's own width keeps the whole result line: laying out again at that width gives
// the same size.
TEST(DiceRollView, SizeIsStableAtItsOwnWidth) {
    for (const DiceRoll& roll :
         {rollOf({{6, 4}, {6, 5}}, 1, u"Climb"_s), rollOf({{20, 20}}), rollOf(d6s(12), -3),
          rollOf({{100, 37}}, 0, u"A long label for the roll"_s)}) {
        const QSizeF size = DiceRollView::sizeFor(roll, 536);
        EXPECT_LE(size.width(), DiceRollView::kMaxWidth);
        // If the returned width were even slightly too narrow for the result line, the second
        // layout would shorten or wrap it and the sizes would differ.
        EXPECT_EQ(DiceRollView::sizeFor(roll, size.width()), size) << roll.notation.toStdString();
    }
}

// `atlasKeyFor` takes the die's index in the roll: 0 and 1 are the d6, 2 the d100 and 3 the d20.
TEST(DiceRollView, AtlasKeysShareByKindAndKeepTheD100sValue) {
    const auto view = DiceRollView::create(rollOf({{6, 2}, {6, 5}, {100, 37}, {20, 7}}), false, {}, {});
    EXPECT_EQ(view->atlasKeyFor(0).id(), view->atlasKeyFor(1).id()) << "two d6 share one atlas";
    EXPECT_EQ(view->atlasKeyFor(2).faceValue, 37);
    EXPECT_FALSE(view->atlasKeyFor(3).faceValue) << "the d20 shows every value on its own faces";
    const auto other = DiceRollView::create(rollOf({{100, 38}}), false, {}, {});
    EXPECT_NE(view->atlasKeyFor(2).id(), other->atlasKeyFor(0).id());
    EXPECT_EQ(view->atlasKeyFor(3).tile, DiceRollView::atlasTileFor(20));
    // `rollOf` sets no theme, so the key must match the one made from resolving an empty theme.
    EXPECT_EQ(view->atlasKeyFor(0).themeKey, DiceFaceAtlasKey::themeKeyOf(resolveDiceTheme({})));
}

// An atlas source whose atlases are ready, arrive later or cannot be made.
struct FakeAtlases {
    enum class Mode { ready, late, failing, none } mode = Mode::ready;
    // An empty atlas is enough, because the tests compare only the pointer.
    std::shared_ptr<const DiceFaceAtlas> atlas = std::make_shared<DiceFaceAtlas>();
    QPromise<std::shared_ptr<const DiceFaceAtlas>> promise;
    int asked = 0;

    // Both functions capture `this`, so the fake must outlive every view and every wait still
    // suspended; the tests declare it before the view for that reason.
    DiceAtlasSource source() {
        DiceAtlasSource s;
        // Only `ready` answers here. In the other modes the null result sends the view on to
        // `atlasFor`.
        s.peek = [this](const DiceFaceAtlasKey&) {
            return mode == Mode::ready ? atlas : std::shared_ptr<const DiceFaceAtlas>();
        };
        s.atlasFor = [this](DiceFaceAtlasKey, DiceThemeSpec) { return wait(); };
        return s;
    }
    QCoro::Task<std::shared_ptr<const DiceFaceAtlas>> wait() {
        ++asked;
        // Thrown inside a coroutine, so the exception is kept in the task and reaches the view
        // when it awaits the task, not when it calls `atlasFor`.
        if (mode == Mode::failing)
            throw std::runtime_error("no atlas");
        if (mode == Mode::none)
            co_return std::shared_ptr<const DiceFaceAtlas>();
        if (mode == Mode::late) {
            // A named local lives in the coroutine frame, so the future stays alive while the wait
            // is suspended.
            QFuture<std::shared_ptr<const DiceFaceAtlas>> future = promise.future();
            co_await future;
        }
        co_return std::shared_ptr<const DiceFaceAtlas>(atlas);  // a copy, never the member itself
    }
};

TEST(DiceRollView, AtRestWithoutAnimateAndNoFadeWhenAtlasesAreReady) {
    FakeAtlases atlases;
    int done = 0;
    const auto still = DiceRollView::create(
        rollOf(d6s(2)), false, [&] { ++done; }, atlases.source());
    EXPECT_TRUE(still->ready());
    EXPECT_FALSE(still->fades());
    EXPECT_EQ(still->opacityAt(1000), 1);
    EXPECT_EQ(still->tumbleAt(1000), 1);
    EXPECT_EQ(still->tumbleAt(99000), 1);
    EXPECT_FALSE(still->moving(1000));
    EXPECT_EQ(done, 0) << "a roll at rest never reports";
    EXPECT_EQ(atlases.asked, 0) << "ready atlases need no wait";

    const auto live = DiceRollView::create(
        rollOf(d6s(3)), true, [&] { ++done; }, atlases.source());
    // The first query of a live view fixes its start, here 1000, and the later times count from
    // it. That makes the order of these calls part of the test.
    EXPECT_EQ(live->opacityAt(1000), 1) << "no fade";
    EXPECT_EQ(live->tumbleAt(1000), 0) << "tumbles at once";
    // Halfway after 750 ms, as the tumble lasts 1500 ms.
    EXPECT_NEAR(live->tumbleAt(1750), 0.5, 1e-9);
    EXPECT_TRUE(live->moving(1750));
    EXPECT_EQ(live->tumbleAt(1000 + DiceRollView::kTumbleMs), 1);
    // Asked again past the end only to see that the callback does not run a second time.
    live->tumbleAt(5000);
    EXPECT_EQ(done, 1) << "once";
    EXPECT_FALSE(live->moving(5000));
    // Named: a range-for over *painter.dice of a temporary painter would outlive the painter.
    const auto painter = live->painterAt(0.3, DiceLayout::forRoll(3, kUnbounded, 360));
    ASSERT_TRUE(painter.dice);
    for (const DieRender& die : *painter.dice)
        EXPECT_EQ(die.faceAtlas, atlases.atlas);
}

TEST(DiceRollView, InvisibleUntilALateAtlasThenFadesWithTheTumble) {
    FakeAtlases atlases;
    atlases.mode = FakeAtlases::Mode::late;
    atlases.promise.start();
    int done = 0;
    const auto view = DiceRollView::create(
        rollOf({{6, 2}, {6, 4}, {20, 11}}), true, [&] { ++done; }, atlases.source());
    EXPECT_FALSE(view->ready());
    // Queries made while the atlas is missing must not start the clock; otherwise the fade and the
    // tumble would be over by the time the dice appear.
    EXPECT_EQ(view->opacityAt(100), 0);
    EXPECT_EQ(view->tumbleAt(100), 0);
    EXPECT_TRUE(view->moving(100)) << "preparing keeps the frames coming";
    atlases.promise.addResult(atlases.atlas);
    atlases.promise.finish();
    ASSERT_TRUE(testing::spinUntil([&] { return view->ready(); }));
    EXPECT_EQ(atlases.asked, 2) << "one wait per key, the two d6 share one";
    EXPECT_FALSE(view->plainPath());
    // This first query after the arrival sets the start to 2000. The fade takes 200 ms, so 2100
    // gives 0.5, while the tumble has reached only 100 / 1500.
    EXPECT_EQ(view->opacityAt(2000), 0) << "the reveal fades in from its first frame";
    EXPECT_NEAR(view->opacityAt(2100), 0.5, 1e-9);
    EXPECT_NEAR(view->tumbleAt(2100), 100.0 / DiceRollView::kTumbleMs, 1e-9) << "together with the tumble";
    EXPECT_EQ(view->opacityAt(2200), 1);
    view->tumbleAt(2000 + DiceRollView::kTumbleMs);
    EXPECT_EQ(done, 1);
}

TEST(DiceRollView, ADroppedViewIgnoresItsLateAtlas) {
    FakeAtlases atlases;
    atlases.mode = FakeAtlases::Mode::late;
    atlases.promise.start();
    int done = 0;
    std::weak_ptr<DiceRollView> gone;
    {
        const auto view = DiceRollView::create(
            rollOf(d6s(1)), true, [&] { ++done; }, atlases.source());
        gone = view;
    }
    // The wait is still suspended here, so this fails if the pending load holds a strong reference
    // to the view.
    EXPECT_TRUE(gone.expired());
    atlases.promise.addResult(atlases.atlas);
    atlases.promise.finish();
    // The condition never holds, so the event loop runs for the whole timeout and the suspended
    // wait gets its chance to resume.
    testing::spinUntil([] { return false; }, 50);
    EXPECT_EQ(done, 0);
}

// An atlas that cannot be made still shows the roll: label, dice on the plain path, result line.
TEST(DiceRollView, AFailedAtlasRevealsTheRollOnThePlainPath) {
    // The two ways to fail are an exception from the wait and a wait that ends with a null atlas;
    // both must lead to the same result.
    for (FakeAtlases::Mode mode : {FakeAtlases::Mode::failing, FakeAtlases::Mode::none}) {
        FakeAtlases atlases;
        atlases.mode = mode;
        int done = 0;
        const DiceRoll roll = rollOf({{20, 20}}, 2, u"Perception"_s);
        const auto view = DiceRollView::create(
            roll, true, [&] { ++done; }, atlases.source());
        ASSERT_TRUE(testing::spinUntil([&] { return view->ready(); }));
        EXPECT_TRUE(view->plainPath());
        EXPECT_TRUE(view->fades());
        const auto painter = view->painterAt(0.5, DiceLayout::forRoll(1, kUnbounded, 360));
        for (const DieRender& die : *painter.dice)
            EXPECT_FALSE(die.faceAtlas);

        const QSizeF size = DiceRollView::sizeFor(roll, 360);
        EXPECT_EQ(size.height(), DiceRollView::kLabelLine + 4 + 78 + 8 + DiceRollView::kResultLine);
        QImage image(360, int(size.height()) + 1, QImage::Format_ARGB32_Premultiplied);
        // Clears the image first, so a count sees one frame only. The painter ends with the
        // lambda, before the pixels are read or filled again.
        auto paintAt = [&](qint64 nowMs) {
            image.fill(Qt::transparent);
            QPainter painter(&image);
            ZtTokens tokens;
            tokens.colors.ink = Qt::black;
            tokens.colors.inkMuted = Qt::darkGray;
            tokens.colors.warning = QColor(0xFFE0A000);
            tokens.colors.surfaceMuted = Qt::lightGray;
            view->paint(painter, QPointF(0, 0), 360, nowMs, tokens);
        };
        // Counts the pixels with any opacity in the rows from `top` up to but not including
        // `bottom`.
        auto inked = [&](double top, double bottom) {
            int n = 0;
            for (int y = int(top); y < int(bottom); ++y)
                for (int x = 0; x < image.width(); ++x)
                    n += qAlpha(image.pixel(x, y)) > 0;
            return n;
        };
        // Must be the first paint: it starts the clock at 1000, so the paint at 1200 is fully
        // opaque while the die is still tumbling.
        paintAt(1000);
        EXPECT_EQ(inked(0, image.height()), 0) << "the fade starts at nothing";
        paintAt(1200);
        EXPECT_GT(inked(0, DiceRollView::kLabelLine), 20) << "the label";
        // The die's area of 78 starts at 24, below the label and its gap of 4, and the result line
        // follows after a gap of 8, at 110.
        EXPECT_GT(inked(24, 24 + 78), 500) << "the dice";
        EXPECT_GT(inked(24 + 78 + 8, size.height()), 50) << "the result line";
        // No call to `tumbleAt` is made here; painting at the end of the tumble is itself what
        // reports the roll as done.
        paintAt(1000 + DiceRollView::kTumbleMs);
        EXPECT_EQ(done, 1) << "settled as usual";
    }
}

}  // namespace
}  // namespace zt
