// Buying items and packs over the real shop service against the stand-in, with a scripted paywall
// and new-price dialog: a short balance stops before any call; a 402 opens the paywall once, a
// top-up retries once and a second 402 ends quietly; a changed pack price accepted (re-checked and
// resent at the new price) and declined (refreshed); a change without a price; a pack that grants
// nothing; the refusals' texts; and a screen gone meanwhile showing nothing.

#include "features/shop/presentation/shop_purchase.h"

#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QTemporaryDir>
#include <QVBoxLayout>

#include "core/analytics/analytics.h"
#include "core/services/credits_service.h"
#include "core/services/http_service.h"
#include "core/services/testing/fake_id_token_source.h"
#include "core/utils/top_snackbar_view.h"
#include "l10n/localizations.h"
#include "libs/prefs/preferences.h"
#include "testing/fake_service/cosmetics_state.h"
#include "testing/fake_service/fake_service.h"
#include "testing/fake_service/service_bases.h"
#include "tests/integration/transport_test_support.h"

namespace zt {
namespace {

using namespace Qt::Literals::StringLiterals;

class ShopPurchaseTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The server has to run before its address is handed to the credits service below. A
        // failed start ends the set-up, and the test body is then skipped.
        ASSERT_TRUE(stub_.start()) << stub_.errorString().toStdString();
        // The same "me" is the key of the balances and owned pieces that the tests set on the
        // server.
        tokens_.token = u"me"_s;
        http_ = std::make_unique<HttpService>(tokens_, HttpService::UpgradeRequired{});
        catalog_ = std::make_shared<CosmeticsCatalog>(
            QList<CosmeticItem>{{u"border.a"_s, CosmeticKind::border, u"Alpha"_s, 100},
                                {u"border.b"_s, CosmeticKind::border, u"Beta"_s, 50},
                                {u"bubble.c"_s, CosmeticKind::bubble, u"Gamma"_s, 30}});
        // Built in order of need: the shop service takes the credits service, and both take the
        // HTTP service and the preferences.
        credits_ =
            std::make_unique<CreditsService>(*http_, preferences_, stub_.url(fake::base::credits).toString());
        shop_ = std::make_unique<CosmeticsShopService>(*catalog_, *credits_, *http_, preferences_);
        // The server offers each catalogue item at its catalogue price, so client and server agree
        // until a test changes something.
        for (const CosmeticItem& item : catalog_->items()) {
            state().offers.append(QJsonObject{{"id"_L1, item.id}, {"credits"_L1, item.price}});
        }
        state().packs.append(
            QJsonObject{{"id"_L1, u"pack.trio"_s},
                        {"name"_L1, u"Trio"_s},
                        {"items"_L1, QJsonArray{u"border.a"_s, u"border.b"_s, u"bubble.c"_s}},
                        {"discount_percent"_L1, 30}});
        // More than all three items cost together, so the balance check passes unless a test
        // lowers it.
        state().balances[u"me"_s] = 1000;
        // The offers, the pack and the balance must be in place first, since this is where the
        // client learns what is on sale.
        testing::await(shop_->refresh());

