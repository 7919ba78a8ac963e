/*
 * Checks the first window's geometry as plain arithmetic, then runs the built program as child
 * processes and judges it by its output, its exit codes and its mapped libraries. The process
 * tests build an environment, start the program with it and either run it to its end or wait for a
 * line of its output while it keeps running. Starts within one test share the fixture's folders,
 * which lets a second copy find the first. A program started without the quit variable has to be
 * stopped by the test.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include "host/first_window_geometry.h"
#include "host/host_main.h"
#include "host/host_startup.h"
#include "testing/support/test_support.h"

namespace zt::host {
namespace {

TEST(FirstWindowGeometryTest, CentresTheDefaultSizeWithinTheWorkArea) {
    struct Case {
        const char* name;
        PixelRect work;
        double dpi;
        WindowGeometry expected;
    };
    // In the laptop row 0.92 of 1366 by 728 is 1256.72 by 669.76, truncated to 1256 by 669. The
    // origin follows from the truncated size: (1366 - 1256) / 2 = 55 and (728 - 669) / 2 = 29.5,
    // so 29. At 144 DPI the area is first divided by 1.5, which makes 1400 into 933.33 and the
    // height 858. With the task bar on the left, the area's own origin is added: 60 + 290 = 350.
    const std::vector<Case> cases = {
        {"full HD at 96 DPI", {0, 0, 1920, 1040}, 96, {320, 90, 1280, 860}},
        {"small laptop: 0.92 of the work area", {0, 0, 1366, 728}, 96, {55, 29, 1256, 669}},
        {"4K at 192 DPI, in logical units", {0, 0, 3840, 2080}, 192, {320, 90, 1280, 860}},
        {"150 %: sizes and origin truncated", {0, 0, 2560, 1400}, 144, {213, 37, 1280, 858}},
        {"task bar on the left", {60, 0, 1920, 1080}, 96, {350, 110, 1280, 860}},
        {"DPI not reported counts as 96", {0, 0, 1920, 1040}, 0, {320, 90, 1280, 860}},
    };
    for (const auto& c : cases) {
        const WindowGeometry g = firstWindowGeometry(c.work, c.dpi);
        EXPECT_EQ(g, c.expected) << c.name << ": got " << g.x << "," << g.y << " " << g.width << "x"
                                 << g.height;
    }
}

// Every run gets its own runtime and settings folders, so runs (and a zantux of the user) never meet.
class ZantuxTest : public ::testing::Test {
protected:
    QProcessEnvironment environment(bool quitAfterShow) const {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // Lets the program open its window on a machine without a display.
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), config.path());
        // A value inherited from the test's own environment would make an ordinary start act as a
        // replacing one.
        env.remove(QString::fromLatin1(kReplacesProcessVariable));
        if (quitAfterShow) {
            env.insert(QString::fromLatin1(kQuitAfterShowVariable), QStringLiteral("1"));
        }
        return env;
    }

    std::unique_ptr<QProcess> start(const QString& program, QProcessEnvironment env) {
        auto process = std::make_unique<QProcess>();
        process->setProcessEnvironment(env);
        // One merged stream lets the tests search a single text, whichever channel a message was
        // written to.
        process->setProcessChannelMode(QProcess::MergedChannels);
        process->start(program, {});
        return process;
    }

    // Waits for `text` in the process's output, collecting it into `output`.
    static bool waitForOutput(QProcess& process, QString& output, const char* text, int timeoutMs = 30000) {
        // The text may already be in the output collected so far, in which case this succeeds
        // after one round. The short read wait of 10 ms returns control to spinUntil often enough
        // for it to keep to the timeout.
        return zt::testing::spinUntil(
            [&] {
                process.waitForReadyRead(10);
                output += QString::fromLocal8Bit(process.readAll());
                return output.contains(QLatin1String(text));
            },
            timeoutMs);
    }

    struct Run {
        int exitCode = -1;
        QString output;
    };

    Run runToEnd(const QString& program, QProcessEnvironment env) {
        auto process = start(program, env);
        if (!process->waitForFinished(60000)) {
            process->kill();
            process->waitForFinished();
            return Run{-1, QString::fromLocal8Bit(process->readAll()) + QStringLiteral(" (timed out)")};
        }
        // An exit code means something after a normal exit alone, so a crash is reported as -2,
        // apart from the -1 of a timeout.
        const int code = process->exitStatus() == QProcess::NormalExit ? process->exitCode() : -2;
        return Run{code, QString::fromLocal8Bit(process->readAll())};
    }

    static void stop(QProcess& process) {
        // Asks the process to end first and kills it after 5 s, so that no copy outlives the test.
        // The process is gone when this returns.
        process.terminate();
        if (!process.waitForFinished(5000)) {
            process.kill();
            process.waitForFinished();
        }
    }

    const QString program = QStringLiteral(ZANTUX_PROGRAM);
    QTemporaryDir runtime;
    QTemporaryDir config;
};

TEST_F(ZantuxTest, OpensItsWindowAfterTheFirstFrameAndQuitsCleanly) {
    QProcessEnvironment env = environment(true);
    env.insert(QString::fromLatin1(kReportShownVariable), QStringLiteral("1"));
    const Run run = runToEnd(program, env);
    EXPECT_EQ(run.exitCode, 0) << run.output.toStdString();
    EXPECT_TRUE(run.output.contains(QLatin1String("zt.host: window shown"))) << run.output.toStdString();
    // The start-up benchmark's marker, with the resident memory at that moment.
    const QRegularExpressionMatch shown =
        QRegularExpression(QStringLiteral("shown rss_kb=(\\d+)")).match(run.output);
    // Has to stop the test on failure, since the capture read next exists only with a match.
    ASSERT_TRUE(shown.hasMatch()) << run.output.toStdString();
    EXPECT_GT(shown.captured(1).toLong(), 1000);
}

TEST_F(ZantuxTest, EndsWithCodeOneWhenTheApplicationLibraryIsMissing) {
    QTemporaryDir dir;
    const QString copy = dir.filePath(QStringLiteral("zantux"));
    // Copies the program alone, so the new folder has no data/app.so for it to load.
    ASSERT_TRUE(QFile::copy(program, copy));
    ASSERT_TRUE(QFile::setPermissions(copy, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    const Run run = runToEnd(copy, environment(true));
    EXPECT_EQ(run.exitCode, 1) << run.output.toStdString();
    EXPECT_TRUE(run.output.contains(QLatin1String("data/app.so does not exist"))) << run.output.toStdString();
    EXPECT_FALSE(run.output.contains(QLatin1String("window shown")));
}

// Sound, voice and video load their module on first use: a start to the first window maps neither the
// module nor Qt Multimedia and the sound libraries under it.
TEST_F(ZantuxTest, AStartToTheFirstWindowLoadsNoSoundLibrary) {
    // Started without the quit variable, because its memory map can be read only while the process
    // lives.
    auto run = start(program, environment(false));
    QString output;
    ASSERT_TRUE(waitForOutput(*run, output, "zt.host: window shown")) << output.toStdString();
    QFile maps(QStringLiteral("/proc/%1/maps").arg(run->processId()));
    ASSERT_TRUE(maps.open(QIODevice::ReadOnly));
    const QString mapped = QString::fromLocal8Bit(maps.readAll());
    // Stopped before the checks, so a failing one does not leave the program running.
    stop(*run);
    // Shows that the map was really read: an empty text would satisfy the checks for absent
    // libraries below.
    ASSERT_TRUE(mapped.contains(QLatin1String("/data/app.so"))) << mapped.toStdString();
    for (const char* library : {"libzt_media_qt", "libQt6Multimedia", "libpulse", "libgstreamer"}) {
        EXPECT_FALSE(mapped.contains(QLatin1String(library))) << library;
    }
}

TEST_F(ZantuxTest, ASecondStartEndsWithCodeZeroAndShowsTheFirstWindow) {
    auto first = start(program, environment(false));
    QString firstOutput;
    ASSERT_TRUE(waitForOutput(*first, firstOutput, "zt.host: window shown")) << firstOutput.toStdString();

    const Run second = runToEnd(program, environment(true));
    EXPECT_EQ(second.exitCode, 0) << second.output.toStdString();
    EXPECT_TRUE(second.output.contains(QLatin1String("asked it to show its window")))
        << second.output.toStdString();
    // The second start must hand over before opening a window of its own.
    EXPECT_FALSE(second.output.contains(QLatin1String("window shown")));
    EXPECT_TRUE(waitForOutput(*first, firstOutput, "window brought to the front", 5000))
        << firstOutput.toStdString();
    stop(*first);
}

TEST_F(ZantuxTest, AReplacingStartWaitsForTheOldCopyInsteadOfEnding) {
    auto old = start(program, environment(false));
    QString oldOutput;
    ASSERT_TRUE(waitForOutput(*old, oldOutput, "zt.host: window shown")) << oldOutput.toStdString();

    QProcessEnvironment env = environment(true);
    // The id has to be that of a running copy of this same program, since a process with another
    // image is not waited for.
    env.insert(QString::fromLatin1(kReplacesProcessVariable), QString::number(old->processId()));
    auto replacing = start(program, env);
    QString output;
    // Still waiting while the old copy runs...
    EXPECT_FALSE(waitForOutput(*replacing, output, "window shown", 1000)) << output.toStdString();
    // Returns once the old copy has ended, so from here on nothing should hold up the replacing
    // one.
    stop(*old);
    // ...and taking over once it is gone.
    EXPECT_TRUE(waitForOutput(*replacing, output, "zt.host: window shown", 20000)) << output.toStdString();
    // It ends by itself after showing its window, because its environment was made with
    // quitAfterShow set.
    ASSERT_TRUE(replacing->waitForFinished(10000));
    EXPECT_EQ(replacing->exitCode(), 0);
}

}  // namespace
}  // namespace zt::host
