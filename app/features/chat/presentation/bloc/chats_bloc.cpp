/*
 * Keeps the chat list for the views, starting from the memory cache and merging server answers
 * into it. Load, refresh and create share mergeServerList(), which filters the answer, informs the
 * services and writes the cache, and withServerList(), which turns the result into a state. Two
 * fields guard the waits: generation_, raised by a reset, lets list merges begun earlier be
 * dropped, and deleted_ keeps deleted chats out of late answers. Handlers test emit.isDone() after
 * a wait, since a cancelled one must emit nothing more. Message counts and activity writes are
 * gathered and flushed from zero timers.
 */
#include "features/chat/presentation/bloc/chats_bloc.h"

#include <QLoggingCategory>
#include <QTimer>
#include <algorithm>
#include <unordered_map>
#include <utility>

#include "core/errors/app_exception.h"
#include "core/errors/error_messages.h"
#include "core/services/cache/chat_local_cleanup_service.h"
#include "core/services/chat_mute_service.h"
#include "core/services/chat_places_service.h"
#include "core/services/chat_service.h"
#include "core/services/chat_unread_service.h"
#include "core/services/current_chat_service.h"
#include "core/services/slot_limit_reached_exception.h"
#include "features/chat/data/datasources/chat_cache_data_source.h"
#include "features/chat/data/repositories/chat_repository.h"
#include "libs/async/detach.h"

namespace zt {

Q_LOGGING_CATEGORY(lcChatsBloc, "zt.chat.state.chats")

namespace {

// Rethrows the stored failure to get its type back, so that the message can depend on the
// exception; something not derived from std::exception gets the text for an unknown error.
QString userText(const std::exception_ptr& failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const std::exception& e) {
        return ErrorMessages::getErrorMessage(e);
    } catch (...) {
        return ErrorMessages::getErrorMessage(QStringLiteral("Unknown error"));
    }
}

// A null failure tells the caller that the request succeeded; an empty callback is skipped.
void callDone(const ChatDone& done, std::exception_ptr failure) {
    if (done) {
        done(std::move(failure));
    }
}

// A template because it searches both the state's ChatList and a plain QList<Chat>; -1 means not
// listed.
template <typename Chats>
qsizetype indexOfChat(const Chats& chats, const QString& id) {
    for (qsizetype i = 0; i < chats.size(); ++i) {
        if (chats[i].id == id) {
            return i;
        }
    }
    return -1;
}

// `after` as a list that keeps the object of every chat `before` held just the same, so that what
// shows the list finds those chats unchanged by their address.
ChatList keepingSame(const ChatList& before, const QList<Chat>& after) {
    // Indexing the old list by id first keeps the comparison linear instead of searching it again
    // for each new chat.
    QHash<QString, qsizetype> indexOf;
    indexOf.reserve(before.size());
    for (qsizetype i = 0; i < before.size(); ++i) {
        indexOf.insert(before[i].id, i);
    }
    QList<SharedChat> kept;
    kept.reserve(after.size());
    for (const Chat& chat : after) {
        const qsizetype at = indexOf.value(chat.id, -1);
        // Equality is by value and the order comes from `after`: with before [a, b] and after [b
        // changed, a], the result is a new object for b followed by the old object of a.
        if (at >= 0 && before[at] == chat) {
            kept.append(before.sharedAt(at));
        } else {
            kept.append(SharedChat(chat));
        }
    }
    return ChatList(std::move(kept));
}

// A set, so comparing two chats' channels ignores their order.
QSet<QString> channelIds(const Chat& chat) {
    QSet<QString> ids;
    for (const ChannelRef& ref : chat.channels) {
        ids.insert(ref.id);
    }
    return ids;
}

}  // namespace

bool ChatsState::hasChat(const QString& chatId) const {
    return std::any_of(chats.cbegin(), chats.cend(), [&](const Chat& chat) { return chat.id == chatId; });
}

// Copies just the lasting part of the state. Errors, refusals and createdChat start at their
// defaults, so a result reported by one state is not reported again by the next.
ChatsState ChatsState::carried() const {
    ChatsState next;
    next.chats = chats;
    next.status = status;
    next.isFromCache = isFromCache;
    next.isSyncing = isSyncing;
    return next;
}

