#pragma once
// A prepared SQLite statement. The SQL text is always a constant of the code; values from outside enter
// only through bind(), never through the text, so they cannot change what a statement does.
//
//     auto q = db.prepare("SELECT title FROM CachedChat WHERE chatId = ?1");
//     q.bind(1, chatId);
//     while (q.next()) { titles << q.text(0); }
//
// Parameters are numbered from 1, columns from 0. A statement obtained from Database::prepare() is borrowed
// from the database's statement cache and handed back (reset, bindings cleared) when it goes out of scope.
// Every failure throws zt::sqlite::Error. Use on the thread that owns the database.

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QtGlobal>
#include <optional>

struct sqlite3_stmt;

namespace zt::sqlite {

class Database;

class Statement {
public:
    Statement(Statement&& other) noexcept;
    Statement& operator=(Statement&&) = delete;
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    ~Statement();

    Statement& bindNull(int index);
    Statement& bind(int index, bool value);
    Statement& bind(int index, int value);
    Statement& bind(int index, qint64 value);
    Statement& bind(int index, double value);
    Statement& bind(int index, const QString& value);
    // UTF-8 text.
    Statement& bind(int index, const QByteArray& utf8);
    // None binds NULL.
    Statement& bind(int index, const std::optional<QString>& value);
    Statement& bind(int index, const std::optional<qint64>& value);
    Statement& bind(int index, const std::optional<QByteArray>& utf8);

    // Steps once: true when a row is ready to read, false when the statement has finished (it is then
    // reset, so it may be bound and run again).
    bool next();
    // Steps to the end, ignoring any rows (writes); the statement is reset afterwards.
    void run();
    // Resets the statement and clears its bindings.
    void reset();

    // Columns of the current row. A NULL reads as 0, false or the empty text.
    bool isNull(int column) const;
    qint64 int64(int column) const;
    bool boolean(int column) const { return int64(column) != 0; }
    double real(int column) const;
    QString text(int column) const;
    // The text as UTF-8 bytes, without converting it.
    QByteArray utf8(int column) const;
    // The same without a copy; valid until the statement steps again or is reset.
    QByteArrayView utf8View(int column) const;
    // None for NULL.
    std::optional<QString> optText(int column) const;
    std::optional<QByteArray> optUtf8(int column) const;
    std::optional<qint64> optInt64(int column) const;

private:
    friend class Database;
    Statement(Database* db, sqlite3_stmt* stmt, bool cached);
    void check(int rc) const;

    Database* db_;
    sqlite3_stmt* stmt_;
    bool cached_;
};

}  // namespace zt::sqlite
