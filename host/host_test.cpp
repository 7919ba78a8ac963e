#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include "host/first_window_geometry.h"
#include "host/host_main.h"

namespace zt::host {
namespace {

TEST(FirstWindowGeometryTest, CentresTheDefaultSizeWithinTheWorkArea) {
    struct Case {
        const char* name;
        PixelRect work;
        double dpi;
        WindowGeometry expected;
    };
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

struct ProgramRun {
    int exitCode = -1;
    QString output;
};

ProgramRun runZantux(const QString& program) {
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QString::fromLatin1(kQuitAfterShowVariable), QStringLiteral("1"));
    process.setProcessEnvironment(env);
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, {});
    if (!process.waitForFinished(60000)) {
        process.kill();
        process.waitForFinished();
        return ProgramRun{-1, QString::fromLocal8Bit(process.readAll()) + QStringLiteral(" (timed out)")};
    }
    const int code = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -2;
    return ProgramRun{code, QString::fromLocal8Bit(process.readAll())};
}

TEST(ZantuxTest, OpensItsWindowAfterTheFirstFrameAndQuitsCleanly) {
    const ProgramRun run = runZantux(QStringLiteral(ZANTUX_PROGRAM));
    EXPECT_EQ(run.exitCode, 0) << run.output.toStdString();
    EXPECT_TRUE(run.output.contains(QLatin1String("zt.host: window shown"))) << run.output.toStdString();
}

TEST(ZantuxTest, EndsWithCodeOneWhenTheApplicationLibraryIsMissing) {
    QTemporaryDir dir;
    const QString copy = dir.filePath(QStringLiteral("zantux"));
    ASSERT_TRUE(QFile::copy(QStringLiteral(ZANTUX_PROGRAM), copy));
    ASSERT_TRUE(QFile::setPermissions(copy, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    const ProgramRun run = runZantux(copy);
    EXPECT_EQ(run.exitCode, 1) << run.output.toStdString();
    EXPECT_TRUE(run.output.contains(QLatin1String("data/app.so does not exist"))) << run.output.toStdString();
    EXPECT_FALSE(run.output.contains(QLatin1String("window shown")));
}

}  // namespace
}  // namespace zt::host
