#pragma once
// The group chats of the chats tab as the list shows them, computed afresh on every rebuild from the
// chats state and the places, folders and switches: archived chats left out, the search filter (no
// grouping while a search text is typed, blanks included), channels and threads folded into their
// main chat's block unless a pin or a folder keeps them apart, the chosen order, pinned chats first.
//
//     ChatListInputs in{state.chats, places.archivedIds(), places.pins(), folders.folders(), userId,
//                       searchText, sortBy};
//     const ChatChannels shown = filterAndSortChats(in);
//     settling.noteGroupsGone(shown, animate, open, folders.collapsed(), folders.folders());
//
// The sort is stable: chats with equal keys keep the chats state's order, so a rebuild never swaps
// them. The order's preference ("chat_sort_by") is one for the installation, not one per account.
// Pure functions and a small value; UI thread only.

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <optional>

#include "core/services/chat_places_service.h"
#include "features/chat/domain/chat.h"
#include "features/chat/domain/chat_channels.h"
#include "features/chat/domain/chat_folders.h"
#include "features/chat/domain/shared_chat.h"

namespace zt::prefs {
class Preferences;
}

namespace zt {

enum class ChatSortBy { title, lastActivity, createdAt };

struct ChatSortOrder {
    static constexpr const char* kKey = "chat_sort_by";
    static QString nameOf(ChatSortBy order);
    static std::optional<ChatSortBy> fromName(const QString& name);
    // The stored order; `lastActivity` when none is stored or the name is unknown.
    static ChatSortBy load(const prefs::Preferences* preferences);
    static void save(prefs::Preferences* preferences, ChatSortBy order);
};

struct ChatListInputs {
    ChatList all;  // every chat of the state, in its order (archived and direct ones included)
    QSet<QString> archived;
    QHash<QString, ChatPin> pins;
    ChatFolderSet folders;
    QString userId;  // empty when signed out
    QString search;  // as typed
    ChatSortBy sort = ChatSortBy::lastActivity;
};

// The top-level chats in display order with the entries of each block (none while searching).
ChatChannels filterAndSortChats(const ChatListInputs& in);

// Blocks whose last channel or thread went away fold into their plain row instead of jumping.
struct ChatListSettling {
    QSet<QString> previousGroups;
    // Chat id → whether its block was open when its entries vanished.
    QHash<QString, bool> settling;
    // Chat ids whose plain row keeps the identity of the settle ("chat-row-" + id).
    QSet<QString> rowKeys;

    // Runs before the rows are built. `animate`: no search, channels on, animations allowed.
    void noteGroupsGone(const ChatChannels& shown, bool animate, const QSet<QString>& openGroups,
                        const QSet<QString>& collapsedFolders, const ChatFolderSet& folders);
    // The settle of `chatId` ended; answers whether it was settling.
    bool settled(const QString& chatId);
    bool isSettling(const QString& chatId) const { return settling.contains(chatId); }
};

}  // namespace zt