        // English is fixed because the tests compare whole messages. The window is given as the
        // parent, as it is for the screen.
        new LocalizationScope(u"en", &window_);
        screen_ = new QWidget(&window_);
        window_.resize(600, 400);
        window_.show();
        // The announcer and the sink are global and capture this fixture, so they must be taken
        // back in TearDown before it is destroyed.
        flash::setAnnouncer([this](QWidget*, const QString& said) { messages_.append(said); });
        Analytics::setSink([this](const QString& name, const QJsonObject&) { events_.append(name); });
    }
    void TearDown() override {
        flash::setAnnouncer({});
        Analytics::setSink({});
    }
    fake::CosmeticsState& state() { return stub_.state<fake::CosmeticsState>(); }
    // Built anew on each call from what the shop service knows at that moment. A change made only
    // on the server doesn't show here until the service refreshes, and several tests rely on that
    // gap.
    ShopListing listing() {
        CosmeticsShopService* shop = shop_.get();
        return ShopListing::build(
            *catalog_, shop->owned(), [shop](const QString& id) { return shop->priceOf(id); }, shop->shop(),
            [](const CosmeticItem&) { return true; }, shopToday());
    }
    // The id must be listed, as the result is dereferenced unchecked. The entry is copied out
    // before the temporary listing is destroyed.
    ShopItemEntry item(const QString& id) { return *listing()[id]; }
    ShopPackEntry trio() { return *listing().pack(u"pack.trio"_s); }
    // Counts item and pack unlocks alike, since both paths end the same way.
    int unlockRequests() {
        int count = 0;
        for (const auto& request : stub_.log().requests()) {
            count += request.method == u"POST"_s && request.path.endsWith(u"/unlock"_s) ? 1 : 0;
        }
        return count;
    }
    QList<int> expectedCosts() {
        QList<int> costs;
        for (const auto& request : stub_.log().requests()) {
            if (request.path.contains(u"/packs/"_s)) {
                // A request without the field would show up as 0.
                costs.append(
                    QJsonDocument::fromJson(request.body).object().value("expected_cost"_L1).toInt());
            }
        }
        return costs;
    }
    // The paywall: counts its costs; `topUp` credits the account before answering true.
    ShopPurchaseServices services(std::optional<qint64> topUp = std::nullopt,
                                  QList<bool> newPriceAnswers = {}) {
        // Without a top-up the paywall only records the cost and answers false. The new-price
        // answers are used up in order, and once they run out each further offer is declined.
        ShopPurchaseServices s;
        s.shop = shop_.get();
        s.credits = credits_.get();
        s.paywall = [this, topUp](QWidget*, qint64 cost) -> QCoro::Task<bool> {
            paywalls_.append(cost);
            if (topUp) {
                // Replaces the balance rather than adding to it.
                state().balances[u"me"_s] = *topUp;
                co_return true;
            }
            co_return false;
        };
        // Shared because the services struct is copied into the purchase coroutines; each copy of
        // the function then takes from the same list.
        auto answers = std::make_shared<QList<bool>>(newPriceAnswers);
        s.askNewPrice = [this, answers](QWidget*, int credits) -> QCoro::Task<bool> {
            offered_.append(credits);
            co_return answers->isEmpty() ? false : answers->takeFirst();
        };
        return s;
    }

    fake::FakeService stub_;
    testing::FakeIdTokenSource tokens_;
    QTemporaryDir dir_;
    // Its initializer uses the directory above, so the two must stay in this order. The services
    // that use these members are declared after them and so are destroyed first.
    prefs::Preferences preferences_{dir_.filePath(u"prefs.json"_s)};
    std::unique_ptr<HttpService> http_;
    std::shared_ptr<CosmeticsCatalog> catalog_;
    std::unique_ptr<CreditsService> credits_;
    std::unique_ptr<CosmeticsShopService> shop_;
    QWidget window_;
    QWidget* screen_ = nullptr;
    QStringList messages_;
    QStringList events_;
    QList<qint64> paywalls_;
    QList<int> offered_;
};

TEST_F(ShopPurchaseTest, AnItemIsBoughtWithItsNameAndEvent) {
    EXPECT_TRUE(testing::await(buyShopItem(screen_, item(u"border.a"_s), services())));
    EXPECT_TRUE(shop_->isOwned(u"border.a"_s));
    EXPECT_EQ(messages_, QStringList{u"Alpha is yours"_s});
    EXPECT_TRUE(events_.contains(u"shop_item_bought"_s));
    EXPECT_TRUE(paywalls_.isEmpty());
}

TEST_F(ShopPurchaseTest, AShortBalanceOpensThePaywallBeforeAnyCall) {
    // Changed only on the server, without a refresh of the shop: the purchase asks for the balance
    // itself and finds 40 against a price of 100.
    state().balances[u"me"_s] = 40;
    const int before = unlockRequests();
    EXPECT_FALSE(testing::await(buyShopItem(screen_, item(u"border.a"_s), services())));
    EXPECT_EQ(paywalls_, QList<qint64>{100});
    // An unchanged count shows that the purchase stopped at the balance check and sent no unlock
    // request.
    EXPECT_EQ(unlockRequests(), before);
    EXPECT_TRUE(messages_.isEmpty());
}

