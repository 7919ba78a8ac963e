#pragma once
// Trims the folders of the two picture caches to a byte budget once per start. The caches limit their
// entries by count and age but not by size, so this deletes the files modified longest ago until each
// folder is within its budget (at most the budget: a folder of exactly the budget stays). It works on the
// folders directly, not through the cache managers.
//
// The listing and deletions run on a worker thread, one folder after the other, so a large folder does
// not hold up start-up. Nothing reaches the caller: failures go to the debug log.

#include <qcoro/qcorotask.h>

#include <QList>
#include <QString>

#include "core/storage/app_directories.h"

namespace zt {

class CacheMaintenanceService {
public:
    struct Budget {
        QString cacheKey;  // the folder's name under the temporary folder
        qint64 maxBytes = 0;

        bool operator==(const Budget&) const = default;
    };

    // What one folder's sweep did.
    struct SweepResult {
        int evictedFiles = 0;
        qint64 evictedBytes = 0;
        qint64 remainingBytes = 0;

        bool operator==(const SweepResult&) const = default;
    };

    // "libCachedImageData" 250 MiB, then "zantuGifCache" 60 MiB.
    static QList<Budget> defaultBudgets();

    // The user's folders and the fixed budgets.
    CacheMaintenanceService();
    CacheMaintenanceService(AppDirectories directories, QList<Budget> budgets);

    // One sweep of every folder, in the budgets' order.
    QCoro::Task<void> sweep();

    // The sweep of one folder, synchronous (the worker's part). A missing or empty folder gives zeros.
    // Only plain files directly in the folder count: subfolders and links are neither counted nor deleted.
    static SweepResult sweepFolder(const QString& folder, const QString& cacheKey, qint64 budget);

    // Bytes as mebibytes with one decimal.
    static QString mb(qint64 bytes);

private:
    AppDirectories directories_;
    QList<Budget> budgets_;
};

}  // namespace zt
