/*
 * Turns the chat list's entries into painted rows and carries out the taps, menus and swipes made
 * on them. New leading rows or entries, and the services' change signals, lead to refresh(), which
 * rebuilds the model and reuses the data of rows whose facts stayed equal. Input arrives as a row
 * index, becomes a key and is looked up in the entries again, because an index holds only until
 * the next refresh. Menus run through one hold state per key, and a confirmed swipe hides its row
 * before the request to leave or delete is sent.
 */
#include "features/chat_list/presentation/chat_list_rows.h"

#include <QImage>
#include <QPainter>
#include <QTimer>
#include <QWidget>
#include <utility>

#include "core/services/chat_channels_open.h"
#include "core/services/chat_mute_service.h"
#include "core/services/chat_places_service.h"
#include "core/services/chat_unread_service.h"
#include "core/utils/username_rules.h"
#include "core/widgets/backdrop.h"
#include "features/chat/presentation/badges/thread_labels.h"
#include "features/chat/presentation/bloc/chats_bloc.h"
#include "features/chat/presentation/pane/chat_pane_controller.h"
#include "features/chat/presentation/settings/pinned_chat.h"
#include "features/chat_list/presentation/chat_confirmations.h"
#include "features/chat_list/presentation/chat_hold_actions.h"
#include "features/chat_list/presentation/chat_list_dates.h"
#include "features/world/domain/world_values.h"
#include "l10n/app_localizations.h"
#include "l10n/localizations.h"
#include "libs/async/clock.h"
#include "libs/async/detach.h"

namespace zt {

namespace {

// The text as simplified() writes it, sharing the text itself where that changes nothing: simplified()
// makes a copy of a shared text even then, and a list of thousands of rows kept one per row.
QString simplifiedShared(const QString& text) {
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text.at(i);
        // Three cases need the rewriting: whitespace other than a plain space, a space at either
        // end, and a space after a space. "a b" passes through unchanged, while "a  b" is caught
        // at index 2. The test for i == 0 must stand before the look at i - 1.
        if (c.isSpace() && (c != u' ' || i == 0 || i == n - 1 || text.at(i - 1) == u' ')) {
            return text.simplified();
        }
    }
    return text;
}

}  // namespace

