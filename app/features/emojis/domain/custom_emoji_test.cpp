// The custom-emoji values and name rules: the slug and tidy tables, the name checks in their order
// (blank, colon, length in graphemes and code points, refused and invisible characters, nothing
// visible), and the strict readers: fallbacks for absent keys, the "gif" spelling, the written key
// order, "sticker_id" for the upload answer, and a wrong kind failing the whole value.
#include "features/emojis/domain/custom_emoji.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>

#include "core/errors/app_exception.h"
#include "features/emojis/domain/emoji_name_rules.h"
#include "libs/async/clock.h"
#include "libs/async/fake_clock.h"

namespace zt {
namespace {

using namespace Qt::Literals::StringLiterals;

// Gives an empty object when the text does not parse or is not an object, so a typing mistake in a
// case shows up as a missing required key.
QJsonObject object(const char* json) {
    return QJsonDocument::fromJson(QByteArray(json)).object();
}

// Each row goes through the search form first, which is where case and full-width letters are
// folded; the remaining differences come from the slug loop. Leading and trailing spaces stay as
// "_", and a name made only of punctuation gives an empty slug.
TEST(EmojiSlug, FollowsTheSearchFormAndKeepsOnlyNameCharacters) {
    const struct {
        QString name;
        QString slug;
    } cases[] = {
        {u"Happy  Cat!"_s, u"happy_cat"_s},
        {u" Happy Cat "_s, u"_happy_cat_"_s},
        {u"\uFF28\uFF49 \U0001F600"_s, u"hi_\U0001F600"_s},  // full-width letters, then an emoji
        {u"!?.:"_s, u""_s},
        {u"a\tb\u3000\u00A0c"_s, u"a_b_c"_s},        // one "_" per white-space run, of any kind
        {u"x-y_z\u200Bw"_s, u"x-y_zw"_s},            // a format character is dropped
        {u"Cafe\u0301 \u00E9"_s, u"cafe_\u00E9"_s},  // combining marks go, letters stay
    };
    // The name is printed with a failure because the rows share one assertion.
    for (const auto& c : cases)
        EXPECT_EQ(CustomEmoji::generateSlug(c.name), c.slug) << c.name.toStdString();
}

// The order shows in the blank rows: they tidy to nothing and so report empty, although they have
// nothing visible either. "my cat" passes because the check sees "my_cat".
TEST(EmojiNameRules, TidiesAndChecksInOrder) {
    EXPECT_EQ(EmojiNameRules::tidy(u"  my   cat "_s), u"my_cat"_s);
    EXPECT_EQ(EmojiNameRules::tidy(u"my cat"_s), u"my_cat"_s);
    // Each cat is one grapheme and one code point but two UTF-16 units. The 32 cats are 64 units
    // long, so a limit counted with QString::size would wrongly refuse them; one more cat makes 33
    // graphemes and must fail.
    QString thirtyTwo;
    for (int i = 0; i < 32; ++i)
        thirtyTwo += u"\U0001F431"_s;
    const struct {
        QString name;
        std::optional<EmojiNameProblem> problem;
    } cases[] = {
        {u""_s, EmojiNameProblem::empty},
        {u"   \t "_s, EmojiNameProblem::empty},
        {u"a:b"_s, EmojiNameProblem::invalid},
        {u"___"_s, EmojiNameProblem::invalid},
        {u"-_-"_s, EmojiNameProblem::invalid},
        {u"cat\u200Bdog"_s, EmojiNameProblem::invalid},
        {u"cat\u0007"_s, EmojiNameProblem::invalid},
        {thirtyTwo, std::nullopt},
        {thirtyTwo + u"\U0001F431"_s, EmojiNameProblem::invalid},
        {u"my cat"_s, std::nullopt},
        {u"\U0001F431"_s, std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(EmojiNameRules::problemWith(c.name), c.problem) << c.name.toStdString();
}

TEST(CustomEmoji, ReadsWithFallbacksAndWritesInKeyOrder) {
    // Fixes "now" for the readings below that carry no "created_at". The fake has to be the
    // default clock before fromJson runs, and the scoped object keeps it so until the test ends.
    async::FakeClock clock(QDateTime(QDate(2026, 5, 1), QTime(9, 0)));
    async::ScopedDefaultClock useClock(clock);
    const CustomEmoji plain = CustomEmoji::fromJson(
        object(R"({"id":"e1","url":"https://cdn/e1.png","name":"Happy Cat","owner_id":null})"));
    EXPECT_EQ(plain.slug, u"Happy Cat"_s) << "reading generates no slug";
    EXPECT_EQ(plain.type, EmojiType::static_);
    EXPECT_EQ(plain.ownerId, u""_s);
    EXPECT_EQ(plain.useCount, 0);
    // Unset sizes stay unset and do not become 0.
    EXPECT_FALSE(plain.width || plain.height);
    EXPECT_EQ(plain.createdAt.toMSecsSinceEpoch(), clock.nowMs());
    EXPECT_EQ(plain.createdAt.timeSpec(), Qt::LocalTime);
    // Width and height are missing from the keys because they were never set, while the null owner
    // comes back as an empty text under its key.
    EXPECT_EQ(plain.toJson().keys(), (QStringList{u"id"_s, u"url"_s, u"name"_s, u"slug"_s, u"type"_s,
                                                  u"owner_id"_s, u"created_at"_s, u"use_count"_s}));
    EXPECT_EQ(plain.toJson().value(u"owner_id"_s), QJsonValue(u""_s));

    // Read twice without "created_at", a moment apart: not equal.
    clock.advance(5);
    // The creation time takes part in the comparison, so the moved clock alone makes the two
    // differ. The missing owner is no difference: it reads as empty, just like the null one.
    EXPECT_NE(CustomEmoji::fromJson(object(R"({"id":"e1","url":"https://cdn/e1.png","name":"Happy Cat"})")),
              plain);

    // Every key is present here, so no fallback is used and the written keys must be the complete
    // list.
    const CustomEmoji full = CustomEmoji::fromJson(object(
        R"({"id":"e2","url":"u","name":"n","slug":"s","type":"gif","owner_id":"me","width":64,"height":32,"created_at":1700000000000,"use_count":3})"));
    EXPECT_EQ(full.type, EmojiType::animated);
    EXPECT_EQ(full.width, 64);
    EXPECT_EQ(full.createdAt.toMSecsSinceEpoch(), 1700000000000);
    const QStringList keys{u"id"_s,       u"url"_s,   u"name"_s,   u"slug"_s,       u"type"_s,
                           u"owner_id"_s, u"width"_s, u"height"_s, u"created_at"_s, u"use_count"_s};
    EXPECT_EQ(full.toJson().keys(), keys);
    EXPECT_EQ(full.toJson().value(u"type"_s), QJsonValue(u"animated"_s)) << "\"gif\" is written as animated";
    // Writing and reading again gives an equal value: the time is a whole number of milliseconds,
    // and "animated" reads as the same type that "gif" did.
    EXPECT_EQ(CustomEmoji::fromJson(full.toJson().toObject()), full);
    EXPECT_EQ(CustomEmoji::fromJson(object(R"({"id":"e","url":"u","name":"n","type":"video"})")).type,
              EmojiType::static_);
}

// Each row breaks one rule and is otherwise readable, so the exception can come only from that
// key.
TEST(CustomEmoji, AValueOfTheWrongKindFailsTheWholeEmoji) {
    const char* wrong[] = {
        R"({"url":"u","name":"n"})",                        // no id
        R"({"id":7,"url":"u","name":"n"})",                 // a number for a text
        R"({"id":"e","url":"u","name":null})",              // a required text null
        R"({"id":"e","url":"u","name":"n","width":"64"})",  // a text for a number: no conversion
        R"({"id":"e","url":"u","name":"n","use_count":1.5})",
    };
    for (const char* json : wrong)
        EXPECT_THROW(CustomEmoji::fromJson(object(json)), Exception) << json;
    // The first item is readable, yet the 3 after it fails the list; no shortened list is
    // returned.
    EXPECT_THROW(customEmojisFromJson(R"([{"id":"e","url":"u","name":"n"}, 3])"), Exception);
    // Checks that the hand-joined text is valid JSON that the list reader accepts. Only the count
    // is compared.
    EXPECT_EQ(customEmojisFromJson(customEmojisToJson({CustomEmoji::fromJson(
                                       object(R"({"id":"e","url":"u","name":"n","created_at":5})"))}))
                  .size(),
              1);
}

// The three cases are an "emoji_id" that is present, one that is null beside a "sticker_id", and
// neither of them, which must throw.
TEST(EmojiUploadInfo, TakesTheStickerIdWhenNoEmojiIdCame) {
    EXPECT_EQ(EmojiUploadInfo::fromJson(object(R"({"upload_url":"a","cdn_url":"b","emoji_id":"e"})")).emojiId,
              u"e"_s);
    EXPECT_EQ(EmojiUploadInfo::fromJson(
                  object(R"({"upload_url":"a","cdn_url":"b","emoji_id":null,"sticker_id":"s"})"))
                  .emojiId,
              u"s"_s);
    EXPECT_THROW(EmojiUploadInfo::fromJson(object(R"({"upload_url":"a","cdn_url":"b"})")), Exception);
}

// A null list reads as empty, but a list with a single number among its texts is refused.
TEST(UserEmojiPrefs, ReadsListsOfTextsOnly) {
    const UserEmojiPrefs prefs = UserEmojiPrefs::fromJson(
        object(R"({"user_id":"u","recent_emoji_ids":null,"favorite_emoji_ids":["a","b"]})"));
    EXPECT_TRUE(prefs.recentEmojiIds.isEmpty());
    EXPECT_EQ(prefs.favoriteEmojiIds, (QStringList{u"a"_s, u"b"_s}));
    // The empty recent list is still written, so all three keys appear.
    EXPECT_EQ(prefs.toJson().keys(),
              (QStringList{u"user_id"_s, u"recent_emoji_ids"_s, u"favorite_emoji_ids"_s}));
    EXPECT_THROW(UserEmojiPrefs::fromJson(object(R"({"user_id":"u","recent_emoji_ids":["a",3]})")),
                 Exception);
    // Only the recent list is passed, so the user id and the favourites must come through
    // unchanged.
    const UserEmojiPrefs changed = prefs.copyWith(QStringList{u"x"_s});
    EXPECT_EQ(changed.userId, u"u"_s);
    EXPECT_EQ(changed.recentEmojiIds, QStringList{u"x"_s});
    EXPECT_EQ(changed.favoriteEmojiIds, prefs.favoriteEmojiIds);
}

}  // namespace
}  // namespace zt
