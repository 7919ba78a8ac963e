/*
 * Checks the start and check logic with a scripted probe and a hand-moved clock, then the real
 * probe against a loopback server, and last the fixed desktop answers. In the scripted tests a
 * call to start or check runs up to the probe and stays pending there until the test answers, and
 * only then is the task awaited. Awaiting before answering would leave the task with nothing to
 * finish it. The counters for facts read and probes made show which calls were shared or skipped.
 */
#include "core/platform/google_services.h"

#include <gtest/gtest.h>

#include <QHttpServer>
#include <QHttpServerResponse>
#include <QTcpServer>
#include <QTemporaryDir>
#include <deque>

#include "core/platform/app_platform.h"
#include "core/platform/hms.h"
#include "firebase_options.h"
#include "libs/prefs/preferences.h"
#include "testing/support/test_support.h"

namespace zt {
namespace {

using testing::await;

// Returns the same facts on every read, so a repeated read would show only in the counter.
class CountingSignals final : public DeviceSignals {
public:
    explicit CountingSignals(DeviceFacts facts) : facts_(std::move(facts)) {}
    QCoro::Task<DeviceFacts> read() override {
        ++reads;
        co_return facts_;
    }
    int reads = 0;

private:
    DeviceFacts facts_;
};

// A probe whose answers the test hands out one by one.
struct ProbeScript {
    int looks = 0;
    // One entry per unanswered look, oldest first. A deque keeps references to its other elements
    // valid when entries are added at the back or taken from the front.
    std::deque<async::Completer<GoogleReach>> pending;

