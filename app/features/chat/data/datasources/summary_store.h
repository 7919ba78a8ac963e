#pragma once
// The AI summaries of each chat: the latest one (one per chat) and the history of every summary made.
// The service locator hands it out under this interface.
//
// Nothing is caught here: a database failure ends the operation with sqlite::Error, and a failed write
// leaves both tables as they were.

#include <qcoro/qcorotask.h>

#include <QList>
#include <QString>
#include <optional>

namespace zt {

// The latest summary of a chat.
struct SummaryRecord {
    QString chatId;
    QString summary;
    qint64 messageCountAtGeneration = 0;
    qint64 lastMessageTimestampMs = 0;  // creation time of the newest message covered, ms since 1970
    qint64 generatedAtMs = 0;
    QString provider;  // "apple", "gemini_nano", "venice" or "unknown"
    std::optional<QString> previousSummary;

    bool operator==(const SummaryRecord&) const = default;
};

// One entry of a chat's summary history.
struct SummaryHistoryRecord {
    qint64 id = 0;  // the entry's id; writers pass 0 and the store assigns one
    QString chatId;
    QString summary;
    QString provider;
    qint64 generatedAtMs = 0;
    qint64 messageCountAtGeneration = 0;

    bool operator==(const SummaryHistoryRecord&) const = default;
};

class SummaryStore {
public:
    virtual ~SummaryStore();

    virtual QCoro::Task<std::optional<SummaryRecord>> latest(QString chatId) = 0;
    // Replaces the chat's latest summary.
    virtual QCoro::Task<void> saveLatest(SummaryRecord record) = 0;
    // Adds a history entry under a new id (ids are never reused).
    virtual QCoro::Task<void> addToHistory(SummaryHistoryRecord record) = 0;
    // The chat's history, newest first by generation time.
    virtual QCoro::Task<QList<SummaryHistoryRecord>> history(QString chatId) = 0;
    // The chat's history entries; its latest summary stays.
    virtual QCoro::Task<void> deleteHistory(QString chatId) = 0;
    // One entry; an unknown id changes nothing.
    virtual QCoro::Task<void> deleteHistoryEntry(qint64 id) = 0;
    virtual QCoro::Task<void> clearAll() = 0;
};

}  // namespace zt