// A filled memory cache is shown as a success from the first state on; an empty one leaves the
// default status, which makes the first load show as loading.
static ChatsState initialFrom(const QList<Chat>& cached) {
    ChatsState state;
    if (!cached.isEmpty()) {
        state.status = ChatsStatus::success;
        state.chats = cached;
        state.isFromCache = true;
    }
    return state;
}

ChatsBloc::ChatsBloc(ChatCacheDataSource& cache, ChatLocalCleanupService& cleanup, ChatMuteService& mutes,
                     ChatPlacesService& places, ChatRepository& repository, ChatUnreadService& unread,
                     ChatService& chatService, QObject* parent)
    : Bloc(initialFrom(cache.memoryChats()), parent),
      cache_(cache),
      cleanup_(cleanup),
      mutes_(mutes),
      places_(places),
      repository_(repository),
      unread_(unread),
      chatService_(chatService) {
    setObjectName(QStringLiteral("ChatsBloc"));
    // Restartable: a newer load cancels the one still running, whose emitter then reads as done.
    // Load and refresh are registered separately.
    on<ChatLoadRequested>([this](const ChatLoadRequested& e, Emitter& emit) { return onLoad(e, emit); },
                          bloc::EventTransformer::restartable);
    on<ChatRefreshRequested>(
        [this](const ChatRefreshRequested& e, Emitter& emit) { return onRefresh(e, emit); },
        bloc::EventTransformer::restartable);
    on<ChatStoreReloadRequested>(
        [this](const ChatStoreReloadRequested& e, Emitter& emit) { return onStoreReload(e, emit); });
    on<ChatCreateRequested>(
        [this](const ChatCreateRequested& e, Emitter& emit) { return onCreate(e, emit); });
    on<ChatDeleteRequested>(
        [this](const ChatDeleteRequested& e, Emitter& emit) { return onDelete(e, emit); });
    on<ChatLeaveRequested>([this](const ChatLeaveRequested& e, Emitter& emit) { return onLeave(e, emit); });
    on<ChatAdded>([this](const ChatAdded& e, Emitter& emit) { return onAdded(e, emit); });
    on<ChatResetRequested>([this](const ChatResetRequested& e, Emitter& emit) { return onReset(e, emit); });
    on<ChatMessageCountIncremented>(
        [this](const ChatMessageCountIncremented& e, Emitter& emit) { onCounted(e, emit); });
    on<ChatCountsDue>([this](const ChatCountsDue& e, Emitter& emit) { onCountsDue(e, emit); });
    on<ChatUpdated>([this](const ChatUpdated& e, Emitter& emit) { onUpdated(e, emit); });
}

// Drops deleted chats and strips references to them from the chats that stay. With deleted {c2}, a
// chat m listing [c1, c2] is kept with [c1], while the entry c2 itself goes. Chats without such a
// reference are passed on unaltered.
QList<Chat> ChatsBloc::withoutDeleted(const QList<Chat>& chats, const QSet<QString>& deleted) {
    if (deleted.isEmpty()) {
        return chats;
    }
    QList<Chat> kept;
    kept.reserve(chats.size());
    for (const Chat& chat : chats) {
        if (deleted.contains(chat.id)) {
            continue;
        }
        const bool listsDeleted =
            std::any_of(chat.channels.cbegin(), chat.channels.cend(),
                        [&](const ChannelRef& ref) { return deleted.contains(ref.id); });
        if (!listsDeleted) {
            kept.append(chat);
            continue;
        }
        Chat copy = chat;
        copy.channels.removeIf([&](const ChannelRef& ref) { return deleted.contains(ref.id); });
        kept.append(std::move(copy));
    }
    return kept;
}

