/*
 * Carries values into a prepared SQLite statement, steps it and reads its columns, turning
 * SQLite's result codes into exceptions. The binders and next() pass their codes through check(),
 * which reports to the owning Database before throwing. A finished or failed step resets the
 * statement at once but keeps its bindings; they are cleared by reset() or when the object dies.
 * The column readers check nothing and are meaningful only after next() has returned true.
 */
#include "libs/sqlite/statement.h"

#include <sqlite3.h>

#include "libs/sqlite/database.h"

namespace zt::sqlite {

Statement::Statement(Database* db, sqlite3_stmt* stmt, bool cached) : db_(db), stmt_(stmt), cached_(cached) {}

// Emptying the source makes its destructor do nothing, so the SQLite statement is released or
// finalized once.
Statement::Statement(Statement&& other) noexcept
    : db_(other.db_), stmt_(other.stmt_), cached_(other.cached_) {
    other.stmt_ = nullptr;
}

Statement::~Statement() {
    if (!stmt_) {
        return;
    }
    sqlite3_reset(stmt_);
    sqlite3_clear_bindings(stmt_);
    // A cached statement belongs to the database and goes back reset and with no values, so the
    // next borrower starts clean. One prepared beside it is owned here and finalized.
    if (cached_) {
        db_->release(stmt_);
    } else {
        sqlite3_finalize(stmt_);
    }
}

// Call it right after the failing call, since the message and extended code describe the
// connection's latest failure. The mask keeps the primary code: 2067, a unique violation, gives
// 19, SQLITE_CONSTRAINT.
void Statement::check(int rc) const {
    if (rc != SQLITE_OK) {
        sqlite3* db = sqlite3_db_handle(stmt_);
        throw db_->noticed(
            Error(rc & 0xff, sqlite3_extended_errcode(db), QString::fromUtf8(sqlite3_errmsg(db))));
    }
}

Statement& Statement::bindNull(int index) {
    check(sqlite3_bind_null(stmt_, index));
    return *this;
}

Statement& Statement::bind(int index, bool value) {
    return bind(index, static_cast<qint64>(value ? 1 : 0));
}

Statement& Statement::bind(int index, int value) {
    return bind(index, static_cast<qint64>(value));
}

// SQLite refuses an index outside the statement's parameters, and any binding while the statement
// stands on a row; both throw through check().
Statement& Statement::bind(int index, qint64 value) {
    check(sqlite3_bind_int64(stmt_, index, value));
    return *this;
}

Statement& Statement::bind(int index, double value) {
    check(sqlite3_bind_double(stmt_, index, value));
    return *this;
}

Statement& Statement::bind(int index, const QString& value) {
    // SQLite copies and converts the UTF-16 text itself; the null text of a default QString binds as ''.
    const void* data = value.isNull() ? static_cast<const void*>(u"") : value.utf16();
    // The length is in bytes, two for each UTF-16 unit: "abc" passes 6.
    check(sqlite3_bind_text16(stmt_, index, data, static_cast<int>(value.size() * 2), SQLITE_TRANSIENT));
    return *this;
}

Statement& Statement::bind(int index, const QByteArray& utf8) {
    check(sqlite3_bind_text(stmt_, index, utf8.isNull() ? "" : utf8.constData(),
                            static_cast<int>(utf8.size()), SQLITE_TRANSIENT));
    return *this;
}

Statement& Statement::bind(int index, const std::optional<QString>& value) {
    return value ? bind(index, *value) : bindNull(index);
}

Statement& Statement::bind(int index, const std::optional<qint64>& value) {
    return value ? bind(index, *value) : bindNull(index);
}

Statement& Statement::bind(int index, const std::optional<QByteArray>& utf8) {
    return utf8 ? bind(index, *utf8) : bindNull(index);
}

bool Statement::next() {
    const int rc = sqlite3_step(stmt_);
    if (rc == SQLITE_ROW) {
        return true;
    }
    // Reset at once so the read transaction of the statement ends; on failure the reset reports the error.
    const int resetRc = sqlite3_reset(stmt_);
    if (rc != SQLITE_DONE) {
        // If the reset reports success after a failed step, the step's own code is used, so the
        // failure still throws.
        check(resetRc != SQLITE_OK ? resetRc : rc);
    }
    return false;
}

void Statement::run() {
    while (next()) {
    }
}

// The reset's result is dropped because it only repeats the last step's error, which next() has
// already thrown.
void Statement::reset() {
    sqlite3_reset(stmt_);
    sqlite3_clear_bindings(stmt_);
}

bool Statement::isNull(int column) const {
    return sqlite3_column_type(stmt_, column) == SQLITE_NULL;
}

qint64 Statement::int64(int column) const {
    return sqlite3_column_int64(stmt_, column);
}

double Statement::real(int column) const {
    return sqlite3_column_double(stmt_, column);
}

QString Statement::text(int column) const {
    const auto* data = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, column));
    if (!data) {
        return QString();
    }
    // The text is fetched before its length, so the byte count is that of the UTF-8 form.
    return QString::fromUtf8(data, sqlite3_column_bytes(stmt_, column));
}

QByteArray Statement::utf8(int column) const {
    const auto* data = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, column));
    if (!data) {
        return QByteArray();
    }
    return QByteArray(data, sqlite3_column_bytes(stmt_, column));
}

// The view points into SQLite's own memory, so it must not outlive this statement either.
QByteArrayView Statement::utf8View(int column) const {
    const auto* data = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, column));
    if (!data) {
        return QByteArrayView();
    }
    return QByteArrayView(data, sqlite3_column_bytes(stmt_, column));
}

std::optional<QByteArray> Statement::optUtf8(int column) const {
    if (isNull(column)) {
        return std::nullopt;
    }
    return utf8(column);
}

// The type is asked first, before a read can convert the value.
std::optional<QString> Statement::optText(int column) const {
    if (isNull(column)) {
        return std::nullopt;
    }
    return text(column);
}

std::optional<qint64> Statement::optInt64(int column) const {
    if (isNull(column)) {
        return std::nullopt;
    }
    return int64(column);
}

}  // namespace zt::sqlite
