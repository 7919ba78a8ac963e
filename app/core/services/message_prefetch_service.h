#pragma once
// Fills the local message cache after sign-in for every known chat whose cache is still empty, so
// that chats open with their recent messages at once: the chat's latest 50 messages are fetched,
// cached as complete, and the chat is marked synced up to the newest of them.
//
// Chats are handled one after another in the chat cache's order, and the run stops as soon as the
// device goes offline. Nothing fails outward: a chat that fails is logged and skipped.

#include <qcoro/qcorotask.h>

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <functional>

#include "features/chat/data/models/message_model.h"

namespace zt {

class ConnectivityService;

// What the prefetch uses of the chat service and the local caches.
struct PrefetchSources {
    // The chat service's page of a chat's latest messages (message objects of the HTTP interface).
    std::function<QCoro::Task<QList<QJsonObject>>(QString chatId, int limit)> getMessages;
    // The ids of the chats in the chat cache's in-memory list, in its order.
    std::function<QList<QString>()> cachedChatIds;
    // Whether the message cache holds any message of the chat (a page of one).
    std::function<QCoro::Task<bool>(QString chatId)> hasCachedMessages;
    // Stores the messages as a complete run.
    std::function<QCoro::Task<void>(QList<MessageModel> messages)> cacheMessages;
    std::function<QCoro::Task<void>(QString chatId, QDateTime time)> setSyncedUpTo;
};

// The name the composition root knows these by.
using PrefetchCaches = PrefetchSources;

class MessagePrefetchService {
public:
    static constexpr int kPageSize = 50;

    MessagePrefetchService(PrefetchSources sources, ConnectivityService& connectivity);
    // The same over a chat service whose getMessages(chatId, limit) gives a page of message objects;
    // `caches` supplies the rest (its getMessages, when set, wins).
    template <typename ChatServiceT>
    MessagePrefetchService(ChatServiceT& chats, PrefetchSources caches, ConnectivityService& connectivity)
        : MessagePrefetchService(withChats(chats, std::move(caches)), connectivity) {}

    // Never throws. Answers how many chats it filled.
    QCoro::Task<int> prefetchAllChats();

private:
    template <typename ChatServiceT>
    static PrefetchSources withChats(ChatServiceT& chats, PrefetchSources sources) {
        if (!sources.getMessages) {
            sources.getMessages = [&chats](QString chatId, int limit) {
                return chats.getMessages(chatId, limit);
            };
        }
        return sources;
    }

    QCoro::Task<bool> prefetchChat(QString chatId);

    PrefetchSources sources_;
    ConnectivityService& connectivity_;
};

}  // namespace zt
