// A storm of socket events: the application (in this process, in a shown window of 1300 × 800) signed
// in to the crowded account of the stand-in (zt_fake_service --crowd 2000 --quiet, a process of its
// own, so that its work is not counted on our UI thread), one chat open in the pane, while the
// stand-in sends 10,000 events in 10 s (new messages, edits, typing, reactions, read marks) across 200
// chats. Each storm is measured for:
//  - stall: the longest time the UI thread worked without coming back to its event loop during the
//    storm (its own CPU time between two ticks of a 1 ms timer; the same gap by the wall clock, less
//    the millisecond, is printed beside it as "stall_wall info=", since on a shared machine it also
//    counts the time the thread waited for a core). The longest stretch is a turn of the loop that
//    rebuilt the list: the rebuild (about half of it), the paint of the list and the open chat, the
//    chats state's counts and the frames then waiting, which the socket hands over a few ms of
//    their listeners' work at a turn (medians of 27 to 36 ms over eight runs at loads of 12 to 26,
//    where the list's rebuild walked the widget tree for its texts at every row and the frames
//    that piled up during it came all in the same turn: 30 to 54 ms);
//  - settle: what it cost the UI thread, after the storm's last frame it received, until the chat list
//    holds what the service holds (every storm chat's message count, last message time and unread
//    mark, and their order): its own CPU time from that frame to the last change of the chats state
//    or the unread marks (the frames it was still behind by, and a rebuild of the list that ran
//    before their counts were in the state, which the user waits through too), and that of the turn
//    of its event loop in which the list's rows last changed before the list was found right (the
//    rebuild that showed them). Between the two the list waits, by design, for up to three times its
//    last rebuild; the thread's other work in that wait (the open chat's, the caches') is not the
//    list's, and where the storm's last frames fell in that wait made it 0 to 30 ms of the figure
//    (30 to 88 ms over five storms). That whole stretch is printed as "settle_whole info=". A storm
//    whose last counts missed a rebuild then under way settles in two rebuilds (20 to 27 ms in one,
//    39 and 44 ms in two, in one run): the storms go on until five settled in one (at most ten
//    storms), the settle is their median, and the others are printed apart ("settle_two_rebuilds
//    info=" how many, "settle_in_two info=" their median; "settled_before_last_frame info=" how many
//    storms left the list right before the client had read their last frames, which changed
//    nothing the list shows). Counted from the storm's end
//    instead, the figure also held a rebuild already under way or one that began between the end
//    and that frame (14 to 57 ms in one run). The list is looked at once the storm's end is seen
//    (asked every 10 ms from half a second before it is due) and the list has been quiet for a
//    while, but the settle ends at that last change, not at the look that found it. The stretch
//    from the storm's end by the wall clock is printed as "settle_wall info=": it also counts the
//    frames the client was still behind by, the time the thread waited for a core, the list's wait
//    between two rebuilds and the stand-in's own time to send the last frames, which the
//    neighbours' load moves by tens of ms; each storm's line has the CPU time from the end to the
//    last frame beside it;
//  - memory: the resident memory 3 s after the list settled against that 3 s before the storm began.
// The floor is the same stretch measured with the application idle for as long as a storm lasts, in
// the same run (at least 0.5 ms). Five storms or more, one after another; the medians are printed with the
// spread of the storms beside their lines, and the lowest..highest of each on the lines before. Prints "stall
// ratio=<stall / idle gap> time=<stall>ms", "settle ratio=<settle / idle gap> time=<settle>ms", "memory
// ratio=<after / before>", "before mib=", "after mib=" and, last, the stall's "ratio=".

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "app.h"
#include "bench/bench_support.h"
#include "core/di/service_locator.h"
#include "core/models/websocket_response.h"
#include "core/services/auth/auth_http.h"
#include "core/services/auth/auth_service.h"
#include "core/services/chat_unread_service.h"
#include "core/services/reachability_source.h"
#include "core/services/websocket_service.h"
#include "core/storage/preferences_store.h"
#include "core/widgets/painted_list_model.h"
#include "features/auth/data/auth_repository.h"
#include "features/chat/presentation/bloc/chats_bloc.h"
#include "features/chat/presentation/bloc/messages_bloc.h"
#include "features/chat/presentation/pane/chat_pane_controller.h"
#include "features/chat/presentation/screens/chat_detail_screen.h"
#include "features/chat_list/presentation/chat_list_rows.h"
#include "features/chat_list/presentation/chat_list_screen.h"
#include "libs/async/clock.h"
#include "libs/bloc/bloc_base.h"
#include "libs/cognito/user_pool_client.h"
#include "libs/cognito/user_pool_transport.h"
#include "libs/dotenv/dotenv.h"
#include "libs/locator/locator.h"
#include "libs/prefs/preferences.h"
#include "libs/secure_storage/secure_storage.h"
#include "main.h"
#include "testing/fake_service/env_file.h"
#include "testing/support/event_storm_check.h"
#include "testing/support/test_support.h"