ChatListRows::ChatListRows(PaintedList* list, ChatListContext context, QObject* parent)
    : QObject(parent), list_(list), context_(std::move(context)) {
    // The kinds get pointers to this object's pictures, hidden keys and drop state, not copies, so
    // later changes to those members need no new delegate.
    auto items = std::make_shared<ChatListItemKind>(&pictures_, &hidden_, list_);
    items->setDropState(&drop_);
    items->setMarkTips([this](const ChatListItemData& d, ChatRowMark mark) {
        const AppLocalizations& texts = AppLocalizations::of(list_.data());
        switch (mark) {
            case ChatRowMark::discoverable:
                return texts.worldSettingDiscoverable();
            case ChatRowMark::boosted: {
                // A boost can run out between the last refresh and the moment the tip is asked
                // for. An expiry 5 seconds ago gives -5000 ms, which is raised to 0 so that no
                // negative time is written; a missing expiry also counts as 0.
                const qint64 leftMs =
                    d.chat->boostExpiresAt
                        ? std::max<qint64>(0, context_.now().msecsTo(*d.chat->boostExpiresAt))
                        : 0;
                return texts.worldBoostActive(formatBoostRemaining(texts, leftMs));
            }
            case ChatRowMark::muted:
                return texts.chatMuted();
            case ChatRowMark::pinned:
                return texts.chatPinned();
        }
        return QString();
    });
    list_->setDelegate(ChatListItem::kKind, items);
    // The list keeps both kinds alive; the group paints its tiles with the chat rows' kind.
    list_->setDelegate(ChannelGroup::kKind,
                       std::make_shared<ChannelGroupKind>(items.get(), &pictures_, list_));
    list_->setModel(&model_);
    connect(list_, &PaintedList::rowClicked, this, [this](qsizetype index, int part, QPointF) {
        if (index < 0 || index >= model_.size()) {
            return;
        }
        // Noted before the kind and part are looked at, so a click that does nothing (a chat row
        // with a part below 0) still keeps the activation that follows from opening the row.
        clicked_ = index;
        const PaintedRow& row = model_.at(index);
        if (row.kind == ChatListItem::kKind) {
            if (part >= 0) {
                tap(row.key);
            }
        } else if (row.kind == ChannelGroup::kKind) {
            tapGroup(row.key, part);
        } else {
            Q_EMIT otherRowClicked(row.key, part);
        }
    });
    connect(list_, &PaintedList::rowActivated, this, [this](qsizetype index) {
        // The keyboard's Enter and Space; a click arrives as rowClicked just before its activation.
        if (index == std::exchange(clicked_, -1)) {
            return;
        }
        if (index >= 0 && index < model_.size()) {
            const PaintedRow& row = model_.at(index);
            if (row.kind == ChatListItem::kKind) {
                tap(row.key);
            } else if (row.kind == ChannelGroup::kKind) {
                tapGroup(row.key, ChannelGroup::kHeaderPart);
            } else {
                Q_EMIT otherRowClicked(row.key, 0);
            }
        }
    });
    connect(list_, &PaintedList::rowMenuRequested, this,
            [this](qsizetype index, QPointF local, PaintedList::MenuTrigger trigger) {
                menuRequested(index, local, trigger);
            });
    connect(list_, &PaintedList::rowSwiped, this, [this](qsizetype index, double offset) {
        // Swipes count towards negative offsets only, and the threshold itself is enough: an
        // offset equal to -kSwipeDismiss goes on, one closer to zero is ignored.
        if (index < 0 || index >= model_.size() || offset > -ChatListItem::kSwipeDismiss) {
            return;
        }
        if (model_.at(index).kind == ChannelGroup::kKind) {
            async::detach(groupSwipedAway(model_.at(index).key), QStringLiteral("ChannelGroupSwipe"));
            return;
        }
        // Rows that are neither chat nor group come here too; entryOf() finds no chat entry with
        // their key, and the swipe then ends without a question.
        async::detach(swipedAway(model_.at(index).key), QStringLiteral("ChatRowSwipe"));
    });
    connect(list_, &PaintedList::rowPartSwiped, this, [this](qsizetype index, int part, double offset) {
        // Parts below kTilePart are not tiles. From there on the tile's index is the part less
        // kTilePart, so the part kTilePart itself is tile 0.
        if (index < 0 || index >= model_.size() || offset > -ChatListItem::kSwipeDismiss ||
            model_.at(index).kind != ChannelGroup::kKind || part < ChannelGroup::kTilePart) {
            return;
        }
        async::detach(tileSwipedAway(model_.at(index).key, part - ChannelGroup::kTilePart),
                      QStringLiteral("ChannelTileSwipe"));
    });
    // An arrived picture only needs the viewport painted again; the rows and their data are not
    // rebuilt for it.
    connect(&pictures_, &ChatRowPictures::arrived, this, [this](const QString&) {
        if (list_) {
            list_->viewport()->update();
        }
    });
    auto later = [this] { refresh(); };
    // The unread, mute and places services are optional, so each is connected only when it is
    // there. The connections are also kept in connections_.
    if (context_.unread) {
        // Messages heard on the socket change the marks many times a turn.
        connections_.append(
            connect(context_.unread, &ChatUnreadService::unreadIdsChanged, this, [this] { refreshSoon(); }));
    }
    if (context_.mutes) {
        connections_.append(connect(context_.mutes, &ChatMuteService::mutesChanged, this, later));
    }
    if (context_.places) {
        connections_.append(connect(&chatPins(context_.places), &ChatPinsSource::changed, this, later));
    }
    connections_.append(connect(&ChatPaneController::instance(), &ChatPaneController::changed, this, later));
    connections_.append(connect(&channelsOpen(), &ChatChannelsOpen::openIdsChanged, this, later));
}

ChatChannelsOpen& ChatListRows::channelsOpen() {
    // The context's object wins, so that open groups are shared with whoever else holds it.
    // Without one, an own object is made at the first call, which the constructor already makes,
    // and is returned from then on.
    if (context_.channelsOpen) {
        return *context_.channelsOpen;
    }
    if (!ownOpen_) {
        ownOpen_ = std::make_unique<ChatChannelsOpen>();
    }
    return *ownOpen_;
}

ChatListRows::~ChatListRows() {
    // holds_ keeps bare pointers made in holdWith(), and their targets call back into this object,
    // so they must go with it.
    for (ChatHoldTargetState* hold : std::as_const(holds_)) {
        delete hold;
    }
}

void ChatListRows::setLeading(QList<PaintedRow> rows) {
    // Leading rows stand before the entries in the model, so with two of them the first entry's
    // row is at index 2. A model index must therefore not be used as an index into entries_; look
    // up by key.
    leading_ = std::move(rows);
    refresh();
}

