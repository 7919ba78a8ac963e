#pragma once
// The set-up the dice tests share: the stand-in on loopback, the dice and credits services over the
// real HTTP client, a preferences file and the app-wide paid-job controller on a fake clock. A test
// fixture derives from it and builds its page after `DiceStandInTest::SetUp()`.

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <memory>
#include <stdexcept>

#include "core/services/credits_service.h"
#include "core/services/dice_service.h"
#include "core/services/http_service.h"
#include "core/services/testing/fake_id_token_source.h"
#include "features/dice/presentation/controllers/dice_theme_purchase_controller.h"
#include "features/dice/presentation/widgets/dice_roll_view.h"
#include "libs/async/fake_clock.h"
#include "libs/prefs/preferences.h"
#include "testing/fake_service/dice_state.h"
#include "testing/fake_service/fake_service.h"
#include "testing/fake_service/service_bases.h"

namespace zt::testing {

// Atlases that can never be made: every swatch stays blank, and nothing bakes in the tests.
inline DiceAtlasSource noDiceAtlases() {
    return {[](const DiceFaceAtlasKey&) { return std::shared_ptr<const DiceFaceAtlas>(); },
            [](DiceFaceAtlasKey, DiceThemeSpec) -> QCoro::Task<std::shared_ptr<const DiceFaceAtlas>> {
                throw std::runtime_error("no atlases in this test");
                co_return std::shared_ptr<const DiceFaceAtlas>();
            }};
}

class DiceStandInTest : public ::testing::Test {
protected:
    struct Options {
        // The credits service reads the stand-in's balance; otherwise it holds 500 of its own.
        bool creditsFromService = true;
        // The HTTP client's waits (rate limits, retries) run on the fake clock too.
        bool httpOnFakeClock = false;
    };
    DiceStandInTest() = default;
    explicit DiceStandInTest(Options options) : options_(options) {}

    void SetUp() override {
        ASSERT_TRUE(stub_.start()) << stub_.errorString().toStdString();
        ASSERT_TRUE(dir_.isValid());
        http_ = options_.httpOnFakeClock
                    ? std::make_unique<HttpService>(tokens_, HttpService::UpgradeRequired{}, &clock_)
                    : std::make_unique<HttpService>(tokens_);
        dice_ = std::make_unique<DiceService>(*http_, stub_.url(fake::base::chat).toString());
        prefs_ = std::make_unique<prefs::Preferences>(dir_.filePath(QStringLiteral("prefs.json")));
        if (options_.creditsFromService) {
            credits_ =
                std::make_unique<CreditsService>(*http_, *prefs_, stub_.url(fake::base::credits).toString());
        } else {
            credits_ = std::make_unique<CreditsService>(*http_, *prefs_);
            credits_->setBalance(500);
        }
        purchases_ = std::make_unique<DiceThemePurchaseController>(*credits_, *dice_, &clock_);
    }

    fake::DiceState& state() { return stub_.state<fake::DiceState>(); }

    Options options_;
    fake::FakeService stub_;
    async::FakeClock clock_;
    FakeIdTokenSource tokens_;
    QTemporaryDir dir_;
    std::unique_ptr<HttpService> http_;
    std::unique_ptr<DiceService> dice_;
    std::unique_ptr<prefs::Preferences> prefs_;
    std::unique_ptr<CreditsService> credits_;
    std::unique_ptr<DiceThemePurchaseController> purchases_;
};

}  // namespace zt::testing
