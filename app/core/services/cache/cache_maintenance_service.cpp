/*
 * Keeps each cache folder within its byte budget by deleting the files with the oldest
 * modification times. sweep() walks the budgets in order, hands each folder to a worker thread and
 * waits for it before starting the next. sweepFolder() does the listing, sorting and deleting; it
 * is static and gets copies of its inputs, so the worker never touches the service object. Its
 * result serves direct callers, as sweep() discards it.
 */
#include "core/services/cache/cache_maintenance_service.h"

#include <qcoro/qcorofuture.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtConcurrent/QtConcurrentRun>
#include <algorithm>

#include "core/images/app_image_cache.h"
#include "core/services/gif_cache_manager.h"
#include "core/storage/cache_log.h"

namespace zt {

namespace {

// A snapshot taken while listing. Sorting needs no further disk access, and the size subtracted
// after a deletion is the same one that was added to the total.
struct CacheFile {
    QString path;
    qint64 size = 0;
    QDateTime modified;
};

}  // namespace

QList<CacheMaintenanceService::Budget> CacheMaintenanceService::defaultBudgets() {
    return {{QString(AppImageCache::kCacheKey), 262'144'000},
            {QString(GifCacheManager::kCacheKey), 62'914'560}};
}

CacheMaintenanceService::CacheMaintenanceService()
    : CacheMaintenanceService(AppDirectories::system(), defaultBudgets()) {}

CacheMaintenanceService::CacheMaintenanceService(AppDirectories directories, QList<Budget> budgets)
    : directories_(std::move(directories)), budgets_(std::move(budgets)) {}

QString CacheMaintenanceService::mb(qint64 bytes) {
    // The cast comes before the divisions so that the fraction survives: 1'572'864 bytes give
    // "1.5".
    return QString::number(static_cast<double>(bytes) / 1024.0 / 1024.0, 'f', 1);
}

CacheMaintenanceService::SweepResult CacheMaintenanceService::sweepFolder(const QString& folder,
                                                                          const QString& cacheKey,
                                                                          qint64 budget) {
    SweepResult result;
    const QDir dir(folder);
    if (!dir.exists()) {
        return result;
    }
    if (!dir.isReadable()) {
        qCDebug(lcCache).noquote() << "[CacheMaintenance] could not list " + folder + ": not readable";
        return result;
    }
    QList<CacheFile> files;
    const QFileInfoList entries =
        dir.entryInfoList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoSymLinks);
    for (const QFileInfo& entry : entries) {
        // QDir::System also lists FIFOs, sockets and device files on Unix; isFile() drops them, so
        // they are neither counted nor deleted.
        if (entry.isSymLink() || !entry.isFile() || entry.fileName().isEmpty()) {
            continue;
        }
        files.append(CacheFile{entry.absoluteFilePath(), entry.size(), entry.lastModified()});
    }
    if (files.isEmpty()) {
        return result;
    }
    // Oldest first; files with equal times stay in the order of the listing.
    std::stable_sort(files.begin(), files.end(),
                     [](const CacheFile& a, const CacheFile& b) { return a.modified < b.modified; });
    qint64 total = 0;
    for (const CacheFile& f : files) {
        total += f.size;
    }
    for (const CacheFile& f : files) {
        // Tested before each deletion, so a folder exactly at its budget loses nothing. Four files
        // of 100 bytes with a budget of 250 go from 400 to 300 to 200, and the two newest stay.
        if (total <= budget) {
            break;
        }
        if (!QFile::remove(f.path)) {
            continue;  // held open or protected: the next-oldest goes instead
        }
        // Reached only after a successful deletion. A file that could not be removed still counts,
        // so remainingBytes can end above the budget.
        total -= f.size;
        ++result.evictedFiles;
        result.evictedBytes += f.size;
    }
    result.remainingBytes = total;
    if (result.evictedFiles > 0) {
        // The orphan figures are fixed text: nothing here looks for orphans, and files go only
        // because of the budget.
        qCDebug(lcCache).noquote() << "[CacheMaintenance] " + cacheKey +
                                          ": removed 0 orphans (0.0 MB) + evicted " +
                                          QString::number(result.evictedFiles) + " over-budget/stale (" +
                                          mb(result.evictedBytes) + " MB); now " + mb(total) + " MB / " +
                                          mb(budget) + " MB budget";
    }
    return result;
}

QCoro::Task<void> CacheMaintenanceService::sweep() {
    const QString temporary = directories_.temporary;
    // An empty base would turn the folder path into "/" plus the cache key, at the root of the
    // file system.
    if (temporary.isEmpty()) {
        qCDebug(lcCache) << "[CacheMaintenance] sweep failed: no cache folder";
        co_return;
    }
    // Copies: the sweep may outlive nothing of this object's state after this point.
    const QList<Budget> budgets = budgets_;
    for (const Budget& budget : budgets) {
        const QString folder = temporary + QLatin1Char('/') + budget.cacheKey;
        const QString key = budget.cacheKey;
        const qint64 maxBytes = budget.maxBytes;
        // A named future: GCC 12 mishandles temporaries with captures inside a co_await expression.
        QFuture<SweepResult> done =
            QtConcurrent::run([folder, key, maxBytes] { return sweepFolder(folder, key, maxBytes); });
        // Waiting inside the loop keeps the sweeps one after the other without blocking the
        // calling thread.
        co_await done;
    }
}

}  // namespace zt