void ChatListRows::setEntries(QList<Entry> entries) {
    entries_ = std::move(entries);
    // Collects the keys of the rows the new entries stand for, to clear out state kept by key.
    // With A and B dismissed and B and C arriving, B stays hidden and A is forgotten, so A would
    // be shown again if it came back later.
    QSet<QString> present;
    for (const Entry& entry : entries_) {
        if (entry.other) {
            continue;
        }
        present.insert(entry.group ? ChannelGroup::keyFor(entry.chat->id)
                                   : ChatListItem::keyFor(entry.chat, entry.tile));
    }
    // A dismissed row stays hidden only until its chat has left the list.
    dismissed_.intersect(present);
    QSet<QString> settling;
    for (const Entry& entry : entries_) {
        if (entry.settle) {
            settling.insert(entry.chat->id);
        }
    }
    // Timers are keyed by chat id. One whose chat is still settling is left as it is, and only
    // those of chats that no longer settle are dropped.
    for (auto it = settleTimers_.begin(); it != settleTimers_.end();) {
        it = settling.contains(it.key()) ? std::next(it) : settleTimers_.erase(it);
    }
    for (auto it = holds_.begin(); it != holds_.end();) {
        // An open hold outlives its row, since its menu is still in use; a later setEntries()
        // removes it once it has closed. The object is deleted before its slot is erased, because
        // the slot is the only pointer kept to it here.
        if (!present.contains(it.key()) && !it.value()->isOpen()) {
            delete it.value();
            it = holds_.erase(it);
        } else {
            ++it;
        }
    }
    refresh();
}

ChatListItemData ChatListRows::dataFor(const Entry& entry) const {
    return dataFor(entry, AppLocalizations::of(list_.data()), context_.now());
}

bool ChatListRows::RowFacts::operator==(const RowFacts& o) const {
    // Equal facts let refresh() keep a row's data without building it, so whatever dataFrom()
    // reads has to be compared here; a value left out would leave rows stale. The chat is compared
    // by identity, so a changed chat must arrive as a new object. The locale stands for the texts.
    return chat.isSameObject(o.chat) && isOwner == o.isOwner && tile == o.tile &&
           holdOnLongPress == o.holdOnLongPress && indent == o.indent && folderName == o.folderName &&
           userId == o.userId && userName == o.userName && locale == o.locale && unread == o.unread &&
           muted == o.muted && pinned == o.pinned && selected == o.selected && boosted == o.boosted &&
           time == o.time;
}

ChatListRows::RowFacts ChatListRows::factsFor(const Entry& entry, const AppLocalizations& texts,
                                              const QDateTime& now, const QHash<QString, ChatPin>& pins,
                                              const QString& userId) const {
    const Chat& chat = entry.chat;
    // Gathers what can change while the entry stays the same: marks, selection, the user's name,
    // the language and whatever depends on the present time.
    RowFacts f;
    f.chat = entry.chat;
    f.isOwner = entry.isOwner;
    f.tile = entry.tile;
    f.holdOnLongPress = entry.holdOnLongPress;
    f.indent = entry.indent;
    f.folderName = entry.folderName;
    f.userId = userId;
    // Only an owner's row shows the user's own name, so a rename leaves the facts of other rows
    // equal. The display name comes first, then the username; with neither, the value stays empty
    // and sanitizeUsername() is also given the chat's ownerName.
    if (entry.isOwner) {
        f.userName = context_.userName && context_.userName()
                         ? context_.userName()
                         : (context_.userUsername ? context_.userUsername() : std::nullopt);
    }
    f.locale = texts.localeName();
    // A direct chat carries its own unread flag; other kinds ask the unread service, and without
    // that service they count as read.
    if (chat.kind == ChatKind::direct) {
        f.unread = chat.direct && chat.direct->unread;
    } else {
        f.unread = context_.unread && context_.unread->isUnread(chat.id);
    }
    f.muted = context_.mutes && context_.mutes->isMuted(chat.id);
    f.pinned = pins.contains(chat.id);
    const ChatPaneController& pane = ChatPaneController::instance();
    // The pane may still name a chat while it is not showing, so both conditions are needed for
    // the selected look.
    f.selected = pane.isShowingPane() && pane.currentChatId() == chat.id;
    // This and the time text depend on `now`, so a boost that has run out or a day that has passed
    // shows at the next refresh, even with the same chat object.
    f.boosted = chat.isBoostedAt(now);
    f.time = timeText(chat.id, chat.lastMessageAt.value_or(chat.updatedAt), now, texts);
    return f;
}

