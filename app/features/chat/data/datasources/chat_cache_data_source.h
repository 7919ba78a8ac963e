#pragma once
// The chat list as it survives restarts: rows in the database and, beside them, the same chats in
// memory (`memoryChats`), filled while the stores open so the chat list shows before the service
// answers. The service locator hands it out under this interface.
//
// A chat's activity time is its `lastMessageAt`, else its `updatedAt`; lists are kept newest activity
// first. The two static rules make sure a chat's latest known activity is never replaced by an older or
// missing one, whichever side (service, memory or database) the newer facts came from.
//
// Failures of the database are logged and swallowed: reads answer empty, writes leave memory as it is.

#include <qcoro/qcorotask.h>

#include <QList>
#include <QString>
#include <optional>

#include "features/chat/domain/chat.h"

namespace zt {

class ChatCacheDataSource {
public:
    virtual ~ChatCacheDataSource();

    // The in-memory list, newest activity first. Each change installs a new list value.
    virtual QList<Chat> memoryChats() const = 0;

    // Fills memoryChats from the database, first filling missing activity times from cached messages.
    virtual QCoro::Task<void> preloadCache() = 0;
    // Every stored chat, newest activity first; memoryChats is not touched.
    virtual QCoro::Task<QList<Chat>> getCachedChats() = 0;
    virtual QCoro::Task<std::optional<Chat>> getCachedChat(QString chatId) = 0;
    // Stores the whole chat list: merged with memoryChats by mergeKnownActivity, installed in memory at
    // once (before any wait), then written as the complete set of rows. Returns the merged list.
    virtual QCoro::Task<QList<Chat>> cacheChats(QList<Chat> chats) = 0;
    // Writes one chat's row (replacing its old one); memoryChats stays.
    virtual QCoro::Task<void> updateCachedChat(Chat chat) = 0;
    // New activity of a few chats (a message came): each replaces its chat in memoryChats, which is
    // ordered again, and only their rows are written, in one transaction. Chats not in memory are
    // left out.
    virtual QCoro::Task<void> cacheChatActivity(QList<Chat> chats) = 0;
    virtual QCoro::Task<void> removeCachedChat(QString chatId) = 0;
    // Takes up what other writers advanced in the store for chats in memory; returns only the chats that
    // changed (empty when none did, memoryChats then untouched).
    virtual QCoro::Task<QList<Chat>> reloadFromStore() = 0;
    virtual QCoro::Task<void> clearCache() = 0;

    // `fresh` with each chat's last message and time taken from `known` where those are newer or where
    // fresh lacks them, sorted newest activity first. Chats only in `known` are not added.
    static QList<Chat> mergeKnownActivity(const QList<Chat>& fresh, const QList<Chat>& known);
    // `inMemory` advanced to the stored chat's activity when the store holds a strictly later last
    // message time (the message count never decreases); none otherwise.
    static std::optional<Chat> laterInStore(const Chat& inMemory, const std::optional<Chat>& stored);

    static QDateTime activityTime(const Chat& chat);
    // Newest activity first; chats of equal activity keep their relative order.
    static void sortByActivity(QList<Chat>& chats);
};

}  // namespace zt