namespace {

using namespace Qt::Literals::StringLiterals;

constexpr int kRuns = zt::bench::kRepetitions;
constexpr int kEvents = 10'000;
constexpr int kStormMs = 10'000;
constexpr int kStormChats = 200;
constexpr int kQuietMs = 3000;
// The frames a storm sends.
const QSet<QString> kStormActions{u"newMessage"_s, u"messageEdited"_s, u"typingIndicator"_s,
                                  u"messageReactions"_s, u"readUpTo"_s};
// How long the list has not changed before it is looked at, after the storm.
constexpr int kQuietLookMs = 300;
const QString kOpenChat = u"chat_crowd_0001"_s;

// The session lives here for the run: the application and the earlier sign-in share it.
class MemorySecrets final : public zt::secure_storage::SecureStorage {
public:
    QCoro::Task<std::optional<QString>> read(QString key) override {
        const auto it = values_.constFind(key);
        co_return it == values_.cend() ? std::nullopt : std::optional<QString>(*it);
    }
    QCoro::Task<void> write(QString key, QString value) override {
        values_.insert(key, value);
        co_return;
    }
    QCoro::Task<void> remove(QString key) override {
        values_.remove(key);
        co_return;
    }
    QCoro::Task<void> removeAll() override {
        values_.clear();
        co_return;
    }

private:
    QHash<QString, QString> values_;
};

class AlwaysOnline final : public zt::ReachabilitySource {
public:
    QCoro::Task<QList<zt::ConnectionKind>> check() override { co_return QList{zt::ConnectionKind::wifi}; }
};

long residentKb() {
    QFile status(u"/proc/self/status"_s);
    if (!status.open(QIODevice::ReadOnly)) {
        return -1;
    }
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:")) {
            return line.mid(6).trimmed().split(' ').first().toLong();
        }
    }
    return -1;
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

void spin(int ms) {
    zt::testing::spinUntil([] { return false; }, ms);
}

// The calling thread's CPU time, in ns.
qint64 threadCpuNs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return qint64(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
}