ChatListItemData ChatListRows::dataFor(const Entry& entry, const AppLocalizations& texts,
                                       const QDateTime& now) const {
    // For a single row. refresh() calls factsFor() itself, with pins and user id read once for the
    // whole pass.
    return dataFrom(entry,
                    factsFor(entry, texts, now, chatPins(context_.places).value(), context_.currentUserId()),
                    texts);
}

ChatListItemData ChatListRows::dataFrom(const Entry& entry, const RowFacts& f,
                                        const AppLocalizations& texts) const {
    const Chat& chat = entry.chat;
    const QString& userId = f.userId;
    ChatListItemData d;
    d.chat = entry.chat;
    d.isOwner = entry.isOwner;
    d.tile = entry.tile;
    d.hasUser = !userId.isEmpty();
    d.holdOnLongPress = entry.holdOnLongPress;
    d.indent = entry.indent;
    d.unread = f.unread;
    d.muted = f.muted;
    d.pinned = f.pinned;
    // The backdrop flag follows from the nameplate being drawable, so a chat whose nameplate
    // cannot be drawn is laid out as one without.
    d.nameplate = Backdrop::drawable(chat.nameplate);
    d.backdrop = d.nameplate.has_value();
    d.selected = f.selected;
    d.discoverable = chat.discoverable;
    d.boosted = f.boosted;
    d.time = f.time;
    d.swipeLabel = entry.isOwner ? texts.delete_() : texts.leave();
    if (entry.isOwner) {
        d.ownerName = sanitizeUsername(f.userName, chat.ownerName);
    } else {
        d.ownerName = chat.ownerName;
    }
    // Rows outside a group end inside this branch; the folder text is set only here, and the
    // switch below is for tiles alone.
    if (!entry.tile) {
        if (ownsThread(chat, userId)) {
            d.title = threadTitle(chat, texts);
            d.secondLine = threadPeople(chat, userId, texts);
        } else {
            d.title = chat.title;
            d.secondLine = simplifiedShared(chat.description.value_or(QString()));
        }
        if (entry.folderName) {
            d.folderText = texts.chatInFolder(*entry.folderName);
        }
        return d;
    }
    switch (*entry.tile) {
        case GroupTile::main:
            d.title = texts.threadGroupMain();
            break;
        case GroupTile::channel:
            // A channel without a name, or a tile whose chat has no channel facts, falls back to
            // the chat's title.
            d.title = chat.channel && !chat.channel->name.isEmpty() ? chat.channel->name : chat.title;
            d.mature = chat.mature;
            d.matureText = texts.worldMatureBadge();
            d.askToJoin = chat.channel && chat.channel->access == ChannelAccess::ask;
            break;
        case GroupTile::thread:
            d.title = threadName(chat, texts);
            d.secondLine = threadPeople(chat, userId, texts);
            if (chat.startedFrom) {
                // The faces are the people of the chat the thread was started from, without the
                // user; a thread with no such chat gets none.
                for (const ChatMember& member : chat.startedFrom->othersFor(userId)) {
                    d.faces.append(ThreadFace{member.name, member.picture});
                }
            }
            break;
    }
    return d;
}

QString ChatListRows::timeText(const QString& chatId, const QDateTime& time, const QDateTime& now,
                               const AppLocalizations& texts) const {
    // The text changes only with the time itself, with the number of whole days since it and with
    // the language; each reading of a local time costs a look at the system's zone, so a list of
    // thousands of chats keeps what it wrote.
    if (timesLocale_ != texts.localeName()) {
        timesLocale_ = texts.localeName();
        timeTexts_.clear();
    }
    constexpr qint64 kDayMs = 24LL * 60 * 60 * 1000;
    // A reference into the hash, so the changes below are kept. A chat seen for the first time
    // gets a fresh entry here.
    TimeText& memo = timeTexts_[chatId];
    // A new message time makes the stored text invalid even when the number of days stays the
    // same, so `written` is cleared to force a new one.
    if (!memo.written || memo.time != time) {
        memo.time = time;
        memo.ms = time.toMSecsSinceEpoch();
        memo.written = false;
    }
    // Whole 24-hour periods, not calendar days: a message from Monday 10:00 gives 0 until Tuesday
    // 09:59 and 1 from 10:00 on, when the text is written anew. The division cuts towards zero, so
    // a time less than a day ahead of `now` gives 0 as well.
    const qint64 days = (now.toMSecsSinceEpoch() - memo.ms) / kDayMs;
    if (!memo.written || memo.days != days) {
        memo.days = days;
        memo.text = formatChatListDate(texts, time, now);
        memo.written = true;
    }
    return memo.text;
}