QCoro::Task<std::optional<QList<Chat>>> ChatsBloc::mergeServerList(Emitter emit, bool reconcile) {
    // Remembered before the fetch so that a reset during it can be noticed afterwards.
    const int generation = generation_;
    QList<Chat> fetched = co_await repository_.getChats();
    if (emit.isDone()) {
        throw async::OwnerGone{};
    }
    // The server may still list a chat whose deletion is under way; without this filter the answer
    // would bring it back.
    QList<Chat> list = withoutDeleted(fetched, deleted_);
    // Has to come before the services and the cache are touched: an answer asked for before a
    // reset must not fill them again. Callers take the empty result as a sign to emit nothing.
    if (generation != generation_) {
        co_return std::nullopt;
    }
    unread_.applyServer(list);
    mutes_.applyServer(list);
    places_.applyServer(list, false);
    if (reconcile) {
        QSet<QString> live;
        for (const Chat& chat : list) {
            live.insert(chat.id);
        }
        // What the memory cache holds and the server does not list: with cached [a, b, c] and live
        // {a, c}, that is b. A chat in deleted_ counts as gone too, since it was filtered out of
        // the list above.
        QStringList gone;
        for (const Chat& chat : cache_.memoryChats()) {
            if (!live.contains(chat.id)) {
                gone.append(chat.id);
            }
        }
        co_await cleanup_.purgeOrphanedRows(live, LiveChatCoverage::all());
        if (emit.isDone()) {
            throw async::OwnerGone{};
        }
        if (!gone.isEmpty()) {
            co_await cleanup_.purgeChats(gone);
            if (emit.isDone()) {
                throw async::OwnerGone{};
            }
        }
    }
    // The cache's merged list goes back to the caller, not the fetched one, so the view shows what
    // the cache settled on.
    QList<Chat> merged = co_await cache_.cacheChats(std::move(list));
    if (emit.isDone()) {
        throw async::OwnerGone{};
    }
    co_return merged;
}

ChatsState ChatsBloc::withServerList(QList<Chat> merged) {
    // Counts heard but not yet flushed are dropped rather than added on top of the merged list; a
    // flush already queued then finds nothing due and returns.
    countsDue_.clear();
    ChatsState next = state().carried();
    next.status = ChatsStatus::success;
    next.chats = keepingSame(state().chats, merged);
    next.isFromCache = false;
    return next;
}

// Not awaited, so the handler can end before the write does.
void ChatsBloc::cacheLater(QList<Chat> chats) {
    async::detach(cache_.cacheChats(std::move(chats)), QStringLiteral("ChatsBloc: cache"));
}

QCoro::Task<> ChatsBloc::onLoad(const ChatLoadRequested&, Emitter& emit) {
    const bool shown = !state().chats.isEmpty();
    ChatsState start = state().carried();
    // With chats on screen the load runs behind them as a sync; the loading status is kept for an
    // empty list.
    if (shown) {
        start.isSyncing = true;
    } else {
        start.status = ChatsStatus::loading;
    }
    emit(start);
    std::exception_ptr failure;
    try {
        std::optional<QList<Chat>> merged = co_await mergeServerList(emit, true);
        if (!merged) {
            co_return;
        }
        ChatsState next = withServerList(*merged);
        next.isSyncing = false;
        emit(next);
        co_return;
    } catch (const async::OwnerGone&) {
        throw;
    } catch (...) {
        failure = std::current_exception();
    }
    qCDebug(lcChatsBloc).noquote() << "[ChatsBloc] load failed: " + failureText(failure);
    ChatsState next = state().carried();
    next.isSyncing = false;
    // With a list on screen a failed load just ends the sync: the chats stay and the failure goes
    // to the log alone.
    if (!state().chats.isEmpty()) {
        // Being offline with nothing to show counts as an empty list, not as a failure.
        emit(next);
    } else if (ErrorMessages::isNetworkError(failure)) {
        next.status = ChatsStatus::success;
        next.chats.clear();
        emit(next);
    } else {
        next.status = ChatsStatus::failure;
        next.error = userText(failure);
        emit(next);
    }
}

