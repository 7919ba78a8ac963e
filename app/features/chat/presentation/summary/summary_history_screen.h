#pragma once
// The page of a chat's past AI summaries, newest first, as this device keeps them: each card opens
// to its summary and can be deleted; "Clear All" deletes every past summary of the chat (the latest
// one, which the summary sheet shows, stays).
//
//     openSummaryHistory(summarySheet, chatId);       // pushed inside the chat's theme
//
// The page makes its SummaryHistoryCubit over the summary store, loads at once and closes the holder
// with the page. Both deletions ask first; cancelling changes nothing. Summaries show through the
// summary sheet's Markdown view (no raw HTML, no pictures, no links followed). UI thread only.

#include <qcoro/qcorotask.h>

#include <QList>
#include <QString>
#include <QWidget>
#include <memory>

#include "features/chat/presentation/cubit/summary_history_cubit.h"

class QToolButton;
class QVBoxLayout;

namespace zt {

class SummaryStore;

class SummaryHistoryScreen : public QWidget {
    Q_OBJECT

public:
    static constexpr int kMaxWidth = 720;

    SummaryHistoryScreen(QString chatId, SummaryStore& store, QWidget* parent = nullptr);
    ~SummaryHistoryScreen() override;

    SummaryHistoryCubit& cubit() const { return *cubit_; }
    // Null unless the page lists at least one summary.
    QToolButton* clearAllButton() const { return clearAll_; }

    // The card's title: the generation time in local time, date "yMMMd" then the "jm" time.
    static QString whenText(qint64 generatedAtMs, const QString& localeName);

private:
    void onState(const SummaryHistoryState& state);
    QWidget* card(const SummaryHistoryRecord& record);
    QCoro::Task<> confirmDelete(qint64 id);
    QCoro::Task<> confirmClearAll();

    std::unique_ptr<SummaryHistoryCubit> cubit_;
    QWidget* actions_ = nullptr;
    QToolButton* clearAll_ = nullptr;
    QWidget* body_ = nullptr;
    QVBoxLayout* bodyLayout_ = nullptr;
    QWidget* shown_ = nullptr;
};

// Pushes the page for `chatId` inside the theme of the chat `context` belongs to.
void openSummaryHistory(QWidget* context, const QString& chatId);

}  // namespace zt