std::optional<ChatListRows::Entry> ChatListRows::entryOf(const QString& key) const {
    // Searches the entries in order and returns a copy, so callers can keep it across a co_await
    // or a handler that replaces entries_.
    for (const Entry& entry : entries_) {
        if (!entry.other && ChatListItem::keyFor(entry.chat, entry.tile) == key) {
            return entry;
        }
    }
    return std::nullopt;
}

void ChatListRows::refreshSoon() {
    if (refreshDue_) {
        return;
    }
    // Many signals in one turn of the event loop end in a single refresh: the first sets the flag
    // and queues the timer, the others return above.
    refreshDue_ = true;
    QTimer::singleShot(0, this, [this] {
        // refresh() clears the flag, so if one ran directly in the meantime the queued one has
        // nothing left to do.
        if (refreshDue_) {
            refresh();
        }
    });
}

void ChatListRows::refresh() {
    refreshDue_ = false;
    // Without a list or a localization scope above it no texts can be looked up. The model then
    // stays as it was until a later call finds both.
    if (!list_ || !LocalizationScope::nearest(list_.data())) {
        return;
    }
    QList<PaintedRow> rows = leading_;
    // Built from nothing in each pass and swapped in at the end, so rows that are gone or
    // dismissed also leave the cache, while shown_ can still be read for comparison during the
    // loop.
    QHash<QString, ShownRow> shown;
    shown.reserve(entries_.size());
    QHash<QString, GroupMotion> motions;
    // Read once for all rows, and in UTC: every reading of a local time asks the system for its zone
    // again, and the rows only measure from now.
    const AppLocalizations& texts = AppLocalizations::of(list_.data());
    const QDateTime now = context_.now().toUTC();
    const QHash<QString, ChatPin> pins = chatPins(context_.places).value();
    const QString userId = context_.currentUserId();
    for (const Entry& entry : entries_) {
        if (entry.other) {
            rows.append(*entry.other);
            continue;
        }
        if (entry.group || entry.settle) {
            // A settling group has a key of its own, so its row and a dismissal of it are kept
            // apart from the ordinary group of the same chat.
            const QString groupKey = entry.settle ? ChannelGroup::settlingKeyFor(entry.chat->id)
                                                  : ChannelGroup::keyFor(entry.chat->id);
            if (dismissed_.contains(groupKey)) {
                continue;
            }
            ChannelGroupData group = groupDataFor(entry, texts, now, pins);
            // Taken out before the group is moved into its row below.
            motions.insert(entry.chat->id, group.motion);
            if (entry.settle) {
                armSettle(entry);
            }
            rows.append(ChannelGroup::row(std::move(group)));
            continue;
        }
        const QString key = ChatListItem::keyFor(entry.chat, entry.tile);
        if (dismissed_.contains(key)) {
            continue;
        }
        RowFacts facts = factsFor(entry, texts, now, pins, userId);
        std::shared_ptr<const ChatListItemData> value;
        const auto before = shown_.constFind(key);
        // Reuse has two steps. Equal facts keep the old data without building anything. Otherwise
        // the data is built, and if it equals the old data the old pointer is still kept, so the
        // row carries the same object as before.
        if (before != shown_.cend() && before->facts == facts) {
            value = before->data;
        } else {
            ChatListItemData data = dataFrom(entry, facts, texts);
            if (before != shown_.cend() && *before->data == data) {
                value = before->data;
            } else {
                value = std::make_shared<ChatListItemData>(std::move(data));
            }
        }
        rows.append(PaintedRow{key, ChatListItem::kKind, value});
        // The new facts are stored even with old data, so the next pass can already stop at the
        // first comparison. The row above has taken its own reference, which is why `value` may be
        // moved here.
        shown.emplace(key, ShownRow{std::move(facts), std::move(value)});
    }
    // Replaced before the model is updated, so code that runs because of the update finds the
    // state belonging to the new rows.
    shown_ = std::move(shown);
    motions_ = std::move(motions);
    // A bound rather than exact upkeep: with 100 entries the texts are dropped once more than 264
    // are stored. Those still needed are written again in the next pass.
    if (timeTexts_.size() > 2 * entries_.size() + 64) {
        timeTexts_.clear();  // chats that left the list
    }
    model_.update(rows);
}

