#pragma once
// The door through which the chat screens' state holders reach messages: service pages joined with
// the local cache, the per-chat sync marks, reaction replays and two realtime views (new messages and
// status changes of the user's own sends). MessagesRepositoryImpl is the implementation; tests give
// their own.
//
//     std::unique_ptr<MessageStream> view = repository.messageStream();
//     QObject::connect(view.get(), &MessageStream::message, holder, [](const Message& m) { … });
//     // destroying the view stops it
//
// Every fetch is written to the cache before it is returned; service failures pass through unchanged
// and nothing is cached then. Cache reads that fail give empty results. UI thread only.

#include <qcoro/qcorotask.h>

#include <QDateTime>
#include <QList>
#include <QMap>
#include <QObject>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

#include "features/chat/domain/attachment.h"
#include "features/chat/domain/message.h"
#include "features/chat/domain/reactions.h"

namespace zt {

// One page of a chat's cached history.
struct MessagePage {
    QList<Message> messages;  // oldest first
    bool more = false;        // older cached messages exist
};

// One page from the service: the messages that could be read, and how many rows the service sent
// (readable or not). Whether a page was the last one is told by `sent`: a row that cannot be read
// still stands for a message the service holds.
struct ServicePage {
    QList<Message> messages;
    int sent = 0;
};

// One message's reactions (and, when the change named them, attachments and safety warning) as a
// reaction replay read them.
struct ReactionChange {
    QString messageId;
    ReactionMap reactions;
    std::optional<QList<Attachment>> attachments;
    std::optional<SafetyWarning> safetyWarning;
};

// A view on the realtime socket's new messages; each is written to the cache (not awaited) and then
// delivered. Ends when destroyed.
class MessageStream : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
Q_SIGNALS:
    void message(const zt::Message& message);
};

// A view on the realtime socket's acknowledgements of the user's sends: an acknowledgement, or an
// echoed new message that carries its temporary id, becomes a sent status. Ends when destroyed.
class MessageStatusStream : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
Q_SIGNALS:
    void update(const zt::MessageStatusUpdate& update);
};

class MessagesRepository {
public:
    virtual ~MessagesRepository() = default;

    // A page from the service; the moments go out as whole epoch seconds.
    virtual QCoro::Task<QList<Message>> getMessages(
        QString chatId, int limit, std::optional<QDateTime> afterTimestamp = std::nullopt,
        std::optional<QDateTime> beforeTimestamp = std::nullopt) = 0;
    // The same page with the count of rows the service sent. A repository whose rows all read may
    // keep this form (the count is then the page's length).
    virtual QCoro::Task<ServicePage> getServicePage(QString chatId, int limit,
                                                    std::optional<QDateTime> afterTimestamp = std::nullopt,
                                                    std::optional<QDateTime> beforeTimestamp = std::nullopt) {
        QList<Message> messages = co_await getMessages(chatId, limit, afterTimestamp, beforeTimestamp);
        const int sent = int(messages.size());
        co_return ServicePage{std::move(messages), sent};
    }
    virtual QCoro::Task<MessagePage> getCachedPage(QString chatId,
                                                   std::optional<QDateTime> before = std::nullopt,
                                                   std::optional<QDateTime> from = std::nullopt,
                                                   std::optional<int> limit = std::nullopt) = 0;
    virtual QCoro::Task<QList<Message>> getCachedMessages(QString chatId) = 0;
    // An empty id list gives an empty list without touching the cache.
    virtual QCoro::Task<QList<Message>> getCachedByIds(QString chatId, QStringList messageIds) = 0;
    virtual QCoro::Task<std::optional<Message>> getMessageById(QString chatId, QString messageId) = 0;
    // From the service, then written whole into the cache; never fails.
    virtual QCoro::Task<QMap<QString, qint64>> getReadReceipts(QString chatId) = 0;
    virtual QCoro::Task<QMap<QString, qint64>> getCachedReadReceipts(QString chatId) = 0;
    virtual QCoro::Task<void> cacheReadReceipt(QString chatId, QString userId, qint64 readAt) = 0;

    virtual QCoro::Task<std::optional<QDateTime>> syncedUpTo(QString chatId) = 0;
    virtual QCoro::Task<void> setSyncedUpTo(QString chatId, QDateTime moment) = 0;
    virtual QCoro::Task<bool> hasFetchedBeginning(QString chatId) = 0;
    // Only ever sets the mark; clearing the chat is the way back.
    virtual QCoro::Task<void> setFetchedBeginning(QString chatId) = 0;
    // The chat's messages, marks and read receipts.
    virtual QCoro::Task<void> clearChatCache(QString chatId) = 0;
    virtual QCoro::Task<void> deleteMessageFromCache(QString chatId, QString messageId) = 0;
    virtual QCoro::Task<void> updateMessageInCache(Message message) = 0;

    // Replays the reaction changes since the last sync (a minute of overlap), at most five pages.
    virtual QCoro::Task<QList<ReactionChange>> syncReactions(QString chatId) = 0;

    virtual std::unique_ptr<MessageStream> messageStream() = 0;
    virtual std::unique_ptr<MessageStatusStream> messageStatusStream() = 0;
};

}  // namespace zt
