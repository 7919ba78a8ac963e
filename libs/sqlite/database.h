#pragma once
// A small wrapper over one SQLite connection: prepared statements only (see statement.h), write
// transactions that roll back as a whole, WAL journaling, the `user_version` layout number and a cheap
// integrity check. Free of application knowledge.
//
// The connection is used by one thread at a time (it may be opened on one and then handed to another);
// SQLite's own mutexes are switched off.
// Every failure throws Error with SQLite's result code, so callers can tell a corrupt file
// (isCorruption()) from a busy or full one.
//
// Files: open() creates the folder and the database file with owner-only permissions when asked
// (OpenOptions::ownerOnly); the -wal and -shm files SQLite adds take the database file's permissions.

#include <QString>
#include <QtGlobal>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>

#include "libs/sqlite/statement.h"

struct sqlite3;
struct sqlite3_stmt;

namespace zt::sqlite {

// A failure reported by SQLite. what() is SQLite's message, which names tables and columns but never
// carries bound values.
class Error : public std::runtime_error {
public:
    Error(int code, int extendedCode, const QString& message);

    // The primary result code (SQLITE_BUSY, SQLITE_CORRUPT, ...) and the extended one.
    int code() const { return code_; }
    int extendedCode() const { return extendedCode_; }
    // The file is damaged or is not a database at all.
    bool isCorruption() const;

private:
    int code_;
    int extendedCode_;
};

struct OpenOptions {
    // How long a statement waits for a lock another connection holds before failing with SQLITE_BUSY.
    int busyTimeoutMs = 5000;
    // WAL journaling with synchronous=NORMAL: a crash of the operating system may lose the last
    // committed transaction, never the file. A file the open creates has its switch to WAL and its
    // first write transaction committed without flushes: a crash may leave it empty again.
    bool wal = true;
    // The largest size the file may grow to; 0 leaves SQLite's own limit. A write beyond it fails
    // with SQLITE_FULL.
    qint64 maxSizeBytes = 0;
    // Folder 0700, files 0600.
    bool ownerOnly = true;
};

class Database {
public:
    // Opens (creating when missing) the database at `path`, applies the options and reads the schema
    // once, so that a file that is not a database fails here with an Error whose isCorruption() is true.
    static std::unique_ptr<Database> open(const QString& path, const OpenOptions& options = {});
    // A private database in memory (gone when closed).
    static std::unique_ptr<Database> openInMemory();

    ~Database();
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    // A prepared statement for `sql`, taken from the statement cache (prepared on first use). The same
    // text may be prepared again while an earlier statement of it is still in use; that one is then a
    // fresh statement of its own.
    Statement prepare(std::string_view sql);
    // Runs one or more statements without parameters: schema and pragmas, never values from outside.
    void execute(std::string_view sql);

    int userVersion();
    void setUserVersion(int version);

    qint64 lastInsertRowId() const;
    // Rows changed by the last finished INSERT, UPDATE or DELETE.
    int changes() const;
    bool inTransaction() const;

    // "" for an in-memory database.
    const QString& path() const { return path_; }
    // What it was opened with.
    const OpenOptions& options() const { return options_; }
    // Counts the files put in place of a damaged one (replaceFile), so that other connections to the
    // path can tell that theirs is gone.
    int fileGeneration() const { return fileGeneration_; }

    // SQLite's quick_check of the whole file, or of one table and its indexes (a name the code fixes):
    // "" when sound, else the first problem it reports. The whole-file check reads every page.
    QString quickCheck(const char* table = nullptr);
    // Rewrites the file (VACUUM) when it is at least `factor` times as large as its data needs.
    // Returns whether it did.
    bool compactIfSparse(double factor);

    sqlite3* handle() const { return db_; }

    // Called with every failure that says the file is damaged (Error::isCorruption), from inside the
    // operation that met it, just before that operation throws. The handler must not use the database
    // there and then; it may arrange a replaceFile for later.
    void setCorruptionHandler(std::function<void(const Error&)> handler) {
        onCorruption_ = std::move(handler);
    }

    // Closes the file, moves it aside (moveAside with `suffix`) and opens a new, empty file in its place
    // with the options it was opened with, on this same object, so everything holding it goes on with
    // the new file. False, changing nothing, while a statement of it is in use (try again later) or for
    // a database in memory. When the move or the new file fails, the object goes on in memory and
    // this throws Error.
    bool replaceFile(const QString& suffix);

private:
    friend class Statement;
    explicit Database(sqlite3* db, QString path, OpenOptions options);
    static sqlite3* openHandle(const QString& path, const OpenOptions& options);
    void release(sqlite3_stmt* stmt);
    void configure(const OpenOptions& options);
    // A new file's first write is committed without flushes; the statement after it restores NORMAL.
    void endSyncDeferral();
    // Hands a corruption to the handler; returns the error for the caller to throw.
    const Error& noticed(const Error& error);

    struct CachedStatement {
        sqlite3_stmt* stmt = nullptr;
        bool inUse = false;
    };

    sqlite3* db_;
    QString path_;
    OpenOptions options_;
    std::function<void(const Error&)> onCorruption_;
    std::unordered_map<std::string, CachedStatement> cache_;
    std::unordered_map<sqlite3_stmt*, std::string> cachedText_;
    int savepointDepth_ = 0;
    int fileGeneration_ = 0;
    bool syncDeferred_ = false;
    bool firstCommitDone_ = false;

    friend class Transaction;
};

// A write transaction: BEGIN IMMEDIATE, or a savepoint when one is already running. Rolls back on
// destruction unless commit() was called, so an exception anywhere inside undoes every write of it.
class Transaction {
public:
    explicit Transaction(Database& db);
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;

    void commit();

private:
    Database& db_;
    std::string savepoint_;  // empty for the outermost transaction
    bool done_ = false;
};

// Runs `work` inside one write transaction and commits it; any exception rolls everything back and
// propagates.
template <typename Work>
auto inTransaction(Database& db, Work&& work) {
    Transaction transaction(db);
    if constexpr (std::is_void_v<decltype(work())>) {
        work();
        transaction.commit();
    } else {
        auto result = work();
        transaction.commit();
        return result;
    }
}

// Renames the database file and its -wal, -shm and -journal companions to "<path><suffix>" (each companion
// keeps its own ending after the suffix). True when nothing is left under the old main name (a missing
// file counts as moved). Never overwrites: an existing target fails the move.
bool moveAside(const QString& path, const QString& suffix);

}  // namespace zt::sqlite
