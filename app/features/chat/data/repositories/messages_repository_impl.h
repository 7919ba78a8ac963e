/*
 * Declares the concrete class behind the MessagesRepository interface, which joins three
 * collaborators it doesn't own. Nearly all operations are QCoro coroutines that take ids, lists
 * and moments by value, so a suspended call doesn't depend on the caller's variables. A running
 * coroutine still reaches the collaborators through this object, so the object has to outlive its
 * unfinished tasks. The two stream factories and wholeSeconds return their result directly, with
 * nothing to await.
 */
#pragma once
// The messages repository over the chat service, the realtime socket and the message cache (see
// features/chat/domain/repositories/messages_repository.h for the contract). It keeps nothing of its
// own: the sync marks live in the cache's preferences.

#include "features/chat/domain/repositories/messages_repository.h"

namespace zt {

// Forward declarations are enough here because the class only holds references; files that call
// into these types need their full headers.
class ChatService;
class WebSocketService;
class MessageCacheDataSource;

class MessagesRepositoryImpl final : public MessagesRepository {
public:
    static constexpr qint64 kReactionOverlapMs = 60'000;
    static constexpr int kMaxReactionPages = 5;

    MessagesRepositoryImpl(ChatService& chats, WebSocketService& socket, MessageCacheDataSource& cache);

    QCoro::Task<QList<Message>> getMessages(QString chatId, int limit,
                                            std::optional<QDateTime> afterTimestamp,
                                            std::optional<QDateTime> beforeTimestamp) override;
    QCoro::Task<ServicePage> getServicePage(QString chatId, int limit,
                                            std::optional<QDateTime> afterTimestamp,
                                            std::optional<QDateTime> beforeTimestamp) override;
    QCoro::Task<MessagePage> getCachedPage(QString chatId, std::optional<QDateTime> before,
                                           std::optional<QDateTime> from, std::optional<int> limit) override;
    QCoro::Task<QList<Message>> getCachedMessages(QString chatId) override;
    QCoro::Task<QList<Message>> getCachedByIds(QString chatId, QStringList messageIds) override;
    QCoro::Task<std::optional<Message>> getMessageById(QString chatId, QString messageId) override;
    QCoro::Task<QMap<QString, qint64>> getReadReceipts(QString chatId) override;
    QCoro::Task<QMap<QString, qint64>> getCachedReadReceipts(QString chatId) override;
    QCoro::Task<void> cacheReadReceipt(QString chatId, QString userId, qint64 readAt) override;
    // The optional leaves room for a chat that has no mark yet, so callers must handle the empty
    // case.
    QCoro::Task<std::optional<QDateTime>> syncedUpTo(QString chatId) override;
    QCoro::Task<void> setSyncedUpTo(QString chatId, QDateTime moment) override;
    QCoro::Task<bool> hasFetchedBeginning(QString chatId) override;
    QCoro::Task<void> setFetchedBeginning(QString chatId) override;
    QCoro::Task<void> clearChatCache(QString chatId) override;
    QCoro::Task<void> deleteMessageFromCache(QString chatId, QString messageId) override;
    QCoro::Task<void> updateMessageInCache(Message message) override;
    QCoro::Task<QList<ReactionChange>> syncReactions(QString chatId) override;
    // Ownership of the stream passes to the caller through the unique_ptr, as it does for
    // messageStatusStream.
    std::unique_ptr<MessageStream> messageStream() override;
    std::unique_ptr<MessageStatusStream> messageStatusStream() override;

    // Whole epoch seconds of a moment, the fraction cut toward zero.
    static qint64 wholeSeconds(const QDateTime& moment);

private:
    // These are references, so all three objects must outlive the repository, and the repository
    // can't be assigned to.
    ChatService& chats_;
    WebSocketService& socket_;
    MessageCacheDataSource& cache_;
};

}  // namespace zt