// The time of day in ns, the clock the stand-in stamps the storm's end with (in ms).
qint64 epochNs() {
    timespec t{};
    clock_gettime(CLOCK_REALTIME, &t);
    return qint64(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
}

// When the UI thread changed the chats state, the unread marks and the list's rows, and what CPU time
// it had then, alongside the thread's CPU time at each return to its event loop (a tick of a 1 ms
// timer): the settle is read from them afterwards, once the storm's end (stamped by the stand-in) is
// known.
class SettleProbe {
public:
    SettleProbe(zt::WebSocketService& socket, zt::ChatsBloc& chats, zt::ChatUnreadService& unread,
                zt::PaintedListModel& rows) {
        timer_.setTimerType(Qt::PreciseTimer);
        timer_.setInterval(1);
        QObject::connect(&timer_, &QTimer::timeout, [this] { ticks_.push_back(now()); });
        const auto stateChanged = [this] {
            lastChange_ = now();
            states_.push_back(lastChange_);
        };
        const auto rowsChanged = [this] {
            lastChange_ = now();
            if (rows_.empty() || rows_.back().epochNs < lastTickNs()) {
                rows_.push_back(lastChange_);  // the first change of the rows in this turn of the loop
            }
        };
        connections_ = {
            QObject::connect(&socket, &zt::WebSocketService::responses,
                             [this](const zt::WebSocketResponsePtr& response) {
                                 if (kStormActions.contains(response->action)) {
                                     lastFrame_ = now();
                                 }
                             }),
            QObject::connect(&chats, &zt::bloc::BlocBase::stateChanged, stateChanged),
            QObject::connect(&unread, &zt::ChatUnreadService::unreadIdsChanged, stateChanged),
            QObject::connect(&rows, &zt::PaintedListModel::rowsInserted, rowsChanged),
            QObject::connect(&rows, &zt::PaintedListModel::rowsRemoved, rowsChanged),
            QObject::connect(&rows, &zt::PaintedListModel::rowsChanged, rowsChanged),
            QObject::connect(&rows, &zt::PaintedListModel::modelReset, rowsChanged),
        };
    }
    ~SettleProbe() {
        for (const QMetaObject::Connection& c : connections_) {
            QObject::disconnect(c);
        }
    }
    SettleProbe(const SettleProbe&) = delete;
    SettleProbe& operator=(const SettleProbe&) = delete;

    void start() {
        ticks_.clear();
        ticks_.reserve(20'000);
        states_.clear();
        rows_.clear();
        lastChange_ = {};
        lastFrame_ = {};
        timer_.start();
    }
    // How long ago the list last changed, in ms.
    double quietMs() const { return double(epochNs() - lastChange_.epochNs) / 1e6; }
    // The last change so far (what the list was found right with).
    void stop() {
        timer_.stop();
        settled_ = lastChange_;
        settledFrame_ = lastFrame_;
    }
    // The settle of a storm that ended at `endedAtMs` (time of day), up to the last change before
    // stop(), in ms:
    //  - cpuMs, what the list's settling cost the UI thread after the storm's last frame it received:
    //    its CPU time from that frame to the last change of the chats state or the unread marks (the
    //    frames it was still behind by, and a rebuild of the list that ran before their counts were
    //    in the state), and that of the turn of its event loop in which the list's rows last changed
    //    (the rebuild that showed them). Between the two the list waits, by design, for up to three
    //    times its last rebuild, and the thread's other work in that wait (which the storm's phase
    //    makes 0 to 30 ms) is not the list's;
    //  - wholeCpuMs, the UI thread's CPU time from that frame to the list's last change, that work
    //    included;
    //  - wallMs, by the wall clock from the storm's end;
    //  - behindCpuMs, the CPU time from the thread's first tick after the end to that frame (the
    //    frames it was still behind by);
    //  - rebuilds, the turns of the loop after that frame in which the list's rows changed (one, or
    //    two when a rebuild ran before the last counts were in the state).
    // None when no tick came before the end or no frame was received.
    struct Settled {
        double wallMs = 0;
        double cpuMs = 0;
        double wholeCpuMs = 0;
        double behindCpuMs = 0;
        int rebuilds = 0;
    };
    std::optional<Settled> since(qint64 endedAtMs) const {
        const qint64 endedNs = endedAtMs * 1'000'000;
        const Stamp& frame = settledFrame_;
        const auto after = firstAfter(ticks_, endedNs);
        if (after == ticks_.begin() || frame.epochNs == 0) {
            return std::nullopt;
        }
        // A list already right when the storm ended changed last before it: it settled at once.
        if (settled_.epochNs <= endedNs) {
            return Settled{};
        }
        const Stamp& from =
            after != ticks_.end() && after->epochNs <= frame.epochNs ? *after : *std::prev(after);
        // The turn of the loop the last change came in began at the tick before it (or with the frame).
        const auto turn = firstAfter(ticks_, settled_.epochNs - 1);
        const Stamp turnStart =
            turn == ticks_.begin() || std::prev(turn)->epochNs < frame.epochNs ? frame : *std::prev(turn);
        Stamp stateDone = frame;
        for (const Stamp& change : states_) {
            if (change.epochNs > frame.epochNs && change.epochNs <= turnStart.epochNs) {
                stateDone = change;
            }
        }
        Settled out;
        out.wallMs = double(settled_.epochNs - endedNs) / 1e6;
        out.cpuMs = cpuMsBetween(frame, stateDone) + cpuMsBetween(turnStart, settled_);
        out.wholeCpuMs = cpuMsBetween(frame, settled_);
        out.behindCpuMs = cpuMsBetween(from, frame);
        out.rebuilds = int(std::count_if(rows_.begin(), rows_.end(), [&](const Stamp& change) {
            return change.epochNs > frame.epochNs && change.epochNs <= settled_.epochNs;
        }));
        return out;
    }

private:
    struct Stamp {
        qint64 epochNs = 0;
        qint64 cpuNs = 0;
    };
    static Stamp now() { return {epochNs(), threadCpuNs()}; }
    static double cpuMsBetween(const Stamp& from, const Stamp& to) {
        return double(std::max<qint64>(0, to.cpuNs - from.cpuNs)) / 1e6;
    }
    // The first stamp after `ns` (time of day).
    static std::vector<Stamp>::const_iterator firstAfter(const std::vector<Stamp>& stamps, qint64 ns) {
        return std::upper_bound(stamps.begin(), stamps.end(), ns,
                                [](qint64 at, const Stamp& stamp) { return at < stamp.epochNs; });
    }
    qint64 lastTickNs() const { return ticks_.empty() ? 0 : ticks_.back().epochNs; }

    QTimer timer_;
    std::vector<Stamp> ticks_;
    std::vector<Stamp> states_;
    std::vector<Stamp> rows_;
    Stamp lastChange_;
    Stamp lastFrame_;
    Stamp settled_;
    Stamp settledFrame_;
    std::vector<QMetaObject::Connection> connections_;
};

// The UI thread's longest absence from its event loop while it runs, read at each tick of a 1 ms
// timer: by the wall clock (the gap between two ticks, less the millisecond) and by the thread's own
// CPU time between two ticks, the work it did before it came back. On a machine shared with other
// work the wall gap also counts the time the thread waited for a core, which a neighbour's build
// makes tens of milliseconds now and then; the CPU time is what the application's own work cost.
class StallProbe {
public:
    StallProbe() {
        timer_.setTimerType(Qt::PreciseTimer);
        timer_.setInterval(1);
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            const qint64 now = clock_.nsecsElapsed();
            const qint64 cpu = threadCpuNs();
            longestNs_ = std::max(longestNs_, now - lastNs_);
            longestCpuNs_ = std::max(longestCpuNs_, cpu - lastCpuNs_);
            lastNs_ = now;
            lastCpuNs_ = cpu;
        });
    }
    void start() {
        longestNs_ = 0;
        longestCpuNs_ = 0;
        clock_.start();
        lastNs_ = 0;
        lastCpuNs_ = threadCpuNs();
        timer_.start();
    }
    // Stops the probe; the longest gap by the wall clock, in ms.
    double stopMs() {
        timer_.stop();
        return std::max(0.0, double(longestNs_) / 1e6 - 1.0);
    }
    // After stopMs(): the longest stretch of the thread's own CPU time between two ticks, in ms.
    double cpuMs() const { return double(longestCpuNs_) / 1e6; }

private:
    QTimer timer_;
    QElapsedTimer clock_;
    qint64 lastNs_ = 0;
    qint64 longestNs_ = 0;
    qint64 lastCpuNs_ = 0;
    qint64 longestCpuNs_ = 0;
};

