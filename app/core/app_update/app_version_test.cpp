// The running build's identity: the version and build the build system names reach the request
// headers and the key the frame judges keep their verdict under.

#include "core/app_update/app_version.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "core/performance/low_end_mode.h"
#include "libs/prefs/preferences.h"

namespace zt {
namespace {

TEST(AppVersionTest, LoadTakesTheVersionAndBuildOfTheBuildSystem) {
    const AppVersion before = AppVersion::current();
    AppVersion::load();
    const AppVersion loaded = AppVersion::current();
    AppVersion::setCurrent(before);

    EXPECT_EQ(loaded.version, QStringLiteral(ZT_APP_VERSION));
    EXPECT_EQ(loaded.build, QStringLiteral(ZT_APP_BUILD).toLongLong());
    EXPECT_GT(loaded.build, 0) << "a build without a number is never gated";
    EXPECT_EQ(loaded.platform, QStringLiteral("windows"));
    EXPECT_FALSE(loaded.store.has_value());
    const QString header = QStringLiteral(ZT_APP_VERSION "+" ZT_APP_BUILD);
    EXPECT_EQ(loaded.versionHeader(), header);
    EXPECT_NE(header, QStringLiteral("0.0.0+0"));
    const QList<QPair<QString, QString>> expected = {
        {QStringLiteral("X-App-Version"), header},
        {QStringLiteral("X-App-Platform"), QStringLiteral("windows")}};
    EXPECT_EQ(loaded.headers(), expected);
}

TEST(AppVersionTest, BuildNumbersThatAreNoIntegerGiveZero) {
    EXPECT_EQ(AppVersion::buildFor(QStringLiteral("30")), 30);
    EXPECT_EQ(AppVersion::buildFor(std::nullopt), 0);
    EXPECT_EQ(AppVersion::buildFor(QStringLiteral("")), 0);
    EXPECT_EQ(AppVersion::buildFor(QStringLiteral("30a")), 0);
    EXPECT_EQ(AppVersion::buildFor(QStringLiteral("3.5")), 0);
}

TEST(AppVersionTest, TheLowEndVerdictIsKeptUnderTheBuildOfTheBuildSystem) {
    QTemporaryDir dir;
    prefs::Preferences preferences(dir.filePath(QStringLiteral("prefs.json")));
    const QString build = AppVersion::ofThisBuild().versionHeader();
    // A verdict taken while every build said "0.0.0+0" does not carry over to a named build.
    preferences.setString(QString::fromLatin1(LowEndMode::kBuildKey), QStringLiteral("0.0.0+0"));
    EXPECT_FALSE(LowEndMode(nullptr, build, &preferences).detected());
    preferences.setString(QString::fromLatin1(LowEndMode::kBuildKey), build);
    EXPECT_TRUE(LowEndMode(nullptr, build, &preferences).detected());
}

}  // namespace
}  // namespace zt
