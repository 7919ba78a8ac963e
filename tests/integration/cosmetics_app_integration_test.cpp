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
#include <QTemporaryDir>

#include "account_fan_out.h"
#include "app.h"
#include "core/connection/connection_bloc.h"
#include "core/cosmetics/cosmetics_catalog.h"
#include "core/cosmetics/cosmetics_shop_service.h"
#include "core/di/service_locator.h"
#include "core/platform/google_services.h"
#include "core/services/auth/auth_http.h"
#include "core/services/auth/auth_service.h"
#include "core/services/outbox_service.h"
#include "core/services/testing/fake_reachability_source.h"
#include "core/storage/preferences_store.h"
#include "core/utils/top_snackbar_view.h"
#include "core/widgets/alert_dialog.h"
#include "features/auth/data/auth_repository.h"
#include "features/auth/presentation/bloc/auth_bloc.h"
#include "features/auth/presentation/sign_in_screen.h"
#include "features/auth/presentation/widgets/auth_form.h"
#include "features/auth/presentation/widgets/terms_checkbox.h"
#include "features/cosmetics/presentation/unlock_to_save.h"
#include "features/home/main_navigation_screen.h"
#include "features/shop/commerce_services.h"
#include "libs/async/clock.h"
#include "libs/cognito/user_pool_client.h"
#include "libs/cognito/user_pool_transport.h"
#include "libs/dotenv/dotenv.h"
#include "libs/locator/locator.h"
#include "libs/prefs/preferences.h"
#include "libs/secure_storage/testing/file_secure_storage.h"
#include "main.h"
#include "testing/fake_service/cosmetics_state.h"
#include "testing/fake_service/env_file.h"
#include "testing/fake_service/fake_service.h"
#include "testing/fake_service/user_pool_state.h"
#include "testing/support/test_support.h"
#include "tests/integration/transport_test_support.h"

namespace zt {
namespace {

using zt::testing::await;
using zt::testing::spinUntil;

class CosmeticsAppTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(service_.start()) << service_.errorString().toStdString();
        ASSERT_TRUE(fake::writeEnvFile(dir_.filePath(QStringLiteral(".env.prod")), service_.httpPort(),
                                       service_.wsPort()));
        user_ = &service_.state<fake::UserPoolState>().addUser(QStringLiteral("ann@example.com"),
                                                               QStringLiteral("password1"));
        preferences_ = std::make_shared<prefs::Preferences>(dir_.filePath(QStringLiteral("prefs.json")));
        setPreferencesStore(preferences_);
    }

    void TearDown() override {
        // The root goes before the services it reads.
        delete view_.findChild<MyApp*>();
        locator::locator().reset();
        GoogleServices::setCurrent(nullptr);
        setPlatformServices({});
        setPreferencesStore(nullptr);
        dotenv::env().clear();
        uninstallPrintHook();
        flash::setAnnouncer({});
    }

    QString secretsPath() const { return dir_.filePath(QStringLiteral("secrets.json")); }

    // An earlier run of the application signed the user in; its session stays in secure storage.
    void signInEarlier() {
        dotenv::DotEnv env;
        env.loadFromString(QString::fromUtf8(fake::envFileText(service_.httpPort(), service_.wsPort())));
        secure_storage::testing::FileSecureStorage secrets(secretsPath());
        cognito::UserPoolClient client(secrets, std::make_unique<cognito::NetworkUserPoolTransport>(),
                                       async::systemClock());
        NetworkAuthHttp http;
        AuthService::Dependencies deps;
        deps.client = &client;
        deps.secrets = &secrets;
        deps.http = &http;
        deps.clock = &async::systemClock();
        deps.env = &env;
        AuthService auth(deps);
        await(auth.initialize());
        AuthRepository repository(auth);
        ASSERT_TRUE(await(repository.signIn(QStringLiteral("ann@example.com"), QStringLiteral("password1")))
                        .isSignedIn);
        preferences_->setString(QStringLiteral("cached_user_id"), user_->sub);
    }

