/*
 * Publishes a chat's stored summaries as loading, loaded, empty or error states, and deletes them
 * one by one or all at once. Each method awaits the store and then tests its life token, so a
 * result that arrives too late is dropped.
 */
#include "features/chat/presentation/cubit/summary_history_cubit.h"

#include "core/errors/app_exception.h"

namespace zt {

SummaryHistoryCubit::SummaryHistoryCubit(QString chatId, SummaryStore& store)
    : Cubit(SummaryHistoryInitial{}), chatId_(std::move(chatId)), store_(store) {
    setObjectName(QStringLiteral("SummaryHistoryCubit"));
}

QCoro::Task<void> SummaryHistoryCubit::loadHistory() {
    auto alive = lifeToken();
    emit(SummaryHistoryLoading{});
    try {
        QCoro::Task<QList<SummaryHistoryRecord>> reading = store_.history(chatId_);
        QList<SummaryHistoryRecord> records = co_await std::move(reading);
        if (!alive) {
            co_return;
        }
        if (records.isEmpty()) {
            emit(SummaryHistoryEmpty{});
        } else {
            // The loaded state is published only with at least one record; an empty list has its
            // own state.
            emit(SummaryHistoryLoaded{std::move(records)});
        }
    } catch (...) {
        const std::exception& e = caughtException();
        if (alive) {
            emit(SummaryHistoryError{failureText(e)});
        }
    }
}

QCoro::Task<void> SummaryHistoryCubit::deleteAll() {
    auto alive = lifeToken();
    try {
        QCoro::Task<void> deleting = store_.deleteHistory(chatId_);
        co_await std::move(deleting);
        if (alive) {
            // Published without reading the store again, since a successful delete leaves nothing
            // to list.
            emit(SummaryHistoryEmpty{});
        }
    } catch (...) {
        const std::exception& e = caughtException();
        if (alive) {
            emit(SummaryHistoryError{QStringLiteral("Failed to clear history: ") + failureText(e)});
        }
    }
}

QCoro::Task<void> SummaryHistoryCubit::deleteEntry(qint64 id) {
    auto alive = lifeToken();
    try {
        QCoro::Task<void> deleting = store_.deleteHistoryEntry(id);
        co_await std::move(deleting);
    } catch (...) {
        const std::exception& e = caughtException();
        if (alive) {
            emit(SummaryHistoryError{QStringLiteral("Failed to delete: ") + failureText(e)});
        }
        // Leaves before the reload, whose loading state would replace the error just published.
        co_return;
    }
    if (alive) {
        // Reading again shows what the store now holds; after the last entry is deleted, this ends
        // in the empty state.
        QCoro::Task<void> reloading = loadHistory();
        co_await std::move(reloading);
    }
}

}  // namespace zt