    void answer(GoogleReach reach) {
        // A failed assertion leaves only this helper; the calling test runs on.
        ASSERT_FALSE(pending.empty());
        // Taken off the queue before it is completed, because completing may resume code that
        // queues another look.
        auto completer = std::move(pending.front());
        pending.pop_front();
        completer.complete(reach);
    }
};

class ScriptedProbe final : public GoogleReachProbe {
public:
    // The base gets an empty address because look() is overridden and sends no request.
    explicit ScriptedProbe(ProbeScript* script) : GoogleReachProbe(QUrl()), script_(script) {}
    QCoro::Task<GoogleReach> look() override {
        ++script_->looks;
        script_->pending.emplace_back();
        co_return co_await script_->pending.back().result();
    }

private:
    ProbeScript* script_;
};

struct Fixture {
    QTemporaryDir dir;
    prefs::Preferences preferences{dir.filePath(QStringLiteral("prefs.json"))};
    ProbeScript script;
    // Time stands still unless a test moves it, which makes the recheck boundary exact to the
    // second.
    QDateTime clock = QDateTime::fromSecsSinceEpoch(1'700'000'000, Qt::UTC);
    std::shared_ptr<CountingSignals> signals;

    // Each call replaces signals, so the read counter belongs to the service made last. The
    // service's clock and probe point into the fixture, which must therefore outlive it.
    std::unique_ptr<GoogleServices> make(DeviceFacts facts, bool probing = true) {
        signals = std::make_shared<CountingSignals>(std::move(facts));
        GoogleServices::Setup setup;
        setup.probing = probing;
        setup.signals = signals;
        setup.clock = [this] { return clock; };
        setup.makeProbe = [this](const QUrl&) { return std::make_unique<ScriptedProbe>(&script); };
        return std::make_unique<GoogleServices>(QUrl(QStringLiteral("http://127.0.0.1:1/config")),
                                                &preferences, std::nullopt, std::move(setup));
    }
};

TEST(GoogleServicesTest, DesktopBuildAssumesUsableAndNeverProbes) {
    Fixture f;
    // These facts would turn usable off twice over, by missing Play services and by region, so a
    // true result shows they were not consulted.
    auto services = f.make(DeviceFacts{false, QStringLiteral("CN"), {}, {}}, /*probing=*/false);
    EXPECT_TRUE(services->usable());
    EXPECT_EQ(services->basis(), GoogleServicesBasis::assumed);
    await(services->start());
    await(services->check(true));
    await(services->check());
    EXPECT_EQ(f.signals->reads, 0);
    EXPECT_EQ(f.script.looks, 0);
    EXPECT_TRUE(services->usable());
    EXPECT_FALSE(f.preferences.contains(QString::fromLatin1(GoogleServices::kUsableKey)));
}

TEST(GoogleServicesTest, RegionTurnsOffUntilAProbeReachesGoogle) {
    Fixture f;
    auto services = f.make(DeviceFacts{true, QStringLiteral("cn"), {}, {}});
    int changes = 0;
    QObject::connect(services.get(), &GoogleServices::usableChanged, [&] { ++changes; });
    // The signals answer without suspending, so the region verdict is already in place when
    // start() returns, though the probe is still open.
    auto started = services->start();
    auto again = services->start();  // one start for every caller
    EXPECT_FALSE(services->usable());
    EXPECT_EQ(services->basis(), GoogleServicesBasis::region);
    ASSERT_EQ(f.script.looks, 1);
    f.script.answer(GoogleReach::reachable);
    await(std::move(started));
    await(std::move(again));
    EXPECT_EQ(f.signals->reads, 1);
    EXPECT_TRUE(services->usable());
    EXPECT_EQ(services->basis(), GoogleServicesBasis::reached);
    // One change to false for the region and one back to true for the probe.
    EXPECT_EQ(changes, 2);
    EXPECT_EQ(f.preferences.getBool(QString::fromLatin1(GoogleServices::kUsableKey)), true);
}

TEST(GoogleServicesTest, RechecksOnlyAfterTheInterval) {
    Fixture f;
    // The default facts have Play services and no region, so start() goes straight to the probe.
    auto services = f.make(DeviceFacts{});
    auto started = services->start();
    f.script.answer(GoogleReach::blocked);
    await(std::move(started));
    EXPECT_FALSE(services->usable());
    EXPECT_EQ(services->basis(), GoogleServicesBasis::blocked);
    EXPECT_EQ(f.preferences.getBool(QString::fromLatin1(GoogleServices::kUsableKey)), false);

    // One second short of the default 600, so no probe is made; the single second added below
    // reaches the limit.
    f.clock = f.clock.addSecs(599);
    await(services->check());
    EXPECT_EQ(f.script.looks, 1);

    f.clock = f.clock.addSecs(1);
    auto check = services->check();
    EXPECT_EQ(f.script.looks, 2);
    f.script.answer(GoogleReach::reachable);
    await(std::move(check));
    EXPECT_TRUE(services->usable());
}

TEST(GoogleServicesTest, UnknownKeepsTheAnswerAndProbesAgainAtOnce) {
    Fixture f;
    auto services = f.make(DeviceFacts{});
    auto started = services->start();
    f.script.answer(GoogleReach::unknown);
    await(std::move(started));
    // An unknown result touches neither the value nor the basis, so both keep what they had before
    // the probe.
    EXPECT_TRUE(services->usable());
    EXPECT_EQ(services->basis(), GoogleServicesBasis::assumed);
    EXPECT_FALSE(services->lastAnswer());

    auto check = services->check();  // within the interval, but no definite answer yet
    EXPECT_EQ(f.script.looks, 2);
    f.script.answer(GoogleReach::reachable);
    await(std::move(check));
    EXPECT_TRUE(services->lastAnswer());
}

TEST(GoogleServicesTest, ConcurrentForcedChecksShareOneProbe) {
    Fixture f;
    auto services = f.make(DeviceFacts{});
    auto started = services->start();
    f.script.answer(GoogleReach::reachable);
    await(std::move(started));

    auto first = services->check(true);
    auto second = services->check(true);
    // One look came from start() and one from the first forced check. Forcing skips the interval,
    // but the second check still joins the look in progress.
    EXPECT_EQ(f.script.looks, 2);
    f.script.answer(GoogleReach::blocked);
    await(std::move(first));
    await(std::move(second));
    EXPECT_EQ(services->basis(), GoogleServicesBasis::blocked);

    auto third = services->check(true);  // the finished probe is not reused
    EXPECT_EQ(f.script.looks, 3);
    f.script.answer(GoogleReach::reachable);
    await(std::move(third));
}

TEST(GoogleServicesTest, NoPlayServicesTurnsOffForGoodAndRussiaIsNoted) {
    Fixture f;
    // Lower case and three letters on purpose: "rus" must match after upper-casing. Russia is
    // noted before the missing Play services end the start, so both flags are set.
    auto services = f.make(DeviceFacts{false, QStringLiteral("rus"), {}, {}});
    await(services->start());
    EXPECT_FALSE(services->usable());
    EXPECT_EQ(services->basis(), GoogleServicesBasis::noPlayServices);
    EXPECT_TRUE(services->noPlayServices());
    EXPECT_TRUE(services->inRussia());
    await(services->check(true));
    EXPECT_EQ(f.script.looks, 0);
}

TEST(GoogleServicesTest, CurrentFallsBackToAForcedInstance) {
    // The published pointer is shared by the whole process, so the test first puts it into a known
    // state.
    GoogleServices::setCurrent(nullptr);
    EXPECT_TRUE(GoogleServices::current().usable());
    EXPECT_EQ(GoogleServices::current().basis(), GoogleServicesBasis::forced);
    {
        // At the end of this scope the service is destroyed before its fixture, and its destructor
        // withdraws it from current().
        Fixture f;
        auto services = f.make(DeviceFacts{});
        GoogleServices::setCurrent(services.get());
        EXPECT_EQ(&GoogleServices::current(), services.get());
    }
    // A destroyed instance is never answered.
    EXPECT_EQ(GoogleServices::current().basis(), GoogleServicesBasis::forced);
}

// Google's check and the service's address on a loopback server.
class ProbeServer {
public:
    // The handlers read the status fields on each request, so a test can change the answers while
    // the server runs. The system picks the port, which avoids clashes between parallel runs.
    ProbeServer() {
        server_.route(QStringLiteral("/google"), [this] { return QHttpServerResponse(google); });
        server_.route(QStringLiteral("/config"), [this] { return QHttpServerResponse(config); });
        port_ = server_.listen(QHostAddress::LocalHost);
    }
    QUrl url(const QString& path) const {
        return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(port_).arg(path));
    }