class Bench {
public:
    ~Bench();
    int run();

private:
    bool startService();
    bool signInEarlier();
    std::optional<QJsonObject> call(const QByteArray& verb, const QJsonObject& body = {});
    bool storm(int run, double& stallMs, double& wallStallMs, double& settleMs, double& wholeSettleMs,
               int& rebuilds, double& wallSettleMs, long& beforeKb, long& afterKb);

    QTemporaryDir dir_;
    QProcess service_;
    QByteArray serviceOutput_;
    quint16 httpPort_ = 0;
    quint16 wsPort_ = 0;
    QString email_;
    QString password_;
    QString reader_;
    std::shared_ptr<MemorySecrets> secrets_ = std::make_shared<MemorySecrets>();
    std::shared_ptr<zt::prefs::Preferences> preferences_;
    QNetworkAccessManager network_;
    QWidget view_;
};

Bench::~Bench() {
    // The root goes before the services it reads.
    delete view_.findChild<zt::MyApp*>();
    zt::locator::locator().reset();
    zt::setPreferencesStore(nullptr);
    service_.terminate();
    service_.waitForFinished(10000);
}

bool Bench::startService() {
    const QString program = QCoreApplication::applicationDirPath() + u"/zt_fake_service"_s;
    const QString ports = dir_.filePath(u"ports"_s);
    QObject::connect(&service_, &QProcess::readyReadStandardOutput,
                     [this] { serviceOutput_ += service_.readAllStandardOutput(); });
    service_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    service_.start(program, {u"--crowd"_s, u"2000"_s, u"--quiet"_s, u"--port-file"_s, ports});
    if (!zt::testing::spinUntil([&] { return QFile::exists(ports); }, 60000)) {
        std::fprintf(stderr, "%s did not start\n", qPrintable(program));
        return false;
    }
    QFile file(ports);
    file.open(QIODevice::ReadOnly);
    const QList<QByteArray> parts = file.readAll().trimmed().split(' ');
    httpPort_ = quint16(parts.value(0).toUInt());
    wsPort_ = quint16(parts.value(1).toUInt());
    const QRegularExpression demo(u"demo account: (\\S+)\\s+password: (\\S+)"_s);
    zt::testing::spinUntil([&] { return demo.match(QString::fromUtf8(serviceOutput_)).hasMatch(); }, 5000);
    const QRegularExpressionMatch match = demo.match(QString::fromUtf8(serviceOutput_));
    email_ = match.captured(1);
    password_ = match.captured(2);
    const std::optional<QJsonObject> status = call("GET");
    reader_ = status ? status->value("reader"_L1).toString() : QString();
    if (email_.isEmpty() || reader_.isEmpty() ||
        !zt::fake::writeEnvFile(dir_.filePath(u".env.prod"_s), httpPort_, wsPort_)) {
        std::fprintf(stderr, "the stand-in named no demo account\n");
        return false;
    }
    return true;
}

