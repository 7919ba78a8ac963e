// A storm of socket events: the application (in this process, in a shown window of 1300 × 800) signed
// in to the crowded account of the stand-in (zt_fake_service --crowd 2000 --quiet, a process of its
// own, so that its work is not counted on our UI thread), one chat open in the pane, while the
// stand-in sends 10,000 events in 10 s (new messages, edits, typing, reactions, read marks) across 200
// chats. Each storm is measured for:
//  - stall: the longest time the UI thread worked without coming back to its event loop during the
//    storm (its own CPU time between two ticks of a 1 ms timer; the same gap by the wall clock, less
//    the millisecond, is printed beside it as "stall_wall info=", since on a shared machine it also
//    counts the time the thread waited for a core);
//  - settle: from the storm's last event until the chat list holds what the service holds (every
//    storm chat's message count, last message time and unread mark, and their order), looked at from
//    the moment the storm's end is seen (asked every 10 ms from half a second before it is due);
//  - memory: the resident memory 3 s after the list settled against that 3 s before the storm began.
// The floor is the same stretch measured with the application idle for as long as a storm lasts, in
// the same run (at least 0.5 ms). Five storms, one after another; the medians are printed with the spread of
// the storms beside their lines, and the lowest..highest of each on the lines before. Prints "stall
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
#include "core/services/auth/auth_http.h"
#include "core/services/auth/auth_service.h"
#include "core/services/chat_unread_service.h"
#include "core/services/reachability_source.h"
#include "core/storage/preferences_store.h"
#include "features/auth/data/auth_repository.h"
#include "features/chat/presentation/bloc/chats_bloc.h"
#include "features/chat/presentation/bloc/messages_bloc.h"
#include "features/chat/presentation/pane/chat_pane_controller.h"
#include "features/chat/presentation/screens/chat_detail_screen.h"
#include "features/chat_list/presentation/chat_list_screen.h"
#include "libs/async/clock.h"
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
    static qint64 threadCpuNs() {
        timespec t{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
        return qint64(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
    }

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
    bool storm(int run, double& stallMs, double& wallStallMs, double& settleMs, long& beforeKb,
               long& afterKb);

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

bool Bench::storm(int run, double& stallMs, double& wallStallMs, double& settleMs, long& beforeKb,
                  long& afterKb) {
    zt::MyApp* app = view_.findChild<zt::MyApp*>();
    auto* list = view_.findChild<zt::ChatListScreen*>();
    spin(kQuietMs);
    beforeKb = residentKb();
    StallProbe probe;
    probe.start();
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
    const zt::ChatUnreadService& unread = zt::locator::locator().get<zt::ChatUnreadService>();
    QStringList faults;
    const bool settled = zt::testing::spinUntil(
        [&] {
            faults = zt::testing::stormListFaults(app->chatsBloc().state(), unread, *list, summary);
            return faults.isEmpty();
        },
        60000);
    settleMs = double(std::max<qint64>(0, QDateTime::currentMSecsSinceEpoch() - endedMs));
    if (!settled) {
        std::fprintf(stderr, "the list did not settle: %lld faults, the first: %s\n",
                     qlonglong(faults.size()), qPrintable(faults.mid(0, 5).join(u"; "_s)));
        return false;
    }
    spin(kQuietMs);
    afterKb = residentKb();
    std::printf(
        "storm %d: %d events, stall %.1f ms (%.1f ms by the wall clock), settled %.0f ms after the "
        "last, %ld -> %ld KiB\n",
        run + 1, status->value("sent"_L1).toInt(), stallMs, wallStallMs, settleMs, beforeKb, afterKb);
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
    std::vector<double> growths;
    long firstBefore = 0;
    long lastAfter = 0;
    for (int i = 0; i < kRuns; ++i) {
        double stall = 0;
        double wallStall = 0;
        double settle = 0;
        long before = 0;
        long after = 0;
        if (!storm(i, stall, wallStall, settle, before, after)) {
            return 1;
        }
        stalls.push_back(stall);
        wallStalls.push_back(wallStall);
        settles.push_back(settle);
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
    spread("settle", settles, " ms");
    spread("memory after/before", growths, "");
    const zt::bench::Repeated stall = zt::bench::repeated(stalls);
    const zt::bench::Repeated settle = zt::bench::repeated(settles);
    const zt::bench::Repeated growth = zt::bench::repeated(growths);
    std::printf("before mib=%.1f\n", double(firstBefore) / 1024.0);
    std::printf("after mib=%.1f\n", double(lastAfter) / 1024.0);
    zt::bench::printInfo("stall_wall", median(wallStalls), "ms");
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
