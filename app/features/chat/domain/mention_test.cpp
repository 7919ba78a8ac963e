/*
 * Tests the reading, matching and cutting of mentions with small hand-made lists and texts. The
 * non-ASCII texts go through fromUtf8, since those cases depend on surrogate pairs and combining
 * marks arriving intact.
 */
#include "features/chat/domain/mention.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>

namespace zt {
namespace {

// Input that is not a JSON array, broken JSON included, gives an empty array, so a typo in a
// literal shows up as missing entries rather than as a parse error.
QJsonValue parse(const char* json) {
    return QJsonDocument::fromJson(QByteArray(json)).array();
}

Mention user(const char* id, const char* name, std::optional<QString> player = std::nullopt) {
    return Mention{MentionKind::user, QString::fromUtf8(id), QString::fromUtf8(name), player};
}

TEST(Mentions, ReadingSkipsBadRepeatsAndStopsAtTwenty) {
    QJsonArray many;
    // All 25 share one name but differ in id, so only the limit can shorten the list.
    for (int i = 0; i < 25; ++i) {
        many.append(QJsonObject{{"kind", "user"}, {"id", QString::number(i)}, {"name", "n"}});
    }
    EXPECT_EQ(mentionsFromJson(many).size(), 20);

    // Two of the eight entries survive. The second shares its id with the first but not its kind;
    // the others fail by a repeated kind and id, a blank name, an unknown kind, an empty id, or
    // not being objects.
    const auto read = mentionsFromJson(parse(R"([
        {"kind":"user","id":"x","name":"Ann"},
        {"kind":"character","id":"x","name":"Ann","user_id":""},
        {"kind":"user","id":"x","name":"Other"},
        {"kind":"user","id":"y","name":"   "},
        {"kind":"group","id":"z","name":"All"},
        {"kind":"user","id":"","name":"Nobody"},
        "text", 3
    ])"));
    ASSERT_EQ(read.size(), 2);
    EXPECT_EQ(read[0].name, QStringLiteral("Ann"));
    EXPECT_EQ(read[1].kind, MentionKind::character);
    EXPECT_FALSE(read[1].userId.has_value());
    EXPECT_TRUE(mentionsFromJson(QJsonValue(QStringLiteral("x"))).isEmpty());

    // With a player set, the round trip covers the optional "user_id" key as well.
    Mention played = read[1];
    played.userId = QStringLiteral("p1");
    EXPECT_EQ(Mention::tryFromJson(played.toJson()), played);
}

TEST(Mentions, TokenMustStandAsAWholeWord) {
    const Mention ann = user("u1", "Ann");
    struct Case {
        const char* text;
        bool found;
    };
    const Case cases[] = {
        {"hi @Ann!", true},
        {"@Ann", true},
        {"hi @Anna", false},
        {"x@Ann", false},
        {"_@Ann", false},
        {"(@Ann)", true},
        {"@Ann\u0301", false},      // a combining mark continues the
                                    // word
        {"\U0001D400@Ann", false},  // a letter outside the basic plane counts as one letter
        {"\U0001F600@Ann", true},   // an emoji is not a word character
        {"@Anna and @Ann", true},   // the second occurrence counts
    };
    for (const Case& c : cases) {
        EXPECT_EQ(mentionsIn(QString::fromUtf8(c.text), {ann}).size() == 1, c.found) << c.text;
    }
    EXPECT_TRUE(startsMention(QStringLiteral("@"), 0));
    EXPECT_FALSE(startsMention(QStringLiteral("a@"), 1));
    // U+1D400 takes two UTF-16 units, so position 2 is right after the whole letter.
    EXPECT_FALSE(startsMention(QString::fromUtf8("\U0001D400@"), 2));
    EXPECT_TRUE(startsMention(QStringLiteral("a @"), 2));
}

TEST(Mentions, SplitPrefersTheLongerToken) {
    const Mention ann = user("u1", "Ann");
    const Mention annLee = user("u2", "Ann Lee");
    // The shorter name comes first in the list, so the result shows that length and not list order
    // decides.
    const auto pieces = splitMentions(QStringLiteral("@Ann Lee and @Ann"), {ann, annLee});
    ASSERT_EQ(pieces.size(), 3);
    EXPECT_EQ(pieces[0], (MentionPiece{annLee, QStringLiteral("@Ann Lee")}));
    EXPECT_EQ(pieces[1], (MentionPiece{std::nullopt, QStringLiteral(" and ")}));
    EXPECT_EQ(pieces[2], (MentionPiece{ann, QStringLiteral("@Ann")}));

    EXPECT_EQ(splitMentions(QStringLiteral("no at sign"), {ann}).size(), 1);
    // Here the "@" passes the early check, and the text comes back whole because no token matches
    // as a whole word.
    EXPECT_EQ(splitMentions(QStringLiteral("@Anna"), {ann}),
              QList<MentionPiece>({{std::nullopt, QStringLiteral("@Anna")}}));
}

TEST(Mentions, WhoIsMentioned) {
    const Mention character{MentionKind::character, QStringLiteral("c1"), QStringLiteral("Rook"),
                            QStringLiteral("me")};
    // A user mention can match by its player too, although its own id is a different one.
    const Mention otherUserPlayedByMe{MentionKind::user, QStringLiteral("u7"), QStringLiteral("Sam"),
                                      QStringLiteral("me")};
    EXPECT_FALSE(user("me", "Me").isFor(QString()));
    EXPECT_FALSE(user("me", "Me").isFor(std::nullopt));
    EXPECT_TRUE(user("me", "Me").isFor(QStringLiteral("me")));
    EXPECT_TRUE(character.isFor(QStringLiteral("me")));
    EXPECT_TRUE(otherUserPlayedByMe.isFor(QStringLiteral("me")));
    EXPECT_FALSE(user("u7", "Sam").isFor(QStringLiteral("me")));

    EXPECT_TRUE(
        mentionsMe(QStringLiteral("me"), {character}, QStringLiteral("u2"), QStringLiteral("hey @Rook")));
    // The same line, but written by "me".
    EXPECT_FALSE(
        mentionsMe(QStringLiteral("me"), {character}, QStringLiteral("me"), QStringLiteral("hey @Rook")));
    EXPECT_FALSE(
        mentionsMe(QStringLiteral("me"), {character}, QStringLiteral("u2"), QStringLiteral("hey @Rooks")));
    EXPECT_FALSE(mentionsMe(std::nullopt, {character}, QStringLiteral("u2"), QStringLiteral("hey @Rook")));
}

}  // namespace
}  // namespace zt
