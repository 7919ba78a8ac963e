// The first-run questions of a new account through the whole application against the stand-in:
// after the main screen's first frame the AI features question opens, then the content-filter
// question, each once; the answers reach the account's preferences document; after a restart
// neither opens again.

#include <gtest/gtest.h>

#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include "app.h"
#include "core/ai_consent/ai_features_views.h"
#include "core/content_filter/content_filter_views.h"
#include "core/di/service_locator.h"
#include "core/platform/google_services.h"
#include "core/services/auth/auth_http.h"
#include "core/services/auth/auth_service.h"
#include "core/services/preferences_read.h"
#include "core/services/testing/fake_reachability_source.h"
#include "core/storage/preferences_store.h"
#include "features/auth/data/auth_repository.h"
#include "features/auth/presentation/bloc/auth_bloc.h"
#include "features/home/main_navigation_screen.h"
#include "libs/async/clock.h"
#include "libs/cognito/user_pool_client.h"
#include "libs/cognito/user_pool_transport.h"
#include "libs/dotenv/dotenv.h"
#include "libs/locator/locator.h"
#include "libs/prefs/preferences.h"
#include "libs/secure_storage/testing/file_secure_storage.h"
#include "main.h"
#include "testing/fake_service/env_file.h"
#include "testing/fake_service/fake_service.h"
#include "testing/fake_service/profile_preferences_state.h"
#include "testing/fake_service/user_pool_state.h"
#include "testing/support/test_support.h"

namespace zt {
namespace {

using namespace Qt::Literals::StringLiterals;
using zt::testing::await;
using zt::testing::spinUntil;

class AiFirstRunIntegrationTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(service_.start()) << service_.errorString().toStdString();
        ASSERT_TRUE(
            fake::writeEnvFile(dir_.filePath(u".env.prod"_s), service_.httpPort(), service_.wsPort()));
        user_ = &service_.state<fake::UserPoolState>().addUser(u"new@example.com"_s, u"password1"_s);
        preferences_ = std::make_shared<prefs::Preferences>(dir_.filePath(u"prefs.json"_s));
        setPreferencesStore(preferences_);
    }

    void TearDown() override {
        stopApp();
        setPlatformServices({});
        setPreferencesStore(nullptr);
        dotenv::env().clear();
        uninstallPrintHook();
    }

    void stopApp() {
        // The root goes before the services it reads.
        delete view_->findChild<MyApp*>();
        view_ = std::make_unique<QWidget>();
        locator::locator().reset();
        GoogleServices::setCurrent(nullptr);
        PreferencesRead::reset();
    }

    // The account signed in once before on this device (a new account: its document is empty).
    void signInEarlier() {
        dotenv::DotEnv env;
        env.loadFromString(QString::fromUtf8(fake::envFileText(service_.httpPort(), service_.wsPort())));
        secure_storage::testing::FileSecureStorage secrets(dir_.filePath(u"secrets.json"_s));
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
        ASSERT_TRUE(await(repository.signIn(u"new@example.com"_s, u"password1"_s)).isSignedIn);
        preferences_->setString(u"cached_user_id"_s, user_->sub);
    }

    // Starts the application and waits for the main screen; true once it shows.
    bool startApp() {
        PlatformServices platform;
        platform.secrets =
            std::make_shared<secure_storage::testing::FileSecureStorage>(dir_.filePath(u"secrets.json"_s));
        platform.reachability = [] { return std::make_unique<zt::testing::FakeReachabilitySource>(); };
        platform.databaseDirectory = dir_.filePath(u"db"_s);
        platform.isFreshInstall = [] { return false; };
        setPlatformServices(platform);
        view_->resize(900, 700);
        view_->show();
        await(zt::main(StartContext{view_.get(), dir_.path()}));
        MyApp* app = view_->findChild<MyApp*>();
        if (!app) {
            return false;
        }
        screen_ = nullptr;
        return spinUntil(
            [&] {
                screen_ = qobject_cast<MainNavigationScreen*>(app->home());
                return screen_ != nullptr;
            },
            15000);
    }

    template <typename Dialog>
    Dialog* waitFor() {
        Dialog* found = nullptr;
        spinUntil(
            [&] {
                found = view_->findChild<Dialog*>();
                return found && found->isVisible();
            },
            15000);
        return found;
    }

    QJsonObject document() { return service_.state<fake::ProfilePreferencesState>().documents[user_->sub]; }

    QTemporaryDir dir_;
    fake::FakeService service_;
    fake::PoolUser* user_ = nullptr;
    std::shared_ptr<prefs::Preferences> preferences_;
    std::unique_ptr<QWidget> view_ = std::make_unique<QWidget>();
    MainNavigationScreen* screen_ = nullptr;
};

TEST_F(AiFirstRunIntegrationTest, ANewAccountIsAskedEachQuestionOnce) {
    signInEarlier();
    ASSERT_TRUE(startApp());

    auto* ai = waitFor<AiFeaturesChoiceDialog>();
    ASSERT_NE(ai, nullptr) << "the AI features question did not open";
    EXPECT_EQ(view_->findChildren<AiFeaturesChoiceDialog*>().size(), 1);
    EXPECT_EQ(view_->findChild<ContentFilterChoiceDialog*>(), nullptr);  // asked after the AI question
    QTest::mouseClick(ai->keepOffButton(), Qt::LeftButton);

    auto* filter = waitFor<ContentFilterChoiceDialog>();
    ASSERT_NE(filter, nullptr) << "the content filter question did not open";
    EXPECT_EQ(view_->findChildren<ContentFilterChoiceDialog*>().size(), 1);
    QTest::mouseClick(filter->keepOnButton(), Qt::LeftButton);

    ASSERT_TRUE(spinUntil([&] { return screen_->firstFrameDone(); }, 15000));
    ASSERT_TRUE(spinUntil([&] { return document().value("content_filter"_L1) == QJsonValue(true); }, 10000));
    EXPECT_EQ(document().value("ai_features"_L1), QJsonValue(false));

    // A restart asks neither again.
    stopApp();
    ASSERT_TRUE(startApp());
    ASSERT_TRUE(spinUntil([&] { return screen_->firstFrameDone(); }, 20000));
    EXPECT_EQ(view_->findChild<AiFeaturesChoiceDialog*>(), nullptr);
    EXPECT_EQ(view_->findChild<ContentFilterChoiceDialog*>(), nullptr);
}

}  // namespace
}  // namespace zt
