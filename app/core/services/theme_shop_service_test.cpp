// The theme shop service against the stand-in: ownership of free, paid and unknown themes, the
// price map (empty offers keep the catalogue's, a list replaces it), the sorted "owned_app_themes",
// sign-out during a refresh, the unlock answers (200, 402, 404, 409 then owned, 201), a refresh that
// was sent before an unlock and answers after it, the selection reverted by `reconcile`, and
// `ChatThemes` offering a theme once it is bought.

#include "core/services/theme_shop_service.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QSignalSpy>
#include <QTemporaryDir>

#include "core/services/credits_service.h"
#include "core/services/http_service.h"
#include "core/services/testing/fake_id_token_source.h"
#include "core/theme/chat_themes.h"
#include "core/theme/theme_cubit.h"
#include "core/theme/theme_test_support.h"
#include "libs/async/fake_clock.h"
#include "libs/prefs/preferences.h"
#include "testing/fake_service/cosmetics_state.h"
#include "testing/fake_service/fake_service.h"
#include "testing/fake_service/service_bases.h"
#include "testing/fake_service/themes_state.h"
#include "testing/support/test_support.h"
#include "tests/integration/transport_test_support.h"

namespace zt {
namespace {

using namespace Qt::Literals::StringLiterals;
using fake::Reply;
using fake::Step;

// Two free themes and three paid ones (forest 150, nebula 200, sakura 150). Each call builds an
// equal catalogue, so the cubit, the shop and `ChatThemes` agree on the ids without sharing an
// object.
ThemeCatalog catalog() {
    return ThemeCatalog::fromSpecs({testing::rowOf(testing::themeJson(u"zantux"_s)),
                                    testing::rowOf(testing::themeJson(u"zantux_dark"_s, u"dark"_s)),
                                    testing::rowOf(testing::themeJson(u"forest"_s, u"light"_s, 150)),
                                    testing::rowOf(testing::themeJson(u"nebula"_s, u"dark"_s, 200)),
                                    testing::rowOf(testing::themeJson(u"sakura"_s, u"light"_s, 150))});
}

class ThemeShopServiceTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(stub_.start()) << stub_.errorString().toStdString();
        ASSERT_TRUE(dir_.isValid());
        tokens_.token = u"me"_s;
        prefs_ = std::make_unique<prefs::Preferences>(dir_.filePath(u"prefs.json"_s));
        http_ = std::make_unique<HttpService>(tokens_, HttpService::UpgradeRequired{});
        credits_ =
            std::make_unique<CreditsService>(*http_, *prefs_, stub_.url(fake::base::credits).toString());
        cubit_ = std::make_unique<ThemeCubit>(catalog(), *prefs_, u"me"_s, clock_);
        // The offers differ from the catalogue on purpose: forest is 120 instead of 150, nebula
        // 180 instead of 200, and sakura is left out. A test can therefore tell which source a
        // price came from, and sakura is not for sale.
        themes().offers = QJsonArray{QJsonObject{{"id"_L1, u"forest"_s}, {"credits"_L1, 120}},
                                     QJsonObject{{"id"_L1, u"nebula"_s}, {"credits"_L1, 180}}};
        wallet().balances[u"me"_s] = 1000;
        build();
    }
    // Stands for an app restart: the old service is gone before the new one starts, and only what
    // was written to the shared preferences carries over.
    void build() {
        shop_.reset();
        shop_ = std::make_unique<ThemeShopService>(catalog(), *credits_, *http_, *prefs_, *cubit_);
    }
    fake::ThemesState& themes() { return stub_.state<fake::ThemesState>(); }
    fake::CosmeticsState& wallet() { return stub_.state<fake::CosmeticsState>(); }
    QString path(const QString& p) { return fake::base::credits + p; }
    // An empty result means the unlock completed. Only `ThemeUnlockException` is caught, so an
    // exception of another type still fails the test.
    std::optional<ThemeUnlockException> unlockFailure(const QString& id) {
        try {
            testing::await(shop_->unlock(id));
        } catch (const ThemeUnlockException& e) {
            return e;
        }
        return std::nullopt;
    }

    // The order of these members matters: they are destroyed from the bottom up, so the shop goes
    // before the cubit, credits, HTTP client and preferences it refers to.
    fake::FakeService stub_;
    QTemporaryDir dir_;
    async::FakeClock clock_;
    testing::FakeIdTokenSource tokens_;
    std::unique_ptr<prefs::Preferences> prefs_;
    std::unique_ptr<HttpService> http_;
    std::unique_ptr<CreditsService> credits_;
    std::unique_ptr<ThemeCubit> cubit_;
    std::unique_ptr<ThemeShopService> shop_;
};

