#pragma once
// The tables of the local cache: one per cached collection, with the collection's name, its properties
// as columns and its indexes. The file's `user_version` numbers this table layout; it is independent of
// the cache schema version kept in the preferences (which says what the rows mean, see local_stores.h).

#include <QStringList>

namespace zt::sqlite {
class Database;
}

namespace zt::cache_schema {

// Raised whenever a column or index of any table changes.
inline constexpr int kLayoutVersion = 1;

inline constexpr const char* kMessages = "CachedMessage";
inline constexpr const char* kReadReceipts = "CachedReadReceipt";
inline constexpr const char* kChats = "CachedChat";
inline constexpr const char* kParticipants = "CachedChatParticipant";
inline constexpr const char* kChatCharacters = "CachedChatCharacter";
inline constexpr const char* kSummaries = "CachedChatSummary";
inline constexpr const char* kSummaryHistory = "CachedSummaryHistory";
inline constexpr const char* kQaMessages = "CachedAiQaMessage";

// All eight tables.
QStringList tableNames();
// The tables whose rows belong to one chat through their `chatId`, in the order the per-chat purges
// visit them (the chat's own CachedChat row is not among them).
QStringList chatScopedTables();
// The six tables emptied when the cache schema version changes, in that order (the question-and-answer
// and summary-history tables keep their rows).
QStringList chatCollections();

enum class LayoutOutcome {
    created,   // a fresh file got its tables
    kept,      // the file already had this layout
    rebuilt,   // the file had another layout (older or newer): every table was dropped and recreated
    repaired,  // the layout number was right but some tables had another shape: those were recreated
};

// Brings the file's tables to this build's layout, in one transaction. Throws sqlite::Error.
// The layout number alone is not trusted: each table's columns (name, type, not-null, default, key)
// and unique indexes are compared with the ones this build creates, and a table that differs is
// dropped and made again (empty: the service holds the data).
LayoutOutcome ensureLayout(sqlite::Database& db);

// Empties the six chat collections in one transaction. Throws sqlite::Error (nothing is emptied then).
void emptyChatCollections(sqlite::Database& db);

}  // namespace zt::cache_schema
