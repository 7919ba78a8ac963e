// The paid dice jobs over the real dice service against the stand-in, on a fake clock: the artwork
// wait (ready on a later fetch, still painting after the last round, a theme that is gone, a rate
// limit skipped), one job app-wide, the outcome taken once with its job kind, the balance and
// catalogue a success updates, and a reset that drops the job without polling on.

#include "features/dice/presentation/controllers/dice_theme_purchase_controller.h"

#include <gtest/gtest.h>

#include "features/dice/presentation/dice_stand_in_test.h"
#include "features/shop/commerce_services.h"
#include "testing/support/test_support.h"

namespace zt {
namespace {

using namespace Qt::Literals::StringLiterals;
using fake::Reply;
using fake::Step;

class DicePurchaseTest : public testing::DiceStandInTest {
protected:
    DicePurchaseTest() : DiceStandInTest(Options{false, true}) {}
    void SetUp() override {
        DiceStandInTest::SetUp();
        QObject::connect(purchases_.get(), &DiceThemePurchaseController::changed, [this] {
            ++notices_;
            if (purchases_->outcome()) {
                endedAtMs_ = clock_.monotonicMs();
            }
        });
    }

    QString themePath() { return fake::base::chat + "/dice/themes/<id>"_L1; }
    int fetches() {
        int n = 0;
        for (const fake::Request& r : stub_.log().requests()) {
            n += r.method == u"GET"_s && r.path.startsWith(fake::base::chat + "/dice/themes/"_L1) ? 1 : 0;
        }
        return n;
    }
    // Lets the job run until it waits for its next round (true) or ends (false).
    bool untilWaiting() {
        EXPECT_TRUE(testing::spinUntil([&] {
            const auto next = clock_.msUntilNextTimer();
            return !purchases_->busy() || (next && *next <= DiceThemePurchaseController::kPollEveryMs);
        }));
        return purchases_->busy();
    }
    // Runs the waits round by round until the job ends; answers how many rounds there were.
    int finish() {
        int rounds = 0;
        while (untilWaiting()) {
            clock_.advance(DiceThemePurchaseController::kPollEveryMs);
            ++rounds;
        }
        return rounds;
    }