TEST_F(ThemeShopServiceTest, FreeThemesAreOwnedUnknownOnesNeverAndPricesStartFromTheCatalogue) {
    EXPECT_TRUE(shop_->isOwned(u"zantux"_s));
    EXPECT_FALSE(shop_->isOwned(u"forest"_s));
    EXPECT_FALSE(shop_->isOwned(u"gone"_s));
    // No refresh has run yet, so this is the catalogue's 150 and not the offered 120.
    EXPECT_EQ(shop_->priceOf(u"forest"_s), 150);
    EXPECT_EQ(shop_->priceOf(u"gone"_s), 0);

    themes().offers = QJsonArray();  // an empty list keeps the catalogue's prices
    // Listed out of order, so that the sorted list read back below proves the sorting.
    themes().owned[u"me"_s] = {u"sakura"_s, u"forest"_s};
    EXPECT_TRUE(testing::await(shop_->refresh()));
    EXPECT_EQ(shop_->priceOf(u"nebula"_s), 200);
    EXPECT_TRUE(shop_->isOwned(u"forest"_s));
    EXPECT_EQ(prefs_->getStringList(u"owned_app_themes"_s), (QStringList{u"forest"_s, u"sakura"_s}));
    EXPECT_EQ(credits_->balance(), 1000);  // the answer's balance

    themes().offers = QJsonArray{QJsonObject{{"id"_L1, u"nebula"_s}, {"credits"_L1, 99}}};
    EXPECT_TRUE(testing::await(shop_->refresh()));
    EXPECT_EQ(shop_->priceOf(u"nebula"_s), 99);
    // A price that is not whole credits within 32 bits fails the answer: the prices stay.
    for (const QJsonValue& credits :
         {QJsonValue(99.7), QJsonValue(4294967395.0), QJsonValue(-1), QJsonValue(1e300)}) {
        themes().offers = QJsonArray{QJsonObject{{"id"_L1, u"nebula"_s}, {"credits"_L1, credits}}};
        // The false answer is the real check here. Cutting 99.7 down, or wrapping 4294967395
        // (4294967296 + 99) to 32 bits, would also give 99, and the price comparison alone would
        // not notice.
        EXPECT_FALSE(testing::await(shop_->refresh()));
        EXPECT_EQ(shop_->priceOf(u"nebula"_s), 99);
    }
    themes().offers = QJsonArray{QJsonObject{{"id"_L1, u"nebula"_s}, {"credits"_L1, 99}}};
    EXPECT_EQ(shop_->priceOf(u"sakura"_s), 150);  // missing from the list: the catalogue's

    build();  // the owned ids come back from the device
    EXPECT_TRUE(shop_->isOwned(u"sakura"_s));
}

TEST_F(ThemeShopServiceTest, SignOutDuringARefreshDropsItsAnswer) {
    themes().owned[u"me"_s] = {u"forest"_s};
    // An unusual balance that only the late answer can bring, so the last check can tell whether
    // any part of that answer was applied.
    wallet().balances[u"me"_s] = 7;
    stub_.script(u"GET"_s, path(u"/themes"_s), {Step::hang()});
    auto refreshing = testing::start(shop_->refresh());
    ASSERT_TRUE(testing::spinUntil([&] { return stub_.heldCount() == 1; }));
    shop_->signedOut();
    // The stored list is emptied at once, while the answer is still held back.
    EXPECT_EQ(prefs_->getStringList(u"owned_app_themes"_s), QStringList());
    stub_.release();
    ASSERT_TRUE(testing::spinUntil([&] { return refreshing->done; }));
    // A dropped answer still completes the refresh; it reports false instead of throwing.
    EXPECT_FALSE(*refreshing->value);
    EXPECT_FALSE(shop_->isOwned(u"forest"_s));
    EXPECT_NE(credits_->balance(), 7);
}

