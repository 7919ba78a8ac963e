// Rewarded ads and measurement without any ad SDK: the desktop's disabled service, the load error
// table, the back-end choice, the Petal platform's guard on user ids, and the load-and-show machine
// against a scripted platform on the fake clock (the back-off and its one report, a frequency cap
// across a trip to the background, a late ad after the watchdog, a reward followed by a show error,
// credits that come late); the measurement against fake privacy signals and a recording sink.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <deque>

#include "core/analytics/ad_measurement.h"
#include "core/services/ad_reward_service.h"
#include "core/services/ads/ad_failure_message.h"
#include "core/services/ads/ads_availability.h"
#include "core/services/ads/petal_ads.h"
#include "l10n/localizations.h"
#include "libs/async/fake_clock.h"
#include "testing/support/test_support.h"
#include "tests/integration/transport_test_support.h"

namespace zt {
namespace {

using namespace Qt::Literals::StringLiterals;

// An ad whose behaviour each test sets through onShow. The script runs inside show(), so a reward
// or an error can be reported before the show has settled. Without a script the show starts and no
// callback follows.
class ScriptedAd : public LoadedRewardedAd {
public:
    // What the ad does when shown: given its callbacks.
    std::function<void(std::function<void()> dismissed, std::function<void()> earned,
                       std::function<void(AdPlatformError)> failed)>
        onShow;
    // The user id the service passed to show(); null until the ad is shown.
    QString shownTo;
    bool disposed = false;
    QCoro::Task<void> show(std::function<void()> onDismissed, std::function<void()> onEarned,
                           std::function<void(AdPlatformError)> onFailed, QString userId) override {
        shownTo = userId;
        if (onShow) {
            onShow(onDismissed, onEarned, onFailed);
        }
        co_return;
    }
    void dispose() override { disposed = true; }
};

// A back end that records load requests and leaves them open until the test answers with fail or
// deliver. Consent and tracking questions are settled at once, so a test reaches the load without
// any prompt.
class ScriptedPlatform : public AdsPlatform {
public:
    // Both callbacks are kept, because the test decides later which of the two answers the
    // request.
    struct Load {
        LoadError error;
        Loaded loaded;
    };
    bool consent = true;
    int sdkStarts = 0;
    std::vector<Load> loads;  // every request, answered or not

    // Answers the newest request, so at least one must have been made. The entry stays in the
    // list, which keeps loads.size() a count of all requests so far.
    void fail(const AdPlatformError& error) { loads.back().error(error); }
    // Takes an index rather than the newest request, so that an old one can be answered late. The
    // ad is returned for the test to script; at() throws for a request that was not made.
    std::shared_ptr<ScriptedAd> deliver(size_t which) {
        auto ad = std::make_shared<ScriptedAd>();
        loads.at(which).loaded(ad);
        return ad;
    }

    QCoro::Task<void> refreshConsentInfo() override { co_return; }
    QCoro::Task<void> gatherConsent() override { co_return; }
    QCoro::Task<bool> canRequestAds() override { co_return consent; }
    QCoro::Task<bool> hasTrackingDecision() override { co_return true; }
    QCoro::Task<bool> resolveTracking() override { co_return true; }
    bool isIOS() const override { return false; }
    bool mayMissDismissal() const override { return false; }
    QCoro::Task<void> initializeSdk() override {
        ++sdkStarts;
        co_return;
    }
    void loadRewarded(const QString&, LoadError onError, Loaded onLoaded) override {
        loads.push_back({std::move(onError), std::move(onLoaded)});
    }
    QCoro::Task<bool> isPrivacyOptionsRequired() override { co_return false; }
    QCoro::Task<void> showPrivacyOptionsForm() override { co_return; }
};

// Keeps messages only. Exceptions share the list with reports under the prefix "exception:", so
// comparing the whole list also proves that no exception was recorded.
class RecordingTelemetry : public AdTelemetry {
public:
    QStringList reports;
    QStringList crumbs;
    void breadcrumb(const QString& message, const QVariantMap&, bool) override { crumbs.append(message); }
    void exception(const std::exception_ptr&, const QString& phase) override {
        reports.append(u"exception:"_s + phase);
    }
    void report(const QString& message, const QVariantMap&) override { reports.append(message); }
};

// Code 0 and a text without any phrase that fromSdk knows, so it is classified as internal by the
// default of the non-iOS table.
const AdPlatformError kInternal{0, u"com.google.android.gms.ads"_s, u"Internal error"_s};

// Runs the real service and the real availability choice against scripted platforms. The Google
// flag is true and the Huawei flag false, so requests go to platform_, and petal_ merely fills the
// constructor's argument.
class AdMachineTest : public ::testing::Test {
protected:
    AdMachineTest() : availability_(google_, huawei_) {}

