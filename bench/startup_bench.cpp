// Start-up: the real zantux started as a user starts it, against the stand-in service, timed from the
// process start to its first painted frame (the host's "shown" line, printed when its window is
// revealed after the first frame with the application's screen in it), with the resident memory at
// that moment:
//  - sign-in page: a fresh data folder, no session;
//  - main screen: a session saved by an earlier sign-in (in the keyring) and a cache filled by an
//    earlier run with 200 chats.
// The floor is a bare Qt Widgets program (one window, one label) started the same way in the same run.
// Each is started kRuns times, alternating with the floor, and the medians compared; the spread of
// the starts is printed beside each ratio.
//
// The main-screen case needs a keyring (the application keeps a session nowhere else): scripts/bench
// runs this program on a private session bus with an unlocked keyring. Without one that case is
// skipped and its ratio is missing.
//
// Prints "sign-in ratio=<x>", "main ratio=<x>" and, last, "ratio=" of the main screen (of the
// sign-in page when the main screen was skipped); the times and resident sizes as informational
// figures.

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <optional>
#include <vector>

#include "bench/bench_support.h"
#include "core/services/auth/auth_http.h"
#include "core/services/auth/auth_service.h"
#include "features/auth/data/auth_repository.h"
#include "libs/async/clock.h"
#include "libs/cognito/user_pool_client.h"
#include "libs/cognito/user_pool_transport.h"
#include "libs/dotenv/dotenv.h"
#include "libs/prefs/preferences.h"
#include "libs/secure_storage/keychain_secure_storage.h"
#include "testing/fake_service/chats_state.h"
#include "testing/fake_service/env_file.h"
#include "testing/fake_service/fake_service.h"
#include "testing/fake_service/user_pool_state.h"
#include "testing/support/test_support.h"

namespace {

using namespace Qt::Literals::StringLiterals;

constexpr int kRuns = 9;
constexpr int kTimeoutMs = 60000;
constexpr int kCachedChats = 200;
// The application's name in the keyring and its data folders.
constexpr char kApplication[] = "zantux";

struct Shown {
    double ms = 0;
    long rssKb = -1;
};

double median(std::vector<double> values) {
    return zt::bench::repeated(std::move(values)).median;
}

// A user's account as a start sees it: a home with its data, settings and cache folders, and a
// runtime folder. A desktop session's runtime folder (/run/user/<uid>) is a private tmpfs folder, where
// the single-instance lock and socket the application makes there cost next to nothing; a folder under
// the temporary folder (a disk file system here) would charge every start of the application, and none
// of the bare window's, 0.5 to 3 ms for that lock. So the runtime folder is a private folder (mode 0700)
// on the shared-memory tmpfs when the machine has one, removed with the rest.
class Account {
public:
    Account() : runtime_(runtimeTemplate()) {}

    QString home() const { return home_.path(); }
    QString runtime() const { return runtime_.path(); }

private:
    static QString runtimeTemplate() {
        const QString shm = u"/dev/shm"_s;
        const QFileInfo info(shm);
        const QString base = info.isDir() && info.isWritable() ? shm : QDir::tempPath();
        return base + u"/zantux-startup-bench-XXXXXX"_s;
    }

    QTemporaryDir home_;
    QTemporaryDir runtime_;
};

// Data, settings and cache folders below the account's home and its runtime folder, as a user's
// account would have them.
QProcessEnvironment environmentIn(const Account& account) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    if (!env.contains(u"QT_QPA_PLATFORM"_s)) {
        env.insert(u"QT_QPA_PLATFORM"_s, u"offscreen"_s);
    }
    const QString home = account.home();
    env.insert(u"HOME"_s, home);
    for (const char* name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME"}) {
        const QString folder = home + u'/' + QString::fromLatin1(name);
        QDir().mkpath(folder);
        QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        env.insert(QString::fromLatin1(name), folder);
    }
    // Made with mode 0700 by QTemporaryDir, as the application wants a runtime folder.
    env.insert(u"XDG_RUNTIME_DIR"_s, account.runtime());
    env.insert(u"ZANTUX_REPORT_SHOWN"_s, u"1"_s);
    return env;
}

