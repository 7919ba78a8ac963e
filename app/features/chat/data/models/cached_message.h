#pragma once
// The rows of the local message cache: one CachedMessage per message of a chat, one CachedReadReceipt
// per reader of a chat (tables "CachedMessage" and "CachedReadReceipt", see core/storage/cache_schema).
//
// A cached message is flat: scalar fields are columns, every nested part (attachments, chat event, coin
// flip, dice roll, game, mentions, reactions, safety warning) is JSON text in a column of its own, absent
// when the message has none. Each JSON column reads back on its own: a broken one loses only its part,
// never the message. Times are whole milliseconds since 1970 and read back in local time.
//
// Unlike a plain copy of the service's fields, a row also keeps the message's `deleted` flag and its
// `status`, so that a deleted line stays deleted after a restart and a line that never reached the
// service does not come back looking delivered.

#include <QList>
#include <QMap>
#include <QString>
#include <optional>

#include "features/chat/data/models/message_model.h"

namespace zt::sqlite {
class Statement;
}

namespace zt {

QString messageStatusName(MessageStatus status);
// "sending" and "failed" give those; anything else is sent.
MessageStatus parseMessageStatus(const QString& name);

struct CachedMessage {
    qint64 id = 0;  // the row id; 0 until stored. Row ids follow the order messages were first cached.
    QString messageId;
    QString chatId;
    QString userId;
    QString content;
    QString messageType = QStringLiteral("ic");
    qint64 createdAt = 0;  // ms since 1970
    std::optional<qint64> updatedAt;
    bool edited = false;
    bool deleted = false;
    QString status = QStringLiteral("sent");
    std::optional<QString> characterId;
    bool isReadByMe = false;
    std::optional<QByteArray> attachmentsJson;
    std::optional<QString> replyToMessageId;
    std::optional<QString> triggeredBy;
    std::optional<QString> senderUsername;
    std::optional<QByteArray> diceRollJson;
    std::optional<QByteArray> reactionsJson;
    std::optional<QByteArray> mentionsJson;
    std::optional<QByteArray> chatEventJson;
    std::optional<QByteArray> gameJson;
    std::optional<QByteArray> coinFlipJson;
    std::optional<QByteArray> safetyWarningJson;

    // A new row (id 0) holding the message.
    static CachedMessage fromMessageModel(const Message& message);
    // The message back; never fails (see the file comment).
    MessageModel toMessageModel() const;

    // The JSON column forms (UTF-8) shared with the single-part updates of the message cache: absent for
    // an empty list or map.
    static std::optional<QByteArray> attachmentsToJson(const QList<Attachment>& attachments);
    static std::optional<QByteArray> reactionsToJson(const ReactionMap& reactions);
    static QByteArray safetyWarningJsonOf(SafetyWarning warning);

    // The columns after `id`, in the order bind() and read() use them.
    static const char* const kColumns;
    static constexpr int kColumnCount = 24;
    // Binds the columns to parameters first .. first + 23.
    void bind(sqlite::Statement& statement, int first = 1) const;
    // Reads `id` at column `first`, then the kColumns. A caller whose query selects one chat by exact
    // equality passes that chat's id, which every row then shares instead of decoding its own copy.
    static CachedMessage read(const sqlite::Statement& statement, int first = 0,
                              const QString* knownChatId = nullptr);

    bool operator==(const CachedMessage&) const = default;
};

// User id to read time in ms since 1970, as the service reports it.
using ReadReceiptMap = QMap<QString, qint64>;

struct CachedReadReceipt {
    qint64 id = 0;
    QString chatId;
    QString userId;
    qint64 timestamp = 0;  // ms since 1970

    // One row per entry.
    static QList<CachedReadReceipt> fromMap(const QString& chatId, const ReadReceiptMap& receipts);
    // In row order, so a later row of a user replaces an earlier one.
    static ReadReceiptMap toMap(const QList<CachedReadReceipt>& rows);

    bool operator==(const CachedReadReceipt&) const = default;
};

}  // namespace zt
