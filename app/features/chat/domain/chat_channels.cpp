/*
 * Folds a flat chat list into top-level entries and the groups under them. The work runs in passes
 * that depend on their order: channels are claimed by the parents that list them, the remaining
 * chats are laid out with placeholders for threads whose origin cannot hold them, and then the
 * thread groups are stored and the unused placeholders dropped. The lookup methods use
 * channelGroupIds to decide which key holds which kind of entry, so that set and the groups must
 * be filled consistently.
 */
#include "features/chat/domain/chat_channels.h"

#include <algorithm>
#include <optional>

#include "features/chat/domain/feature_switches.h"

using namespace Qt::Literals::StringLiterals;

namespace zt {

namespace {

constexpr auto kGroupPrefix = "threads-of:"_L1;

// Threads without a position get 1 << 30, which sorts them after those with ordinary positions.
int threadPosition(const Chat& c) {
    if (c.startedFrom && c.startedFrom->position) {
        return *c.startedFrom->position;
    }
    return ChatChannels::kNoPosition;
}

QDateTime activityOf(const Chat& c) {
    return c.lastMessageAt.value_or(c.updatedAt);
}

// An empty result stands for "not started from another chat", and callers test for it.
QString originOf(const Chat& c) {
    return c.startedFrom ? c.startedFrom->chatId : QString();
}

QList<GroupEntry> joined(const QList<SharedChat>& chats) {
    QList<GroupEntry> entries;
    entries.reserve(chats.size());
    for (const SharedChat& c : chats) {
        entries.append(JoinedEntry{c});
    }
    return entries;
}

bool inSharedOrder(const SharedChat& a, const SharedChat& b) {
    return ChatChannels::inOrder(*a, *b);
}

}  // namespace

// A thread at position 2 precedes one without a position, whatever their ages. Chats equal in both
// keys compare as equivalent, so the stable sorts that use this keep their list order.
bool ChatChannels::inOrder(const Chat& a, const Chat& b) {
    const int pa = threadPosition(a);
    const int pb = threadPosition(b);
    if (pa != pb) {
        return pa < pb;
    }
    return a.createdAt < b.createdAt;
}

bool ChatChannels::isGroup(const QString& id) {
    return id.startsWith(kGroupPrefix);
}

QString ChatChannels::groupIdFor(const QString& originId) {
    return kGroupPrefix + originId;
}

QList<Chat> ChatChannels::threadsFrom(const QList<Chat>& chats, const QString& parentId) {
    if (!ThreadsSwitch::on().value()) {
        return {};
    }
    QList<Chat> out;
    for (const Chat& c : chats) {
        // The startedFrom check matters when parentId is empty: originOf is empty for ordinary
        // chats too, and they would all match.
        if (c.id != parentId && originOf(c) == parentId && c.startedFrom) {
            out.append(c);
        }
    }
    std::stable_sort(out.begin(), out.end(), inOrder);
    return out;
}

ChatChannels ChatChannels::of(const ChatList& chats, const ChatList& known, const QSet<QString>& standalone,
                              const QString& userId) {
    ChatChannels result;
    const bool channelsOn = ChannelsSwitch::on().value();
    const bool threadsOn = ThreadsSwitch::on().value();
    if (!channelsOn && !threadsOn) {
        result.chats = chats;
        return result;
    }

    // Stores addresses of list elements, not copies, so the lists behind them must stay alive and
    // unchanged until the grouping is done. If an id occurs twice, the later chat wins.
    QHash<QString, const SharedChat*> shown;
    for (const SharedChat& c : chats.shared()) {
        shown.insert(c->id, &c);
    }
    QHash<QString, const Chat*> knownById;
    for (const Chat& c : known) {
        knownById.insert(c.id, &c);
    }

    // Channels under the parents that list them.
    QSet<QString> listedChannels;
    if (channelsOn) {
        for (const SharedChat& shared : chats.shared()) {
            const Chat& parent = shared;
            // A chat that is itself a channel never becomes a channel parent, so channel groups do
            // not nest.
            if (parent.channels.isEmpty() || parent.channel) {
                continue;
            }
            QList<GroupEntry> entries;
            for (const ChannelRef& ref : parent.channels) {
                if (!knownById.contains(ref.id)) {
                    if (!userId.isEmpty() && parent.createdBy == userId) {
                        entries.append(UnjoinedChannel{shared, ref});
                    }
                    continue;
                }
                const auto it = shown.constFind(ref.id);
                // The user has this channel, but it is either not in the list being grouped or
                // kept at the top level, so it gets no entry here.
                if (it == shown.constEnd() || standalone.contains(ref.id)) {
                    continue;
                }
                entries.append(JoinedEntry{*it.value()});
            }
            // Channels are marked as listed only once the parent really has a group; otherwise
            // they would be dropped from the top level without appearing anywhere else.
            if (!entries.isEmpty()) {
                result.groups.insert(parent.id, entries);
                result.channelGroupIds.insert(parent.id);
                for (const ChannelRef& ref : parent.channels) {
                    listedChannels.insert(ref.id);
                }
            }
        }
    }

    // The top level, with a placeholder (none) at the slot of each origin whose threads are gathered.
    QList<std::optional<SharedChat>> top;
    QHash<QString, QList<SharedChat>> threadsOfShown;  // keyed by a shown origin
    QHash<QString, QList<SharedChat>> orphans;         // keyed by an origin that is not shown or is a thread
    QList<QString> orphanOrder;
    QHash<QString, qsizetype> slotOf;
    top.reserve(chats.size());
    for (const SharedChat& shared : chats.shared()) {
        const Chat& chat = shared;
        if (listedChannels.contains(chat.id) && !standalone.contains(chat.id)) {
            continue;  // shown inside its parent's group
        }
        if (!threadsOn) {
            top.append(shared);
            continue;
        }
        const QString origin = originOf(chat);
        // Ordinary chats, chats that name themselves as origin and standalone chats all stay where
        // they are.
        if (origin.isEmpty() || origin == chat.id || standalone.contains(chat.id)) {
            top.append(shared);
            continue;
        }
        const auto it = shown.constFind(origin);
        // Only an origin that is not a thread can hold threads, which keeps the grouping one level
        // deep. A thread of a thread goes on to the orphans.
        if (it != shown.constEnd() && !(*it.value())->startedFrom) {
            threadsOfShown[origin].append(shared);
            continue;
        }
        // The first orphan of an origin fixes the slot, though each one appends a placeholder. For
        // a, t2, b, t1 with both threads from the same missing origin, top becomes a, none, b,
        // none and the slot is 1.
        if (!slotOf.contains(origin)) {
            slotOf.insert(origin, top.size());
            orphanOrder.append(origin);
        }
        orphans[origin].append(shared);
        top.append(std::nullopt);
    }

    // Takes the list by value, so sorting does not touch the caller's copy.
    auto storeThreads = [&](const QString& key, QList<SharedChat> threads) {
        std::stable_sort(threads.begin(), threads.end(), inSharedOrder);
        result.groups.insert(key, joined(threads));
    };

    for (const QString& origin : orphanOrder) {
        QList<SharedChat> threads = orphans.value(origin);
        const qsizetype slot = slotOf.value(origin);
        // A lone orphan goes back into its slot as a plain entry, with no header or group.
        if (threads.size() == 1) {
            top[slot] = threads.first();
            continue;
        }
        std::stable_sort(threads.begin(), threads.end(), inSharedOrder);
        const Chat* newest = &threads.first().get();
        qint64 messages = 0;
        QDateTime earliest = threads.first()->createdAt;
        for (const Chat& t : threads) {
            // The comparison is strict, so on equal activity the thread that comes first in thread
            // order stays the newest.
            if (activityOf(t) > activityOf(*newest)) {
                newest = &t;
            }
            messages += t.messageCount;
            earliest = std::min(earliest, t.createdAt);
        }
        // Fields not overwritten below, such as the last message and its time, remain those of the
        // newest thread, so the header shows that thread's activity.
        Chat header = *newest;
        header.id = groupIdFor(origin);
        // With no origin title recorded, the header keeps the newest thread's own title.
        if (newest->startedFrom && !newest->startedFrom->title.isEmpty()) {
            header.title = newest->startedFrom->title;
        }
        header.messageCount = messages;
        header.createdAt = earliest;
        // Copied out before the header is moved from on the next line.
        const QString key = header.id;
        top[slot] = SharedChat(std::move(header));
        storeThreads(key, threads);
    }

    for (auto it = threadsOfShown.begin(); it != threadsOfShown.end(); ++it) {
        // A parent with channels keeps them under its id; its threads go under the group id so the
        // two lists never overwrite each other.
        const QString key = result.channelGroupIds.contains(it.key()) ? groupIdFor(it.key()) : it.key();
        storeThreads(key, it.value());
    }

    result.chats.reserve(top.size());
    for (const auto& entry : top) {
        // Slots still empty belong to the second and later orphans of a group, which its header
        // already covers.
        if (entry) {
            result.chats.append(*entry);
        }
    }
    return result;
}

QList<GroupEntry> ChatChannels::channelsOf(const QString& topLevelId) const {
    // A parent without channels keeps threads under this same id, so reading the group unchecked
    // would return threads as channels.
    return channelGroupIds.contains(topLevelId) ? groups.value(topLevelId) : QList<GroupEntry>();
}

QList<GroupEntry> ChatChannels::threadsOf(const QString& topLevelId) const {
    if (channelGroupIds.contains(topLevelId)) {
        return groups.value(groupIdFor(topLevelId));
    }
    return groups.value(topLevelId);
}

QList<GroupEntry> ChatChannels::entriesOf(const QString& topLevelId) const {
    return channelsOf(topLevelId) + threadsOf(topLevelId);
}

QDateTime ChatChannels::groupActivityOf(const Chat& chat) const {
    QDateTime latest = activityOf(chat);
    for (const GroupEntry& entry : entriesOf(chat.id)) {
        // Unjoined channels carry no chat of their own and so do not affect the time.
        if (const auto* j = std::get_if<JoinedEntry>(&entry)) {
            latest = std::max(latest, activityOf(j->chat));
        }
    }
    return latest;
}

}  // namespace zt
