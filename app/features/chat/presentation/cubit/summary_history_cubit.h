#pragma once
// The past AI summaries of one chat, as the summary store keeps them on this device: listed newest
// first, deleted one by one or all at once.
//
//     SummaryHistoryCubit history(chatId, summaryStore);
//     co_await history.loadHistory();
//     if (const auto* loaded = std::get_if<SummaryHistoryLoaded>(&history.state())) { ... }
//
// Failures end in SummaryHistoryError with their text; operations still running when the holder closes
// publish nothing more. UI thread only.

#include <qcoro/qcorotask.h>

#include <QList>
#include <QString>
#include <variant>

#include "features/chat/data/datasources/summary_store.h"
#include "libs/bloc/cubit.h"

namespace zt {

struct SummaryHistoryInitial {
    bool operator==(const SummaryHistoryInitial&) const = default;
};
struct SummaryHistoryLoading {
    bool operator==(const SummaryHistoryLoading&) const = default;
};
struct SummaryHistoryEmpty {
    bool operator==(const SummaryHistoryEmpty&) const = default;
};
struct SummaryHistoryLoaded {
    QList<SummaryHistoryRecord> records;  // newest first
    bool operator==(const SummaryHistoryLoaded&) const = default;
};
struct SummaryHistoryError {
    QString message;
    bool operator==(const SummaryHistoryError&) const = default;
};

using SummaryHistoryState = std::variant<SummaryHistoryInitial, SummaryHistoryLoading, SummaryHistoryEmpty,
                                         SummaryHistoryLoaded, SummaryHistoryError>;

class SummaryHistoryCubit final : public bloc::Cubit<SummaryHistoryState> {
public:
    SummaryHistoryCubit(QString chatId, SummaryStore& store);

    QCoro::Task<void> loadHistory();
    // Every entry of the chat (its latest summary stays).
    QCoro::Task<void> deleteAll();
    QCoro::Task<void> deleteEntry(qint64 id);

private:
    QString chatId_;
    SummaryStore& store_;
};

}  // namespace zt
