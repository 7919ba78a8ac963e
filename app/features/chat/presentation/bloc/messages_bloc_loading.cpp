// MessagesBloc: the first load (a cached page, then the catch-up with the service), refreshes, older
// pages from the cache chain or the service, jumps, the forced cache refresh and quoted messages.
//
// Service pages are asked by whole seconds. A page "before" a bound asks up to the end of the bound's
// second and is merged by id, so the messages sharing that second are fetched too; when it adds
// nothing new it is asked once more up to the start of that second, and only an empty answer there
// means the beginning (or, for a catch-up, the synced point).

#include <algorithm>

#include "core/errors/app_exception.h"
#include "core/errors/error_messages.h"
#include "core/services/chat_service.h"
#include "core/services/chat_service_types.h"
#include "core/services/outbox_service.h"
#include "features/chat/domain/repositories/messages_repository.h"
#include "features/chat/media/chat_media_services.h"
#include "features/chat/presentation/bloc/messages_bloc.h"
#include "features/chat/presentation/bloc/messages_bloc_log.h"
#include "libs/async/detach.h"
#include "libs/crash_reporting/crash_reporter.h"

namespace zt {

namespace {

// Puts the oldest message first. The sort is stable, so messages with the same createdAt keep the
// order they were joined in, for example unsent ones appended after the service's.
void sortByTime(QList<Message>& list) {
    std::stable_sort(list.begin(), list.end(),
                     [](const Message& a, const Message& b) { return a.createdAt < b.createdAt; });
}

QSet<QString> idsOf(const QList<Message>& list) {
    QSet<QString> ids;
    for (const Message& m : list) {
        ids.insert(m.messageId);
    }
    return ids;
}

bool holds(const QList<Message>& list, const QString& id) {
    return std::any_of(list.cbegin(), list.cend(), [&](const Message& m) { return m.messageId == id; });
}

// Counts messages the service has confirmed. Unsent ones are skipped because they say nothing
// about how much history has been fetched.
int serviceCount(const QList<Message>& list) {
    return int(
        std::count_if(list.cbegin(), list.cend(), [](const Message& m) { return !isTempId(m.messageId); }));
}

// Called right after an await in the coroutines that hold a life token. Throwing OwnerGone there
// keeps them from touching members of a destroyed bloc, and the handlers' catch clauses pass it on
// untouched.
void ensure(const async::LifeToken& alive) {
    if (!alive) {
        throw async::OwnerGone{};
    }
}

}  // namespace

// Joins two lists by id, with the copy from given winning. The hash keeps each id's index in out,
// so a repeat replaces the earlier copy in place: window [a, b] and given [b2, c], where b2 is a
// newer copy of b, become [a, b2, c]. The final sort is needed because given may hold older
// messages than window.
QList<Message> MessagesBloc::merged(const QList<Message>& window, const QList<Message>& given) const {
    QList<Message> out;
    QHash<QString, qsizetype> at;
    for (const QList<Message>* part : {&window, &given}) {
        for (const Message& m : *part) {
            const auto it = at.constFind(m.messageId);
            if (it != at.cend()) {
                out[*it] = m;
            } else {
                at.insert(m.messageId, out.size());
                out.append(m);
            }
        }
    }
    sortByTime(out);
    return out;
}

// Gives the time at which a window cut short begins: the oldest fetched message when the catch-up
// did not get back to point, otherwise nothing. withLiveChanges takes it as the limit below which
// live changes are dropped.
std::optional<QDateTime> MessagesBloc::fetchedFrom(const std::optional<QDateTime>& point,
                                                   const Fetched& fetched) {
    std::optional<QDateTime> from;
    if (point && !fetched.reached) {
        for (const Message& m : fetched.messages) {
            if (!from || m.createdAt < *from) {
                from = m.createdAt;
            }
        }
    }
    return from;
}

// A three-way merge: before is the state when the fetch began, window is what the fetch produced,
// and state() is what is shown now. Whatever differs between before and now happened live and wins
// over the fetched copy. A message that did not change live and is missing from window is not put
// back, so callers must already have in window all they want to keep.
QList<Message> MessagesBloc::withLiveChanges(const QList<Message>& before, QList<Message> window,
                                             const std::optional<QDateTime>& from) const {
    // The pointers lead into before, which stays alive and unchanged for the whole call. There is
    // no await in here, so state() cannot move during the comparison either.
    QHash<QString, const Message*> was;
    for (const Message& m : before) {
        was.insert(m.messageId, &m);
    }
    QHash<QString, qsizetype> at;
    for (qsizetype i = 0; i < window.size(); ++i) {
        at.insert(window[i].messageId, i);
    }
    QSet<QString> now;
    bool changed = false;
    for (const Message& m : state().messages) {
        now.insert(m.messageId);
        const auto old = was.constFind(m.messageId);
        if (old != was.cend() && **old == m) {
            continue;  // untouched while the fetch was out: the fetched copy is the newer one
        }
        const auto it = at.constFind(m.messageId);
        if (it != at.cend()) {
            // Added, edited or confirmed while the fetch was out, so the live copy replaces the
            // fetched one.
            window[*it] = m;
        } else if (from && m.createdAt < *from && !isTempId(m.messageId)) {
            // This message lies before the start of a shortened window. Adding it would show it
            // directly above the fetched messages with the unfetched stretch hidden between them.
            // Unsent messages are exempt and stay whatever their time.
            continue;
        } else {
            at.insert(m.messageId, window.size());
            window.append(m);
        }
        changed = true;
    }
    // An id that was there before and is gone now was removed live, so the fetched copy must not
    // bring it back. This also drops a temp entry that has since left the state. Removing shifts
    // the indexes stored in at, but from here on only its keys are used.
    for (auto it = was.cbegin(); it != was.cend(); ++it) {
        if (!now.contains(it.key()) && at.contains(it.key())) {
            window.removeIf([&](const Message& m) { return m.messageId == it.key(); });
            changed = true;
        }
    }
    if (changed) {
        sortByTime(window);
    }
    return window;
}

// Rethrows the stored exception to tell its type, so failure must not be null. Returns true when
// the chat no longer exists, after emitting chatGone. The caller then stops without its own error
// handling.
bool MessagesBloc::leaveIfGone(const std::exception_ptr& failure, Emitter& emit) {
    try {
        std::rethrow_exception(failure);
    } catch (const ChatGoneException& gone) {
        qCDebug(lcMessagesBloc).noquote() << "[MessagesBloc] Chat " + gone.chatId() + " no longer exists";
        emit(state().copyWith({.chatGone = true}));
        return true;
    } catch (...) {
        return false;
    }
}

// Sends a failure to crash reporting unless ErrorMessages filters it out. The hadCache tag tells a
// failure behind cached messages from one that left the chat with nothing loaded.
void MessagesBloc::report(const std::exception_ptr& failure, const QString& event, bool hadCache,
                          const QString& chatId) const {
    if (!ErrorMessages::shouldReportToSentry(failure)) {
        return;
    }
    crash_reporting::Event report;
    report.level = crash_reporting::Level::error;
    report.exceptions.append(
        {crash_reporting::throwableTypeName(failure), crash_reporting::describeThrowable(failure), {}});
    report.throwable = failure;
    report.tags = {{QStringLiteral("bloc"), QStringLiteral("MessagesBloc")},
                   {QStringLiteral("event"), event},
                   {QStringLiteral("hadCache"), hadCache ? QStringLiteral("true") : QStringLiteral("false")}};
    report.contexts = QJsonObject{{QStringLiteral("chat"), QJsonObject{{QStringLiteral("chatId"), chatId}}}};
    crash_reporting::CrashReporter::instance().captureEvent(report);
}

// Warming images is optional: without the service or without messages nothing happens, and a
// standard exception is only logged, so it cannot break the load that called it.
void MessagesBloc::warmImages(const QString& chatId, const QList<Message>& messages) {
    if (!extras_.warmup || messages.isEmpty()) {
        return;
    }
    try {
        extras_.warmup->warmChat(chatId, messages);
    } catch (const std::exception& e) {
        qCDebug(lcMessagesBloc).noquote()
            << "[MessagesBloc] image warm-up skipped: " + QString::fromUtf8(e.what());
    }
}

// ---- the service side

QCoro::Task<std::optional<QDateTime>> MessagesBloc::catchUpFrom(QString chatId, QList<Message> messages) {
    const async::LifeToken alive = lifeToken();
    std::optional<QDateTime> mark;
    try {
        mark = co_await repository_.syncedUpTo(chatId);
    } catch (...) {
        const std::exception& e = caughtException();
        qCDebug(lcMessagesBloc).noquote()
            << "[MessagesBloc] sync point unreadable: " + QString::fromUtf8(e.what());
    }
    ensure(alive);
    if (!mark) {
        for (const Message& m : messages) {
            if (!isTempId(m.messageId) && (!mark || m.createdAt < *mark)) {
                mark = m.createdAt;
            }
        }
    }
    if (!mark) {
        co_return std::nullopt;
    }
    // One second is taken off so that messages sharing the mark's second are asked for again: a
    // mark of 12:00:05.400 gives 12:00:04.400. The repeats do no harm because the results are
    // merged by id.
    co_return mark->addSecs(-1);
}

// Fetches the page that ends at bound. known holds the ids the caller already has and decides
// whether a page brings anything new. The returned page may still contain known messages, so
// callers have to merge it by id.
QCoro::Task<MessagesBloc::OlderPage> MessagesBloc::pageBefore(QString chatId, std::optional<QDateTime> after,
                                                              QDateTime bound, QSet<QString> known) {
    const async::LifeToken alive = lifeToken();
    // Whole seconds, rounded down. For a bound of 10:00:05.400 the first request goes up to
    // 10:00:06 and the second, if needed, up to 10:00:05.
    const qint64 second = bound.toMSecsSinceEpoch() / 1000;
    const std::optional<QDateTime> throughSecond = QDateTime::fromSecsSinceEpoch(second + 1);
    ServicePage page = co_await repository_.getServicePage(chatId, kServicePage, after, throughSecond);
    ensure(alive);
    const auto addsNew = [&](const QList<Message>& list) {
        return std::any_of(list.cbegin(), list.cend(),
                           [&](const Message& m) { return !known.contains(m.messageId); });
    };
    if (addsNew(page.messages)) {
        co_return OlderPage{page.messages, true, page.sent};
    }
    const std::optional<QDateTime> beforeSecond = QDateTime::fromSecsSinceEpoch(second);
    ServicePage earlier = co_await repository_.getServicePage(chatId, kServicePage, after, beforeSecond);
    ensure(alive);
    const bool fresh = addsNew(earlier.messages);
    // The sent count comes from the second request. With addedNew false, a count of 0 means
    // nothing lies before that second, while a higher one means rows came that were unreadable or
    // already known.
    co_return OlderPage{earlier.messages, fresh, earlier.sent};
}

// Whether a page ended the history is told by the rows the service sent: a row that could not be
// read is still a message that lies there, and taking a page one row short for the last one would
// leave everything before it unfetched while the sync point moved past it.
QCoro::Task<MessagesBloc::Fetched> MessagesBloc::fetchSince(QString chatId, std::optional<QDateTime> after) {
    const async::LifeToken alive = lifeToken();
    const std::optional<QDateTime> none;
    Fetched out;
    ServicePage first = co_await repository_.getServicePage(chatId, kServicePage, after, none);
    ensure(alive);
    out.messages = first.messages;
    // Without a lower bound there is no point to reach, so the newest page alone is the answer.
    if (!after) {
        co_return out;
    }
    QSet<QString> known = idsOf(first.messages);
    // Fewer rows than asked for means the range after the bound is used up, so a single page was
    // enough.
    if (first.sent < kServicePage) {
        out.reached = true;
        co_return out;
    }
    // Counting starts at 1 because the first page is already in. After a long absence the loop
    // ends at kCatchUpPages with reached not set, and windowAfterCatchUp then starts the window
    // anew.
    for (int pages = 1; pages < kCatchUpPages; ++pages) {
        if (out.messages.isEmpty()) {
            // A full page of which nothing could be read gives no bound to page on from.
            co_return out;
        }
        QDateTime bound = out.messages.first().createdAt;
        for (const Message& m : out.messages) {
            // The minimum is searched because out.messages is not sorted: each older page is
            // appended behind the newer ones.
            bound = std::min(bound, m.createdAt);
        }
        OlderPage older = co_await pageBefore(chatId, after, bound, known);
        ensure(alive);
        if (!older.addedNew) {
            out.reached = older.sent == 0;
            co_return out;
        }
        for (const Message& m : older.page) {
            if (!known.contains(m.messageId)) {
                known.insert(m.messageId);
                out.messages.append(m);
            }
        }
        if (older.sent < kServicePage) {
            out.reached = true;
            co_return out;
        }
    }
    co_return out;
}

// Saves the time of the newest confirmed message in the state as the sync point. It reads state(),
// so the fetched window must be emitted first. Call it only when the catch-up left no gap, or a
// later catch-up would start after the missing messages and never ask for them.
QCoro::Task<> MessagesBloc::markSynced(QString chatId) {
    std::optional<QDateTime> latest;
    for (const Message& m : state().messages) {
        if (!isTempId(m.messageId) && (!latest || m.createdAt > *latest)) {
            latest = m.createdAt;
        }
    }
    if (!latest) {
        co_return;
    }
    // Set before the save, so it holds for this session even if writing the sync point fails.
    synced_ = true;
    try {
        co_await repository_.setSyncedUpTo(chatId, *latest);
    } catch (...) {
        const std::exception& e = caughtException();
        qCDebug(lcMessagesBloc).noquote()
            << "[MessagesBloc] sync point not saved: " + QString::fromUtf8(e.what());
    }
}

// ---- quotes

QCoro::Task<QMap<QString, Message>> MessagesBloc::quotesFor(QString chatId, QList<Message> window,
                                                            std::optional<QList<Message>> asking) {
    QMap<QString, Message> quoted = state().quoted;
    const QSet<QString> inWindow = idsOf(window);
    QStringList ids;
    for (const Message& m : asking ? *asking : window) {
        if (m.replyToMessageId && !quoted.contains(*m.replyToMessageId) &&
            !inWindow.contains(*m.replyToMessageId) && !ids.contains(*m.replyToMessageId)) {
            ids.append(*m.replyToMessageId);
        }
    }
    if (ids.isEmpty()) {
        co_return quoted;
    }
    try {
        const QList<Message> found = co_await repository_.getCachedByIds(chatId, ids);
        for (const Message& m : found) {
            quoted.insert(m.messageId, m);
        }
    } catch (...) {
        const std::exception& e = caughtException();
        qCDebug(lcMessagesBloc).noquote()
            << "[MessagesBloc] quoted messages unreadable: " + QString::fromUtf8(e.what());
    }
    // After the await only local values are used, which is why there is no life check here.
    // Callers do their own check before they use the result.
    co_return quoted;
}

// Looks up the message that one message replies to, in the background. It does nothing without an
// open chat or a cache cursor, or when the replied message is already at hand.
void MessagesBloc::lookUpQuote(const Message& message) {
    if (!message.replyToMessageId || !state().chatId || !cursor_) {
        return;
    }
    const QString replied = *message.replyToMessageId;
    if (state().quoted.contains(replied) || holds(state().messages, replied)) {
        return;
    }
    // The lambda captures nothing and takes all it needs as parameters. Those are copied into the
    // coroutine frame, while captures would vanish with the lambda object when lookUpQuote
    // returns.
    auto run = [](MessagesBloc* self, QString chatId, Message one, async::LifeToken alive) -> QCoro::Task<> {
        const QMap<QString, Message> before = self->state().quoted;
        const std::optional<QList<Message>> asking = QList<Message>{one};
        const QList<Message> window = self->state().messages;
        QMap<QString, Message> result = co_await self->quotesFor(chatId, window, asking);
        // alive is tested first, because self may be destroyed by now. An unchanged result adds no
        // event, which saves a needless state.
        if (alive && !self->isClosed() && result != before) {
            self->add(QuotedMessagesLoaded{chatId, result});
        }
    };
    async::detach(run(this, *state().chatId, message, lifeToken()), QStringLiteral("MessagesBloc: quote"));
}

// The chat may have been switched while the lookup ran, so an answer for another one is dropped.
// The rest is merged into the current quotes rather than replacing them, since other lookups may
// have finished in between.
void MessagesBloc::onQuotedLoaded(const QuotedMessagesLoaded& event, Emitter& emit) {
    if (!isChat(event.chatId)) {
        return;
    }
    QMap<QString, Message> quoted = state().quoted;
    quoted.insert(event.messages);
    emit(state().copyWith({.quoted = quoted}));
}

// ---- the first load

QCoro::Task<> MessagesBloc::onLoad(const MessagesLoadRequested& event, Emitter& emit) {
    const QString chatId = event.chatId;
    QMap<QString, ChatParticipant> participants;
    if (extras_.chatService) {
        // Participants already in memory are shown with the loading state, before any await.
        if (const auto memory = extras_.chatService->getCachedParticipantsSync(chatId)) {
            for (const ChatParticipant& p : *memory) {
                participants.insert(p.userId, p);
            }
        }
    }
    // These members belong to the chat shown before. A leftover cursor would page the new chat's
    // cache from the wrong time.
    cursor_.reset();
    readMark_.reset();
    unreadTracking_ = false;
    emit(state().copyWith({.status = MessagesStatus::loading,
                           .chatId = chatId,
                           .participants = participants,
                           .quoted = QMap<QString, Message>{},
                           .olderCached = false}));
    // What arrives live for this chat from here on is kept when the loaded pages land.
    const QList<Message> shown = state().messages;
    // Messages still in the outbox are rebuilt as optimistic entries, so they appear below the
    // loaded pages and survive a reload of the chat.
    QList<Message> unsent;
    QList<PendingMessage> pending;
    for (const OutboxEntry& e : outbox_.forChat(chatId)) {
        pending.append(PendingMessage::of(e));
        Message m = optimistic(e);
        m.mentions.clear();
        unsent.append(m);
    }
    if (!pending.isEmpty()) {
        qCDebug(lcMessagesBloc).noquote()
            << QStringLiteral("📥 %1 unsent message(s) for chat ").arg(pending.size()) + chatId;
    }

    bool showedCache = false;
    std::exception_ptr failure;
    try {
        const QMap<QString, qint64> cachedReceipts = co_await repository_.getCachedReadReceipts(chatId);
        if (emit.isDone()) {
            co_return;
        }
        loadParticipantsAsync(chatId);
        const std::optional<QDateTime> none;
        MessagePage page = co_await repository_.getCachedPage(chatId, none, none, kCachePage);
        if (emit.isDone()) {
            co_return;
        }
        beginningFetched_ = co_await repository_.hasFetchedBeginning(chatId);
        if (emit.isDone()) {
            co_return;
        }
        if (!page.messages.isEmpty()) {
            // From here on a failure must not reach the fallback at the end, which would replace
            // the cached window with the unsent messages alone.
            showedCache = true;
            sortByTime(page.messages);
            QList<Message> window = withLiveChanges(shown, page.messages + unsent);
            QMap<QString, Message> quoted;
            // The cursor is the oldest loaded time and the upper bound of the next cache page.
            // Without more pages the whole cache is in the window, so looking up quotes there
            // could find nothing further.
            if (page.more) {
                cursor_ = page.messages.first().createdAt;
                quoted = co_await quotesFor(chatId, window, std::nullopt);
                if (emit.isDone()) {
                    co_return;
                }
            }
            // The end of the history needs both conditions: the service's beginning was fetched
            // before, and no older cached page is waiting. An empty set of cached receipts does
            // not wipe those already shown.
            emit(state().copyWith(
                {.status = MessagesStatus::success,
                 .messages = window,
                 .hasReachedMax = beginningFetched_ && !cursor_,
                 .pendingMessages = pending,
                 .readReceipts = cachedReceipts.isEmpty() ? state().readReceipts : cachedReceipts,
                 .quoted = quoted,
                 .olderCached = cursor_.has_value()}));
            warmImages(chatId, page.messages);
            co_await catchUp(chatId, page.messages, emit);
            co_return;
        }
        const std::optional<QDateTime> noBound;
        ServicePage answer = co_await repository_.getServicePage(chatId, kServicePage, noBound, noBound);
        if (emit.isDone()) {
            co_return;
        }
        QList<Message> newest = std::move(answer.messages);
        const QMap<QString, qint64> receipts = co_await repository_.getReadReceipts(chatId);
        if (emit.isDone()) {
            co_return;
        }
        sortByTime(newest);
        // Receipts are taken from the service first, then from the cache, and otherwise stay as
        // they are.
        QMap<QString, qint64> shownReceipts = state().readReceipts;
        if (!receipts.isEmpty()) {
            shownReceipts = receipts;
        } else if (!cachedReceipts.isEmpty()) {
            shownReceipts = cachedReceipts;
        }
        // Only an answer without rows counts as the beginning. A short page, say 3 rows, leaves
        // hasReachedMax false, and the next load of older messages settles it.
        emit(state().copyWith({.status = MessagesStatus::success,
                               .messages = withLiveChanges(shown, newest + unsent),
                               .hasReachedMax = answer.sent == 0,
                               .pendingMessages = pending,
                               .readReceipts = shownReceipts}));
        co_await markSynced(chatId);
        if (emit.isDone()) {
            co_return;
        }
        syncReactions(chatId);
        if (!receipts.isEmpty()) {
            add(SyncFirstUnreadIndex{});
        }
        requestOwnMark(chatId, newest);
        co_return;
    } catch (const async::OwnerGone&) {
        throw;
    } catch (...) {
        failure = std::current_exception();
    }
    // The try block returns on every successful path, so failure is set here, as leaveIfGone
    // requires. The order matters too: emit is not used once it is done.
    if (emit.isDone() || showedCache || leaveIfGone(failure, emit)) {
        co_return;
    }
    qCDebug(lcMessagesBloc).noquote()
        << "[MessagesBloc] ❌ Error loading messages (no cache available): " + failureText(failure);
    report(failure, QStringLiteral("MessagesLoadRequested"), false, chatId);
    // With no cache and no answer the chat still opens with success and shows its unsent messages.
    // The error goes to the log and the report.
    emit(state().copyWith(
        {.status = MessagesStatus::success, .messages = unsent, .pendingMessages = pending}));
}

// Builds the window from a catch-up: normally the fetched messages merged over the current ones.
// It may clear cursor_, so call it before cursor_ is read for olderCached or hasReachedMax.
QList<Message> MessagesBloc::windowAfterCatchUp(const QString& chatId, const std::optional<QDateTime>& point,
                                                const Fetched& fetched) {
    if (point && !fetched.reached) {
        // The catch-up stopped short of the synced point: what lies between is not in the cache
        // either, so the window starts at what was fetched and scrolling up asks the service (no
        // silent hole between the old window and the fetched one).
        cursor_.reset();
        QList<Message> sorted = fetched.messages;
        sortByTime(sorted);
        return withUnsent(chatId, sorted);
    }
    return merged(state().messages, fetched.messages);
}

// Brings a window shown from the cache up to date. shown is taken before the first await so that
// withLiveChanges can later tell live changes from old content. A failure keeps the cached
// messages on screen.
QCoro::Task<> MessagesBloc::catchUp(QString chatId, QList<Message> page, Emitter& emit) {
    std::exception_ptr failure;
    try {
        const QList<Message> shown = state().messages;
        const std::optional<QDateTime> point = co_await catchUpFrom(chatId, page);
        if (emit.isDone()) {
            co_return;
        }
        const QMap<QString, qint64> receipts = co_await repository_.getReadReceipts(chatId);
        if (emit.isDone()) {
            co_return;
        }
        const Fetched fetched = co_await fetchSince(chatId, point);
        if (emit.isDone()) {
            co_return;
        }
        const QList<Message> fetchedWindow = windowAfterCatchUp(chatId, point, fetched);
        const QMap<QString, Message> quoted = co_await quotesFor(chatId, fetchedWindow, fetched.messages);
        if (emit.isDone()) {
            co_return;
        }
        // Done after the last await before the emit. Computed any earlier, it would lose changes
        // that arrived while the quotes were read.
        const QList<Message> window = withLiveChanges(shown, fetchedWindow, fetchedFrom(point, fetched));
        emit(state().copyWith({.status = MessagesStatus::success,
                               .messages = window,
                               .hasReachedMax = beginningFetched_ && !cursor_,
                               .readReceipts = receipts.isEmpty() ? state().readReceipts : receipts,
                               .quoted = quoted,
                               .olderCached = cursor_.has_value()}));
        warmImages(chatId, fetched.messages);
        // With a gap left, the sync point stays where it was, so the next catch-up still covers
        // the missing stretch.
        if (fetched.reached) {
            co_await markSynced(chatId);
            if (emit.isDone()) {
                co_return;
            }
        }
        syncReactions(chatId);
        // The cache is used up, the beginning is unknown and the window holds less than one
        // service page. Older messages are requested right away instead of waiting for a scroll.
        if (!beginningFetched_ && !cursor_ && serviceCount(state().messages) < kServicePage) {
            add(MessagesLoadMoreRequested{});
        }
        if (!receipts.isEmpty()) {
            add(SyncFirstUnreadIndex{});
        }
        requestOwnMark(chatId, state().messages);
    } catch (const async::OwnerGone&) {
        throw;
    } catch (...) {
        failure = std::current_exception();
    }
    if (emit.isDone()) {
        co_return;
    }
    // The try block also falls through to here on success, when failure is null and must not be
    // passed to leaveIfGone.
    if (failure) {
        if (leaveIfGone(failure, emit)) {
            co_return;
        }
        qCDebug(lcMessagesBloc).noquote()
            << "[MessagesBloc] ⚠️ API error after showing cache, keeping cached messages: " +
                   failureText(failure);
        report(failure, QStringLiteral("MessagesLoadRequested"), true, chatId);
    }
    add(SyncFirstUnreadIndex{});
}

// ---- refresh

QCoro::Task<> MessagesBloc::onRefresh(Emitter& emit) {
    if (!state().chatId) {
        co_return;
    }
    const QString chatId = *state().chatId;
    // Runs detached, so slow or failing receipts neither delay nor fail the message refresh. The
    // user's own receipt is skipped. After the await alive is checked before self is used.
    auto receipts = [](MessagesBloc* self, MessagesRepository* repository, QString chat, QString me,
                       async::LifeToken alive) -> QCoro::Task<> {
        try {
            const QMap<QString, qint64> answer = co_await repository->getReadReceipts(chat);
            if (!alive || self->isClosed() || !self->isChat(chat)) {
                co_return;
            }
            for (auto it = answer.cbegin(); it != answer.cend(); ++it) {
                if (it.key() != me) {
                    self->add(ReadReceiptUpdated{it.key(), it.value()});
                }
            }
        } catch (...) {
            const std::exception& e = caughtException();
            qCDebug(lcMessagesBloc).noquote()
                << "[MessagesBloc] receipts refresh failed: " + QString::fromUtf8(e.what());
        }
    };
    async::detach(receipts(this, &repository_, chatId, userId_, lifeToken()),
                  QStringLiteral("MessagesBloc: receipts"));

    std::exception_ptr failure;
    try {
        const QList<Message> shown = state().messages;
        if (serviceCount(shown) > 0) {
            const std::optional<QDateTime> point = co_await catchUpFrom(chatId, shown);
            if (emit.isDone()) {
                co_return;
            }
            const Fetched fetched = co_await fetchSince(chatId, point);
            if (emit.isDone()) {
                co_return;
            }
            if (!fetched.messages.isEmpty()) {
                const QList<Message> fetchedWindow = windowAfterCatchUp(chatId, point, fetched);
                const QMap<QString, Message> quoted =
                    co_await quotesFor(chatId, fetchedWindow, fetched.messages);
                if (emit.isDone()) {
                    co_return;
                }
                const QList<Message> window =
                    withLiveChanges(shown, fetchedWindow, fetchedFrom(point, fetched));
                // The shortened window has unfetched messages above it, so hasReachedMax must be
                // false even if it was true before. Otherwise scrolling up would never fetch them.
                const bool hole = point && !fetched.reached;
                emit(state().copyWith({.status = MessagesStatus::success,
                                       .messages = window,
                                       .hasReachedMax = hole ? false : state().hasReachedMax,
                                       .quoted = quoted,
                                       .olderCached = cursor_.has_value()}));
                requestOwnMark(chatId, fetched.messages);
            }
            // This also runs when nothing new came: reaching the point is enough to confirm that
            // the window is in step with the service.
            if (fetched.reached && !isClosed() && isChat(chatId)) {
                co_await markSynced(chatId);
                if (emit.isDone()) {
                    co_return;
                }
            }
        } else {
            // The loading state is skipped if a list is already shown successfully, for example
            // one with unsent messages only.
            if (state().status != MessagesStatus::success) {
                emit(state().copyWith({.status = MessagesStatus::loading}));
            }
            const std::optional<QDateTime> none;
            ServicePage answer = co_await repository_.getServicePage(chatId, kServicePage, none, none);
            if (emit.isDone()) {
                co_return;
            }
            QList<Message> newest = std::move(answer.messages);
            sortByTime(newest);
            emit(state().copyWith({.status = MessagesStatus::success,
                                   .messages = withLiveChanges(shown, withUnsent(chatId, newest)),
                                   .hasReachedMax = answer.sent == 0}));
            if (isChat(chatId)) {
                co_await markSynced(chatId);
                if (emit.isDone()) {
                    co_return;
                }
            }
        }
        if (isChat(chatId)) {
            syncReactions(chatId);
        }
        co_return;
    } catch (const async::OwnerGone&) {
        throw;
    } catch (...) {
        failure = std::current_exception();
    }
    if (emit.isDone() || leaveIfGone(failure, emit)) {
        co_return;
    }
    qCDebug(lcMessagesBloc).noquote() << "[MessagesBloc] ⚠️ Refresh failed: " + failureText(failure);
    // A failed refresh leaves existing messages alone and emits nothing. With an empty window a
    // network error gives an empty list with success, and only other errors lead to the failure
    // state below.
    if (!state().messages.isEmpty()) {
        qCDebug(lcMessagesBloc).noquote()
            << QStringLiteral("[MessagesBloc] Keeping existing %1 messages").arg(state().messages.size());
        co_return;
    }
    if (ErrorMessages::isNetworkError(failure)) {
        emit(state().copyWith({.status = MessagesStatus::success, .messages = QList<Message>{}}));
        co_return;
    }
    const QString text = failureText(failure);
    emit(state().copyWith({.status = MessagesStatus::failure,
                           .error = text,
                           .errorMessage = ErrorMessages::getErrorMessage(text)}));
}

}  // namespace zt
