// The picker's sizing rules as tables (tab height, the toggle bar, GIF and sticker columns), the
// standard grid's recents in their stored form (tone removed, moved to the front, 28 kept), the
// hold menu reading them as picked emojis, and the search overlay's choice of at most 8 emojis.
#include "features/chat/presentation/widgets/picker/picker_layout.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include "features/chat/domain/recent_reactions.h"
#include "libs/prefs/preferences.h"

namespace zt {
namespace {

using namespace Qt::Literals::StringLiterals;

TEST(PickerLayoutTest, TabHeightAndToggleBar) {
    // The first two cases lie on either side of the compact minimum; the third takes the 48 of the
    // tab bar from 300.
    EXPECT_EQ(pickerTabHeight(100, true), 152) << "compact: laid out at least 152 high";
    EXPECT_EQ(pickerTabHeight(300, true), 300);
    EXPECT_EQ(pickerTabHeight(300, false), 252);

    // The first two rows pin the limit at 240 with the keyboard open. The third shows that a low
    // tab keeps its bar without a keyboard, and the last two that searching or a compact panel
    // hides it at any height.
    const struct {
        bool searching, compact, keyboard;
        double height;
        bool shown;
    } cases[] = {{false, false, true, 240, true},
                 {false, false, true, 239.9, false},
                 {false, false, false, 100, true},
                 {true, false, false, 300, false},
                 {false, true, false, 300, false}};
    for (const auto& c : cases)
        EXPECT_EQ(emojiToggleBarShown(c.searching, c.compact, c.keyboard, c.height), c.shown)
            << c.searching << c.compact << c.keyboard << " " << c.height;
}

TEST(PickerLayoutTest, CompactGifColumns) {
    // At width 400 the cells are 156.7, 102.2, 75 and 58.7 high for 2 to 5 columns. One row in 100
    // has room for 84, hence 4; in 40 nothing fits, hence 6. Two rows in 120 fit no count, so the
    // one-row rule answers 3. In 100 × 200 two rows would fit at 4 columns, but with cells only
    // 33.3 high, so one row of 2 is chosen.
    const struct {
        double height, width;
        int rows, columns;
    } cases[] = {{300, 400, 1, 2}, {100, 400, 1, 4}, {40, 400, 1, 6},
                 {200, 400, 2, 4}, {120, 400, 2, 3}, {100, 200, 2, 2}};
    for (const auto& c : cases)
        EXPECT_EQ(compactGifColumns(c.height, c.width, c.rows), c.columns)
            << c.height << " x " << c.width << " rows " << c.rows;
}

TEST(PickerLayoutTest, StickerColumns) {
    // The limits are 104, 184 and 64. Six columns need 101.3, four need 160, and seven still need
    // 84.6, which leaves 8 for the last.
    EXPECT_EQ(stickerColumns(360, 120, true, false), 6);
    EXPECT_EQ(stickerColumns(360, 200, true, false), 4);
    EXPECT_EQ(stickerColumns(360, 80, true, false), 8);
    EXPECT_EQ(stickerColumns(360, 80, false, false), std::nullopt);
    EXPECT_EQ(stickerColumns(360, 80, true, true), std::nullopt) << "wide windows use 100 px cells";
}

TEST(EmojiRecentsTest, KeepsTheStoredFormNewestFirst) {
    // The preferences file lives in a temporary directory that is removed with this object, so
    // runs don't see each other's recents.
    QTemporaryDir dir;
    prefs::Preferences store(dir.filePath(u"prefs.json"_s));
    EmojiRecents recents(&store);
    recents.add(u"😀"_s);
    recents.add(u"👋🏽"_s);
    // The repeat has to move to the front without leaving its first copy behind.
    recents.add(u"😀"_s);
    EXPECT_EQ(recents.texts(), (QStringList{u"😀"_s, u"👋"_s})) << "tone removed, a repeat moved first";
    // Reads the raw preference instead of going through list(), so a change of the stored layout
    // fails here even if reading and writing still agree.
    const QJsonArray stored = QJsonDocument::fromJson(store.getString(u"recent"_s)->toUtf8()).array();
    ASSERT_EQ(stored.size(), 2);
    const QJsonObject wave = stored.at(1).toObject();
    EXPECT_EQ(wave.value("counter"_L1).toInt(), 1);
    EXPECT_EQ(wave.value("emoji"_L1).toObject().value("emoji"_L1).toString(), u"👋"_s);
    // The emoji was added as toned text, so the flag and the name must have come from the built-in
    // record.
    EXPECT_TRUE(wave.value("emoji"_L1).toObject().value("hasSkinTone"_L1).toBool());
    EXPECT_EQ(wave.value("emoji"_L1).toObject().value("name"_L1).toString().section(u" | "_s, 0, 0),
              u"waving hand"_s);

    // The counter rises for every emoji but only the first 40 are added, more than the 28 that may
    // be kept.
    int added = 0;
    for (const EmojiCategoryRecords& category : EmojiData::builtIn().defaultSet())
        for (const Emoji& emoji : category.emojis)
            if (added++ < 40)
                recents.add(emoji);
    EXPECT_EQ(recents.texts().size(), EmojiRecents::kMax);

    // The hold menu offers them after the account's own reactions.
    RecentReactions reactions(&store, [&store] { return EmojiRecents(&store).texts(); });
    // The callback builds a new EmojiRecents on each call; it sees the picks above because both
    // objects share the same store.
    reactions.load(u"u1"_s);
    reactions.used(u"🔥"_s);
    EXPECT_EQ(reactions.current().first(), u"🔥"_s);
    EXPECT_TRUE(reactions.current().contains(recents.texts().first()));
}

// The slug is the name in lower case, so in these tests a query that matches one matches the
// other.
CustomEmoji emoji(const QString& id, const QString& name) {
    CustomEmoji e;
    e.id = id;
    e.name = name;
    e.slug = name.toLower();
    return e;
}

QStringList namesOf(const QList<CustomEmoji>& emojis) {
    QStringList out;
    for (const CustomEmoji& e : emojis)
        out.append(e.name);
    return out;
}

TEST(OverlayEmojisTest, FirstEightMatchesInListOrderThenSorted) {
    EmojiState state;
    state.status = EmojiStatus::loaded;
    // Ten names contain "cat", so the limit of 8 is reached before the exact name appended after
    // them.
    for (int i = 1; i <= 10; ++i)
        state.userEmojis.append(emoji(u"x%1"_s.arg(i), u"zcat%1"_s.arg(i)));
    state.userEmojis.append(emoji(u"exact"_s, u"cat"_s));  // a better match past the eighth
    EXPECT_EQ(overlayEmojis(state, u"cat"_s).size(), 8);
    EXPECT_FALSE(namesOf(overlayEmojis(state, u"cat"_s)).contains(u"cat"_s));

    // With "Cat" as the query, the equal name leads whatever its case, "catnip" follows as a
    // prefix match, and "acat" precedes "bobcat" by name. "dog" doesn't match.
    state.userEmojis = {emoji(u"1"_s, u"bobcat"_s), emoji(u"2"_s, u"Cat"_s), emoji(u"3"_s, u"catnip"_s),
                        emoji(u"4"_s, u"acat"_s), emoji(u"5"_s, u"dog"_s)};
    EXPECT_EQ(namesOf(overlayEmojis(state, u"Cat"_s)),
              (QStringList{u"Cat"_s, u"catnip"_s, u"acat"_s, u"bobcat"_s}));

    // Right after the colon: the recent ones, else the first of the user's.
    EXPECT_EQ(namesOf(overlayEmojis(state, QString())).size(), 5);
    state.preferences = UserEmojiPrefs{};
    // The id "gone" belongs to no emoji and is passed over; the other two keep the order of the
    // ids, not that of the user's list.
    state.preferences->recentEmojiIds = {u"5"_s, u"gone"_s, u"1"_s};
    EXPECT_EQ(namesOf(overlayEmojis(state, QString())), (QStringList{u"dog"_s, u"bobcat"_s}));

    // The emojis are still in the state, so the empty result comes from the status alone.
    state.status = EmojiStatus::loading;
    EXPECT_TRUE(overlayEmojis(state, u"cat"_s).isEmpty());
}

}  // namespace
}  // namespace zt
