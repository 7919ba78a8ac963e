/*
 * Covers participant parsing, the merge with former members, the AI character limit and the
 * character model's JSON round trip. Inputs are JSON literals or structs, partly built by two
 * small helpers, and parser failures are expected as JsonTypeError. The tests share no changing
 * state, so their order doesn't matter.
 */
#include "features/chat/domain/chat_participant.h"

#include <gtest/gtest.h>

#include <QJsonDocument>

#include "features/chat/data/models/chat_character_model.h"
#include "features/chat/domain/json_values.h"

namespace zt {
namespace {

// Text that doesn't parse becomes an empty object here, so a typo in a literal shows up as missing
// keys.
QJsonObject parse(const char* json) {
    return QJsonDocument::fromJson(QByteArray(json)).object();
}

// The upper-case name lets a test see that the name was carried over along with the id.
ChatParticipant member(const char* id) {
    ChatParticipant p;
    p.userId = QString::fromUtf8(id);
    p.username = QString::fromUtf8(id).toUpper();
    return p;
}

TEST(ChatParticipant, NamesAndDefaults) {
    const ChatParticipant mira =
        ChatParticipant::fromJson(parse(R"({"user_id":"u1","username":"  ","name":"Mira"})"));
    EXPECT_EQ(mira.username, QStringLiteral("Mira"));
    EXPECT_EQ(mira.role, QStringLiteral("participant"));
    EXPECT_EQ(mira.joinedAt, 0);
    EXPECT_TRUE(mira.isActive);

    // A username that is just a UUID counts as a user id and, with no "name" to fall back on, ends
    // up empty.
    const ChatParticipant raw = ChatParticipant::fromJson(
        parse(R"({"user_id":"u1","username":"123e4567-e89b-12d3-a456-426614174000","is_active":false})"));
    EXPECT_EQ(raw.username, QString());
    EXPECT_FALSE(raw.isActive);

    // A missing required key, then text where a number and a flag belong: neither text is
    // converted silently.
    EXPECT_THROW(ChatParticipant::fromJson(parse(R"({"username":"x"})")), JsonTypeError);
    EXPECT_THROW(ChatParticipant::fromJson(parse(R"({"user_id":"u1","joined_at":"5"})")), JsonTypeError);
    EXPECT_THROW(ChatParticipant::fromJson(parse(R"({"user_id":"u1","is_active":"no"})")), JsonTypeError);

    // Sets both optionals, because toJson leaves out absent ones and the round trip would not
    // exercise them.
    ChatParticipant full = member("u9");
    full.profilePicture = QStringLiteral("https://p/u9.png");
    full.aiContext = QStringLiteral("plays a bard");
    full.joinedAt = 1700000000;
    EXPECT_EQ(ChatParticipant::fromJson(full.toJson()), full);
}

TEST(ChatParticipant, MergeKeepsFormerMembersInactive) {
    const auto merged = ChatParticipant::mergeForAttribution({member("a"), member("b")},
                                                             {member("b"), member("c"), member("c")});
    // The current a and b stay, the former b is dropped, and c appears twice because former
    // entries are not compared with one another.
    ASSERT_EQ(merged.size(), 4);
    EXPECT_EQ(merged[0].userId, QStringLiteral("a"));
    EXPECT_TRUE(merged[1].isActive);
    EXPECT_EQ(merged[2].userId, QStringLiteral("c"));
    EXPECT_FALSE(merged[2].isActive);
    EXPECT_FALSE(merged[3].isActive);
    EXPECT_EQ(merged[3].username, QStringLiteral("C"));
}

TEST(AiCharactersFull, RecognisesTheLimit) {
    const QByteArray body = R"({"error":"You reached the max of 20 AI characters per chat, sorry"})";
    EXPECT_TRUE(AiCharactersFull::isIn(400, body));
    EXPECT_FALSE(AiCharactersFull::isIn(409, body));
    // The phrase alone isn't enough: the body must be a JSON object.
    EXPECT_FALSE(AiCharactersFull::isIn(400, "<html>AI characters per chat</html>"));

    QList<ChatCharacter> characters;
    for (int i = 0; i < 19; ++i) {
        characters.append(ChatCharacter{QString::number(i), QStringLiteral("o"), false, {}, true, {}});
    }
    // Brings the list to 24 characters, of which 19 are played by the AI, so counting them all
    // would wrongly report the limit.
    for (int i = 0; i < 5; ++i) {
        characters.append(
            ChatCharacter{QStringLiteral("h%1").arg(i), QStringLiteral("o"), false, {}, false, {}});
    }
    EXPECT_FALSE(AiCharactersFull::reached(characters));
    characters.append(ChatCharacter{QStringLiteral("x"), QStringLiteral("o"), false, {}, true, {}});
    EXPECT_TRUE(AiCharactersFull::reached(characters));
}

TEST(ChatCharacterModel, ReadsSecondsAndWritesThemBack) {
    const ChatCharacterModel c = ChatCharacterModel::fromJson(parse(
        R"({"character_id":"c1","owner_id":"u1","added_at":1700000000,"is_ai":true,"ai_prompt":"be kind"})"));
    EXPECT_EQ(c.addedAt.toMSecsSinceEpoch(), 1700000000000);
    EXPECT_FALSE(c.isPublic);
    EXPECT_EQ(ChatCharacterModel::fromJson(c.toJson()), c);
    EXPECT_THROW(ChatCharacterModel::fromJson(parse(R"({"character_id":"c1","owner_id":"u1"})")),
                 JsonTypeError);
    // As seconds, 9e18 still fits a signed 64-bit integer, but a thousand times that in
    // milliseconds does not.
    EXPECT_THROW(
        ChatCharacterModel::fromJson(parse(R"({"character_id":"c1","owner_id":"u1","added_at":9e18})")),
        JsonTypeError);

    const ChatCharacter edited = c.copyWith({.isPublic = true, .aiPrompt = std::nullopt});
    EXPECT_TRUE(edited.isPublic);
    EXPECT_EQ(edited.aiPrompt, QStringLiteral("be kind"));  // none keeps the prompt
}

}  // namespace
}  // namespace zt