// Starts `program` and waits, serving the in-process stand-in meanwhile, for its "shown" line; the time
// runs from just before the start. With `quit` the program ends itself after that frame, otherwise it
// is asked to end `lingerMs` later (a clean end: what it loaded is written).
std::optional<Shown> timeToShown(const QString& program, QProcessEnvironment env, bool quit = true,
                                 int lingerMs = 0) {
    if (quit) {
        env.insert(u"ZANTUX_QUIT_AFTER_SHOW"_s, u"1"_s);
    }
    QProcess process;
    process.setProcessEnvironment(env);
    const QRegularExpression line(u"shown rss_kb=(-?\\d+)"_s);
    QByteArray output;
    std::optional<Shown> shown;
    QEventLoop loop;
    QElapsedTimer timer;
    QObject::connect(&process, &QProcess::readyReadStandardOutput, &loop, [&] {
        output += process.readAllStandardOutput();
        const QRegularExpressionMatch match = line.match(QString::fromUtf8(output));
        if (!shown && match.hasMatch()) {
            shown = Shown{double(timer.nsecsElapsed()) / 1e6, match.captured(1).toLong()};
            if (quit) {
                loop.quit();
            } else {
                QTimer::singleShot(lingerMs, &loop, &QEventLoop::quit);
            }
        }
    });
    QObject::connect(&process, &QProcess::finished, &loop, &QEventLoop::quit);
    QTimer::singleShot(kTimeoutMs, &loop, &QEventLoop::quit);
    timer.start();
    process.start(program, {});
    loop.exec();
    if (process.state() != QProcess::NotRunning) {
        if (!quit) {
            process.terminate();
        }
        QEventLoop ending;
        QObject::connect(&process, &QProcess::finished, &ending, &QEventLoop::quit);
        QTimer::singleShot(10000, &ending, &QEventLoop::quit);
        if (process.state() != QProcess::NotRunning) {
            ending.exec();
        }
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            process.waitForFinished();
        }
    }
    if (!shown) {
        std::fprintf(stderr, "%s did not show a window:\n%s\n%s\n", qPrintable(program), output.constData(),
                     process.readAllStandardError().constData());
    } else if (qEnvironmentVariableIsSet("ZT_STARTUP_DEBUG")) {
        std::fprintf(stderr, "---- %s\n%s\n", qPrintable(program),
                     process.readAllStandardError().constData());
    }
    return shown;
}

std::optional<Shown> freshStart(const QString& program) {
    const Account account;
    return timeToShown(program, environmentIn(account));
}

