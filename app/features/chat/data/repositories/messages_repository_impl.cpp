/*
 * Joins the chat service, the socket and the local message cache behind one interface. What is
 * fetched from the service is written to the cache before it is returned, so a caller that reads
 * the cache next finds it there; the cached getters never ask the service. Live socket events
 * reach listeners through stream objects, and the message stream also stores what it hears.
 * Reaction changes are synced page by page from a mark kept in the cache, which is moved only
 * after a page's changes have been stored.
 */
#include "features/chat/data/repositories/messages_repository_impl.h"

#include <QJsonArray>
#include <QLoggingCategory>

#include "core/models/websocket_message_payload.h"
#include "core/models/websocket_response.h"
#include "core/services/chat_service.h"
#include "core/services/websocket_service.h"
#include "features/chat/data/datasources/message_cache_data_source.h"
#include "features/chat/data/models/message_model.h"
#include "features/chat/domain/json_values.h"
#include "libs/async/detach.h"

namespace zt {

using namespace Qt::Literals::StringLiterals;

namespace {

Q_LOGGING_CATEGORY(lcMessagesRepository, "zt.chat.messages")

QList<Message> messagesOf(const QList<MessageModel>& models) {
    return QList<Message>(models.begin(), models.end());
}

// Passing `this` as the connection's context ends the subscription when the stream is destroyed.
// The cache is captured by reference, so it must outlive the stream.
class SocketMessageStream final : public MessageStream {
public:
    SocketMessageStream(WebSocketService& socket, MessageCacheDataSource& cache) {
        connect(&socket, &WebSocketService::responses, this,
                [this, &cache](const WebSocketResponsePtr& event) {
                    const auto* news = dynamic_cast<const NewMessageResponse*>(event.get());
                    if (!news) {
                        return;
                    }
                    const MessageModel model = MessageModel::fromWebSocketPayload(news->message);
                    // Not awaited: the cache replaces by id, so a late write keeps the newest copy.
                    async::detach(cache.addMessageToCache(model), u"MessagesRepository"_s);
                    // The cache write has been started but may not have finished, so a listener
                    // should use the message it is handed rather than read it back from the cache.
                    Q_EMIT message(model);
                });
    }
};

// Reports a send as confirmed on either of two events: an explicit acknowledgement, or a new
// message that carries the sender's temporary id. Nothing here filters repeats, so a listener must
// accept hearing "sent" twice for one message.
class SocketStatusStream final : public MessageStatusStream {
public:
    explicit SocketStatusStream(WebSocketService& socket) {
        connect(&socket, &WebSocketService::responses, this, [this](const WebSocketResponsePtr& event) {
            if (const auto* ack = dynamic_cast<const MessageAckResponse*>(event.get())) {
                Q_EMIT update(MessageStatusUpdate{ack->messageId, ack->chatId, MessageStatus::sent,
                                                  ack->tempMessageId});
            } else if (const auto* news = dynamic_cast<const NewMessageResponse*>(event.get());
                       news && news->tempMessageId) {
                // A new message without a temporary id is no answer to a local send and gives no
                // update.
                Q_EMIT update(MessageStatusUpdate{news->message.messageId, news->message.chatId,
                                                  MessageStatus::sent, news->tempMessageId});
            }
        });
    }
};

// An object whose "kind" is anything but "selling", or is missing, counts as the money warning;
// null, a missing value or any other non-object means no warning.
std::optional<SafetyWarning> safetyWarningOf(const QJsonValue& value) {
    if (!value.isObject()) {
        return std::nullopt;
    }
    return value.toObject().value("kind"_L1).toString() == "selling"_L1 ? SafetyWarning::selling
                                                                        : SafetyWarning::money;
}

}  // namespace

MessagesRepositoryImpl::MessagesRepositoryImpl(ChatService& chats, WebSocketService& socket,
                                               MessageCacheDataSource& cache)
    : chats_(chats), socket_(socket), cache_(cache) {}

// The milliseconds are dropped, not rounded: 1700000123999 gives 1700000123, and -1500 gives -1.
qint64 MessagesRepositoryImpl::wholeSeconds(const QDateTime& moment) {
    return moment.toMSecsSinceEpoch() / 1000;  // integer division cuts toward zero
}

QCoro::Task<QList<Message>> MessagesRepositoryImpl::getMessages(QString chatId, int limit,
                                                                std::optional<QDateTime> afterTimestamp,
                                                                std::optional<QDateTime> beforeTimestamp) {
    ServicePage page = co_await getServicePage(chatId, limit, afterTimestamp, beforeTimestamp);
    // Only the messages are passed on; a caller that needs to know how many rows the service sent
    // must use getServicePage.
    co_return std::move(page.messages);
}

QCoro::Task<ServicePage> MessagesRepositoryImpl::getServicePage(QString chatId, int limit,
                                                                std::optional<QDateTime> afterTimestamp,
                                                                std::optional<QDateTime> beforeTimestamp) {
    std::optional<qint64> after;
    std::optional<qint64> before;
    if (afterTimestamp) {
        after = wholeSeconds(*afterTimestamp);
    }
    if (beforeTimestamp) {
        before = wholeSeconds(*beforeTimestamp);
    }
    QList<MessagePageRow> rows = co_await chats_.getMessagePage(chatId, limit, after, before);
    QList<MessageModel> models;
    models.reserve(rows.size());
    for (MessagePageRow& row : rows) {
        if (row.message) {
            // The message is moved out of its row, so from here on the rows are good only for
            // their count.
            models.append(std::move(*row.message));
        } else {
            // A malformed row takes down only itself.
            qCWarning(lcMessagesRepository).noquote() << "skipped an unreadable message:" << row.error;
        }
    }
    co_await cache_.cacheMessages(models);
    // The count includes the skipped rows. If 50 rows arrive and one is unreadable, the page holds
    // 49 messages but still reports 50, so a full page does not look like a short one.
    co_return ServicePage{messagesOf(models), int(rows.size())};
}

QCoro::Task<MessagePage> MessagesRepositoryImpl::getCachedPage(QString chatId,
                                                               std::optional<QDateTime> before,
                                                               std::optional<QDateTime> from,
                                                               std::optional<int> limit) {
    // The cache takes the limit ahead of the two times, unlike this method.
    const CachedPage page = co_await cache_.getCachedPage(chatId, limit, before, from);
    co_return MessagePage{messagesOf(page.messages), page.more};
}

QCoro::Task<QList<Message>> MessagesRepositoryImpl::getCachedMessages(QString chatId) {
    const QList<MessageModel> models = co_await cache_.getCachedMessages(chatId);
    co_return messagesOf(models);
}

QCoro::Task<QList<Message>> MessagesRepositoryImpl::getCachedByIds(QString chatId, QStringList messageIds) {
    // With no ids there is nothing to look up, so the cache is not asked.
    if (messageIds.isEmpty()) {
        co_return QList<Message>{};
    }
    const QList<MessageModel> models = co_await cache_.getCachedByIds(chatId, messageIds);
    co_return messagesOf(models);
}

QCoro::Task<std::optional<Message>> MessagesRepositoryImpl::getMessageById(QString chatId,
                                                                           QString messageId) {
    const std::optional<QJsonObject> row = co_await chats_.getMessageById(chatId, messageId);
    if (!row) {
        co_return std::nullopt;
    }
    // Unlike in a page, an unreadable row is not skipped here: the conversion's exception reaches
    // the caller and nothing is cached.
    const MessageModel model = MessageModel::fromJson(*row);
    co_await cache_.addMessageToCache(model);
    co_return Message(model);
}

QCoro::Task<QMap<QString, qint64>> MessagesRepositoryImpl::getReadReceipts(QString chatId) {
    const QMap<QString, qint64> receipts = co_await chats_.getReadReceipts(chatId);
    co_await cache_.cacheReadReceipts(chatId, receipts);
    co_return receipts;
}

QCoro::Task<QMap<QString, qint64>> MessagesRepositoryImpl::getCachedReadReceipts(QString chatId) {
    co_return co_await cache_.getCachedReadReceipts(chatId);
}

QCoro::Task<void> MessagesRepositoryImpl::cacheReadReceipt(QString chatId, QString userId, qint64 readAt) {
    co_await cache_.updateCachedReadReceipt(chatId, userId, readAt);
}

QCoro::Task<std::optional<QDateTime>> MessagesRepositoryImpl::syncedUpTo(QString chatId) {
    co_return co_await cache_.syncedUpTo(chatId);
}

QCoro::Task<void> MessagesRepositoryImpl::setSyncedUpTo(QString chatId, QDateTime moment) {
    co_await cache_.setSyncedUpTo(chatId, moment);
}

QCoro::Task<bool> MessagesRepositoryImpl::hasFetchedBeginning(QString chatId) {
    co_return co_await cache_.hasFetchedBeginning(chatId);
}

QCoro::Task<void> MessagesRepositoryImpl::setFetchedBeginning(QString chatId) {
    co_await cache_.setFetchedBeginning(chatId, true);
}

QCoro::Task<void> MessagesRepositoryImpl::clearChatCache(QString chatId) {
    // Messages and read receipts are cleared by separate calls, in turn; if the first one fails,
    // the receipts stay.
    co_await cache_.clearChatCache(chatId);
    co_await cache_.clearReadReceiptsCache(chatId);
}

QCoro::Task<void> MessagesRepositoryImpl::deleteMessageFromCache(QString chatId, QString messageId) {
    co_await cache_.deleteMessageFromCache(chatId, messageId);
}

QCoro::Task<void> MessagesRepositoryImpl::updateMessageInCache(Message message) {
    // Uses the same call as a newly arrived message, and since the cache replaces by id, the
    // edited copy takes the place of the old one.
    co_await cache_.addMessageToCache(MessageModel::fromMessage(message));
}

// Fetches changes from slightly before the saved mark, stores each one in the cache and returns
// them all. Because of the overlap, changes already handled can come again, so callers must be
// able to apply one twice.
QCoro::Task<QList<ReactionChange>> MessagesRepositoryImpl::syncReactions(QString chatId) {
    const std::optional<qint64> mark = co_await cache_.reactionsSyncedTo(chatId);
    // Without a mark the sync starts at 0; a mark smaller than the overlap is also held at 0
    // instead of going negative.
    qint64 start = mark ? std::max<qint64>(0, *mark - kReactionOverlapMs) : 0;
    QList<ReactionChange> changes;
    // The cap bounds one call. Marks are saved page by page, so a later call goes on from there.
    for (int page = 0; page < kMaxReactionPages; ++page) {
        const std::optional<QJsonObject> answer = co_await chats_.getReactionChanges(chatId, start);
        if (!answer) {
            // No answer ends the sync without a failure: changes from earlier pages are still
            // returned.
            break;
        }
        for (const QJsonValue& v : answer->value("changes"_L1).toArray()) {
            const QJsonObject row = v.toObject();
            if (!v.isObject() || !row.value("message_id"_L1).isString()) {
                continue;
            }
            ReactionChange change;
            change.messageId = row.value("message_id"_L1).toString();
            change.reactions = reactionsFromJson(row.value("all_reactions"_L1), row.value("reactions"_L1));
            // A missing list and an empty one differ: without an array the cached attachments are
            // left alone, while an empty array is written and replaces them.
            if (row.value("attachments"_L1).isArray()) {
                change.attachments = attachmentsFromJson(row.value("attachments"_L1));
            }
            change.safetyWarning = safetyWarningOf(row.value("safety_warning"_L1));
            changes.append(change);
            // A failure in these writes leaves the loop before the mark is moved for this page, so
            // the next sync asks for the same changes again.
            co_await cache_.updateCachedReactions(chatId, change.messageId, change.reactions);
            if (change.attachments) {
                co_await cache_.updateCachedAttachments(chatId, change.messageId, *change.attachments);
            }
            if (change.safetyWarning) {
                co_await cache_.updateCachedSafetyWarning(chatId, change.messageId, *change.safetyWarning);
            }
        }
        // A missing or unreadable "until" falls back to the start, which also makes the progress
        // test below end the loop.
        const qint64 end = wire::wholeNumber(answer->value("until"_L1)).value_or(start);
        // The mark never goes back: an older "until" leaves it where it is.
        if (!mark || end > *mark) {
            co_await cache_.setReactionsSyncedTo(chatId, end);
        }
        // Going on needs both "more" and progress. If start and end were both 5000, the next
        // request would bring the same page until the cap was reached.
        if (!wire::isTrue(answer->value("more"_L1)) || start >= end) {
            break;
        }
        start = end;
    }
    co_return changes;
}

// Each call makes a separate subscription owned by the caller. With two streams open, an incoming
// message is written to the cache twice, which is harmless as the cache replaces by id; with none
// open, this class does not store it.
std::unique_ptr<MessageStream> MessagesRepositoryImpl::messageStream() {
    return std::make_unique<SocketMessageStream>(socket_, cache_);
}

std::unique_ptr<MessageStatusStream> MessagesRepositoryImpl::messageStatusStream() {
    return std::make_unique<SocketStatusStream>(socket_);
}

}  // namespace zt
