/*
 * Creates the tables of the local cache and keeps their layout in step with this code.
 * `ensureLayout` drops every table when the stored version differs; when it matches, it compares
 * each known table with a fresh in-memory copy of the schema and drops those that differ. It then
 * creates whatever is missing and stamps the version. Rows in a dropped table are lost, not
 * converted. The name lists give callers fixed sets of tables, and `emptyChatCollections` clears
 * one of them.
 */
#include "core/storage/cache_schema.h"

#include "libs/sqlite/database.h"

namespace zt::cache_schema {

namespace {

// Times are whole milliseconds since 1970. Columns that a row always has are NOT NULL with the value a
// missing property reads back as; optional ones are NULL when absent.
constexpr const char* kCreateTables = R"sql(
CREATE TABLE IF NOT EXISTS CachedMessage(
  id INTEGER PRIMARY KEY,
  messageId TEXT NOT NULL,
  chatId TEXT NOT NULL,
  userId TEXT NOT NULL DEFAULT '',
  content TEXT NOT NULL DEFAULT '',
  messageType TEXT NOT NULL DEFAULT 'ic',
  createdAt INTEGER NOT NULL DEFAULT 0,
  updatedAt INTEGER,
  edited INTEGER NOT NULL DEFAULT 0,
  deleted INTEGER NOT NULL DEFAULT 0,
  status TEXT NOT NULL DEFAULT 'sent',
  characterId TEXT,
  isReadByMe INTEGER NOT NULL DEFAULT 0,
  attachmentsJson TEXT,
  replyToMessageId TEXT,
  triggeredBy TEXT,
  senderUsername TEXT,
  diceRollJson TEXT,
  reactionsJson TEXT,
  mentionsJson TEXT,
  chatEventJson TEXT,
  gameJson TEXT,
  coinFlipJson TEXT,
  safetyWarningJson TEXT,
  UNIQUE(messageId, chatId));
CREATE INDEX IF NOT EXISTS CachedMessage_chatId_createdAt ON CachedMessage(chatId, createdAt);

CREATE TABLE IF NOT EXISTS CachedReadReceipt(
  id INTEGER PRIMARY KEY,
  chatId TEXT NOT NULL DEFAULT '',
  userId TEXT NOT NULL DEFAULT '',
  timestamp INTEGER NOT NULL DEFAULT -9223372036854775808,
  UNIQUE(chatId, userId));

CREATE TABLE IF NOT EXISTS CachedChat(
  id INTEGER PRIMARY KEY,
  chatId TEXT NOT NULL UNIQUE,
  title TEXT NOT NULL DEFAULT '',
  description TEXT,
  ownerId TEXT NOT NULL DEFAULT '',
  ownerName TEXT NOT NULL DEFAULT '',
  createdAtMs INTEGER NOT NULL DEFAULT 0,
  updatedAtMs INTEGER NOT NULL DEFAULT 0,
  messageCount INTEGER NOT NULL DEFAULT 0,
  lastMessage TEXT,
  lastMessageAtMs INTEGER,
  thumbnail TEXT,
  backgroundImages TEXT NOT NULL DEFAULT '[]',
  selectedBackgroundIndex INTEGER NOT NULL DEFAULT 0,
  allowAiCharacters INTEGER NOT NULL DEFAULT 0,
  autoAiResponses INTEGER NOT NULL DEFAULT 0,
  isPublic INTEGER NOT NULL DEFAULT 0,
  discoverable INTEGER NOT NULL DEFAULT 0,
  maxParticipants INTEGER NOT NULL DEFAULT 5,
  language TEXT,
  genre TEXT,
  mature INTEGER NOT NULL DEFAULT 0,
  tagline TEXT,
  nameplate TEXT,
  narratorOwnerOnly INTEGER NOT NULL DEFAULT 0,
  boostExpiresAtMs INTEGER,
  boostCount INTEGER NOT NULL DEFAULT 0,
  startedFromJson TEXT,
  channelsJson TEXT,
  cachedAtMs INTEGER NOT NULL DEFAULT 0,
  kind TEXT NOT NULL DEFAULT 'group',
  directJson TEXT,
  unread INTEGER NOT NULL DEFAULT 0,
  mutedUntilMs INTEGER,
  pinnedAtMs INTEGER,
  archivedAtMs INTEGER);

CREATE TABLE IF NOT EXISTS CachedChatParticipant(
  id INTEGER PRIMARY KEY,
  chatId TEXT NOT NULL DEFAULT '',
  userId TEXT NOT NULL DEFAULT '',
  username TEXT NOT NULL DEFAULT '',
  role TEXT NOT NULL DEFAULT '',
  joinedAt INTEGER NOT NULL DEFAULT -9223372036854775808,
  profilePicture TEXT,
  aiContext TEXT,
  isActive INTEGER NOT NULL DEFAULT 1);
CREATE INDEX IF NOT EXISTS CachedChatParticipant_chatId ON CachedChatParticipant(chatId);
CREATE INDEX IF NOT EXISTS CachedChatParticipant_userId ON CachedChatParticipant(userId);

CREATE TABLE IF NOT EXISTS CachedChatCharacter(
  id INTEGER PRIMARY KEY,
  chatId TEXT NOT NULL DEFAULT '',
  characterId TEXT NOT NULL DEFAULT '',
  ownerId TEXT NOT NULL DEFAULT '',
  isPublic INTEGER NOT NULL DEFAULT 0,
  addedAtMs INTEGER NOT NULL DEFAULT 0,
  isAi INTEGER NOT NULL DEFAULT 0,
  aiPrompt TEXT);
CREATE INDEX IF NOT EXISTS CachedChatCharacter_chatId ON CachedChatCharacter(chatId);

CREATE TABLE IF NOT EXISTS CachedChatSummary(
  id INTEGER PRIMARY KEY,
  chatId TEXT NOT NULL UNIQUE,
  summary TEXT NOT NULL DEFAULT '',
  messageCountAtGeneration INTEGER NOT NULL DEFAULT -9223372036854775808,
  lastMessageTimestampMs INTEGER NOT NULL DEFAULT -9223372036854775808,
  generatedAtMs INTEGER NOT NULL DEFAULT -9223372036854775808,
  provider TEXT NOT NULL DEFAULT '',
  previousSummary TEXT);

CREATE TABLE IF NOT EXISTS CachedSummaryHistory(
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  chatId TEXT NOT NULL DEFAULT '',
  summary TEXT NOT NULL DEFAULT '',
  provider TEXT NOT NULL DEFAULT '',
  generatedAtMs INTEGER NOT NULL DEFAULT -9223372036854775808,
  messageCountAtGeneration INTEGER NOT NULL DEFAULT -9223372036854775808);
CREATE INDEX IF NOT EXISTS CachedSummaryHistory_chatId ON CachedSummaryHistory(chatId);
CREATE INDEX IF NOT EXISTS CachedSummaryHistory_generatedAtMs ON CachedSummaryHistory(generatedAtMs);

CREATE TABLE IF NOT EXISTS CachedAiQaMessage(
  id INTEGER PRIMARY KEY,
  chatId TEXT NOT NULL DEFAULT '',
  role TEXT NOT NULL DEFAULT '',
  content TEXT NOT NULL DEFAULT '',
  timestampMs INTEGER NOT NULL DEFAULT -9223372036854775808);
CREATE INDEX IF NOT EXISTS CachedAiQaMessage_chatId ON CachedAiQaMessage(chatId);
)sql";

// Names starting with sqlite_ belong to SQLite, such as sqlite_sequence, which the AUTOINCREMENT
// in the schema brings with it; SQLite refuses to drop that table. The names are read into a list
// first because a DROP TABLE fails while a SELECT is still running.
QStringList userTables(sqlite::Database& db) {
    QStringList names;
    auto q = db.prepare("SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite_%'");
    while (q.next()) {
        names << q.text(0);
    }
    return names;
}

// What decides whether the stores can use a table: every column with its type, not-null flag,
// default and key position, and the columns of every unique index (the upserts depend on those).
QStringList shapeOf(sqlite::Database& db, const QString& table) {
    // Stays empty when the table does not exist, and `ensureLayout` relies on that.
    QStringList shape;
    {
        auto q = db.prepare(R"sql(SELECT name, type, "notnull", ifnull(dflt_value, '<none>'), pk
                                  FROM pragma_table_info(?1) ORDER BY cid)sql");
        q.bind(1, table);
        while (q.next()) {
            shape << q.text(0) + u' ' + q.text(1) + u' ' + q.text(2) + u' ' + q.text(3) + u' ' + q.text(4);
        }
    }
    QStringList unique;
    // Gives one row per unique index with its columns joined, so CachedReadReceipt yields "unique
    // chatId,userId". Index names and plain indexes are not compared.
    auto indexes = db.prepare(R"sql(SELECT group_concat(ii.name, ',') FROM pragma_index_list(?1) AS il,
                                     pragma_index_info(il.name) AS ii
                                     WHERE il."unique" = 1 GROUP BY il.name)sql");
    indexes.bind(1, table);
    while (indexes.next()) {
        unique << QStringLiteral("unique ") + indexes.text(0);
    }
    // The query sets no order, so the lines are sorted to make equal sets compare equal.
    unique.sort();
    return shape + unique;
}

QString quoted(const QString& identifier) {
    QString escaped = identifier;
    // A quote inside the name is doubled, so a"b becomes "a""b". Names read from the file can
    // contain one.
    escaped.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + escaped + QLatin1Char('"');
}

}  // namespace