bool Bench::signInEarlier() {
    using namespace zt;
    dotenv::DotEnv env;
    env.loadFromString(QString::fromUtf8(fake::envFileText(httpPort_, wsPort_)));
    cognito::UserPoolClient client(*secrets_, std::make_unique<cognito::NetworkUserPoolTransport>(),
                                   async::systemClock());
    NetworkAuthHttp http;
    AuthService::Dependencies deps;
    deps.client = &client;
    deps.secrets = secrets_.get();
    deps.http = &http;
    deps.clock = &async::systemClock();
    deps.env = &env;
    AuthService auth(deps);
    testing::await(auth.initialize());
    AuthRepository repository(auth);
    if (!testing::await(repository.signIn(email_, password_)).isSignedIn) {
        std::fprintf(stderr, "the demo account did not sign in\n");
        return false;
    }
    preferences_ = std::make_shared<prefs::Preferences>(dir_.filePath(u"prefs.json"_s));
    preferences_->setString(u"cached_user_id"_s, reader_);
    preferences_->setBool(u"tour_done."_s + reader_, true);
    setPreferencesStore(preferences_);
    return true;
}

std::optional<QJsonObject> Bench::call(const QByteArray& verb, const QJsonObject& body) {
    QNetworkRequest request(QUrl(u"http://127.0.0.1:%1/chat/_world/storm"_s.arg(httpPort_)));
    request.setHeader(QNetworkRequest::ContentTypeHeader, u"application/json"_s);
    QNetworkReply* reply =
        verb == "POST" ? network_.post(request, QJsonDocument(body).toJson()) : network_.get(request);
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    loop.exec();
    reply->deleteLater();
    if (reply->error() != QNetworkReply::NoError) {
        std::fprintf(stderr, "storm %s: %s\n", verb.constData(), qPrintable(reply->errorString()));
        return std::nullopt;
    }
    return QJsonDocument::fromJson(reply->readAll()).object();
}

