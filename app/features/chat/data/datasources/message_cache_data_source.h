#pragma once
// The gateway to the cached messages and read receipts of every chat, and to the per-chat sync markers
// (see sync_markers.h). The service locator hands it out under this interface.
//
// Every operation runs on the UI thread. Reads and writes of rows never fail: they log the failure and
// answer an empty or neutral result (a failed write leaves none of its rows written). The marker
// operations let failures of the preferences store through.
//
// Temporary ids: a message whose id begins "temp_" has not reached the service yet. It is cached with
// its status (sending or failed); once it reads as sent it is delivered and will be cached under the
// service's id, so a "temp_" message with status sent is never stored, and its earlier row goes.

#include <qcoro/qcorotask.h>

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

#include "features/chat/data/models/cached_message.h"

namespace zt {

// One page of a chat's cached history.
struct CachedPage {
    QList<MessageModel> messages;  // oldest first
    bool more = false;             // older cached messages exist

    bool operator==(const CachedPage&) const = default;
};

class MessageCacheDataSource {
public:
    virtual ~MessageCacheDataSource();

    // The newest messages of the chat with `from` <= createdAt < `before`, at most `limit` of them, but
    // never splitting messages of one time: when the page is full, every message sharing the oldest
    // time joins it. `more` says whether any message of the chat is older than the page's oldest
    // (older than `from` for an empty page), whatever the bounds.
    virtual QCoro::Task<CachedPage> getCachedPage(QString chatId, std::optional<int> limit = std::nullopt,
                                                  std::optional<QDateTime> before = std::nullopt,
                                                  std::optional<QDateTime> from = std::nullopt) = 0;
    // Every cached message of the chat, oldest first.
    virtual QCoro::Task<QList<MessageModel>> getCachedMessages(QString chatId) = 0;
    // The cached messages of the chat among `messageIds`, in no particular order; an empty list answers at
    // once without touching the database.
    virtual QCoro::Task<QList<MessageModel>> getCachedByIds(QString chatId, QStringList messageIds) = 0;
    // Whether the message id is cached in any chat.
    virtual QCoro::Task<bool> messageExists(QString messageId) = 0;

    // Stores the messages in one transaction: a message already cached in its chat is rewritten in place
    // (it keeps its place among messages of equal time), a new one is added.
    virtual QCoro::Task<void> cacheMessages(QList<MessageModel> messages) = 0;
    virtual QCoro::Task<void> addMessageToCache(MessageModel message) = 0;
    // Replace one part of a cached message; a message that is not cached stays uncached.
    virtual QCoro::Task<void> updateCachedAttachments(QString chatId, QString messageId,
                                                      QList<Attachment> attachments) = 0;
    virtual QCoro::Task<void> updateCachedSafetyWarning(QString chatId, QString messageId,
                                                        SafetyWarning safetyWarning) = 0;
    virtual QCoro::Task<void> updateCachedReactions(QString chatId, QString messageId,
                                                    ReactionMap reactions) = 0;
    // Deletes the message's row in that chat only.
    virtual QCoro::Task<void> deleteMessageFromCache(QString chatId, QString messageId) = 0;

    // Replaces all receipts of the chat.
    virtual QCoro::Task<void> cacheReadReceipts(QString chatId, ReadReceiptMap receipts) = 0;
    // Writes one reader's time, also when it is earlier than the stored one.
    virtual QCoro::Task<void> updateCachedReadReceipt(QString chatId, QString userId, qint64 timestamp) = 0;
    virtual QCoro::Task<ReadReceiptMap> getCachedReadReceipts(QString chatId) = 0;
    virtual QCoro::Task<void> clearReadReceiptsCache(QString chatId) = 0;

    // Deletes the chat's messages and makes it read as never fetched (its receipts stay). Stops at the
    // first failing step, so markers are only reset once the rows are gone.
    virtual QCoro::Task<void> clearChatCache(QString chatId) = 0;
    // Deletes every message and receipt and every chat's markers (sign-out). Both steps run even when
    // the other fails.
    virtual QCoro::Task<void> clearAllCaches() = 0;

    // The markers. syncedUpTo is a local time with whole milliseconds.
    virtual QCoro::Task<std::optional<QDateTime>> syncedUpTo(QString chatId) = 0;
    virtual QCoro::Task<void> setSyncedUpTo(QString chatId, QDateTime time) = 0;
    virtual QCoro::Task<bool> hasFetchedBeginning(QString chatId) = 0;
    virtual QCoro::Task<void> setFetchedBeginning(QString chatId, bool value) = 0;
    virtual QCoro::Task<std::optional<qint64>> reactionsSyncedTo(QString chatId) = 0;
    virtual QCoro::Task<void> setReactionsSyncedTo(QString chatId, qint64 value) = 0;
};

}  // namespace zt
