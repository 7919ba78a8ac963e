// The customize screen in the whole application against the stand-in, in a real window: sign in,
// open the screen, pick a border the account does not own, save, unlock it in the dialog, and find
// it saved on the service and worn by the screen's profile card; a realtime "appearanceUpdated" for
// another user dresses their open profile dialog.

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QPushButton>

#include "core/cosmetics/appearance_service.h"
#include "core/cosmetics/avatar_decoration.h"
#include "core/cosmetics/cosmetics_shop_service.h"
#include "core/utils/top_snackbar_view.h"
#include "core/widgets/profile_card.h"
#include "features/cosmetics/presentation/customize_screen.h"
#include "features/friends/presentation/user_profile_modal.h"
#include "features/home/main_navigation_screen.h"
#include "testing/fake_service/appearance_state.h"
#include "testing/fake_service/cosmetics_state.h"
#include "tests/integration/transport_test_support.h"
#include "tests/integration/whole_app_fixture.h"

namespace zt {
namespace {

using zt::testing::spinUntil;

using CustomizeAppTest = zt::testing::WholeAppTest;

template <typename T>
T* visible(QWidget& root, const QString& name) {
    for (T* widget : root.findChildren<T*>(name)) {
        if (widget->isVisible()) {
            return widget;
        }
    }
    return nullptr;
}

TEST_F(CustomizeAppTest, PickSaveUnlockAndWearABorder) {
    signInEarlier();
    auto& shopState = service_.state<fake::CosmeticsState>();
    shopState.shopOpen = false;  // items are bought here
    shopState.offers = QJsonArray{QJsonObject{{"id", "border.aurora"}, {"credits", 120}, {"kind", "border"}}};
    shopState.balances[user_->sub] = 500;
    startApp();
    auto* app = view().findChild<MyApp*>();
    ASSERT_NE(app, nullptr) << "the start failed";
    view().resize(1300, 860);
    view().show();
    ASSERT_TRUE(
        spinUntil([&] { return qobject_cast<MainNavigationScreen*>(app->home()) != nullptr; }, 10000));
    QStringList said;
    flash::setAnnouncer([&](QWidget*, const QString& text) { said.append(text); });

    auto opened = zt::testing::start(openCustomizeScreen(app->home()));
    CustomizeScreen* screen = nullptr;
    ASSERT_TRUE(spinUntil([&] {
        screen = visible<CustomizeScreen>(view(), QStringLiteral("customize-screen"));
        return screen != nullptr;
    }));
    auto* tab = visible<QWidget>(view(), QStringLiteral("customize-category-border"));
    ASSERT_NE(tab, nullptr);
    qobject_cast<QAbstractButton*>(tab)->click();
    QAbstractButton* tile = nullptr;
    ASSERT_TRUE(spinUntil([&] {
        tile = visible<QAbstractButton>(view(), QStringLiteral("customize-tile-border.aurora"));
        return tile != nullptr;
    }));
    tile->click();
    ASSERT_TRUE(screen->dirty());
    ASSERT_TRUE(screen->toBuy().has_value()) << "an unowned pick offers the buy bar";

    auto* save = visible<QPushButton>(view(), QStringLiteral("customize-save"));
    ASSERT_NE(save, nullptr);
    ASSERT_TRUE(save->isEnabled());
    save->click();
    QPushButton* unlock = nullptr;
    ASSERT_TRUE(spinUntil([&] {
        unlock = visible<QPushButton>(view(), QStringLiteral("unlock-and-save"));
        return unlock != nullptr;
    }));
    unlock->click();
    // The unlock, the save and their answers: a loaded machine may take a while.
    ASSERT_TRUE(spinUntil([&] { return said.contains(QStringLiteral("Saved")); }, 30000));

    auto& registry = locator::locator();
    EXPECT_TRUE(registry.get<CosmeticsShopService>().isOwned(QStringLiteral("border.aurora")));
    EXPECT_EQ(service_.state<fake::AppearanceState>().byUserId[user_->sub].value("border").toString(),
              QStringLiteral("border.aurora"));
    EXPECT_FALSE(screen->dirty());
    EXPECT_FALSE(screen->toBuy().has_value()) << "the unlock took the buy bar away";
    // The screen's card wears it.
    ProfileCard* card = nullptr;
    ASSERT_TRUE(spinUntil([&] {
        card = visible<ProfileCard>(view(), QStringLiteral("profile-card"));
        return card != nullptr && card->dressedAvatar()->border() != nullptr;
    }));
    EXPECT_EQ(card->parts().borderId, QStringLiteral("border.aurora"));

    // Another user's profile dialog follows their look as it changes.
    auto shown = zt::testing::start(
        showUserProfile(app->home(), QStringLiteral("Ash"), std::nullopt, QStringLiteral("user_ash")));
    UserProfileModal* modal = nullptr;
    ASSERT_TRUE(spinUntil(
        [&] {
            modal = visible<UserProfileModal>(view(), QStringLiteral("user-profile-modal"));
            return modal != nullptr && modal->loaded();
        },
        10000));
    ProfileCard* theirs = modal->card();
    ASSERT_NE(theirs, nullptr);
    EXPECT_EQ(theirs->dressedAvatar()->border(), nullptr);
    ASSERT_GT(service_.sockets().broadcastJson(QJsonObject{
                  {"action", "appearanceUpdated"}, {"user_id", "user_ash"}, {"border", "border.aurora"}}),
              0);
    ASSERT_TRUE(spinUntil(
        [&] {
            ProfileCard* now = modal->card();
            return now != nullptr && now->dressedAvatar()->border() != nullptr;
        },
        10000));
}

}  // namespace
}  // namespace zt
