// The shop in the whole application against the stand-in, as a new user with too few credits would
// use it: from the shop screen to an item's page, "Buy for …" opening the insufficient-credits
// dialog, buying credits there by card (the browser is a fake that presses Pay on the payment
// page), back in the dialog the purchase going on, and the item owned, with the owned button on
// its page; the shop's balance pill leading to the purchase screen, "credits_100" paid by card, the
// success dialog showing the credits and the new balance, and the pill following it.

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include "app.h"
#include "core/cosmetics/cosmetics_catalog.h"
#include "core/cosmetics/cosmetics_shop_service.h"
#include "core/navigation/navigator.h"
#include "core/services/auth/browser_sign_in.h"
#include "core/services/credits_service.h"
#include "core/services/http_service.h"
#include "core/widgets/alert_dialog.h"
#include "features/home/main_navigation_screen.h"
#include "features/profile/presentation/purchase_credits_screen.h"
#include "features/shop/domain/shop_listing.h"
#include "features/shop/presentation/shop_item_screen.h"
#include "features/shop/presentation/shop_parts.h"
#include "features/shop/presentation/shop_screen.h"
#include "testing/fake_service/cosmetics_state.h"
#include "tests/integration/transport_test_support.h"
#include "tests/integration/whole_app_fixture.h"

