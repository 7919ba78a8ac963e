// Start-up: the real zantux started as a user starts it, against a running stand-in service, with a
// fresh data folder, timed from the process start to the first painted frame of the sign-in page
// (the host's "shown" line, printed when its window is revealed after the first frame). The floor is
// a bare Qt Widgets program (one window, one label) started the same way in the same run. Each is
// started several times, alternating, and the medians compared. The resident memory at the first
// frame is printed beside the times.
//
// Prints "sign-in ratio=<x>" and, last, "ratio=<x>" of the same.

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>
#include <algorithm>
#include <cstdio>
#include <optional>
#include <vector>

namespace {

constexpr int kRuns = 7;
constexpr int kTimeoutMs = 60000;

struct Shown {
    double ms = 0;
    long rssKb = -1;
};

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// Every run in folders of its own: no saved session, no caches, no other instance to hand over to.
QProcessEnvironment freshEnvironment(const QTemporaryDir& home) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    if (!env.contains(QStringLiteral("QT_QPA_PLATFORM"))) {
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    }
    for (const char* name :
         {"HOME", "XDG_RUNTIME_DIR", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME"}) {
        const QString folder = home.filePath(QString::fromLatin1(name));
        QDir().mkpath(folder);
        QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        env.insert(QString::fromLatin1(name), folder);
    }
    env.insert(QStringLiteral("ZANTUX_REPORT_SHOWN"), QStringLiteral("1"));
    env.insert(QStringLiteral("ZANTUX_QUIT_AFTER_SHOW"), QStringLiteral("1"));
    return env;
}

// Starts `program` and waits for its "shown" line; the time runs from just before the start.
std::optional<Shown> timeToShown(const QString& program) {
    QTemporaryDir home;
    QProcess process;
    process.setProcessEnvironment(freshEnvironment(home));
    process.setProcessChannelMode(QProcess::SeparateChannels);
    const QRegularExpression line(QStringLiteral("shown rss_kb=(-?\\d+)"));
    QElapsedTimer timer;
    timer.start();
    process.start(program, {});
    QByteArray output;
    std::optional<Shown> shown;
    while (!shown && timer.elapsed() < kTimeoutMs) {
        if (!process.waitForReadyRead(5) && process.state() == QProcess::NotRunning) {
            break;
        }
        output += process.readAllStandardOutput();
        const QRegularExpressionMatch match = line.match(QString::fromUtf8(output));
        if (match.hasMatch()) {
            shown = Shown{double(timer.nsecsElapsed()) / 1e6, match.captured(1).toLong()};
        }
    }
    if (!process.waitForFinished(10000)) {
        process.kill();
        process.waitForFinished();
    }
    if (!shown) {
        std::fprintf(stderr, "%s did not show a window:\n%s\n%s\n", qPrintable(program), output.constData(),
                     process.readAllStandardError().constData());
    }
    return shown;
}

// The stand-in service on free ports, writing the application's environment file as scripts/run does.
class StandIn {
public:
    bool start(const QString& program, const QString& envFile) {
        portFile_ = state_.filePath(QStringLiteral("port"));
        process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process_.start(program, {QStringLiteral("--port-file"), portFile_, QStringLiteral("--env-file"),
                                 envFile, QStringLiteral("--state-dir"),
                                 state_.filePath(QStringLiteral("state")), QStringLiteral("--quiet")});
        QElapsedTimer waited;
        waited.start();
        while (waited.elapsed() < kTimeoutMs) {
            if (QFile(portFile_).size() > 0) {
                return true;
            }
            if (process_.state() == QProcess::NotRunning) {
                return false;
            }
            process_.waitForReadyRead(20);
            process_.readAllStandardOutput();
        }
        return false;
    }

    ~StandIn() {
        process_.terminate();
        if (!process_.waitForFinished(5000)) {
            process_.kill();
            process_.waitForFinished();
        }
    }

private:
    QTemporaryDir state_;
    QString portFile_;
    QProcess process_;
};

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QString bin = QCoreApplication::applicationDirPath();
    const QString zantux = bin + QStringLiteral("/zantux");
    const QString bare = bin + QStringLiteral("/startup_bare_window");

    StandIn service;
    if (!service.start(bin + QStringLiteral("/zt_fake_service"),
                       bin + QStringLiteral("/data/assets/.env.prod"))) {
        std::fprintf(stderr, "the stand-in service did not start\n");
        return 1;
    }

    std::vector<double> bareMs;
    std::vector<double> signInMs;
    long bareRss = -1;
    long signInRss = -1;
    // One start of each first, not counted: the disk cache then holds both programs' libraries.
    if (!timeToShown(bare) || !timeToShown(zantux)) {
        return 1;
    }
    for (int i = 0; i < kRuns; ++i) {
        const std::optional<Shown> floor = timeToShown(bare);
        const std::optional<Shown> ours = timeToShown(zantux);
        if (!floor || !ours) {
            return 1;
        }
        bareMs.push_back(floor->ms);
        signInMs.push_back(ours->ms);
        bareRss = floor->rssKb;
        signInRss = ours->rssKb;
    }
    const double floorMs = median(bareMs);
    const double signIn = median(signInMs);
    std::printf("bare window: %.1f ms, rss %ld KiB\n", floorMs, bareRss);
    std::printf("sign-in page: %.1f ms, rss %ld KiB\n", signIn, signInRss);
    std::printf("sign-in ratio=%.3f\n", signIn / floorMs);
    std::printf("ratio=%.3f\n", signIn / floorMs);
    return 0;
}