TEST_F(ShopPurchaseTest, A402OpensThePaywallOnceRetriesOnceAndASecondShortfallEndsQuietly) {
    // The balance the client knows covers it; the service finds it short.
    stub_.script(u"POST"_s, fake::base::credits + u"/cosmetics/<id>/unlock"_s,
                 {fake::Step::status(402), fake::Step::pass()});
    // The balance of 1000 covers the price of 50, so the single paywall recorded below can only
    // come from the 402, not from the first check.
    EXPECT_TRUE(testing::await(buyShopItem(screen_, item(u"border.b"_s), services(1000))));
    EXPECT_EQ(paywalls_, QList<qint64>{50});
    EXPECT_TRUE(shop_->isOwned(u"border.b"_s));

    paywalls_.clear();
    messages_.clear();
    // The other item is used now because border.b is owned. Its second 402 finds the retry spent,
    // so there is one paywall entry of 100 and no message.
    stub_.script(u"POST"_s, fake::base::credits + u"/cosmetics/<id>/unlock"_s,
                 {fake::Step::status(402), fake::Step::status(402)});
    EXPECT_FALSE(testing::await(buyShopItem(screen_, item(u"border.a"_s), services(1000))));
    EXPECT_EQ(paywalls_, QList<qint64>{100});
    EXPECT_TRUE(messages_.isEmpty());
}

TEST_F(ShopPurchaseTest, ItemRefusalsShowTheirTexts) {
    struct Case {
        fake::Step step;
        QString text;
    };
    // The three answers reach the three refusals that end with a text: 404 is not for sale, a
    // dropped connection is offline and 500 is the generic failure.
    const Case cases[] = {
        {fake::Step::status(404), u"This isn't on sale any more."_s},
        {fake::Step::drop(), u"Network error. Please check your connection."_s},
        {fake::Step::status(500), u"Couldn't unlock it. Try again."_s},
    };
    for (const Case& c : cases) {
        messages_.clear();
        stub_.clearScripts();
        // Every attempt, so that the transport's own retries of a dropped connection fail too.
        stub_.scriptAlways(u"POST"_s, fake::base::credits + u"/cosmetics/<id>/unlock"_s, c.step);
        // The same item serves each round because no attempt succeeds. The refresh after the 404
        // keeps it listed, as the server still offers it.
        EXPECT_FALSE(testing::await(buyShopItem(screen_, item(u"border.a"_s), services())));
        EXPECT_EQ(messages_, QStringList{c.text});
    }
}

TEST_F(ShopPurchaseTest, APackIsBoughtAtTheQuotedPrice) {
    const ShopPackEntry pack = trio();
    EXPECT_EQ(pack.quote.price, 125);  // 70 % of 180, to a multiple of 5
    EXPECT_TRUE(testing::await(buyShopPack(screen_, pack, services())));
    EXPECT_EQ(messages_, QStringList{u"The Trio pack is yours"_s});
    // A single entry shows that the quoted price was accepted at the first request.
    EXPECT_EQ(expectedCosts(), QList<int>{125});
    EXPECT_TRUE(events_.contains(u"shop_pack_bought"_s));
}

TEST_F(ShopPurchaseTest, AChangedPriceAcceptedIsCheckedAndResentAndDeclinedRefreshes) {
    // The server now asks 125 + 15 = 140 while the client's listing still quotes 125, so the first
    // request is refused with the new price.
    state().packSurcharge = 15;
    EXPECT_TRUE(testing::await(buyShopPack(screen_, trio(), services(std::nullopt, {true}))));
    EXPECT_EQ(offered_, QList<int>{140});
    EXPECT_EQ(expectedCosts(), (QList<int>{125, 140}));
    EXPECT_TRUE(shop_->isOwned(u"bubble.c"_s));

    // Declined: nothing bought, and the shop answer is asked again.
    state().owned[u"me"_s].clear();
    testing::await(shop_->refresh());
    offered_.clear();
    // Marks where the log stands after the refresh above, so the search below sees only requests
    // made by the declined purchase.
    const int gets = int(stub_.log().requests().size());
    EXPECT_FALSE(testing::await(buyShopPack(screen_, trio(), services(std::nullopt, {false}))));
    EXPECT_EQ(offered_, QList<int>{140});
    EXPECT_FALSE(shop_->isOwned(u"bubble.c"_s));
    bool refreshed = false;
    for (size_t i = size_t(gets); i < stub_.log().requests().size(); ++i) {
        refreshed = refreshed || (stub_.log().requests().at(i).method == u"GET"_s &&
                                  stub_.log().requests().at(i).path.endsWith(u"/cosmetics"_s));
    }
    EXPECT_TRUE(refreshed);

    // Accepted, but the new price is more than the balance: the paywall with the new price.
    state().balances[u"me"_s] = 130;
    paywalls_.clear();
    EXPECT_FALSE(testing::await(buyShopPack(screen_, trio(), services(std::nullopt, {true}))));
    EXPECT_EQ(paywalls_, QList<qint64>{140});
}

