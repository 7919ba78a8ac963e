// The paid dice jobs over the real dice service against the stand-in, on a fake clock: the artwork
// wait (ready on a later fetch, still painting after the last round, a theme that is gone, a rate
// limit skipped), one job app-wide, the outcome taken once with its job kind, the balance and
// catalogue a success updates, and a reset that drops the job without polling on.

#include "features/dice/presentation/controllers/dice_theme_purchase_controller.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "core/services/http_service.h"
#include "core/services/testing/fake_id_token_source.h"
#include "features/shop/commerce_services.h"
#include "libs/async/fake_clock.h"
#include "libs/prefs/preferences.h"
#include "testing/fake_service/dice_state.h"
#include "testing/fake_service/fake_service.h"
#include "testing/fake_service/service_bases.h"
#include "testing/support/test_support.h"

namespace zt {
namespace {

using namespace Qt::Literals::StringLiterals;
using fake::Reply;
using fake::Step;

class DicePurchaseTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(stub_.start()) << stub_.errorString().toStdString();
        ASSERT_TRUE(dir_.isValid());
        http_ = std::make_unique<HttpService>(tokens_, HttpService::UpgradeRequired{}, &clock_);
        dice_ = std::make_unique<DiceService>(*http_, stub_.url(fake::base::chat).toString());
        prefs_ = std::make_unique<prefs::Preferences>(dir_.filePath(u"prefs.json"_s));
        credits_ = std::make_unique<CreditsService>(*http_, *prefs_);
        credits_->setBalance(500);
        controller_ = std::make_unique<DiceThemePurchaseController>(*credits_, *dice_, &clock_);
        QObject::connect(controller_.get(), &DiceThemePurchaseController::changed, [this] {
            ++notices_;
            if (controller_->outcome()) {
                endedAtMs_ = clock_.monotonicMs();
            }
        });
    }

    fake::DiceState& state() { return stub_.state<fake::DiceState>(); }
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
            return !controller_->busy() || (next && *next <= DiceThemePurchaseController::kPollEveryMs);
        }));
        return controller_->busy();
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

    fake::FakeService stub_;
    async::FakeClock clock_;
    testing::FakeIdTokenSource tokens_;
    QTemporaryDir dir_;
    std::unique_ptr<HttpService> http_;
    std::unique_ptr<DiceService> dice_;
    std::unique_ptr<prefs::Preferences> prefs_;
    std::unique_ptr<CreditsService> credits_;
    std::unique_ptr<DiceThemePurchaseController> controller_;
    int notices_ = 0;
    std::optional<qint64> endedAtMs_;
};

TEST_F(DicePurchaseTest, APaintedThemeIsReadyOnTheThirdFetchAboutSixSecondsLater) {
    controller_->setCatalog(DiceThemeCatalog::offline());
    const qint64 startMs = clock_.monotonicMs();
    controller_->start(u"molten gold"_s);
    controller_->start(u"something else"_s);  // one job app-wide: dropped
    EXPECT_TRUE(controller_->busy());
    EXPECT_EQ(controller_->kind(), DiceThemeJobKind::generate);
    EXPECT_EQ(controller_->label(), u"molten gold"_s);
    EXPECT_EQ(notices_, 1);

    EXPECT_EQ(finish(), 3);
    EXPECT_EQ(fetches(), 3);
    EXPECT_EQ(*endedAtMs_ - startMs, 6000);
    EXPECT_EQ(notices_, 2);
    EXPECT_FALSE(controller_->busy());
    EXPECT_FALSE(controller_->kind());
    EXPECT_EQ(controller_->label(), u"molten gold"_s);  // kept to offer the description again
    EXPECT_FALSE(credits_->balance());                  // the next read asks the server
    ASSERT_TRUE(controller_->catalog());
    EXPECT_EQ(controller_->catalog()->custom.size(), 1);

    int posts = 0;
    for (const fake::Request& r : stub_.log().requests()) {
        posts += r.method == u"POST"_s ? 1 : 0;
    }
    EXPECT_EQ(posts, 1);

    const std::optional<DiceThemeOutcome> outcome = controller_->takeOutcome();
    ASSERT_TRUE(outcome && outcome->purchase);
    EXPECT_EQ(outcome->kind, DiceThemeJobKind::generate);
    EXPECT_EQ(outcome->purchase->theme.artStatus, DiceArtStatus::ready);
    EXPECT_EQ(outcome->purchase->creditsSpent, 25);
    EXPECT_EQ(outcome->purchase->newBalance, 475);
    EXPECT_EQ(controller_->catalog()->custom[0], outcome->purchase->theme);
    EXPECT_FALSE(controller_->takeOutcome());  // once
    EXPECT_EQ(notices_, 2);
}

