#pragma once
// Opening the local cache: one SQLite database per installation ("default.sqlite" in the application
// support folder) with the eight cached tables, and the seven stores built on it, handed out together as
// one LocalStores bundle. The bundle and its stores live for the rest of the process; the database is
// never closed by the client. At sign-out the stores are emptied through their own operations
// (clearUserDataCaches), the database stays open and the schema version is left alone.
//
// Two versions guard what is read:
//  - the file's `user_version` numbers the table layout (cache_schema.h); a file of any other layout,
//    older or newer, has its tables dropped and recreated, and a table whose columns differ from this
//    build's is recreated even under the right number;
//  - the preference "isar_cache_schema_version" says what the rows mean; any value other than 8 (none,
//    older, or a newer one left by another build) empties the six chat tables once and stores 8. The
//    question-and-answer and summary-history tables keep their rows.
// Whatever empties the message rows also forgets the per-chat sync markers, so history is fetched again
// instead of showing gaps.
//
// Start-up never stops for the database: a file that is damaged (every page is checked at open) or is
// not a database is moved aside (kept as "<file>.corrupt-<time>") and a fresh one is made; a file that
// cannot be opened at all (no permission, locked) is left untouched and this run works on a database in
// memory. Either is logged as a warning and described in LocalStores::report. Damage that a read or write
// meets later in the run is handled the same way on the next turn (the same database object then works
// on the fresh file, and the sync markers are forgotten); it is logged, not reported.

#include <qcoro/qcorotask.h>

#include <QString>
#include <QStringView>
#include <memory>

#include "core/services/cache/sqlite_chat_local_cleanup_service.h"
#include "core/storage/app_directories.h"
#include "core/storage/cache_schema.h"
#include "features/chat/data/datasources/sqlite_chat_cache_data_source.h"
#include "features/chat/data/datasources/sqlite_chat_character_store.h"
#include "features/chat/data/datasources/sqlite_chat_participant_cache_data_source.h"
#include "features/chat/data/datasources/sqlite_message_cache_data_source.h"
#include "features/chat/data/datasources/sqlite_qa_store.h"
#include "features/chat/data/datasources/sqlite_summary_store.h"

namespace zt::prefs {
class Preferences;
}
namespace zt::async {
class Clock;
}
namespace zt::image_cache {
class CacheManager;
}

namespace zt {

inline constexpr int kCacheSchemaVersion = 8;
inline constexpr QStringView kCacheSchemaVersionKey = u"isar_cache_schema_version";
inline constexpr QStringView kDatabaseFileName = u"default.sqlite";
// The file may not grow beyond this; writes past it fail (and are logged) instead of filling the disk.
inline constexpr qint64 kDatabaseMaxBytes = 1024LL * 1024 * 1024;

// How the database came to be open.
struct StoreOpenReport {
    enum class Outcome {
        opened,     // the file as it was
        recreated,  // the file was unreadable: kept aside, a fresh one made
        inMemory,   // the file could not be opened: this run keeps its cache in memory
    };
    Outcome outcome = Outcome::opened;
    QString problem;         // SQLite's description of what failed; "" when opened
    QString movedAsidePath;  // where the unreadable file was kept (recreated only)
    cache_schema::LayoutOutcome layout = cache_schema::LayoutOutcome::kept;
    bool chatDataReset = false;  // the six chat tables were emptied for the schema version

    bool operator==(const StoreOpenReport&) const = default;
};

// The bundle of stores; all share one database, which the bundle keeps alive.
struct LocalStores {
    std::shared_ptr<SqliteChatCacheDataSource> chatCache;
    std::shared_ptr<SqliteMessageCacheDataSource> messageCache;
    std::shared_ptr<SqliteChatParticipantCacheDataSource> participantCache;
    std::shared_ptr<SqliteChatLocalCleanupService> cleanup;
    std::shared_ptr<SqliteSummaryStore> summaryStore;
    std::shared_ptr<SqliteQaStore> qaStore;
    std::shared_ptr<SqliteChatCharacterStore> characterStore;
    std::shared_ptr<sqlite::Database> database;
    std::shared_ptr<sqlite::WriteQueue> writes;  // the chat and message caches' writer
    StoreOpenReport report;
};

// Where the database lives: the application support folder.
QCoro::Task<QString> sqliteDirectory();

// What openStores would take from the platform; tests give their own.
struct StoreOptions {
    QString directory;                            // "" for sqliteDirectory()
    image_cache::CacheManager* images = nullptr;  // nullptr for AppImageCache::manager()
    async::Clock* clock = nullptr;                // nullptr for the default clock
};

// Opens the database, settles both versions, loads the chat list into memory and builds the stores.
// `preferences` must outlive the stores (the message cache keeps its markers there). Does not fail
// for database trouble (see the file comment).
QCoro::Task<LocalStores> openStores(prefs::Preferences& preferences);
QCoro::Task<LocalStores> openStores(prefs::Preferences& preferences, StoreOptions options);

// Sign-out: empties the message cache (and its markers), the participant cache, the summary store, the
// question-and-answer store and the chat character store, in that order. Every step runs even when an
// earlier one fails (each failure is logged), so one broken table cannot keep the signed-out user's data
// in the others. True when every step succeeded.
QCoro::Task<bool> clearUserDataCaches(LocalStores stores);

}  // namespace zt