TEST_F(ShopPurchaseTest, PackAnswersWithoutAPurchase) {
    state().priceChangedWithoutCredits = true;
    EXPECT_FALSE(testing::await(buyShopPack(screen_, trio(), services())));
    EXPECT_EQ(messages_, QStringList{u"Couldn't buy the pack. Please try again."_s});
    // With no new price to offer, the dialog must not open.
    EXPECT_TRUE(offered_.isEmpty());

    state().priceChangedWithoutCredits = false;
    messages_.clear();
    events_.clear();
    // Every piece already owned on the service's side: nothing granted, still a success.
    state().owned[u"me"_s] = {u"border.a"_s, u"border.b"_s, u"bubble.c"_s};
    stub_.script(u"POST"_s, fake::base::credits + u"/cosmetics/packs/<id>/unlock"_s,
                 {fake::Step::respond(fake::Reply::json(QJsonObject{{"granted"_L1, QJsonArray()}}))});
    EXPECT_TRUE(testing::await(buyShopPack(screen_, trio(), services())));
    EXPECT_EQ(messages_, QStringList{u"You own every piece"_s});
    EXPECT_FALSE(events_.contains(u"shop_pack_bought"_s));

    messages_.clear();
    stub_.script(u"POST"_s, fake::base::credits + u"/cosmetics/packs/<id>/unlock"_s,
                 {fake::Step::status(404)});
    EXPECT_FALSE(testing::await(buyShopPack(screen_, trio(), services())));
    EXPECT_EQ(messages_, QStringList{u"This pack isn't on sale any more."_s});
}

TEST_F(ShopPurchaseTest, AScreenGoneMeanwhileShowsNothing) {
    stub_.script(u"POST"_s, fake::base::credits + u"/cosmetics/<id>/unlock"_s, {fake::Step::hang()});
    auto buying = testing::start(buyShopItem(screen_, item(u"border.a"_s), services()));
    // Once the server holds a request, the purchase is past its balance check and waiting for the
    // unlock, which is the moment the screen has to go.
    ASSERT_TRUE(testing::spinUntil([&] { return stub_.heldCount() == 1; }));
    // Deleting the widget clears the purchase's guard. Only then is the held answer let through.
    delete screen_;
    screen_ = nullptr;
    stub_.release();
    ASSERT_TRUE(testing::spinUntil([&] { return buying->done; }));
    EXPECT_TRUE(*buying->value);  // it went through
    EXPECT_TRUE(messages_.isEmpty());

    auto* second = new QWidget(&window_);
    stub_.script(u"POST"_s, fake::base::credits + u"/cosmetics/packs/<id>/unlock"_s, {fake::Step::hang()});
    auto pack = testing::start(buyShopPack(second, trio(), services(std::nullopt, {true})));
    ASSERT_TRUE(testing::spinUntil([&] { return stub_.heldCount() == 1; }));
    delete second;
    stub_.release();
    ASSERT_TRUE(testing::spinUntil([&] { return pack->done; }));
    // Neither list is cleared between the two purchases, so this covers both the item and the
    // pack.
    EXPECT_TRUE(messages_.isEmpty());
    EXPECT_TRUE(offered_.isEmpty());
}

}  // namespace
}  // namespace zt
