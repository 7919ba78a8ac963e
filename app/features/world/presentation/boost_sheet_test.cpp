// The boost sheet on the stand-in with a fake clock: the tips (known keys, four at most), the strength
// bar, a boost ending in 90 seconds and the plain view after it, a balance of 9 against 10 (the paywall
// before any request; declined, nothing sent), a 402 answered by buying credits (one repeat, the
// balance fetched again), two 402s (the service's text), load failures with and without Retry, and
// Close answering whether a boost was bought.

#include "features/world/presentation/boost_sheet.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>

#include "core/navigation/overlays.h"
#include "core/services/credits_service.h"
#include "core/services/http_service.h"
#include "core/services/testing/fake_id_token_source.h"
#include "core/widgets/controls_test_support.h"
#include "features/world/world_services.h"
#include "libs/async/fake_clock.h"
#include "libs/prefs/preferences.h"
#include "testing/fake_service/chats_state.h"
#include "testing/fake_service/cosmetics_state.h"
#include "testing/fake_service/fake_service.h"
#include "testing/fake_service/service_bases.h"
#include "testing/support/test_support.h"
#include "tests/integration/transport_test_support.h"

namespace zt {
namespace {

using namespace Qt::Literals::StringLiterals;
using fake::Step;

// The order comes from the keys passed in, not from a ranking. Here "sparkle" is unknown and is
// skipped without using up one of the four places, so title, seats, genre and language fill them
// and "tagline", the fifth known key, is cut off.
TEST(BoostTipsTest, KnownKeysInOrderFourAtMost) {
    std::unique_ptr<AppLocalizations> texts = lookupAppLocalizations(u"en");
    EXPECT_EQ(
        boostTips(*texts, {u"title"_s, u"sparkle"_s, u"seats"_s, u"genre"_s, u"language"_s, u"tagline"_s}),
        (QStringList{u"Give it a longer title"_s, u"Add seats"_s, u"Pick a genre"_s, u"Pick a language"_s}));
    EXPECT_TRUE(boostTips(*texts, {u"sparkle"_s}).isEmpty());
    EXPECT_TRUE(boostTips(*texts, {}).isEmpty());
}

class BoostSheetTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(stub_.start()) << stub_.errorString().toStdString();
        ASSERT_TRUE(dir_.isValid());
        prefs_ = std::make_unique<prefs::Preferences>(dir_.filePath(u"prefs.json"_s));
        http_ = std::make_unique<HttpService>(tokens_);
        credits_ =
            std::make_unique<CreditsService>(*http_, *prefs_, stub_.url(fake::base::credits).toString());
        world_ = std::make_unique<WorldService>(*http_, stub_.url(fake::base::chat).toString());
        QJsonObject chat{{"chat_id"_L1, u"mine"_s},
                         {"title"_L1, u"Mine"_s},
                         {"created_by"_L1, u"token-1"_s},
                         {"participants"_L1, QJsonArray{}},
                         {"settings"_L1, QJsonObject{{"discoverable"_L1, true}}}};
        stub_.state<fake::ChatsState>().chats[u"mine"_s] = chat;
        // 100 covers the price of 10, so a test that sets no balance of its own gets as far as the
        // boost request.
        balance(100);
    }

