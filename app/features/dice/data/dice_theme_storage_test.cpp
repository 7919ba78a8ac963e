// The per-chat dice memory: the selection's rules for built-in, own and unknown ids, the default
// that needs no key, and the last notation that blank text never overwrites.

#include "features/dice/data/dice_theme_storage.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "libs/prefs/preferences.h"

namespace zt {
namespace {

using namespace Qt::Literals::StringLiterals;

class DiceThemeStorageTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(dir_.isValid()); }

    QTemporaryDir dir_;
    prefs::Preferences prefs_{dir_.filePath(u"prefs.json"_s)};
    DiceThemeStorage storage_{prefs_, u"chat/1"_s};
};

TEST_F(DiceThemeStorageTest, SelectionKeepsBuiltInsAndOwnedThemesOnly) {
    const QString key = u"dice_selected_theme_id.chat%2F1"_s;  // the chat id cannot reach other keys
    storage_.setSelectedThemeId(u"ember"_s);
    EXPECT_EQ(prefs_.getString(key), u"ember"_s);
    EXPECT_EQ(storage_.selectedThemeId(), u"ember"_s);
    EXPECT_EQ(storage_.selectedThemeId(QSet<QString>{}), u"ember"_s);

    storage_.setSelectedThemeId(u"custom:abc"_s);
    EXPECT_EQ(storage_.selectedThemeId(), u"custom:abc"_s);
    EXPECT_EQ(storage_.selectedThemeId(QSet<QString>{u"custom:abc"_s}), u"custom:abc"_s);
    EXPECT_EQ(storage_.selectedThemeId(QSet<QString>{u"custom:x"_s}), QString());

    prefs_.setString(key, u"zzz"_s);
    EXPECT_EQ(storage_.selectedThemeId(), QString());
    EXPECT_EQ(storage_.selectedTheme({}).id, u"classic-ivory"_s);

    storage_.setSelectedThemeId(u"classic-ivory"_s);
    EXPECT_FALSE(prefs_.contains(key));
    EXPECT_EQ(storage_.selectedThemeId(), QString());
    EXPECT_EQ(storage_.selectedTheme({}).id, u"classic-ivory"_s);
    storage_.setSelectedThemeId(u"ruby"_s);
    storage_.setSelectedThemeId(QString());
    EXPECT_FALSE(prefs_.contains(key));

    // A listed theme of the selected id wins over the built-in lookup.
    DiceThemeSpec mine = *builtInDiceTheme(u"ruby"_s);
    mine.id = u"custom:abc"_s;
    mine.name = u"Mine"_s;
    storage_.setSelectedThemeId(mine.id);
    EXPECT_EQ(storage_.selectedTheme({mine}).name, u"Mine"_s);
    EXPECT_EQ(storage_.selectedTheme({}).id, u"classic-ivory"_s);
}

TEST_F(DiceThemeStorageTest, LastNotationIsTrimmedAndBlankTextKeepsIt) {
    EXPECT_EQ(storage_.lastNotation(), QString());
    storage_.setLastNotation(u" 2d6+3 "_s);
    EXPECT_EQ(storage_.lastNotation(), u"2d6+3"_s);
    storage_.setLastNotation(u"   "_s);
    EXPECT_EQ(storage_.lastNotation(), u"2d6+3"_s);
    EXPECT_EQ(DiceThemeStorage(prefs_, u"other"_s).lastNotation(), QString());  // per chat
}

}  // namespace
}  // namespace zt