QStringList tableNames() {
    return {kMessages,       kReadReceipts, kChats,          kParticipants,
            kChatCharacters, kSummaries,    kSummaryHistory, kQaMessages};
}

// Every table of `tableNames` except `kChats`.
QStringList chatScopedTables() {
    return {kMessages,       kParticipants, kReadReceipts,  kSummaries,
            kSummaryHistory, kQaMessages,   kChatCharacters};
}

// Leaves out `kSummaryHistory` and `kQaMessages`, so their rows survive `emptyChatCollections`.
QStringList chatCollections() {
    return {kMessages, kParticipants, kChats, kReadReceipts, kSummaries, kChatCharacters};
}

// Checking, dropping, creating and stamping share one transaction, so the new version is not
// committed apart from the tables it stands for.
LayoutOutcome ensureLayout(sqlite::Database& db) {
    return sqlite::inTransaction(db, [&] {
        const int version = db.userVersion();
        const QStringList existing = userTables(db);
        LayoutOutcome outcome = LayoutOutcome::kept;
        if (version != kLayoutVersion) {
            // The version alone cannot tell a new file from an old one; the presence of tables
            // does. A mismatch without tables is `created`, with tables `rebuilt`.
            outcome = existing.isEmpty() ? LayoutOutcome::created : LayoutOutcome::rebuilt;
            // A layout this build does not know (an older one, or a newer one left by a later build) is
            // never read: its tables go, whatever they are named.
            for (const QString& table : existing) {
                db.execute(QString("DROP TABLE IF EXISTS " + quoted(table)).toStdString());
            }
        }
        if (outcome == LayoutOutcome::kept) {
            // Before the tables are made: an index of the schema on a column a table lacks would fail.
            const auto expected = sqlite::Database::openInMemory();
            // The same script builds the reference, so the comparison follows edits to the schema
            // without a second description of the tables.
            expected->execute(kCreateTables);
            for (const QString& table : tableNames()) {
                const QStringList shape = shapeOf(db, table);
                // A missing table has an empty shape and is no mismatch: it is made below and the
                // outcome stays `kept`. A table that lacks a column is dropped by itself, and the
                // others keep their rows.
                if (!shape.isEmpty() && shape != shapeOf(*expected, table)) {
                    db.execute(QString("DROP TABLE " + quoted(table)).toStdString());
                    outcome = LayoutOutcome::repaired;
                }
            }
        }
        // Runs for every outcome. IF NOT EXISTS skips a table or index that is present, so on a
        // kept layout this only fills in what is missing, such as a plain index.
        db.execute(kCreateTables);
        db.setUserVersion(kLayoutVersion);
        return outcome;
    });
}

// Deletes rows but keeps the tables. The names are fixed constants and need no quoting, unlike
// those read from the database.
void emptyChatCollections(sqlite::Database& db) {
    sqlite::inTransaction(db, [&] {
        for (const QString& table : chatCollections()) {
            db.execute(QString("DELETE FROM " + table).toStdString());
        }
    });
}

}  // namespace zt::cache_schema