bool Bench::storm(int run, double& stallMs, double& wallStallMs, double& settleMs, double& wholeSettleMs,
                  int& rebuilds, double& wallSettleMs, long& beforeKb, long& afterKb) {
    zt::MyApp* app = view_.findChild<zt::MyApp*>();
    auto* list = view_.findChild<zt::ChatListScreen*>();
    zt::ChatUnreadService& unread = zt::locator::locator().get<zt::ChatUnreadService>();
    spin(kQuietMs);
    beforeKb = residentKb();
    StallProbe probe;
    SettleProbe settle(zt::locator::locator().get<zt::WebSocketService>(), app->chatsBloc(), unread,
                       list->rows()->model());
    probe.start();
    settle.start();
    const std::optional<QJsonObject> started = call("POST", QJsonObject{{"open_chat_id"_L1, kOpenChat},
                                                                        {"events"_L1, kEvents},
                                                                        {"duration_ms"_L1, kStormMs},
                                                                        {"chats"_L1, kStormChats},
                                                                        {"open_share"_L1, 0.05},
                                                                        {"seed"_L1, run + 1}});
    if (!started) {
        return false;
    }
    std::optional<QJsonObject> status;
    QElapsedTimer waited;
    waited.start();
    while (!status || !status->value("done"_L1).toBool()) {
        // The settle is read from the storm's last event to the first look that finds the list right,
        // and that look comes only once the end is seen: near the end the status is asked every 10 ms,
        // or a list already right would read as late as the next question (up to 250 ms).
        spin(waited.elapsed() < kStormMs - 500 ? 250 : 10);
        status = call("GET");
        if (!status || waited.elapsed() > kStormMs * 6) {
            std::fprintf(stderr, "the storm did not end\n");
            return false;
        }
    }
    wallStallMs = probe.stopMs();
    stallMs = probe.cpuMs();
    const qint64 endedMs = status->value("ended_at_ms"_L1).toInteger();
    const QJsonObject summary = status->value("summary"_L1).toObject();
    // The list is looked at once it has been quiet for a while: a look costs the UI thread a few ms,
    // and looks made while the list is still catching up would be counted in the settle and put off
    // the list's next rebuild (which waits three times as long as the last one took).
    zt::testing::spinUntil([&] { return settle.quietMs() >= kQuietLookMs; }, kStormMs);
    QStringList faults;
    const bool settled = zt::testing::spinUntil(
        [&] {
            faults = zt::testing::stormListFaults(app->chatsBloc().state(), unread, *list, summary);
            return faults.isEmpty();
        },
        60000);
    settle.stop();
    if (!settled) {
        std::fprintf(stderr, "the list did not settle: %lld faults, the first: %s\n",
                     qlonglong(faults.size()), qPrintable(faults.mid(0, 5).join(u"; "_s)));
        return false;
    }
    const std::optional<SettleProbe::Settled> settledAfter = settle.since(endedMs);
    if (!settledAfter) {
        std::fprintf(stderr, "the storm's end came before the UI thread's first tick, or no frame came\n");
        return false;
    }
    wallSettleMs = settledAfter->wallMs;
    settleMs = settledAfter->cpuMs;
    wholeSettleMs = settledAfter->wholeCpuMs;
    rebuilds = settledAfter->rebuilds;
    const double behindMs = settledAfter->behindCpuMs;
    spin(kQuietMs);
    afterKb = residentKb();
    std::printf(
        "storm %d: %d events, stall %.1f ms (%.1f ms by the wall clock), settled after %.2f ms of the "
        "list's CPU time from the last frame in %d rebuild(s) (%.2f ms with the thread's other work "
        "meanwhile; %.1f ms by the wall clock from the last event; %.2f ms of CPU time from it to the "
        "last frame), %ld -> %ld KiB\n",
        run + 1, status->value("sent"_L1).toInt(), stallMs, wallStallMs, settleMs, rebuilds, wholeSettleMs,
        wallSettleMs, behindMs, beforeKb, afterKb);
    std::fflush(stdout);
    return true;
}

