/*
 * Turns messages and read receipts into cache rows and back. fromMessageModel() writes scalars to
 * fields and each nested part to its own JSON bytes, and bind() passes them to a statement; read()
 * takes a row from a result, leaving the JSON undecoded until toMessageModel() parses it part by
 * part. Parts that are absent or unreadable leave the message's default in place. kColumns, bind()
 * and read() depend on the same column order, and the status words written here have to match
 * those parsed here.
 */
#include "features/chat/data/models/cached_message.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>

#include "core/storage/cache_log.h"
#include "features/chat/data/models/cache_json.h"
#include "features/chat/data/models/cached_time.h"
#include "libs/sqlite/statement.h"

namespace zt {

// These words are what the status column holds, so changing one makes rows stored with the old
// word read as sent.
QString messageStatusName(MessageStatus status) {
    switch (status) {
        case MessageStatus::sending:
            return QStringLiteral("sending");
        case MessageStatus::failed:
            return QStringLiteral("failed");
        case MessageStatus::sent:
            // Leaves the switch for the return below it, which also gives a value outside the enum
            // a name. With no default label, a compiler can warn about an enumerator that is not
            // handled.
            break;
    }
    return QStringLiteral("sent");
}

MessageStatus parseMessageStatus(const QString& name) {
    if (name == QLatin1String("sending")) {
        return MessageStatus::sending;
    }
    if (name == QLatin1String("failed")) {
        return MessageStatus::failed;
    }
    return MessageStatus::sent;
}

// The row id is left out because bind() does not write it. read() expects it in front, so
// messageId is bound at i and read at c + 1.
const char* const CachedMessage::kColumns =
    "messageId, chatId, userId, content, messageType, createdAt, updatedAt, edited, deleted, status, "
    "characterId, isReadByMe, attachmentsJson, replyToMessageId, triggeredBy, senderUsername, diceRollJson, "
    "reactionsJson, mentionsJson, chatEventJson, gameJson, coinFlipJson, safetyWarningJson";

// An empty list gives no column at all. decode() passes over an absent column quietly, and the
// message then keeps its default empty list.
std::optional<QByteArray> CachedMessage::attachmentsToJson(const QList<Attachment>& attachments) {
    if (attachments.isEmpty()) {
        return std::nullopt;
    }
    QJsonArray array;
    for (const Attachment& a : attachments) {
        array.append(a.toJson());
    }
    return cache_json::bytes(array);
}

std::optional<QByteArray> CachedMessage::reactionsToJson(const ReactionMap& reactions) {
    if (reactions.isEmpty()) {
        return std::nullopt;
    }
    // The zt:: is needed: inside the class the bare name finds this static member and hides the
    // free function that builds the JSON.
    return cache_json::bytes(zt::reactionsToJson(reactions));
}

// Not optional, unlike the two above, because the caller already holds a warning.
QByteArray CachedMessage::safetyWarningJsonOf(SafetyWarning warning) {
    return cache_json::bytes(safetyWarningToJson(warning));
}

// The sender's name, the type and the status are all stored as text, and a nested part the message
// lacks leaves its column absent.
CachedMessage CachedMessage::fromMessageModel(const Message& m) {
    CachedMessage row;
    row.attachmentsJson = attachmentsToJson(m.attachments);
    row.messageId = m.messageId;
    row.chatId = m.chatId;
    row.userId = m.userId;
    row.content = m.content;
    row.messageType = messageTypeName(m.messageType);
    row.createdAt = m.createdAt.isValid() ? cachedEpochMs(m.createdAt) : 0;
    // An invalid time is treated like a missing one and the column stays absent, while createdAt,
    // which is not optional, becomes 0.
    if (m.updatedAt && m.updatedAt->isValid()) {
        row.updatedAt = cachedEpochMs(*m.updatedAt);
    }
    row.edited = m.edited;
    row.deleted = m.deleted;
    row.status = messageStatusName(m.status);
    row.characterId = m.characterId;
    row.isReadByMe = m.isReadByMe;
    row.replyToMessageId = m.replyToMessageId;
    row.triggeredBy = m.triggeredBy;
    row.senderUsername = m.username;
    if (m.diceRoll) {
        row.diceRollJson = cache_json::bytes(m.diceRoll->toJson());
    }
    row.reactionsJson = reactionsToJson(m.reactions);
    // Without mentions the column stays absent, as for attachments and reactions, so no text of an
    // empty array is stored.
    if (!m.mentions.isEmpty()) {
        QJsonArray array;
        for (const Mention& mention : m.mentions) {
            array.append(mention.toJson());
        }
        row.mentionsJson = cache_json::bytes(array);
    }
    if (m.chatEvent) {
        row.chatEventJson = cache_json::bytes(m.chatEvent->toJson());
    }
    if (m.game) {
        // The object the game was read from, kept as it came.
        row.gameJson = cache_json::bytes(m.game->toJson());
    }
    if (m.coinFlip) {
        row.coinFlipJson = cache_json::bytes(m.coinFlip->toJson());
    }
    if (m.safetyWarning) {
        row.safetyWarningJson = safetyWarningJsonOf(*m.safetyWarning);
    }
    return row;
}

// Each JSON column is decoded in its own step, so a failure in one cannot disturb a part read
// before or after it.
MessageModel CachedMessage::toMessageModel() const {
    MessageModel m;
    m.messageId = messageId;
    m.chatId = chatId;
    m.userId = userId;
    m.content = content;
    m.messageType = parseMessageType(messageType);
    m.createdAt = cachedInstant(createdAt);
    if (updatedAt) {
        m.updatedAt = cachedInstantOrNone(*updatedAt);
    }
    m.edited = edited;
    m.deleted = deleted;
    m.status = parseMessageStatus(status);
    m.characterId = characterId;
    m.isReadByMe = isReadByMe;
    m.replyToMessageId = replyToMessageId;
    m.triggeredBy = triggeredBy;
    m.username = senderUsername;

    using cache_json::decode;
    if (auto v = decode(diceRollJson, "Error deserializing dice roll from cache: ")) {
        // decode() also lets arrays through, so valid JSON of the wrong shape is caught and logged
        // here.
        if (v->isObject()) {
            m.diceRoll = DiceRoll::tryFromJson(*v);
        } else {
            qCDebug(lcCache) << "Error deserializing dice roll from cache: not an object";
        }
    }
    if (auto v = decode(attachmentsJson, "Error deserializing attachments from cache: ")) {
        // All or nothing: one unreadable element keeps the whole list empty.
        try {
            if (!v->isArray()) {
                throw JsonTypeError(QStringLiteral("not a list"));
            }
            // Elements gather in a local list that is moved into the message only after the last
            // one has been read. If the second of three fails, the first is dropped with it.
            QList<Attachment> attachments;
            for (const QJsonValue& element : v->toArray()) {
                if (!element.isObject()) {
                    throw JsonTypeError(QStringLiteral("an element is not an object"));
                }
                attachments.append(Attachment::fromJson(element.toObject()));
            }
            m.attachments = std::move(attachments);
        } catch (const std::exception& e) {
            qCDebug(lcCache) << "Error deserializing attachments from cache: " << e.what();
        }
    }
    if (auto v = decode(reactionsJson, "Error deserializing reactions from cache: ")) {
        m.reactions = reactionsFromJson(*v);
    }
    if (auto v = decode(mentionsJson, "Error deserializing mentions from cache: ")) {
        m.mentions = mentionsFromJson(*v);
    }
    if (auto v = decode(chatEventJson, "Error deserializing a chat line from cache: ")) {
        m.chatEvent = ChatEvent::tryFromJson(*v);
    }
    if (auto v = decode(gameJson, "Error deserializing a game from cache: ")) {
        m.game = FarkleGame::tryFromJson(*v);
    }
    if (auto v = decode(coinFlipJson, "Error deserializing a coin flip from cache: ")) {
        m.coinFlip = CoinFlip::tryFromJson(*v);
    }
    if (auto v = decode(safetyWarningJson, "Error deserializing a safety warning from cache: ")) {
        m.safetyWarning = safetyWarningFromJson(*v);
    }
    return m;
}

// The offsets follow kColumns name by name, so a column added in the middle means renumbering all
// later lines here and in read().
void CachedMessage::bind(sqlite::Statement& q, int i) const {
    q.bind(i, messageId);
    q.bind(i + 1, chatId);
    q.bind(i + 2, userId);
    q.bind(i + 3, content);
    q.bind(i + 4, messageType);
    q.bind(i + 5, createdAt);
    q.bind(i + 6, updatedAt);
    q.bind(i + 7, edited);
    q.bind(i + 8, deleted);
    q.bind(i + 9, status);
    q.bind(i + 10, characterId);
    q.bind(i + 11, isReadByMe);
    q.bind(i + 12, attachmentsJson);
    q.bind(i + 13, replyToMessageId);
    q.bind(i + 14, triggeredBy);
    q.bind(i + 15, senderUsername);
    q.bind(i + 16, diceRollJson);
    q.bind(i + 17, reactionsJson);
    q.bind(i + 18, mentionsJson);
    q.bind(i + 19, chatEventJson);
    q.bind(i + 20, gameJson);
    q.bind(i + 21, coinFlipJson);
    q.bind(i + 22, safetyWarningJson);
}

namespace {

// The stored names this build writes come back as shared constants, so most rows allocate nothing
// for them.
QString storedType(QByteArrayView stored) {
    // The comparison works on the raw bytes, so a QString is built from them only when no known
    // name matches.
    if (stored == "ic") {
        return QStringLiteral("ic");
    }
    if (stored == "ooc") {
        return QStringLiteral("ooc");
    }
    if (stored == "narrator") {
        return QStringLiteral("narrator");
    }
    if (stored == "system") {
        return QStringLiteral("system");
    }
    // An unknown name is kept as it is stored and not replaced, so binding the row again writes
    // the same text.
    return QString::fromUtf8(stored);
}

// Unknown words survive in the row here as well; they become sent only when toMessageModel()
// parses them.
QString storedStatus(QByteArrayView stored) {
    if (stored == "sent") {
        return QStringLiteral("sent");
    }
    if (stored == "sending") {
        return QStringLiteral("sending");
    }
    if (stored == "failed") {
        return QStringLiteral("failed");
    }
    return QString::fromUtf8(stored);
}

}  // namespace

CachedMessage CachedMessage::read(const sqlite::Statement& q, int c, const QString* knownChatId) {
    CachedMessage row;
    row.id = q.int64(c);
    row.messageId = q.text(c + 1);
    // The chat id column has to be selected even when the id is already known, because the later
    // offsets count it.
    row.chatId = knownChatId ? *knownChatId : q.text(c + 2);
    row.userId = q.text(c + 3);
    row.content = q.text(c + 4);
    // The view is used up within the call: storedType() returns a QString, so the row keeps no
    // reference to the statement's bytes.
    row.messageType = storedType(q.utf8View(c + 5));
    row.createdAt = q.int64(c + 6);
    row.updatedAt = q.optInt64(c + 7);
    row.edited = q.boolean(c + 8);
    row.deleted = q.boolean(c + 9);
    row.status = storedStatus(q.utf8View(c + 10));
    row.characterId = q.optText(c + 11);
    row.isReadByMe = q.boolean(c + 12);
    // JSON columns are fetched as bytes and not checked here, so a broken one shows up only in
    // toMessageModel().
    row.attachmentsJson = q.optUtf8(c + 13);
    row.replyToMessageId = q.optText(c + 14);
    row.triggeredBy = q.optText(c + 15);
    row.senderUsername = q.optText(c + 16);
    row.diceRollJson = q.optUtf8(c + 17);
    row.reactionsJson = q.optUtf8(c + 18);
    row.mentionsJson = q.optUtf8(c + 19);
    row.chatEventJson = q.optUtf8(c + 20);
    row.gameJson = q.optUtf8(c + 21);
    row.coinFlipJson = q.optUtf8(c + 22);
    row.safetyWarningJson = q.optUtf8(c + 23);
    return row;
}

// QMap iterates by key, so the rows come out ordered by user id. Their row id is 0.
QList<CachedReadReceipt> CachedReadReceipt::fromMap(const QString& chatId, const ReadReceiptMap& receipts) {
    QList<CachedReadReceipt> rows;
    rows.reserve(receipts.size());
    for (auto it = receipts.cbegin(); it != receipts.cend(); ++it) {
        rows.append(CachedReadReceipt{0, chatId, it.key(), it.value()});
    }
    return rows;
}

// The chat id is dropped, so rows of different chats would merge by user; pass the rows of one
// chat. The later row wins even with an older time: u1 at 100 followed by u1 at 50 gives 50.
ReadReceiptMap CachedReadReceipt::toMap(const QList<CachedReadReceipt>& rows) {
    ReadReceiptMap map;
    for (const CachedReadReceipt& row : rows) {
        map.insert(row.userId, row.timestamp);
    }
    return map;
}

}  // namespace zt
