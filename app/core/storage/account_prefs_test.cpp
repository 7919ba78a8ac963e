/*
 * Runs `signedIn`, `adopt` and `adoptAll` against a real preferences store in a temporary folder
 * and reads the results back through the same store object. Each test makes its own store, so no
 * key carries over from one to another.
 */
#include "core/storage/account_prefs.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "libs/prefs/preferences.h"

namespace zt {
namespace {

// `dir` must stay first: its path is used to construct `preferences`, and it is destroyed last,
// after the store that was given that path.
struct Store {
    QTemporaryDir dir;
    prefs::Preferences preferences{dir.filePath(QStringLiteral("prefs.json"))};
};

TEST(AccountPrefsTest, SignedInIgnoresAnEmptyId) {
    Store s;
    EXPECT_EQ(AccountPrefs::signedIn(s.preferences), std::nullopt);
    s.preferences.setString(QStringLiteral("cached_user_id"), QString());
    EXPECT_EQ(AccountPrefs::signedIn(s.preferences), std::nullopt);
    s.preferences.setString(QStringLiteral("cached_user_id"), QStringLiteral("u1"));
    EXPECT_EQ(AccountPrefs::signedIn(s.preferences), QStringLiteral("u1"));
}

TEST(AccountPrefsTest, AdoptMovesEveryTypeAsItIs) {
    // 9007199254740993 is 2^53 + 1, which a double cannot hold; a move by way of a double would
    // give 9007199254740992 and fail the comparison.
    const prefs::Value values[] = {
        prefs::Value(true),
        prefs::Value(qint64(9007199254740993)),
        prefs::Value(0.25),
        prefs::Value(QStringLiteral("dark")),
        prefs::Value(QStringList{QStringLiteral("a"), QStringLiteral("b")}),
    };
    for (const prefs::Value& value : values) {
        Store s;
        s.preferences.set(QStringLiteral("legacy"), value);
        AccountPrefs::adopt(s.preferences, QStringLiteral("legacy.u1"), QStringLiteral("legacy"));
        const auto moved = s.preferences.get(QStringLiteral("legacy.u1"));
        ASSERT_TRUE(moved) << value.index();
        EXPECT_EQ(prefs::typeOf(*moved), prefs::typeOf(value));
        EXPECT_EQ(*moved, value);
        EXPECT_FALSE(s.preferences.contains(QStringLiteral("legacy")));
    }
}

TEST(AccountPrefsTest, AnExistingAccountValueWinsAndTheLegacyKeyGoes) {
    Store s;
    s.preferences.setString(QStringLiteral("theme"), QStringLiteral("old"));
    // The two values differ in type as well, so the check for 7 also shows that the old string was
    // not written over the number.
    s.preferences.setInt(QStringLiteral("theme.u1"), 7);
    AccountPrefs::adopt(s.preferences, QStringLiteral("theme.u1"), QStringLiteral("theme"));
    EXPECT_EQ(s.preferences.getInt(QStringLiteral("theme.u1")), 7);
    EXPECT_FALSE(s.preferences.contains(QStringLiteral("theme")));

    // Nothing to move, and a key moved onto itself, change nothing.
    AccountPrefs::adopt(s.preferences, QStringLiteral("x.u1"), QStringLiteral("x"));
    EXPECT_FALSE(s.preferences.contains(QStringLiteral("x.u1")));
    // With equal keys the removal step would delete the only copy, so 7 must still be there.
    AccountPrefs::adopt(s.preferences, QStringLiteral("theme.u1"), QStringLiteral("theme.u1"));
    EXPECT_EQ(s.preferences.getInt(QStringLiteral("theme.u1")), 7);
}

TEST(AccountPrefsTest, AdoptAllMovesEveryKeyOfThePrefix) {
    Store s;
    const QString prefix = QStringLiteral("chat_app_theme_id.");
    s.preferences.setString(prefix + QStringLiteral("c1"), QStringLiteral("ocean"));
    s.preferences.setString(QStringLiteral("unrelated"), QStringLiteral("stay"));
    s.preferences.setString(prefix + QStringLiteral("c2"), QStringLiteral("forest"));
    // This key contains the prefix but does not start with it, so it is not picked up. It also
    // fills the target of c2: `keyFor` is still asked about c2, but "mine" stays and "forest" goes
    // with its legacy key.
    s.preferences.setString(QStringLiteral("u1.chat_app_theme_id.c2"), QStringLiteral("mine"));
    QStringList asked;
    AccountPrefs::adoptAll(
        s.preferences,
        [&](const QString& rest) -> QString {
            asked.append(rest);
            return QStringLiteral("u1.chat_app_theme_id.") + rest;
        },
        prefix);
    EXPECT_EQ(asked, (QStringList{QStringLiteral("c1"), QStringLiteral("c2")}));
    EXPECT_EQ(s.preferences.getString(QStringLiteral("u1.chat_app_theme_id.c1")), QStringLiteral("ocean"));
    EXPECT_EQ(s.preferences.getString(QStringLiteral("u1.chat_app_theme_id.c2")), QStringLiteral("mine"));
    EXPECT_FALSE(s.preferences.contains(prefix + QStringLiteral("c1")));
    EXPECT_FALSE(s.preferences.contains(prefix + QStringLiteral("c2")));
    EXPECT_EQ(s.preferences.getString(QStringLiteral("unrelated")), QStringLiteral("stay"));
}

}  // namespace
}  // namespace zt