void ChatListRows::tap(const QString& key) {
    const std::optional<Entry> entry = entryOf(key);
    if (!entry) {
        return;
    }
    // An entry's own handler replaces the opening of the chat. It runs on the copy from entryOf(),
    // so it may change the entries.
    if (entry->onTap) {
        entry->onTap();
    } else if (list_) {
        openChat(list_, entry->chat);
    }
}

void ChatListRows::menuRequested(qsizetype index, std::optional<QPointF> local,
                                 PaintedList::MenuTrigger trigger) {
    if (index >= 0 && index < model_.size() && model_.at(index).kind == ChannelGroup::kKind) {
        const auto& group = dataAs<ChannelGroupData>(model_.at(index));
        // A settling group offers no menu, whatever its hasHold says.
        if (!group.hasHold || group.settle) {
            return;
        }
        // A pointer on a tile asks for that tile's chat: its own menu, also on a long press.
        if (local && trigger != PaintedList::MenuTrigger::keyboard && list_) {
            const PaintedRow& row = model_.at(index);
            const PaintedRowDelegate* kind = list_->delegateFor(row.kind);
            const PaintedRowLayout* layout = list_->layoutOf(index);
            // Stays -1 when there is no delegate or layout yet; the request then goes to the
            // group's own menu.
            const int part = kind && layout ? kind->hitTest(row, *layout, *local) : -1;
            if (part >= ChannelGroup::kTilePart) {
                // A tile without an entry, such as a channel not yet joined, opens nothing. The
                // return below also covers that case, so the group's menu does not appear in place
                // of the tile's.
                if (tileEntryOf(row.key, part - ChannelGroup::kTilePart)) {
                    const QPointer<ChatHoldTargetState> state(
                        holdForTile(row.key, part - ChannelGroup::kTilePart));
                    async::detach(state->open(), QStringLiteral("ChannelTileHold"));
                }
                return;
            }
        }
        if (const std::optional<Entry> entry = groupEntryOf(model_.at(index).key)) {
            // Only the long press depends on the entry's setting; pointer and keyboard requests
            // open the menu regardless.
            if (trigger == PaintedList::MenuTrigger::longPress && !entry->holdOnLongPress) {
                return;
            }
            const QPointer<ChatHoldTargetState> state(holdForGroup(*entry));
            async::detach(state->open(), QStringLiteral("ChannelGroupHold"));
        }
        return;
    }
    // An index of -1, as indexOf() gives for an unknown key, ends here, and so do rows that are
    // neither chat nor group.
    if (index < 0 || index >= model_.size() || model_.at(index).kind != ChatListItem::kKind) {
        return;
    }
    const auto& data = dataAs<ChatListItemData>(model_.at(index));
    if (!data.hasUser || (trigger == PaintedList::MenuTrigger::longPress && !data.holdOnLongPress)) {
        return;
    }
    async::detach(openHold(model_.at(index).key), QStringLiteral("ChatRowHold"));
}

void ChatListRows::openMenuOf(const QString& key) {
    // With no position given, a group opens its own menu and not a tile's, and the pointer trigger
    // passes the long-press setting.
    menuRequested(model_.indexOf(key), std::nullopt, PaintedList::MenuTrigger::pointer);
}

std::optional<ChatListRows::Entry> ChatListRows::tileEntryOf(const QString& groupKey, int tileIndex) const {
    const std::optional<Entry> group = groupEntryOf(groupKey);
    if (!group || !group->group || group->settle || tileIndex < 0) {
        return std::nullopt;
    }
    const QString userId = context_.currentUserId();
    const bool placeholder = ChannelGroup::isPlaceholder(group->chat);
    Entry tile;
    if (!placeholder && tileIndex == 0) {
        tile.chat = group->chat;
        tile.tile = GroupTile::main;
        tile.actions = group->actions;
    } else {
        // The group's main chat takes tile 0 and moves the others up by one: tile 2 is member 1. A
        // placeholder has no main tile, so there tile 2 is member 2.
        const int at = tileIndex - (placeholder ? 0 : 1);
        if (at >= group->group->size()) {
            return std::nullopt;
        }
        const auto* joined = std::get_if<JoinedEntry>(&group->group->at(at));
        if (!joined) {
            return std::nullopt;  // an unjoined channel's tile has only its Join button
        }
        tile.chat = joined->chat;
        // A chat that was started from another one counts as a thread even when it carries channel
        // facts; only channel tiles get actions of their own below.
        tile.tile =
            joined->chat->channel && !joined->chat->startedFrom ? GroupTile::channel : GroupTile::thread;
        if (tile.tile != GroupTile::thread) {
            tile.actions = group->tileActions.value(joined->chat->id);
        }
    }
    // Without a signed-in user nobody is the owner, even if the chat's creator is empty too.
    tile.isOwner = !userId.isEmpty() && tile.chat->createdBy == userId;
    return tile;
}

