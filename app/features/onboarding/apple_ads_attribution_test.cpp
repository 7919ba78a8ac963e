/*
 * Checks the attribution flow with a fake token source, a fake clock and a scripted sender, then
 * checks the platform source over an in-process messenger link. The flow tests build their object
 * through `make`, which records sent tokens and the number of source requests, so each test can
 * tell a cached token from a fetched one. Preferences and clock belong to the fixture and outlive
 * the objects `make` returns, so a test that builds several must clear what the previous one
 * stored.
 */
#include "features/onboarding/apple_ads_attribution.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "engine/binary_messenger.h"
#include "engine/method_channel.h"
#include "features/profile/data/profile_service.h"
#include "libs/async/fake_clock.h"
#include "libs/async/log_capture_for_tests.h"
#include "libs/async/shared_result.h"
#include "libs/prefs/preferences.h"
#include "testing/support/test_support.h"

namespace zt {
namespace {

using namespace Qt::StringLiterals;
using zt::testing::await;

constexpr qint64 kHour = 3'600'000;

// Counts a request before deciding its outcome, so a request that throws is counted too.
class FakeTokenSource : public AppleAdsTokenSource {
public:
    QCoro::Task<std::optional<QString>> token() override {
        ++asked;
        if (unavailable) {
            throw AppleAdsTokenUnavailable(u"denied"_s);
        }
        co_return answer;
    }

    std::optional<QString> answer = u"tok-1"_s;
    bool unavailable = false;
    int asked = 0;
};

class AppleAdsAttributionTest : public ::testing::Test {
protected:
    AppleAdsAttributionTest() { clock.setNowMs(1'700'000'000'000); }

    // Each call installs a new fake source with its count at 0 and points `source` at it. The
    // returned object owns that source, so `source` is valid only while the returned object lives.
    std::unique_ptr<AppleAdsAttribution> make(bool enabled) {
        auto source = std::make_unique<FakeTokenSource>();
        this->source = source.get();
        return std::make_unique<AppleAdsAttribution>(
            preferences,
            [this](QString token) -> QCoro::Task<AppleAdsDelivery> {
                sent.append(token);
                // With `hold` set, the sender records the token and then waits for `gate`, which
                // keeps a delivery in progress for as long as a test needs.
                if (hold) {
                    const async::SharedResult<void> released = gate->result();
                    co_await released;
                }
                co_return delivery;
            },
            std::move(source), enabled, clock);
    }

    // Stores a token as if it had been fetched `ageMs` ago. A negative age puts the stamp in the
    // future: -3,600,000 gives one hour after now.
    void cache(const QString& token, qint64 ageMs) {
        preferences.setString(u"apple_ads.token"_s, token);
        preferences.setInt(u"apple_ads.token_at"_s, clock.nowMs() - ageMs);
    }

