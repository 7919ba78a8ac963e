// The Linux desktop's animation setting: GNOME's enable-animations read for real through gsettings
// (its key-file back end in a private folder), a desktop without the schema, which source wins, and
// what an unreachable setting gives.

#include "host/desktop_motion.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <vector>

#include "testing/support/test_support.h"

namespace zt::host {
namespace {

// gsettings reading a key file in its own folder, so the test neither reads nor writes the user's.
QProcessEnvironment keyFileSettings(const QTemporaryDir& dir, const QByteArray& keyFile) {
    QDir(dir.path()).mkpath(QStringLiteral("glib-2.0/settings"));
    QFile file(dir.filePath(QStringLiteral("glib-2.0/settings/keyfile")));
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(keyFile);
    file.close();
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("GSETTINGS_BACKEND"), QStringLiteral("keyfile"));
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), dir.path());
    return environment;
}

TEST(DesktopMotionTest, GsettingsTellsTheSessionsAnimationSetting) {
    const struct {
        const char* name;
        QByteArray keyFile;
        std::optional<bool> expected;
    } cases[] = {
        {"turned off", "[org/gnome/desktop/interface]\nenable-animations=false\n", false},
        {"turned on", "[org/gnome/desktop/interface]\nenable-animations=true\n", true},
        {"never set: the schema's default", "", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        EXPECT_EQ(gsettingsEnableAnimations(keyFileSettings(dir, c.keyFile)), c.expected);
    }
    // A desktop without GNOME's schema: nothing known.
    QTemporaryDir noSchemas;
    QProcessEnvironment bare = keyFileSettings(noSchemas, "");
    bare.insert(QStringLiteral("XDG_DATA_DIRS"), noSchemas.path());
    EXPECT_EQ(gsettingsEnableAnimations(bare), std::nullopt);
}

// A change made while the program runs reaches the watch; gsettings here writes the private key file,
// which the watch's own gsettings monitors.
TEST(DesktopMotionTest, AChangeWhileRunningIsFollowed) {
    QTemporaryDir dir;
    const QProcessEnvironment settings =
        keyFileSettings(dir, "[org/gnome/desktop/interface]\nenable-animations=true\n");
    std::vector<bool> told;
    DesktopMotionWatch watch([&](bool disabled) { told.push_back(disabled); }, settings);
    ASSERT_EQ(watch.source(), QStringLiteral("gsettings"));
    const auto set = [&](const char* value) {
        QProcess tool;
        tool.setProcessEnvironment(settings);
        tool.start(QStringLiteral("gsettings"), {QStringLiteral("set"), QStringLiteral("org.gnome.desktop.interface"),
                                                 QStringLiteral("enable-animations"), QString::fromLatin1(value)});
        ASSERT_TRUE(tool.waitForFinished(3000));
    };
    // The monitor may still be starting when the first switch is made: switch until it is heard.
    bool heard = false;
    for (int attempt = 0; attempt < 10 && !heard; ++attempt) {
        set("true");
        set("false");
        heard = zt::testing::spinUntil([&] { return !told.empty() && told.back(); }, 500);
    }
    ASSERT_TRUE(heard) << "the switch to no animations was not told";
    set("true");
    EXPECT_TRUE(zt::testing::spinUntil([&] { return !told.back(); }, 3000)) << "nor the switch back";

    const struct {
        QByteArray line;
        std::optional<bool> value;
    } lines[] = {{"enable-animations: false", false},
                 {"enable-animations: true\r", true},
                 {"enable-animations: 'yes'", std::nullopt},
                 {"gtk-theme: 'Adwaita'", std::nullopt},
                 {"", std::nullopt}};
    for (const auto& l : lines) {
        EXPECT_EQ(DesktopMotionWatch::monitorLine(l.line), l.value) << l.line.toStdString();
    }
}

TEST(DesktopMotionTest, TheFirstSourceThatKnowsDecidesAndTheReadingSaysWhetherThePortalKnew) {
    using Source = std::function<std::optional<bool>()>;
    const auto says = [](std::optional<bool> value) -> Source { return [value] { return value; }; };
    const struct {
        const char* name;
        Source portal;
        Source gsettings;
        bool disabled;
        bool portalKnows;
    } cases[] = {
        {"portal says off", says(false), says(true), true, true},
        {"portal says on", says(true), says(false), false, true},
        {"no portal, gsettings says off", says(std::nullopt), says(false), true, false},
        {"nobody knows", says(std::nullopt), says(std::nullopt), false, false},
        {"no readers at all", Source{}, Source{}, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const DesktopMotionReading reading = readDesktopMotion(c.portal, c.gsettings);
        EXPECT_EQ(reading.disabled, c.disabled);
        EXPECT_EQ(reading.portalKnows, c.portalKnows);
    }
}

}  // namespace
}  // namespace zt::host