ChatHoldTargetState* ChatListRows::holdForTile(const QString& groupKey, int tileIndex) {
    const std::optional<Entry> tile = tileEntryOf(groupKey, tileIndex);
    ChatHoldTarget target;
    // The menu's actions are worked out when asked for, from the entry as it is then; if the tile
    // or the list is gone the result is an empty list.
    target.actionsBuilder = [this, groupKey, tileIndex] {
        const std::optional<Entry> now = tileEntryOf(groupKey, tileIndex);
        if (!now || !list_) {
            return QList<HoldMenuAction>();
        }
        return chatRowHoldActions(list_, now->chat, now->isOwner, now->actions, context_);
    };
    // Set here so that holdWith() does not fill in its default, which would lift the whole group's
    // row and not just the tile.
    target.preview = [this, groupKey, tileIndex] { return tilePreviewOf(groupKey, tileIndex); };
    return holdWith(tile ? ChatListItem::keyFor(tile->chat, tile->tile) : groupKey, std::move(target));
}

HoldPreviewBoundary ChatListRows::tilePreviewOf(const QString& groupKey, int tileIndex) const {
    HoldPreviewBoundary boundary;
    if (!list_) {
        return boundary;
    }
    // Pending layout work is finished first, as the tile's box is read from the layout just below.
    list_->layoutNow();
    const qsizetype index = model_.indexOf(groupKey);
    const PaintedRowLayout* layout = index >= 0 ? list_->layoutOf(index) : nullptr;
    const std::optional<QRectF> box = layout ? ChannelGroupKind::tileBox(*layout, tileIndex) : std::nullopt;
    if (!box) {
        return boundary;
    }
    // The callbacks below hold the list weakly and find the row by key each time they run, because
    // by then the list may be gone or the row may have moved.
    const QPointer<PaintedList> list = list_;
    const QRectF area = *box;
    boundary.capture = [list, groupKey, area](double) {
        const qsizetype at = list && list->model() ? list->model()->indexOf(groupKey) : -1;
        const PaintedRowDelegate* kind = at >= 0 ? list->delegateFor(ChannelGroup::kKind) : nullptr;
        if (!kind) {
            return QImage();
        }
        return list->snapshotPart(at, area,
                                  [kind](QPainter& painter, const PaintedRow& row, const PaintedRowLayout& l,
                                         const RowPaintContext& c) { kind->paint(painter, row, l, c); });
    };
    // The tile's box is relative to its row. Adding the row's corner and the viewport's place
    // gives the list's coordinates: a tile at (12, 40) in a row at (0, 120), with the viewport at
    // (1, 1), lies at (13, 161).
    boundary.rect = area.translated(list_->rowRect(index).topLeft() + list_->viewport()->pos());
    // Follows the row as it moves, for instance by scrolling, but keeps the tile's box within the
    // row as it was when the preview was made.
    boundary.onScreen = [list, groupKey, area]() -> std::optional<QRectF> {
        const qsizetype at = list && list->model() ? list->model()->indexOf(groupKey) : -1;
        if (at < 0) {
            return std::nullopt;
        }
        return area.translated(list->rowRect(at).topLeft() + list->viewport()->pos());
    };
    return boundary;
}

HoldPreviewBoundary ChatListRows::previewOf(const QString& key) const {
    HoldPreviewBoundary boundary;
    if (!list_) {
        return boundary;
    }
    // A layout still pending (a row that just changed) finishes first, so the lifted picture and
    // its place are the row as it is now.
    list_->layoutNow();
    const qsizetype index = model_.indexOf(key);
    if (index < 0) {
        return boundary;
    }
    const QPointer<PaintedList> list = list_;
    // A row that has left the model gives a null image, and onScreen gives no place for it.
    boundary.capture = [list, key](double) {
        if (!list) {
            return QImage();
        }
        const qsizetype at = list->model() ? list->model()->indexOf(key) : -1;
        return at >= 0 ? list->snapshot(at) : QImage();
    };
    boundary.rect = list_->rowRect(index).translated(list_->viewport()->pos());
    boundary.onScreen = [list, key]() -> std::optional<QRectF> {
        const qsizetype at = list && list->model() ? list->model()->indexOf(key) : -1;
        if (at < 0) {
            return std::nullopt;
        }
        return list->rowRect(at).translated(list->viewport()->pos());
    };
    return boundary;
}