    QTemporaryDir dir;
    prefs::Preferences preferences{dir.filePath(u"prefs.json"_s)};
    async::FakeClock clock;
    FakeTokenSource* source = nullptr;
    QStringList sent;
    AppleAdsDelivery delivery = AppleAdsDelivery::stored;
    bool hold = false;
    std::unique_ptr<async::Completer<void>> gate = std::make_unique<async::Completer<void>>();
};

TEST_F(AppleAdsAttributionTest, SwitchedOffItTouchesNothing) {
    auto attribution = make(false);
    await(attribution->launched());
    await(attribution->signedIn());
    EXPECT_EQ(source->asked, 0);
    EXPECT_TRUE(sent.isEmpty());
    // An empty store shows that neither a token, a time stamp nor a done flag was written.
    EXPECT_EQ(preferences.size(), 0);
    EXPECT_FALSE(attribution->done());
}

// The limit itself is excluded: at 23 hours less 1 ms the cached token is sent, while at exactly
// 23 hours the source is asked and "tok-1" goes out instead.
TEST_F(AppleAdsAttributionTest, ACachedTokenIsReusedOnlyWhileYoungerThanADay) {
    struct Case {
        const char* name;
        qint64 age;
        bool asksTheSystem;
    } cases[] = {
        {"22 hours", 22 * kHour, false}, {"just under 23 hours", 23 * kHour - 1, false},
        {"23 hours", 23 * kHour, true},  {"24 hours", 24 * kHour, true},
        {"in the future", -kHour, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The previous case ended in a stored delivery, which set this flag; left in place, it
        // would make `signedIn` return at once.
        preferences.remove(u"apple_ads.done"_s);
        sent.clear();
        auto attribution = make(true);
        cache(u"cached"_s, c.age);
        await(attribution->signedIn());
        EXPECT_EQ(source->asked, c.asksTheSystem ? 1 : 0);
        EXPECT_EQ(sent, QStringList{c.asksTheSystem ? u"tok-1"_s : u"cached"_s});
    }
}

TEST_F(AppleAdsAttributionTest, LaunchCachesAFreshTokenForTheFirstSignIn) {
    auto attribution = make(true);
    await(attribution->launched());
    EXPECT_EQ(preferences.getString(u"apple_ads.token"_s), u"tok-1"_s);
    EXPECT_EQ(preferences.getInt(u"apple_ads.token_at"_s), clock.nowMs());
    EXPECT_TRUE(sent.isEmpty());

    // One hour is well inside the lifetime, so the sign-in must send the token cached at launch
    // and the request count stays at 1.
    clock.advance(kHour);
    await(attribution->signedIn());
    EXPECT_EQ(source->asked, 1);
    EXPECT_EQ(sent, QStringList{u"tok-1"_s});
}

TEST_F(AppleAdsAttributionTest, StoredOrRefusedEndsItForGoodAFailureKeepsTheToken) {
    for (const AppleAdsDelivery answer : {AppleAdsDelivery::stored, AppleAdsDelivery::refused}) {
        preferences.remove(u"apple_ads.done"_s);
        sent.clear();
        delivery = answer;
        auto attribution = make(true);
        await(attribution->signedIn());
        EXPECT_TRUE(attribution->done());
        EXPECT_FALSE(preferences.get(u"apple_ads.token"_s).has_value());
        EXPECT_FALSE(preferences.get(u"apple_ads.token_at"_s).has_value());
        // Both calls must stop at the done flag. The cached token is gone by now, so getting past
        // the flag would raise the request count to 2.
        await(attribution->signedIn());
        await(attribution->launched());
        EXPECT_EQ(sent.size(), 1);
        EXPECT_EQ(source->asked, 1);
    }

    preferences.remove(u"apple_ads.done"_s);
    sent.clear();
    delivery = AppleAdsDelivery::failed;
    auto attribution = make(true);
    await(attribution->signedIn());
    EXPECT_FALSE(attribution->done());
    EXPECT_EQ(preferences.getString(u"apple_ads.token"_s), u"tok-1"_s);
    clock.advance(kHour);
    await(attribution->signedIn());
    EXPECT_EQ(sent, (QStringList{u"tok-1"_s, u"tok-1"_s}));
    EXPECT_EQ(source->asked, 1);  // the second sign-in used the cached token
}

// QCoro tasks start running when called, so the first sign-in is already held at the gate when the
// second arrives and joins it. Opening the gate finishes both, with one token sent.
TEST_F(AppleAdsAttributionTest, SignInsInQuickSuccessionShareOneDelivery) {
    auto attribution = make(true);
    hold = true;
    QCoro::Task<void> first = attribution->signedIn();
    QCoro::Task<void> second = attribution->signedIn();
    gate->complete();
    await(std::move(first));
    await(std::move(second));
    EXPECT_EQ(sent, QStringList{u"tok-1"_s});
    EXPECT_TRUE(attribution->done());
}

// An empty text and a missing answer are treated alike: nothing is cached or sent, so the next
// sign-in asks the source again.
TEST_F(AppleAdsAttributionTest, NoTokenOrAPlatformErrorSendsNothingAndLogs) {
    auto attribution = make(true);
    source->answer = u""_s;
    await(attribution->signedIn());
    source->answer.reset();
    await(attribution->signedIn());
    EXPECT_TRUE(sent.isEmpty());
    EXPECT_FALSE(preferences.get(u"apple_ads.token"_s).has_value());

    // The capture starts after the two quiet cases, so the count covers only the platform error.
    async::testing::LogCapture log;
    source->unavailable = true;
    await(attribution->signedIn());
    EXPECT_TRUE(sent.isEmpty());
    EXPECT_EQ(log.count(QtWarningMsg, u"🍎 Apple Ads token unavailable: denied"_s), 1);
    EXPECT_FALSE(attribution->done());
}

// Joins the two ends of one link: `source` calls from the application's end and `native` answers
// from the platform's end, replacing its handler for each kind of answer.
class PlatformTokenSourceTest : public ::testing::Test {
protected:
    engine::MessengerLink link;
    engine::MethodChannel native{&link.platform(), QString::fromLatin1(kAppleAdsChannel)};
    PlatformAppleAdsTokenSource source{&link.app()};
};

TEST_F(PlatformTokenSourceTest, AnswersMapToATokenNothingOrAFailure) {
    // This has to come before the first handler is set, while the call still has no one to answer
    // it.
    EXPECT_EQ(await(source.token()), std::nullopt);  // nobody serves the channel
    EXPECT_EQ(await(PlatformAppleAdsTokenSource(nullptr).token()), std::nullopt);

    QString method;
    native.setMethodCallHandler([&method](const engine::MethodCall& call, engine::MethodResult result) {
        method = call.method;
        result.success(engine::EncodableValue(u"abc"_s));
    });
    EXPECT_EQ(await(source.token()), u"abc"_s);
    EXPECT_EQ(method, u"attributionToken"_s);

    native.setMethodCallHandler([](const engine::MethodCall&, engine::MethodResult result) {
        result.success(engine::EncodableValue());
    });
    // A successful call that carries a null value counts as no token, not as a failure.
    EXPECT_EQ(await(source.token()), std::nullopt);

    native.setMethodCallHandler(
        [](const engine::MethodCall&, engine::MethodResult result) { result.error(u"E42"_s, u"no"_s); });
    try {
        await(source.token());
        ADD_FAILURE() << "a platform error must not give a token";
    } catch (const AppleAdsTokenUnavailable& e) {
        EXPECT_EQ(e.code(), u"E42"_s);
    }

    native.setMethodCallHandler([](const engine::MethodCall&, engine::MethodResult result) {
        result.success(engine::EncodableValue(7));
    });
    // 7 is not text, so the source throws a runtime_error instead of converting the number.
    EXPECT_THROW(await(source.token()), std::runtime_error);
}

}  // namespace
}  // namespace zt
