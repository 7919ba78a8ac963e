#pragma once
// The chat list's grouping: the flat list of chats folded into top-level entries, with the channels a
// parent lists and the threads started from a chat grouped under it. Threads whose origin is not shown
// (or is itself a thread) are gathered under a synthetic header chat "threads-of:" + origin id.
//
// A shown parent can have both channels and threads. Its channel entries are kept under its own id and
// its thread entries under "threads-of:" + its id, so neither kind overwrites the other; a parent
// without channels keeps its threads under its own id. threadsOf() and channelsOf() find either kind
// wherever it is kept.

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <variant>

#include "features/chat/domain/chat.h"
#include "features/chat/domain/shared_chat.h"

namespace zt {

// A channel or thread chat that the user has.
struct JoinedEntry {
    SharedChat chat;  // the very object of the chats state
    bool operator==(const JoinedEntry&) const = default;
};

// A channel the user has not joined; only offered to the parent chat's owner.
struct UnjoinedChannel {
    SharedChat parent;  // the parent's object, as the joined entries share theirs
    ChannelRef channel;
    bool operator==(const UnjoinedChannel&) const = default;
};

using GroupEntry = std::variant<JoinedEntry, UnjoinedChannel>;

struct ChatChannels {
    static constexpr int kNoPosition = 1 << 30;

    ChatList chats;                            // top-level entries, thread-group headers among them
    QHash<QString, QList<GroupEntry>> groups;  // entries under a top-level entry, in display order

    // Groups `chats` (in their order). `known` is every chat the user has (to tell joined channels
    // from unjoined ones); `standalone` ids stay top-level (pinned and foldered chats); `userId` is
    // the signed-in user or empty. Returns the chats as they are when channels and threads are off.
    // The entries share the objects of `chats`; only thread-group headers are made anew.
    static ChatChannels of(const ChatList& chats, const ChatList& known, const QSet<QString>& standalone,
                           const QString& userId);

    // The chats started from `parentId` (without the parent itself) in thread order; empty while the
    // threads feature is off.
    static QList<Chat> threadsFrom(const QList<Chat>& chats, const QString& parentId);

    // Thread order: by position (threads without one last), then by creation, earlier first.
    static bool inOrder(const Chat& a, const Chat& b);

    static bool isGroup(const QString& id);
    static QString groupIdFor(const QString& originId);

    // The channel entries and the thread entries shown under a top-level entry.
    QList<GroupEntry> channelsOf(const QString& topLevelId) const;
    QList<GroupEntry> threadsOf(const QString& topLevelId) const;
    // Both, channels first.
    QList<GroupEntry> entriesOf(const QString& topLevelId) const;

    // The chat's last activity (last message, else last change), raised by the joined chats grouped
    // under it.
    QDateTime groupActivityOf(const Chat& chat) const;

    // Kept apart so that entries of each kind can be told apart without inspecting them.
    QSet<QString> channelGroupIds;
};

}  // namespace zt
