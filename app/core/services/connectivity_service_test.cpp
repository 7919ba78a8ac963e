// Connectivity: online changes, network-kind changes while online, and the host probe.

#include "core/services/connectivity_service.h"

#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTcpServer>
#include <QWindow>

#include "core/services/testing/fake_reachability_source.h"
#include "libs/async/fake_clock.h"
#include "testing/support/test_support.h"

namespace zt {
namespace {

using K = ConnectionKind;

struct Reading {
    QList<K> kinds;
    QList<bool> onlineEvents;  // what onlineStream reports for this reading
    int networkEvents = 0;     // networkChanges for this reading
};

struct ConnectivityCase {
    const char* name;
    QList<K> first;
    std::vector<Reading> readings;
};

class Connectivity : public ::testing::TestWithParam<ConnectivityCase> {};

TEST_P(Connectivity, ReportsOnlineAndNetworkChanges) {
    const ConnectivityCase& c = GetParam();
    auto source = std::make_unique<testing::FakeReachabilitySource>(c.first);
    auto* fake = source.get();
    ConnectivityService service(std::move(source));
    testing::await(service.initialize());
    QList<bool> online;
    int networks = 0;
    QObject::connect(&service, &ConnectivityService::onlineStream, [&](bool value) { online.append(value); });
    QObject::connect(&service, &ConnectivityService::networkChanges, [&] { ++networks; });
    for (const Reading& reading : c.readings) {
        // Emptied to no storage at all: Qt 6.4 compares a cleared list of plain values with an
        // unallocated one by memcmp from a null pointer.
        online = {};
        networks = 0;
        fake->set(reading.kinds);
        EXPECT_EQ(online, reading.onlineEvents) << c.name;
        EXPECT_EQ(networks, reading.networkEvents) << c.name;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Readings, Connectivity,
    ::testing::Values(
        ConnectivityCase{
            "vpnAloneChangesNothing", {K::wifi}, {{{K::wifi, K::vpn}, {}, 0}, {{K::wifi}, {}, 0}}},
        ConnectivityCase{
            "kindChangeWhileOnline", {K::ethernet}, {{{K::wifi}, {}, 1}, {{K::wifi, K::ethernet}, {}, 1}}},
        ConnectivityCase{"offlineAndBackAreOnlineChangesOnly",
                         {K::wifi},
                         {{{K::none}, {false}, 0}, {{K::wifi}, {true}, 0}, {{K::ethernet}, {}, 1}}},
        ConnectivityCase{"emptyReadingIsOffline", {K::wifi}, {{{}, {false}, 0}, {{K::mobile}, {true}, 0}}},
        ConnectivityCase{
            "repeatedReadingIsDropped", {K::wifi}, {{{K::none}, {false}, 0}, {{K::none}, {}, 0}}},
        ConnectivityCase{"vpnOnlyIsOnlineWithoutNetworks",
                         {K::none},
                         {{{K::vpn}, {true}, 0}, {{K::vpn, K::wifi}, {}, 1}, {{K::wifi}, {}, 0}}}),
    [](const ::testing::TestParamInfo<ConnectivityCase>& info) { return std::string(info.param.name); });

// Screens read the assumed `online` before the first reading comes: one that finds no network tells
// them; one that finds networks has nothing to tell, since nothing changed that they knew of.
TEST(Connectivity, AssumesOnlineUntilTheFirstReadingWhichTellsOnlyThatThereIsNoNetwork) {
    {
        auto source = std::make_unique<testing::FakeReachabilitySource>(QList<K>{K::none});
        auto* fake = source.get();
        ConnectivityService service(std::move(source));
        EXPECT_TRUE(service.online());
        QSignalSpy online(&service, &ConnectivityService::onlineStream);
        QSignalSpy networks(&service, &ConnectivityService::networkChanges);
        testing::await(service.initialize());
        EXPECT_FALSE(service.online());
        EXPECT_TRUE(service.networks().isEmpty());
        ASSERT_EQ(online.size(), 1);
        EXPECT_FALSE(online[0][0].toBool());
        fake->set({K::wifi});
        EXPECT_TRUE(service.online());
        EXPECT_EQ(service.networks(), QSet<K>{K::wifi});
        ASSERT_EQ(online.size(), 2);
        EXPECT_TRUE(online[1][0].toBool());
        EXPECT_EQ(networks.size(), 0);
    }
    {
        ConnectivityService service(std::make_unique<testing::FakeReachabilitySource>(QList<K>{K::wifi}));
        QSignalSpy online(&service, &ConnectivityService::onlineStream);
        QSignalSpy networks(&service, &ConnectivityService::networkChanges);
        testing::await(service.initialize());
        EXPECT_TRUE(service.online());
        EXPECT_EQ(service.networks(), QSet<K>{K::wifi});
        EXPECT_EQ(online.size(), 0);
        EXPECT_EQ(networks.size(), 0);
    }
}

// One reading of `source`, kept in `out` when it comes.
QCoro::Task<> readInto(ReachabilitySource& source, std::optional<QList<K>>& out) {
    out = co_await source.check();
}

QList<K> probe(HostProbeSource& source, async::FakeClock& clock) {
    std::optional<QList<K>> result;
    QCoro::Task<> task = readInto(source, result);
    // A probe that gets no answer at all ends at its own limit.
    for (int i = 0; i < 50 && !result; ++i) {
        zt::testing::spinUntil([&] { return result.has_value(); }, 100);
        if (!result) {
            clock.advance(HostProbeSource::kProbeTimeoutMs);
        }
    }
    return result.value_or(QList<K>{});
}

TEST(HostProbe, ReadsAnAnsweringHostAsOnlineAndASilentOneAsOffline) {
    async::FakeClock clock;
    QTcpServer server;
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost));
    HostProbeSource up(QUrl(QStringLiteral("http://127.0.0.1:%1/chat").arg(server.serverPort())), clock);
    EXPECT_EQ(probe(up, clock), QList<K>{K::other});

