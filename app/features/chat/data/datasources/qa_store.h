#pragma once
// The AI question-and-answer conversation about each chat, stored whole and handed back in time order.
// The service locator hands it out under this interface.
//
// Nothing is caught here: a database failure ends the operation with sqlite::Error, and a failed write
// leaves the chat's previous rows.

#include <qcoro/qcorotask.h>

#include <QList>
#include <QString>

#include "core/services/ai/qa_record.h"

namespace zt {

class QaStore {
public:
    virtual ~QaStore();

    // The chat's records by time, oldest first (equal times in the order last stored).
    virtual QCoro::Task<QList<QaRecord>> load(QString chatId) = 0;
    // Replaces the chat's conversation in one transaction.
    virtual QCoro::Task<void> replace(QString chatId, QList<QaRecord> records) = 0;
    virtual QCoro::Task<void> clear(QString chatId) = 0;
    virtual QCoro::Task<void> clearAll() = 0;
};

}  // namespace zt
