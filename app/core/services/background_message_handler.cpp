/*
 * Copies one pushed chat message into the SQLite cache and raises the message count of its chat.
 * The coroutine only finds the database path; the synchronous overload does the work. That one
 * filters the payload, brings the timestamp to milliseconds, and only then opens a connection. A
 * message whose id is already cached ends the handler before either write, so it is not counted a
 * second time. Exceptions derived from std::exception are logged and go no further than these two
 * functions.
 */
#include "core/services/background_message_handler.h"

#include <QDateTime>
#include <QDir>
#include <QJsonDocument>
#include <QLoggingCategory>
#include <cmath>

#include "core/storage/cache_schema.h"
#include "core/storage/local_stores.h"
#include "features/chat/domain/message.h"
#include "libs/async/clock.h"
#include "libs/sqlite/database.h"
#include "libs/sqlite/statement.h"

namespace zt {

Q_LOGGING_CATEGORY(lcBackgroundPush, "zt.notifications.background")

QCoro::Task<void> firebaseMessagingBackgroundHandler(PushMessage message) {
    // The overload catches its own exceptions, so this block is chiefly for a failure to find the
    // directory. `message` is taken by value and therefore stays alive across the co_await.
    try {
        const QString directory = co_await sqliteDirectory();
        firebaseMessagingBackgroundHandler(message, QDir(directory).filePath(kDatabaseFileName.toString()));
    } catch (const std::exception& error) {
        qCWarning(lcBackgroundPush).noquote() << "❌ Error handling background message:" << error.what();
    }
}

void firebaseMessagingBackgroundHandler(const PushMessage& message, const QString& databasePath) {
    const QJsonObject& data = message.data;
    qCInfo(lcBackgroundPush).noquote()
        << "🔔 Background message received:" << message.messageId.value_or(QStringLiteral("null"));
    qCInfo(lcBackgroundPush).noquote() << "  Data:" << QJsonDocument(data).toJson(QJsonDocument::Compact);
    try {
        const std::optional<QString> chatId = pushText(data, QStringLiteral("chat_id"));
        const std::optional<QString> messageId = pushText(data, QStringLiteral("message_id"));
        const std::optional<QString> senderId = pushText(data, QStringLiteral("sender_id"));
        const std::optional<QString> content = pushText(data, QStringLiteral("content"));
        const std::optional<QString> type = pushText(data, QStringLiteral("type"));
        // An empty optional compares unequal to both names, so a push without a type goes on as a
        // chat message.
        if (type == QLatin1String("gameturn") || type == QLatin1String("reaction")) {
            return;
        }
        // Both ids are required whatever else is present: messageId drives the duplicate check and
        // chatId selects the row to update.
        if (!chatId || !messageId) {
            qCWarning(lcBackgroundPush) << "⚠️ Background message missing chat_id or message_id";
            return;
        }
        const MessageType messageType = parseMessageType(pushText(data, QStringLiteral("msg_type")));
        // System messages are neither cached nor counted, and the database is not opened for them.
        if (messageType == MessageType::system) {
            return;
        }
        std::optional<qint64> createdAt;
        const QJsonValue created = data.value(QStringLiteral("created_at"));
        // Accepts whole numbers only, and below 9e15 in magnitude, where a double still holds each
        // integer exactly and the cast loses nothing. 1700000000.5 is ignored; the string
        // "1700000000" is accepted by the branch below.
        if (created.isDouble() && created.toDouble() == std::trunc(created.toDouble()) &&
            std::fabs(created.toDouble()) < 9e15) {
            createdAt = static_cast<qint64>(created.toDouble());
        } else if (created.isString()) {
            bool ok = false;
            const qint64 parsed = created.toString().toLongLong(&ok);
            if (ok) {
                createdAt = parsed;
            }
        }
        // A value up to 10^10 is seconds; beyond what milliseconds can hold it is left out.
        std::optional<qint64> createdMs;
        if (createdAt) {
            qint64 ms = *createdAt;
            // 1'700'000'000 becomes 1'700'000'000'000, while 1'700'000'000'000 is above the limit
            // and stays as it is. Only a hugely negative value, which can come from a string,
            // overflows here; createdMs then stays empty.
            if (*createdAt <= 10'000'000'000LL && __builtin_mul_overflow(*createdAt, qint64(1000), &ms)) {
                createdAt.reset();
            } else {
                createdMs = ms;
            }
        }

        // The connection belongs to this call and closes on every way out. The layout step comes
        // before the first prepare() because the statements below need the CachedMessage and
        // CachedChat tables.
        std::unique_ptr<sqlite::Database> db = sqlite::Database::open(databasePath);
        cache_schema::ensureLayout(*db);
        {
            // The enclosing block destroys this SELECT statement before the write transactions
            // begin.
            auto exists = db->prepare("SELECT 1 FROM CachedMessage WHERE messageId = ?1");
            exists.bind(1, *messageId);
            if (exists.next()) {
                qCInfo(lcBackgroundPush).noquote() << "📥 Message" << *messageId << "already cached, skipping";
                return;
            }
        }
        // Without a sender, content or usable time no message row is written, but the chat is
        // still counted below. A new row starts as unedited and unread.
        if (senderId && content && createdMs) {
            sqlite::inTransaction(*db, [&] {
                auto insert = db->prepare(
                    "INSERT INTO CachedMessage(messageId, chatId, userId, content, messageType, createdAt, "
                    "edited, characterId, isReadByMe) VALUES (?1, ?2, ?3, ?4, ?5, ?6, 0, ?7, 0)");
                insert.bind(1, *messageId)
                    .bind(2, *chatId)
                    .bind(3, *senderId)
                    .bind(4, *content)
                    .bind(5, messageTypeName(messageType))
                    .bind(6, *createdMs)
                    .bind(7, pushText(data, QStringLiteral("character_id")));
                insert.run();
            });
            qCInfo(lcBackgroundPush).noquote() << "📥 Cached background message:" << *messageId;
        }
        sqlite::inTransaction(*db, [&] {
            // COALESCE keeps the stored time when the push had no usable one, whereas lastMessage
            // is replaced in every case. A chat with no cached row matches nothing, and none is
            // created for it.
            auto update = db->prepare(
                "UPDATE CachedChat SET messageCount = messageCount + 1, lastMessage = ?2, "
                "lastMessageAtMs = COALESCE(?3, lastMessageAtMs), cachedAtMs = ?4 WHERE chatId = ?1");
            update.bind(1, *chatId)
                .bind(2, content)
                .bind(3, createdMs)
                .bind(4, async::defaultClock().nowMs());
            update.run();
        });
        qCInfo(lcBackgroundPush).noquote() << "📊 Incremented message count for chat" << *chatId;
    } catch (const std::exception& error) {
        qCWarning(lcBackgroundPush).noquote() << "❌ Error handling background message:" << error.what();
    }
}

}  // namespace zt
