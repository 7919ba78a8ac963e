// The chat rows' host for channel groups: a group's row values (its header texts, tiles, motion and
// settle), a tap on its header (fold or unfold) or a tile (open the chat, or join an unjoined channel
// and open it), its hold menu and its swipe.

#include <QPointer>
#include <QTimer>

#include "core/services/chat_channels_open.h"
#include "features/chat/presentation/badges/unread_badges.h"
#include "features/chat/presentation/channels/channel_actions.h"
#include "features/chat/presentation/pane/chat_pane_controller.h"
#include "features/chat_list/presentation/chat_list_rows.h"
#include "l10n/app_localizations.h"
#include "libs/async/clock.h"
#include "libs/async/detach.h"

namespace zt {

using namespace Qt::Literals::StringLiterals;

namespace {

// An unjoined channel as a chat the tile can show.
Chat unjoinedChat(const UnjoinedChannel& entry) {
    // Creator, parent id and update time come from the parent, since the channel has not been
    // joined and brings only its own id, name, access and maturity.
    Chat chat;
    chat.id = entry.channel.id;
    chat.title = entry.channel.name;
    chat.createdBy = entry.parent->createdBy;
    // The tile counts as mature if either the channel or its parent is; facts.mature below keeps
    // the channel's own flag alone.
    chat.mature = entry.channel.mature || entry.parent->mature;
    ChannelInfo facts;
    facts.parentId = entry.parent->id;
    facts.name = entry.channel.name;
    facts.access = entry.channel.access;
    facts.mature = entry.channel.mature;
    chat.channel = facts;
    chat.updatedAt = entry.parent->updatedAt;
    return chat;
}

}  // namespace

// Scans the entries for the group or settling group that answers to this key; the two use
// different keys, so a settling entry is not mistaken for a live group. The result is a copy,
// which lets a caller keep it across a wait while entries_ is replaced.
std::optional<ChatListRows::Entry> ChatListRows::groupEntryOf(const QString& key) const {
    for (const Entry& entry : entries_) {
        if ((entry.group && ChannelGroup::keyFor(entry.chat->id) == key) ||
            (entry.settle && ChannelGroup::settlingKeyFor(entry.chat->id) == key)) {
            return entry;
        }
    }
    return std::nullopt;
}

// Builds one group's values along one of two paths: a settling entry returns early with the row it
// turns into, a live group goes on to its tiles, unread count and swipe.
ChannelGroupData ChatListRows::groupDataFor(const Entry& entry, const AppLocalizations& texts,
                                           const QDateTime& now, const QHash<QString, ChatPin>& pins) {
    const QString userId = context_.currentUserId();
    const qint64 nowMs = context_.clockOrDefault().monotonicMs();
    const QList<GroupEntry> entries = entry.group.value_or(QList<GroupEntry>());
    const bool expanded = entry.settle ? false : channelsOpen().isOpen(entry.chat->id);
    ChannelGroupData d = channelGroupData(texts, entry.chat, entries, expanded, now);
    if (entry.settle) {
        // Built folded from the start of the settle: an open group folds over its first 220 ms.
        d.settle = entry.settle;
        // The fold is timed from the settle's start and not from now, so a rebuild halfway through
        // continues the same fold instead of starting it again.
        d.motion = GroupMotion::resting(entry.settle->expanded)
                       .toward(false, entry.settle->startMs, ChannelGroupMotion::reduced());
        // The settle is cleared on a copy, so the row it ends in is built from the same chat as an
        // ordinary row.
        Entry plain = entry;
        plain.settle.reset();
        d.settledRow = std::make_shared<ChatListItemData>(
            dataFrom(plain, factsFor(plain, texts, now, pins, userId), texts));
        return d;
    }
    // A group without a recorded motion starts at rest in its present state, so its first showing
    // does not animate. A recorded one is turned towards the present state from now.
    const auto known = motions_.constFind(entry.chat->id);
    d.motion = known == motions_.constEnd() ? GroupMotion::resting(expanded)
                                            : known->toward(expanded, nowMs, ChannelGroupMotion::reduced());
    // Tiles: the main chat unless placeholder, then every entry.
    // Each tile shares its chat's object: a copy per tile was made again at every rebuild.
    auto tile = [&](const SharedChat& chat, GroupTile kind, bool unjoined = false) {
        Entry e;
        e.chat = chat;
        // Without the check for an empty id, a chat with no creator would count as owned while
        // nobody is signed in.
        e.isOwner = !userId.isEmpty() && chat->createdBy == userId;
        e.tile = kind;
        ChatListItemData data = dataFrom(e, factsFor(e, texts, now, pins, userId), texts);
        if (unjoined) {
            data.unjoined = true;
            data.joinLabel = texts.channelJoin();
            // joinTile() puts the id in joining_ and refreshes, which is how the button learns
            // that it is busy.
            data.joining = joining_.contains(chat->id);
            data.unread = false;
        }
        d.tiles.append(std::make_shared<ChatListItemData>(std::move(data)));
    };
    // The order of the tiles is a contract with tapGroup(), which turns a tile's position back
    // into an entry: the main chat comes first when it is shown, then the entries in their own
    // order.
    if (!d.placeholder) {
        tile(entry.chat, GroupTile::main);
    }
    for (const GroupEntry& e : entries) {
        if (const auto* joined = std::get_if<JoinedEntry>(&e)) {
            tile(joined->chat, joined->chat->channel && !joined->chat->startedFrom ? GroupTile::channel
                                                                                   : GroupTile::thread);
        } else {
            tile(unjoinedChat(std::get<UnjoinedChannel>(e)), GroupTile::channel, true);
        }
    }
    d.unreadCount = unreadCountOf(d.chatIds, {context_.unread, context_.mutes, context_.places});
    d.hasHold = !userId.isEmpty();
    if (d.hasHold) {
        d.swipeDeletes = entry.isOwner;
        d.swipeLabel = entry.isOwner ? texts.delete_() : texts.leave();
    }
    return d;
}

// Part kHeaderPart folds or unfolds; a tile's part is kTilePart plus its position. The entry is
// looked up at the moment of the tap, and a group that is settling ignores it.
void ChatListRows::tapGroup(const QString& key, int part) {
    const std::optional<Entry> entry = groupEntryOf(key);
    if (!entry || entry->settle || !list_) {
        return;
    }
    if (part == ChannelGroup::kHeaderPart) {
        channelsOpen().toggle(entry->chat->id);
        return;
    }
    if (part < ChannelGroup::kTilePart) {
        return;
    }
    const int index = part - ChannelGroup::kTilePart;
    const bool placeholder = ChannelGroup::isPlaceholder(entry->chat);
    const QList<GroupEntry> entries = entry->group.value_or(QList<GroupEntry>());
    if (!placeholder && index == 0) {
        openChat(list_, entry->chat);
        return;
    }
    // Without a placeholder the main chat holds position 0, so tile 2 is entries[1]; with a
    // placeholder tile 2 is entries[2]. The range check covers a tap on a tile whose entry has
    // gone since it was painted.
    const int at = index - (placeholder ? 0 : 1);
    if (at < 0 || at >= entries.size()) {
        return;
    }
    if (const auto* joined = std::get_if<JoinedEntry>(&entries[at])) {
        openChat(list_, joined->chat);
    } else {
        const UnjoinedChannel& unjoined = std::get<UnjoinedChannel>(entries[at]);
        async::detach(joinTile(unjoined.parent, unjoined.channel), u"ChannelTileJoin"_s);
    }
}

// The arguments are taken by value, so the coroutine owns them while it waits, whatever becomes of
// the entry that was tapped.
QCoro::Task<> ChatListRows::joinTile(Chat main, ChannelRef channel) {
    // A second tap while the same channel is being joined does nothing.
    if (joining_.contains(channel.id) || !list_) {
        co_return;
    }
    // The rows and the list can each be destroyed during the wait, so both are held weakly and
    // checked separately afterwards.
    const QPointer<ChatListRows> self(this);
    const QPointer<PaintedList> list(list_);
    joining_.insert(channel.id);
    refresh();  // the tile's button turns into a spinner
    std::optional<Chat> joined;
    std::exception_ptr failure;
    try {
        QCoro::Task<Chat> joining = joinChannel(list_, channel.id, main.id);
        joined = co_await std::move(joining);
    } catch (...) {
        // The failure is kept, not handled here, so success and failure both pass through the step
        // below that clears joining_ and stops the spinner.
        failure = std::current_exception();
    }
    if (!self) {
        co_return;
    }
    joining_.remove(channel.id);
    refresh();
    if (!list) {
        co_return;
    }
    if (joined) {
        openChat(list, *joined);
        co_return;
    }
    showChannelError(list, failure);
}

ChatHoldTargetState* ChatListRows::holdForGroup(const Entry& entry) {
    const QString key = ChannelGroup::keyFor(entry.chat->id);
    ChatHoldTarget target;
    // The menu's actions are built from the key and not from the entry given here, so they follow
    // the group as it is when the builder runs. A group that has gone by then yields no actions.
    target.actionsBuilder = [this, key] {
        const std::optional<Entry> now = groupEntryOf(key);
        if (!now || !list_) {
            return QList<HoldMenuAction>();
        }
        const QList<ChatRowAction> folders =
            ChannelGroup::isPlaceholder(now->chat) ? QList<ChatRowAction>() : now->actions;
        return channelGroupHoldActions(list_, folders, now->chat, now->isOwner,
                                       ChannelGroup::joinedChatsOf(now->group.value_or(QList<GroupEntry>())),
                                       context_);
    };
    return holdWith(key, std::move(target));
}

// Starts one timer per settling chat; a repeated call for the same id leaves the running one
// alone.
void ChatListRows::armSettle(const Entry& entry) {
    const QString id = entry.chat->id;
    if (settleTimers_.contains(id) || !entry.settle) {
        return;
    }
    async::Clock& clock = context_.clockOrDefault();
    // For a settle that began at 1000 ms and lasts 500, a call at 1200 waits 300 ms; a call after
    // 1500 gives 0 and not a negative wait.
    const qint64 left =
        std::max<qint64>(0, entry.settle->startMs + entry.settle->durationMs() - clock.monotonicMs());
    const QPointer<ChatListRows> self(this);
    std::shared_ptr<async::Timer> timer = clock.createTimer([self, id] {
        // Told on a later turn: the listener replaces the entries, which ends this timer.
        QTimer::singleShot(0, self, [self, id] {
            if (self) {
                Q_EMIT self->settled(id);
            }
        });
    });
    // The map's reference lets the timer outlive this call, and its key is what the guard above
    // looks for.
    settleTimers_.insert(id, timer);
    timer->startSingleShot(left);
}

// Asks first and acts only on a yes. The key and the found entry are copies, so they stay valid
// while the question is open.
QCoro::Task<> ChatListRows::groupSwipedAway(QString key) {
    const std::optional<Entry> entry = groupEntryOf(key);
    if (!entry || !entry->group || !list_ || context_.currentUserId().isEmpty()) {
        co_return;
    }
    const QPointer<ChatListRows> self(this);
    GroupSwipe swipe = channelGroupSwipe(list_, entry->chat, entry->isOwner,
                                         ChannelGroup::joinedChatsOf(*entry->group), context_);
    QCoro::Task<bool> asking = swipe.confirm();
    const bool yes = co_await std::move(asking);
    if (!yes || !self) {
        co_return;
    }
    // The key is marked and the rows refreshed before the action runs; a placeholder's group skips
    // this and goes straight to the action.
    if (!ChannelGroup::isPlaceholder(entry->chat)) {
        dismissed_.insert(key);
        refresh();
    }
    swipe.onSwiped();
}

}  // namespace zt