// Unlike onLoad, this sets neither a loading nor a failure status: if the fetch fails, the list
// and status stay as they were and the sync mark goes off.
QCoro::Task<> ChatsBloc::onRefresh(const ChatRefreshRequested&, Emitter& emit) {
    ChatsState start = state().carried();
    start.isSyncing = true;
    emit(start);
    try {
        std::optional<QList<Chat>> merged = co_await mergeServerList(emit, true);
        if (!merged) {
            co_return;
        }
        ChatsState next = withServerList(*merged);
        next.isSyncing = false;
        emit(next);
    } catch (const async::OwnerGone&) {
        throw;
    } catch (...) {
        qCDebug(lcChatsBloc).noquote() << "[ChatsBloc] refresh failed: " + caughtFailureText();
        ChatsState next = state().carried();
        next.isSyncing = false;
        emit(next);
    }
}

QCoro::Task<> ChatsBloc::onStoreReload(const ChatStoreReloadRequested&, Emitter& emit) {
    const int generation = generation_;
    QList<Chat> later = co_await cache_.reloadFromStore();
    // The generation check keeps rows read before a reset from reaching the list or the unread
    // marks after it.
    if (emit.isDone() || generation != generation_ || later.isEmpty()) {
        co_return;
    }
    ChatsState next = state().carried();
    for (qsizetype i = 0; i < next.chats.size(); ++i) {
        for (const Chat& stored : later) {
            if (stored.id == next.chats[i].id) {
                // A listed chat is replaced only when laterInStore() gives a value for the pair;
                // chats the store has and the list lacks are not added here.
                if (std::optional<Chat> advanced = ChatCacheDataSource::laterInStore(next.chats[i], stored)) {
                    next.chats.replace(i, std::move(*advanced));
                }
            }
        }
    }
    emit(next);
    const CurrentChatService& current = CurrentChatService::instance();
    // Runs over what the store returned, listed or not, and passes whether the chat is being
    // viewed. The message id is empty because a stored chat row stands for no single message.
    for (const Chat& chat : later) {
        unread_.onNewMessage(chat.id, chat.lastMessageAt.value_or(QDateTime()), QString(),
                             current.isViewingChat(chat.id));
    }
}

QCoro::Task<> ChatsBloc::onCreate(const ChatCreateRequested& event, Emitter& emit) {
    // Kept because the loading status below overwrites it, and a refused listing puts it back.
    const ChatsStatus remembered = state().status;
    const int generation = generation_;
    ChatsState start = state().carried();
    start.status = ChatsStatus::loading;
    emit(start);
    std::exception_ptr failure;
    try {
        Chat made =
            co_await repository_.createChat(event.title, event.description, event.background, event.settings);
        if (emit.isDone()) {
            co_return;
        }
        std::optional<ContentRefusal> charactersRefusal;
        if (!event.characterIds.isEmpty()) {
            // The chat exists by now, so a refusal of its characters does not fail the creation:
            // it is reported next to createdChat. Other failures here go on to the outer catch.
            try {
                co_await chatService_.addCharactersToChat(made.id, event.characterIds);
            } catch (const ContentRefusalException& refused) {
                charactersRefusal = refused.refusal();
            }
            if (emit.isDone()) {
                co_return;
            }
        }
        // After a reset neither the list nor the new chat is reported; the state is left to
        // onReset.
        if (generation != generation_) {
            co_return;
        }
        // No reconciling here: creating a chat purges no local rows, that is left to a load or
        // refresh.
        std::optional<QList<Chat>> merged = co_await mergeServerList(emit, false);
        if (!merged) {
            co_return;
        }
        ChatsState next = withServerList(*merged);
        next.createdChat = made;
        next.charactersRefusal = charactersRefusal;
        emit(next);
        co_return;
    } catch (const async::OwnerGone&) {
        throw;
    } catch (...) {
        failure = std::current_exception();
    }
    if (emit.isDone()) {
        co_return;
    }
    ChatsState next = state().carried();
    // Rethrown to sort the failure by type, the specific ones first. A content refusal restores
    // the earlier status and carries its details, a full slot limit shows its own message in both
    // error fields, and the rest gets the general creation text.
    try {
        std::rethrow_exception(failure);
    } catch (const ContentRefusalException& refused) {
        next.status = remembered;
        next.listingRefusal = refused.refusal();
    } catch (const SlotLimitReachedException& full) {
        next.status = ChatsStatus::failure;
        next.error = full.message();
        next.errorMessage = full.message();
    } catch (...) {
        next.status = ChatsStatus::failure;
        next.error = ErrorMessages::getChatCreationError(failureText(failure));
    }
    emit(next);
}

