// The Linux desktop's animation setting: GNOME's enable-animations read for real through gsettings
// (its key-file back end in a private folder), a desktop without the schema, which source wins, and
// what an unreachable setting gives.

#include "host/desktop_motion.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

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

TEST(DesktopMotionTest, TheFirstSourceThatKnowsDecidesElseAnimationsStayOn) {
    using Source = std::function<std::optional<bool>()>;
    const auto says = [](std::optional<bool> value) -> Source { return [value] { return value; }; };
    const struct {
        const char* name;
        Source portal;
        Source gsettings;
        bool disabled;
    } cases[] = {
        {"portal says off", says(false), says(true), true},
        {"portal says on", says(true), says(false), false},
        {"no portal, gsettings says off", says(std::nullopt), says(false), true},
        {"nobody knows", says(std::nullopt), says(std::nullopt), false},
        {"no readers at all", Source{}, Source{}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(desktopAnimationsDisabled(c.portal, c.gsettings), c.disabled);
    }
}

}  // namespace
}  // namespace zt::host
