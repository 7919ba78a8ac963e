// The whole application started against the stand-in, as the engine starts it, with an account that
// an earlier run signed in: the start-up check finds the session, the sign-in fan-out loads the
// account's outbox and the realtime socket connects; a sign-out then closes the socket and empties
// the outbox.

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QProcess>
#include <QRegularExpression>

#include "account_fan_out.h"
#include "core/connection/connection_bloc.h"
#include "core/services/outbox_service.h"
#include "features/auth/presentation/bloc/auth_bloc.h"
#include "features/auth/presentation/sign_in_screen.h"
#include "features/auth/presentation/widgets/auth_form.h"
#include "features/auth/presentation/widgets/terms_checkbox.h"
#include "features/home/main_navigation_screen.h"
#include "tests/integration/whole_app_fixture.h"

namespace zt {
namespace {

using zt::testing::await;
using zt::testing::spinUntil;

using AppStartIntegrationTest = zt::testing::WholeAppTest;

TEST_F(AppStartIntegrationTest, ASignedInAccountLoadsItsOutboxAndConnectsTheSocket) {
    signInEarlier();
    startApp();
    auto* app = view().findChild<MyApp*>();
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
    auto* app = view().findChild<MyApp*>();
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
    auto* app = view().findChild<MyApp*>();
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
