/*
 * Checks how message text is cut into link, action and emoji pieces by comparing the results with
 * hand-written expectations. The link tests check the number of pieces before indexing into them,
 * and the action tests compare whole lists. The two emoji tests walk tables of cases, one for the
 * jumbo count and one for the stretches shown as emoji, whose positions are in UTF-16 units.
 */
#include "features/chat/domain/message_text.h"

#include <gtest/gtest.h>

namespace zt {
namespace {

// Turns the UTF-8 bytes of a narrow literal into UTF-16. An emoji such as U+1F600 becomes two
// units here, which the offsets expected below depend on.
QString u8(const char* s) {
    return QString::fromUtf8(s);
}

TEST(SplitLinks, LabelledAndBareLinks) {
    // The address holds a bracket pair of its own, so the first closing bracket belongs to "(b)"
    // and only the second ends the link. The pieces are "see ", the link and " now".
    const auto docs = splitLinks(u8("see [Docs](https://docs.example.com/a_(b)) now"));
    // An assertion that ends the test, because indexing docs[1] in a shorter list would be
    // invalid.
    ASSERT_EQ(docs.size(), 3);
    EXPECT_EQ(docs[1].text, u8("Docs"));
    EXPECT_EQ(docs[1].link->toString(), u8("https://docs.example.com/a_(b)"));
    EXPECT_EQ(docs[2].text, u8(" now"));

    // A host without a dot is refused, and the refused text comes back as one plain piece.
    const auto local = splitLinks(u8("[Docs](https://localhost/x)"));
    ASSERT_EQ(local.size(), 1);
    EXPECT_FALSE(local[0].link.has_value());

    // A stop and an unopened bracket after a bare address stay in the plain text.
    const auto bare = splitLinks(u8("(see https://example.com/page.) ok"));
    ASSERT_EQ(bare.size(), 3);
    EXPECT_EQ(bare[0].text, u8("(see "));
    EXPECT_EQ(bare[1].text, u8("https://example.com/page"));
    EXPECT_EQ(bare[2].text, u8(".) ok"));

    const auto www = splitLinks(u8("go to WWW.example.org!"));
    ASSERT_EQ(www.size(), 3);
    EXPECT_EQ(www[1].link->toString(), u8("https://WWW.example.org").toLower());
    EXPECT_EQ(www[1].text, u8("WWW.example.org"));

    // An address that directly follows "@" or a letter does not start a link, so each of these
    // texts stays in one piece.
    EXPECT_EQ(splitLinks(u8("mail@www.example.org")).size(), 1);
    EXPECT_EQ(splitLinks(u8("xhttps://example.org")).size(), 1);
    EXPECT_TRUE(splitLinks(QString()).isEmpty());

    // A label of 301 characters is no labelled link; its address is still found bare.
    const QString longLabel =
        QLatin1Char('[') + QString(301, QLatin1Char('a')) + u8("](https://example.com)");
    // Expected pieces: the bracketed label up to and including "](", the bare address, and the
    // closing bracket.
    const auto pieces = splitLinks(longLabel);
    ASSERT_EQ(pieces.size(), 3);
    EXPECT_EQ(pieces[1].text, u8("https://example.com"));
    EXPECT_EQ(withoutLinkMarks(u8("read [the docs](https://example.com/d) first")),
              u8("read the docs first"));
}

TEST(SplitActions, UnderscoresAroundWords) {
    // An underscore with letters on both sides neither opens nor closes an action.
    EXPECT_EQ(splitActions(u8("snake_case_words")), QList<ActionPiece>({{false, u8("snake_case_words")}}));
    EXPECT_EQ(splitActions(u8("_waves_")), QList<ActionPiece>({{true, u8("waves")}}));
    // Spaces inside an action are kept with it, and those outside stay with the plain neighbours,
    // so nothing but the underscores is lost.
    EXPECT_EQ(splitActions(u8("hi _waves slowly_ there")),
              QList<ActionPiece>({{false, u8("hi ")}, {true, u8("waves slowly")}, {false, u8(" there")}}));
    // An underscore followed by a space does not open an action, which leaves the later one
    // nothing to close. Both stay in the text.
    EXPECT_EQ(splitActions(u8("_ nope_")), QList<ActionPiece>({{false, u8("_ nope_")}}));
    EXPECT_EQ(withoutActionMarks(u8("she _smiles_.")), u8("she smiles."));
}

TEST(JumboEmoji, Counts) {
    const QString heart = u8("\u2764\uFE0F");
    const QString code = u8(":e:123e4567-e89b-12d3-a456-426614174000:");
    QString many;
    // Builds exactly kMaxCount emoji. They take 54 UTF-16 units, so accepting this text shows that
    // the limit counts emoji and not units.
    for (int i = 0; i < 27; ++i) {
        many += u8("\U0001F600");
    }
    struct Case {
        QString text;
        std::optional<int> count;
    };
    // The counts ignore white space, even doubled, and take a joined sequence as one. The 28-emoji
    // row is the first count refused, and a text with any other character in it gives none however
    // many emoji it has.
    const Case cases[] = {
        {heart + u8(" ") + heart + u8("  ") + heart, 3},
        {many, 27},
        {many + u8("\U0001F600"), std::nullopt},
        {code + u8(" ") + code.toUpper() + u8("\U0001F525"), 3},
        {u8("\U0001F600 hello"), std::nullopt},
        {QString(), std::nullopt},
        {u8("   "), std::nullopt},
        {u8("\U0001F468\u200D\U0001F469\u200D\U0001F467\u200D\U0001F466"), 1},  // family
        {u8("\U0001F1EB\U0001F1F7"), 1},                                        // flag
        {u8("\U0001F1EB"), std::nullopt},                                       // lone indicator
        {u8("1\uFE0F\u20E3"), 1},                                               // keycap
        {u8("\U0001F44B\U0001F3FD"), 1},                                        // skin tone
        {u8("abc ") + code, std::nullopt},
    };
    for (const Case& c : cases) {
        // Mapping the result to an optional number lets a refused text and a wrong count go
        // through the same comparison. The text is printed on failure to tell the rows apart.
        auto j = JumboEmoji::of(c.text);
        EXPECT_EQ(j ? std::optional<int>(j->count) : std::nullopt, c.count) << c.text.toStdString();
    }
    // The memo answers the same on a second call.
    EXPECT_EQ(JumboEmoji::of(many), JumboEmoji{27});
}

// What shows as emoji, and so is drawn from a colour face: emoji-form pictographs, pictographs asked
// for as emoji, flags, keycaps and whole sequences; text-form symbols and plain text stay text.
TEST(EmojiRuns, EmojiFormsAndSequencesButNotTextForms) {
    struct Case {
        const char* name;
        QString text;
        QList<TextRun> runs;
    };
    // Each run is a start and a length. "hi " takes 3 units and the emoji 2, giving {3, 2}. The
    // family is three two-unit people and two one-unit joiners, so 3 * 2 + 2 = 8. The flag fills
    // units 0 to 3 and the space unit 4, so the three-unit keycap starts at 5, and the bare "2"
    // after it gives no run.
    const Case cases[] = {
        {"plain text", u8("hello, world #1 (c) 100%"), {}},
        {"an emoji between words", u8("hi \U0001F600 there"), {{3, 2}}},
        {"a heart asked for as emoji", u8("love \u2764\uFE0F it"), {{5, 2}}},
        {"a heart left as text", u8("love \u2764 it"), {}},
        {"an emoji asked for as text", u8("\U0001F600\uFE0E"), {}},
        {"copyright as text and as emoji", u8("\u00A9 \u00A9\uFE0F"), {{2, 2}}},
        {"a skin tone stays with its hand", u8("\U0001F44D\U0001F3FD!"), {{0, 4}}},
        {"a text-form hand with a skin tone", u8("\u261D\U0001F3FD"), {{0, 3}}},
        {"a joined family is one", u8("\U0001F468\u200D\U0001F469\u200D\U0001F467 ok"), {{0, 8}}},
        {"a flag and a keycap", u8("\U0001F1EB\U0001F1F7 1\uFE0F\u20E3 2"), {{0, 4}, {5, 3}}},
        {"a star and a smile", u8("\u2B50\u263A\uFE0F"), {{0, 1}, {1, 2}}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(emojiRuns(c.text), c.runs) << c.name;
    }
}

}  // namespace
}  // namespace zt
