// The whole application started against the stand-in, as the engine starts it, for tests that drive
// it end to end: one account on the stand-in's user pool, a preferences file, secrets on disk, and
// a helper that signs the account in "in an earlier run" so the start finds a session.
#pragma once

#include <gtest/gtest.h>

#include <QJsonObject>
#include <QTemporaryDir>
#include <QWidget>
#include <memory>

#include "app.h"
#include "core/desktop/desktop_window.h"
#include "core/di/service_locator.h"
#include "core/platform/google_services.h"
#include "core/services/auth/auth_http.h"
#include "core/services/auth/auth_service.h"
#include "core/services/deep_link_service.h"
#include "core/services/preferences_read.h"
#include "core/services/testing/fake_reachability_source.h"
#include "core/storage/preferences_store.h"
#include "core/utils/top_snackbar_view.h"
#include "features/auth/data/auth_repository.h"
#include "features/chat/presentation/pane/chat_pane_controller.h"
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

namespace zt::testing {

class WholeAppTest : public ::testing::Test {
protected:
    explicit WholeAppTest(QString email = QStringLiteral("ann@example.com")) : email_(std::move(email)) {}

    void SetUp() override {
        ASSERT_TRUE(service_.start()) << service_.errorString().toStdString();
        ASSERT_TRUE(fake::writeEnvFile(dir_.filePath(QStringLiteral(".env.prod")), service_.httpPort(),
                                       service_.wsPort()));
        user_ = &service_.state<fake::UserPoolState>().addUser(email_, password());
        preferences_ = std::make_shared<prefs::Preferences>(dir_.filePath(QStringLiteral("prefs.json")));
        // The account took the first-run tour on this device, so it does not cover the screens
        // these tests drive (the tour's own test clears this).
        preferences_->setBool(QStringLiteral("tour_done.") + user_->sub, true);
        setPreferencesStore(preferences_);
    }

    void TearDown() override {
        stopApp();
        setPlatformServices({});
        setPreferencesStore(nullptr);
        dotenv::env().clear();
        uninstallPrintHook();
        flash::setAnnouncer({});
    }

    // Ends the running application (the root goes before the services it reads) and leaves a fresh
    // window for the next start.
    void stopApp() {
        delete view_->findChild<MyApp*>();
        view_ = std::make_unique<QWidget>();
        // The chat pane's controller is one per process: the next start would find this run's chat
        // in a pane still marked shown.
        ChatPaneController& pane = ChatPaneController::instance();
        pane.signedOut();
        pane.setVisible(false);
        pane.setPaneNavigator(nullptr);
        locator::locator().reset();
        GoogleServices::setCurrent(nullptr);
        PreferencesRead::reset();
    }

    static QString password() { return QStringLiteral("password1"); }
    QString secretsPath() const { return dir_.filePath(QStringLiteral("secrets.json")); }
    QWidget& view() { return *view_; }
    MyApp* app() const { return view_->findChild<MyApp*>(); }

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
        ASSERT_TRUE(await(repository.signIn(email_, password())).isSignedIn);
        preferences_->setString(QStringLiteral("cached_user_id"), user_->sub);
    }

    // The account answered the first-run questions in an earlier run (AI features off, the content
    // filter on), so no question comes to stand over what a test drives: on a loaded machine one that
    // arrived late covered a sheet or form, and what closes itself only when on top stayed open.
    void answeredFirstRunQuestionsEarlier() {
        service_.state<fake::ProfilePreferencesState>().documents[user_->sub] =
            QJsonObject{{QStringLiteral("ai_features"), false}, {QStringLiteral("content_filter"), true}};
    }

    // Starts the application in view() as the engine does, on a device that is not a fresh install,
    // with its secrets on disk unless `secrets` stands in for the keyring.
    void startApp(std::shared_ptr<secure_storage::SecureStorage> secrets = nullptr) {
        PlatformServices platform;
        platform.secrets = secrets
                               ? std::move(secrets)
                               : std::make_shared<secure_storage::testing::FileSecureStorage>(secretsPath());
        platform.reachability = [] { return std::make_unique<FakeReachabilitySource>(); };
        platform.databaseDirectory = dir_.filePath(QStringLiteral("db"));
        platform.codePushDirectory = dir_.filePath(QStringLiteral("support"));
        platform.isFreshInstall = [] { return false; };
        setPlatformServices(platform);
        DesktopWindow::takeStartArguments(launchArguments_);  // as the engine's entry does
        await(zt::main(StartContext{view_.get(), dir_.path()}));
    }

    QTemporaryDir dir_;
    fake::FakeService service_;
    fake::PoolUser* user_ = nullptr;
    std::shared_ptr<prefs::Preferences> preferences_;
    QStringList launchArguments_;  // the command line the program is started with

private:
    QString email_;
    std::unique_ptr<QWidget> view_ = std::make_unique<QWidget>();
};

}  // namespace zt::testing
