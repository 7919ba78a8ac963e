/*
 * Turns the full chat state into the rows a chat list shows and remembers which blocks lost their
 * entries between two rebuilds. The list passes through one fixed path: drop what is never shown,
 * then either search or group, then sort, then put pins first. Chats travel as shared handles, so
 * reordering moves handles only. The settling half compares each result with the ids kept from the
 * previous call, so it has to see every rebuild in turn.
 */
#include "features/chat_list/presentation/chat_list_pipeline.h"

#include <algorithm>

#include "core/utils/display_text.h"
#include "libs/prefs/preferences.h"

namespace zt {

using namespace Qt::Literals::StringLiterals;

// These words are what save() writes, so changing one makes orders already stored under it
// unreadable, and load() then falls back to the last activity.
QString ChatSortOrder::nameOf(ChatSortBy order) {
    switch (order) {
        case ChatSortBy::title:
            return u"title"_s;
        case ChatSortBy::lastActivity:
            return u"lastActivity"_s;
        case ChatSortBy::createdAt:
            return u"createdAt"_s;
    }
    return u"lastActivity"_s;
}

// Looks the name up through nameOf(), so both directions share one spelling. The comparison is
// case-sensitive: "Title" gives nullopt. A new order must also join this list, or its saved name
// would not be recognised.
std::optional<ChatSortBy> ChatSortOrder::fromName(const QString& name) {
    for (ChatSortBy order : {ChatSortBy::title, ChatSortBy::lastActivity, ChatSortBy::createdAt}) {
        if (nameOf(order) == name) {
            return order;
        }
    }
    return std::nullopt;
}

ChatSortBy ChatSortOrder::load(const prefs::Preferences* preferences) {
    if (!preferences) {
        return ChatSortBy::lastActivity;
    }
    const std::optional<QString> stored = preferences->getString(QString::fromLatin1(kKey));
    return stored ? fromName(*stored).value_or(ChatSortBy::lastActivity) : ChatSortBy::lastActivity;
}

void ChatSortOrder::save(prefs::Preferences* preferences, ChatSortBy order) {
    if (preferences) {
        preferences->setString(QString::fromLatin1(kKey), nameOf(order));
    }
}

namespace {

bool matches(const Chat& chat, const QString& query) {
    return matchesSearch(chat.title, query) || matchesSearch(chat.description.value_or(QString()), query) ||
           matchesSearch(chat.ownerName, query);
}

// Sorts the chats by their keys, stable, reading each key once and moving handles.
template <typename Key, typename Before>
void sortByKey(ChatList& top, Key keyOf, Before before) {
    // Each key is paired with the chat's old position. The decltype operand is never evaluated, so
    // first() is not called here.
    QList<std::pair<decltype(keyOf(top.first())), qsizetype>> keyed;
    keyed.reserve(top.size());
    for (qsizetype i = 0; i < top.size(); ++i) {
        keyed.append({keyOf(top.at(i)), i});
    }
    // `before` must be strict, answering false for equal keys; the stable sort then leaves those
    // in their old order.
    std::stable_sort(keyed.begin(), keyed.end(),
                     [&](const auto& a, const auto& b) { return before(a.first, b.first); });
    ChatList sorted;
    sorted.reserve(top.size());
    for (const auto& [key, at] : std::as_const(keyed)) {
        sorted.append(top.sharedAt(at));
    }
    // Replaced only now, because the loop above still takes its handles from the old order by
    // index.
    top = std::move(sorted);
}

void sortTop(ChatChannels& shown, ChatSortBy order) {
    ChatList& top = shown.chats;
    if (top.isEmpty()) {
        return;
    }
    switch (order) {
        case ChatSortBy::title:
            // Code unit by code unit, as plain string comparison does.
            sortByKey(
                top, [](const Chat& chat) { return sortKey(chat.title); },
                [](const QString& a, const QString& b) { return a < b; });
            return;
        case ChatSortBy::lastActivity:
            // The key function reads `shown` while `top` refers to shown.chats. That works because
            // sortByKey collects all keys before it replaces the list.
            sortByKey(
                top, [&](const Chat& chat) { return shown.groupActivityOf(chat); },
                [](const QDateTime& a, const QDateTime& b) { return a > b; });
            return;
        case ChatSortBy::createdAt:
            sortByKey(
                top, [](const Chat& chat) { return chat.createdAt; },
                [](const QDateTime& a, const QDateTime& b) { return a > b; });
            return;
    }
}

}  // namespace

ChatChannels filterAndSortChats(const ChatListInputs& in) {
    ChatList visible;
    visible.reserve(in.all.size());
    for (const SharedChat& chat : in.all.shared()) {
        if (chat->kind != ChatKind::direct && !in.archived.contains(chat->id)) {
            visible.append(chat);
        }
    }
    ChatChannels shown;
    if (!in.search.isEmpty()) {
        // Tested as typed: a search of blanks keeps every chat (the match trims it) but still turns
        // the grouping off.
        for (const SharedChat& chat : visible.shared()) {
            if (matches(chat, in.search)) {
                shown.chats.append(chat);
            }
        }
    } else {
        // Ids that must keep a row of their own: everything filed in a folder, plus everything
        // pinned.
        QSet<QString> apart = in.folders.filed();
        for (auto it = in.pins.cbegin(); it != in.pins.cend(); ++it) {
            apart.insert(it.key());
        }
        shown = ChatChannels::of(visible, in.all, apart, in.userId);
    }
    sortTop(shown, in.sort);
    // Has to follow the sort, which knows nothing of pins and would scatter them again.
    shown.chats = ChatPlacesService::sortPinnedFirst(shown.chats, in.pins);
    return shown;
}

void ChatListSettling::noteGroupsGone(const ChatChannels& shown, bool animate,
                                      const QSet<QString>& openGroups, const QSet<QString>& collapsedFolders,
                                      const ChatFolderSet& folders) {
    QSet<QString> current;
    QSet<QString> top;
    for (const Chat& chat : shown.chats) {
        top.insert(chat.id);
        if (!shown.entriesOf(chat.id).isEmpty()) {
            current.insert(chat.id);
        }
    }
    // A settle is dropped when the chat has entries again or is no longer a top-level row. erase()
    // already returns the next position, so only the other branch steps on.
    for (auto it = settling.begin(); it != settling.end();) {
        it = (current.contains(it.key()) || !top.contains(it.key())) ? settling.erase(it) : std::next(it);
    }
    for (auto it = rowKeys.begin(); it != rowKeys.end();) {
        it = (current.contains(*it) || !top.contains(*it)) ? rowKeys.erase(it) : std::next(it);
    }
    if (animate) {
        for (const QString& id : std::as_const(previousGroups)) {
            if (current.contains(id) || !top.contains(id) || ChatChannels::isGroup(id)) {
                continue;
            }
            const std::optional<ChatFolder> folder = folders.folderOf(id);
            if (folder && collapsedFolders.contains(folder->id)) {
                continue;
            }
            settling.insert(id, openGroups.contains(id));
            rowKeys.insert(id);
        }
    }
    // Taken over even when `animate` is false, so a block lost during such a rebuild does not
    // start to settle at a later one.
    previousGroups = current;
}

// Leaves rowKeys alone: the row keeps its identity after the settle, until noteGroupsGone() drops
// it. A second call for the same id answers false.
bool ChatListSettling::settled(const QString& chatId) {
    return settling.remove(chatId) > 0;
}

}  // namespace zt