    // A refusal is an answer: the network works even though nothing listens there.
    const quint16 closedPort = server.serverPort();
    server.close();
    HostProbeSource refused(QUrl(QStringLiteral("http://127.0.0.1:%1").arg(closedPort)), clock);
    EXPECT_EQ(probe(refused, clock), QList<K>{K::other});

    // A name that cannot resolve: no answer, so no network (by failure or at the probe's limit).
    HostProbeSource silent(QUrl(QStringLiteral("https://service.invalid")), clock);
    EXPECT_EQ(probe(silent, clock), QList<K>{K::none});

    HostProbeSource noHost(QUrl(QStringLiteral("file:///x")), clock);
    EXPECT_EQ(probe(noHost, clock), QList<K>{K::other});
}

// The pick itself (the system's network information, else the probe) depends on the machine; what is
// sure is when it is made: after a window's first exposure, or at `pick`, and no reading before.
TEST(FirstFrameReachability, AnswersOnlyOnceAWindowWasExposed) {
    async::FakeClock clock;
    FirstFrameReachabilitySource source(QUrl(QStringLiteral("ws://127.0.0.1:1")), clock);
    std::optional<QList<K>> reading;
    QCoro::Task<> task = readInto(source, reading);
    QCoreApplication::processEvents();
    EXPECT_FALSE(source.picked());
    EXPECT_FALSE(reading.has_value());

    QWindow window;
    window.resize(40, 30);
    window.show();
    EXPECT_TRUE(zt::testing::spinUntil([&] { return source.picked(); }, 2000));
    // The probe of an address that refuses answers "other" at once; the system's answer comes at once.
    EXPECT_TRUE(zt::testing::spinUntil([&] { return reading.has_value(); }, 2000));
}

TEST(FirstFrameReachability, PickMadeWithoutAWindowAnswersTheWaitingCheck) {
    async::FakeClock clock;
    FirstFrameReachabilitySource source(QUrl(QStringLiteral("ws://127.0.0.1:1")), clock);
    std::optional<QList<K>> reading;
    QCoro::Task<> task = readInto(source, reading);
    EXPECT_FALSE(reading.has_value());
    source.pick();
    source.pick();  // once only
    EXPECT_TRUE(zt::testing::spinUntil([&] { return reading.has_value(); }, 2000));
}

}  // namespace
}  // namespace zt