int Bench::run() {
    using namespace zt;
    if (!startService() || !signInEarlier()) {
        return 1;
    }
    PlatformServices platform;
    platform.preferences = preferences_;
    platform.secrets = secrets_;
    platform.reachability = [] { return std::make_unique<AlwaysOnline>(); };
    platform.databaseDirectory = dir_.filePath(u"db"_s);
    platform.contentDirectory = dir_.filePath(u"content"_s);
    platform.codePushDirectory = dir_.filePath(u"support"_s);
    platform.isFreshInstall = [] { return false; };
    setPlatformServices(platform);
    testing::await(zt::main(StartContext{&view_, dir_.path()}));
    zt::MyApp* app = view_.findChild<zt::MyApp*>();
    if (!app) {
        std::fprintf(stderr, "the application did not start\n");
        return 1;
    }
    view_.resize(1300, 800);
    view_.show();
    ChatListScreen* list = nullptr;
    const bool listed = testing::spinUntil(
        [&] {
            const ChatsState& state = app->chatsBloc().state();
            list = view_.findChild<ChatListScreen*>();
            return list && list->rows() && state.status == ChatsStatus::success && !state.isFromCache &&
                   state.hasChat(kOpenChat) && ChatPaneController::instance().isShowingPane();
        },
        60000);
    if (!listed) {
        std::fprintf(stderr, "the crowded chat list did not load\n");
        return 1;
    }
    for (const Chat& chat : app->chatsBloc().state().chats) {
        if (chat.id == kOpenChat) {
            openChat(list, chat);
        }
    }
    const bool open = testing::spinUntil(
        [&] {
            auto* screen = view_.findChild<ChatDetailScreen*>();
            return screen && screen->messagesBloc() &&
                   screen->messagesBloc()->state().status == MessagesStatus::success;
        },
        20000);
    if (!open) {
        std::fprintf(stderr, "the chat did not open\n");
        return 1;
    }

    spin(kQuietMs);
    StallProbe idle;
    idle.start();
    spin(kStormMs);
    const double idleWallMs = idle.stopMs();
    const double floorMs = std::max(idle.cpuMs(), 0.5);

    std::vector<double> stalls;
    std::vector<double> wallStalls;
    std::vector<double> settles;
    std::vector<double> wholeSettles;
    std::vector<double> wallSettles;
    std::vector<double> twoRebuildSettles;
    int settledBefore = 0;
    std::vector<double> growths;
    long firstBefore = 0;
    long lastAfter = 0;
    // Storms until five settled in one rebuild (at most twice as many storms): a storm whose last
    // counts missed a rebuild then under way settles in two, and its settle is read apart.
    for (int i = 0; int(settles.size()) < kRuns && i < 2 * kRuns; ++i) {
        double stall = 0;
        double wallStall = 0;
        double settle = 0;
        double wholeSettle = 0;
        int rebuilds = 0;
        double wallSettle = 0;
        long before = 0;
        long after = 0;
        if (!storm(i, stall, wallStall, settle, wholeSettle, rebuilds, wallSettle, before, after)) {
            return 1;
        }
        wholeSettles.push_back(wholeSettle);
        if (rebuilds == 0 && settle == 0) {
            ++settledBefore;  // the list was right before the last frame came: nothing to read
        } else {
            (rebuilds > 1 ? twoRebuildSettles : settles).push_back(settle);
        }
        stalls.push_back(stall);
        wallStalls.push_back(wallStall);
        wallSettles.push_back(wallSettle);
        growths.push_back(double(after) / double(std::max(before, 1L)));
        firstBefore = i == 0 ? before : firstBefore;
        lastAfter = after;
    }
    const auto spread = [](const char* name, const std::vector<double>& values, const char* unit) {
        std::printf("%s: median %.4g%s, spread %.4g..%.4g%s over %zu storms\n", name, median(values), unit,
                    *std::min_element(values.begin(), values.end()),
                    *std::max_element(values.begin(), values.end()), unit, values.size());
    };
    std::printf("idle: longest stretch %.2f ms of CPU time (%.2f ms by the wall clock) over %d ms\n",
                idle.cpuMs(), idleWallMs, kStormMs);
    spread("stall", stalls, " ms");
    spread("stall by the wall clock", wallStalls, " ms");
    if (settles.empty()) {
        std::fprintf(stderr, "no storm settled in one rebuild\n");
        return 1;
    }
    spread("settle in one rebuild", settles, " ms");
    if (!twoRebuildSettles.empty()) {
        spread("settle in two rebuilds", twoRebuildSettles, " ms");
    }
    spread("settle with the thread's other work", wholeSettles, " ms");
    spread("settle by the wall clock", wallSettles, " ms");
    spread("memory after/before", growths, "");
    const zt::bench::Repeated stall = zt::bench::repeated(stalls);
    const zt::bench::Repeated settle = zt::bench::repeated(settles);
    const zt::bench::Repeated growth = zt::bench::repeated(growths);
    std::printf("before mib=%.1f\n", double(firstBefore) / 1024.0);
    std::printf("after mib=%.1f\n", double(lastAfter) / 1024.0);
    zt::bench::printInfo("stall_wall", median(wallStalls), "ms");
    zt::bench::printInfo("settle_wall", median(wallSettles), "ms");
    zt::bench::printInfo("settle_whole", median(wholeSettles), "ms");
    zt::bench::printInfo("settle_two_rebuilds", double(twoRebuildSettles.size()), "");
    zt::bench::printInfo("settled_before_last_frame", double(settledBefore), "");
    if (!twoRebuildSettles.empty()) {
        zt::bench::printInfo("settle_in_two", median(twoRebuildSettles), "ms");
    }
    zt::bench::printRatio("settle", settle.median / floorMs, settle.median / 1e3, settle);
    std::printf("memory ratio=%.3f spread=%.1f%% runs=%d\n", growth.median, growth.spread * 100, growth.runs);
    zt::bench::printRatio("stall", stall.median / floorMs, stall.median / 1e3, stall);
    zt::bench::printRatio("", stall.median / floorMs, stall.median / 1e3, stall);
    std::fflush(stdout);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    Bench bench;
    return bench.run();
}