QCoro::Task<> ChatsBloc::onDelete(const ChatDeleteRequested& event, Emitter& emit) {
    const QString chatId = event.chatId;
    const QList<Chat> before = state().chats;

    // A main chat takes its channels with it, by its references and by their parent link.
    QSet<QString> ids{chatId};
    const qsizetype at = indexOfChat(before, chatId);
    // An entry without a channel part is a main chat. If m references c1 and a listed c2 names m
    // as its parent, ids becomes {m, c1, c2}; deleting a channel leaves ids at that one id.
    if (at >= 0 && !before[at].channel) {
        ids.unite(channelIds(before[at]));
        for (const Chat& chat : before) {
            if (chat.channel && chat.channel->parentId == chatId) {
                ids.insert(chat.id);
            }
        }
    }
    // The position is the one in the list before the deletion, used to put the chat back if the
    // request fails.
    struct Removed {
        qsizetype position;
        Chat chat;
    };
    QList<Removed> removed;
    for (qsizetype i = 0; i < before.size(); ++i) {
        if (ids.contains(before[i].id)) {
            removed.append(Removed{i, before[i]});
        }
    }
    // Finds the chat that references the deleted one, if there is one, and keeps the reference
    // itself, since withoutDeleted() is about to strip it from the list.
    std::optional<QString> parentId;
    std::optional<ChannelRef> parentRef;
    for (const Chat& chat : before) {
        for (const ChannelRef& ref : chat.channels) {
            if (ref.id == chatId) {
                parentId = chat.id;
                parentRef = ref;
                break;
            }
        }
        if (parentId) {
            break;
        }
    }
    // Just the ids this call adds: on failure they alone are taken back, so chats hidden by
    // another deletion stay hidden.
    QSet<QString> added;
    for (const QString& id : ids) {
        if (!deleted_.contains(id)) {
            added.insert(id);
        }
    }
    // Filled before the first wait, so a list answer that arrives meanwhile is already filtered.
    // After a success the ids stay until a reset.
    deleted_.unite(ids);
    ChatsState shown = state().carried();
    shown.chats = withoutDeleted(before, deleted_);
    emit(shown);

    std::exception_ptr failure;
    try {
        for (const Removed& r : removed) {
            co_await cache_.removeCachedChat(r.chat.id);
            if (emit.isDone()) {
                co_return;
            }
        }
        if (parentId) {
            // Read from the state again because the list may have moved during the waits; this
            // parent already lacks the reference, and writing it stops the cache from keeping the
            // old one.
            const QList<Chat> now = state().chats;
            const qsizetype parentAt = indexOfChat(now, *parentId);
            if (parentAt >= 0) {
                Chat parent = now[parentAt];
                co_await cache_.updateCachedChat(std::move(parent));
                if (emit.isDone()) {
                    co_return;
                }
            }
        }
        for (const Removed& r : removed) {
            co_await cleanup_.purgeChat(r.chat.id);
            if (emit.isDone()) {
                co_return;
            }
        }
        // A chat that was not in the list still has its local data purged.
        if (removed.isEmpty()) {
            co_await cleanup_.purgeChat(chatId);
            if (emit.isDone()) {
                co_return;
            }
        }
        // The server is asked last, after the local rows are gone, which is why the failure path
        // has to restore the list and write it back.
        co_await repository_.deleteChat(chatId);
        if (emit.isDone()) {
            co_return;
        }
        callDone(event.done, nullptr);
        add(ChatRefreshRequested{});
        co_return;
    } catch (...) {
        failure = std::current_exception();
    }
    if (emit.isDone()) {
        co_return;
    }
    qCDebug(lcChatsBloc).noquote() << "[ChatsBloc] delete failed: " + failureText(failure);
    // Must precede the reload at the end, whose answer would otherwise have these chats filtered
    // out again.
    deleted_.subtract(added);
    callDone(event.done, failure);

    // Built on the current list, not on `before`, so changes that came in during the waits survive
    // the rollback.
    QList<Chat> rebuilt = state().chats;
    if (parentId && parentRef) {
        const qsizetype parentAt = indexOfChat(rebuilt, *parentId);
        // A merge during the waits may have restored the reference already; adding it again would
        // list the channel twice.
        if (parentAt >= 0 && !channelIds(rebuilt[parentAt]).contains(parentRef->id)) {
            Chat& parent = rebuilt[parentAt];
            parent.channels.append(*parentRef);
            std::stable_sort(
                parent.channels.begin(), parent.channels.end(),
                [](const ChannelRef& a, const ChannelRef& b) { return a.position < b.position; });
        }
    }
    // Positions rise in this loop, so each insert lands where it was: [a, c] with b from 1 and d
    // from 3 becomes [a, b, c], then [a, b, c, d]. If the list has shrunk, min() puts the chat at
    // the end.
    for (const Removed& r : removed) {
        if (indexOfChat(rebuilt, r.chat.id) >= 0) {
            continue;
        }
        rebuilt.insert(std::min(r.position, rebuilt.size()), r.chat);
    }
    ChatsState next = state().carried();
    next.status = ChatsStatus::failure;
    next.chats = rebuilt;
    next.error = userText(failure);
    emit(next);
    // The deletion removed these rows from the cache, so the rebuilt list is written back; the
    // load then checks it against the server.
    cacheLater(rebuilt);
    add(ChatLoadRequested{});
}