TEST_F(DicePurchaseTest, AThemeStillPaintingAfterFiftyRoundsIsASuccess) {
    state().pendingFetches = 1000;
    controller_->start(u"slow"_s);
    EXPECT_EQ(finish(), 50);
    EXPECT_EQ(fetches(), 50);
    const auto outcome = controller_->takeOutcome();
    ASSERT_TRUE(outcome && outcome->purchase);
    EXPECT_EQ(outcome->purchase->theme.artStatus, DiceArtStatus::pending);
}

TEST_F(DicePurchaseTest, AThemeGoneMidWaitFailsButARateLimitOnlySkipsARound) {
    state().pendingFetches = 0;
    stub_.script(u"GET"_s, themePath(), {Step::status(429)});
    controller_->start(u"quick"_s);
    EXPECT_EQ(finish(), 2);  // the 429 round, then ready
    ASSERT_TRUE(controller_->outcome() && controller_->outcome()->purchase);

    stub_.script(u"GET"_s, themePath(), {Step::status(500), Step::status(404)});
    controller_->start(u"doomed"_s);
    EXPECT_EQ(finish(), 2);
    const auto outcome = controller_->takeOutcome();
    ASSERT_TRUE(outcome && outcome->error);
    EXPECT_EQ(outcome->error->message(), u"That theme is gone."_s);
    EXPECT_EQ(outcome->error->kind(), DiceErrorKind::notFound);
}

TEST_F(DicePurchaseTest, FailuresAndRepaintsEndInOutcomesOfTheirKind) {
    state().balance = 0;
    controller_->start(u"too dear"_s);
    EXPECT_EQ(finish(), 0);
    auto outcome = controller_->takeOutcome();
    ASSERT_TRUE(outcome && outcome->error);
    EXPECT_EQ(outcome->error->kind(), DiceErrorKind::insufficientCredits);
    EXPECT_EQ(credits_->balance(), 500);  // only a success drops the balance

    state().balance = 100;
    state().pendingFetches = 0;
    const DiceThemePurchase painted = testing::await(dice_->createTheme(u"sea"_s));
    testing::await(dice_->getTheme(painted.theme.id));
    controller_->regenerate(painted.theme);
    EXPECT_EQ(controller_->themeId(), painted.theme.id);
    EXPECT_EQ(controller_->label(), u"sea"_s);
    EXPECT_EQ(finish(), 1);
    outcome = controller_->takeOutcome();
    ASSERT_TRUE(outcome && outcome->purchase);
    EXPECT_EQ(outcome->kind, DiceThemeJobKind::regenerate);
    EXPECT_EQ(outcome->purchase->theme.id, painted.theme.id);
    EXPECT_FALSE(controller_->themeId());

    controller_->upload("\x89PNG", u"Mine"_s);
    EXPECT_EQ(finish(), 0);  // uploads are ready at once
    outcome = controller_->takeOutcome();
    ASSERT_TRUE(outcome && outcome->purchase);
    EXPECT_EQ(outcome->kind, DiceThemeJobKind::upload);
}

TEST_F(DicePurchaseTest, AResetDropsTheJobAndStopsItsWait) {
    controller_->setCatalog(DiceThemeCatalog::offline());
    controller_->start(u"gone with the account"_s);
    ASSERT_TRUE(untilWaiting());
    clock_.advance(DiceThemePurchaseController::kPollEveryMs);
    ASSERT_TRUE(untilWaiting());
    EXPECT_EQ(fetches(), 1);

    controller_->reset();
    EXPECT_EQ(notices_, 2);  // the start and the reset
    EXPECT_FALSE(controller_->busy());
    EXPECT_EQ(controller_->label(), QString());
    EXPECT_FALSE(controller_->catalog());
    for (int i = 0; i < 5; ++i) {
        clock_.advance(DiceThemePurchaseController::kPollEveryMs);
        testing::spinUntil([] { return false; }, 20);
    }
    EXPECT_EQ(fetches(), 1);  // never asks for the old account's theme again
    EXPECT_FALSE(controller_->outcome());
    EXPECT_EQ(notices_, 2);

    // The next job runs as usual.
    state().pendingFetches = 0;
    controller_->start(u"fresh"_s);
    EXPECT_EQ(finish(), 1);
    EXPECT_TRUE(controller_->takeOutcome()->purchase);
}

}  // namespace
}  // namespace zt
