// The whole application started against the stand-in, as the engine starts it, with an account that
// an earlier run signed in: the start-up check finds the session, the sign-in fan-out loads the
// account's outbox and the realtime socket connects; a sign-out then closes the socket and empties
// the outbox.

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include "account_fan_out.h"
#include "app.h"
#include "core/connection/connection_bloc.h"
#include "core/di/service_locator.h"
#include "core/platform/google_services.h"
#include "core/services/auth/auth_http.h"
#include "core/services/auth/auth_service.h"
#include "core/services/outbox_service.h"
#include "core/services/testing/fake_reachability_source.h"
#include "core/storage/preferences_store.h"
#include "features/auth/data/auth_repository.h"
#include "features/auth/presentation/bloc/auth_bloc.h"
#include "features/auth/presentation/sign_in_screen.h"
#include "features/auth/presentation/widgets/auth_form.h"
#include "features/auth/presentation/widgets/terms_checkbox.h"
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
#include "testing/fake_service/user_pool_state.h"
#include "testing/support/test_support.h"

namespace zt {
namespace {

using zt::testing::await;
using zt::testing::spinUntil;

class AppStartIntegrationTest : public ::testing::Test {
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

TEST_F(AppStartIntegrationTest, ASignedInAccountLoadsItsOutboxAndConnectsTheSocket) {
    signInEarlier();
    startApp();
    auto* app = view_.findChild<MyApp*>();
    ASSERT_NE(app, nullptr) << "the start failed";

    OutboxService& outbox = locator::locator().get<OutboxService>();
    ASSERT_TRUE(
        spinUntil([&] { return app->authBloc().state().status == AuthStatus::authenticated; }, 10000));
    EXPECT_EQ(outbox.loadedUser(), user_->sub);
    ASSERT_TRUE(spinUntil([&] { return !service_.sockets().clients().isEmpty(); }, 10000));
    ASSERT_TRUE(spinUntil([&] { return app->connectionBloc().state().status == ConnectionStatus::connected; },
                          10000));
    EXPECT_EQ(app->accountFanOut().boundAccount(), user_->sub);
    EXPECT_NE(qobject_cast<MainNavigationScreen*>(app->home()), nullptr);

    // Signing out closes the socket first and leaves no account loaded.
    app->authBloc().add(AuthSignOutRequested{});
    ASSERT_TRUE(
        spinUntil([&] { return app->authBloc().state().status == AuthStatus::unauthenticated; }, 20000));
    EXPECT_FALSE(outbox.loadedUser().has_value());
    EXPECT_TRUE(spinUntil([&] { return service_.sockets().clients().isEmpty(); }, 10000));
    EXPECT_FALSE(app->accountFanOut().accountWorkStarted());
}

TEST_F(AppStartIntegrationTest, WithoutASessionTheSignInPageIsShownAndNothingConnects) {
    startApp();
    auto* app = view_.findChild<MyApp*>();
    ASSERT_NE(app, nullptr);
    ASSERT_TRUE(
        spinUntil([&] { return app->authBloc().state().status == AuthStatus::unauthenticated; }, 10000));
    EXPECT_EQ(app->home()->objectName(), QStringLiteral("SignInScreen"))
        << app->home()->metaObject()->className();
    EXPECT_FALSE(locator::locator().get<OutboxService>().loadedUser().has_value());
    EXPECT_TRUE(service_.sockets().clients().isEmpty());
}

// What a new user does after scripts/run: the zt_fake_service program makes a world with a demo account
// and prints it; the user types the printed e-mail and password into the sign-in page and lands on the
// main screen.
TEST_F(AppStartIntegrationTest, ThePrintedDemoAccountSignsInThroughTheSignInPage) {
    QProcess program;
    program.setProcessChannelMode(QProcess::SeparateChannels);
    const QString portFile = dir_.filePath(QStringLiteral("fake_service.port"));
    program.start(QStringLiteral(ZT_FAKE_SERVICE_PROGRAM),
                  {QStringLiteral("--port-file"), portFile, QStringLiteral("--env-file"),
                   dir_.filePath(QStringLiteral(".env.prod")), QStringLiteral("--state-dir"),
                   dir_.filePath(QStringLiteral("state")), QStringLiteral("--quiet")});
    ASSERT_TRUE(program.waitForStarted(5000)) << program.errorString().toStdString();
    QByteArray printed;
    const QRegularExpression demoLine(QStringLiteral("demo account: (\\S+)\\s+password: (\\S+)"));
    QRegularExpressionMatch demo;
    ASSERT_TRUE(spinUntil(
        [&] {
            printed += program.readAllStandardOutput();
            demo = demoLine.match(QString::fromUtf8(printed));
            return demo.hasMatch() && QFile::exists(portFile);
        },
        10000))
        << printed.toStdString();

    startApp();
    auto* app = view_.findChild<MyApp*>();
    ASSERT_NE(app, nullptr);
    ASSERT_TRUE(spinUntil([&] { return qobject_cast<SignInScreen*>(app->home()) != nullptr; }, 10000));
    auto* page = qobject_cast<SignInScreen*>(app->home());
    page->emailField()->edit()->insert(demo.captured(1));
    page->passwordField()->edit()->insert(demo.captured(2));
    page->terms()->setChecked(true);
    page->signInButton()->click();
    EXPECT_TRUE(spinUntil([&] { return qobject_cast<MainNavigationScreen*>(app->home()) != nullptr; }, 20000))
        << app->home()->metaObject()->className();
    EXPECT_EQ(app->authBloc().state().status, AuthStatus::authenticated);

    program.terminate();
    EXPECT_TRUE(program.waitForFinished(5000));
}

}  // namespace
}  // namespace zt