    void balance(qint64 credits) { stub_.state<fake::CosmeticsState>().balances[u"token-1"_s] = credits; }
    void score(const QJsonObject& body) {
        stub_.scriptAlways(u"GET"_s, fake::base::chat + "/chats/mine/discovery-score"_L1,
                           Step::status(200, body));
    }
    BoostSheetServices services() {
        BoostSheetServices s;
        s.world = world_.get();
        s.credits = credits_.get();
        s.clock = &clock_;
        s.paywall = [this](QWidget*, qint64 cost) -> QCoro::Task<bool> {
            paywallCosts_.append(cost);
            if (paywallAnswer_) {
                balance(500);
            }
            co_return paywallAnswer_;
        };
        return s;
    }
    // Looked up afresh at each call, so it turns null once the sheet is no longer the top content.
    // Don't keep the pointer past a close.
    BoostSheet* sheet() { return qobject_cast<BoostSheet*>(window_.topContent()); }
    // Leaves the result of show() pending in shown_, so that a test can read the sheet's answer
    // after closing it. A sheet that doesn't finish loading is only an EXPECT failure here and may
    // come back as null, which is why the callers wrap the call in ASSERT_TRUE.
    BoostSheet* open() {
        shown_ = testing::start(BoostSheet::show(window_.home(), u"mine"_s, services()));
        EXPECT_TRUE(testing::spinUntil([&] { return sheet() && !sheet()->loading(); }));
        return sheet();
    }
    template <typename T = QLabel>
    T* find(const char* name) {
        return sheet() ? sheet()->findChild<T*>(QString::fromLatin1(name)) : nullptr;
    }
    // A missing label reads as an empty string, so a comparison with the expected text fails
    // instead of crashing the test.
    QString text(const char* name) {
        QLabel* l = find(name);
        return l ? l->text() : QString();
    }
    size_t boosts() {
        return stub_.log().requests(u"POST"_s, fake::base::chat + "/chats/mine/boost"_L1).size();
    }
    size_t balanceReads() {
        return stub_.log().requests(u"GET"_s, fake::base::credits + "/balance"_L1).size();
    }

    fake::FakeService stub_;
    QTemporaryDir dir_;
    testing::FakeIdTokenSource tokens_;
    async::FakeClock clock_{QDateTime::currentDateTimeUtc()};
    std::unique_ptr<prefs::Preferences> prefs_;
    std::unique_ptr<HttpService> http_;
    std::unique_ptr<CreditsService> credits_;
    std::unique_ptr<WorldService> world_;
    testing::ControlsWindow window_;
    std::shared_ptr<testing::Pending<bool>> shown_;
    QList<qint64> paywallCosts_;
    bool paywallAnswer_ = false;
};