    QHttpServerResponder::StatusCode google = QHttpServerResponder::StatusCode::NoContent;
    QHttpServerResponder::StatusCode config = QHttpServerResponder::StatusCode::Ok;

private:
    QHttpServer server_;
    quint16 port_ = 0;
};

// Listening once obtains a port that was free, and closing it again makes a connection there be
// refused.
QUrl closedPort() {
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost);
    const quint16 port = probe.serverPort();
    probe.close();
    return QUrl(QStringLiteral("http://127.0.0.1:%1/x").arg(port));
}

TEST(GoogleReachProbeTest, AnswersFromBothRequests) {
    using Status = QHttpServerResponder::StatusCode;
    ProbeServer server;
    struct Case {
        const char* name;
        Status google;
        Status config;
        bool googleDown;
        bool serviceDown;
        GoogleReach expected;
    };
    // A status is ignored where its address is marked down. In the third row Google's 200 is no
    // error but not 204 either, so the service's answer decides and gives blocked. In the fourth
    // the 404 ends the request with an error, yet its status is above 0 and counts as an answer.
    const Case cases[] = {
        {"google 204", Status::NoContent, Status::Ok, false, false, GoogleReach::reachable},
        {"google 204, service down", Status::NoContent, Status::Ok, false, true, GoogleReach::reachable},
        {"google 200 is not the check", Status::Ok, Status::Ok, false, false, GoogleReach::blocked},
        {"service 404 still answers", Status::Ok, Status::NotFound, false, false, GoogleReach::blocked},
        {"google down, service answers", Status::Ok, Status::Ok, true, false, GoogleReach::blocked},
        {"nothing answers", Status::Ok, Status::Ok, true, true, GoogleReach::unknown},
    };
    for (const Case& c : cases) {
        server.google = c.google;
        server.config = c.config;
        // Each case needs a new probe because the addresses are fixed at construction.
        GoogleReachProbe probe(c.serviceDown ? closedPort() : server.url(QStringLiteral("/config")),
                               c.googleDown ? closedPort() : server.url(QStringLiteral("/google")), 2000);
        EXPECT_EQ(await(probe.look()), c.expected) << c.name;
    }
}

TEST(PlatformFlagsTest, DesktopAnswers) {
    EXPECT_FALSE(AppPlatform::hasNativeGoogleSignIn);
    EXPECT_FALSE(await(isGoogleTestDevice()));
    // Equality compares every field, so this covers Play services being present and all three
    // country values being unset.
    EXPECT_EQ(await(PlatformDeviceSignals().read()), DeviceFacts{});

    // No launch tap is pending here, and the sign-in and ads calls answer with code -1 instead of
    // throwing.
    Hms& hms = Hms::instance();
    EXPECT_FALSE(await(hms.takeLaunchTap()));
    const HmsIdSignIn signIn = await(hms.idSignIn());
    EXPECT_EQ(signIn.status, HmsIdSignInStatus::failed);
    EXPECT_EQ(signIn.code, -1);
    EXPECT_EQ(await(hms.adsLoad()).code, -1);
    const HmsAdsConsent consent = await(hms.adsConsent());
    EXPECT_TRUE(consent.needConsent);
    EXPECT_EQ(consent.status, HmsAdsConsentStatus::unknown);
    EXPECT_FALSE(consent.consentFormShown);
    EXPECT_TRUE(consent.providers.isEmpty());

    EXPECT_FALSE(DefaultFirebaseOptions::configuredForThisPlatform());
    try {
        DefaultFirebaseOptions::currentPlatform();
        // Reached only when the call returns normally, so a missing exception fails the test
        // instead of passing unnoticed.
        ADD_FAILURE() << "expected UnsupportedError";
    } catch (const UnsupportedError& e) {
        EXPECT_TRUE(e.toString().contains(QStringLiteral("not been configured for windows")));
    }
}

}  // namespace
}  // namespace zt
