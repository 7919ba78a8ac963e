// Unlocking to save in the whole application against the stand-in, in a real window: the dialog over
// the main screen, "Unlock and save" unlocking the items so that the owned set and the balance change
// and "… is yours" shows, and an unlock the balance does not cover opening the insufficient-credits
// dialog.

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>

#include "account_fan_out.h"
#include "core/connection/connection_bloc.h"
#include "core/cosmetics/cosmetics_catalog.h"
#include "core/cosmetics/cosmetics_shop_service.h"
#include "core/services/outbox_service.h"
#include "core/widgets/alert_dialog.h"
#include "features/auth/presentation/bloc/auth_bloc.h"
#include "features/auth/presentation/sign_in_screen.h"
#include "features/auth/presentation/widgets/auth_form.h"
#include "features/auth/presentation/widgets/terms_checkbox.h"
#include "features/cosmetics/presentation/unlock_to_save.h"
#include "features/home/main_navigation_screen.h"
#include "features/shop/commerce_services.h"
#include "testing/fake_service/cosmetics_state.h"
#include "tests/integration/transport_test_support.h"
#include "tests/integration/whole_app_fixture.h"

namespace zt {
namespace {

using zt::testing::await;
using zt::testing::spinUntil;

using CosmeticsAppTest = zt::testing::WholeAppTest;

// Both halves share one running application on purpose, as the second unlock starts from the
// balance the first one left: 150 − 120 = 30, which is less than the 90 credits the second item
// costs.
TEST_F(CosmeticsAppTest, UnlockAndSaveOverTheMainScreen) {
    signInEarlier();
    auto& shopState = service_.state<fake::CosmeticsState>();
    shopState.offers = QJsonArray{QJsonObject{{"id", "border.aurora"}, {"credits", 120}, {"kind", "border"}},
                                  QJsonObject{{"id", "bubble.neon"}, {"credits", 90}, {"kind", "bubble"}}};
    // 150 lies between the price of the first item and the price of both (120 + 90 = 210), so one
    // seeded balance serves the purchase and the refusal.
    shopState.balances[user_->sub] = 150;
    startApp();
    auto* app = view().findChild<MyApp*>();
    ASSERT_NE(app, nullptr) << "the start failed";
    view().resize(900, 700);
    view().show();
    // The wait checks the type of the home widget, not just that there is one; the cast gives null
    // for another screen as well as for no screen.
    ASSERT_TRUE(
        spinUntil([&] { return qobject_cast<MainNavigationScreen*>(app->home()) != nullptr; }, 10000));
    QStringList said;
    flash::setAnnouncer([&](QWidget*, const QString& text) { said.append(text); });

    auto& registry = locator::locator();
    CosmeticsShopService& shop = registry.get<CosmeticsShopService>();
    CreditsService& credits = registry.get<CreditsService>();
    const CosmeticsCatalog& catalog = registry.get<CosmeticsCatalog>();
    // Until a refresh has answered, the shop quotes the catalogue's prices. Awaiting it here puts
    // the seeded 120 behind the button text checked below.
    await(shop.refresh());
    // The catalogue registered by the application must know this id, as the pointer is
    // dereferenced straight away.
    const QList<CosmeticItem> aurora{*catalog.byId(QStringLiteral("border.aurora"))};

    QWidget* screen = app->home();
    // Started, not awaited: the task ends only when the dialog is answered, and the click that
    // answers it comes further down.
    auto asked = zt::testing::start(confirmUnlockToSave(screen, aurora, {}));
    QPushButton* unlock = nullptr;
    // The button is looked up again on each turn because it does not exist until the dialog has
    // been built.
    ASSERT_TRUE(spinUntil([&] {
        unlock = view().findChild<QPushButton*>(QStringLiteral("unlock-and-save"));
        return unlock != nullptr && unlock->isVisible();
    }));
    EXPECT_EQ(unlock->text(), QStringLiteral("Unlock and save (120)"));
    unlock->click();
    ASSERT_TRUE(spinUntil([&] { return asked->done; }));
    ASSERT_TRUE(*asked->value);
    // The dialog delivers true and the caller then makes this second call. The balance of 30 shows
    // that the two together charge the 120 credits once.
    EXPECT_TRUE(await(unlockCosmetics(screen, aurora)));
    EXPECT_TRUE(shop.isOwned(QStringLiteral("border.aurora")));
    EXPECT_EQ(credits.balance(), 30);
    EXPECT_TRUE(
        said.contains(catalog.byId(QStringLiteral("border.aurora"))->name + QStringLiteral(" is yours")));

    // 90 credits against a balance of 30: the insufficient-credits dialog.
    const QList<CosmeticItem> neon{*catalog.byId(QStringLiteral("bubble.neon"))};
    // No confirmation is asked here; the unlock itself opens the dialog and stays unfinished while
    // it is up, hence start() again. The trailing underscore is needed because "short" is a
    // keyword.
    auto short_ = zt::testing::start(unlockCosmetics(screen, neon));
    AppAlertDialog* dialog = nullptr;
    ASSERT_TRUE(spinUntil([&] {
        dialog = view().findChild<AppAlertDialog*>(QStringLiteral("insufficient-credits"));
        return dialog != nullptr && dialog->isVisible();
    }));
    // The action is picked by position, so the test relies on the first one closing the dialog
    // without buying credits. The false result and the item still not owned check that.
    dialog->actions().first()->click();
    ASSERT_TRUE(spinUntil([&] { return short_->done; }));
    EXPECT_FALSE(*short_->value);
    EXPECT_FALSE(shop.isOwned(QStringLiteral("bubble.neon")));
}

}  // namespace
}  // namespace zt
