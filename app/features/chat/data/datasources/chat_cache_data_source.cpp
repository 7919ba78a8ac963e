/*
 * These static functions hold the ordering and merging rules for chat lists and keep no state
 * between calls. mergeKnownActivity joins two lists by chat id and finishes through
 * sortByActivity, so its result is already in display order. laterInStore compares one chat with
 * its stored copy and leaves any reordering to the caller.
 */
#include "features/chat/data/datasources/chat_cache_data_source.h"

#include <QHash>
#include <algorithm>

namespace zt {

ChatCacheDataSource::~ChatCacheDataSource() = default;

QDateTime ChatCacheDataSource::activityTime(const Chat& chat) {
    return chat.lastMessageAt.value_or(chat.updatedAt);
}

void ChatCacheDataSource::sortByActivity(QList<Chat>& chats) {
    // Sorted by time and place, then each chat moved once: a chat is a thousand bytes, and a stable
    // sort of the chats themselves moved each of them a dozen times at every turn of a busy account.
    QList<std::pair<QDateTime, qsizetype>> keyed;
    keyed.reserve(chats.size());
    for (qsizetype i = 0; i < chats.size(); ++i) {
        keyed.append({activityTime(chats.at(i)), i});
    }
    const auto newer = [](const auto& a, const auto& b) { return a.first > b.first; };
    // The comparison is strict, so neighbours with equal times count as ordered and such a list
    // returns without moving a chat.
    if (std::is_sorted(keyed.cbegin(), keyed.cend(), newer)) {
        return;
    }
    std::stable_sort(keyed.begin(), keyed.end(), newer);
    QList<Chat> sorted;
    sorted.reserve(chats.size());
    // Each index occurs once in keyed, so no chat is moved from twice.
    for (const auto& [time, at] : std::as_const(keyed)) {
        sorted.append(std::move(chats[at]));
    }
    chats = std::move(sorted);
}

QList<Chat> ChatCacheDataSource::mergeKnownActivity(const QList<Chat>& fresh, const QList<Chat>& known) {
    // The pointers lead into known, which has to stay unchanged until the loop below ends.
    QHash<QString, const Chat*> byId;
    for (const Chat& chat : known) {
        byId.insert(chat.id, &chat);  // a later duplicate wins
    }
    QList<Chat> merged;
    merged.reserve(fresh.size());
    for (const Chat& chat : fresh) {
        const Chat* k = byId.value(chat.id);
        if (!k) {
            merged.append(chat);
            continue;
        }
        Chat m = chat;
        if (!m.lastMessageAt) {
            m.lastMessageAt = k->lastMessageAt;
        } else if (k->lastMessageAt && !(*m.lastMessageAt > *k->lastMessageAt)) {
            m.lastMessageAt = k->lastMessageAt;
        }
        // The text is judged by being missing or empty, not by time: fresh 400 with a text against
        // known 500 gives time 500 and keeps the fresh text.
        if (!m.lastMessage || m.lastMessage->isEmpty()) {
            if (k->lastMessage) {
                m.lastMessage = k->lastMessage;
            }
        }
        merged.append(std::move(m));
    }
    sortByActivity(merged);
    return merged;
}

std::optional<Chat> ChatCacheDataSource::laterInStore(const Chat& inMemory,
                                                      const std::optional<Chat>& stored) {
    if (!stored || !stored->lastMessageAt) {
        return std::nullopt;
    }
    // Equal times give none, so a chat compared with an identical stored copy does not count as
    // advanced.
    if (inMemory.lastMessageAt && !(*stored->lastMessageAt > *inMemory.lastMessageAt)) {
        return std::nullopt;
    }
    Chat later = inMemory;
    later.lastMessageAt = stored->lastMessageAt;
    if (stored->lastMessage && !stored->lastMessage->isEmpty()) {
        later.lastMessage = stored->lastMessage;
    }
    later.messageCount = std::max(inMemory.messageCount, stored->messageCount);
    return later;
}

}  // namespace zt