TEST_F(ThemeShopServiceTest, UnlockAnswers) {
    QSignalSpy owned(shop_.get(), &ThemeShopService::ownedThemesChanged);
    testing::await(shop_->unlock(u"forest"_s));
    EXPECT_TRUE(shop_->isOwned(u"forest"_s));
    // 1000 − 120 = 880: the service charges its own offer, not the catalogue's 150.
    EXPECT_EQ(credits_->balance(), 880);
    EXPECT_EQ(owned.size(), 1);

    // Already owned on the service's side: 409, a refresh, then a success.
    themes().owned[u"me"_s].append(u"nebula"_s);
    EXPECT_FALSE(unlockFailure(u"nebula"_s).has_value());
    EXPECT_TRUE(shop_->isOwned(u"nebula"_s));

    struct Case {
        QString id;
        int status;  // 0: the route's own answer
        ThemeUnlockFailure failure;
        std::optional<QString> message;
    };
    // Too little for any theme. The first case still expects `notForSale`, so a missing offer is
    // reported ahead of a short balance.
    wallet().balances[u"me"_s] = 10;
    const Case cases[] = {
        {u"sakura"_s, 0, ThemeUnlockFailure::notForSale, u"This theme isn't for sale"_s},
        {u"nebula"_s, 201, ThemeUnlockFailure::generic, u"HTTP 201"_s},
        {u"sakura"_s, 409, ThemeUnlockFailure::generic, std::nullopt},  // still not owned after the refresh
    };
    for (const Case& c : cases) {
        // A status other than 0 replaces the route's own answer. That is why nebula, already owned
        // by now, still ends in a failure at 201.
        themes().unlockStatus = c.status;
        const std::optional<ThemeUnlockException> failure = unlockFailure(c.id);
        // Stops here when the unlock succeeded, since the next lines dereference the failure.
        ASSERT_TRUE(failure) << c.status;
        EXPECT_EQ(failure->failure(), c.failure) << c.status;
        EXPECT_EQ(failure->message(), c.message) << c.status;
    }
    themes().unlockStatus = 0;
    // With sakura now offered at 150 and a balance of 10, the same call fails for lack of credits
    // instead of a lack of an offer.
    themes().offers.append(QJsonObject{{"id"_L1, u"sakura"_s}, {"credits"_L1, 150}});
    const std::optional<ThemeUnlockException> short_ = unlockFailure(u"sakura"_s);
    ASSERT_TRUE(short_);
    EXPECT_EQ(short_->failure(), ThemeUnlockFailure::insufficientCredits);
    EXPECT_EQ(short_->toString(),
              u"ThemeUnlockException(ThemeUnlockFailure.insufficientCredits, Not enough credits)"_s);
}

TEST_F(ThemeShopServiceTest, ARefreshSentBeforeAnUnlockNeverShowsTheBoughtThemeLocked) {
    // The refresh leaves first and its answer, written before the unlock, arrives after it.
    stub_.script(u"GET"_s, path(u"/themes"_s),
                 {Step::respond(Reply::json(QJsonObject{{"owned"_L1, QJsonArray()}})).heldBy(u"late"_s)});
    // Started without waiting for it, so the unlock below can run while this refresh is still
    // open.
    auto refreshing = testing::start(shop_->refresh());
    // Only the answer named "late" is held, so the unlock's own request passes freely.
    ASSERT_TRUE(testing::spinUntil([&] { return stub_.heldCount(u"late"_s) == 1; }));
    testing::await(shop_->unlock(u"forest"_s));
    ASSERT_TRUE(shop_->isOwned(u"forest"_s));
    stub_.release(u"late"_s);
    ASSERT_TRUE(testing::spinUntil([&] { return refreshing->done; }));
    // The held answer lists no owned themes. Applying it would have taken forest away again, in
    // memory and on the device, so the refresh must report false.
    EXPECT_FALSE(*refreshing->value);
    EXPECT_TRUE(shop_->isOwned(u"forest"_s));
    EXPECT_EQ(prefs_->getStringList(u"owned_app_themes"_s), QStringList{u"forest"_s});
}

TEST_F(ThemeShopServiceTest, ReconcileRevertsASelectionThisAccountDoesNotOwn) {
    testing::await(cubit_->select(u"nebula"_s));
    // The account owns forest but not the selected nebula, and the client learns this only through
    // the refresh inside `reconcile`.
    themes().owned[u"me"_s] = {u"forest"_s};
    testing::await(shop_->reconcile());
    EXPECT_EQ(cubit_->state().selectedId, u"auto"_s);

    // The counterpart: an owned selection must survive the same call.
    testing::await(cubit_->select(u"forest"_s));
    testing::await(shop_->reconcile());
    EXPECT_EQ(cubit_->state().selectedId, u"forest"_s);
}

TEST_F(ThemeShopServiceTest, ChatThemesOffersAThemeOnceItIsBought) {
    ThemeShopService* shop = shop_.get();
    // Wired to the shop by a signal that says ownership changed and a callback that answers for
    // one id. It is declared after `shop`, so it is gone before the fixture destroys the service.
    ChatThemes chats(
        catalog(), shop, &ThemeShopService::ownedThemesChanged,
        [shop](const QString& id) { return shop->isOwned(id); }, *prefs_);
    chats.useAccount(u"me"_s);
    // The choice is made while forest is still locked. It is not offered yet, but it is
    // remembered, as no second `select` follows the purchase.
    testing::await(chats.select(u"chat1"_s, u"forest"_s));
    EXPECT_FALSE(chats.themeFor(u"chat1"_s).has_value());
    QSignalSpy changed(&chats, &ChatThemes::changed);
    testing::await(shop_->unlock(u"forest"_s));
    // At least one signal, since the number of change signals per purchase is not part of what is
    // tested.
    EXPECT_GE(changed.size(), 1);
    ASSERT_TRUE(chats.themeFor(u"chat1"_s).has_value());
    EXPECT_EQ(chats.themeFor(u"chat1"_s)->id, u"forest"_s);
}

}  // namespace
}  // namespace zt