ChatHoldTargetState* ChatListRows::holdFor(const Entry& entry) {
    const QString key = ChatListItem::keyFor(entry.chat, entry.tile);
    ChatHoldTarget target;
    // Captures the key and not the entry, so the actions follow changes to the chat made after the
    // hold was set up.
    target.actionsBuilder = [this, key] {
        const std::optional<Entry> now = entryOf(key);
        if (!now || !list_) {
            return QList<HoldMenuAction>();
        }
        return chatRowHoldActions(list_, now->chat, now->isOwner, now->actions, context_);
    };
    return holdWith(key, std::move(target));
}

ChatHoldTargetState* ChatListRows::holdWith(const QString& key, ChatHoldTarget target) {
    if (!target.preview) {
        target.preview = [this, key] { return previewOf(key); };
    }
    // operator[] adds a null pointer for a new key, and assigning through the reference stores the
    // new state. The reference is good only while holds_ itself is not changed.
    ChatHoldTargetState*& state = holds_[key];
    if (!state) {
        state = new ChatHoldTargetState(list_, target);
        connect(state, &ChatHoldTargetState::hiddenChanged, this, [this, key](bool hidden) {
            // While a hold reports hidden, its key is in the set the row kinds read, and the row
            // is refreshed at both changes.
            if (hidden) {
                hidden_.insert(key);
            } else {
                hidden_.remove(key);
            }
            if (list_) {
                list_->updateRow(key);
            }
        });
    } else {
        // The state is kept and only its target replaced, so the connection above is made once for
        // each state.
        state->setTarget(target);
    }
    return state;
}

QCoro::Task<> ChatListRows::openHold(QString key) {
    // The key is a parameter by value: callers pass one that lives in the model, which a refresh
    // can replace while this coroutine waits.
    const std::optional<Entry> entry = entryOf(key);
    if (!entry || context_.currentUserId().isEmpty()) {
        co_return;
    }
    const QPointer<ChatHoldTargetState> state(holdFor(*entry));
    QCoro::Task<> opening = state->open();
    co_await std::move(opening);
}

QCoro::Task<> ChatListRows::swipedAway(QString key) {
    // The row's key is handed on as the key to dismiss, so the row disappears as soon as the user
    // agrees.
    QCoro::Task<> asking = leaveOrDeleteSwiped(entryOf(key), key);
    co_await std::move(asking);
}

QCoro::Task<> ChatListRows::tileSwipedAway(QString groupKey, int tileIndex) {
    // A tile is not a row of its own: nothing to hide while the list drops its chat.
    QCoro::Task<> asking = leaveOrDeleteSwiped(tileEntryOf(groupKey, tileIndex), QString());
    co_await std::move(asking);
}

QCoro::Task<> ChatListRows::leaveOrDeleteSwiped(std::optional<Entry> entry, QString dismissKey) {
    if (!entry || !list_ || context_.currentUserId().isEmpty()) {
        co_return;
    }
    // The question can stay open for long, and this object or the list may be destroyed meanwhile.
    // Both are watched from here and checked before any member is used again; the entry is the
    // coroutine's own copy.
    const QPointer<ChatListRows> self(this);
    const QPointer<PaintedList> list(list_);
    bool yes = false;
    if (entry->isOwner) {
        yes = co_await confirmDeleteChat(list_, entry->chat, context_);
    } else {
        yes = co_await confirmLeaveChat(list_, entry->chat, context_);
    }
    // A refusal ends here with nothing hidden and nothing sent.
    if (!yes || !self || !list) {
        co_return;
    }
    // The row is hidden before the request goes out, so it does not linger until the chat leaves
    // the entries; setEntries() then drops the key. Tiles pass no key and skip this.
    if (!dismissKey.isEmpty()) {
        dismissed_.insert(dismissKey);
        refresh();
    }
    if (entry->isOwner) {
        context_.send(ChatDeleteRequested{entry->chat->id, {}});
    } else {
        context_.send(ChatLeaveRequested{entry->chat->id, {}});
    }
    ChatPaneController::instance().closeIf(entry->chat->id);
}

}  // namespace zt
