#include "core/storage/local_stores.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>
#include <qcoro/qcorofuture.h>

#include "core/images/app_image_cache.h"
#include "core/storage/cache_log.h"
#include "features/chat/data/datasources/sync_markers.h"
#include "libs/async/clock.h"
#include "libs/prefs/preferences.h"
#include "libs/sqlite/database.h"
#include "libs/sqlite/write_queue.h"

namespace zt {

namespace {

using Outcome = StoreOpenReport::Outcome;

sqlite::OpenOptions openOptions() {
    sqlite::OpenOptions options;
    options.busyTimeoutMs = 5000;
    options.wal = true;
    options.maxSizeBytes = kDatabaseMaxBytes;
    options.ownerOnly = true;
    return options;
}

QString asideSuffix(async::Clock& clock) {
    return QStringLiteral(".corrupt-") + clock.now().toString(u"yyyyMMdd-HHmmss-zzz");
}

// Opens the file, checks it and settles its table layout; throws sqlite::Error.
//
// Every page is checked, whether or not the last run ended cleanly (reading the whole file costs about
// 50 ms per 100,000 messages): damage in a table that start-up does not read would otherwise make
// that table read and store nothing on every start.
std::unique_ptr<sqlite::Database> openChecked(const QString& path, cache_schema::LayoutOutcome& layout) {
    auto db = sqlite::Database::open(path, openOptions());
    const QString problem = db->quickCheck();
    if (!problem.isEmpty()) {
        throw sqlite::Error(11 /* SQLITE_CORRUPT */, 11, problem);
    }
    layout = cache_schema::ensureLayout(*db);
    return db;
}

std::unique_ptr<sqlite::Database> openDatabase(const QString& path, async::Clock& clock,
                                               StoreOpenReport& report) {
    try {
        return openChecked(path, report.layout);
    } catch (const sqlite::Error& e) {
        report.problem = QString::fromUtf8(e.what());
        if (e.isCorruption()) {
            const QString suffix = asideSuffix(clock);
            if (sqlite::moveAside(path, suffix)) {
                report.movedAsidePath = path + suffix;
                try {
                    auto db = openChecked(path, report.layout);
                    report.outcome = Outcome::recreated;
                    qCWarning(lcCache).noquote() << "The local cache was unreadable (" + report.problem +
                                                        "); it was kept as " + report.movedAsidePath +
                                                        " and a new one was made";
                    return db;
                } catch (const sqlite::Error& again) {
                    report.problem += QStringLiteral("; then: ") + QString::fromUtf8(again.what());
                }
            }
        }
    }
    // The file stays as it is for a later run; this one keeps its cache in memory.
    auto db = sqlite::Database::openInMemory();
    report.layout = cache_schema::ensureLayout(*db);
    report.outcome = Outcome::inMemory;
    qCWarning(lcCache).noquote() << "The local cache could not be opened (" + report.problem +
                                        "); this run keeps it in memory";
    return db;
}

// A read or write that finds the file damaged during the run is handled like damage found at open:
// the file is kept aside and a new one takes its place, on the next turn (the statement that met the
// damage is still in use when it is reported). The stores hold the same database object throughout.
void replaceWhenDamaged(const std::shared_ptr<sqlite::Database>& database, prefs::Preferences& preferences,
                        async::Clock& clock) {
    auto scheduled = std::make_shared<bool>(false);
    const std::weak_ptr<sqlite::Database> weak = database;
    database->setCorruptionHandler([weak, scheduled, &preferences, &clock](const sqlite::Error& error) {
        if (*scheduled) {
            return;
        }
        *scheduled = true;
        qCWarning(lcCache).noquote() << "The local cache turned out damaged (" +
                                            QString::fromUtf8(error.what()) + "); it is replaced";
        QTimer::singleShot(0, [weak, scheduled, &preferences, &clock] {
            *scheduled = false;
            const std::shared_ptr<sqlite::Database> db = weak.lock();
            if (!db) {
                return;
            }
            const QString path = db->path();
            const QString suffix = asideSuffix(clock);
            try {
                if (!db->replaceFile(suffix)) {
                    return;  // in memory already, or a statement in use: the next report tries again
                }
                cache_schema::ensureLayout(*db);
                qCWarning(lcCache).noquote()
                    << "The damaged local cache was kept as " + path + suffix + " and a new one was made";
            } catch (const sqlite::Error& e) {
                qCWarning(lcCache).noquote() << "Replacing the damaged local cache failed (" +
                                                    QString::fromUtf8(e.what()) +
                                                    "); this run keeps it in memory";
                try {
                    cache_schema::ensureLayout(*db);
                } catch (const sqlite::Error&) {
                }
            }
            // The history the markers described is gone with the file.
            sync_markers::forgetAll(preferences);
        });
    });
}

}  // namespace

QCoro::Task<QString> sqliteDirectory() {
    co_return AppDirectories::system().applicationSupport;
}

QCoro::Task<LocalStores> openStores(prefs::Preferences& preferences) {
    const StoreOptions defaults;
    co_return co_await openStores(preferences, defaults);
}

QCoro::Task<LocalStores> openStores(prefs::Preferences& preferences, StoreOptions options) {
    QString directory = options.directory;
    if (directory.isEmpty()) {
        directory = co_await sqliteDirectory();
    }
    async::Clock& clock = options.clock ? *options.clock : async::defaultClock();
    image_cache::CacheManager& images = options.images ? *options.images : AppImageCache::manager();

    LocalStores stores;
    // The file is opened, checked and given its tables on a worker thread (a first run creates it,
    // with its flushes to the disk): the UI thread meanwhile handles what runs beside the opening,
    // the keyring's answers to the account's start among them. The connection is then used on the
    // UI thread only.
    const QString path = QDir(directory).filePath(kDatabaseFileName.toString());
    struct Opened {
        std::shared_ptr<sqlite::Database> database;
        StoreOpenReport report;
    };
    async::Clock* openClock = &clock;
    QFuture<Opened> opening = QtConcurrent::run([directory, path, openClock] {
        ensurePrivateFolder(directory);
        Opened result;
        result.database = openDatabase(path, *openClock, result.report);
        return result;
    });
    Opened opened = co_await opening;
    stores.database = std::move(opened.database);
    stores.report = opened.report;
    sqlite::Database& db = *stores.database;
    if (stores.report.layout == cache_schema::LayoutOutcome::repaired) {
        qCWarning(lcCache)
            << "Tables of the local cache had another shape than this build's; they were made again";
    }

    if (stores.report.outcome == Outcome::opened) {
        try {
            db.compactIfSparse(2.0);
        } catch (const sqlite::Error& e) {
            qCDebug(lcCache) << "Compacting the local cache failed:" << e.what();
        }
    }

    const QString versionKey = kCacheSchemaVersionKey.toString();
    const qint64 stored = preferences.getInt(versionKey).value_or(0);
    bool forgetMarkers =
        stores.report.layout != cache_schema::LayoutOutcome::kept || stores.report.outcome != Outcome::opened;
    if (stored != kCacheSchemaVersion) {
        qCDebug(lcCache) << "Cache schema version" << stored << "->" << kCacheSchemaVersion
                         << ": emptying the chat tables";
        try {
            cache_schema::emptyChatCollections(db);
            stores.report.chatDataReset = true;
            forgetMarkers = true;
            preferences.setInt(versionKey, kCacheSchemaVersion);
        } catch (const sqlite::Error& e) {
            // Left at the old version: the next start tries again.
            qCWarning(lcCache) << "Emptying the chat tables for the new cache schema failed:" << e.what();
        }
    }
    if (forgetMarkers) {
        sync_markers::forgetAll(preferences);
    }

    replaceWhenDamaged(stores.database, preferences, clock);

    const std::shared_ptr<sqlite::Database>& shared = stores.database;
    // The chat list's and the messages' rows change with every message a busy account hears: they are
    // written off the UI thread, whose turns a slow disk would otherwise stop.
    stores.writes = std::make_shared<sqlite::WriteQueue>(shared);
    stores.chatCache = std::make_shared<SqliteChatCacheDataSource>(shared, clock, stores.writes);
    co_await stores.chatCache->preloadCache();
    stores.messageCache = std::make_shared<SqliteMessageCacheDataSource>(shared, preferences, stores.writes);
    stores.participantCache = std::make_shared<SqliteChatParticipantCacheDataSource>(shared);
    stores.cleanup =
        std::make_shared<SqliteChatLocalCleanupService>(shared, images, preferences, stores.writes);
    stores.summaryStore = std::make_shared<SqliteSummaryStore>(shared);
    stores.qaStore = std::make_shared<SqliteQaStore>(shared);
    stores.characterStore = std::make_shared<SqliteChatCharacterStore>(shared);
    co_return stores;
}

namespace {

template <typename Step>
QCoro::Task<bool> clearStep(Step step) {
    try {
        co_await step();
        co_return true;
    } catch (const std::exception& e) {
        qCDebug(lcCache).noquote() << QStringLiteral("\u26a0\ufe0f Error clearing user data caches: ") +
                                          QString::fromUtf8(e.what());
    }
    co_return false;
}

}  // namespace

QCoro::Task<bool> clearUserDataCaches(LocalStores stores) {
    // Named steps: a temporary callable passed to a coroutine inside co_await is not safe with GCC 12.
    const auto messages = [&] { return stores.messageCache->clearAllCaches(); };
    const auto participants = [&] { return stores.participantCache->clearAll(); };
    const auto summaries = [&] { return stores.summaryStore->clearAll(); };
    const auto answers = [&] { return stores.qaStore->clearAll(); };
    const auto characters = [&] { return stores.characterStore->clearAll(); };
    bool ok = true;
    const bool messagesCleared = co_await clearStep(messages);
    ok = ok && messagesCleared;
    const bool participantsCleared = co_await clearStep(participants);
    ok = ok && participantsCleared;
    const bool summariesCleared = co_await clearStep(summaries);
    ok = ok && summariesCleared;
    const bool answersCleared = co_await clearStep(answers);
    ok = ok && answersCleared;
    const bool charactersCleared = co_await clearStep(characters);
    ok = ok && charactersCleared;
    co_return ok;
}

}  // namespace zt
