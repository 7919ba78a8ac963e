// The outbox's persistence while it drains its queue through the stand-in over the real socket.
//
// The stored form is one value holding the whole queue, rewritten on every change (two per message:
// its send starts, it is delivered). What a drain costs in persistence therefore grows with the
// queue; the store keeps it near linear by reusing the encoded text of every entry that did not
// change. Measured:
//  - BM_DrainPersistence<n>: the store's time per delivered message while <n> queued messages drain
//    through the stand-in (sends and acknowledgements on loopback, waits on a fake clock);
//  - BM_StoreWrite<n>: one store write of a queue of <n> entries, encoded afresh (the baseline);
//  - BM_StoreRewrite<n>: a rewrite of that queue after one entry changed (for comparison).
// Prints "ratio=" of the persistence per message to one write of the 500-entry queue, last; the
// ratio of 100 entries before it shows how the cost per message grows with the queue.

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QLoggingCategory>
#include <QTemporaryDir>

#include "bench/bench_support.h"
#include "core/services/connectivity_service.h"
#include "core/services/outbox_service.h"
#include "core/services/testing/fake_id_token_source.h"
#include "core/services/testing/fake_reachability_source.h"
#include "core/services/websocket_service.h"
#include "libs/async/fake_clock.h"
#include "libs/dotenv/dotenv.h"
#include "libs/prefs/preferences.h"
#include "testing/fake_service/fake_service.h"
#include "tests/integration/transport_test_support.h"

namespace {

using namespace Qt::Literals::StringLiterals;

zt::OutboxEntry makeEntry(int i, qint64 createdMs) {
    zt::OutboxEntry e;
    e.tempId = u"temp_9f1c2e4a-5b6d-4e7f-8a9b-%1"_s.arg(i, 12, 10, QLatin1Char('0'));
    e.chatId = u"chat-%1"_s.arg(i % 8);
    e.content = u"Line %1: the party reaches the gate and waits for the others to catch up"_s.arg(i);
    e.messageType = i % 3 == 0 ? u"ooc"_s : u"ic"_s;
    e.characterId = u"ch-%1"_s.arg(i % 4);
    e.createdAt = QDateTime::fromMSecsSinceEpoch(createdMs + i);
    if (i % 10 == 0) {
        zt::Attachment a;
        a.id = u"a%1"_s.arg(i);
        a.url = u"https://cdn.example.com/a/%1.png"_s.arg(i);
        a.type = zt::AttachmentType::image;
        a.fileName = u"%1.png"_s.arg(i);
        a.fileSize = 120000;
        a.width = 1024;
        a.height = 768;
        e.attachments = {a};
    }
    return e;
}

QList<zt::OutboxEntry> makeQueue(int n, qint64 createdMs) {
    QList<zt::OutboxEntry> list;
    for (int i = 0; i < n; ++i) {
        list.append(makeEntry(i, createdMs));
    }
    return list;
}

// One socket, one stand-in, reused by every drain.
struct Rig {
    Rig() {
        if (!stub.start()) {
            qFatal("the stand-in did not start");
        }
        env.loadFromString(u"WEBSOCKET_URL="_s + stub.wsUrl().toString());
        connectivity =
            std::make_unique<zt::ConnectivityService>(std::make_unique<zt::testing::FakeReachabilitySource>(
                QList<zt::ConnectionKind>{zt::ConnectionKind::wifi}));
        zt::testing::await(connectivity->initialize());
        zt::WebSocketService::Options options;
        options.clock = &clock;
        options.env = &env;
        socket = std::make_unique<zt::WebSocketService>(
            tokens, *connectivity, []() -> QCoro::Task<QString> { co_return QString(); }, [] {}, options);
        auto pending = zt::testing::start(socket->connect());
        zt::testing::spinUntil([&] { return pending->done; });
        zt::testing::spinUntil([&] { return socket->currentStatus() == zt::WebSocketStatus::connected; });
    }

    zt::fake::FakeService stub;
    zt::async::FakeClock clock;
    zt::testing::FakeIdTokenSource tokens;
    zt::dotenv::DotEnv env;
    std::unique_ptr<zt::ConnectivityService> connectivity;
    std::unique_ptr<zt::WebSocketService> socket;
};

Rig& rig() {
    static Rig r;
    return r;
}

void drainPersistence(benchmark::State& state, int n) {
    Rig& r = rig();
    QTemporaryDir dir;
    int round = 0;
    for (auto _ : state) {
        zt::prefs::Preferences preferences(dir.filePath(u"p%1.json"_s.arg(round)));
        const QString user = u"bench-%1"_s.arg(round++);
        {
            zt::OutboxStore seed(preferences);
            seed.write(user, makeQueue(n, r.clock.nowMs()));
        }
        zt::OutboxService outbox(nullptr, nullptr, preferences,
                                 std::make_unique<zt::WebSocketOutboxTransport>(*r.socket), r.clock);
        outbox.load(user);
        while (!outbox.entries().isEmpty()) {
            if (outbox.inFlightId()) {
                QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 5);
            } else if (!r.clock.advanceToNextTimer()) {
                QCoreApplication::processEvents();
            }
        }
        // Only the store's own work: the drain's network time is not persistence.
        state.SetIterationTime(double(outbox.store().writeNanos()) / 1e9 / n);
        state.counters["writes_per_message"] = double(outbox.store().writes()) / n;
    }
}

void storeWrite(benchmark::State& state, int n) {
    QTemporaryDir dir;
    zt::prefs::Preferences preferences(dir.filePath(u"p.json"_s));
    const QList<zt::OutboxEntry> queue = makeQueue(n, 1'700'000'000'000);
    for (auto _ : state) {
        zt::OutboxStore store(preferences);  // nothing encoded yet
        store.write(u"bench"_s, queue);
        benchmark::DoNotOptimize(preferences.getString(u"message_outbox.v1.bench"_s));
    }
}

// A rewrite of the queue after one entry changed (what most changes of a drain cost).
void storeRewrite(benchmark::State& state, int n) {
    QTemporaryDir dir;
    zt::prefs::Preferences preferences(dir.filePath(u"p.json"_s));
    QList<zt::OutboxEntry> queue = makeQueue(n, 1'700'000'000'000);
    zt::OutboxStore store(preferences);
    store.write(u"bench"_s, queue);
    int k = 0;
    for (auto _ : state) {
        queue[k % n].attempts++;
        ++k;
        store.write(u"bench"_s, queue);
    }
}
}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QCoreApplication app(argc, argv);
    // The socket's debug lines would drown the report.
    QLoggingCategory::setFilterRules(u"*.debug=false"_s);
    for (const int n : {100, 500}) {
        const std::string size = std::to_string(n);
        benchmark::RegisterBenchmark(("BM_DrainPersistence" + size).c_str(), drainPersistence, n)
            ->UseManualTime()
            ->Iterations(3)
            ->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark(("BM_StoreWrite" + size).c_str(), storeWrite, n)
            ->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark(("BM_StoreRewrite" + size).c_str(), storeRewrite, n)
            ->Unit(benchmark::kMicrosecond);
    }
    return zt::bench::runWithRatios(
        argc, argv,
        {{"BM_DrainPersistence100", "BM_StoreWrite100"}, {"BM_DrainPersistence500", "BM_StoreWrite500"}});
}