// Takes the chat out of the cache, then the view, then asks the server. Nothing enters deleted_,
// so on failure the load requested at the end can bring the chat back; no rollback is made here.
QCoro::Task<> ChatsBloc::onLeave(const ChatLeaveRequested& event, Emitter& emit) {
    const QString chatId = event.chatId;
    std::exception_ptr failure;
    try {
        co_await cache_.removeCachedChat(chatId);
        if (emit.isDone()) {
            co_return;
        }
        co_await cleanup_.purgeChat(chatId);
        if (emit.isDone()) {
            co_return;
        }
        ChatsState shown = state().carried();
        shown.chats.removeIf([&](const Chat& chat) { return chat.id == chatId; });
        emit(shown);
        co_await repository_.leaveChat(chatId);
        if (emit.isDone()) {
            co_return;
        }
        callDone(event.done, nullptr);
        add(ChatRefreshRequested{});
        co_return;
    } catch (...) {
        failure = std::current_exception();
    }
    if (emit.isDone()) {
        co_return;
    }
    qCDebug(lcChatsBloc).noquote() << "[ChatsBloc] leave failed: " + failureText(failure);
    callDone(event.done, failure);
    ChatsState next = state().carried();
    next.status = ChatsStatus::failure;
    next.error = userText(failure);
    emit(next);
    add(ChatLoadRequested{});
}

QCoro::Task<> ChatsBloc::onAdded(const ChatAdded& event, Emitter& emit) {
    ChatsState next = state().carried();
    next.status = ChatsStatus::success;
    // The added chat goes first and replaces an older entry of the same id: adding a new b to [a,
    // b] gives [new b, a].
    QList<Chat> list{event.chat};
    for (const Chat& chat : state().chats) {
        if (chat.id != event.chat.id) {
            list.append(chat);
        }
    }
    next.chats = list;
    emit(next);
    co_await cache_.cacheChats(std::move(list));
    if (emit.isDone()) {
        co_return;
    }
    add(ChatRefreshRequested{});
}

QCoro::Task<> ChatsBloc::onReset(const ChatResetRequested&, Emitter& emit) {
    // Raised before the wait, so that work begun earlier sees the change even while the cache is
    // still being cleared.
    ++generation_;
    deleted_.clear();
    counted_.clear();
    activityToCache_.clear();
    countsDue_.clear();
    co_await cache_.clearCache();
    if (emit.isDone()) {
        co_return;
    }
    emit(ChatsState{});
}

