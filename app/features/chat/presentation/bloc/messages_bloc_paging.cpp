// MessagesBloc: older messages from the cache chain or the service, jumps to a message outside the
// window and the forced cache refresh.

#include <algorithm>

#include "core/errors/app_exception.h"
#include "core/errors/error_messages.h"
#include "features/chat/domain/repositories/messages_repository.h"
#include "features/chat/presentation/bloc/messages_bloc.h"
#include "features/chat/presentation/bloc/messages_bloc_log.h"

namespace zt {

namespace {

// The code below takes the first element of a page or window as its oldest message, so pages are
// sorted before they are used. Equal times keep their order.
void sortedByTime(QList<Message>& list) {
    std::stable_sort(list.begin(), list.end(),
                     [](const Message& a, const Message& b) { return a.createdAt < b.createdAt; });
}

bool windowHolds(const QList<Message>& list, const QString& id) {
    return std::any_of(list.cbegin(), list.cend(), [&](const Message& m) { return m.messageId == id; });
}

}  // namespace

// Loads older messages from one of two sources: the cache while cursor_ is set, and the service
// once the cache is used up. Each request takes one step, and a later scroll asks again.
QCoro::Task<> MessagesBloc::onLoadMore(Emitter& emit) {
    const MessagesState& s = state();
    qCDebug(lcMessagesBloc).noquote()
        << QStringLiteral("[MessagesBloc] hasReachedMax: %1, chatId: %2, messages: %3")
               .arg(s.hasReachedMax)
               .arg(s.chatId.value_or(QString()))
               .arg(s.messages.size());
    if (s.hasReachedMax || !s.chatId || s.messages.isEmpty()) {
        qCDebug(lcMessagesBloc).noquote()
            << QStringLiteral(
                   "[MessagesBloc] ⏭️ Skipping load more - hasReachedMax: %1, chatId: %2, empty: %3")
                   .arg(s.hasReachedMax)
                   .arg(s.chatId.value_or(QString()))
                   .arg(s.messages.isEmpty());
        co_return;
    }
    // Copied because s refers to the state, which is replaced by the emits and awaits below.
    const QString chatId = *s.chatId;
    if (cursor_) {
        // Repeated scroll events while a cache page is loading are dropped, so they do not queue
        // up several pages.
        if (cachePaging_) {
            co_return;
        }
        cachePaging_ = true;
        const async::LifeToken alive = lifeToken();
        try {
            // The step reads cursor_ when it runs, not when it is handed to the chain, so it
            // continues from wherever an earlier step left off.
            auto step = [this, chatId] { return cachePageStep(chatId); };
            co_await cacheChain_.run(step);
        } catch (const async::OwnerGone&) {
            throw;
        } catch (...) {
            qCDebug(lcMessagesBloc).noquote() << "[MessagesBloc] cache page failed: " + caughtFailureText();
        }
        // The flag is cleared after a failed page as well, or cache paging would stay blocked. It
        // is a member, so it is written only while the bloc is alive.
        if (alive) {
            cachePaging_ = false;
        }
        co_return;
    }

    emit(state().copyWith({.status = MessagesStatus::loadingMore}));
    // The window is sorted by time, so its first message is the oldest and becomes the bound for
    // the service page.
    const QDateTime first = state().messages.first().createdAt;
    qCDebug(lcMessagesBloc).noquote() << "[MessagesBloc] 🔍 Load more requested, loading messages before: " +
                                             first.toString(Qt::ISODateWithMs);
    std::exception_ptr failure;
    try {
        const QList<Message> shown = state().messages;
        QSet<QString> known;
        for (const Message& m : shown) {
            known.insert(m.messageId);
        }
        const std::optional<QDateTime> noAfter;
        OlderPage older = co_await pageBefore(chatId, noAfter, first, known);
        if (emit.isDone()) {
            co_return;
        }
        qCDebug(lcMessagesBloc).noquote()
            << QStringLiteral("[MessagesBloc] 📥 Received %1 older messages from API").arg(older.page.size());
        // Nothing new and no rows at all: this is the beginning of the chat. It is saved in the
        // repository first, so a later load of this chat can know it from the cache.
        if (!older.addedNew && older.sent == 0) {
            co_await repository_.setFetchedBeginning(chatId);
            if (emit.isDone()) {
                co_return;
            }
            beginningFetched_ = true;
            emit(state().copyWith({.status = MessagesStatus::success, .hasReachedMax = true}));
            add(SyncFirstUnreadIndex{});
            co_return;
        }
        if (!older.addedNew) {
            // The service sent rows but none could be read: the beginning is not reached, yet there
            // is no readable time to page on from. Scrolling stops asking until the next load, and
            // the chat keeps no mark that would stop it for good.
            qCDebug(lcMessagesBloc).noquote() << QStringLiteral(
                                                     "[MessagesBloc] ⚠️ Older page added nothing readable "
                                                     "(%1 rows); paging stops until the next load")
                                                     .arg(older.sent);
            emit(state().copyWith({.status = MessagesStatus::success, .hasReachedMax = true}));
            co_return;
        }
        // Merged by id: the page reaches into the window's first second, whose shown messages may
        // have been edited or deleted live while it was out.
        const QList<Message> window = withLiveChanges(shown, merged(shown, older.page));
        qCDebug(lcMessagesBloc).noquote()
            << QStringLiteral("[MessagesBloc] 📊 Total messages after merge: %1").arg(window.size());
        const int unread = unreadTracking_ ? firstUnreadIn(window) : state().firstUnreadIndex;
        // Even a short page leaves hasReachedMax false. The end is declared only by a further
        // request that returns no rows.
        emit(state().copyWith({.status = MessagesStatus::success,
                               .messages = window,
                               .hasReachedMax = false,
                               .firstUnreadIndex = unread}));
        co_return;
    } catch (const async::OwnerGone&) {
        throw;
    } catch (...) {
        failure = std::current_exception();
    }
    if (emit.isDone() || leaveIfGone(failure, emit)) {
        co_return;
    }
    // On a network error hasReachedMax is set although the beginning was not found. The check at
    // the top then skips further requests until another event, such as a reload, emits false. The
    // stored beginning mark is not touched.
    if (ErrorMessages::isNetworkError(failure)) {
        emit(state().copyWith({.status = MessagesStatus::success, .hasReachedMax = true}));
        co_return;
    }
    qCDebug(lcMessagesBloc).noquote() << "[MessagesBloc] ❌ Load more failed: " + failureText(failure);
    // Other failures only end the loading state. hasReachedMax stays as it was, so the next scroll
    // can try again.
    emit(state().copyWith({.status = MessagesStatus::success}));
}

// One link of the cache chain: reads the page just before cursor_ and hands it to prependCached.
// The cursor is checked again here because a step that ran earlier may have reached the end of the
// cache.
QCoro::Task<> MessagesBloc::cachePageStep(QString chatId) {
    if (!cursor_ || isClosed()) {
        co_return;
    }
    const async::LifeToken alive = lifeToken();
    const std::optional<QDateTime> before = cursor_;
    const std::optional<QDateTime> from;
    MessagePage page = co_await repository_.getCachedPage(chatId, before, from, kCachePage);
    if (!alive) {
        co_return;
    }
    co_await prependCached(chatId, page);
}

// Puts a cached page above the window and moves the cursor, for both scrolling and jumps. The
// window is read only after the quotes are loaded, so messages that arrived meanwhile are kept.
QCoro::Task<> MessagesBloc::prependCached(QString chatId, MessagePage page) {
    const async::LifeToken alive = lifeToken();
    sortedByTime(page.messages);
    std::optional<QDateTime> next;
    if (page.more) {
        // A page from 09:00 to 09:30 with more behind it moves the cursor to 09:00. An empty page
        // that still reports more keeps the old cursor, and without more the cursor is cleared,
        // which sends the next scroll to the service.
        next = page.messages.isEmpty() ? cursor_ : std::optional(page.messages.first().createdAt);
    }
    QMap<QString, Message> quoted = state().quoted;
    if (next) {
        quoted = co_await quotesFor(chatId, page.messages + state().messages, page.messages);
        if (!alive) {
            co_return;
        }
    }
    // The chat may have been closed or switched during the quote lookup. Its page must not land in
    // another chat's window or move that chat's cursor.
    if (isClosed() || !isChat(chatId)) {
        co_return;
    }
    const QList<Message> window = state().messages;
    QSet<QString> held;
    for (const Message& m : window) {
        held.insert(m.messageId);
    }
    QList<Message> remaining;
    for (const Message& m : page.messages) {
        // Messages already in the window win over their cached copies, which may be older. With
        // window [m5, m6] and page [m4, m5] only m4 remains to be added.
        if (!held.contains(m.messageId)) {
            remaining.append(m);
        }
    }
    QList<Message> placed;
    // Normally the page lies wholly before the window and is simply put in front. If the window
    // starts at 10:00:05 and the page ends at 10:00:06, they overlap and have to be merged and
    // sorted, or the first message would no longer be the oldest.
    if (!remaining.isEmpty() && !window.isEmpty() && window.first().createdAt < remaining.last().createdAt) {
        placed = merged(window, remaining);
    } else {
        placed = remaining + window;
    }
    // Set together with the published state, with no await in between, so cursor and window always
    // match for other handlers.
    cursor_ = next;
    int unread = state().firstUnreadIndex;
    if (unreadTracking_) {
        unread = firstUnreadIn(placed);
    } else if (unread >= 0) {
        unread += int(remaining.size());
    }
    const std::optional<QList<Message>> messages = placed;
    // The chain's steps have no Emitter of their own, so the state goes out through publish.
    publish(state().copyWith({.messages = messages,
                              .hasReachedMax = beginningFetched_ && !next,
                              .firstUnreadIndex = unread,
                              .quoted = quoted,
                              .olderCached = next.has_value()}));
}

// Loads the whole cached stretch from a given time up to the cursor as one page without a size
// limit. With the cursor at 10:00 and a target at 09:12, all cached messages between them come in,
// so a jump leaves no cached message out. A time at or after the cursor needs no loading.
QCoro::Task<> MessagesBloc::loadCachedFrom(QString chatId, QDateTime from) {
    if (!cursor_ || from >= *cursor_ || isClosed()) {
        co_return;
    }
    const async::LifeToken alive = lifeToken();
    const std::optional<QDateTime> before = cursor_;
    const std::optional<QDateTime> since = from;
    const std::optional<int> everything;
    MessagePage page = co_await repository_.getCachedPage(chatId, before, since, everything);
    if (!alive) {
        co_return;
    }
    co_await prependCached(chatId, page);
}

// Brings a message outside the window into it, trying the cache first and then the service. Each
// source is followed by a check whether the message is now in the window, which ends the jump
// early.
QCoro::Task<> MessagesBloc::onJump(const MessagesJumpToMessageRequested& event, Emitter& emit) {
    const QString id = event.messageId;
    if (!state().chatId || windowHolds(state().messages, id)) {
        co_return;
    }
    const QString chatId = *state().chatId;
    try {
        if (cursor_) {
            const QStringList ids{id};
            const QList<Message> cached = co_await repository_.getCachedByIds(chatId, ids);
            if (emit.isDone()) {
                co_return;
            }
            if (!cached.isEmpty()) {
                const QDateTime from = cached.first().createdAt;
                auto step = [this, chatId, from] { return loadCachedFrom(chatId, from); };
                co_await cacheChain_.run(step);
                if (emit.isDone() || windowHolds(state().messages, id)) {
                    co_return;
                }
            }
        }
        // Taken only now, because the cache steps above may have extended the window. An older
        // snapshot would make those additions look like live changes.
        const QList<Message> shown = state().messages;
        const std::optional<Message> fetched = co_await repository_.getMessageById(chatId, id);
        if (emit.isDone() || !fetched) {
            co_return;
        }
        // The message came from the service but falls within the part of the cache not loaded yet.
        // That part is loaded first, so the message does not stand alone above skipped cached
        // ones.
        if (cursor_ && fetched->createdAt < *cursor_) {
            const QDateTime from = fetched->createdAt;
            auto step = [this, chatId, from] { return loadCachedFrom(chatId, from); };
            co_await cacheChain_.run(step);
            if (emit.isDone() || windowHolds(state().messages, id)) {
                co_return;
            }
        }
        // The message may have come into the window (an older page) and changed live meanwhile.
        const QList<Message> window = withLiveChanges(shown, merged(shown, QList<Message>{*fetched}));
        const int unread = unreadTracking_ ? firstUnreadIn(window) : state().firstUnreadIndex;
        emit(state().copyWith(
            {.status = MessagesStatus::success, .messages = window, .firstUnreadIndex = unread}));
    } catch (const async::OwnerGone&) {
        throw;
    } catch (...) {
        // A failed jump is only logged. The window and status stay as they are.
        const std::exception& e = caughtException();
        if (!emit.isDone()) {
            qCDebug(lcMessagesBloc).noquote()
                << "[MessagesBloc] ⚠️ Jump fetch failed for " + id + ": " + QString::fromUtf8(e.what());
        }
    }
}

// Clears the chat's cache and starts again from the service's newest page. remembered serves
// twice: as the baseline for finding live changes, and as the window to restore if the reload
// fails.
QCoro::Task<> MessagesBloc::onCacheRefresh(const MessagesCacheRefreshRequested& event, Emitter& emit) {
    const QString chatId = event.chatId;
    qCDebug(lcMessagesBloc).noquote() << "[MessagesBloc] Cache refresh requested for chat: " + chatId;
    const QList<Message> remembered = state().messages;
    emit(state().copyWith({.status = MessagesStatus::loading}));
    std::exception_ptr failure;
    try {
        co_await repository_.clearChatCache(chatId);
        if (emit.isDone()) {
            co_return;
        }
        // Reset only after the cache was really cleared. If clearing fails, the cursor still fits
        // the stored pages and the restored window can go on paging from it.
        cursor_.reset();
        beginningFetched_ = false;
        qCDebug(lcMessagesBloc).noquote() << "[MessagesBloc] Cache cleared for chat: " + chatId;
        const std::optional<QDateTime> none;
        ServicePage answer = co_await repository_.getServicePage(chatId, kServicePage, none, none);
        if (emit.isDone()) {
            co_return;
        }
        QList<Message> newest = std::move(answer.messages);
        sortedByTime(newest);
        // The window starts again at the newest page: what changed live further back is left out.
        const std::optional<QDateTime> from =
            newest.isEmpty() ? std::nullopt : std::optional(newest.first().createdAt);
        const QList<Message> window = withLiveChanges(remembered, withUnsent(chatId, newest), from);
        emit(state().copyWith({.status = MessagesStatus::success,
                               .messages = window,
                               .chatId = chatId,
                               .hasReachedMax = answer.sent == 0,
                               .quoted = QMap<QString, Message>{},
                               .olderCached = false}));
        qCDebug(lcMessagesBloc).noquote()
            << QStringLiteral("[MessagesBloc] Messages reloaded: %1").arg(window.size());
        add(SyncFirstUnreadIndex{});
        co_return;
    } catch (const async::OwnerGone&) {
        throw;
    } catch (...) {
        failure = std::current_exception();
    }
    if (emit.isDone() || leaveIfGone(failure, emit)) {
        co_return;
    }
    qCDebug(lcMessagesBloc).noquote()
        << "[MessagesBloc] ⚠️ Cache refresh failed: " + failureText(failure);
    if (!remembered.isEmpty()) {
        // The remembered window comes back with what changed live while the fetch was out.
        const QList<Message> window = withLiveChanges(remembered, remembered);
        emit(state().copyWith(
            {.status = MessagesStatus::success, .messages = window, .olderCached = cursor_.has_value()}));
        qCDebug(lcMessagesBloc).noquote()
            << QStringLiteral("[MessagesBloc] Restored %1 previous messages").arg(window.size());
        co_return;
    }
    // Reached only when there was nothing to restore, so the error itself is shown.
    const QString text = failureText(failure);
    emit(state().copyWith({.status = MessagesStatus::failure,
                           .error = text,
                           .errorMessage = ErrorMessages::getErrorMessage(text)}));
}

}  // namespace zt