    // Creates the service, which is null until then, so each test calls this first. It is separate
    // from the constructor so that a test can choose the disabled service.
    void build(bool enabled = true) {
        AdRewardService::Setup setup;
        setup.enabled = enabled;
        setup.google = platform_;
        setup.telemetry = telemetry_;
        setup.clock = &clock_;
        setup.googleUnitId = u"unit"_s;
        // This callback and the balance one read the members when called, so a test can change
        // userId_ or balance_ after the service is built.
        setup.userId = [this]() -> QCoro::Task<std::optional<QString>> { co_return userId_; };
        setup.balance = [this]() -> QCoro::Task<qint64> {
            ++balanceReads_;
            co_return balance_;
        };
        // Runs the work it is given directly, adding nothing around it.
        setup.trip = [](std::function<QCoro::Task<std::optional<qint64>>()> run) { return run(); };
        setup.creditsEarned = [this](qint64 gained) { earned_.append(gained); };
        service_ = std::make_unique<AdRewardService>(availability_, u"petal-unit"_s, petal_, setup);
    }
    void initialize() { testing::await(service_->initialize()); }
    // Moves the fake clock in steps, letting queued work run between them.
    void advance(qint64 ms, qint64 step = 1000) {
        // Small steps let a timer armed by queued work start from the right moment instead of from
        // the end of the whole stretch. With 2'500 ms and the default step the moves are 1'000,
        // 1'000 and 500.
        for (qint64 done = 0; done < ms; done += step) {
            clock_.advance(std::min(step, ms - done));
            QCoreApplication::processEvents();
        }
        QCoreApplication::processEvents();
    }
    // Brings the service to the ready state with one delivered ad. In a fresh test this uses up
    // request 0, so a later count of 2 means one further load.
    std::shared_ptr<ScriptedAd> loadOne() {
        service_->prepareAd();
        EXPECT_FALSE(platform_->loads.empty());
        // With no request the index wraps around and at() throws, so the test stops here instead
        // of going on without an ad.
        std::shared_ptr<ScriptedAd> ad = platform_->deliver(platform_->loads.size() - 1);
        EXPECT_EQ(service_->status(), AdRewardStatus::ready);
        return ad;
    }

