#include "features/chat/domain/message_text.h"

#include <gtest/gtest.h>

namespace zt {
namespace {

QString u8(const char* s) {
    return QString::fromUtf8(s);
}

TEST(SplitLinks, LabelledAndBareLinks) {
    const auto docs = splitLinks(u8("see [Docs](https://docs.example.com/a_(b)) now"));
    ASSERT_EQ(docs.size(), 3);
    EXPECT_EQ(docs[1].text, u8("Docs"));
    EXPECT_EQ(docs[1].link->toString(), u8("https://docs.example.com/a_(b)"));
    EXPECT_EQ(docs[2].text, u8(" now"));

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

    EXPECT_EQ(splitLinks(u8("mail@www.example.org")).size(), 1);
    EXPECT_EQ(splitLinks(u8("xhttps://example.org")).size(), 1);
    EXPECT_TRUE(splitLinks(QString()).isEmpty());

    // A label of 301 characters is no labelled link; its address is still found bare.
    const QString longLabel =
        QLatin1Char('[') + QString(301, QLatin1Char('a')) + u8("](https://example.com)");
    const auto pieces = splitLinks(longLabel);
    ASSERT_EQ(pieces.size(), 3);
    EXPECT_EQ(pieces[1].text, u8("https://example.com"));
    EXPECT_EQ(withoutLinkMarks(u8("read [the docs](https://example.com/d) first")),
              u8("read the docs first"));
}

TEST(SplitActions, UnderscoresAroundWords) {
    EXPECT_EQ(splitActions(u8("snake_case_words")), QList<ActionPiece>({{false, u8("snake_case_words")}}));
    EXPECT_EQ(splitActions(u8("_waves_")), QList<ActionPiece>({{true, u8("waves")}}));
    EXPECT_EQ(splitActions(u8("hi _waves slowly_ there")),
              QList<ActionPiece>({{false, u8("hi ")}, {true, u8("waves slowly")}, {false, u8(" there")}}));
    EXPECT_EQ(splitActions(u8("_ nope_")), QList<ActionPiece>({{false, u8("_ nope_")}}));
    EXPECT_EQ(withoutActionMarks(u8("she _smiles_.")), u8("she smiles."));
}

TEST(JumboEmoji, Counts) {
    const QString heart = u8("\u2764\uFE0F");
    const QString code = u8(":e:123e4567-e89b-12d3-a456-426614174000:");
    QString many;
    for (int i = 0; i < 27; ++i) {
        many += u8("\U0001F600");
    }
    struct Case {
        QString text;
        std::optional<int> count;
    };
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
        auto j = JumboEmoji::of(c.text);
        EXPECT_EQ(j ? std::optional<int>(j->count) : std::nullopt, c.count) << c.text.toStdString();
    }
    // The memo answers the same on a second call.
    EXPECT_EQ(JumboEmoji::of(many), JumboEmoji{27});
}

}  // namespace
}  // namespace zt
