// The waiting view under the social buttons: its text names the provider, and Cancel ends the
// browser sign-in that is waiting.

#include "features/auth/presentation/widgets/browser_sign_in_waiting.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>

#include "core/services/auth/social_auth_service.h"
#include "core/services/auth/testing/browser_test_client.h"
#include "core/services/auth/testing/fake_auth_http.h"
#include "core/services/auth/testing/fake_cognito_client.h"
#include "l10n/localizations.h"
#include "libs/async/fake_clock.h"
#include "libs/dotenv/dotenv.h"
#include "testing/support/test_support.h"

namespace zt {
namespace {

// The view is built for huawei while the sign-in that runs is Google's: Cancel acts on whatever
// browser sign-in the service has waiting, not on the provider that the view names.
TEST(BrowserSignInWaitingTest, NamesTheProviderAndCancelsTheWaitingSignIn) {
    dotenv::DotEnv env;
    env.loadFromString(
        QStringLiteral("PROFILE_API_URL=https://profile.test\nWEB_APP_URL=https://web.test\n"));
    testing::FakeAuthHttp http;
    testing::FakeCognitoClient client;
    async::FakeClock clock;
    testing::RecordingLauncher launcher;
    SocialAuthService::Dependencies deps;
    // These are plain pointers to locals declared above the service, so the fakes are destroyed
    // after it.
    deps.http = &http;
    deps.client = &client;
    deps.clock = &clock;
    deps.env = &env;
    deps.launcher = launcher.launcher();
    SocialAuthService social(deps);

    QWidget root;
    // The scope has to exist before the view, whose texts are read straight after construction.
    new LocalizationScope(u"en", &root);
    auto* waiting = new BrowserSignInWaiting(SocialProvider::huawei, social, &root);
    EXPECT_EQ(waiting->findChild<QLabel*>(QStringLiteral("browser-sign-in-message"))->text(),
              QStringLiteral("Finish signing in with HUAWEI ID in your browser."));
    auto* cancel = waiting->findChild<QPushButton*>(QStringLiteral("browser-sign-in-cancel"));
    EXPECT_EQ(cancel->text(), QStringLiteral("Cancel"));

    std::optional<SocialSignInResult> result;
    // The lambda captures nothing and takes pointers, because a coroutine copies its parameters
    // into its frame while captures stay in the closure object.
    const auto drive = [](SocialAuthService* service,
                          std::optional<SocialSignInResult>* out) -> QCoro::Task<void> {
        *out = co_await service->signInWithGoogle();
    };
    drive(&social, &result);
    // Cancelling makes sense once the browser has been opened, so the test waits for the launcher
    // first.
    ASSERT_TRUE(testing::spinUntil([&] { return launcher.opened(); }));
    cancel->click();
    // There is no further spin after the click: the cancelled sign-in has to finish within it. The
    // assertion also guards the dereference below.
    ASSERT_TRUE(result);
    EXPECT_EQ(result->message, QStringLiteral("Sign-in cancelled"));
    EXPECT_FALSE(social.browserSignInRunning());
}

}  // namespace
}  // namespace zt
