/*
 * Checks the name helpers and several neighbouring utilities: grapheme rules, epoch conversion,
 * date formats and the string memo. Most tests run a table of inputs and expected results through
 * one function and add the input to the failure text, so a failing row can be told from the
 * others. The cases are chosen to reach separate branches, so a changed rule usually shows up in
 * one row.
 */
#include "core/utils/display_text.h"

#include <gtest/gtest.h>

#include "core/utils/date_formats.h"
#include "core/utils/epoch_utils.h"
#include "core/utils/string_memo.h"
#include "core/utils/text_rules.h"

namespace zt {
namespace {

QString u(const char* utf8) {
    return QString::fromUtf8(utf8);
}

struct Pair {
    const char* in;
    const char* out;
};

// "Ё" passes only if lower-casing precedes the table lookup, and "ß" shows one letter folding to
// two.
TEST(DisplayTextTest, FoldAccents) {
    const Pair cases[] = {
        {"Ærøskøbing", "aeroskobing"}, {"Straße", "strasse"},
        {"e\u0301\u0300", "e"},  // combining marks dropped
        {"\u01C6", "\u01C6"},    // a lower-case letter the table lacks stays
        {"Ёлка ΰ", "елка υ"},          {"", ""},
    };
    for (const Pair& c : cases) {
        EXPECT_EQ(foldAccents(u(c.in)), u(c.out)) << c.in;
    }
}

// The spellings reach plainFormOf by different routes: a computed alphabet, a circled run, the
// single-character table and the full-width shift. The last has no decorated letter and tests the
// dropping of marks.
TEST(DisplayTextTest, SearchKeyReadsDecoratedLettersAsPlain) {
    const char* marias[] = {
        "\U0001D4DC\U0001D4EA\U0001D4FB\U0001D4F2\U0001D4EA",  // mathematical bold script
        "\u24C2\u24B6\u24C7\u24BE\u24B6",                      // circled capitals
        "\u1D0D\u1D00\u0280\u026A\u1D00",                      // small capitals
        "\uFF2D\uFF41\uFF52\uFF49\uFF41",                      // full-width
        "Mari\u0301a",                                         // combining accent dropped
    };
    for (const char* name : marias) {
        EXPECT_EQ(searchKey(u(name)), QStringLiteral("maria")) << name;
    }
    // The three digits come from three separate branches: the mathematical digits, the circled run
    // that starts at one, and the lone circled zero.
    EXPECT_EQ(searchKey(u("\U0001D7D8\u2461\u24EA")), QStringLiteral("020"));  // digits
    EXPECT_EQ(searchKey(u("Zoë")), u("zoë"));                                  // precomposed accents stay
}

// "!!!" has no letter to start from, so the key stays whole; the star row needs the circled B made
// plain before the first letter is sought.
TEST(DisplayTextTest, SortKeySkipsLeadingDecoration) {
    const Pair cases[] = {
        {"  ~Zoë", "zoe"}, {"!!!", "!!!"}, {"Bob", "bob"}, {"\u2605\u24B7ob", "bob"}, {"", ""},
    };
    for (const Pair& c : cases) {
        EXPECT_EQ(sortKey(u(c.in)), u(c.out)) << c.in;
    }
}

TEST(DisplayTextTest, MatchesSearch) {
    struct Case {
        const char* name;
        const char* query;
        bool ignoreAccents;
        bool matches;
    };
    // "zoe" misses "Zoë" until accents are ignored, because search keys keep precomposed accents.
    // The " MAR " row needs trimming, lower-casing and the circled M made plain all at once.
    const Case cases[] = {
        {"Zoë", "zo", false, true},     {"Zoë", "zoe", false, false}, {"Zoë", "zoe", true, true},
        {"Zoë", "", false, true},       {"Zoë", "   ", false, true},  {"\u24C2aria", " MAR ", false, true},
        {"Maria", "bob", false, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(matchesSearch(u(c.name), u(c.query), c.ignoreAccents), c.matches)
            << c.name << " / " << c.query;
    }
}

TEST(DisplayTextTest, InitialOf) {
    // Spaces are neither letters nor symbols, so a blank name ends at the fallback, and "#" is
    // punctuation, so the walk goes on to "1".
    const Pair cases[] = {
        {"", "?"},
        {"\U0001F642 bob", "B"},
        {"\U0001F642", "\U0001F642"},
        {"\U0001F1E9\U0001F1EA", "\U0001F1E9\U0001F1EA"},  // a flag is a symbol, not letters
        {"\u24D1ob", "\u24B7"},
        {"\u1D47ob", "B"},
        {"\u0250", "\u0250"},  // its capital is a rare one
        {"\u00E9mile", "\u00C9"},
        {"   ", "?"},
        {"#1", "1"},
    };
    for (const Pair& c : cases) {
        EXPECT_EQ(initialOf(u(c.in)), u(c.out)) << c.in;
    }
    EXPECT_EQ(initialOf(QString(), QStringLiteral("-")), QStringLiteral("-"));
}

// The family is five code points, three people and two joiners, yet counts as one. The joiner
// U+200D must be let through for such emoji, while the direction override U+202E is refused.
TEST(DisplayTextTest, GraphemesAgreeWithTheLetterTables) {
    EXPECT_EQ(TextRules::count(u("\U0001F468\u200D\U0001F469\u200D\U0001F467")), 1);  // ZWJ family
    EXPECT_EQ(TextRules::count(u("\U0001F1E9\U0001F1EA")), 1);                        // flag
    EXPECT_EQ(TextRules::count(u("e\u0301")), 1);
    EXPECT_FALSE(TextRules::refused(u("a\u200Db")));
    EXPECT_TRUE(TextRules::refused(u("a\u202Eb")));
}

TEST(EpochTest, SecondsAndMillisecondsGiveTheSameInstant) {
    EXPECT_EQ(epochToDateTime(1'700'000'000), epochToDateTime(1'700'000'000'000));
    EXPECT_EQ(epochToDateTime(1'700'000'000).toMSecsSinceEpoch(), 1'700'000'000'000);
    // The limit itself still counts as seconds; only a larger number is read as milliseconds.
    EXPECT_EQ(epochToDateTime(10'000'000'000).toMSecsSinceEpoch(), 10'000'000'000'000);  // seconds
    // Date-times compare by instant, so the equality checks above would pass in another time zone;
    // the local time spec needs its own check.
    EXPECT_EQ(epochToDateTime(1'700'000'000).timeSpec(), Qt::LocalTime);
}

TEST(DateFormatTest, CachesOneFormatterPerPatternAndLocale) {
    const DateFormatter& a = dateFormat(QStringLiteral("d MMM yyyy"), QStringLiteral("de"));
    // Comparing addresses shows that the same object came back, which equal output could not.
    EXPECT_EQ(&a, &dateFormat(QStringLiteral("d MMM yyyy"), QStringLiteral("de")));
    EXPECT_NE(&a, &dateFormat(QStringLiteral("d MMM yyyy"), QStringLiteral("en")));
    const QDateTime time(QDate(2024, 3, 5), QTime(10, 0));
    // The first reference is used after another locale's formatter was requested, so entries must
    // stay valid while the cache grows.
    EXPECT_EQ(a.format(time), QStringLiteral("5 März 2024"));
    EXPECT_EQ(dateFormat(QStringLiteral("d MMM yyyy"), QStringLiteral("en")).format(time),
              QStringLiteral("5 Mar 2024"));
}

TEST(DateFormatTest, SkeletonsTakeEachLocalesOrderAndClock) {
    const QDateTime time(QDate(2024, 3, 5), QTime(15, 4));
    struct Case {
        const char* skeleton;
        const char* locale;
        QString text;
    } cases[] = {
        {"MMMd", "en", QStringLiteral("Mar 5")},
        {"MMMd", "de", QStringLiteral("5. M\u00e4rz")},
        {"MMMd", "fr", QStringLiteral("5 mars")},
        {"yMMMd", "en", QStringLiteral("Mar 5, 2024")},
        {"yMMMd", "ja", QStringLiteral("2024\u5e743\u67085\u65e5")},
        {"jm", "de", QStringLiteral("15:04")},
        {"jm", "pt_BR", QStringLiteral("15:04")},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(skeletonDate(QLatin1String(c.skeleton), QLatin1String(c.locale), time), c.text)
            << c.skeleton << " " << c.locale;
    }
    const QString english = skeletonDate(QStringLiteral("jm"), QStringLiteral("en"), time);
    // Start and end are checked apart, leaving open which kind of space the locale data puts
    // before "PM".
    EXPECT_TRUE(english.startsWith(QStringLiteral("3:04")) && english.endsWith(QStringLiteral("PM")))
        << english.toStdString();
}

TEST(StringMemoTest, EvictsTheLeastRecentlyUsed) {
    int computed = 0;
    StringMemo<int> memo(
        [&](const QString& text) {
            ++computed;
            return int(text.size());
        },
        2);
    memo(QStringLiteral("a"));
    memo(QStringLiteral("b"));
    // Asking for "a" again makes "b" the oldest of the two entries, so "c" pushes out "b". Without
    // this refresh "a" would be dropped.
    memo(QStringLiteral("a"));
    memo(QStringLiteral("c"));
    EXPECT_TRUE(memo.holds(QStringLiteral("a")));
    EXPECT_TRUE(memo.holds(QStringLiteral("c")));
    EXPECT_FALSE(memo.holds(QStringLiteral("b")));
    // Three computations for four calls: the second "a" was served from the memo, and the holds
    // checks computed nothing.
    EXPECT_EQ(computed, 3);
}

}  // namespace
}  // namespace zt
