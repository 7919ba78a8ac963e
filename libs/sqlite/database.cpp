#include "libs/sqlite/database.h"

#include <sqlite3.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "libs/private_files/private_files.h"

namespace zt::sqlite {

namespace {

[[noreturn]] void fail(sqlite3* db, int rc) {
    const QString message =
        db ? QString::fromUtf8(sqlite3_errmsg(db)) : QString::fromUtf8(sqlite3_errstr(rc));
    throw Error(rc & 0xff, db ? sqlite3_extended_errcode(db) : rc, message);
}

const char* const kCompanions[] = {"-wal", "-shm", "-journal"};

// Creates the folder and an empty file with owner-only permissions before SQLite does, so that the
// file is never readable by others, not even for a moment; SQLite gives its -wal and -shm files the
// database file's permissions.
void prepareFiles(const QString& path, bool ownerOnly) {
    const QFileInfo info(path);
    const QString folder = info.absolutePath();
    const bool made = ownerOnly ? private_files::ensureFolder(folder) : QDir().mkpath(folder);
    if (!made) {
        throw Error(SQLITE_CANTOPEN, SQLITE_CANTOPEN, QStringLiteral("cannot create the folder ") + folder);
    }
    if (!ownerOnly) {
        return;
    }
    if (!info.exists()) {
        QFile file(path);
        if (file.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
            private_files::restrict(file);
            file.close();
        }
    }
    private_files::restrict(path);
    for (const char* companion : kCompanions) {
        const QString other = path + QLatin1String(companion);
        if (QFileInfo::exists(other)) {
            private_files::restrict(other);
        }
    }
}

}  // namespace

Error::Error(int code, int extendedCode, const QString& message)
    : std::runtime_error(message.toStdString()), code_(code), extendedCode_(extendedCode) {}

bool Error::isCorruption() const {
    return code_ == SQLITE_CORRUPT || code_ == SQLITE_NOTADB;
}

Database::Database(sqlite3* db, QString path, OpenOptions options)
    : db_(db), path_(std::move(path)), options_(options) {}

Database::~Database() {
    for (auto& [text, cached] : cache_) {
        sqlite3_finalize(cached.stmt);
    }
    // close_v2 defers the close until every statement still borrowed has been finalised.
    sqlite3_close_v2(db_);
}

sqlite3* Database::openHandle(const QString& path, const OpenOptions& options) {
    prepareFiles(path, options.ownerOnly);
    sqlite3* raw = nullptr;
    const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX;
    const int rc = sqlite3_open_v2(QFile::encodeName(path).constData(), &raw, flags, nullptr);
    if (rc != SQLITE_OK) {
        const Error error(
            rc & 0xff, raw ? sqlite3_extended_errcode(raw) : rc,
            raw ? QString::fromUtf8(sqlite3_errmsg(raw)) : QString::fromUtf8(sqlite3_errstr(rc)));
        sqlite3_close_v2(raw);
        throw error;
    }
    sqlite3_extended_result_codes(raw, 1);
    sqlite3_busy_timeout(raw, options.busyTimeoutMs);
    return raw;
}

void Database::configure(const OpenOptions& options) {
    // A handle of its own: nothing of an earlier file's first write carries over (replaceFile).
    syncDeferred_ = false;
    sqlite3_commit_hook(db_, nullptr, nullptr);
    // Reading the schema is the first access to the file's contents: a file that is not a database
    // fails here rather than at some later write.
    execute("SELECT count(*) FROM sqlite_master");
    if (options.wal) {
        // A file made just now holds nothing: its switch to WAL is written without waiting for the disk
        // (a rollback journal and four flushes, most of a first start's wait for its cache), and so is
        // its first write (the tables its owner gives it), which otherwise flushes the new WAL's header
        // and its folder. A crash before those are on the disk leaves a file that is empty or reads as
        // damaged, and either is made again at the next open; nothing in it could have been lost. The
        // first WAL of a file has no older frames that an unflushed header could make valid again.
        bool empty = false;
        {
            auto pages = prepare("PRAGMA page_count");
            empty = pages.next() && pages.int64(0) == 0;
        }
        if (empty) {
            execute("PRAGMA synchronous=OFF; PRAGMA journal_mode=WAL");
            // Flushing as NORMAL does resumes with the first statement after that write's commit.
            syncDeferred_ = true;
            firstCommitDone_ = false;
            sqlite3_commit_hook(
                db_,
                [](void* self) {
                    static_cast<Database*>(self)->firstCommitDone_ = true;
                    return 0;
                },
                this);
        } else {
            execute("PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL");
        }
    }
    execute("PRAGMA temp_store=MEMORY");
    if (options.maxSizeBytes > 0) {
        auto pageSize = prepare("PRAGMA page_size");
        const qint64 size = pageSize.next() ? pageSize.int64(0) : 4096;
        pageSize.reset();
        const QByteArray pragma =
            "PRAGMA max_page_count=" + QByteArray::number(options.maxSizeBytes / qMax<qint64>(size, 512));
        execute(pragma.toStdString());
    }
}

std::unique_ptr<Database> Database::open(const QString& path, const OpenOptions& options) {
    std::unique_ptr<Database> db(new Database(openHandle(path, options), path, options));
    db->configure(options);
    return db;
}

std::unique_ptr<Database> Database::openInMemory() {
    sqlite3* raw = nullptr;
    const int rc = sqlite3_open_v2(":memory:", &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc != SQLITE_OK) {
        sqlite3_close_v2(raw);
        fail(nullptr, rc);
    }
    sqlite3_extended_result_codes(raw, 1);
    return std::unique_ptr<Database>(new Database(raw, QString(), OpenOptions{}));
}

const Error& Database::noticed(const Error& error) {
    if (error.isCorruption() && onCorruption_) {
        onCorruption_(error);
    }
    return error;
}

bool Database::replaceFile(const QString& suffix) {
    if (path_.isEmpty()) {
        return false;
    }
    for (const auto& [text, cached] : cache_) {
        if (cached.inUse) {
            return false;
        }
    }
    for (auto& [text, cached] : cache_) {
        sqlite3_finalize(cached.stmt);
    }
    cache_.clear();
    cachedText_.clear();
    savepointDepth_ = 0;
    sqlite3_close_v2(db_);
    db_ = nullptr;
    ++fileGeneration_;
    try {
        if (!moveAside(path_, suffix)) {
            throw Error(SQLITE_CANTOPEN, SQLITE_CANTOPEN,
                        QStringLiteral("cannot move the damaged file aside"));
        }
        db_ = openHandle(path_, options_);
        configure(options_);
    } catch (const Error&) {
        if (db_) {
            sqlite3_close_v2(db_);
        }
        // Whoever holds this object keeps a working one; nothing of this run reaches the disk any more.
        sqlite3_open_v2(":memory:", &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
        sqlite3_extended_result_codes(db_, 1);
        path_.clear();
        throw;
    }
    return true;
}

void Database::endSyncDeferral() {
    if (!syncDeferred_ || !firstCommitDone_ || !sqlite3_get_autocommit(db_)) {
        return;
    }
    syncDeferred_ = false;
    sqlite3_commit_hook(db_, nullptr, nullptr);
    execute("PRAGMA synchronous=NORMAL");
}

Statement Database::prepare(std::string_view sql) {
    endSyncDeferral();
    std::string key(sql);
    auto it = cache_.find(key);
    if (it != cache_.end() && !it->second.inUse) {
        it->second.inUse = true;
        return Statement(this, it->second.stmt, true);
    }
    sqlite3_stmt* stmt = nullptr;
    const int rc = sqlite3_prepare_v3(db_, sql.data(), static_cast<int>(sql.size()),
                                      SQLITE_PREPARE_PERSISTENT, &stmt, nullptr);
    if (rc != SQLITE_OK) {
        sqlite3_finalize(stmt);
        throw noticed(
            Error(rc & 0xff, sqlite3_extended_errcode(db_), QString::fromUtf8(sqlite3_errmsg(db_))));
    }
    if (it != cache_.end()) {
        // The cached one is busy (a nested use of the same text): this one lives on its own.
        return Statement(this, stmt, false);
    }
    cachedText_.emplace(stmt, key);
    cache_.emplace(std::move(key), CachedStatement{stmt, true});
    return Statement(this, stmt, true);
}

void Database::release(sqlite3_stmt* stmt) {
    auto text = cachedText_.find(stmt);
    if (text == cachedText_.end()) {
        sqlite3_finalize(stmt);
        return;
    }
    cache_[text->second].inUse = false;
}

void Database::execute(std::string_view sql) {
    endSyncDeferral();
    const std::string text(sql);
    char* message = nullptr;
    const int rc = sqlite3_exec(db_, text.c_str(), nullptr, nullptr, &message);
    if (rc != SQLITE_OK) {
        const QString what = message ? QString::fromUtf8(message) : QString::fromUtf8(sqlite3_errstr(rc));
        sqlite3_free(message);
        throw noticed(Error(rc & 0xff, sqlite3_extended_errcode(db_), what));
    }
}

int Database::userVersion() {
    auto q = prepare("PRAGMA user_version");
    return q.next() ? static_cast<int>(q.int64(0)) : 0;
}

void Database::setUserVersion(int version) {
    execute("PRAGMA user_version=" + std::to_string(version));
}

qint64 Database::lastInsertRowId() const {
    return sqlite3_last_insert_rowid(db_);
}

int Database::changes() const {
    return sqlite3_changes(db_);
}

bool Database::inTransaction() const {
    return sqlite3_get_autocommit(db_) == 0;
}

QString Database::quickCheck(const char* table) {
    auto q = prepare(table ? "PRAGMA quick_check(" + std::string(table) + ")"
                           : std::string("PRAGMA quick_check(1)"));
    QString result = q.next() ? q.text(0) : QStringLiteral("quick_check gave no answer");
    q.reset();
    return result == QLatin1String("ok") ? QString() : result;
}

bool Database::compactIfSparse(double factor) {
    qint64 pages = 0;
    qint64 free = 0;
    {
        auto q = prepare("PRAGMA page_count");
        pages = q.next() ? q.int64(0) : 0;
    }
    {
        auto q = prepare("PRAGMA freelist_count");
        free = q.next() ? q.int64(0) : 0;
    }
    const qint64 used = pages - free;
    if (pages == 0 || static_cast<double>(pages) < factor * static_cast<double>(qMax<qint64>(used, 1))) {
        return false;
    }
    execute("VACUUM");
    return true;
}

Transaction::Transaction(Database& db) : db_(db) {
    if (db_.inTransaction()) {
        savepoint_ = "zt_sp" + std::to_string(++db_.savepointDepth_);
        db_.execute("SAVEPOINT " + savepoint_);
    } else {
        db_.execute("BEGIN IMMEDIATE");
    }
}

Transaction::~Transaction() {
    if (done_) {
        return;
    }
    // A failed statement may already have ended the transaction; rolling back then is a harmless error.
    if (savepoint_.empty()) {
        sqlite3_exec(db_.handle(), "ROLLBACK", nullptr, nullptr, nullptr);
    } else {
        sqlite3_exec(db_.handle(), ("ROLLBACK TO " + savepoint_ + "; RELEASE " + savepoint_).c_str(), nullptr,
                     nullptr, nullptr);
        --db_.savepointDepth_;
    }
}

void Transaction::commit() {
    if (savepoint_.empty()) {
        db_.execute("COMMIT");
    } else {
        db_.execute("RELEASE " + savepoint_);
        --db_.savepointDepth_;
    }
    done_ = true;
}

bool moveAside(const QString& path, const QString& suffix) {
    for (const char* companion : kCompanions) {
        const QString from = path + QLatin1String(companion);
        if (QFileInfo::exists(from)) {
            QFile::rename(from, path + suffix + QLatin1String(companion));
        }
    }
    if (!QFileInfo::exists(path)) {
        return true;
    }
    return QFile::rename(path, path + suffix);
}

}  // namespace zt::sqlite
