// The zt_fake_service program as scripts/run uses it: port file, environment file, clean exit on
// SIGTERM and SIGINT, the sessions feature on for its seeded world, a world's port kept from one run
// to the next, and clear failures for bad arguments.

#include <gtest/gtest.h>
#include <qcoro/qcoronetworkreply.h>
#include <signal.h>

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QTcpServer>
#include <QTemporaryDir>

#include "testing/support/test_support.h"

namespace {

// Runs the built program as a child process and judges it from outside, by its files, HTTP
// answers, exit code and error output. The port file doubles as the ready signal: tests poll until
// it has content and then read the HTTP port and the socket port from it, in that order. A run is
// ended by a signal, and the exit code is read only after the process has finished.
QString programPath() {
    return QStringLiteral(ZT_FAKE_SERVICE_PROGRAM);
}

// A file that cannot be opened reads as empty, so polling treats a port file not yet written like
// one without content.
QByteArray readFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The manager lives in the coroutine frame and so survives the wait. The result is 0 when no HTTP
// response came.
QCoro::Task<int> healthStatus(quint16 port) {
    QNetworkAccessManager nam;
    QNetworkReply* reply =
        co_await nam.get(QNetworkRequest(QUrl(QStringLiteral("http://127.0.0.1:%1/health").arg(port))));
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // Deleted by hand before the manager leaves scope; the status has to be read first.
    delete reply;
    co_return status;
}

QCoro::Task<QByteArray> bodyOf(quint16 port, QString path) {
    QNetworkAccessManager nam;
    // The path is added after `arg`, so a percent sign in it cannot be taken for a placeholder.
    QNetworkReply* reply =
        co_await nam.get(QNetworkRequest(QUrl(QStringLiteral("http://127.0.0.1:%1").arg(port) + path)));
    const QByteArray body = reply->readAll();
    delete reply;
    co_return body;
}

TEST(FakeServiceProgramTest, WritesPortAndEnvFilesAndEndsCleanlyOnSignals) {
    for (int signal : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(signal);
        QTemporaryDir dir;
        const QString portFile = dir.filePath(QStringLiteral("fake_service.port"));
        // The folders `bin/data` do not exist in the new temporary directory, so the program has
        // to create them.
        const QString envFile = dir.filePath(QStringLiteral("bin/data/.env.prod"));
        // A stale port file must not be taken for this run's.
        QFile stale(portFile);
        ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
        stale.write("1 2\n");
        stale.close();

        // If an assertion below returns early, the QProcess destructor kills the program, so no
        // child is left running.
        QProcess program;
        program.start(programPath(),
                      {QStringLiteral("--port-file"), portFile, QStringLiteral("--env-file"), envFile});
        ASSERT_TRUE(program.waitForStarted(5000)) << program.errorString().toStdString();
        // Both the stale text and an empty file mean "not yet": the file may be seen empty while
        // it is being rewritten.
        ASSERT_TRUE(zt::testing::spinUntil(
            [&] { return readFile(portFile) != "1 2\n" && !readFile(portFile).isEmpty(); }, 10000));
        const QList<QByteArray> ports = readFile(portFile).trimmed().split(' ');
        ASSERT_EQ(ports.size(), 2);
        // `toUShort` gives 0 for text that is no number or is above 65535, which the checks below
        // catch.
        const quint16 httpPort = ports[0].toUShort();
        const quint16 wsPort = ports[1].toUShort();
        ASSERT_NE(httpPort, 0);
        ASSERT_NE(wsPort, 0);
        ASSERT_NE(httpPort, wsPort);

        const QByteArray env = readFile(envFile);
        // The line breaks on both sides make this match a whole line, not part of a longer value.
        EXPECT_TRUE(env.contains(QByteArray("\nCHAT_API_URL=http://127.0.0.1:" + ports[0] + "/chat\n")))
            << env.toStdString();
        EXPECT_TRUE(env.contains(QByteArray("\nWEBSOCKET_URL=ws://127.0.0.1:" + ports[1] + "\n")))
            << env.toStdString();
        EXPECT_TRUE(env.contains("\nENVIRONMENT=local\n"));

        EXPECT_EQ(zt::testing::await(healthStatus(httpPort)), 200);
        // The program's world runs with sessions on, so its seeded sessions show.
        const QJsonObject features =
            QJsonDocument::fromJson(
                zt::testing::await(bodyOf(httpPort, QStringLiteral("/chat/chats/features"))))
                .object();
        EXPECT_TRUE(features.value(QStringLiteral("sessions")).toBool());

        ::kill(static_cast<pid_t>(program.processId()), signal);
        ASSERT_TRUE(program.waitForFinished(5000));
        // A process killed by an unhandled signal would report a crash exit, so this shows that
        // the program caught the signal and ended by itself.
        EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(program.exitCode(), 0) << program.readAllStandardError().toStdString();
        // The file must go with the process, or a later reader would take dead ports for live
        // ones.
        EXPECT_FALSE(QFile::exists(portFile));
    }
}

// A world hands out its files at addresses that carry its port, and the client keeps them in its
// cache: the next run of the same world listens on that port again where it is free, and on another
// one where it is taken.
TEST(FakeServiceProgramTest, AWorldListensAgainOnItsLastPortWhereThatIsFree) {
    QTemporaryDir dir;
    const QString portFile = dir.filePath(QStringLiteral("fake_service.port"));
    const QString stateDir = dir.filePath(QStringLiteral("world"));
    // Does one full run and returns its HTTP port, or 0 if it never became ready. It uses EXPECT
    // because GoogleTest's fatal assertions need a function that returns void.
    const auto run = [&]() -> quint16 {
        QProcess program;
        program.start(programPath(), {QStringLiteral("--port-file"), portFile, QStringLiteral("--state-dir"),
                                      stateDir, QStringLiteral("--quiet")});
        // Waiting for any content is enough only because the run before removed its port file on
        // exit.
        if (!program.waitForStarted(5000) ||
            !zt::testing::spinUntil([&] { return !readFile(portFile).isEmpty(); }, 10000)) {
            return 0;
        }
        const quint16 httpPort = readFile(portFile).trimmed().split(' ').value(0).toUShort();
        ::kill(static_cast<pid_t>(program.processId()), SIGTERM);
        // The process must be gone before the next run, or its port would still be taken.
        EXPECT_TRUE(program.waitForFinished(5000));
        EXPECT_EQ(program.exitCode(), 0) << program.readAllStandardError().toStdString();
        return httpPort;
    };
    const quint16 first = run();
    ASSERT_NE(first, 0);
    // The state directory is what the two runs share, so the port must be remembered there.
    EXPECT_EQ(run(), first);
    QTcpServer taken;
    // Holds the remembered port until the test ends, which forces the third run onto another one.
    ASSERT_TRUE(taken.listen(QHostAddress::LocalHost, first));
    const quint16 moved = run();
    EXPECT_NE(moved, 0);
    EXPECT_NE(moved, first);
}

TEST(FakeServiceProgramTest, BadArgumentsAndTakenPortsFailWithAMessage) {
    QTcpServer taken;
    ASSERT_TRUE(taken.listen(QHostAddress::LocalHost));
    // Exit code 2 stands for arguments that are wrong in themselves, such as port 70000, above the
    // limit of 65535. Code 1 stands for valid arguments that cannot be carried out. Directories
    // cannot be made under `/proc`, even by root, so the last case fails for every user.
    const struct {
        QStringList arguments;
        int exitCode;
    } cases[] = {
        {{QStringLiteral("--port"), QStringLiteral("abc")}, 2},
        {{QStringLiteral("--port"), QStringLiteral("70000")}, 2},
        {{QStringLiteral("--port"), QStringLiteral("-1")}, 2},
        {{QStringLiteral("--no-such-flag")}, 2},
        {{QStringLiteral("stray")}, 2},
        {{QStringLiteral("--port"), QString::number(taken.serverPort())}, 1},
        {{QStringLiteral("--env-file"), QStringLiteral("/proc/zt-no-such-dir/.env.prod")}, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments.join(QLatin1Char(' ')).toStdString());
        QProcess program;
        program.start(programPath(), c.arguments);
        // A program that accepted the bad arguments would keep serving and fail here by timeout.
        ASSERT_TRUE(program.waitForFinished(10000));
        EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(program.exitCode(), c.exitCode);
        EXPECT_TRUE(program.readAllStandardError().startsWith("zt_fake_service: "));
    }
}

}  // namespace