    int notices_ = 0;
    std::optional<qint64> endedAtMs_;
};

TEST_F(DicePurchaseTest, APaintedThemeIsReadyOnTheThirdFetchAboutSixSecondsLater) {
    purchases_->setCatalog(DiceThemeCatalog::offline());
    const qint64 startMs = clock_.monotonicMs();
    purchases_->start(u"molten gold"_s);
    purchases_->start(u"something else"_s);  // one job app-wide: dropped
    EXPECT_TRUE(purchases_->busy());
    EXPECT_EQ(purchases_->kind(), DiceThemeJobKind::generate);
    EXPECT_EQ(purchases_->label(), u"molten gold"_s);
    EXPECT_EQ(notices_, 1);

    EXPECT_EQ(finish(), 3);
    EXPECT_EQ(fetches(), 3);
    EXPECT_EQ(*endedAtMs_ - startMs, 6000);
    EXPECT_EQ(notices_, 2);
    EXPECT_FALSE(purchases_->busy());
    EXPECT_FALSE(purchases_->kind());
    EXPECT_EQ(purchases_->label(), u"molten gold"_s);  // kept to offer the description again
    EXPECT_FALSE(credits_->balance());                 // the next read asks the server
    ASSERT_TRUE(purchases_->catalog());
    EXPECT_EQ(purchases_->catalog()->custom.size(), 1);

    int posts = 0;
    for (const fake::Request& r : stub_.log().requests()) {
        posts += r.method == u"POST"_s ? 1 : 0;
    }
    EXPECT_EQ(posts, 1);

    const std::optional<DiceThemeOutcome> outcome = purchases_->takeOutcome();
    ASSERT_TRUE(outcome && outcome->purchase);
    EXPECT_EQ(outcome->kind, DiceThemeJobKind::generate);
    EXPECT_EQ(outcome->purchase->theme.artStatus, DiceArtStatus::ready);
    EXPECT_EQ(outcome->purchase->creditsSpent, 25);
    EXPECT_EQ(outcome->purchase->newBalance, 475);
    EXPECT_EQ(purchases_->catalog()->custom[0], outcome->purchase->theme);
    EXPECT_FALSE(purchases_->takeOutcome());  // once
    EXPECT_EQ(notices_, 2);
}

TEST_F(DicePurchaseTest, AThemeStillPaintingAfterFiftyRoundsIsASuccess) {
    state().pendingFetches = 1000;
    purchases_->start(u"slow"_s);
    EXPECT_EQ(finish(), 50);
    EXPECT_EQ(fetches(), 50);
    const auto outcome = purchases_->takeOutcome();
    ASSERT_TRUE(outcome && outcome->purchase);
    EXPECT_EQ(outcome->purchase->theme.artStatus, DiceArtStatus::pending);
}

TEST_F(DicePurchaseTest, AThemeGoneMidWaitFailsButARateLimitOnlySkipsARound) {
    state().pendingFetches = 0;
    stub_.script(u"GET"_s, themePath(), {Step::status(429)});
    purchases_->start(u"quick"_s);
    EXPECT_EQ(finish(), 2);  // the 429 round, then ready
    ASSERT_TRUE(purchases_->outcome() && purchases_->outcome()->purchase);

    stub_.script(u"GET"_s, themePath(), {Step::status(500), Step::status(404)});
    purchases_->start(u"doomed"_s);
    EXPECT_EQ(finish(), 2);
    const auto outcome = purchases_->takeOutcome();
    ASSERT_TRUE(outcome && outcome->error);
    EXPECT_EQ(outcome->error->message(), u"That theme is gone."_s);
    EXPECT_EQ(outcome->error->kind(), DiceErrorKind::notFound);
}

TEST_F(DicePurchaseTest, FailuresAndRepaintsEndInOutcomesOfTheirKind) {
    state().balance = 0;
    purchases_->start(u"too dear"_s);
    EXPECT_EQ(finish(), 0);
    auto outcome = purchases_->takeOutcome();
    ASSERT_TRUE(outcome && outcome->error);
    EXPECT_EQ(outcome->error->kind(), DiceErrorKind::insufficientCredits);
    EXPECT_EQ(credits_->balance(), 500);  // only a success drops the balance

    state().balance = 100;
    state().pendingFetches = 0;
    const DiceThemePurchase painted = testing::await(dice_->createTheme(u"sea"_s));
    testing::await(dice_->getTheme(painted.theme.id));
    purchases_->regenerate(painted.theme);
    EXPECT_EQ(purchases_->themeId(), painted.theme.id);
    EXPECT_EQ(purchases_->label(), u"sea"_s);
    EXPECT_EQ(finish(), 1);
    outcome = purchases_->takeOutcome();
    ASSERT_TRUE(outcome && outcome->purchase);
    EXPECT_EQ(outcome->kind, DiceThemeJobKind::regenerate);
    EXPECT_EQ(outcome->purchase->theme.id, painted.theme.id);
    EXPECT_FALSE(purchases_->themeId());

    purchases_->upload("\x89PNG", u"Mine"_s);
    EXPECT_EQ(finish(), 0);  // uploads are ready at once
    outcome = purchases_->takeOutcome();
    ASSERT_TRUE(outcome && outcome->purchase);
    EXPECT_EQ(outcome->kind, DiceThemeJobKind::upload);
}

TEST_F(DicePurchaseTest, AResetDropsTheJobAndStopsItsWait) {
    purchases_->setCatalog(DiceThemeCatalog::offline());
    purchases_->start(u"gone with the account"_s);
    ASSERT_TRUE(untilWaiting());
    clock_.advance(DiceThemePurchaseController::kPollEveryMs);
    ASSERT_TRUE(untilWaiting());
    EXPECT_EQ(fetches(), 1);

    purchases_->reset();
    EXPECT_EQ(notices_, 2);  // the start and the reset
    EXPECT_FALSE(purchases_->busy());
    EXPECT_EQ(purchases_->label(), QString());
    EXPECT_FALSE(purchases_->catalog());
    for (int i = 0; i < 5; ++i) {
        clock_.advance(DiceThemePurchaseController::kPollEveryMs);
        testing::spinUntil([] { return false; }, 20);
    }
    EXPECT_EQ(fetches(), 1);  // never asks for the old account's theme again
    EXPECT_FALSE(purchases_->outcome());
    EXPECT_EQ(notices_, 2);

    // The next job runs as usual.
    state().pendingFetches = 0;
    purchases_->start(u"fresh"_s);
    EXPECT_EQ(finish(), 1);
    EXPECT_TRUE(purchases_->takeOutcome()->purchase);
}

}  // namespace
}  // namespace zt
