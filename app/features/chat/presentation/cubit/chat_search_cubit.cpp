/*
 * Gathers a chat's messages and filters them in memory, so typing a query sends no request.
 * loadAllMessages() starts from the cached messages and pages back through the service; search()
 * puts the query into the state and starts a timer, whose runFilter() scans allMessages. Finished
 * loads, filter runs and clears go through publishAndStore() into a cache shared by the whole
 * process, from which the next cubit for the same chat takes its starting state.
 */
#include "features/chat/presentation/cubit/chat_search_cubit.h"

#include <QHash>
#include <QLoggingCategory>
#include <QSet>
#include <algorithm>

#include "core/errors/app_exception.h"
#include "core/utils/display_text.h"
#include "features/chat/domain/repositories/messages_repository.h"
#include "libs/async/clock.h"

namespace zt {

namespace {
Q_LOGGING_CATEGORY(lcChatSearch, "zt.chat.state.search")

QHash<QString, ChatSearchState>& stored() {
    // Created on first use and kept until the process ends; entries leave only through clearAll().
    // No lock guards it, so its users must stay on one thread.
    static QHash<QString, ChatSearchState> states;
    return states;
}

void newestFirst(QList<Message>& list) {
    // The stable sort keeps messages with an equal createdAt in the order they were gathered.
    std::stable_sort(list.begin(), list.end(),
                     [](const Message& a, const Message& b) { return a.createdAt > b.createdAt; });
}

// Scans the whole list, so no order is assumed. An empty list gives no time, which leaves the
// first page request without a bound.
std::optional<QDateTime> oldestOf(const QList<Message>& list) {
    std::optional<QDateTime> oldest;
    for (const Message& m : list) {
        if (!oldest || m.createdAt < *oldest) {
            oldest = m.createdAt;
        }
    }
    return oldest;
}
}  // namespace

std::optional<ChatSearchState> ChatSearchStateCache::get(const QString& chatId) {
    const auto found = stored().constFind(chatId);
    return found == stored().constEnd() ? std::nullopt : std::optional(*found);
}

void ChatSearchStateCache::set(const QString& chatId, const ChatSearchState& state) {
    stored().insert(chatId, state);
}

void ChatSearchStateCache::clearAll() {
    stored().clear();
}

// The cache lookup in the base initializer runs before chatId is moved into chatId_; the lookup
// needs the id intact.
ChatSearchCubit::ChatSearchCubit(QString chatId, MessagesRepository& messages, async::Clock& clock)
    : Cubit(ChatSearchStateCache::get(chatId).value_or(ChatSearchState{})),
      chatId_(std::move(chatId)),
      messages_(messages) {
    setObjectName(QStringLiteral("ChatSearchCubit"));
    filterTimer_ = clock.createTimer([this] { runFilter(); });
    // close() stores whatever status was current, for example `searching` with its timer
    // cancelled. With the history complete nothing is pending, so the status is set to `ready`;
    // the stored query and results stay.
    if (state().hasLoadedAllMessages) {
        ChatSearchState ready = state();
        ready.status = ChatSearchStatus::ready;
        emit(std::move(ready));
    }
}

ChatSearchCubit::~ChatSearchCubit() = default;

QCoro::Task<void> ChatSearchCubit::loadAllMessages() {
    auto alive = lifeToken();
    // A finished load that found no messages does not count here, so an empty chat is asked for
    // again on each call.
    if (state().hasLoadedAllMessages && !state().allMessages.isEmpty()) {
        ChatSearchState ready = state();
        ready.status = ChatSearchStatus::ready;
        emit(std::move(ready));
        co_return;
    }
    ChatSearchState loading = state();
    loading.status = ChatSearchStatus::loadingMessages;
    emit(loading);
    try {
        QCoro::Task<QList<Message>> cachedRead = messages_.getCachedMessages(chatId_);
        QList<Message> list = co_await std::move(cachedRead);
        if (!alive) {
            co_return;
        }
        if (!list.isEmpty()) {
            ChatSearchState progress = state();
            progress.totalMessagesLoaded = int(list.size());
            emit(std::move(progress));
        }
        QCoro::Task<bool> beginningRead = messages_.hasFetchedBeginning(chatId_);
        const bool beginning = co_await std::move(beginningRead);
        if (!alive) {
            co_return;
        }
        // The cached messages suffice alone only if the beginning was reached and the cache still
        // holds something; a set mark with an empty cache pages from the newest message again.
        if (!beginning || list.isEmpty()) {
            // Pages overlap on purpose at the cursor's second, so known ids are needed to keep
            // duplicates out of the list.
            QSet<QString> ids;
            for (const Message& m : list) {
                ids.insert(m.messageId);
            }
            std::optional<QDateTime> cursor = oldestOf(list);
            // The end of the history is told by the rows the service sent, readable or not: a page
            // cut short by a row that cannot be read is not the last one.
            bool reached = false;
            while (true) {
                // Whole seconds on the wire: a page asks through the end of the cursor's second, so
                // messages sharing it are not lost; when that adds nothing, once more up to its start.
                const std::optional<QDateTime> none;
                std::optional<QDateTime> through;
                // With a cursor at 12:00:05.300 the bound is 12:00:06, which takes in the rest of
                // second 05; the second attempt below uses 12:00:05.
                if (cursor) {
                    through = QDateTime::fromSecsSinceEpoch(cursor->toSecsSinceEpoch() + 1);
                }
                QCoro::Task<ServicePage> pageRead =
                    messages_.getServicePage(chatId_, kPageSize, none, through);
                ServicePage page = co_await std::move(pageRead);
                if (!alive) {
                    co_return;
                }
                const auto addsNew = [&ids](const QList<Message>& l) {
                    return std::any_of(l.cbegin(), l.cend(),
                                       [&ids](const Message& m) { return !ids.contains(m.messageId); });
                };
                // Without this second request, a page holding only known messages of that second
                // would end the loop while older ones remain. Its answer replaces `page`, so the
                // tests below judge the newer answer: if it brings no rows, the beginning is
                // reached.
                if (cursor && page.sent > 0 && !addsNew(page.messages)) {
                    const std::optional<QDateTime> before =
                        QDateTime::fromSecsSinceEpoch(cursor->toSecsSinceEpoch());
                    QCoro::Task<ServicePage> earlierRead =
                        messages_.getServicePage(chatId_, kPageSize, none, before);
                    page = co_await std::move(earlierRead);
                    if (!alive) {
                        co_return;
                    }
                }
                if (page.sent == 0) {
                    reached = true;
                    break;
                }
                // Every pass that gets beyond this test adds at least one new id, so a service
                // repeating known rows cannot keep the loop running.
                if (!addsNew(page.messages)) {
                    // Rows came but none could be read: no time to page on from, and no beginning.
                    break;
                }
                for (const Message& m : page.messages) {
                    if (!ids.contains(m.messageId)) {
                        ids.insert(m.messageId);
                        list.append(m);
                    }
                }
                ChatSearchState progress = state();
                progress.totalMessagesLoaded = int(list.size());
                emit(std::move(progress));
                // The page holds at least one message here, so the cursor always has a value for
                // the next pass.
                cursor = oldestOf(page.messages);
                if (page.sent < kPageSize) {
                    reached = true;
                    break;
                }
            }
            // The mark lets a later load rely on the cached messages alone, so it is set only when
            // the service showed the end, not when the loop stopped at unreadable rows.
            if (reached) {
                QCoro::Task<void> marking = messages_.setFetchedBeginning(chatId_);
                co_await std::move(marking);
                if (!alive) {
                    co_return;
                }
            }
        }
        // Sorted once after all pages are in. runFilter() keeps this order, so search results come
        // newest first as well.
        newestFirst(list);
        ChatSearchState ready = state();
        ready.status = ChatSearchStatus::ready;
        // The size must be read before the list is moved away in the next statement.
        ready.totalMessagesLoaded = int(list.size());
        ready.allMessages = std::move(list);
        ready.hasLoadedAllMessages = true;
        publishAndStore(std::move(ready));
    } catch (...) {
        if (!alive) {
            co_return;
        }
        qCWarning(lcChatSearch).noquote()
            << "ChatSearchCubit: loading " + chatId_ + " failed: " + caughtFailureText();
        // The gathered list is local and is lost here, and hasLoadedAllMessages is not set, so
        // another call starts over.
        ChatSearchState failed = state();
        failed.status = ChatSearchStatus::error;
        emit(std::move(failed));
    }
}

void ChatSearchCubit::search(const QString& query) {
    if (isClosed()) {
        return;
    }
    // Each new query restarts the pause: "ab" followed quickly by "abc" is filtered once, for
    // "abc". A query of only spaces is not empty here and still goes through the timer, since
    // trimming happens in runFilter().
    filterTimer_->cancel();
    if (query.isEmpty()) {
        clearSearch();
        return;
    }
    ChatSearchState searching = state();
    searching.status = ChatSearchStatus::searching;
    searching.query = query;
    emit(std::move(searching));
    filterTimer_->startSingleShot(kFilterPauseMs);
}

void ChatSearchCubit::runFilter() {
    // Reads the query from the state when the timer fires. Only the needle is lowercased and
    // trimmed; the state keeps the text as typed.
    const QString needle = state().query.toLower().trimmed();
    ChatSearchState ready = state();
    ready.searchResults.clear();
    for (const Message& m : state().allMessages) {
        if (!m.deleted && m.messageType != MessageType::system && matchesSearch(m.content, needle)) {
            ready.searchResults.append(m);
        }
    }
    ready.status = ChatSearchStatus::ready;
    publishAndStore(std::move(ready));
}

void ChatSearchCubit::clearSearch() {
    if (isClosed()) {
        return;
    }
    // Needed for direct calls as well: a filter still waiting would otherwise run after the clear
    // and publish once more.
    filterTimer_->cancel();
    ChatSearchState ready = state();
    ready.status = ChatSearchStatus::ready;
    ready.query.clear();
    ready.searchResults.clear();
    publishAndStore(std::move(ready));
}

void ChatSearchCubit::publishAndStore(ChatSearchState next) {
    if (isClosed()) {
        return;
    }
    emit(next);
    // Stores what state() holds after the emit, so the cache matches the cubit.
    ChatSearchStateCache::set(chatId_, state());
}

void ChatSearchCubit::close() {
    if (isClosed()) {
        return;
    }
    // The timer stops first so that no filter runs on a closed cubit, and the state is stored
    // while the cubit is still open. A first load cut off here is stored with hasLoadedAllMessages
    // false, so the next cubit loads again.
    filterTimer_->cancel();
    ChatSearchStateCache::set(chatId_, state());
    Cubit::close();
}

}  // namespace zt
