#pragma once
// Removes everything the client cached for chats that are gone (deleted, left, or dropped from the
// service's list): their rows in the chat-scoped tables, their sync markers, and the chat's pictures in
// the default image cache. The service locator hands it out under this interface.
//
// Every operation catches its failures (they go to the debug log); callers always see success.

#include <qcoro/qcorotask.h>

#include <QSet>
#include <QString>
#include <QStringList>

namespace zt {

// Which kinds of chat a set of live chat ids was gathered from. The service's chat list alone may leave
// out direct conversations, channels or threads that are fetched elsewhere; judged against such a list,
// their rows would look orphaned and be thrown away. Only a set that covers every kind is complete.
struct LiveChatCoverage {
    bool groupChats = false;
    bool directChats = false;
    bool channels = false;
    bool threads = false;

    static constexpr LiveChatCoverage all() { return {true, true, true, true}; }
    constexpr bool complete() const { return groupChats && directChats && channels && threads; }

    bool operator==(const LiveChatCoverage&) const = default;
};

class ChatLocalCleanupService {
public:
    virtual ~ChatLocalCleanupService();

    // Evicts the chat's cached pictures, then deletes its rows of the seven chat-scoped tables in one
    // transaction and forgets its sync markers. The chat's own CachedChat row is the chat cache's.
    virtual QCoro::Task<void> purgeChat(QString chatId) = 0;
    // purgeChat for each id in turn, in the given order.
    virtual QCoro::Task<void> purgeChats(QStringList chatIds) = 0;
    // Deletes the chat-scoped rows (and markers) of every chat not in `liveChatIds`, in one transaction.
    // Does nothing unless `coverage` is complete and the set is not empty. No pictures are evicted.
    virtual QCoro::Task<void> purgeOrphanedRows(QSet<QString> liveChatIds, LiveChatCoverage coverage) = 0;
};

}  // namespace zt