namespace zt {
namespace {

using zt::testing::await;
using zt::testing::spinUntil;

using ShopAppTest = zt::testing::WholeAppTest;

template <typename T>
T* visible(QWidget& root, const QString& name) {
    for (T* widget : root.findChildren<T*>(name)) {
        if (widget->isVisible()) {
            return widget;
        }
    }
    return nullptr;
}

TEST_F(ShopAppTest, WithTooFewCreditsAnItemIsBoughtThroughThePaywallAndTheCardCheckout) {
    signInEarlier();
    startApp();
    auto* app = view().findChild<MyApp*>();
    ASSERT_NE(app, nullptr) << "the start failed";
    view().resize(1000, 760);
    view().show();
    ASSERT_TRUE(
        spinUntil([&] { return qobject_cast<MainNavigationScreen*>(app->home()) != nullptr; }, 10000));
    QStringList said;
    flash::setAnnouncer([&](QWidget*, const QString& text) { said.append(text); });

    auto& registry = locator::locator();
    const CosmeticsCatalog& catalog = registry.get<CosmeticsCatalog>();
    // One item that has a painter, on sale at 120; the account has 10 credits.
    std::optional<CosmeticItem> item;
    for (const CosmeticItem& candidate : catalog.items()) {
        if (candidate.kind == CosmeticKind::border && shopDraws(candidate)) {
            item = candidate;
            break;
        }
    }
    ASSERT_TRUE(item);
    auto& shopState = service_.state<fake::CosmeticsState>();
    shopState.offers = QJsonArray{QJsonObject{{"id", item->id}, {"credits", 120}, {"kind", "border"}}};
    shopState.balances[user_->sub] = 10;
    // The browser: the user presses Pay on the payment page.
    HttpService& http = registry.get<HttpService>();
    QList<QUrl> opened;
    registry.registerSingleton<UrlLauncher>(std::make_shared<UrlLauncher>([&](QUrl url) -> QCoro::Task<bool> {
        opened.append(url);
        co_await http.post(url.toString() + QStringLiteral("/pay"));
        co_return true;
    }));

    auto shop = zt::testing::start(ShopScreen::open(app->home(), QStringLiteral("profile")));
    QWidget* tile = nullptr;
    ASSERT_TRUE(spinUntil(
        [&] { return (tile = visible<QWidget>(view(), QStringLiteral("shop-item-") + item->id)); }, 10000));
    QTest::mouseClick(tile, Qt::LeftButton);
    QPushButton* buy = nullptr;
    ASSERT_TRUE(spinUntil([&] { return (buy = visible<QPushButton>(view(), QStringLiteral("shop-buy"))); }));
    EXPECT_EQ(buy->text(), QStringLiteral("Buy for 120"));
    buy->click();

    AppAlertDialog* paywall = nullptr;
    ASSERT_TRUE(spinUntil(
        [&] { return (paywall = visible<AppAlertDialog>(view(), QStringLiteral("insufficient-credits"))); }));
    paywall->findChild<QPushButton*>(QStringLiteral("paywall-buy-credits"))->click();
    Navigator* navigator = app->navigator();
    ASSERT_TRUE(
        spinUntil([&] { return navigator->top()->name() == QStringLiteral("purchase_credits"); }, 10000));
    PurchaseCreditsScreen* purchase = qobject_cast<PurchaseCreditsScreen*>(navigator->top()->content());
    ASSERT_NE(purchase, nullptr);
    ASSERT_TRUE(spinUntil([&] { return !purchase->packCards().isEmpty(); }, 10000));
    PackCard* pack = purchase->packCards().first();
    Q_EMIT pack->buy();
    ASSERT_TRUE(spinUntil(
        [&] {
            return navigator->top()->content()->objectName() == QStringLiteral("purchase-success-dialog");
        },
        15000));
    EXPECT_EQ(opened.size(), 1);
    navigator->pop();  // the success dialog
    ASSERT_TRUE(spinUntil([&] { return navigator->top()->name() == QStringLiteral("purchase_credits"); }));
    navigator->pop();  // back in the paywall, which now finds enough credits

    ASSERT_TRUE(spinUntil([&] { return registry.get<CosmeticsShopService>().isOwned(item->id); }, 10000));
    EXPECT_TRUE(said.contains(item->name + QStringLiteral(" is yours")));
    ASSERT_TRUE(
        spinUntil([&] { return visible<QPushButton>(view(), QStringLiteral("shop-owned")) != nullptr; }));
    EXPECT_EQ(visible<QPushButton>(view(), QStringLiteral("shop-buy")), nullptr);
}

TEST_F(ShopAppTest, TheBalancePillBuysCreditsByCardAndEveryBalanceShownFollows) {
    signInEarlier();
    startApp();
    auto* app = view().findChild<MyApp*>();
    ASSERT_NE(app, nullptr) << "the start failed";
    view().resize(1000, 760);
    view().show();
    ASSERT_TRUE(
        spinUntil([&] { return qobject_cast<MainNavigationScreen*>(app->home()) != nullptr; }, 10000));
    auto& registry = locator::locator();
    service_.state<fake::CosmeticsState>().balances[user_->sub] = 10;
    // The browser: the user presses Pay on the payment page.
    HttpService& http = registry.get<HttpService>();
    registry.registerSingleton<UrlLauncher>(std::make_shared<UrlLauncher>([&](QUrl url) -> QCoro::Task<bool> {
        co_await http.post(url.toString() + QStringLiteral("/pay"));
        co_return true;
    }));

    auto shop = zt::testing::start(ShopScreen::open(app->home(), QStringLiteral("profile")));
    ShopBalanceButton* pill = nullptr;
    ASSERT_TRUE(spinUntil(
        [&] { return (pill = visible<ShopBalanceButton>(view(), QStringLiteral("shop-balance"))); }, 10000));
    ASSERT_TRUE(spinUntil([&] { return pill->balance() == 10; }, 10000));
    QTest::mouseClick(pill, Qt::LeftButton);
    Navigator* navigator = app->navigator();
    ASSERT_TRUE(
        spinUntil([&] { return navigator->top()->name() == QStringLiteral("purchase_credits"); }, 10000));
    auto* purchase = qobject_cast<PurchaseCreditsScreen*>(navigator->top()->content());
    ASSERT_NE(purchase, nullptr);
    ASSERT_TRUE(spinUntil([&] { return !purchase->packCards().isEmpty(); }, 10000));
    PackCard* hundred = nullptr;
    for (PackCard* card : purchase->packCards()) {
        hundred = card->product().productId == QStringLiteral("credits_100") ? card : hundred;
    }
    ASSERT_NE(hundred, nullptr);
    Q_EMIT hundred->buy();
    ASSERT_TRUE(spinUntil(
        [&] {
            return navigator->top()->content()->objectName() == QStringLiteral("purchase-success-dialog");
        },
        15000));
    QWidget* dialog = navigator->top()->content();
    const std::optional<qint64> balance = registry.get<CreditsService>().balance();
    ASSERT_TRUE(balance.has_value());
    EXPECT_GT(*balance, 10);
    auto* added = dialog->findChild<QLabel*>(QStringLiteral("purchase-success-added"));
    ASSERT_NE(added, nullptr);
    EXPECT_TRUE(added->text().contains(QString::number(*balance - 10))) << added->text().toStdString();
    auto* shownBalance = dialog->findChild<QLabel*>(QStringLiteral("purchase-success-balance"));
    ASSERT_NE(shownBalance, nullptr);
    EXPECT_TRUE(shownBalance->text().contains(QString::number(*balance)))
        << shownBalance->text().toStdString();
    EXPECT_TRUE(spinUntil([&] { return pill->balance() == *balance; })) << "the shop's pill follows";
    navigator->pop();  // the success dialog
}

}  // namespace
}  // namespace zt