    void startApp() {
        PlatformServices platform;
        platform.secrets = std::make_shared<secure_storage::testing::FileSecureStorage>(secretsPath());
        platform.reachability = [] { return std::make_unique<zt::testing::FakeReachabilitySource>(); };
        platform.databaseDirectory = dir_.filePath(QStringLiteral("db"));
        platform.isFreshInstall = [] { return false; };
        setPlatformServices(platform);
        await(zt::main(StartContext{&view_, dir_.path()}));
    }

    QTemporaryDir dir_;
    fake::FakeService service_;
    fake::PoolUser* user_ = nullptr;
    std::shared_ptr<prefs::Preferences> preferences_;
    QWidget view_;
};

TEST_F(CosmeticsAppTest, UnlockAndSaveOverTheMainScreen) {
    signInEarlier();
    auto& shopState = service_.state<fake::CosmeticsState>();
    shopState.offers = QJsonArray{QJsonObject{{"id", "border.aurora"}, {"credits", 120}, {"kind", "border"}},
                                  QJsonObject{{"id", "bubble.neon"}, {"credits", 90}, {"kind", "bubble"}}};
    shopState.balances[user_->sub] = 150;
    startApp();
    auto* app = view_.findChild<MyApp*>();
    ASSERT_NE(app, nullptr) << "the start failed";
    view_.resize(900, 700);
    view_.show();
    ASSERT_TRUE(
        spinUntil([&] { return qobject_cast<MainNavigationScreen*>(app->home()) != nullptr; }, 10000));
    QStringList said;
    flash::setAnnouncer([&](QWidget*, const QString& text) { said.append(text); });

    auto& registry = locator::locator();
    CosmeticsShopService& shop = registry.get<CosmeticsShopService>();
    CreditsService& credits = registry.get<CreditsService>();
    const CosmeticsCatalog& catalog = registry.get<CosmeticsCatalog>();
    await(shop.refresh());
    const QList<CosmeticItem> aurora{*catalog.byId(QStringLiteral("border.aurora"))};

    QWidget* screen = app->home();
    auto asked = zt::testing::start(confirmUnlockToSave(screen, aurora, {}));
    QPushButton* unlock = nullptr;
    ASSERT_TRUE(spinUntil([&] {
        unlock = view_.findChild<QPushButton*>(QStringLiteral("unlock-and-save"));
        return unlock != nullptr && unlock->isVisible();
    }));
    EXPECT_EQ(unlock->text(), QStringLiteral("Unlock and save (120)"));
    unlock->click();
    ASSERT_TRUE(spinUntil([&] { return asked->done; }));
    ASSERT_TRUE(*asked->value);
    EXPECT_TRUE(await(unlockCosmetics(screen, aurora)));
    EXPECT_TRUE(shop.isOwned(QStringLiteral("border.aurora")));
    EXPECT_EQ(credits.balance(), 30);
    EXPECT_TRUE(
        said.contains(catalog.byId(QStringLiteral("border.aurora"))->name + QStringLiteral(" is yours")));

    // 90 credits against a balance of 30: the insufficient-credits dialog.
    const QList<CosmeticItem> neon{*catalog.byId(QStringLiteral("bubble.neon"))};
    auto short_ = zt::testing::start(unlockCosmetics(screen, neon));
    AppAlertDialog* dialog = nullptr;
    ASSERT_TRUE(spinUntil([&] {
        dialog = view_.findChild<AppAlertDialog*>(QStringLiteral("insufficient-credits"));
        return dialog != nullptr && dialog->isVisible();
    }));
    dialog->actions().first()->click();
    ASSERT_TRUE(spinUntil([&] { return short_->done; }));
    EXPECT_FALSE(*short_->value);
    EXPECT_FALSE(shop.isOwned(QStringLiteral("bubble.neon")));
}

}  // namespace
}  // namespace zt
