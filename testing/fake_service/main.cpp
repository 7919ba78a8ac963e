// zt_fake_service: runs the local stand-in service until SIGTERM or SIGINT.
//
//   zt_fake_service [--port N] [--port-file F] [--env-file F] [--state-dir D] [--fresh] [--quiet]
//                   [--crowd N] [--patch]
//
// The world: with --state-dir the state lasts in that folder (read at start, written after changes);
// a new folder, or one whose state file was damaged, gets the seeded world with a new demo account.
// --fresh starts from an empty world instead (no demo account, the saved state dropped). Without a
// state folder the seeded world lives in memory. With a state folder and no --port, the HTTP port of
// the folder's last run is taken again where it is free (its files' addresses stay valid). Mails are
// printed as "mail to …: code …" lines.
// --patch announces a code-push patch for every release on both tracks (the next number each time).
//
// Once both servers listen it prints the welcome lines (address, demo account, mailbox), writes the
// environment file (if asked), then the port file ("<http port> <socket port>\n"), so a script that
// waits for the port file finds the environment file complete and the lines printed. Both files are
// written atomically; the port file is removed again on exit.

#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QSocketNotifier>
#include <QTextStream>
#include <cstdio>

#include "libs/async/clock.h"
#include "testing/fake_service/chats_state.h"
#include "testing/fake_service/env_file.h"
#include "testing/fake_service/fake_service.h"
#include "testing/fake_service/lifecycle_state.h"
#include "testing/fake_service/mailbox_state.h"
#include "testing/fake_service/seed.h"
#include "testing/fake_service/world.h"
#include "testing/fake_service/world_scheduler.h"

namespace {

int signalFds[2] = {-1, -1};

// Only async-signal-safe work here: the event loop picks the byte up and quits.
void onTerminate(int) {
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = ::write(signalFds[1], &byte, 1);
}

bool installTerminationHandlers() {
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, signalFds) != 0) {
        return false;
    }
    struct sigaction action {};
    action.sa_handler = onTerminate;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    return ::sigaction(SIGTERM, &action, nullptr) == 0 && ::sigaction(SIGINT, &action, nullptr) == 0;
}

bool writePortFile(const QString& path, quint16 httpPort, quint16 wsPort, QString* error) {
    QSaveFile file(path);
    const QByteArray text = QByteArray::number(httpPort) + ' ' + QByteArray::number(wsPort) + '\n';
    if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size() || !file.commit()) {
        *error = QStringLiteral("cannot write %1: %2").arg(path, file.errorString());
        return false;
    }
    return true;
}