    async::FakeClock clock_;
    // Both flags must be declared before availability_, whose constructor reads them.
    BoolNotifier google_{true};
    BoolNotifier huawei_{false};
    AdsAvailability availability_;
    std::shared_ptr<ScriptedPlatform> platform_ = std::make_shared<ScriptedPlatform>();
    ScriptedPlatform petal_;
    std::shared_ptr<RecordingTelemetry> telemetry_ = std::make_shared<RecordingTelemetry>();
    // Declared after the clock, the availability and the platforms it is given, so it is destroyed
    // before them.
    std::unique_ptr<AdRewardService> service_;
    std::optional<QString> userId_ = u"u1"_s;
    qint64 balance_ = 100;
    int balanceReads_ = 0;
    QList<qint64> earned_;
};

// The Google flag is still true here, so a back end is available and it is the enabled flag alone
// that keeps the service idle.
TEST_F(AdMachineTest, TheDesktopServiceIsInert) {
    build(false);
    initialize();
    service_->prepareAd();
    testing::await(service_->askTrackingAfterSignIn());
    EXPECT_EQ(service_->status(), AdRewardStatus::idle);
    EXPECT_FALSE(testing::await(service_->isPrivacyOptionsRequired()));
    EXPECT_EQ(testing::await(service_->showAd()), std::nullopt);
    EXPECT_EQ(service_->lastFailure(), AdRewardFailure::unavailable);
    // The calls above, showAd included, reached the platform neither with a load nor with an SDK
    // start.
    EXPECT_TRUE(platform_->loads.empty());
    EXPECT_EQ(platform_->sdkStarts, 0);
}

TEST_F(AdMachineTest, InternalFailuresBackOffAndReportOnce) {
    build();
    initialize();
    EXPECT_EQ(platform_->sdkStarts, 1);
    service_->prepareAd();
    // The wait expected after each failure in a row: it triples from 10 s to 90 s, then stays at
    // 300 s, which the repeated last entry checks.
    const qint64 waits[] = {10'000, 30'000, 90'000, 300'000, 300'000};
    for (size_t i = 0; i < std::size(waits); ++i) {
        // Fatal on purpose: fail answers the newest request, so a retry that did not happen would
        // make it answer an old one twice.
        ASSERT_EQ(platform_->loads.size(), i + 1);
        platform_->fail(kInternal);
        EXPECT_EQ(service_->status(), AdRewardStatus::error);
        EXPECT_EQ(service_->retryRemainingMs(), waits[i]) << "after failure " << i + 1;
        // Moving by exactly the wait makes the retry fall due, and its request is the one the next
        // pass expects. After the first failure, 10 s bring the count from 1 to 2.
        advance(waits[i], waits[i]);
    }
    // Five failures have happened by now, yet the list holds a single entry, so the fifth added no
    // second report.
    EXPECT_EQ(telemetry_->reports, QStringList{u"Rewarded ad keeps failing to load: Internal error"_s})
        << "reported once, from the fourth failure in a row";
    EXPECT_EQ(platform_->sdkStarts, 1) << "the SDK starts once";
}

TEST_F(AdMachineTest, AFrequencyCapWaitsTheHourAcrossTheBackground) {
    build();
    initialize();
    service_->prepareAd();
    // The capitals show that the text is matched whatever its case. Code 1 alone would be
    // invalidRequest, so the capped state comes from the message.
    platform_->fail({1, u"com.google.android.gms.ads"_s, u"Reached the Frequency Cap for this ad"_s});
    EXPECT_EQ(service_->status(), AdRewardStatus::capped);
    EXPECT_EQ(service_->retryRemainingMs(), 3'600'000);
    service_->handleLifecycle(AppLifecycleState::hidden);
    EXPECT_EQ(service_->retryRemainingMs(), -1) << "no timer runs in the background";
    // Time goes on while the app is hidden: of the 3'600'000 ms, 1'000'000 pass here and 2'600'000
    // are left on return.
    advance(1'000'000, 100'000);
    service_->handleLifecycle(AppLifecycleState::resumed);
    EXPECT_EQ(service_->retryRemainingMs(), 2'600'000) << "re-armed for the rest of the hour";
    EXPECT_EQ(platform_->loads.size(), 1u) << "no load before the hour is over";
    // Leaves 100'000 ms of the hour, which the last advance below uses up to set off the second
    // request.
    advance(2'500'000, 100'000);
    service_->prepareAd();  // wanted again near the end of the hour: the pending retry stays
    EXPECT_EQ(platform_->loads.size(), 1u);
    advance(100'000, 100'000);
    EXPECT_EQ(platform_->loads.size(), 2u);
}

TEST_F(AdMachineTest, AnAdArrivingAfterTheWatchdogIsStillHeld) {
    build();
    initialize();
    service_->prepareAd();
    ASSERT_EQ(platform_->loads.size(), 1u);
    // The request is left unanswered, so it is the watchdog that ends it, with the app's own
    // timeout failure.
    advance(AdRewardService::kLoadWatchdogMs);
    EXPECT_EQ(service_->status(), AdRewardStatus::error);
    ASSERT_TRUE(service_->lastLoadFailure());
    EXPECT_EQ(service_->lastLoadFailure()->kind, AdLoadFailureKind::timeout);
    // Answers the original request. The clock has not moved since the watchdog fired, so no retry
    // has replaced it and the late ad is the only one.
    std::shared_ptr<ScriptedAd> late = platform_->deliver(0);
    EXPECT_TRUE(service_->holdsAd());
    EXPECT_EQ(service_->status(), AdRewardStatus::ready);
    EXPECT_FALSE(late->disposed);
}

TEST_F(AdMachineTest, ARewardThenAShowErrorStillConfirmsTheCredits) {
    build();
    initialize();
    std::shared_ptr<ScriptedAd> ad = loadOne();
    // Reports the reward first and then an error in place of a dismissal; the error must not
    // cancel the reward already earned.
    ad->onShow = [this](auto, auto earned, auto failed) {
        earned();
        failed(AdPlatformError{5, u"com.google.android.gms.ads"_s, u"The ad stopped"_s});
        // The gain of 15 is 115 less the starting 100, so the service must have read the old
        // balance before this line runs.
        balance_ = 115;  // the network told the service
    };
    // Started rather than awaited, because confirming the credits needs the fake clock, which only
    // this test moves.
    auto shown = testing::start(service_->showAd());
    advance(2'000);
    ASSERT_TRUE(shown->done);
    EXPECT_EQ(*shown->value, 15);
    EXPECT_EQ(ad->shownTo, u"u1"_s) << "the user id is the verification data";
    EXPECT_EQ(service_->status(), AdRewardStatus::rewarded);
    EXPECT_EQ(earned_, QList<qint64>{15});
    EXPECT_FALSE(service_->lastFailure());
    ASSERT_FALSE(platform_->loads.empty());
    // One request came from loadOne and one from the preload after the show.
    EXPECT_EQ(platform_->loads.size(), 2u) << "the next ad is preloaded";
    // The rewarded state is passing: once it ends, the status shows the preload, which is still
    // unanswered.
    advance(2'000);
    EXPECT_EQ(service_->status(), AdRewardStatus::loading);
}

TEST_F(AdMachineTest, CreditsAfterFortySecondsArePendingThenRecorded) {
    build();
    initialize();
    std::shared_ptr<ScriptedAd> ad = loadOne();
    ad->onShow = [](auto dismissed, auto earned, auto) {
        earned();
        dismissed();
    };
    auto shown = testing::start(service_->showAd());
    // Covers the whole confirmation period with the balance still at 100, so the show ends without
    // a confirmed gain.
    advance(AdRewardService::kConfirmPolls * AdRewardService::kConfirmGapMs);
    ASSERT_TRUE(shown->done);
    EXPECT_EQ(*shown->value, std::nullopt);
    EXPECT_EQ(service_->lastFailure(), AdRewardFailure::creditsPending);
    EXPECT_TRUE(earned_.isEmpty());
    advance(20'000 - 1'000);
    // The credits arrive 19 s after the polls ended. Setting the balance triggers nothing by
    // itself; the service learns of it by reading again as the clock moves.
    balance_ = 130;
    EXPECT_TRUE(earned_.isEmpty());
    // Reaches 30 s after the polls ended. The recorded 30 is 130 less 100, so the late watcher
    // still compares with the balance from before the show.
    advance(11'000);
    EXPECT_EQ(earned_, QList<qint64>{30}) << "the late watcher records the credits";
}

TEST_F(AdMachineTest, ASecondShowWhileOneRunsChangesNothing) {
    build();
    initialize();
    std::shared_ptr<ScriptedAd> ad = loadOne();
    std::function<void()> close;
    // Keeps the dismissal callback instead of calling it, which holds the first show open until
    // the test closes it.
    ad->onShow = [&close](auto dismissed, auto, auto) { close = dismissed; };
    auto first = testing::start(service_->showAd());
    // The show has already reached the ad without any move of the clock; close would otherwise be
    // empty and calling it would throw.
    ASSERT_TRUE(close);
    auto second = testing::start(service_->showAd());
    // The second call ends at once with no value and no failure, and the first show is still open
    // at this point.
    ASSERT_TRUE(second->done);
    EXPECT_EQ(*second->value, std::nullopt);
    EXPECT_FALSE(service_->lastFailure());
    close();  // closed early: no reward, no failure, the next ad is preloaded
    advance(1'000);
    ASSERT_TRUE(first->done);
    EXPECT_EQ(*first->value, std::nullopt);
    EXPECT_FALSE(service_->lastFailure());
    EXPECT_EQ(platform_->loads.size(), 2u);
}

TEST(AdLoadFailureTest, ClassifiesByDomainThenMessageThenCode) {
    // Most rows carry a code that alone would give another kind, so they prove which rule wins:
    // code 3 is noFill, but with "Network Error" it is network. Code 0 without a message appears
    // for both platforms, giving internal off iOS and invalidRequest on it.
    const struct {
        int code;
        QString domain;
        bool ios;
        QString message;
        AdLoadFailureKind kind;
    } cases[] = {
        {4, u"com.huawei.hms.ads"_s, false, u"network error"_s, AdLoadFailureKind::throttled},
        {2, u"com.huawei.hms.ads"_s, false, QString(), AdLoadFailureKind::network},
        {8, u"com.huawei.hms.ads"_s, false, QString(), AdLoadFailureKind::invalidRequest},
        {77, u"com.huawei.hms.ads"_s, false, QString(), AdLoadFailureKind::internal},
        {1, u"g"_s, false, u"Too Many Recently Failed Requests"_s, AdLoadFailureKind::throttled},
        {3, u"g"_s, false, u"Network Error"_s, AdLoadFailureKind::network},
        {3, u"g"_s, false, QString(), AdLoadFailureKind::noFill},
        {0, u"g"_s, false, u"WebView missing"_s, AdLoadFailureKind::webViewUnavailable},
        {0, u"g"_s, false, u"request timed out"_s, AdLoadFailureKind::timeout},
        {0, u"g"_s, false, u"No fill."_s, AdLoadFailureKind::noFill},
        {10, u"g"_s, false, QString(), AdLoadFailureKind::invalidRequest},
        {0, u"g"_s, true, QString(), AdLoadFailureKind::invalidRequest},
        {5, u"g"_s, true, QString(), AdLoadFailureKind::timeout},
        {1, u"g"_s, true, QString(), AdLoadFailureKind::noFill},
        {0, u"g"_s, false, QString(), AdLoadFailureKind::internal},
    };
    for (const auto& c : cases) {
        // Only the kind is compared; the row's values are printed because the rows have no names.
        EXPECT_EQ(AdLoadFailure::fromSdk(c.code, c.domain, c.ios, c.message).kind, c.kind)
            << c.code << " " << c.domain.toStdString() << " " << c.message.toStdString();
    }
    // The text may go on after the phrase, while the next check shows that the phrase under
    // another domain is not enough.
    EXPECT_TRUE(
        (AdPlatformError{0, u"com.google.admob"_s, u"Ad too large for window 5"_s}.wrongOrientation()));
    EXPECT_FALSE((AdPlatformError{0, u"com.google.x"_s, u"Ad too large for window"_s}.wrongOrientation()));
    EXPECT_TRUE((AdPlatformError{3, u"com.huawei.hms.ads.reward"_s, QString()}.appNotInForeground()));
}

TEST(AdsAvailabilityTest, GoogleFirstThenPetalThenNone) {
    BoolNotifier google(true);
    // Both inputs start true, so the first check shows that Google takes precedence and not just
    // that it is available.
    BoolNotifier huawei(true);
    AdsAvailability availability(google, huawei);
    EXPECT_EQ(availability.backend(), AdBackend::admob);
    google.setValue(false);
    EXPECT_EQ(availability.backend(), AdBackend::petal);
    EXPECT_TRUE(availability.offered().value());
    huawei.setValue(false);
    EXPECT_EQ(availability.backend(), std::nullopt);
    EXPECT_FALSE(availability.offered().value());

    // Neither back end serves at this point. The fallback would answer true, so the false below
    // can only come from the published instance.
    AdsAvailability::setPublished(&availability);
    EXPECT_FALSE(AdsAvailability::offeredNow());
    // Also leaves the process-wide pointer empty for the tests that follow.
    AdsAvailability::setPublished(nullptr);
    EXPECT_TRUE(AdsAvailability::offeredNow()) << "the desktop's Google services are usable";
}

// Answers with default-built values and counts the loads that get through. The default load result
// reaches the caller as "Petal Ads load error -1".
class CountingBridge : public PetalBridge {
public:
    int loads = 0;
    QCoro::Task<HmsAdsConsent> adsConsent() override { co_return HmsAdsConsent{}; }
    QCoro::Task<void> adsSetConsent(bool) override { co_return; }
    QCoro::Task<void> adsInitialize() override { co_return; }
    QCoro::Task<HmsAdLoad> adsLoad(QString, std::optional<QString>, QString, bool) override {
        ++loads;
        co_return HmsAdLoad{};
    }
};

TEST(PetalAdsTest, AnUnsafeUserIdNeverReachesTheBridge) {
    auto bridge = std::make_shared<CountingBridge>();
    // The platform asks for the id through a lambda that refers to this variable, so changing it
    // below affects the next load of the same platform.
    std::optional<QString> user = u"a=b"_s;
    PetalAdsPlatform petal(
        bridge, [&user]() -> QCoro::Task<std::optional<QString>> { co_return user; }, [] { return false; });
    std::optional<AdPlatformError> error;
    // The loaded callback can be left empty because both loads in this test end in an error.
    petal.loadRewarded(u"unit"_s, [&](AdPlatformError e) { error = e; }, {});
    // The answer comes on a later turn of the event loop, so the test has to wait for it before
    // reading the error.
    ASSERT_TRUE(testing::spinUntil([&] { return error.has_value(); }));
    EXPECT_EQ(error->errorMessage, u"Account id unusable in RewardVerifyConfig"_s);
    EXPECT_EQ(bridge->loads, 0);

    user = u"plain"_s;
    error.reset();
    petal.loadRewarded(u"unit"_s, [&](AdPlatformError e) { error = e; }, {});
    ASSERT_TRUE(testing::spinUntil([&] { return error.has_value(); }));
    // A different error than before, together with the count of 1, shows that this id passed the
    // guard and the bridge was asked.
    EXPECT_EQ(error->errorMessage, u"Petal Ads load error -1"_s);
    EXPECT_EQ(bridge->loads, 1);
    EXPECT_FALSE(testing::await(petal.canRequestAds())) << "no consent on record";
    const QString nonce = PetalAdsPlatform::freshNonce();
    EXPECT_TRUE(QRegularExpression(u"^[0-9a-f]{8}$"_s).match(nonce).hasMatch()) << nonce.toStdString();
}

TEST(AdFailureMessageTest, RussiaPointsAtTheEarnPage) {
    // The language is fixed to English so that the messages can be compared word for word.
    const std::unique_ptr<AppLocalizations> texts = lookupAppLocalizations(u"en");
    EXPECT_EQ(
        adFailureMessage(*texts, AdRewardFailure::noAdsAvailable, true),
        u"Ads aren't available in your country. You can still get credits from “Earn free credits” on your Profile."_s);
    // The failure is the same as above, so the region flag alone changes the text.
    EXPECT_EQ(adFailureMessage(*texts, AdRewardFailure::noAdsAvailable, false),
              u"No ads are available right now. Please try again in a few minutes."_s);
    EXPECT_EQ(adFailureMessage(*texts, AdRewardFailure::creditsPending, false),
              u"Thanks for watching! Your credits are on the way and will show up shortly."_s);
}

// ---- measurement ----

class FakeSignals : public DevicePrivacySignals {
public:
    // By default consent is no obstacle while tracking is undecided. Tests change these fields
    // between calls to refresh(), which is when the new values take effect.
    AdConsentStatus consent = AdConsentStatus::notRequired;
    TrackingStatus tracking = TrackingStatus::notDetermined;
    QCoro::Task<AdConsentStatus> consentStatus() override { co_return consent; }
    QCoro::Task<TrackingStatus> trackingStatus() override { co_return tracking; }
};

// Writes each call, in order, to a list owned by the fixture. The recorder itself is handed over
// as a unique_ptr, so a test could not otherwise read what it saw.
class RecordingMeta : public MetaEvents {
public:
    QStringList* calls;
    explicit RecordingMeta(QStringList* log) : calls(log) {}
    QCoro::Task<void> start() override {
        calls->append(u"start"_s);
        co_return;
    }
    QCoro::Task<void> resume() override {
        calls->append(u"resume"_s);
        co_return;
    }
    QCoro::Task<void> stop() override {
        calls->append(u"stop"_s);
        co_return;
    }
    QCoro::Task<void> registration(QString method) override {
        calls->append(u"registration:"_s + method);
        co_return;
    }
    QCoro::Task<void> purchase(QString currency, QString productId, double amount) override {
        // The log has the currency before the product, while the measurement's own purchase takes
        // the product first.
        calls->append(u"purchase:%1:%2:%3"_s.arg(currency, productId).arg(amount));
        co_return;
    }
};

class AdMeasurementTest : public ::testing::Test {
protected:
    AdMeasurementTest() {
        AdMeasurement::Setup setup;
        // Meta is the one key set here, and its sink is replaced by the recorder below.
        setup.keys.meta = true;
        setup.signals = signals_;
        setup.makeMeta = [this] { return std::make_unique<RecordingMeta>(&calls_); };
        setup.clock = &clock_;
        measurement_ = std::make_unique<AdMeasurement>([](const QString&) {}, setup);
    }
    async::FakeClock clock_;
    std::shared_ptr<FakeSignals> signals_ = std::make_shared<FakeSignals>();
    QStringList calls_;
    // Declared last, so it is destroyed before the list that its recorder writes to.
    std::unique_ptr<AdMeasurement> measurement_;
};

// Without start() a registration is neither sent nor held for later, although the default consent
// would not stand in its way.
TEST_F(AdMeasurementTest, NeverStartedItSendsNothing) {
    testing::await(measurement_->refresh());
    testing::await(measurement_->signUp(u"email"_s));
    EXPECT_TRUE(calls_.isEmpty());
    EXPECT_EQ(measurement_->heldCount(), 0);
}

TEST_F(AdMeasurementTest, ObtainedConsentDropsTheSends) {
    measurement_->start(false);
    // Set before the refresh that reads it. The held count of 0 below shows that the registration
    // is dropped, not kept for a later change of consent.
    signals_->consent = AdConsentStatus::obtained;
    testing::await(measurement_->refresh());
    testing::await(measurement_->signUp(u"email"_s));
    EXPECT_FALSE(measurement_->allowed());
    EXPECT_EQ(measurement_->heldCount(), 0);
    EXPECT_TRUE(calls_.isEmpty());
}

TEST_F(AdMeasurementTest, TenSendsAreHeldUntilTrackingIsAuthorised) {
    measurement_->start(true);
    // Tracking is still undecided, which holds the sends back instead of dropping them as in the
    // test above.
    testing::await(measurement_->refresh());
    // Sends m0 to m10, one more than can be held; the last one, m10, is lost and the earlier ones
    // keep their places.
    for (int i = 0; i < 11; ++i) {
        testing::await(measurement_->signUp(u"m%1"_s.arg(i)));
    }
    EXPECT_EQ(measurement_->heldCount(), 10) << "the eleventh is dropped";
    EXPECT_TRUE(calls_.isEmpty());
    signals_->tracking = TrackingStatus::authorized;
    testing::await(measurement_->refresh());
    // The sink is started first and then gets the held registrations in their original order, m0
    // to m9.
    QStringList expected{u"start"_s};
    for (int i = 0; i < 10; ++i) {
        expected.append(u"registration:m%1"_s.arg(i));
    }
    EXPECT_EQ(calls_, expected);
    EXPECT_EQ(measurement_->heldCount(), 0);

    // Cleared so that the purchase checks see nothing of the replay.
    calls_.clear();
    testing::await(measurement_->purchase(u"credits_100"_s, u"USD"_s, 0));
    testing::await(measurement_->purchase(u"credits_100"_s, u"EURO"_s, 1.99));
    EXPECT_TRUE(calls_.isEmpty()) << "revenue 0 or a four-letter currency sends nothing";
    // The same product and price as the refused call, now with a three-letter currency, so the
    // currency alone made the difference.
    testing::await(measurement_->purchase(u"credits_100"_s, u"EUR"_s, 1.99));
    EXPECT_EQ(calls_, QStringList{u"purchase:EUR:credits_100:1.99"_s});

    // Taking the permission back after the sink has started must stop it; the next refresh does
    // so.
    signals_->tracking = TrackingStatus::denied;
    testing::await(measurement_->refresh());
    EXPECT_EQ(calls_.last(), u"stop"_s);
}

}  // namespace
}  // namespace zt