void ChatsBloc::onCounted(const ChatMessageCountIncremented& event, Emitter&) {
    // A message heard twice counts once. One without an id cannot be recognised and is counted
    // each time.
    if (!event.messageId.isEmpty()) {
        QStringList& seen = counted_[event.chatId];
        if (seen.contains(event.messageId)) {
            return;
        }
        seen.append(event.messageId);
        // Bounds the memory per chat: past kCountedIdsPerChat the oldest id is forgotten, so a
        // very late repeat of it would count again.
        while (seen.size() > kCountedIdsPerChat) {
            seen.removeFirst();
        }
    }
    // Each new state copies the whole list and wakes every listener: a turn's counts make one.
    countsDue_.append(event);
    // The first entry queues the flush and later ones join it. A zero timer fires once control is
    // back in the event loop, and with this as its context not after the bloc is destroyed.
    if (countsDue_.size() == 1) {
        QTimer::singleShot(0, this, [this, generation = generation_] { add(ChatCountsDue{generation}); });
    }
}

void ChatsBloc::onCountsDue(const ChatCountsDue& event, Emitter& emit) {
    if (event.generation != generation_) {
        return;  // a reset came since; what was heard after it has a flush of its own
    }
    // Emptied in one step, so the next count finds an empty list and queues a new flush.
    const QList<ChatMessageCountIncremented> due = std::exchange(countsDue_, {});
    if (due.isEmpty()) {
        return;
    }
    ChatsState next = state().carried();
    QHash<QString, qsizetype> indexOf;
    indexOf.reserve(next.chats.size());
    for (qsizetype i = 0; i < next.chats.size(); ++i) {
        indexOf.insert(next.chats[i].id, i);
    }
    QList<qsizetype> changed;
    std::unordered_map<qsizetype, Chat> counting;
    for (const ChatMessageCountIncremented& count : due) {
        const qsizetype at = indexOf.value(count.chatId, -1);
        // Messages for chats that are not listed are dropped from the count.
        if (at < 0) {
            continue;
        }
        // Counted on a copy of its own: the state keeps every other chat's object as it was.
        auto [copy, first] = counting.try_emplace(at, next.chats[at]);
        Chat& chat = copy->second;
        chat.messageCount += 1;
        // Time moves forward only: a message that arrives late adds to the count without pulling
        // lastMessageAt back.
        if (count.time.isValid() && (!chat.lastMessageAt || count.time > *chat.lastMessageAt)) {
            chat.lastMessageAt = count.time;
        }
        if (first) {
            changed.append(at);
        }
    }
    // No listed chat was touched, so no state is emitted and the listeners are not woken for
    // nothing.
    if (changed.isEmpty()) {
        return;
    }
    QList<Chat> counted;
    counted.reserve(changed.size());
    for (const qsizetype at : std::as_const(changed)) {
        next.chats.replace(at, counting.at(at));
        counted.append(next.chats[at]);
    }
    emit(next);
    for (const Chat& chat : std::as_const(counted)) {
        cacheActivityLater(chat);
    }
}

void ChatsBloc::cacheActivityLater(const Chat& chat) {
    // A busy account hears hundreds of messages a second: the chats they moved are written together,
    // once the messages of this turn are counted, and only their rows.
    activityToCache_.insert(chat.id, chat);
    if (activityFlushQueued_) {
        return;
    }
    activityFlushQueued_ = true;
    const int generation = generation_;
    QTimer::singleShot(0, this, [this, generation] {
        // Cleared first, so activity that comes after this flush queues the next one.
        activityFlushQueued_ = false;
        QList<Chat> chats = activityToCache_.values();
        activityToCache_.clear();
        // Rows gathered before a reset are thrown away here, or they would fill the cleared cache
        // again.
        if (generation == generation_ && !chats.isEmpty()) {
            async::detach(cache_.cacheChatActivity(std::move(chats)), QStringLiteral("ChatsBloc: activity"));
        }
    });
}

