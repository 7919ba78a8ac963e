/*
 * Checks how a message is read from JSON, written back, built from a socket payload and copied
 * with changes. Cases on a single key start from the smallest message that can be read and change
 * that one key, so a failure points at it. Cases on whole messages load fixture files, compare the
 * fields read, and send the written JSON through the reader again to show what survives the trip.
 * Times are compared as epoch numbers, which keeps the results independent of the time zone of the
 * machine.
 */
#include "features/chat/data/models/message_model.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>

#include "testing/support/test_support.h"

namespace zt {
namespace {

// A file that cannot be opened fails the test but does not stop it: the unread file yields an
// empty object, and a read of that then throws on its first required key. The first failure, which
// carries the fixture's name, is the one to look at.
QJsonObject fixture(const char* name) {
    QFile f(zt::testing::testDataDir() + QStringLiteral("/data/models/testdata/") + QString::fromUtf8(name));
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << name;
    return QJsonDocument::fromJson(f.readAll()).object();
}

// The five keys a read cannot do without. Empty content is accepted, as text is required but not
// length, and the time 1 counts as seconds, giving 1000 ms.
QJsonObject minimal() {
    return QJsonObject{
        {"message_id", "m"}, {"chat_id", "c"}, {"user_id", "u"}, {"content", ""}, {"created_at", 1}};
}

// Inserting replaces an existing key, so this serves both to spoil a required key and to add an
// optional one. An undefined value removes the key instead, which lets a table hold a "key is
// missing" case.
QJsonObject with(const char* key, const QJsonValue& value) {
    QJsonObject o = minimal();
    o.insert(QString::fromUtf8(key), value);
    return o;
}

TEST(MessageModel, CreatedAtStrictness) {
    struct Case {
        const char* name;
        QJsonValue value;
        std::optional<qint64> ms;  // none: the read fails
    };
    // The first two rows stand on either side of the seconds limit: 10,000,000,000 is still
    // multiplied by 1000, while 10,000,000,001 is kept as it is and lands in April 1970. Negative
    // numbers are below the limit, so they are seconds too: -5 becomes -5000 ms. The 9e18 rows fit
    // in 64 bits and fail on the range of instants; the last two do not fit at all.
    const Case cases[] = {
        {"ten billion is seconds", QJsonValue(qint64(10000000000)), qint64(10000000000000)},
        {"one more is milliseconds", QJsonValue(qint64(10000000001)), qint64(10000000001)},
        {"text of an integer", QJsonValue(QStringLiteral("1700000000")), qint64(1700000000000)},
        {"padded text", QJsonValue(QStringLiteral(" 1700000000 ")), qint64(1700000000000)},
        {"negative seconds", QJsonValue(-5), qint64(-5000)},
        {"null", QJsonValue(QJsonValue::Null), std::nullopt},
        {"empty text", QJsonValue(QString()), std::nullopt},
        {"fraction", QJsonValue(1.5), std::nullopt},
        {"hex text", QJsonValue(QStringLiteral("0x10")), std::nullopt},
        {"truth value", QJsonValue(true), std::nullopt},
        {"huge milliseconds", QJsonValue(qint64(9000000000000000000)), std::nullopt},
        {"huge negative seconds", QJsonValue(qint64(-9000000000000000000)), std::nullopt},
        {"beyond 64 bits", QJsonValue(1e300), std::nullopt},
        {"text beyond 64 bits", QJsonValue(QStringLiteral("99999999999999999999")), std::nullopt},
    };
    for (const Case& c : cases) {
        const QJsonObject json = with("created_at", c.value);
        if (c.ms) {
            EXPECT_EQ(MessageModel::fromJson(json).createdAt.toMSecsSinceEpoch(), *c.ms) << c.name;
        } else {
            // readTime only returns none for these; it is requireTime that turns none into the
            // exception.
            EXPECT_THROW(MessageModel::fromJson(json), JsonTypeError) << c.name;
        }
    }
    // A missing key reads as an undefined value, neither number nor text, so it fails just as null
    // does.
    QJsonObject missing = minimal();
    missing.remove(QStringLiteral("created_at"));
    EXPECT_THROW(MessageModel::fromJson(missing), JsonTypeError);
    // An update time may be absent, but one that is present must be readable: text such as "soon"
    // fails the whole read instead of counting as no update.
    EXPECT_FALSE(MessageModel::fromJson(minimal()).updatedAt.has_value());
    EXPECT_THROW(MessageModel::fromJson(with("updated_at", QStringLiteral("soon"))), JsonTypeError);
}

TEST(MessageModel, TypedKeysFailTheRead) {
    // Null fails for content although empty text passes. The text "true" is not taken for a truth
    // value, nor a number for an id.
    const std::pair<const char*, QJsonValue> bad[] = {
        {"message_id", 5},
        {"content", QJsonValue::Null},
        {"edited", QStringLiteral("true")},
        {"message_type", 3},
        {"character_id", true},
        {"attachments", QJsonObject()},
        {"dice_roll", QStringLiteral("2d6")},
    };
    // Each pair is tried on a fresh minimal message, so no bad key can hide behind another.
    for (const auto& [key, value] : bad) {
        EXPECT_THROW(MessageModel::fromJson(with(key, value)), JsonTypeError) << key;
    }
    // Lenient parts never fail the read.
    const std::pair<const char*, QJsonValue> lenient[] = {
        {"mentions", QStringLiteral("x")},
        {"chat_event", 1},
        {"game", QJsonArray()},
        {"coin_flip", QStringLiteral("heads")},
        {"safety_warning", QStringLiteral("selling")},
        {"all_reactions", 4},
        {"dice_roll", QJsonObject{{"dice", QJsonArray()}}},
    };
    // A dice roll belongs to both tables: a value that is no object fails the read, while an
    // object with an empty list of dice does not.
    for (const auto& [key, value] : lenient) {
        EXPECT_NO_THROW(MessageModel::fromJson(with(key, value))) << key;
    }
}

TEST(MessageModel, TypesAndSafetyWarnings) {
    // Empty text and a missing key both give the in-character type, the same as "IC" itself. The
    // undefined value is the missing case, since inserting it leaves the key out.
    const std::pair<QJsonValue, MessageType> types[] = {
        {QStringLiteral("OOC"), MessageType::ooc},
        {QStringLiteral("Narrator"), MessageType::narrator},
        {QStringLiteral("system"), MessageType::system},
        {QStringLiteral("IC"), MessageType::ic},
        {QString(), MessageType::ic},
        {QJsonValue(QJsonValue::Undefined), MessageType::ic},
    };
    for (const auto& [wire, type] : types) {
        EXPECT_EQ(MessageModel::fromJson(with("message_type", wire)).messageType, type)
            << wire.toString().toStdString();
    }
    // An object whose kind is unknown or missing still yields a warning, the money one, so a new
    // kind does not make the warning vanish. Only a value that is no object gives none.
    EXPECT_EQ(safetyWarningFromJson(QJsonObject{{"kind", "selling"}}), SafetyWarning::selling);
    EXPECT_EQ(safetyWarningFromJson(QJsonObject{{"kind", "weapons"}}), SafetyWarning::money);
    EXPECT_EQ(safetyWarningFromJson(QJsonObject()), SafetyWarning::money);
    EXPECT_EQ(safetyWarningFromJson(QStringLiteral("selling")), std::nullopt);
}

TEST(MessageModel, ReadsTheFullFixtureAndWritesItBack) {
    const MessageModel m = MessageModel::fromJson(fixture("message_full.json"));
    EXPECT_EQ(m.messageType, MessageType::ic);
    EXPECT_EQ(m.updatedAt->toMSecsSinceEpoch(), 1700000100000);
    EXPECT_EQ(m.attachments.size(), 2);
    EXPECT_EQ(m.reactions.value(QStringLiteral("u2")).size(), 2);
    ASSERT_TRUE(m.diceRoll);
    ASSERT_TRUE(m.game);
    ASSERT_TRUE(m.coinFlip);
    EXPECT_EQ(m.coinFlip->label, QStringLiteral("lunch"));
    EXPECT_EQ(m.coinFlip->seed, 7);
    EXPECT_EQ(m.diceRoll->seed, 42);
    EXPECT_EQ(m.diceRoll->label, QStringLiteral("fireball"));
    EXPECT_EQ(m.diceRoll->theme->value(QStringLiteral("name")).toString(), QStringLiteral("Molten"));
    EXPECT_EQ(m.game->players.size(), 1);
    EXPECT_EQ(m.game->dice, (QList<int>{1, 5}));
    EXPECT_EQ(m.game->turnEndsAt->toSecsSinceEpoch(), 1700000120);
    EXPECT_EQ(m.safetyWarning, SafetyWarning::selling);
    EXPECT_EQ(m.mentions.size(), 1);

    const QJsonObject written = m.toJson();
    // Written as milliseconds: 1,700,000,000,000 is above the seconds limit, so the reader takes
    // it back unchanged.
    EXPECT_EQ(written.value(QStringLiteral("created_at")).toInteger(), 1700000000000);
    EXPECT_EQ(written.value(QStringLiteral("game")).toObject(),
              fixture("message_full.json").value(QStringLiteral("game")).toObject());
    EXPECT_FALSE(written.contains(QStringLiteral("deleted")));
    // Only fields the model holds are written, so a key it does not know is lost on the trip.
    EXPECT_FALSE(written.contains(QStringLiteral("unknown_future_key")));
    // The payloads come back equal, the roll's theme snapshot with them.
    const MessageModel back = MessageModel::fromJson(written);
    EXPECT_EQ(back.diceRoll, m.diceRoll);
    EXPECT_EQ(back.diceRoll->theme, m.diceRoll->theme);
    EXPECT_EQ(back.coinFlip, m.coinFlip);
    EXPECT_EQ(back.game, m.game);

    // The copy differs from m in just the two fields that are not written. Reading falls back to
    // not deleted and to sent, which makes the result equal to m again.
    MessageModel deleted = m;
    deleted.deleted = true;
    deleted.status = MessageStatus::failed;
    EXPECT_EQ(MessageModel::fromJson(deleted.toJson()), m);  // deleted and status are not written
}

TEST(MessageModel, WritesAbsentPartsAsTheWireExpects) {
    MessageModel m = MessageModel::fromJson(minimal());
    QJsonObject json = m.toJson();
    // An absent update time is written as an explicit null, whereas the optional parts in the loop
    // below are left out altogether. The reader takes both forms as absent.
    EXPECT_TRUE(json.value(QStringLiteral("updated_at")).isNull());
    EXPECT_TRUE(json.contains(QStringLiteral("updated_at")));
    EXPECT_TRUE(json.value(QStringLiteral("character_id")).isNull());
    EXPECT_EQ(json.value(QStringLiteral("attachments")).toArray().size(), 0);
    for (const char* key : {"all_reactions", "reactions", "mentions", "dice_roll", "chat_event", "game"}) {
        EXPECT_FALSE(json.contains(QString::fromUtf8(key))) << key;
    }

    // A user with an empty list makes the two written forms differ: the full form keeps u1, the
    // one-key form has no key to give and leaves u1 out. For u2 it gives the last key of the list,
    // "b" out of "a", "b".
    m.reactions.insert(QStringLiteral("u1"), {});
    m.reactions.insert(QStringLiteral("u2"), {QStringLiteral("a"), QStringLiteral("b")});
    json = m.toJson();
    EXPECT_TRUE(json.value(QStringLiteral("all_reactions")).toObject().contains(QStringLiteral("u1")));
    EXPECT_EQ(json.value(QStringLiteral("reactions")).toObject(), (QJsonObject{{"u2", "b"}}));
}

TEST(MessageModel, OneBrokenAttachmentDropsOnlyItself) {
    const MessageModel m = MessageModel::fromJson(fixture("message_bad_attachment.json"));
    // Fatal on purpose, since the next lines index the list. The kept attachments close up in
    // their order, so a3 moves to index 1.
    ASSERT_EQ(m.attachments.size(), 2);
    EXPECT_EQ(m.attachments[0].id, QStringLiteral("a1"));
    EXPECT_EQ(m.attachments[1].id, QStringLiteral("a3"));
    EXPECT_EQ(m.createdAt.toMSecsSinceEpoch(), 1700000000000);
}

TEST(MessageModel, CopyWithKeepsWhatIsNotNamed) {
    const MessageModel m = MessageModel::fromJson(fixture("message_full.json"));
    // In copyWith an empty optional means "not named", so passing one cannot clear the reply link.
    const Message failed = m.copyWith({.status = MessageStatus::failed, .replyToMessageId = std::nullopt});
    EXPECT_EQ(failed.status, MessageStatus::failed);
    EXPECT_EQ(failed.replyToMessageId, QStringLiteral("m0"));  // none keeps the link
    // Setting the status back gives m again, which proves that the copy changed nothing else; the
    // inequality below proves that comparison takes the status into account.
    EXPECT_EQ(failed.copyWith({.status = MessageStatus::sent}), m);
    EXPECT_NE(failed, m);
    EXPECT_EQ(MessageModel::fromMessage(failed), failed);
}

// The socket's payload as the transport decodes it (its field names follow the wire keys).
struct FakePayload {
    // The payload template finds these members by name at compile time, so each one it reads must
    // exist here with a fitting type.
    QString messageId = QStringLiteral("m");
    QString chatId = QStringLiteral("c");
    QString userId = QStringLiteral("u");
    QString content = QStringLiteral("hi");
    QString messageType = QStringLiteral("Narrator");
    std::optional<QString> characterId;
    // Epoch seconds whatever the size; the rule that tells seconds from milliseconds is not
    // applied to payloads.
    qint64 createdAt = 1700000000;
    std::optional<qint64> updatedAt;
    bool edited = false;
    bool deleted = false;
    // Not read by the conversion: a payload may carry more fields than the model takes.
    qint64 ttl = 30;
    QList<Attachment> attachments;
    std::optional<QString> replyToMessageId;
    std::optional<QString> triggeredBy;
    std::optional<QString> username;
    std::optional<DiceRoll> diceRoll;
    QList<Mention> mentions;
    std::optional<ChatEvent> chatEvent;
    std::optional<FarkleGame> game;
    std::optional<CoinFlip> coinFlip;
    std::optional<SafetyWarning> safetyWarning;
};

TEST(MessageModel, FromTheSocketPayload) {
    FakePayload p;
    const MessageModel m = MessageModel::fromWebSocketPayload(p);
    EXPECT_EQ(m.createdAt.toMSecsSinceEpoch(), 1700000000000);
    EXPECT_FALSE(m.updatedAt.has_value());
    // The payload has neither a read mark nor reactions, so a message from the socket starts
    // unread and without any.
    EXPECT_FALSE(m.isReadByMe);
    EXPECT_TRUE(m.reactions.isEmpty());
    EXPECT_EQ(m.messageType, MessageType::narrator);
    EXPECT_EQ(m.status, MessageStatus::sent);

    // Payload times are always seconds; a value that would overflow is pinned, never undefined.
    p.createdAt = std::numeric_limits<qint64>::max();
    p.updatedAt = std::numeric_limits<qint64>::min();
    const MessageModel pinned = MessageModel::fromWebSocketPayload(p);
    // The pin is made in whole seconds, at kMaxEpochMs / 1000, so this exact match holds only
    // while kMaxEpochMs is a multiple of 1000.
    EXPECT_EQ(pinned.createdAt.toMSecsSinceEpoch(), wire::kMaxEpochMs);
    EXPECT_EQ(pinned.updatedAt->toMSecsSinceEpoch(), -wire::kMaxEpochMs);
}

}  // namespace
}  // namespace zt
