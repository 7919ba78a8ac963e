// Social sign-in: the providers, the exchange of the provider's token at "/auth/social" and what each
// answer becomes, the browser path end to end (the test plays the browser), and the linked identities.

#include "core/services/auth/social_auth_service.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>

#include "core/services/auth/testing/browser_test_client.h"
#include "core/services/auth/testing/fake_auth_http.h"
#include "core/services/auth/testing/fake_cognito_client.h"
#include "core/utils/bool_notifier.h"
#include "libs/async/fake_clock.h"
#include "libs/dotenv/dotenv.h"
#include "testing/support/test_support.h"

namespace zt {
namespace {

using testing::await;
using testing::BrowserAnswer;
using testing::exchange;
using testing::handOffForm;
using testing::rawRequest;
using testing::spinUntil;

// The fake HTTP client is scripted with raw bytes, so each test builds its answer as an object and
// serialises it here.
QByteArray json(const QJsonObject& object) {
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

// Holds a value for each field a successful exchange can carry. Tests remove or replace single
// keys of a fresh copy, so a changed result can only come from that key. "hasPasswordSet" is
// false, the same as the default in Success, so the expected value in the exchange test needs no
// line for it.
QJsonObject fullAnswer() {
    return {{QStringLiteral("accessToken"), QStringLiteral("access-1")},
            {QStringLiteral("idToken"), QStringLiteral("id-1")},
            {QStringLiteral("refreshToken"), QStringLiteral("refresh-1")},
            {QStringLiteral("userId"), QStringLiteral("google_42")},
            {QStringLiteral("email"), QStringLiteral("sam@example.com")},
            {QStringLiteral("name"), QStringLiteral("Sam")},
            {QStringLiteral("picture"), QStringLiteral("https://pics.test/sam.png")},
            {QStringLiteral("isNewUser"), true},
            {QStringLiteral("hasPasswordSet"), false}};
}

// Owns the fakes and the service under test, which gets plain pointers to them. social_ is
// declared last and so destroyed first, while the clock, the environment and the clients it points
// to still exist.
class SocialAuthServiceTest : public ::testing::Test {
protected:
    // The environment is filled before the service is made. Tests that load another environment
    // later don't call make() again and still see the new addresses take effect, so the service
    // looks them up when it is used. Each load also replaces the earlier set: leaving WEB_APP_URL
    // out of a later one removes it.
    void SetUp() override {
        env_.loadFromString(
            QStringLiteral("PROFILE_API_URL=https://profile.test\nWEB_APP_URL=https://web.test\n"));
        make();
    }

    void make() {
        SocialAuthService::Dependencies deps;
        deps.http = &http_;
        deps.client = &client_;
        deps.clock = &clock_;
        deps.env = &env_;
        // Fixed values that the exchange test looks for among the headers of the request.
        deps.appHeaders = [] {
            return HttpHeaders{{"X-App-Version", "1.18.0+30"}, {"X-App-Platform", "windows"}};
        };
        deps.launcher = launcher_.launcher();
        social_ = std::make_unique<SocialAuthService>(deps);
    }

    // Runs one exchange to its end, so the answer has to be scripted before the call. The default
    // name "Hand Off" differs from the "Sam" of fullAnswer(), which lets a test tell which of the
    // two names won.
    SocialSignInResult exchangeToken(const std::optional<QString>& name = QStringLiteral("Hand Off"),
                                     SocialProvider provider = SocialProvider::google) {
        return await(social_->authenticateWithBackend(QStringLiteral("provider-token"), name, provider));
    }

    dotenv::DotEnv env_;
    testing::FakeAuthHttp http_;
    testing::FakeCognitoClient client_;
    async::FakeClock clock_;
    testing::RecordingLauncher launcher_;
    std::unique_ptr<SocialAuthService> social_;
};

TEST(SocialProviderTest, NamesAndKinds) {
    EXPECT_EQ(wireName(SocialProvider::apple), QStringLiteral("apple"));
    EXPECT_EQ(wireName(SocialProvider::huawei), QStringLiteral("huawei"));
    EXPECT_EQ(displayName(SocialProvider::google), QStringLiteral("Google"));
    EXPECT_EQ(displayName(SocialProvider::huawei), QStringLiteral("HUAWEI ID"));
    // The two functions are chained: toString gives "deviceClock", snakeCase makes "device_clock"
    // of it. That is also the text by which the service names this failure in the answers further
    // down.
    EXPECT_EQ(snakeCase(toString(SocialSignInFailure::deviceClock)), QStringLiteral("device_clock"));
    EXPECT_EQ(snakeCase(toString(SocialSignInFailure::other)), QStringLiteral("other"));
}

TEST(SocialProviderTest, TheExchangeBodyCarriesANameOnlyWhenThereIsOne) {
    EXPECT_EQ(socialAuthBody(SocialProvider::apple, QStringLiteral("t"), QStringLiteral("Ann")),
              (QJsonObject{{QStringLiteral("provider"), QStringLiteral("apple")},
                           {QStringLiteral("idToken"), QStringLiteral("t")},
                           {QStringLiteral("name"), QStringLiteral("Ann")}}));
    // With no name the key is absent altogether, not present with a null or empty value.
    EXPECT_FALSE(socialAuthBody(SocialProvider::google, QStringLiteral("t"), std::nullopt)
                     .contains(QStringLiteral("name")));
}

TEST_F(SocialAuthServiceTest, TheExchangePostsTheTokenWithTheAppHeadersAndNoAuthorization) {
    http_.answer(200, json(fullAnswer()));
    const SocialSignInResult result = exchangeToken();
    // A fatal check, since requests[0] below would read past the end of an empty list.
    ASSERT_EQ(http_.requests.size(), 1u);
    const AuthHttpRequest& request = http_.requests[0];
    EXPECT_EQ(request.method, QByteArray("POST"));
    EXPECT_EQ(request.url, QUrl(QStringLiteral("https://profile.test/auth/social")));
    // Both sides are compared as parsed objects, so neither the key order nor the whitespace of
    // the sent bytes matters.
    EXPECT_EQ(
        QJsonDocument::fromJson(request.body).object(),
        socialAuthBody(SocialProvider::google, QStringLiteral("provider-token"), QStringLiteral("Hand Off")));
    EXPECT_TRUE(
        request.headers.contains(qMakePair(QByteArray("Content-Type"), QByteArray("application/json"))));
    EXPECT_TRUE(request.headers.contains(qMakePair(QByteArray("X-App-Version"), QByteArray("1.18.0+30"))));
    EXPECT_TRUE(request.headers.contains(qMakePair(QByteArray("X-App-Platform"), QByteArray("windows"))));
    // Header names are case-insensitive in HTTP, so the name is lowered first; "Authorization" in
    // whatever spelling would fail here.
    for (const auto& header : request.headers) {
        EXPECT_NE(header.first.toLower(), QByteArray("authorization"));
    }

    SocialSignInResult::Success expected;
    expected.accessToken = QStringLiteral("access-1");
    expected.idToken = QStringLiteral("id-1");
    expected.refreshToken = QStringLiteral("refresh-1");
    expected.userId = QStringLiteral("google_42");
    expected.email = QStringLiteral("sam@example.com");
    expected.name = QStringLiteral("Sam");  // the answer's name wins over the hand-off's
    expected.picture = QStringLiteral("https://pics.test/sam.png");
    expected.isNewUser = true;
    // The defaulted comparison covers the whole result, so this also proves that message, reason
    // and ban stayed empty.
    EXPECT_EQ(result, SocialSignInResult::succeeded(expected));
}

TEST_F(SocialAuthServiceTest, EachAnswerBecomesItsResult) {
    // Gives the bytes of the full answer with the listed keys taken out; the shared object is
    // rebuilt on each call, so cases don't affect one another.
    const auto without = [](std::initializer_list<const char*> keys) {
        QJsonObject answer = fullAnswer();
        for (const char* key : keys) {
            answer.remove(QLatin1String(key));
        }
        return json(answer);
    };
    // QJsonObject::insert replaces the value of an existing key, so this yields the full answer
    // with one field changed.
    const auto with = [](const char* key, const QJsonValue& value) {
        QJsonObject answer = fullAnswer();
        answer.insert(QLatin1String(key), value);
        return json(answer);
    };
    // The general failure text. A 200 gives it when its body isn't JSON or a field has the wrong
    // type, while a required field that is missing or empty gives "Invalid response from server"
    // instead.
    const QString failedToAuthenticate = QStringLiteral("Failed to authenticate with Google");
    // For an error status the text is looked for in order: "message", then "error", then the fixed
    // "Authentication failed". A body that isn't JSON, or whose "message" isn't a text, is passed
    // on as it came. The reason is separate from the text: "device_clock" sets it from either
    // "error" or "code", so {"code":"device_clock"} has the reason but only the fixed message.
    const struct {
        const char* label;
        int status;
        QByteArray body;
        bool success;
        std::optional<QString> message;
        std::optional<SocialSignInFailure> reason;
    } cases[] = {
        {"no refresh token is still a success", 200, without({"refreshToken"}), true, std::nullopt,
         std::nullopt},
        {"no access token", 200, without({"accessToken"}), false,
         QStringLiteral("Invalid response from server"), std::nullopt},
        {"no identity token", 200, without({"idToken"}), false,
         QStringLiteral("Invalid response from server"), std::nullopt},
        {"no user id", 200, without({"userId"}), false, QStringLiteral("Invalid response from server"),
         std::nullopt},
        {"an empty identity token", 200, with("idToken", QString()), false,
         QStringLiteral("Invalid response from server"), std::nullopt},
        {"a token of another type", 200, with("idToken", 5), false, failedToAuthenticate, std::nullopt},
        {"a flag of another type", 200, with("isNewUser", QStringLiteral("yes")), false, failedToAuthenticate,
         std::nullopt},
        {"200 that is not JSON", 200, "<html>ok</html>", false, failedToAuthenticate, std::nullopt},
        {"the service's message", 400, R"({"message":"Token audience mismatch","error":"bad"})", false,
         QStringLiteral("Token audience mismatch"), std::nullopt},
        {"the service's error", 401, R"({"error":"invalid_token"})", false, QStringLiteral("invalid_token"),
         std::nullopt},
        {"neither", 401, R"({"detail":"x"})", false, QStringLiteral("Authentication failed"), std::nullopt},
        {"a message that is not a text", 400, R"({"message":{"text":"x"}})", false,
         QStringLiteral(R"({"message":{"text":"x"}})"), std::nullopt},
        {"an HTML body", 500, "<html>Internal Server Error</html>", false,
         QStringLiteral("<html>Internal Server Error</html>"), std::nullopt},
        {"a 403 that is no ban", 403, R"({"error":"forbidden"})", false, QStringLiteral("forbidden"),
         std::nullopt},
        {"the device clock", 401, R"({"error":"device_clock","message":"Token used too early"})", false,
         QStringLiteral("Token used too early"), SocialSignInFailure::deviceClock},
        {"the device clock as a code", 401, R"({"code":"device_clock"})", false,
         QStringLiteral("Authentication failed"), SocialSignInFailure::deviceClock},
    };
    // One service runs through the whole table, with one scripted answer for each exchange. The
    // checks are non-fatal and print the label, so a single run shows each case that fails.
    for (const auto& c : cases) {
        http_.answer(c.status, c.body);
        const SocialSignInResult result = exchangeToken();
        EXPECT_EQ(result.success, c.success) << c.label;
        EXPECT_EQ(result.message, c.message) << c.label;
        EXPECT_EQ(result.reason, c.reason) << c.label;
        // The table includes a 403 with "forbidden", so the status alone must not be taken for a
        // ban.
        EXPECT_FALSE(result.ban) << c.label;
    }
}

// A ban is told by status 403 together with the "account_banned" body. The null "until" must not
// stop the ban from being read, and the message is the fixed text set by
// SocialSignInResult::banned.
TEST_F(SocialAuthServiceTest, ABanAnswerCarriesTheBan) {
    http_.answer(403, R"({"error":"account_banned","ban":{"reason":"spam","until":null}})");
    const SocialSignInResult result = exchangeToken();
    EXPECT_FALSE(result.success);
    // Fatal, because reading through an empty optional on the next line would be undefined
    // behaviour.
    ASSERT_TRUE(result.ban);
    EXPECT_EQ(result.ban->reason, AccountBanReason::spam);
    EXPECT_EQ(result.message, QStringLiteral("Account banned"));
}

TEST_F(SocialAuthServiceTest, WithoutANameTheAnswersNameIsUsedAndWithoutBothThereIsNone) {
    QJsonObject answer = fullAnswer();
    answer.remove(QStringLiteral("name"));
    http_.answer(200, json(answer));
    // The name given by the caller is only the fallback: it shows up here because the answer has
    // none, whereas "Sam" in a full answer replaces "Hand Off".
    EXPECT_EQ(exchangeToken(QStringLiteral("From Page")).name, QStringLiteral("From Page"));
    http_.answer(200, json(answer));
    const SocialSignInResult none = exchangeToken(std::nullopt);
    // The missing name stays an empty optional; it doesn't turn into an empty text.
    EXPECT_EQ(none.name, std::nullopt);
    // back() is the second of the two requests, the one made without a name.
    EXPECT_FALSE(
        QJsonDocument::fromJson(http_.requests.back().body).object().contains(QStringLiteral("name")));
}

TEST_F(SocialAuthServiceTest, NoAnswerOrNoSafeAddressIsAFailureToAuthenticate) {
    // No HTTP status exists in this case, so the message is built from the provider's display
    // name, here "Apple".
    http_.answerNetworkFailure();
    EXPECT_EQ(exchangeToken(std::nullopt, SocialProvider::apple).message,
              QStringLiteral("Failed to authenticate with Apple"));

    // The provider's token is never sent in the clear, nor to no address at all.
    for (const QString& base : {QStringLiteral("http://profile.example.com"), QString()}) {
        // The empty base leaves the line "PROFILE_API_URL=", a key that is set but has no value.
        env_.loadFromString(QStringLiteral("PROFILE_API_URL=") + base + QStringLiteral("\n"));
        // Comparing the count before and after shows that the refusal came before anything was
        // sent. The message alone couldn't prove it, because a network failure gives the same one.
        const std::size_t before = http_.requests.size();
        EXPECT_EQ(exchangeToken().message, QStringLiteral("Failed to authenticate with Google"))
            << base.toStdString();
        EXPECT_EQ(http_.requests.size(), before);
    }
    // Plain http to this machine (the local stand-in) is allowed.
    env_.loadFromString(QStringLiteral("PROFILE_API_URL=http://127.0.0.1:4100/profile\n"));
    http_.answer(200, json(fullAnswer()));
    EXPECT_TRUE(exchangeToken().success);
}

TEST_F(SocialAuthServiceTest, TheBrowserPathHandsTheTokenToTheExchangeAndTheBrowserLearnsTheResult) {
    // The language given here reappears twice below: as "lang" in the address of the opened page
    // and in the address the browser is sent back to.
    await(social_->prepareWebSignIn(QStringLiteral("fr")));
    http_.answer(200, json(fullAnswer()));
    std::optional<SocialSignInResult> result;
    // The service and the output are passed as parameters and not captured, because a coroutine
    // copies its parameters into its own frame, while captures stay in the lambda object.
    const auto drive = [](SocialAuthService* social,
                          std::optional<SocialSignInResult>* out) -> QCoro::Task<void> {
        *out = co_await social->signInWithProvider(SocialProvider::google);
    };
    // A QCoro task starts at once and keeps running when the returned object is dropped. The call
    // comes back at the first suspension, with result still empty, and the test goes on as the
    // browser.
    drive(social_.get(), &result);
    // The port and the state are read from the opened page, so nothing can be posted before the
    // launcher has been called.
    ASSERT_TRUE(spinUntil([&] { return launcher_.opened(); }));
    EXPECT_EQ(launcher_.page().host(), QStringLiteral("web.test"));
    EXPECT_EQ(launcher_.query(QStringLiteral("provider")), QStringLiteral("google"));
    EXPECT_EQ(launcher_.query(QStringLiteral("lang")), QStringLiteral("fr"));
    EXPECT_TRUE(social_->browserSignInRunning());

    const quint16 port = launcher_.port();
    // The form returns the state taken from the page address, along with the token "ptok" that is
    // looked for in the exchange request below.
    const BrowserAnswer answer = exchange(
        port,
        rawRequest(port, "POST", "/callback", handOffForm(launcher_.state(), QStringLiteral("ptok"), "Sam")));
    // Status 303 makes a browser follow with a GET, so the form with the token isn't posted again
    // to the next page.
    EXPECT_EQ(answer.status, 303);
    EXPECT_EQ(answer.result(), QStringLiteral("done"));
    // Only the start is compared, so further query parameters may follow the language.
    EXPECT_TRUE(
        answer.header("location").startsWith("https://web.test/desktop-sign-in.html?result=done&lang=fr"));
    // The browser's answer and the end of the coroutine are separate events, so the result needs
    // its own wait.
    ASSERT_TRUE(spinUntil([&] { return result.has_value(); }));
    EXPECT_TRUE(result->success);
    EXPECT_EQ(result->userId, QStringLiteral("google_42"));
    // Closes the loop: the token posted by the browser is the one the service was asked to
    // exchange.
    EXPECT_EQ(QJsonDocument::fromJson(http_.requests.back().body).object().value(QStringLiteral("idToken")),
              QJsonValue(QStringLiteral("ptok")));
}

// The browser and the app learn different amounts. The browser gets only "failed", while the app's
// result keeps the service's own text, "invalid_token".
TEST_F(SocialAuthServiceTest, ARefusedExchangeTellsTheBrowserFailed) {
    http_.answer(401, R"({"error":"invalid_token"})");
    std::optional<SocialSignInResult> result;
    const auto drive = [](SocialAuthService* social,
                          std::optional<SocialSignInResult>* out) -> QCoro::Task<void> {
        *out = co_await social->signInWithApple();
    };
    drive(social_.get(), &result);
    ASSERT_TRUE(spinUntil([&] { return launcher_.opened(); }));
    // The listening port is known only from the page address, as in the successful path.
    const quint16 port = launcher_.port();
    const BrowserAnswer answer = exchange(
        port, rawRequest(port, "POST", "/callback", handOffForm(launcher_.state(), QStringLiteral("p"))));
    EXPECT_EQ(answer.result(), QStringLiteral("failed"));
    ASSERT_TRUE(spinUntil([&] { return result.has_value(); }));
    EXPECT_EQ(result->message, QStringLiteral("invalid_token"));
}

// Four endings share one service, so each sign-in must have ended fully for the next to start.
// result is reset in between, or the waits would be satisfied by the value of the case before.
TEST_F(SocialAuthServiceTest, CancelledOrUnstartableBrowserSignInsGiveTheirMessages) {
    std::optional<SocialSignInResult> result;
    const auto drive = [](SocialAuthService* social, SocialProvider provider,
                          std::optional<SocialSignInResult>* out) -> QCoro::Task<void> {
        *out = co_await social->signInWithProvider(provider);
    };
    drive(social_.get(), SocialProvider::google, &result);
    ASSERT_TRUE(spinUntil([&] { return launcher_.opened(); }));
    // Cancelling delivers the result before it returns: the check below follows without a wait.
    social_->cancelBrowserSignIn();
    ASSERT_TRUE(result);
    EXPECT_EQ(result->message, QStringLiteral("Sign-in cancelled"));

    // 600 s without a hand-off is a cancellation too.
    result.reset();
    drive(social_.get(), SocialProvider::apple, &result);
    // The clock counts in milliseconds, so 600'000 is the 600 s. It is advanced straight after the
    // sign-in starts, which works only if the time limit is already running when drive returns.
    clock_.advance(600'000);
    ASSERT_TRUE(spinUntil([&] { return result.has_value(); }));
    EXPECT_EQ(result->message, QStringLiteral("Sign-in cancelled"));

    result.reset();
    // The launcher now reports that no browser could be opened. That is a failure and not a
    // cancellation, so the message names the provider. The setting stays in force for the last
    // case.
    launcher_.record->opens = false;
    drive(social_.get(), SocialProvider::google, &result);
    ASSERT_TRUE(spinUntil([&] { return result.has_value(); }));
    EXPECT_EQ(result->message, QStringLiteral("Failed to sign in with Google"));

    result.reset();
    // Loading without WEB_APP_URL takes the web sign-in address away, since the new text replaces
    // the old one.
    env_.loadFromString(QStringLiteral("PROFILE_API_URL=https://profile.test\n"));
    // Earlier cases have already opened pages, so the count is compared with this value and not
    // with zero.
    const std::size_t opened = launcher_.record->pages.size();
    drive(social_.get(), SocialProvider::apple, &result);
    ASSERT_TRUE(spinUntil([&] { return result.has_value(); }));
    EXPECT_EQ(result->message, QStringLiteral("Failed to sign in with Apple"));
    EXPECT_EQ(launcher_.record->pages.size(), opened);  // no web sign-in address: nothing opened
}

TEST_F(SocialAuthServiceTest, HuaweiIsNeverOfferedAndAlwaysFailsOnTheDesktop) {
    EXPECT_FALSE(SocialAuthService::huaweiIdReady().value());
    // Running the check must leave the notifier at false, so readiness can't change on this
    // platform.
    await(SocialAuthService::checkHuaweiId());
    EXPECT_FALSE(SocialAuthService::huaweiIdReady().value());
    EXPECT_FALSE(SocialAuthService::huaweiOffered());
    EXPECT_TRUE(SocialAuthService::googleOffered());
    EXPECT_TRUE(SocialAuthService::appleAvailable());
    EXPECT_TRUE(social_->isAppleSignInAvailable());
    const SocialSignInResult result = await(social_->signInWithProvider(SocialProvider::huawei));
    // The name comes from displayName, hence "HUAWEI ID" and not the wire name "huawei".
    EXPECT_EQ(result.message, QStringLiteral("Failed to sign in with HUAWEI ID"));
    EXPECT_FALSE(await(social_->huaweiIdLinked()));
    // Covers the sign-in and the linked-identity question together: neither sent a request.
    EXPECT_TRUE(http_.requests.empty());
}

TEST_F(SocialAuthServiceTest, ProvidersOfLinkedIdentitiesAreMatchedExactly) {
    // The default issuers supply the host names in the table. Google and Apple are each recognised
    // by two texts, a provider name and an issuer host. The comparison is case-sensitive, so
    // "Google" matches and "google" doesn't; unknown and empty names give no provider.
    const IdentityIssuers issuers;
    const struct {
        const char* name;
        std::optional<SocialProvider> provider;
    } cases[] = {
        {"Google", SocialProvider::google},
        {"accounts.google.com", SocialProvider::google},
        {"SignInWithApple", SocialProvider::apple},
        {"appleid.apple.com", SocialProvider::apple},
        {"Huawei", SocialProvider::huawei},
        {"google", std::nullopt},
        {"Facebook", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(SocialAuthService::providerOfIdentity(QString::fromLatin1(c.name), issuers), c.provider)
            << c.name;
    }
    // Configuring one issuer replaces only that one; Apple keeps its default host.
    env_.loadFromString(QStringLiteral("GOOGLE_ISSUER_HOST=issuer.google.test\n"));
    EXPECT_EQ(social_->configuredIssuers().google, QStringLiteral("issuer.google.test"));
    EXPECT_EQ(social_->configuredIssuers().apple, QStringLiteral("appleid.apple.com"));
}

TEST_F(SocialAuthServiceTest, LinkedIdentitiesComeFromTheIdentitiesAttribute) {
    // Four entries lead to two providers. Facebook isn't recognised, and the two Apple entries, of
    // which one has no userId, give a single apple.
    const QByteArray identities =
        QJsonDocument(QJsonArray{
                          QJsonObject{{QStringLiteral("providerName"), QStringLiteral("Google")},
                                      {QStringLiteral("userId"), QStringLiteral("1")}},
                          QJsonObject{{QStringLiteral("providerName"), QStringLiteral("SignInWithApple")}},
                          QJsonObject{{QStringLiteral("providerName"), QStringLiteral("Facebook")},
                                      {QStringLiteral("userId"), QStringLiteral("2")}},
                          QJsonObject{{QStringLiteral("providerName"), QStringLiteral("appleid.apple.com")},
                                      {QStringLiteral("userId"), QStringLiteral("3")}},
                      })
            .toJson();
    // The similarly named custom attribute holds an empty list; it must not be read in place of
    // "identities".
    client_.attributes = {{QStringLiteral("custom:identities"), QStringLiteral("[]")},
                          {QStringLiteral("identities"), QString::fromUtf8(identities)}};
    // The lists are compared in order, so google has to come first, as it does in the attribute.
    EXPECT_EQ(await(social_->getLinkedProviders()),
              (QList<LinkedProvider>{{SocialProvider::google}, {SocialProvider::apple}}));

    // An attribute that can't be parsed counts as no linked providers and raises nothing.
    client_.attributes = {{QStringLiteral("identities"), QStringLiteral("not json")}};
    EXPECT_TRUE(await(social_->getLinkedProviders()).isEmpty());

    // The readable attribute is put back first, so the empty list can only be due to the
    // signed-out session.
    client_.attributes = {{QStringLiteral("identities"), QString::fromUtf8(identities)}};
    client_.session = testing::FakeCognitoClient::signedOut();
    EXPECT_TRUE(await(social_->getLinkedProviders()).isEmpty());

    client_.session = testing::FakeCognitoClient::signedIn(QStringLiteral("t"));
    // Signed in again, but fetching now throws. The exception ends inside getLinkedProviders, so a
    // caller can't tell "offline" from an account without linked identities.
    client_.fetchThrows = cognito::CognitoException::network(QStringLiteral("offline"));
    EXPECT_TRUE(await(social_->getLinkedProviders()).isEmpty());
}

}  // namespace
}  // namespace zt