// Lays an update over the listed chat field by field. `since` is the chat as the sender first had
// it, absent for a fresh read. If a page began with title A and sends A with a new tagline while
// the list already says B, the title equals `since` and B stays, but the tagline is taken.
Chat ChatsBloc::mergedUpdate(const Chat& listed, const Chat& update, const std::optional<Chat>& since) {
    Chat merged = listed;
    // A field is carried when the sender holds it as news: always for a fresh read, else only when it
    // differs from what the sender began with.
    const auto carried = [&](auto member) { return !since || update.*member != (*since).*member; };
    const auto take = [&](auto member) {
        if (carried(member)) {
            merged.*member = update.*member;
        }
    };
    // The list's own facts: an answer that lacks them (the service's answer to a settings change has
    // no places, no channel references and never a preview) leaves the listed ones.
    const auto takePresent = [&](auto member) {
        if ((update.*member).has_value() && carried(member)) {
            merged.*member = update.*member;
        }
    };
    take(&Chat::title);
    take(&Chat::description);
    take(&Chat::background);
    // Empty here means the answer left the creator out, so the listed one is kept; an invalid
    // createdAt is treated the same way.
    if (!update.createdBy.isEmpty()) {
        take(&Chat::createdBy);
    }
    take(&Chat::ownerName);
    if (update.createdAt.isValid()) {
        take(&Chat::createdAt);
    }
    take(&Chat::updatedAt);
    take(&Chat::thumbnail);
    take(&Chat::backgroundImages);
    take(&Chat::selectedBackgroundIndex);
    take(&Chat::allowAiCharacters);
    take(&Chat::autoAiResponses);
    take(&Chat::backgroundOpacity);
    take(&Chat::isPublic);
    take(&Chat::discoverable);
    take(&Chat::maxParticipants);
    take(&Chat::language);
    take(&Chat::genre);
    take(&Chat::mature);
    take(&Chat::tagline);
    take(&Chat::narratorForEveryone);
    take(&Chat::nameplate);
    take(&Chat::boostExpiresAt);
    take(&Chat::boostCount);
    take(&Chat::sessionAt);
    take(&Chat::sessionRsvps);
    // The kind is fixed when the chat is made; an answer without it must not turn a direct chat into
    // a group.
    takePresent(&Chat::messagesUpdatedAt);
    takePresent(&Chat::lastMessage);
    takePresent(&Chat::lastMessageAt);
    takePresent(&Chat::mutedUntil);
    takePresent(&Chat::pinnedAt);
    takePresent(&Chat::archivedAt);
    takePresent(&Chat::direct);
    takePresent(&Chat::startedFrom);
    takePresent(&Chat::channel);
    // The list has no optional around it, so emptiness stands for absence: an update without
    // references does not remove the listed ones.
    if (!update.channels.isEmpty() && carried(&Chat::channels)) {
        merged.channels = update.channels;
    }
    if (!since) {
        // A page's count and unread mark are as old as the page; only a fresh read moves them.
        merged.messageCount = update.messageCount;
        merged.unread = update.unread;
    }
    return merged;
}

void ChatsBloc::onUpdated(const ChatUpdated& event, Emitter& emit) {
    // A late update must not revive a deleted chat, nor bring back a reference to a deleted
    // channel of a chat that stays.
    const QList<Chat> kept = withoutDeleted(QList<Chat>{event.chat}, deleted_);
    if (kept.isEmpty()) {
        return;
    }
    ChatsState next = state().carried();
    const qsizetype at = indexOfChat(next.chats, event.chat.id);
    // An update adds no chat to the list. The emitted state has the same chats, with earlier
    // errors and one-time results dropped.
    if (at < 0) {
        emit(next);
        return;
    }
    const Chat& listed = next.chats[at];
    const Chat& update = kept.first();
    // Follows the rule mergedUpdate() uses for channels, except that a fresh read counts even with
    // an empty channel list.
    const bool channelsCarried =
        event.since ? !update.channels.isEmpty() && update.channels != event.since->channels : true;
    // Channels are list entries of their own, which an update of the parent does not bring, so a
    // changed set asks the server for the whole list. Reordering alone does not.
    if (channelsCarried && channelIds(listed) != channelIds(update)) {
        add(ChatRefreshRequested{});
    }
    // Both references must still be valid here: `listed` points into next.chats, so the merge is
    // finished before replace() changes that entry.
    Chat merged = mergedUpdate(listed, update, event.since);
    if (merged == listed) {
        return;  // nothing new: neither the list nor the cache changes
    }
    next.chats.replace(at, std::move(merged));
    emit(next);
    cacheLater(next.chats);
}

}  // namespace zt
