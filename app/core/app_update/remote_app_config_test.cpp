// The reading rules of the remote app configuration and the requirement it gives a build.

#include "core/app_update/remote_app_config.h"

#include <gtest/gtest.h>

#include <QJsonDocument>

namespace zt {
namespace {

// Text that does not parse gives an empty object, so a typo in a test document behaves like {}
// instead of failing here.
RemoteAppConfig parse(const char* json) {
    return RemoteAppConfig::fromJson(QJsonDocument::fromJson(QByteArray(json)).object());
}

// Only the number and the platform affect the requirement; the version text is filler.
AppVersion build(qint64 number, const char* platform = "windows") {
    AppVersion version;
    version.version = QStringLiteral("1.18.0");
    version.build = number;
    version.platform = QString::fromLatin1(platform);
    return version;
}

TEST(RemoteAppConfigTest, RequirementTable) {
    struct Case {
        const char* document;
        qint64 build;
        UpdateRequirement expected;
    };
    // The pairs stand on either side of a limit: with a minimum of 31, build 30 must update and 31
    // need not. A minimum of 30.9 counts as 30, so 30 passes and 29 does not. Build 0 is left
    // alone even below 99. The -1e300 minimum is skipped, and the recommended 31 in the same
    // document still applies to build 30.
    const Case cases[] = {
        {R"({"min_build": {"windows": 31}})", 30, UpdateRequirement::required},
        {R"({"min_build": {"windows": 31}})", 31, UpdateRequirement::none},
        {R"({"min_build": {"windows": 20}, "recommended_build": {"windows": 40}})", 30,
         UpdateRequirement::recommended},
        {R"({"recommended_build": {"windows": 30}})", 30, UpdateRequirement::none},
        {R"({"min_build": {"windows": 99}, "recommended_build": {"windows": 99}})", 0,
         UpdateRequirement::none},
        {R"({"min_build": {"android": 99, "ios": 99}})", 30, UpdateRequirement::none},
        {R"({"min_build": {"windows": 30.9}})", 30, UpdateRequirement::none},
        {R"({"min_build": {"windows": 30.9}})", 29, UpdateRequirement::required},
        {R"({"min_build": {"windows": "40"}})", 30, UpdateRequirement::none},
        {R"({"min_build": [40]})", 30, UpdateRequirement::none},
        {R"({"min_build": {"windows": 1e300}})", 30, UpdateRequirement::none},
        {R"({"min_build": {"windows": -1e300}, "recommended_build": {"windows": 31}})", 30,
         UpdateRequirement::recommended},
        {R"({})", 30, UpdateRequirement::none},
    };
    for (const Case& c : cases) {
        // The document and build are printed on failure, since all rows share this line.
        EXPECT_EQ(parse(c.document).requirementFor(build(c.build)), c.expected)
            << c.document << " @" << c.build;
    }
}

TEST(RemoteAppConfigTest, ANumberTooLargeForABuildIsSkippedNotConverted) {
    const RemoteAppConfig config = parse(R"({"min_build": {"windows": 1e300, "macos": 12.7}})");
    // Absence is checked, not a value: the entry must be missing rather than stored as some
    // clamped number, while its neighbour 12.7 is kept as 12.
    EXPECT_FALSE(config.minimumBuilds.contains(QStringLiteral("windows")));
    EXPECT_EQ(config.minimumBuilds.value(QStringLiteral("macos")), 12);
}

TEST(RemoteAppConfigTest, MessagesIconsAndNotes) {
    const RemoteAppConfig config = parse(R"({
        "message": {"de": "", "en": "Please update", "fr": 3},
        "app_icons": {"dark": true, "gold": "true", "mint": 1, "rose": false},
        "code_push_notes": {"1.18.0+30": {"2": {"en": "Fixes"}}}
    })");
    // "de" is empty and "fr" is a number, so neither is stored and both lookups end at "en".
    EXPECT_EQ(config.messageFor(QStringLiteral("de")), QStringLiteral("Please update"));
    EXPECT_EQ(config.messageFor(QStringLiteral("fr")), QStringLiteral("Please update"));
    // "gold" is a string, "mint" a number and "rose" false, which leaves "dark" alone.
    EXPECT_EQ(config.appIcons, QSet<QString>{QStringLiteral("dark")});
    EXPECT_FALSE(config.codePushNotes.isEmpty());
    // Neither "ja" nor "en" exists here, and the German text is not used as a substitute.
    EXPECT_FALSE(parse(R"({"message": {"de": "Bitte"}})").messageFor(QStringLiteral("ja")).has_value());
    // Keys of the wrong shape leave no trace: the result equals a default configuration.
    EXPECT_EQ(parse(R"({"message": "x", "app_icons": [1]})"), RemoteAppConfig());
}

}  // namespace
}  // namespace zt