TEST_F(BoostSheetTest, StrengthTipsAndABoostRunningOut) {
    // Cutting to whole seconds can bring the end of the boost up to 999 ms nearer. Between 89 and
    // 90 seconds remain, and both are shown as "1m left".
    const qint64 now = clock_.nowMs() / 1000;
    score({{"strength_percent"_L1, 37},
           {"suggestions"_L1, QJsonArray{u"tagline"_s}},
           {"boost_expires_at"_L1, now + 90}});
    ASSERT_TRUE(open());
    EXPECT_EQ(text("boost-strength"), u"37%"_s);
    EXPECT_EQ(text("boost-tips-heading"), u"Add these to rank higher"_s);
    EXPECT_EQ(text("boost-tip"), u"Add a tagline"_s);
    EXPECT_EQ(text("boost-active"), u"Boosted \u2014 1m left"_s);
    EXPECT_TRUE(find<QPushButton>("boost-button")->text().startsWith(u"Extend boost"_s));
    // 91 seconds on a boost of at most 90 puts the clock past its end. No new load is asked for:
    // moving the clock must be enough for the sheet to change its view.
    clock_.advance(91'000);
    ASSERT_TRUE(testing::spinUntil([&] { return find("boost-description") != nullptr; }));
    EXPECT_EQ(text("boost-description"), u"Put this chat at the top of the Hot tab for 48 hours."_s);
    EXPECT_EQ(find<QPushButton>("boost-button")->text(), u"Boost this chat \u00B7 10 credits"_s);
    EXPECT_EQ(find("boost-active"), nullptr);
}

TEST_F(BoostSheetTest, AShortBalanceAsksThePaywallFirst) {
    score({});
    balance(9);
    ASSERT_TRUE(open());
    EXPECT_EQ(find("boost-tips-heading"), nullptr);
    sheet()->buy();
    ASSERT_TRUE(testing::spinUntil([&] { return paywallCosts_.size() == 1; }));
    // That no request was sent can't be waited for, so a request sent by mistake gets 50 ms to
    // show up in the log before the count is checked.
    testing::settleFor(50);
    EXPECT_EQ(paywallCosts_, QList<qint64>{10});
    EXPECT_EQ(boosts(), 0u);
    EXPECT_FALSE(sheet()->boosted());
}

TEST_F(BoostSheetTest, A402ThenCreditsBoughtRepeatsOnce) {
    score({});
    paywallAnswer_ = true;
    stub_.script(u"POST"_s, fake::base::chat + "/chats/mine/boost"_L1,
                 {Step::status(402, {{"error"_L1, u"No"_s}})});
    ASSERT_TRUE(open());
    const size_t readsBefore = balanceReads();
    sheet()->buy();
    ASSERT_TRUE(testing::spinUntil([&] { return sheet()->boosted(); }));
    EXPECT_EQ(paywallCosts_, QList<qint64>{10});
    EXPECT_EQ(boosts(), 2u);
    EXPECT_TRUE(find<QPushButton>("boost-button")->text().startsWith(u"Extend boost"_s));
    EXPECT_TRUE(testing::spinUntil(
        [&] { return window_.said().contains(u"Boosted! Your chat is at the top of Hot."_s); }));
    // The known balance was forgotten and asked for again.
    EXPECT_TRUE(testing::spinUntil([&] { return balanceReads() >= readsBefore + 2; }));
    // The start balance is 100, the paywall makes it 500 and the accepted boost takes 10. 490
    // therefore shows both that the purchase was seen and that the boost was charged once.
    EXPECT_TRUE(testing::spinUntil([&] { return credits_->balance() == 490; }));
    sheet()->closeSheet();
    ASSERT_TRUE(testing::spinUntil([&] { return shown_->done; }));
    EXPECT_TRUE(*shown_->value);
}

TEST_F(BoostSheetTest, TwoRefusalsForCreditsShowTheServiceText) {
    score({});
    paywallAnswer_ = true;
    // Both attempts are refused although the paywall agrees each time it is asked. This sets the
    // limit: one paywall, one repeat, then the error text, with the button usable again.
    stub_.script(u"POST"_s, fake::base::chat + "/chats/mine/boost"_L1,
                 {Step::status(402, {{"error"_L1, u"Top up first"_s}}),
                  Step::status(402, {{"error"_L1, u"Top up first"_s}})});
    ASSERT_TRUE(open());
    sheet()->buy();
    ASSERT_TRUE(testing::spinUntil([&] { return window_.said().contains(u"Top up first"_s); }));
    EXPECT_EQ(paywallCosts_.size(), 1);
    EXPECT_EQ(boosts(), 2u);
    EXPECT_FALSE(sheet()->boosted());
    EXPECT_TRUE(find<QPushButton>("boost-button")->isEnabled());
    // Dismissed otherwise, the sheet answers false.
    closeRoute(sheet(), QVariant());
    ASSERT_TRUE(testing::spinUntil([&] { return shown_->done; }));
    EXPECT_FALSE(*shown_->value);
}

TEST_F(BoostSheetTest, LoadFailures) {
    stub_.script(u"GET"_s, fake::base::chat + "/chats/mine/discovery-score"_L1, {Step::status(404)});
    ASSERT_TRUE(open());
    EXPECT_TRUE(sheet()->unavailable());
    EXPECT_EQ(text("boost-error-text"), u"Boosting isn't available yet \u2014 please update the app."_s);
    EXPECT_EQ(find<QPushButton>("boost-retry"), nullptr);
    closeRoute(sheet(), QVariant());
    // The first sheet must be gone before the next open(), because sheet() and shown_ each stand
    // for one sheet at a time.
    ASSERT_TRUE(testing::spinUntil([&] { return shown_->done; }));

    stub_.script(u"GET"_s, fake::base::chat + "/chats/mine/discovery-score"_L1, {Step::status(500)});
    ASSERT_TRUE(open());
    EXPECT_EQ(text("boost-error-text"), u"Failed to load discovery score (500)"_s);
    ASSERT_NE(find<QPushButton>("boost-retry"), nullptr);
    find<QPushButton>("boost-retry")->click();
    ASSERT_TRUE(testing::spinUntil([&] { return find<QPushButton>("boost-button") != nullptr; }));
}

}  // namespace
}  // namespace zt
