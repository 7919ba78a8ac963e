// The end of the program on SIGTERM and SIGINT: through the event loop, so a write that was still
// pending (a message queued in that very turn) reaches the file. Each case runs in a child process
// (a copy of this test program), since it ends that process with a real signal.

#include "host/termination_signals.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <csignal>

#include "libs/prefs/preferences.h"

namespace zt::host {
namespace {

constexpr char kPrefsVariable[] = "ZT_TEST_PREFS_FILE";
constexpr char kSignalVariable[] = "ZT_TEST_SIGNAL";

// The child: a value is set and the signal arrives in the same turn, before the store's own write.
TEST(TerminationHelper, DISABLED_SignalInTheTurnOfAWrite) {
    auto* preferences = new prefs::Preferences(qEnvironmentVariable(kPrefsVariable));
    TerminationSignals handlers;
    ASSERT_TRUE(handlers.isInstalled());
    const int number = qEnvironmentVariableIntValue(kSignalVariable);
    QTimer::singleShot(0, [preferences, number] {
        preferences->setString(QStringLiteral("message_outbox.v1.u1"),
                               QStringLiteral("[{\"temp_id\":\"t1\"}]"));
        ::raise(number);
    });
    const int code = QCoreApplication::exec();
    // Ended without the store's destructor: what is in the file came from the quit.
    ::_exit(code == 0 ? 0 : 3);
}

TEST(TerminationSignalsTest, ASignalEndsTheRunThroughTheEventLoopAndThePendingWriteIsMade) {
    for (const int number : {SIGTERM, SIGINT}) {
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("preferences.json"));
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QString::fromLatin1(kPrefsVariable), file);
        env.insert(QString::fromLatin1(kSignalVariable), QString::number(number));
        child.setProcessEnvironment(env);
        child.setProcessChannelMode(QProcess::MergedChannels);
        child.start(QCoreApplication::applicationFilePath(),
                    {QStringLiteral("--gtest_filter=TerminationHelper.DISABLED_SignalInTheTurnOfAWrite"),
                     QStringLiteral("--gtest_also_run_disabled_tests")});
        ASSERT_TRUE(child.waitForFinished(30000)) << number;
        EXPECT_EQ(child.exitStatus(), QProcess::NormalExit) << number << child.readAll().toStdString();
        EXPECT_EQ(child.exitCode(), 0) << number;
        const prefs::Preferences written(file);
        EXPECT_EQ(written.getString(QStringLiteral("message_outbox.v1.u1")),
                  QStringLiteral("[{\"temp_id\":\"t1\"}]"))
            << number;
    }
}

}  // namespace
}  // namespace zt::host