// An account with 200 chats on the stand-in, signed in as the application does it by an earlier run:
// the session in the keyring, the account remembered in the application's preferences in `account`.
bool signInEarlier(zt::fake::FakeService& service, const Account& account) {
    using namespace zt;
    fake::PoolUser& user =
        service.state<fake::UserPoolState>().addUser(u"bench@example.com"_s, u"password1"_s);
    fake::ChatsState& chats = service.state<fake::ChatsState>();
    for (int i = 0; i < kCachedChats; ++i) {
        const QString id = u"bench-chat-%1"_s.arg(i);
        chats.chats[id] =
            QJsonObject{{"chat_id"_L1, id},
                        {"title"_L1, u"Chat %1"_s.arg(i + 1)},
                        {"description"_L1, u"A chat of the start-up benchmark"_s},
                        {"created_by"_L1, user.sub},
                        {"created_at"_L1, 1'700'000'000 + i},
                        {"updated_at"_L1, 1'700'000'000 + i},
                        {"participants"_L1, QJsonArray{QJsonObject{{"user_id"_L1, user.sub},
                                                                   {"username"_L1, u"bench"_s},
                                                                   {"role"_L1, u"owner"_s},
                                                                   {"joined_at"_L1, 1'700'000'000},
                                                                   {"is_active"_L1, true}}}},
                        {"max_participants"_L1, 10}};
    }

    // This process's folders and name as the application's, so the preferences file is its file.
    const QProcessEnvironment env = environmentIn(account);
    for (const QString& name : env.keys()) {
        if (name == u"HOME"_s || name.startsWith(u"XDG_"_s)) {
            qputenv(name.toLocal8Bit().constData(), env.value(name).toLocal8Bit());
        }
    }
    QCoreApplication::setApplicationName(QString::fromLatin1(kApplication));

    dotenv::DotEnv dotEnv;
    dotEnv.loadFromString(QString::fromUtf8(fake::envFileText(service.httpPort(), service.wsPort())));
    secure_storage::KeychainSecureStorage secrets(QString::fromLatin1(kApplication));
    cognito::UserPoolClient client(secrets, std::make_unique<cognito::NetworkUserPoolTransport>(),
                                   async::systemClock());
    NetworkAuthHttp http;
    AuthService::Dependencies deps;
    deps.client = &client;
    deps.secrets = &secrets;
    deps.http = &http;
    deps.clock = &async::systemClock();
    deps.env = &dotEnv;
    AuthService auth(deps);
    testing::await(auth.initialize());
    AuthRepository repository(auth);
    const bool signedIn =
        testing::await(repository.signIn(u"bench@example.com"_s, u"password1"_s)).isSignedIn;
    if (!signedIn || secrets.status() != secure_storage::KeychainSecureStorage::Status::keyring) {
        std::fprintf(stderr, "the sign-in did not reach the keyring\n");
        return false;
    }
    std::unique_ptr<prefs::Preferences> preferences = prefs::Preferences::openDefault();
    preferences->setString(u"cached_user_id"_s, user.sub);
    return preferences->flush();
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QString bin = QCoreApplication::applicationDirPath();
    const QString zantux = bin + u"/zantux"_s;
    const QString bare = bin + u"/startup_bare_window"_s;

    zt::fake::FakeService service;
    if (!service.start() ||
        !zt::fake::writeEnvFile(bin + u"/data/assets/.env.prod"_s, service.httpPort(), service.wsPort())) {
        std::fprintf(stderr, "the stand-in service did not start\n");
        return 1;
    }

    // One start of each first, not counted: the disk cache then holds both programs' libraries.
    if (!freshStart(bare) || !freshStart(zantux)) {
        return 1;
    }
    std::vector<double> bareMs;
    std::vector<double> signInMs;
    Shown bareLast;
    Shown signInLast;
    for (int i = 0; i < kRuns; ++i) {
        const std::optional<Shown> floor = freshStart(bare);
        const std::optional<Shown> ours = freshStart(zantux);
        if (!floor || !ours) {
            return 1;
        }
        bareMs.push_back(floor->ms);
        signInMs.push_back(ours->ms);
        bareLast = *floor;
        signInLast = *ours;
    }
    using zt::bench::printInfo;
    using zt::bench::printMeasured;
    const double floorMs = median(bareMs);
    printInfo("bare_window", floorMs, "ms");
    printInfo("bare_window_rss", bareLast.rssKb / 1024.0, "MiB");
    printInfo("sign-in_rss", signInLast.rssKb / 1024.0, "MiB");
    printMeasured("sign-in", signInMs, bareMs);

    if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS")) {
        std::printf("main screen: skipped, no session bus for a keyring (run it through scripts/bench)\n");
        printMeasured("", signInMs, bareMs);
        return 0;
    }
    const Account account;
    if (!signInEarlier(service, account)) {
        return 1;
    }
    // The earlier run: the main screen loads the chats and the cache keeps them.
    if (!timeToShown(zantux, environmentIn(account), false, 8000)) {
        return 1;
    }
    std::vector<double> floorAgainMs;
    std::vector<double> mainMs;
    Shown mainLast;
    for (int i = 0; i < kRuns; ++i) {
        const std::optional<Shown> floor = freshStart(bare);
        const std::optional<Shown> ours = timeToShown(zantux, environmentIn(account));
        if (!floor || !ours) {
            return 1;
        }
        floorAgainMs.push_back(floor->ms);
        mainMs.push_back(ours->ms);
        mainLast = *ours;
    }
    std::printf("main screen with %d cached chats:\n", kCachedChats);
    printInfo("main_bare_window", median(floorAgainMs), "ms");
    printInfo("main_rss", mainLast.rssKb / 1024.0, "MiB");
    printMeasured("main", mainMs, floorAgainMs);
    printMeasured("", mainMs, floorAgainMs);
    return 0;
}