int fail(const QString& message, int code) {
    QTextStream(stderr) << "zt_fake_service: " << message << '\n';
    return code;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("zt_fake_service"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Local stand-in of the hosted service, on 127.0.0.1."));
    parser.addHelpOption();
    const QCommandLineOption portOption(QStringLiteral("port"),
                                        QStringLiteral("HTTP port (0: any free port)."), QStringLiteral("N"),
                                        QStringLiteral("0"));
    const QCommandLineOption portFileOption(
        QStringLiteral("port-file"),
        QStringLiteral("Write \"<http port> <socket port>\" here once listening."), QStringLiteral("F"));
    const QCommandLineOption envFileOption(
        QStringLiteral("env-file"), QStringLiteral("Write an environment file pointing at this service."),
        QStringLiteral("F"));
    const QCommandLineOption stateDirOption(
        QStringLiteral("state-dir"), QStringLiteral("Keep the state in this folder (default: in memory)."),
        QStringLiteral("D"));
    const QCommandLineOption freshOption(
        QStringLiteral("fresh"), QStringLiteral("Start from an empty world: no demo data, no saved state."));
    const QCommandLineOption quietOption(QStringLiteral("quiet"),
                                         QStringLiteral("No scheduled activity of the seeded people."));
    const QCommandLineOption crowdOption(
        QStringLiteral("crowd"),
        QStringLiteral("A newly seeded world's demo account also has N generated chats, with folders, "
                       "channels and threads."),
        QStringLiteral("N"), QStringLiteral("0"));
    const QCommandLineOption patchOption(
        QStringLiteral("patch"),
        QStringLiteral("Announce a code-push patch (a data file) for every release on both tracks."));
    parser.addOptions({portOption, portFileOption, envFileOption, stateDirOption, freshOption, quietOption,
                       crowdOption, patchOption});
    if (!parser.parse(QCoreApplication::arguments())) {
        return fail(parser.errorText(), 2);
    }
    if (parser.isSet(QStringLiteral("help"))) {
        parser.showHelp(0);
    }
    if (!parser.positionalArguments().isEmpty()) {
        return fail(QStringLiteral("unexpected argument %1").arg(parser.positionalArguments().first()), 2);
    }
    bool portOk = false;
    const uint port = parser.value(portOption).toUInt(&portOk);
    if (!portOk || port > 65535) {
        return fail(
            QStringLiteral("--port wants a number from 0 to 65535, not \"%1\"").arg(parser.value(portOption)),
            2);
    }
    bool crowdOk = false;
    const int crowd = parser.value(crowdOption).toInt(&crowdOk);
    if (!crowdOk || crowd < 0 || crowd > 20000) {
        return fail(QStringLiteral("--crowd wants a number from 0 to 20000, not \"%1\"")
                        .arg(parser.value(crowdOption)),
                    2);
    }
    const QString portFile = parser.value(portFileOption);
    const QString envFile = parser.value(envFileOption);

    // A port file left by an earlier run must not make a waiting script go on before we listen.
    if (!portFile.isEmpty() && QFile::exists(portFile) && !QFile::remove(portFile)) {
        return fail(QStringLiteral("cannot remove the old %1").arg(portFile), 1);
    }
    if (!installTerminationHandlers()) {
        return fail(QStringLiteral("cannot install the signal handlers"), 1);
    }
    QSocketNotifier terminate(signalFds[0], QSocketNotifier::Read);
    QObject::connect(&terminate, &QSocketNotifier::activated, &app, &QCoreApplication::quit);

    zt::fake::FakeService service;
    const bool fresh = parser.isSet(freshOption);
    const QString stateDir = parser.value(stateDirOption);
    bool seed = !fresh;
    if (!stateDir.isEmpty()) {
        const QString stateFile = QDir(stateDir).filePath(QStringLiteral("state.json"));
        if (fresh && QFile::exists(stateFile) && !QFile::remove(stateFile)) {
            return fail(QStringLiteral("cannot remove the saved state %1").arg(stateFile), 1);
        }
        QString error;
        const auto opened = service.openStateFolder(stateDir, &error);
        if (!error.isEmpty()) {
            return fail(error, 1);
        }
        seed = seed && opened != zt::fake::StateStore::Opened::loaded;
    }
    if (seed) {
        zt::fake::seedWorld(service);
        if (crowd > 0) {
            zt::fake::seedCrowd(service, service.state<zt::fake::DemoAccount>().userId, crowd);
        }
    }
    if (parser.isSet(patchOption)) {
        auto& patches = service.state<zt::fake::CodePushState>();
        const qint64 stable = patches.announce(QStringLiteral("*"), QStringLiteral("stable")).number;
        const qint64 staging = patches.announce(QStringLiteral("*"), QStringLiteral("staging")).number;
        QTextStream(stdout) << "code push: patch " << stable << " (stable) and " << staging
                            << " (staging) announced for every release\n";
    }
    if (!service.stateStore().save()) {
        return fail(QStringLiteral("cannot write the state to %1").arg(service.stateStore().filePath()), 1);
    }
    // The local world has seeded sessions (a live one, an upcoming one, one long past): with the
    // sessions feature on, the World's Upcoming tab, the session lines and the session sheet show.
    service.state<zt::fake::ChatsState>().features.insert(QStringLiteral("sessions"), true);
    service.state<zt::fake::MailboxState>().console = [](const QString& line) {
        QTextStream(stdout) << line << Qt::endl;
    };
    // The world hands out its files at absolute addresses, and the client keeps the messages that
    // carry them in its cache from one run to the next: a world listens again on the HTTP port of its
    // last run where that is free, so a video, voice message or picture cached then still loads (on
    // another port its old address reaches nothing, or whatever listens there now).
    const QString lastPortFile =
        stateDir.isEmpty() ? QString() : QDir(stateDir).filePath(QStringLiteral("http.port"));
    quint16 httpPort = static_cast<quint16>(port);
    if (httpPort == 0 && !fresh && !lastPortFile.isEmpty()) {
        QFile last(lastPortFile);
        if (last.open(QIODevice::ReadOnly)) {
            const uint lastPort = QString::fromLatin1(last.readAll()).trimmed().toUInt();
            httpPort = lastPort <= 65535 ? static_cast<quint16>(lastPort) : 0;
        }
    }
    if (!service.start(httpPort) && (httpPort == port || !service.start(static_cast<quint16>(port)))) {
        return fail(service.errorString(), 1);
    }
    if (!lastPortFile.isEmpty()) {
        QSaveFile last(lastPortFile);
        if (!last.open(QIODevice::WriteOnly) || last.write(QByteArray::number(service.httpPort()) + '\n') < 0 ||
            !last.commit()) {
            return fail(QStringLiteral("cannot write %1").arg(lastPortFile), 1);
        }
    }
    auto* scheduler =
        new zt::fake::WorldScheduler(service, zt::async::systemClock(), zt::fake::seedDirectory());
    scheduler->setActive(!parser.isSet(quietOption));
    QTextStream(stdout) << "zt_fake_service: " << service.url().toString() << ' '
                        << service.wsUrl().toString() << '\n'
                        << zt::fake::welcomeText(service) << Qt::flush;
    QString error;
    if (!envFile.isEmpty() &&
        !zt::fake::writeEnvFile(envFile, service.httpPort(), service.wsPort(), &error)) {
        return fail(error, 1);
    }
    if (!portFile.isEmpty() && !writePortFile(portFile, service.httpPort(), service.wsPort(), &error)) {
        return fail(error, 1);
    }
    const int code = QCoreApplication::exec();
    service.stateStore().save();
    if (!portFile.isEmpty()) {
        QFile::remove(portFile);
    }
    return code;
}
