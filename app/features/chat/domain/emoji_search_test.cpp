// Emoji search: the built-in data (eight categories, local sets for eight languages only, tone
// variants), the standard search on the real indexes (an emoji typed as itself, local and English
// words, accent and case folding, every term must match, word starts vs substrings with CJK, ties in
// the set's order, the platform filter) and the custom-emoji ranking (exact, prefix, inside, styled
// letters).
#include "features/chat/domain/emoji_search.h"

#include <gtest/gtest.h>

namespace zt {
namespace {

using namespace Qt::Literals::StringLiterals;

// Flattens results to their texts in result order, so that one list comparison checks rank as well
// as membership.
QStringList emojisOf(const QList<Emoji>& found) {
    QStringList out;
    for (const Emoji& e : found)
        out.append(e.emoji);
    return out;
}

// Goes through the shared index of the language, so a platform filter left set by one test would
// change what later tests find here.
QStringList searched(const QString& language, const QString& query) {
    return emojisOf(EmojiSearch::forLanguage(language).search(query));
}

CustomEmoji custom(const QString& id, const QString& name, const QString& slug) {
    CustomEmoji emoji;
    emoji.id = id;
    emoji.name = name;
    emoji.slug = slug;
    return emoji;
}

TEST(EmojiDataTest, TheBuiltInSetHasEightCategoriesTonesAndLocalNames) {
    const EmojiData& data = EmojiData::builtIn();
    ASSERT_EQ(data.defaultSet().size(), EmojiData::kCategoryCount);
    EXPECT_EQ(data.defaultSet().first().emojis.first().emoji, u"😀"_s);
    EXPECT_EQ(data.defaultSet().last().category, EmojiCategory::flags);
    EXPECT_GT(data.recordCount(), 1800);

    // Looking up a toned variant leads to the record of its base emoji, which is why the text
    // found differs from the text asked for.
    const Emoji* wave = data.find(u"👋🏽"_s);
    ASSERT_TRUE(wave);
    EXPECT_EQ(wave->emoji, u"👋"_s);
    EXPECT_TRUE(wave->hasSkinTone);
    EXPECT_EQ(wave->tones.size(), 5);
    EXPECT_EQ(withoutSkinTone(u"👋🏽"_s), u"👋"_s);

    for (const char* language : {"de", "es", "fr", "it", "ja", "pt", "ru", "zh"})
        EXPECT_TRUE(EmojiSearch::localSet(QString::fromLatin1(language))) << language;
    for (const char* language : {"en", "ko", "nl", ""})
        EXPECT_FALSE(EmojiSearch::localSet(QString::fromLatin1(language))) << language;
}

TEST(EmojiSearchTest, FindsTheEmojiTypedAsItselfFirstAndAlone) {
    // The blanks around the emoji must be trimmed before it is compared with the data, or the
    // query would not score -1.
    const QList<EmojiSearch::Match> found = EmojiSearch::forLanguage(u"en"_s).searchScored(u" 😂 "_s);
    ASSERT_EQ(found.size(), 1);
    EXPECT_EQ(found.first().emoji.emoji, u"😂"_s);
    EXPECT_EQ(found.first().score, -1);
    // White space alone leaves no terms. "Every term matches" would then hold for every emoji, so
    // the search has to answer with nothing instead.
    EXPECT_TRUE(searched(u"en"_s, u"   "_s).isEmpty());
}

TEST(EmojiSearchTest, LocalAndEnglishWordsByLanguage) {
    EXPECT_TRUE(searched(u"de"_s, u"lachen"_s).contains(u"😂"_s));
    EXPECT_TRUE(searched(u"de"_s, u"laugh"_s).contains(u"😂"_s));
    EXPECT_TRUE(searched(u"en"_s, u"laugh"_s).contains(u"😂"_s));
    // The German names must not leak into the English index.
    EXPECT_TRUE(searched(u"en"_s, u"lachen"_s).isEmpty());
    EXPECT_TRUE(searched(u"ko"_s, u"laugh"_s).contains(u"😂"_s)) << "Korean has English names only";
    EXPECT_EQ(searched(u"ko"_s, u"laugh"_s), searched(u"en"_s, u"laugh"_s));

    const QStringList happy = searched(u"de"_s, u"Fröhlich"_s);
    EXPECT_TRUE(happy.contains(u"☺️"_s));
    // Folding has to treat keys and query alike: "Fröhlich", "frohlich" and "FRÖHLICH" all become
    // "frohlich", so the three lists agree in content and order.
    EXPECT_EQ(searched(u"de"_s, u"frohlich"_s), happy);
    EXPECT_EQ(searched(u"de"_s, u"FRÖHLICH"_s), happy);
}

TEST(EmojiSearchTest, EveryTermMustMatchAndOnlyCjkMatchesInsideWords) {
    EXPECT_TRUE(searched(u"en"_s, u"face joy"_s).contains(u"😂"_s));
    // One failed term is enough to drop an emoji: "zebra" matches none of its keys, however well
    // "joy" does.
    EXPECT_FALSE(searched(u"en"_s, u"joy zebra"_s).contains(u"😂"_s));

    EXPECT_FALSE(searched(u"en"_s, u"ile"_s).contains(u"😄"_s)) << "ile is inside smile only";
    EXPECT_TRUE(searched(u"en"_s, u"smi"_s).contains(u"😄"_s));
    // Chinese writes words without spaces, so 笑, the second character of that key, is neither a
    // prefix nor the start of a later word; only the inside match reaches it.
    EXPECT_TRUE(searched(u"zh"_s, u"笑"_s).contains(u"😺"_s)) << "笑 is inside 大笑的猫";

    // A later word of a key counts (score 2), below a key that starts with the term.
    const QList<EmojiSearch::Match> cat = EmojiSearch::forLanguage(u"en"_s).searchScored(u"cat"_s);
    // Without this check the loop below would pass on an empty list.
    ASSERT_FALSE(cat.isEmpty());
    for (qsizetype i = 1; i < cat.size(); ++i)
        EXPECT_LE(cat.at(i - 1).score, cat.at(i).score);
}

TEST(EmojiSearchTest, TiesKeepTheSetOrderAndRepeatsAreIndexedOnce) {
    // "A" is listed under both categories with different names, and "night" is a whole key of A, B
    // and C, which sets up both the repeat and the tie.
    const QByteArray text =
        "#zt-emoji 1\n@c smileys\nA\tmoon | night\t\nB\tnight\t\n@c animals\nC\tnight | owl\t\nA\tlater "
        "copy\t\n"
        "@l de\nA\tMond\n";
    const EmojiData data = EmojiData::parse(text);
    const EmojiSearch index(data, u"de"_s);
    // Four records, but the second A adds no entry, which leaves A, B and C.
    EXPECT_EQ(index.size(), 3);
    // The local name comes first, then the English ones in data order, all in search form: "Mond"
    // is stored as "mond".
    EXPECT_EQ(index.keysOf(0), (QStringList{u"mond"_s, u"moon"_s, u"night"_s}));
    const QList<EmojiSearch::Match> night = index.searchScored(u"night"_s);
    // All three score 0, although "night" is the third key of A and the first of B and C: the
    // position of a key within an entry does not count.
    ASSERT_EQ(night.size(), 3);
    EXPECT_EQ(night.at(0).emoji.emoji, u"A"_s);
    EXPECT_EQ(night.at(1).emoji.emoji, u"B"_s);
    EXPECT_EQ(night.at(2).emoji.emoji, u"C"_s);
    EXPECT_TRUE(index.search(u"later"_s).isEmpty()) << "the repeat's names are not indexed";

    // An exact key (0) comes before a prefix (1), whatever the order.
    const QList<EmojiSearch::Match> moon = EmojiSearch(data, u"en"_s).searchScored(u"moo"_s);
    // Only A's key "moon" starts with "moo", hence one match with the prefix score.
    ASSERT_EQ(moon.size(), 1);
    EXPECT_EQ(moon.first().score, 1);
}

TEST(EmojiSearchTest, LeavesOutWhatThePlatformCannotDraw) {
    // Shows that the emoji is found while no filter is set, so that its absence below can only
    // come from the filter.
    ASSERT_TRUE(searched(u"en"_s, u"laugh"_s).contains(u"😂"_s));
    EmojiSearch::setSupported(QSet<QString>{u"😆"_s});
    const QStringList filtered = searched(u"en"_s, u"laugh"_s);
    // The filter is process-wide, so it is cleared before the result is checked; no assertion
    // stands between setting and clearing that could return early and leave it on.
    EmojiSearch::setSupported(std::nullopt);
    EXPECT_EQ(filtered, QStringList{u"😆"_s});
}

TEST(EmojiSearchTest, ThePlatformCheckRunsOnceAndSettles) {
    const async::SharedResult<void> first = EmojiSearch::checkPlatform();
    const async::SharedResult<void> second = EmojiSearch::checkPlatform();
    QCoro::waitFor(first.task());
    // Only the first handle was waited for; the second is expected to be ready as well because
    // both share one run.
    EXPECT_TRUE(first.isReady());
    EXPECT_TRUE(second.isReady());
    // Nothing is stored when the whole default set can be drawn, so the content is checked only
    // where the check left a set.
    if (const std::optional<QSet<QString>>& supported = EmojiSearch::supported()) {
        EXPECT_TRUE(supported->contains(u"😀"_s));
    }
    // Drops the stored answer, so tests that run later search unfiltered again.
    EmojiSearch::setSupported(std::nullopt);
}

TEST(CustomEmojiSearchTest, RanksExactPrefixAndInside) {
    // Listed out of rank order on purpose: for "cat" the ranks are 1, 2, 0 and no match, so the
    // expected order 3, 1, 2 shows that sorting took place.
    const QList<CustomEmoji> emojis = {
        custom(u"1"_s, u"Catnip"_s, u"catnip"_s), custom(u"2"_s, u"Happy Cat"_s, u"happy_cat"_s),
        custom(u"3"_s, u"cat"_s, u"cat"_s), custom(u"4"_s, u"dog"_s, u"dog"_s)};
    const auto ids = [&](const QString& query) {
        QStringList out;
        for (const CustomEmoji& e : searchCustomEmojis(emojis, query))
            out.append(e.id);
        return out;
    };
    EXPECT_EQ(ids(u"cat"_s), (QStringList{u"3"_s, u"1"_s, u"2"_s}));
    EXPECT_EQ(ids(u"happy cat"_s), QStringList{u"2"_s});
    // Only the slug holds the underscore, so this query matches through the slug, while the one
    // with a space matches through the name.
    EXPECT_EQ(ids(u"happy_cat"_s), QStringList{u"2"_s});
    EXPECT_EQ(ids(u"hap"_s), QStringList{u"2"_s});
    EXPECT_EQ(ids(u"  "_s), QStringList{});

    // The name is written in mathematical bold letters, which are code points of their own. The
    // slug does not contain "happy", so the match depends on reducing the name to plain letters.
    const QList<CustomEmoji> styled = {custom(u"s"_s, u"𝐇𝐚𝐩𝐩𝐲"_s, u"styled"_s)};
    EXPECT_EQ(searchCustomEmojis(styled, u"happy"_s).size(), 1);
}

}  // namespace
}  // namespace zt
